// Test-print helpers shared by the automation classes.
#include "tmlutil/pac/ind/pa_test_print.h"

#include <cstdint>

#include "kestra/memory.h"
#include "tmlutil/pac/ind/pa_enumerations.h"

namespace tml::pa {

void PrintTagFrame(void* object_reference, const char* name, int flag, const char* class_path) {
    std::uint32_t tag = object_reference ? *static_cast<const std::uint32_t*>(object_reference) : 0;
    if (name) PAVO_test_print_tag_start(tag, name, flag);
    if (Velk::PAVO::Autotest::APIPrintEnabled(class_path)) {
        if (Velk::PAVO::Autotest::m_subobjectNesting == 1)
            PAVO_test_print_subobjects_of_object(object_reference, name, 0);
        PAVO_test_print_tag_of_class(tag, "KZOpen.Object", nullptr, 0);
    }
    PAVO_test_print_call_custom_print_fn(object_reference, name, class_path);
    if (name) PAVO_test_print_ptr_end();
}

void PrintEnum(const char* enumeration_path, int value, const char* printed_name, int type) {
    char text[160];
    if (EnumMemberText(enumeration_path, value, text, sizeof text))
        PAVO_test_print_param_enum(text, printed_name, type);
    else
        PAVO_test_print_param_invalid_enum(value, printed_name, type);
}

void PrintOwnedString(char* text, const char* printed_name, int type) {
    PAVO_test_print_param_string(text, printed_name, type);
    SM_free(text);
}

}  // namespace tml::pa

void CAE_AfuManager_TestPrint(void* object_reference, const char* name, int flag) {
    tml::pa::PrintTagFrame(object_reference, name, flag, "KZOpen.CAE.AfuManager");
}
