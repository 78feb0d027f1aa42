// The 32 automation enumerations as registered with the framework, against
// the members and values that scripts and journals rely on.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pavo/pavo.h"
#include "pavo/testing.h"
#include "tmlutil/pac/ind/pa_enumerations.h"

namespace {

using Members = std::vector<std::pair<std::string, int>>;

struct Case {
    const char* path;
    Members members;
};

// Every enumeration except the unit one, member by member in order.
const Case kCases[] = {
    {"KZOpen.CAE.XyFunctionDataType",
     {{"General", 0}, {"Time", 1}, {"CrossSpectrum", 3}, {"FrequencyResponseFunction", 4}, {"Transmissibility", 5},
      {"PowerSpectralDensity", 9}, {"Spectrum", 12}, {"ShockResponseSpectrum", 24}, {"Temperature", 31},
      {"StressStrain", 32}, {"Life", 33}, {"CampbellDiagram", 34}, {"TimingChart", 35},
      {"StiffnessAndDamping", 36}, {"FastRmsFittedPsd", 37}, {"Vehicle", 38}, {"MotionGeneral", 39},
      {"AutoPower", 40}, {"CrossPower", 41}}},
    {"KZOpen.CAE.XyFunctionMacroType", {{"General", 0}, {"Motion", 1}, {"Response", 2}, {"Load", 3}, {"Material", 4}}},
    {"KZOpen.CAE.XyFunctionGeneralType",
     {{"General", 0}, {"Time", 1}, {"Spectrum", 2}, {"PowerSpectralDensity", 3}, {"ShockResponseSpectrum", 4},
      {"FrequencyResponseFunction", 5}, {"Temperature", 6}, {"StressStrain", 7}, {"Life", 8},
      {"CrossSpectrum", 9}, {"Transmissibility", 10}, {"CampbellDiagram", 11}, {"TimingChart", 12},
      {"StiffnessAndDamping", 13}, {"FastRmsFittedPsd", 14}, {"Vehicle", 15}, {"MotionGeneral", 16},
      {"Number", 17}}},
    {"KZOpen.CAE.XyFunctionMotionType",
     {{"Time", 0}, {"TimingChart", 1}, {"StiffnessAndDamping", 2}, {"Vehicle", 3}, {"MotionGeneral", 4},
      {"Number", 5}}},
    {"KZOpen.CAE.XyFunctionLoadType",
     {{"General", 0}, {"Time", 1}, {"Spectrum", 2}, {"PowerSpectralDensity", 3}, {"ShockResponseSpectrum", 4},
      {"FastRmsFittedPsd", 5}}},
    {"KZOpen.CAE.XyFunctionMaterialType",
     {{"General", 0}, {"Time", 1}, {"Temperature", 2}, {"StressStrain", 3}, {"Life", 4}}},
    {"KZOpen.CAE.XyFunctionResponseType",
     {{"General", 0}, {"Time", 1}, {"Spectrum", 2}, {"PowerSpectralDensity", 3}, {"ShockResponseSpectrum", 4},
      {"FrequencyResponseFunction", 5}, {"CrossSpectrum", 6}, {"Transmissibility", 7}, {"FastRmsFittedPsd", 8}}},
    {"KZOpen.CAE.XyFunctionMeasure",
     {{"General", 0}, {"Displacement", 1}, {"Force", 2}, {"Temperature", 3}, {"Time", 4}, {"Frequency", 5},
      {"Mass", 6}, {"Velocity", 7}, {"Acceleration", 8}, {"AngularDisplacement", 9}, {"AngularVelocity", 10},
      {"AngularAcceleration", 11}, {"Moment", 12}, {"Pressure", 13}, {"Stress", 14}, {"Strain", 15},
      {"Rpm", 16}, {"Order", 17}, {"Cycles", 18}, {"Loadfactor", 19}, {"Torque", 20}, {"Gravity", 21},
      {"Curvature", 22}, {"ElementForce", 23}, {"ElementMoment", 24}, {"MotorSignal", 25},
      {"UnitlessScalar", 26}, {"UnitlessReal", 27}, {"UnitlessInteger", 28}, {"Voltage", 29},
      {"ElectricCurrent", 30}, {"Damping", 31}, {"Power", 32}, {"MassFlow", 33}, {"Energy", 34}, {"Area", 35},
      {"MomentPerAngle", 36}, {"DynamicViscosity", 37}, {"ConvectionCoefficient", 38}, {"HeatFlux", 39},
      {"VelocityPerPressure", 40}, {"MessDensity", 41}, {"SpecificHeat", 42}, {"ThermalConductivity", 43},
      {"ThermalExpansionCoefficient", 44}, {"LengthPerAngle", 45}, {"FrequencySquared", 46},
      {"FrequencyCubed", 47}, {"Number", 48}}},
    {"KZOpen.CAE.XyFunctionUnitSystem",
     {{"Function", 0}, {"Model", 1}, {"MetricBase", 2}, {"EnglishBase", 3}, {"MetricCaeBase", 4},
      {"EnglishCaeBase", 5}, {"Si", 6}, {"Custom", 7}}},
    {"KZOpen.CAE.XyFunctionDataComplexType", {{"RealOnly", 0}, {"RealImaginary", 1}, {"MagnitudePhase", 2}}},
    {"KZOpen.CAE.AfuData.AbscissaType", {{"Even", 0}, {"Uneven", 1}, {"Sequence", 2}}},
    {"KZOpen.CAE.AfuData.OrdinateType", {{"Real", 0}, {"RealImaginary", 1}, {"MagnitudePhase", 2}}},
    {"KZOpen.CAE.AfuData.InterpolationType", {{"Cubic", 0}, {"Akima", 1}, {"Akima72", 2}, {"Linear", 3}}},
    {"KZOpen.CAE.AfuData.ExtrapolationType", {{"Linear", 0}, {"Parabolic", 1}}},
    {"KZOpen.CAE.AfuDataConvertor.Fft", {{"Forward", 1}, {"Inverse", 2}}},
    {"KZOpen.CAE.AfuManager.WritingFileMode", {{"Override", 0}, {"Append", 1}}},
    {"KZOpen.CAE.AfuManager.RequestedMeasureType",
     {{"Displacement", 0}, {"Velocity", 1}, {"Acceleration", 2}, {"Pressure", 3}}},
    {"KZOpen.CAE.AfuMathOperation.MultiType",
     {{"Add", 0}, {"Subtract", 1}, {"Multiple", 2}, {"Conjugate", 3}, {"Divide", 4}}},
    {"KZOpen.CAE.AfuMathOperation.OutputType", {{"Append", 0}, {"Overwrite", 1}, {"OtherFile", 2}}},
    {"KZOpen.CAE.AfuMathOperation.OuterInterpolation", {{"Zero", 0}, {"Curve", 1}}},
    {"KZOpen.CAE.AfuMathOperation.Overall",
     {{"MinimumValue", 0}, {"MaximumValue", 1}, {"MinimumMagnitude", 2}, {"MaximumMagnitude", 3},
      {"MeanMagnitude", 4}, {"SumMagnitude", 5}, {"SumComplex", 6}}},
    {"KZOpen.CAE.AfuMathOperation.InterpolationMode",
     {{"LinearLinear", 0}, {"LogLog", 1}, {"LogLinear", 2}, {"LinearLog", 3}}},
    {"KZOpen.CAE.AfuMathOperation.SrsToTimeOption", {{"DampedSinusoid", 1}, {"Wavelet", 2}}},
    {"KZOpen.CAE.AfuMathOperation.SrsToTimeOctave", {{"OneThird", 1}, {"OneSixth", 2}, {"OneTwelfth", 3}}},
    {"KZOpen.CAE.AfuMathOperation.SrsToTimeStrategy", {{"Random", 1}, {"ReverseSineSweep", 2}, {"Combination", 3}}},
    {"KZOpen.CAE.AfuMathOperation.TimeToSrsAxisType",
     {{"Linear", 1}, {"Log", 2}, {"Octave", 3}, {"OneThirdOctave", 4}, {"Decade", 5}}},
    {"KZOpen.CAE.AfuMathOperation.TimeToSrsResponseType", {{"PositiveMax", 1}, {"NegativeMax", 2}, {"AbsoluteMax", 3}}},
    {"KZOpen.CAE.AfuMathOperation.FttAveragingMethod", {{"Linear", 0}, {"Exponential", 1}, {"PeakHold", 2}}},
    {"KZOpen.CAE.AfuMathOperation.DataFormat", {{"Magnitude", 0}, {"Real", 1}, {"Imaginary", 2}}},
    {"KZOpen.CAE.AfuMathOperation.EnvelopeType", {{"Upward", 0}, {"Downward", 1}}},
    {"KZOpen.CAE.AfuMathOperation.RigidCorrectionType", {{"None", 0}, {"ZeroMean", 1}}},
};

Members table_members(const char* path) {
    Members out;
    const tml::pa::EnumTable* t = tml::pa::FindEnumTable(path);
    for (int k = 0; t && k < t->count; ++k) out.emplace_back(t->members[k].name, t->members[k].value);
    return out;
}

}  // namespace

