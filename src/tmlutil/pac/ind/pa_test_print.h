// Building blocks of the automation classes' test prints
// (src/tmlutil/pac/ind/pa_test_print.cpp): the object and tag frames, one
// getter block, and the print of one value by kind.
#pragma once
#include <exception>

#include "pavo/pavo.h"
#include "tmlutil/pac/ind/pa_binding_frame.h"

namespace tml::pa {

// The frame of a transient object: start (when named), the getters when the
// class's print is enabled, the custom print, end (when named).
template <class Getters>
void PrintObjectFrame(void* object_reference, const char* name, int flag, const char* class_path,
                      const char* short_name, Getters&& getters) {
    void* object = object_reference ? *static_cast<void**>(object_reference) : nullptr;
    if (name) PAVO_test_print_ptr_start(object, short_name, name, flag);
    if (Velk::PAVO::Autotest::APIPrintEnabled(class_path)) getters(object);
    PAVO_test_print_call_custom_print_fn(object_reference, name, class_path);
    if (name) PAVO_test_print_ptr_end();
}

// The frame of a tool class's object, known by its 32-bit tag.
void PrintTagFrame(void* object_reference, const char* name, int flag, const char* class_path);

// One getter block: `block` calls the getter and, when it returns 0, prints
// its outputs; it gives the getter's status. A standard exception from the
// getter is the block's status as the library's catch sites make it.
template <class Block>
void PrintGetter(const char* method, const char* source, Block&& block) {
    PAVO_test_print_method_start(method);
    int status = 0;
    try {
        status = block();
    } catch (const std::exception&) {
        status = PA_library_exception(source, __LINE__);
    }
    if (status != 0) PAVO_test_print_error(method, status);
    PAVO_test_print_method_end(method);
}

// A value of an enumeration: its member text, or the number as invalid.
void PrintEnum(const char* enumeration_path, int value, const char* printed_name, int type);
// A text that the getter handed out: printed, then freed.
void PrintOwnedString(char* text, const char* printed_name, int type);

}  // namespace tml::pa
