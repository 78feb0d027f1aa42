// Header relabelling after a change of the physical measure (derivative,
// integral, square, square root), the data-format maps and the dimension
// table of the specific measures.
//
// Measure codes are the header's: 0 none, 1 general (the dimension is held in
// the three exponents), 8 displacement, 11 velocity, 12 acceleration, 17 time,
// 18 frequency. Variants: 0 translational, 1 rotational, 2 translational
// squared, 3 rotational squared.
#include <cstddef>

#include "tml_math_internal.h"
#include "tmlutil/no/ind/tml_store_codes.h"

namespace {

using namespace tml::store_codes;

struct UnitMap {
    int from;
    int to;
};

// Unit codes: m 1, mm 2, in 3, ft 4, rad 29, deg 30, cm 126, rev 167;
// m/s 20, mm/s 21, in/s 22, ft/s 23, rad/s 31, deg/s 32, cm/s 132, rev/s 168,
// rev/min 169; m/s^2 24, mm/s^2 25, in/s^2 26, ft/s^2 27, g 28, rad/s^2 33,
// deg/s^2 34, cm/s^2 133, rev/s^2 170, rev/min^2 171.
constexpr UnitMap kDisplacementToVelocity[] = {{1, 20}, {2, 21},   {3, 22},   {4, 23},
                                               {29, 31}, {30, 32}, {126, 132}, {167, 168}};
constexpr UnitMap kVelocityToAcceleration[] = {{20, 24}, {21, 25},   {22, 26},   {23, 27},  {31, 33},
                                               {32, 34}, {132, 133}, {168, 170}, {169, 171}};
constexpr UnitMap kVelocityToDisplacement[] = {{20, 1},  {21, 2},   {22, 3},    {23, 4},
                                               {31, 29}, {32, 30}, {132, 126}, {168, 167}};
constexpr UnitMap kAccelerationToVelocity[] = {{24, 20}, {25, 21},   {26, 22},   {27, 23},  {33, 31},
                                               {34, 32}, {133, 132}, {170, 168}, {171, 169}};

template <std::size_t N>
void map_unit(const UnitMap (&table)[N], int& unit) {
    for (const UnitMap& m : table)
        if (m.from == unit) {
            unit = m.to;
            return;
        }
}

// Derivatives and integrals relabel only records over time or frequency
// without a denominator.
bool relabels_over_abscissa(const TML_plova_header_s& h) {
    const int x = h.abscissa_group.data_type;
    return (x == kMeasureTime || x == kMeasureFrequency) && h.denominator_group.data_type == kMeasureNone;
}

TML_MATH_dimension_s own_exponents(const TML_plova_measure_group_s& g) {
    return {g.length_exponent, g.force_exponent, g.temperature_exponent};
}

// The dimension of a group: its own exponents when general, else the table's.
TML_MATH_dimension_s group_dimension(const TML_plova_measure_group_s& g) {
    return g.data_type == kMeasureGeneral ? own_exponents(g) : TML_MATH_ask_measure_dimensions(g.data_type, g.variant);
}

// Stores a dimension as a general measure: non-negative exponents in the
// numerator, negative ones (as their magnitudes) in the denominator, which
// is general when it holds any and absent otherwise.
void store_general(TML_plova_header_s& h, const int e[3]) {
    TML_plova_measure_group_s& n = h.ordinate_group;
    TML_plova_measure_group_s& d = h.denominator_group;
    int* nf[3] = {&n.length_exponent, &n.force_exponent, &n.temperature_exponent};
    int* df[3] = {&d.length_exponent, &d.force_exponent, &d.temperature_exponent};
    bool negative = false;
    for (int k = 0; k < 3; ++k) {
        if (e[k] >= 0) {
            *nf[k] = e[k];
            *df[k] = 0;
        } else {
            *nf[k] = 0;
            *df[k] = -e[k];
            negative = true;
        }
    }
    n.data_type = kMeasureGeneral;
    n.variant = kVariantTranslational;
    d.variant = kVariantTranslational;
    d.data_type = negative ? kMeasureGeneral : kMeasureNone;
}



}  // namespace

void TML_MATH_relabel_after_diff(TML_plova_header_s* header) {
    if (!header || !relabels_over_abscissa(*header)) return;
    int& measure = header->ordinate_group.data_type;
    if (measure == kMeasureDisplacement) {
        measure = kMeasureVelocity;
        map_unit(kDisplacementToVelocity, header->ordinate_unit);
    } else if (measure == kMeasureVelocity) {
        measure = kMeasureAcceleration;
        map_unit(kVelocityToAcceleration, header->ordinate_unit);
    }
}