TEST(AutomationEnumerations, EveryMemberHasItsValue) {
    Velk::PAVO::FileInitializer::Initialize("KZOpen.CAE_XYFunctionDataTypes");
    int count = 0;
    tml::pa::EnumTables(&count);
    EXPECT_EQ(count, 32);
    EXPECT_EQ(std::size(kCases), 31u);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(table_members(c.path), c.members);
        const tml::pa::EnumTable* t = tml::pa::FindEnumTable(c.path);
        ASSERT_NE(t, nullptr);
        if (t->shared) {
            EXPECT_EQ(pavo::testing::EnumMembers(c.path), c.members);
        }
    }
}

TEST(AutomationEnumerations, SharedFileRegistersElevenEnumerationsOnce) {
    Velk::PAVO::FileInitializer::Initialize("KZOpen.CAE_XYFunctionDataTypes");
    Velk::PAVO::FileInitializer::Initialize("KZOpen.CAE_XYFunctionDataTypes");
    CAE_XYFunctionDataTypes_InitEnums();
    int shared = 0, members = 0, count = 0;
    const tml::pa::EnumTable* tables = tml::pa::EnumTables(&count);
    for (int k = 0; k < count; ++k) {
        if (!tables[k].shared) continue;
        ++shared;
        auto registered = pavo::testing::EnumMembers(tables[k].path);
        EXPECT_EQ(static_cast<int>(registered.size()), tables[k].count) << tables[k].path;
        members += static_cast<int>(registered.size());
    }
    EXPECT_EQ(shared, 11);
    EXPECT_EQ(members, 445);
}

