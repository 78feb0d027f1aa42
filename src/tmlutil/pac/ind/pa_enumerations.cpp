// The automation enumerations. The measure, unit and unit-system members come
// from the data manager's lists (craka/xy_function_enums.h), which also give
// the unit table, so that no code is written twice.
#include "tmlutil/pac/ind/pa_enumerations.h"

#include <cstdio>
#include <cstring>

#include "tmlutil/tml_pa_enums.h"

namespace {

using M = PA_xy_function_member_s;

constexpr M kDataType[] = {{"General", 0},
                           {"Time", 1},
                           {"CrossSpectrum", 3},
                           {"FrequencyResponseFunction", 4},
                           {"Transmissibility", 5},
                           {"PowerSpectralDensity", 9},
                           {"Spectrum", 12},
                           {"ShockResponseSpectrum", 24},
                           {"Temperature", 31},
                           {"StressStrain", 32},
                           {"Life", 33},
                           {"CampbellDiagram", 34},
                           {"TimingChart", 35},
                           {"StiffnessAndDamping", 36},
                           {"FastRmsFittedPsd", 37},
                           {"Vehicle", 38},
                           {"MotionGeneral", 39},
                           {"AutoPower", 40},
                           {"CrossPower", 41}};
constexpr M kMacroType[] = {{"General", 0}, {"Motion", 1}, {"Response", 2}, {"Load", 3}, {"Material", 4}};
constexpr M kGeneralType[] = {{"General", 0},
                              {"Time", 1},
                              {"Spectrum", 2},
                              {"PowerSpectralDensity", 3},
                              {"ShockResponseSpectrum", 4},
                              {"FrequencyResponseFunction", 5},
                              {"Temperature", 6},
                              {"StressStrain", 7},
                              {"Life", 8},
                              {"CrossSpectrum", 9},
                              {"Transmissibility", 10},
                              {"CampbellDiagram", 11},
                              {"TimingChart", 12},
                              {"StiffnessAndDamping", 13},
                              {"FastRmsFittedPsd", 14},
                              {"Vehicle", 15},
                              {"MotionGeneral", 16},
                              {"Number", 17}};
constexpr M kMotionType[] = {{"Time", 0},    {"TimingChart", 1},   {"StiffnessAndDamping", 2},
                             {"Vehicle", 3}, {"MotionGeneral", 4}, {"Number", 5}};
constexpr M kLoadType[] = {{"General", 0},
                           {"Time", 1},
                           {"Spectrum", 2},
                           {"PowerSpectralDensity", 3},
                           {"ShockResponseSpectrum", 4},
                           {"FastRmsFittedPsd", 5}};
constexpr M kMaterialType[] = {{"General", 0}, {"Time", 1}, {"Temperature", 2}, {"StressStrain", 3}, {"Life", 4}};
constexpr M kResponseType[] = {{"General", 0},
                               {"Time", 1},
                               {"Spectrum", 2},
                               {"PowerSpectralDensity", 3},
                               {"ShockResponseSpectrum", 4},
                               {"FrequencyResponseFunction", 5},
                               {"CrossSpectrum", 6},
                               {"Transmissibility", 7},
                               {"FastRmsFittedPsd", 8}};
constexpr M kDataComplexType[] = {{"RealOnly", 0}, {"RealImaginary", 1}, {"MagnitudePhase", 2}};

constexpr M kAbscissaType[] = {{"Even", 0}, {"Uneven", 1}, {"Sequence", 2}};
constexpr M kOrdinateType[] = {{"Real", 0}, {"RealImaginary", 1}, {"MagnitudePhase", 2}};
constexpr M kInterpolationType[] = {{"Cubic", PA_AFU_DATA_interpolation_type_Cubic},
                                    {"Akima", PA_AFU_DATA_interpolation_type_Akima},
                                    {"Akima72", PA_AFU_DATA_interpolation_type_Akima72},
                                    {"Linear", PA_AFU_DATA_interpolation_type_Linear}};
constexpr M kExtrapolationType[] = {{"Linear", PA_AFU_DATA_extrapolation_type_Linear},
                                    {"Parabolic", PA_AFU_DATA_extrapolation_type_Parabolic}};
constexpr M kFft[] = {{"Forward", 1}, {"Inverse", 2}};
constexpr M kWritingFileMode[] = {{"Override", 0}, {"Append", 1}};
constexpr M kRequestedMeasureType[] = {{"Displacement", PA_AFU_MANAGER_requested_measure_type_Displacement},
                                       {"Velocity", PA_AFU_MANAGER_requested_measure_type_Velocity},
                                       {"Acceleration", PA_AFU_MANAGER_requested_measure_type_Acceleration},
                                       {"Pressure", PA_AFU_MANAGER_requested_measure_type_Pressure}};
constexpr M kMultiType[] = {{"Add", PA_AFU_MATH_OPERATION_multi_type_Add},
                            {"Subtract", PA_AFU_MATH_OPERATION_multi_type_Subtract},
                            {"Multiple", PA_AFU_MATH_OPERATION_multi_type_Multiple},
                            {"Conjugate", PA_AFU_MATH_OPERATION_multi_type_Conjugate},
                            {"Divide", PA_AFU_MATH_OPERATION_multi_type_Divide}};
constexpr M kOutputType[] = {{"Append", PA_AFU_MATH_OPERATION_output_type_Append},
                             {"Overwrite", PA_AFU_MATH_OPERATION_output_type_Overwrite},
                             {"OtherFile", PA_AFU_MATH_OPERATION_output_type_OtherFile}};
constexpr M kOuterInterpolation[] = {{"Zero", PA_AFU_MATH_OPERATION_outer_interpolation_Zero},
                                     {"Curve", PA_AFU_MATH_OPERATION_outer_interpolation_Curve}};
constexpr M kOverall[] = {{"MinimumValue", PA_AFU_MATH_OPERATION_overall_MinimumValue},
                          {"MaximumValue", PA_AFU_MATH_OPERATION_overall_MaximumValue},
                          {"MinimumMagnitude", PA_AFU_MATH_OPERATION_overall_MinimumMagnitude},
                          {"MaximumMagnitude", PA_AFU_MATH_OPERATION_overall_MaximumMagnitude},
                          {"MeanMagnitude", PA_AFU_MATH_OPERATION_overall_MeanMagnitude},
                          {"SumMagnitude", PA_AFU_MATH_OPERATION_overall_SumMagnitude},
                          {"SumComplex", PA_AFU_MATH_OPERATION_overall_SumComplex}};
constexpr M kInterpolationMode[] = {{"LinearLinear", PA_AFU_MATH_OPERATION_interpolation_mode_LinearLinear},
                                    {"LogLog", PA_AFU_MATH_OPERATION_interpolation_mode_LogLog},
                                    {"LogLinear", PA_AFU_MATH_OPERATION_interpolation_mode_LogLinear},
                                    {"LinearLog", PA_AFU_MATH_OPERATION_interpolation_mode_LinearLog}};
constexpr M kSrsToTimeOption[] = {{"DampedSinusoid", PA_AFU_MATH_OPERATION_srs_to_time_option_DampedSinusoid},
                                  {"Wavelet", PA_AFU_MATH_OPERATION_srs_to_time_option_Wavelet}};
constexpr M kSrsToTimeOctave[] = {{"OneThird", PA_AFU_MATH_OPERATION_srs_to_time_octave_OneThird},
                                  {"OneSixth", PA_AFU_MATH_OPERATION_srs_to_time_octave_OneSixth},
                                  {"OneTwelfth", PA_AFU_MATH_OPERATION_srs_to_time_octave_OneTwelfth}};
constexpr M kSrsToTimeStrategy[] = {{"Random", PA_AFU_MATH_OPERATION_srs_to_time_strategy_Random},
                                    {"ReverseSineSweep", PA_AFU_MATH_OPERATION_srs_to_time_strategy_ReverseSineSweep},
                                    {"Combination", PA_AFU_MATH_OPERATION_srs_to_time_strategy_Combination}};
constexpr M kTimeToSrsAxisType[] = {{"Linear", PA_AFU_MATH_OPERATION_time_to_srs_axis_type_Linear},
                                    {"Log", PA_AFU_MATH_OPERATION_time_to_srs_axis_type_Log},
                                    {"Octave", PA_AFU_MATH_OPERATION_time_to_srs_axis_type_Octave},
                                    {"OneThirdOctave", PA_AFU_MATH_OPERATION_time_to_srs_axis_type_OneThirdOctave},
                                    {"Decade", PA_AFU_MATH_OPERATION_time_to_srs_axis_type_Decade}};
constexpr M kTimeToSrsResponseType[] = {
    {"PositiveMax", PA_AFU_MATH_OPERATION_time_to_srs_response_type_PositiveMax},
    {"NegativeMax", PA_AFU_MATH_OPERATION_time_to_srs_response_type_NegativeMax},
    {"AbsoluteMax", PA_AFU_MATH_OPERATION_time_to_srs_response_type_AbsoluteMax}};
constexpr M kFttAveragingMethod[] = {{"Linear", PA_AFU_MATH_OPERATION_ftt_averaging_method_Linear},
                                     {"Exponential", PA_AFU_MATH_OPERATION_ftt_averaging_method_Exponential},
                                     {"PeakHold", PA_AFU_MATH_OPERATION_ftt_averaging_method_PeakHold}};
constexpr M kDataFormat[] = {{"Magnitude", PA_AFU_MATH_OPERATION_data_format_Magnitude},
                             {"Real", PA_AFU_MATH_OPERATION_data_format_Real},
                             {"Imaginary", PA_AFU_MATH_OPERATION_data_format_Imaginary}};
constexpr M kEnvelopeType[] = {{"Upward", PA_AFU_MATH_OPERATION_envelope_type_Upward},
                               {"Downward", PA_AFU_MATH_OPERATION_envelope_type_Downward}};
constexpr M kRigidCorrectionType[] = {{"None", PA_AFU_MATH_OPERATION_rigid_correction_type_None},
                                      {"ZeroMean", PA_AFU_MATH_OPERATION_rigid_correction_type_ZeroMean}};

template <std::size_t N>
constexpr tml::pa::EnumTable table(const char* path, const M (&members)[N], bool shared) {
    return {path, members, static_cast<int>(N), shared};
}

constexpr tml::pa::EnumTable kTables[] = {
    table("KZOpen.CAE.XyFunctionDataType", kDataType, true),
    table("KZOpen.CAE.XyFunctionMacroType", kMacroType, true),
    table("KZOpen.CAE.XyFunctionGeneralType", kGeneralType, true),
    table("KZOpen.CAE.XyFunctionMotionType", kMotionType, true),
    table("KZOpen.CAE.XyFunctionLoadType", kLoadType, true),
    table("KZOpen.CAE.XyFunctionMaterialType", kMaterialType, true),
    table("KZOpen.CAE.XyFunctionResponseType", kResponseType, true),
    table("KZOpen.CAE.XyFunctionUnit", PA_xy_function_unit_members, true),
    table("KZOpen.CAE.XyFunctionMeasure", PA_xy_function_measure_members, true),
    table("KZOpen.CAE.XyFunctionUnitSystem", PA_xy_function_unit_system_members, true),
    table("KZOpen.CAE.XyFunctionDataComplexType", kDataComplexType, true),
    table("KZOpen.CAE.AfuData.AbscissaType", kAbscissaType, false),
    table("KZOpen.CAE.AfuData.OrdinateType", kOrdinateType, false),
    table("KZOpen.CAE.AfuData.InterpolationType", kInterpolationType, false),
    table("KZOpen.CAE.AfuData.ExtrapolationType", kExtrapolationType, false),
    table("KZOpen.CAE.AfuDataConvertor.Fft", kFft, false),
    table("KZOpen.CAE.AfuManager.WritingFileMode", kWritingFileMode, false),
    table("KZOpen.CAE.AfuManager.RequestedMeasureType", kRequestedMeasureType, false),
    table("KZOpen.CAE.AfuMathOperation.MultiType", kMultiType, false),
    table("KZOpen.CAE.AfuMathOperation.OutputType", kOutputType, false),
    table("KZOpen.CAE.AfuMathOperation.OuterInterpolation", kOuterInterpolation, false),
    table("KZOpen.CAE.AfuMathOperation.Overall", kOverall, false),
    table("KZOpen.CAE.AfuMathOperation.InterpolationMode", kInterpolationMode, false),
    table("KZOpen.CAE.AfuMathOperation.SrsToTimeOption", kSrsToTimeOption, false),
    table("KZOpen.CAE.AfuMathOperation.SrsToTimeOctave", kSrsToTimeOctave, false),
    table("KZOpen.CAE.AfuMathOperation.SrsToTimeStrategy", kSrsToTimeStrategy, false),
    table("KZOpen.CAE.AfuMathOperation.TimeToSrsAxisType", kTimeToSrsAxisType, false),
    table("KZOpen.CAE.AfuMathOperation.TimeToSrsResponseType", kTimeToSrsResponseType, false),
    table("KZOpen.CAE.AfuMathOperation.FttAveragingMethod", kFttAveragingMethod, false),
    table("KZOpen.CAE.AfuMathOperation.DataFormat", kDataFormat, false),
    table("KZOpen.CAE.AfuMathOperation.EnvelopeType", kEnvelopeType, false),
    table("KZOpen.CAE.AfuMathOperation.RigidCorrectionType", kRigidCorrectionType, false),
};
static_assert(sizeof kTables / sizeof kTables[0] == 32);

constexpr int kSharedCount = 11;

// Registered flag and handles of the enumeration file, set once without a lock.
bool s_registered = false;
PAVO_type_enum_p s_shared[kSharedCount] = {};

}  // namespace

