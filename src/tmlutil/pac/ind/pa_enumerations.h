// The 32 automation enumerations (src/tmlutil/pac/ind/pa_enumerations.cpp):
// every member with its value in registration order, the registration of the
// shared ones and of a class's nested ones, and member texts for test prints.
#pragma once
#include "craka/xy_function_enums.h"
#include "pavo/pavo.h"
#include "tmlutil/pac/ind/pa_cae_frame_pavo.h"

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

// The init function of the shared enumerations' file and the registration of
// a class's nested ones are declared with what the drivers call of the frame.