TEST(AutomationEnumerations, UnitValuesAreTheirOwnNotTheirPlaceInTheList) {
    Velk::PAVO::FileInitializer::Initialize("KZOpen.CAE_XYFunctionDataTypes");
    auto units = pavo::testing::EnumMembers("KZOpen.CAE.XyFunctionUnit");
    ASSERT_EQ(units.size(), 317u);
    std::set<int> values;
    std::map<std::string, int> by_name;
    for (auto& [name, value] : units) {
        values.insert(value);
        by_name[name] = value;
    }
    EXPECT_EQ(values.size(), 317u);
    EXPECT_EQ(*values.begin(), 0);
    EXPECT_EQ(*values.rbegin(), 316);
    struct Unit {
        const char* name;
        int value;
    } spot[] = {{"Unknown", 0},          {"DisplacementFt", 4},     {"DisplacementCm", 126},
                {"DisplacementKm", 250}, {"FrequencyHz", 14},       {"FrequencyKhz", 284},
                {"ForcePoundal", 91},    {"MassSlug", 89},          {"StressLbfFt", 90},
                {"Curv1M", 66},          {"Curv1Mi", 315},          {"MessDensityKgM3", 220},
                {"PowerW", 99},          {"EnergyMj", 301},         {"ConvectionCoefficientWM2Degk", 302},
                {"VelocityPerPressureFt2SecLbm", 267}, {"Number", 316}};
    for (const auto& u : spot) EXPECT_EQ(by_name.at(u.name), u.value) << u.name;
    EXPECT_EQ(units.front().first, "Unknown");
    EXPECT_EQ(units.back().first, "Number");
}

TEST(AutomationEnumerations, MemberTextsForPrints) {
    struct Case {
        const char* path;
        int value;
        const char* text;  // null: no member
    } cases[] = {
        {"KZOpen.CAE.XyFunctionUnit", 1, "XyFunctionUnit.DisplacementM"},
        {"KZOpen.CAE.AfuData.AbscissaType", 0, "AbscissaType.Even"},
        {"KZOpen.CAE.XyFunctionDataType", 1, "XyFunctionDataType.Time"},
        {"KZOpen.CAE.XyFunctionDataType", 2, nullptr},
        {"KZOpen.CAE.XyFunctionDataType", 42, nullptr},
        {"KZOpen.CAE.XyFunctionUnit", 317, nullptr},
        {"KZOpen.CAE.XyFunctionUnit", -1, nullptr},
        {"KZOpen.CAE.AfuDataConvertor.Fft", 0, nullptr},
    };
    for (const auto& c : cases) {
        char text[160] = "";
        bool member = tml::pa::EnumMemberText(c.path, c.value, text, sizeof text);
        EXPECT_EQ(member, c.text != nullptr) << c.path << " " << c.value;
        if (c.text) {
            EXPECT_STREQ(text, c.text);
        }
    }
}
