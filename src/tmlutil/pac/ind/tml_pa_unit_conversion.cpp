// Unit conversion of the automation layer: between an automation unit code
// and the measure and unit an AFU record holds.
#include "kestra/error.h"
#include "kestra/l10n.h"
#include "kestra/memory.h"
#include "tmlutil/no/ind/tml_host_interfaces.h"
#include "tmlutil/tml_pa_units.h"

namespace {

constexpr const char* kSource = "src/tmlutil/pac/ind/tml_pa_unit_conversion";

// Measures of the data manager that an AFU file cannot hold: Power, MassFlow,
// Energy, and ConvectionCoefficient to ThermalExpansionCoefficient.
bool is_unsupported_measure(int measure) {
    return measure == PA_xy_function_measure_Power || measure == PA_xy_function_measure_MassFlow ||
           measure == PA_xy_function_measure_Energy ||
           (measure >= PA_xy_function_measure_ConvectionCoefficient &&
            measure <= PA_xy_function_measure_ThermalExpansionCoefficient);
}

}  // namespace

extern "C" void PAUTL_AFU_DATA_convert_from_pa_unit(PA_xy_function_unit unit, int* measure, int* unit_out) {
    int m = 0;
    int u = 0;
    if (Velk::TmlUtil::ILibCraka* data_manager = tml::AskDataManager()) {
        m = data_manager->AskMeasureOfUnit(unit);
        u = unit;
        if (is_unsupported_measure(m)) {
            ERROR_note(ERROR_ORIGIN, "%s",
                       Velk::System::L10N::Localize(
                           kSource, "UnsupportedUnit",
                           "The input unit type is not supported in AFU file, could not locate a "
                           "PA_xy_function_measure.\nThe general measure type and unknown unit type are returned.",
                           "Convert Unit"));
            m = 0;
            u = 0;
        }
    }
    if (measure) *measure = m;
    if (unit_out) *unit_out = u;
}

extern "C" void PAUTL_AFU_DATA_convert_to_pa_unit(int measure, int unit, PA_xy_function_unit* out) {
    if (!out) return;
    Velk::TmlUtil::ILibCraka* data_manager = tml::AskDataManager();
    if (!data_manager) {
        *out = PA_xy_function_unit_Unknown;
        return;
    }
    if (data_manager->AskMeasureOfUnit(unit) == measure) {
        *out = static_cast<PA_xy_function_unit>(unit);
        return;
    }
    if (unit != 0) {
        ERROR_note(ERROR_ORIGIN, "%s",
                   Velk::System::L10N::Localize(
                       kSource, "UnmatchedUnit",
                       "The input measure type and unit type are not matched,\ncould not locate a "
                       "PA_xy_function_unit according to the input.\nThe SI unit of the input measure type is "
                       "returned.",
                       "Convert Unit"));
    }
    *out = static_cast<PA_xy_function_unit>(data_manager->AskUnitOfMeasure(measure, PA_xy_function_unit_system_Si));
}

namespace {
void hand_out(const Velk::UString& text, char** out) { *out = SM_string_copy(text.utf8_str()); }
}  // namespace

extern "C" void PAUTL_AFU_DATA_ask_pa_unit_text(PA_xy_function_unit unit, char** text) {
    if (!text) return;
    *text = nullptr;
    if (Velk::TmlUtil::ILibCraka* data_manager = tml::AskDataManager()) hand_out(data_manager->AskUnitText(unit), text);
}

extern "C" void PAUTL_AFU_DATA_ask_pa_unit_type_text(PA_xy_function_unit unit, char** text) {
    if (!text) return;
    *text = nullptr;
    int measure = 0;
    PAUTL_AFU_DATA_convert_from_pa_unit(unit, &measure, nullptr);
    if (Velk::TmlUtil::ILibCraka* data_manager = tml::AskDataManager())
        hand_out(data_manager->AskMeasureText(measure), text);
}