namespace tml::pa {

const EnumTable* EnumTables(int* count) {
    *count = static_cast<int>(sizeof kTables / sizeof kTables[0]);
    return kTables;
}

const EnumTable* FindEnumTable(const char* path) {
    if (!path) return nullptr;
    for (const EnumTable& t : kTables)
        if (std::strcmp(t.path, path) == 0) return &t;
    return nullptr;
}

bool EnumMemberText(const char* path, int value, char* text, int size) {
    const EnumTable* t = FindEnumTable(path);
    if (!t || size <= 0) return false;
    const char* last = std::strrchr(t->path, '.');
    last = last ? last + 1 : t->path;
    for (int k = 0; k < t->count; ++k) {
        if (t->members[k].value == value) {
            std::snprintf(text, static_cast<std::size_t>(size), "%s.%s", last, t->members[k].name);
            return true;
        }
    }
    return false;
}

}  // namespace tml::pa

void CAE_XYFunctionDataTypes_InitEnums() {
    if (s_registered) return;
    s_registered = true;
    for (int k = 0; k < kSharedCount; ++k) s_shared[k] = PAVO_lookup_or_create_enum(kTables[k].path, 4);
    for (int k = 0; k < kSharedCount; ++k)
        for (int m = 0; m < kTables[k].count; ++m)
            PAVO_add_enum_member(s_shared[k], kTables[k].members[m].name, kTables[k].members[m].value);
}

void PA_add_enum_members(PAVO_type_enum_p handle, const char* path) {
    const tml::pa::EnumTable* t = tml::pa::FindEnumTable(path);
    if (!t) return;
    for (int m = 0; m < t->count; ++m) PAVO_add_enum_member(handle, t->members[m].name, t->members[m].value);
}
