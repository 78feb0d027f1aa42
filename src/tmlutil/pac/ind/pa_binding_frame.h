// Shared pieces of the automation binding frame
// (src/tmlutil/pac/ind/pa_binding_frame.cpp) that the generated drivers and
// the test prints call.
#pragma once
#include "tmlutil/pac/ind/pa_enumerations.h"

// Automation statuses.
enum : int {
    PA_STATUS_MISSING_ARGUMENT_1 = 3520001,
    PA_STATUS_MISSING_ARGUMENT_2 = 3520002,
    PA_STATUS_MISSING_ARGUMENT_3 = 3520003,
    PA_STATUS_MISSING_ARGUMENT_4 = 3520004,
    PA_STATUS_NULL_OBJECT = 3520011,
    PA_STATUS_NOT_EVEN_SPACING = 3520022,
    PA_STATUS_MACHINE_FAULT = 65,
};

// To be called inside a catch block of a standard exception in a journalled
// routine: the exception as the host's error exception, given the driver's
// source and the line, kind 2. When the framework asks for it to be passed on
// it is thrown again (the call is not ended); otherwise it is handled (codes
// above 65) and closed, and its code is returned as the call's status.
int PA_journalled_routine_exception(const char* source, int line);
// The same for library code (kind 0), without asking the framework: the
// exception's code, the exception handled and closed.
int PA_library_exception(const char* source, int line);
