// Unit checks used inside the library.
#pragma once
#include "tmlutil/tml_units.h"

extern "C" {
// Whether values of one unit can be converted to the other.
bool TML_UNIT_is_convertible(const TML_UNIT_info_s* source, const TML_UNIT_info_s* target);
}
