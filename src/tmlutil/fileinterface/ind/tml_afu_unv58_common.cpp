// Universal-file dataset 58: the unit table of the mapping and the small
// helpers that the reader and the writer share.
#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "craka/xy_function_enums.h"
#include "kestra/cfi.h"
#include "kestra/clock.h"
#include "kestra/error.h"
#include "kestra/memory.h"
#include "kestra/str.h"
#include "kestra/system.h"
#include "marlo/marlo.h"
#include "plova/plova.h"
#include "tml_afu_unv58_internal.h"
#include "tmlutil/no/ind/tml_code_table.h"
#include "tmlutil/tml_afu_header.h"
#include "tmlutil/tml_afu_record.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_units.h"
#include "wrena/wrena.h"

using Velk::CaeFem::DS151Header;
using Velk::CaeFem::DS164Units;
using Velk::CaeFem::DS1858Record;
using Velk::CaeFem::DS58DataCharacteristics;
using Velk::CaeFem::DS58Record;
using Velk::CaeFem::IUnvModel;
using Velk::Memory::ScopedSMArray;

namespace {

constexpr const char* kNone = "NONE";

bool is_empty(const char* text) { return !text || !*text; }

// ---- unit table -------------------------------------------------------------------

#define U(name) PA_xy_function_unit_##name

// The unit of each data type per unit system. Columns: SI (units codes 1 and
// 9 and every code outside 2 to 10), 2 and 4 (foot, pound force / poundal),
// 3 (metre, kilogram force), 5 (mm, millinewton), 6 (cm, centinewton), 7
// (inch, pound force), 8 (mm, kilogram force), 10 (mm, newton).
struct UnitRow {
    int data_type;
    int unit[8];
};

constexpr UnitRow kUnitRows[] = {
    {2, {U(StressPa), U(StressLbfFt), U(StressKgfM2), U(StressKpa), U(StressCnCm2), U(StressPsi), U(StressKgfMm2),
         U(StressMpa)}},
    {3, {U(StrainMm), U(StrainIn), U(StrainM), U(StrainMm), U(StrainCm), U(StrainIn), U(StrainMm), U(StrainMm)}},
    {5, {U(TemperatureC), U(TemperatureF), U(TemperatureC), U(TemperatureC), U(TemperatureC), U(TemperatureF),
         U(TemperatureC), U(TemperatureC)}},
    {8, {U(DisplacementM), U(DisplacementFt), U(DisplacementM), U(DisplacementMm), U(DisplacementCm),
         U(DisplacementIn), U(DisplacementMm), U(DisplacementMm)}},
    {9, {U(ForceN), U(ForceBf), U(ForceKgf), U(ForceMn), U(ForceCn), U(ForceBf), U(ForceKgf), U(ForceN)}},
    {13, {U(ForceN), U(ForceBf), U(ForceKgf), U(ForceMn), U(ForceCn), U(ForceBf), U(ForceKgf), U(ForceN)}},
    {11, {U(VelocityM), U(VelocityFt), U(VelocityM), U(VelocityMm), U(VelocityCm), U(VelocityIn), U(VelocityMm),
          U(VelocityMm)}},
    {12, {U(AccelerationM), U(AccelerationFt), U(AccelerationM), U(AccelerationMm), U(AccelerationCm),
          U(AccelerationIn), U(AccelerationMm), U(AccelerationMm)}},
    {15, {U(PressurePa), U(PressureLbfFt), U(PressureKgfM2), U(PressureKpa), U(PressureCnCm2), U(PressurePsi),
          U(PressureKgfMm2), U(PressureMpa)}},
    {16, {U(MassKg), U(MassSlug), U(MassKgfM), U(MassKg), U(MassKg), U(MassLbfIn), U(MassKgfMm), U(MassTon)}},
    {17, {U(TimeSec), U(TimeSec), U(TimeSec), U(TimeSec), U(TimeSec), U(TimeSec), U(TimeSec), U(TimeSec)}},
    {18, {U(FrequencyHz), U(FrequencyHz), U(FrequencyHz), U(FrequencyHz), U(FrequencyHz), U(FrequencyHz),
          U(FrequencyHz), U(FrequencyHz)}},
    {19, {U(RpmRpm), U(RpmRpm), U(RpmRpm), U(RpmRpm), U(RpmRpm), U(RpmRpm), U(RpmRpm), U(RpmRpm)}},
    {20, {U(OrderOrder), U(OrderOrder), U(OrderOrder), U(OrderOrder), U(OrderOrder), U(OrderOrder), U(OrderOrder),
          U(OrderOrder)}},
    {24, {U(CyclesDuty), U(CyclesDuty), U(CyclesDuty), U(CyclesDuty), U(CyclesDuty), U(CyclesDuty), U(CyclesDuty),
          U(CyclesDuty)}},
    {25, {U(TorqueNM), U(TorqueBfFt), U(TorqueKgfM), U(TorqueMnMm), U(TorqueCnCm), U(TorqueBfIn), U(TorqueKgfMm),
          U(TorqueNMm)}},
    {26, {U(MomentNM), U(MomentBfFt), U(MomentKgfM), U(MomentMnMm), U(MomentCnCm), U(MomentBfIn), U(MomentKgfMm),
          U(MomentNMm)}},
    {28, {U(GravitationalAccelerationM), U(GravitationalAccelerationFt), U(GravitationalAccelerationM),
          U(GravitationalAccelerationMm), U(GravitationalAccelerationCm), U(GravitationalAccelerationIn),
          U(GravitationalAccelerationMm), U(GravitationalAccelerationMm)}},
    {29, {U(ElementForceNM), U(ElementForceBfFt), U(ElementForceKgfM), U(ElementForceMnMm), U(ElementForceCnCm),
          U(ElementForceBfIn), U(ElementForceKgfMm), U(ElementForceNMm)}},
    {30, {U(ElementMomentNM), U(ElementMomentBfFt), U(ElementMomentKgfM), U(ElementMomentMnMm),
          U(ElementMomentCnCm), U(ElementMomentBfIn), U(ElementMomentKgfMm), U(ElementMomentNMm)}},
    {35, {U(VoltageV), U(VoltageV), U(VoltageMv), U(VoltageMv), U(VoltageMv), U(VoltageV), U(VoltageMv),
          U(VoltageMv)}},
    {36, {U(ElectricCurrentA), U(ElectricCurrentA), U(ElectricCurrentMa), U(ElectricCurrentMa),
          U(ElectricCurrentMa), U(ElectricCurrentA), U(ElectricCurrentMa), U(ElectricCurrentMa)}},
    {37, {U(DampingNM), U(DampingBfIn), U(DampingKgfM), U(DampingMnMm), U(DampingCnCm), U(DampingBfIn),
          U(DampingKgfMm), U(DampingNMm)}},
    {38, {U(AreaM2), U(AreaFt2), U(AreaM2), U(AreaMm2), U(AreaCm2), U(AreaIn2), U(AreaMm2), U(AreaMm2)}},
    {39, {U(LengthPerAngleMRad), U(LengthPerAngleFtRad), U(LengthPerAngleMRad), U(LengthPerAngleMmRad),
          U(LengthPerAngleCmRad), U(LengthPerAngleInRad), U(LengthPerAngleMmRad), U(LengthPerAngleMmRad)}},
    {40, {U(MomentPerAngleNMRad), U(MomentPerAngleLbfFtRad), U(MomentPerAngleNMRad), U(MomentPerAngleMnMmRad),
          U(Unknown), U(MomentPerAngleLbfInRad), U(MomentPerAngleNMmRad), U(MomentPerAngleNMmRad)}},
    {41, {U(FrequencySquaredHz2), U(FrequencySquaredHz2), U(FrequencySquaredHz2), U(FrequencySquaredHz2),
          U(FrequencySquaredHz2), U(FrequencySquaredHz2), U(FrequencySquaredHz2), U(FrequencySquaredHz2)}},
    {42, {U(FrequencyCubedHz3), U(FrequencyCubedHz3), U(FrequencyCubedHz3), U(FrequencyCubedHz3),
          U(FrequencyCubedHz3), U(FrequencyCubedHz3), U(FrequencyCubedHz3), U(FrequencyCubedHz3)}},
    {43, {U(Curv1M), U(Curv1Ft), U(Curv1M), U(Curv1Mm), U(Curv1Cm), U(Curv1In), U(Curv1Mm), U(Curv1Mm)}},
    {44, {U(DynamicViscosityNSecM2), U(DynamicViscosityLbfSecFt2), U(DynamicViscosityKgMSec),
          U(DynamicViscosityNSecMm2), U(DynamicViscosityNSecCm2), U(DynamicViscosityLbfSecIn2),
          U(DynamicViscosityKgMmSec), U(DynamicViscosityMnSecMm2)}},
};

#undef U

// Length and force exponents of the SI unit of each data type of the unit
// table but temperature.
struct DimensionRow {
    int data_type;
    int length;
    int force;
};

constexpr DimensionRow kDimensions[] = {
    {2, -2, 1},   // stress, N/m^2
    {3, 0, 0},    // strain, m/m
    {8, 1, 0},    // displacement
    {9, 0, 1},    // force
    {13, 0, 1},   // force
    {11, 1, 0},   // velocity, m/s
    {12, 1, 0},   // acceleration, m/s^2
    {15, -2, 1},  // pressure
    {16, -1, 1},  // mass, N s^2/m
    {17, 0, 0},   // time
    {18, 0, 0},   // frequency
    {19, 0, 0},   // rpm
    {20, 0, 0},   // order
    {24, 0, 0},   // cycles
    {25, 1, 1},   // torque, N m
    {26, 1, 1},   // moment, N m
    {28, 1, 0},   // gravitational acceleration
    {29, -1, 1},  // element force, N/m
    {30, 0, 1},   // element moment, N m/m
    {35, 0, 0},   // voltage
    {36, 0, 0},   // electric current
    {37, -1, 1},  // damping, N s/m
    {38, 2, 0},   // area
    {39, 1, 0},   // length per angle, m/rad
    {40, 1, 1},   // moment per angle, N m/rad
    {41, 0, 0},   // frequency squared
    {42, 0, 0},   // frequency cubed
    {43, -1, 0},  // curvature, 1/m
    {44, -2, 1},  // dynamic viscosity, N s/m^2
};

const UnitRow* unit_row(int data_type) {
    for (const UnitRow& r : kUnitRows)
        if (r.data_type == data_type) return &r;
    return nullptr;
}

// The column of the unit table that holds each unit system's units (the SI
// column 0 for every other code).
constexpr tml::CodePair kUnitColumnOfSystem[] = {{2, 1}, {4, 1}, {3, 2}, {5, 3}, {6, 4}, {7, 5}, {8, 6}, {10, 7}};

int unit_column(int units_code) { return tml::CodeOf(kUnitColumnOfSystem, units_code); }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// ---- small helpers --------------------------------------------------------------------

void TML_AFU_UNV58_clean_text(char* text) {
    if (!text || !*text) return;
    VR_STRING_remove_lead_blanks(text);
    std::size_t n = std::strlen(text);
    while (n > 0 && is_blank(text[n - 1])) --n;
    text[n] = '\0';
    if (STR_compare_i(text, "none") == 0) text[0] = '\0';
}

std::string TML_AFU_UNV58_none_if_empty(const char* text) { return is_empty(text) ? std::string(kNone) : text; }

int TML_AFU_UNV58_ask_direction_code(const char* text) {
    if (!text) return 0;
    static const char* const kCodes[] = {"x", "y", "z", "rx", "ry", "rz"};
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (int k = 0; k < 6; ++k) {
        const std::string base = kCodes[k];
        if (lower == base + "+") return k + 1;
        if (lower == base + "-") return -(k + 1);
    }
    return 0;
}

int TML_AFU_UNV58_ask_unit_in_unit_system(int units_code, int data_type) {
    const UnitRow* row = unit_row(data_type);
    return row ? row->unit[unit_column(units_code)] : 0;
}

int TML_AFU_UNV58_ask_si_unit(int data_type) { return TML_AFU_UNV58_ask_unit_in_unit_system(1, data_type); }

bool TML_AFU_UNV58_is_mapped_unit_system(int units_code) {
    return units_code >= 1 && units_code <= 10 && units_code != 9;
}

bool TML_AFU_UNV58_ask_data_type_dimension(int data_type, int* length_exponent, int* force_exponent) {
    for (const DimensionRow& d : kDimensions) {
        if (d.data_type != data_type) continue;
        if (length_exponent) *length_exponent = d.length;
        if (force_exponent) *force_exponent = d.force;
        return true;
    }
    return false;
}

int TML_AFU_UNV58_ask_unique_id(int index, TML_AFU_UNV58_used_ids& used) {
    if (index < 0) return -1;
    long long id = index;
    while (id <= INT_MAX && used.count(static_cast<int>(id))) ++id;
    if (id > INT_MAX) return -1;
    used.insert(static_cast<int>(id));
    return static_cast<int>(id);
}

