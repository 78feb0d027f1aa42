// Unit conversion of the automation layer.
#pragma once
#include "craka/xy_function_enums.h"
#include "tmlutil/tml_export.h"

extern "C" {
// The measure of an automation unit code, as the data manager knows it, and
// the unit itself. A measure that an AFU file cannot hold (Power, MassFlow,
// Energy, and ConvectionCoefficient to ThermalExpansionCoefficient) gives
// measure 0 and unit 0 with a note in the error log. Without the data manager
// the measure and the unit are 0. A null output is skipped.
TMLUTIL_API void PAUTL_AFU_DATA_convert_from_pa_unit(PA_xy_function_unit unit, int* measure, int* unit_out);
// The automation unit of a record's measure and unit: the unit itself when
// the data manager gives `measure` as its measure, otherwise the SI unit of
// the measure (with a note in the error log when the unit is not 0). Without
// the data manager, Unknown. A null output is skipped.
TMLUTIL_API void PAUTL_AFU_DATA_convert_to_pa_unit(int measure, int unit, PA_xy_function_unit* out);
// A new text (SM_free) of the data manager: the unit's text. Null without
// the data manager; a null output is skipped.
TMLUTIL_API void PAUTL_AFU_DATA_ask_pa_unit_text(PA_xy_function_unit unit, char** text);
// As PAUTL_AFU_DATA_ask_pa_unit_text, the text of the unit's measure (as
// PAUTL_AFU_DATA_convert_from_pa_unit gives it).
TMLUTIL_API void PAUTL_AFU_DATA_ask_pa_unit_type_text(PA_xy_function_unit unit, char** text);
}
