// Test interface of the export option settings: stands in for the host
// library that registers KZOpen.CAE.TML.OptionSetting. Test and host programs
// only; libtmlutil never includes it.
#pragma once
#include <optional>
#include <string>

namespace pavo::testing {

// The values that the class gives; an empty member is left untouched in the
// caller's output (the caller's preset stands).
struct OptionValues {
    std::optional<std::string> record_name;  // an empty optional gives no name
    std::optional<int> function_type_option;
    std::optional<int> spacing;
    std::optional<int> abscissa_unit;
    std::optional<int> data_format;
    std::optional<int> ordinate_unit;
    std::optional<int> denominator_unit;
    std::optional<bool> resort;
    std::optional<bool> write_header;
};

// Registers the class (the interface is then found) or removes it (the
// interface is null). Not registered at start.
void RegisterOptionSetting(bool registered);
// Replaces every value; OptionValues{} leaves every output untouched.
void SetOptionValues(const OptionValues& values);
OptionValues AskOptionValues();
// How often each asking operation was called since the last reset.
int AskExportOptionsCalls();
int AskWriteHeaderCalls();
void ResetOptionSettingCalls();

}  // namespace pavo::testing