void TML_MATH_relabel_after_integrate(bool g_unit_inch_format, TML_plova_header_s* header, bool* scaled,
                                      double* factor) {
    if (scaled) *scaled = false;
    if (factor) *factor = 1.0;
    if (!header || !relabels_over_abscissa(*header)) return;
    int& measure = header->ordinate_group.data_type;
    int& unit = header->ordinate_unit;
    bool s = false;
    double f = 1.0;
    if (measure == kMeasureVelocity) {
        measure = kMeasureDisplacement;
        if (unit == PA_xy_function_unit_AngularVelocityRevMin) {  // to rev, the minute in seconds
            unit = PA_xy_function_unit_AngularDisplacementRev;
            f = 1.0 / 60.0;
            s = true;
        } else {
            map_unit(kVelocityToDisplacement, unit);
        }
    } else if (measure == kMeasureAcceleration) {
        measure = kMeasureVelocity;
        if (unit == kUnitAccelerationG) {  // g integrates to in/s or mm/s with the standard gravity
            unit = g_unit_inch_format ? PA_xy_function_unit_VelocityIn : PA_xy_function_unit_VelocityMm;
            f = g_unit_inch_format ? 386.0886 : 9806.65;
            s = true;
        } else {
            map_unit(kAccelerationToVelocity, unit);
        }
    }
    if (scaled) *scaled = s;
    if (factor) *factor = f;
}

void TML_MATH_relabel_after_square(TML_plova_header_s* header) {
    if (!header) return;
    TML_plova_measure_group_s& n = header->ordinate_group;
    TML_plova_measure_group_s& d = header->denominator_group;
    // A specific measure squares through its variant while the variants
    // still have a squared form.
    if (n.data_type > kMeasureGeneral) {
        if (d.data_type == kMeasureNone && n.variant < kVariantTranslationalSquared) {
            n.variant = SquaredVariant(n.variant);
            return;
        }
        if (d.data_type > kMeasureGeneral && n.variant < kVariantTranslationalSquared && d.variant < kVariantTranslationalSquared) {
            n.variant = SquaredVariant(n.variant);
            d.variant = SquaredVariant(d.variant);
            return;
        }
    }
    if (n.data_type == kMeasureNone && d.data_type == kMeasureNone) return;
    const TML_MATH_dimension_s dn = group_dimension(n);
    const TML_MATH_dimension_s dd = group_dimension(d);
    const int e[3] = {2 * (dn.length - dd.length), 2 * (dn.force - dd.force),
                      2 * (dn.temperature - dd.temperature)};
    store_general(*header, e);
}

void TML_MATH_relabel_after_square_root(TML_plova_header_s* header) {
    if (!header) return;
    TML_plova_measure_group_s& n = header->ordinate_group;
    TML_plova_measure_group_s& d = header->denominator_group;
    // A general measure (with a general denominator or none) halves its
    // exponents when all are even.
    if (n.data_type == kMeasureGeneral && (d.data_type == kMeasureGeneral || d.data_type == kMeasureNone)) {
        const TML_MATH_dimension_s dn = own_exponents(n);
        const TML_MATH_dimension_s dd = d.data_type == kMeasureGeneral ? own_exponents(d) : TML_MATH_dimension_s{0, 0, 0};
        int e[3] = {dn.length - dd.length, dn.force - dd.force, dn.temperature - dd.temperature};
        if (e[0] % 2 == 0 && e[1] % 2 == 0 && e[2] % 2 == 0)
            for (int& v : e) v /= 2;
        store_general(*header, e);
        return;
    }
    if (n.data_type > kMeasureGeneral) {
        if (d.data_type == kMeasureNone) {
            n.variant = UnsquaredVariant(n.variant);
        } else if (d.data_type > kMeasureGeneral && n.variant >= kVariantTranslationalSquared && d.variant >= kVariantTranslationalSquared) {
            n.variant = UnsquaredVariant(n.variant);
            d.variant = UnsquaredVariant(d.variant);
        }
    }
}

int TML_MATH_ask_data_format_of_type(int data_type) { return tml::store_codes::DataFormatOfDataType(data_type); }

int TML_MATH_ask_type_of_data_format(int data_format) {
    return tml::store_codes::DataTypeOfDataFormat(data_format);
}

TML_MATH_dimension_s TML_MATH_ask_measure_dimensions(int code, int variant) {
    TML_MATH_dimension_s v0{0, 0, 0}, v1{0, 0, 0};
    switch (code) {
        case 2:   // stress
        case 15:  // pressure
            v0 = {-2, 1, 0};
            v1 = {-1, 1, 0};
            break;
        case 5:  // temperature
            v0 = v1 = {0, 0, 1};
            break;
        case 8:   // displacement
        case 11:  // velocity
        case 12:  // acceleration
        case 28:  // gravitational acceleration
            v0 = {1, 0, 0};
            break;
        case 9:   // reaction force
        case 13:  // excitation force
        case 30:  // bending moment
            v0 = {0, 1, 0};
            v1 = {1, 1, 0};
            break;
        case 16:  // mass
            v0 = {-1, 1, 0};
            v1 = {1, 1, 0};
            break;
        case 25:  // torque
        case 26:  // moment
            v0 = {1, 1, 0};
            v1 = {0, 1, 0};
            break;
        case 29:  // membrane force
            v0 = {-1, 1, 0};
            v1 = {0, 1, 0};
            break;
        default: return {0, 0, 0};
    }
    switch (variant) {
        case 0: return v0;
        case 1: return v1;
        case 2: return {2 * v0.length, 2 * v0.force, 2 * v0.temperature};
        case 3: return {2 * v1.length, 2 * v1.force, 2 * v1.temperature};
        default: return {0, 0, 0};
    }
}
