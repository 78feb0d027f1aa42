// Shared pieces of the automation binding frame
// (src/tmlutil/pac/ind/pa_binding_frame.cpp) that the implementations and the
// test prints call; what the generated drivers call of it is the generated
// pa_cae_frame_pavo.h, their only include of the frame.
#pragma once
#include "tmlutil/pac/ind/pa_cae_frame_pavo.h"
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

// For library code what PA_journalled_routine_exception (pa_cae_frame_pavo.h)
// is for the journalled routines, with kind 0 and without asking the
// framework: the exception's code, the exception handled and closed.
int PA_library_exception(const char* source, int line);
