// The 32 automation enumerations (src/tmlutil/pac/ind/pa_enumerations.cpp):
// every member with its value in registration order, the registration of the
// shared ones and of a class's nested ones, and member texts for test prints.
#pragma once
#include "craka/xy_function_enums.h"
#include "pavo/pavo.h"

namespace tml::pa {

struct EnumTable {
    const char* path;
    const PA_xy_function_member_s* members;
    int count;
    bool shared;  // registered by the file KZOpen.CAE_XYFunctionDataTypes
};

// Every enumeration: the eleven shared ones in registration order, then the
// 21 nested ones.
const EnumTable* EnumTables(int* count);
// The table of one path, or null.
const EnumTable* FindEnumTable(const char* path);
// "XyFunctionUnit.DisplacementM" for a member: the last component of the
// path, a point and the member's name; false when the value is no member.
bool EnumMemberText(const char* path, int value, char* text, int size);

}  // namespace tml::pa

// Init function of the enumeration file KZOpen.CAE_XYFunctionDataTypes:
// registers the eleven shared enumerations and their members, once.
void CAE_XYFunctionDataTypes_InitEnums();
// Adds the members of a nested enumeration to its handle, in order.
void PA_add_enum_members(PAVO_type_enum_p handle, const char* path);
