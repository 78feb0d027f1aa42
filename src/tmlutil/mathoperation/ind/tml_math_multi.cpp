// The two-record operation: the sum, difference, product, product with the
// conjugate or quotient of two records, point by point, written as a new
// record (or over the first) with the measure of the result composed from
// the two operands.
#include <cstddef>
#include <exception>

#include "kestra/error.h"
#include "kestra/memory.h"
#include "tml_math_internal.h"
#include "tml_math_multi_records.h"
#include "tmlutil/tml_afu_record.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_math_multi.h"
#include "tmlutil/tml_pa_enums.h"
#include "tmlutil/no/ind/tml_guarded.h"
#include "tmlutil/no/ind/tml_store_codes.h"

namespace {

constexpr const char* kMultiSource = "src/tmlutil/mathoperation/ind/tml_math_multi";

bool null_arrays(int n, const float* a, const float* b, const float* c, const float* d) {
    return !a || !b || !c || !d || n < 1;
}

}  // namespace

int TML_MATH_data_point_add(int n, float* re1, float* im1, const float* re2, const float* im2) {
    if (null_arrays(n, re1, im1, re2, im2)) return TML_ERR_NullValue;
    for (int i = 0; i < n; ++i) {
        re1[i] += re2[i];
        im1[i] += im2[i];
    }
    return 0;
}

int TML_MATH_data_point_subtract(int n, float* re1, float* im1, const float* re2, const float* im2) {
    if (null_arrays(n, re1, im1, re2, im2)) return TML_ERR_NullValue;
    for (int i = 0; i < n; ++i) {
        re1[i] -= re2[i];
        im1[i] -= im2[i];
    }
    return 0;
}

int TML_MATH_data_point_multiply(int n, float* re1, float* im1, const float* re2, const float* im2) {
    if (null_arrays(n, re1, im1, re2, im2)) return TML_ERR_NullValue;
    for (int i = 0; i < n; ++i) {
        const float a = re1[i], b = im1[i], c = re2[i], d = im2[i];
        re1[i] = a * c - b * d;
        im1[i] = a * d + b * c;
    }
    return 0;
}

int TML_MATH_data_point_conjugate_multiply(int n, float* re1, float* im1, const float* re2, const float* im2) {
    if (null_arrays(n, re1, im1, re2, im2)) return TML_ERR_NullValue;
    for (int i = 0; i < n; ++i) {
        const float a = re1[i], b = im1[i], c = re2[i], d = im2[i];
        re1[i] = a * c + b * d;
        im1[i] = b * c - a * d;
    }
    return 0;
}

// In double, the squares of single-precision parts neither overflow nor
// vanish, so every non-zero divisor divides.
// Both quotients are formed at every point and a zero divisor's replaced by
// 0, so that the loop has no branch and vectorises.
int TML_MATH_data_point_divide(int n, float* re1, float* im1, const float* re2, const float* im2) {
    if (null_arrays(n, re1, im1, re2, im2)) return TML_ERR_NullValue;
    for (int i = 0; i < n; ++i) {
        const double a = re1[i], b = im1[i], c = re2[i], d = im2[i];
        const double m = c * c + d * d;
        const double re = (a * c + b * d) / m, im = (b * c - a * d) / m;
        re1[i] = static_cast<float>(m != 0.0 ? re : 0.0);
        im1[i] = static_cast<float>(m != 0.0 ? im : 0.0);
    }
    return 0;
}

// ---- measures of products and quotients ----------------------------------------------

namespace {

using namespace tml::store_codes;

TML_MATH_dimension_s group_dimension(const TML_plova_measure_group_s& g) {
    if (g.data_type == kMeasureGeneral) return {g.length_exponent, g.force_exponent, g.temperature_exponent};
    if (g.data_type == kMeasureNone) return {0, 0, 0};
    return TML_MATH_ask_measure_dimensions(g.data_type, g.variant);
}

TML_MATH_dimension_s record_dimension(const TML_plova_header_s& h) {
    const TML_MATH_dimension_s n = group_dimension(h.ordinate_group), d = group_dimension(h.denominator_group);
    return {n.length - d.length, n.force - d.force, n.temperature - d.temperature};
}

// The general measure of a dimension: non-negative exponents over negative
// ones, without units.
void store_general(TML_plova_header_s& a, const int e[3]) {
    TML_plova_measure_group_s& n = a.ordinate_group;
    TML_plova_measure_group_s& d = a.denominator_group;
    int* nf[3] = {&n.length_exponent, &n.force_exponent, &n.temperature_exponent};
    int* df[3] = {&d.length_exponent, &d.force_exponent, &d.temperature_exponent};
    bool negative = false;
    for (int k = 0; k < 3; ++k) {
        *nf[k] = e[k] >= 0 ? e[k] : 0;
        *df[k] = e[k] >= 0 ? 0 : -e[k];
        negative = negative || e[k] < 0;
    }
    n.data_type = kMeasureGeneral;
    n.variant = kVariantTranslational;
    d.variant = kVariantTranslational;
    d.data_type = negative ? kMeasureGeneral : kMeasureNone;
    a.ordinate_unit = 0;
    a.denominator_unit = 0;
}

void compose(TML_plova_header_s& a, const TML_plova_header_s& b, int sign) {
    const TML_MATH_dimension_s da = record_dimension(a), db = record_dimension(b);
    const int e[3] = {da.length + sign * db.length, da.force + sign * db.force, da.temperature + sign * db.temperature};
    store_general(a, e);
}

bool is_unitless(const TML_plova_header_s& b) {
    return b.ordinate_group.data_type == kMeasureUnitlessScalar && b.denominator_group.data_type == kMeasureNone;
}

bool in(int v, std::initializer_list<int> list) {
    for (int x : list)
        if (x == v) return true;
    return false;
}

// A square over its base: a squared variant over its plain one.
bool square_over_base(int top, int bottom) {
    return (top == kVariantTranslationalSquared && bottom == kVariantTranslational) ||
           (top == kVariantRotationalSquared && bottom == kVariantRotational);
}
// Plain variants are below the squared ones.
bool is_plain(int v) { return v < kVariantTranslationalSquared; }

}  // namespace

void TML_MATH_set_multiply_result_measure(TML_plova_header_s* a, const TML_plova_header_s* b) {
    if (!a || !b || is_unitless(*b)) return;
    TML_plova_measure_group_s& an = a->ordinate_group;
    TML_plova_measure_group_s& ad = a->denominator_group;
    const TML_plova_measure_group_s& bn = b->ordinate_group;
    const TML_plova_measure_group_s& bd = b->denominator_group;
    if (ad.data_type == bd.data_type && ad.variant == bd.variant && an.data_type == bn.data_type &&
        an.variant == bn.variant) {
        if (ad.data_type == kMeasureNone && an.data_type > kMeasureGeneral && is_plain(an.variant)) {
            an.variant = SquaredVariant(an.variant);
            return;
        }
        if (ad.data_type > kMeasureGeneral && is_plain(an.variant) && is_plain(ad.variant)) {
            an.variant = SquaredVariant(an.variant);
            ad.variant = SquaredVariant(ad.variant);
            return;
        }
    }
    compose(*a, *b, 1);
}

void TML_MATH_set_divide_result_measure(TML_plova_header_s* a, const TML_plova_header_s* b) {
    if (!a || !b || is_unitless(*b)) return;
    TML_plova_measure_group_s& an = a->ordinate_group;
    TML_plova_measure_group_s& ad = a->denominator_group;
    const TML_plova_measure_group_s& bn = b->ordinate_group;
    const TML_plova_measure_group_s& bd = b->denominator_group;
    // A response spectrum over a force spectrum is a frequency response.
    const bool response =
        (in(an.data_type, {kMeasureDisplacement, kMeasureVelocity, kMeasureAcceleration}) && is_plain(an.variant) &&
         an.variant >= kVariantTranslational) ||
        (in(an.data_type, {kMeasureStress, kMeasureStrain, kMeasureReactionForce, kMeasureExcitationForce,
                           kMeasureMoment, kMeasureElementForce, kMeasureElementMoment}) &&
         an.variant == kVariantTranslational);
    if (a->function_type == kFunctionSpectrum && b->function_type == kFunctionSpectrum && ad.data_type == kMeasureNone &&
        bd.data_type == kMeasureNone && response &&
        in(bn.data_type, {kMeasureReactionForce, kMeasureExcitationForce, kMeasureMoment}) &&
        bn.variant == kVariantTranslational) {
        a->function_type = kFunctionFrequencyResponse;
        ad = bn;
        a->denominator_unit = b->ordinate_unit;
        return;
    }
    if (ad.data_type == bd.data_type) {
        if (ad.data_type == kMeasureNone && an.data_type > kMeasureGeneral && bn.data_type > kMeasureGeneral) {
            if (an.data_type == bn.data_type && square_over_base(an.variant, bn.variant)) {
                an.variant = UnsquaredVariant(an.variant);
            } else {
                ad.data_type = bn.data_type;
                ad.variant = bn.variant;
                a->denominator_unit = b->ordinate_unit;
            }
            return;
        }
        if (ad.data_type > kMeasureGeneral && an.data_type == bn.data_type && square_over_base(an.variant, bn.variant) &&
            square_over_base(ad.variant, bd.variant)) {
            an.variant = UnsquaredVariant(an.variant);
            ad.variant = UnsquaredVariant(ad.variant);
            return;
        }
    }
    compose(*a, *b, -1);
}

// ---- the operation ---------------------------------------------------------------------

namespace {

using Kernel = int (*)(int, float*, float*, const float*, const float*);

Kernel kernel_of(int operation) {
    switch (operation) {
        case PA_AFU_MATH_OPERATION_multi_type_Add: return TML_MATH_data_point_add;
        case PA_AFU_MATH_OPERATION_multi_type_Subtract: return TML_MATH_data_point_subtract;
        case PA_AFU_MATH_OPERATION_multi_type_Multiple: return TML_MATH_data_point_multiply;
        case PA_AFU_MATH_OPERATION_multi_type_Conjugate: return TML_MATH_data_point_conjugate_multiply;
        case PA_AFU_MATH_OPERATION_multi_type_Divide: return TML_MATH_data_point_divide;
        default: return nullptr;
    }
}

bool is_pairs(int format) { return format == 1 || format == 2; }

// Points i0 .. i0 + b - 1 of a stored record in value form.
void value_form_block(const TML_MATH_stored_record_s& r, int i0, int b, float* re, float* im) {
    const float* y = r.y;
    if (r.format == 2) {
        for (int j = 0; j < b; ++j) {
            const float magnitude = y[2 * (i0 + j)], phase = y[2 * (i0 + j) + 1];
            re[j] = TML_MATH_ask_complex_value_part(2, 0, magnitude, phase);
            im[j] = TML_MATH_ask_complex_value_part(2, 1, magnitude, phase);
        }
    } else if (r.format == 1) {
        for (int j = 0; j < b; ++j) {
            re[j] = y[2 * (i0 + j)];
            im[j] = y[2 * (i0 + j) + 1];
        }
    } else {
        for (int j = 0; j < b; ++j) {
            re[j] = y[i0 + j];
            im[j] = 0.0f;
        }
    }
}

// The result's points i0 .. i0 + b - 1 in the stored layout of `format`.
void pack_block(int format, int i0, int b, const float* re, const float* im, float* out) {
    if (format == 2) {
        for (int j = 0; j < b; ++j) {
            out[2 * (i0 + j)] = TML_MATH_ask_complex_value_part(1, 2, re[j], im[j]);
            out[2 * (i0 + j) + 1] = TML_MATH_ask_complex_value_part(1, 3, re[j], im[j]);
        }
    } else if (format == 1) {
        for (int j = 0; j < b; ++j) {
            out[2 * (i0 + j)] = re[j];
            out[2 * (i0 + j) + 1] = im[j];
        }
    } else {
        for (int j = 0; j < b; ++j) out[i0 + j] = re[j];
    }
}

// The operation's values in one pass over both records, a block of points at
// a time: both in value form, the second converted into the first's units by
// `factor`, the kernel, the result packed in `format`. The result goes into
// `out`, which may be the first record's values when their layout is the
// result's (a block is read before it is written).
void combine(Kernel kernel, const TML_MATH_stored_record_s& first, const TML_MATH_stored_record_s& second, int n,
             const TML_UNIT_factor_s& factor, int format, float* out) {
    constexpr int kBlock = 1024;
    float re1[kBlock], im1[kBlock], re2[kBlock], im2[kBlock];
    for (int i0 = 0; i0 < n; i0 += kBlock) {
        const int b = n - i0 < kBlock ? n - i0 : kBlock;
        value_form_block(first, i0, b, re1, im1);
        value_form_block(second, i0, b, re2, im2);
        TML_MATH_convert_values(factor, static_cast<std::size_t>(b), re2, im2);
        kernel(b, re1, im1, re2, im2);
        pack_block(format, i0, b, re1, im1, out);
    }
}

int operate(int operation, const char* file1, int record1, const char* file2, int record2, int output_type,
            const char* output_file_arg, bool load) {
    Velk::Memory::ScopedSMArray<char> output_file(
        SM_string_copy(output_type == PA_AFU_MATH_OPERATION_output_type_OtherFile ? output_file_arg : file1));
    if (int status = TML_MATH_check_multi_records(operation, file1, record1, file2, record2)) return status;
    TML_MATH_stored_record_s first, second;
    if (int status = TML_MATH_read_stored_record(file1, record1, &first)) return status;
    TML_plova_header_s& result = first.header;
    if (int status = TML_MATH_read_stored_header(file2, record2, &second.header)) return status;
    if (output_type != PA_AFU_MATH_OPERATION_output_type_Overwrite) {
        if (int status = TML_MATH_choose_result_name(output_file.get(), load, &result)) return status;
    }
    const int n = first.count;
    const Kernel kernel = kernel_of(operation);
    if (!kernel) return TML_ERR_InvalidOptionForMultMath;
    // The value forms are made in the pass below, after the second read.
    if (int status = TML_MATH_read_stored_record(file2, record2, &second)) return status;
    if (second.count != n) return TML_ERR_IncompatibleAbscissaDataPoints;
    const TML_UNIT_factor_s factor = TML_MATH_ordinate_factor(second.header, result);

    int format = first.format;
    if (format == 0) {
        result.data_type = second.header.data_type;
        format = tml::store_codes::DataFormatOfDataType(result.data_type);
    }
    // The result takes the first record's values when it has their layout.
    TML_MATH_floats own;
    float* values = first.y;
    if (is_pairs(format) != is_pairs(first.format) || !values) {
        own.assign(static_cast<std::size_t>(n > 0 ? n : 0) * (is_pairs(format) ? 2 : 1), 0.0f);
        values = own.data();
    }
    combine(kernel, first, second, n, factor, format, values);
    if (operation == PA_AFU_MATH_OPERATION_multi_type_Multiple ||
        operation == PA_AFU_MATH_OPERATION_multi_type_Conjugate)
        TML_MATH_set_multiply_result_measure(&result, &second.header);
    if (operation == PA_AFU_MATH_OPERATION_multi_type_Divide) TML_MATH_set_divide_result_measure(&result, &second.header);
    return TML_MATH_write_operation_result(output_file.get(), record1, output_type, &result, first.x, values, n, format,
                                           load);
}

}  // namespace

extern "C" int TML_MATH_MULTI_operate_records(int operation, const char* file1, int record1, const char* file2,
                                              int record2, int output_type, const char* output_file, bool load) {
    if (!file1 || record1 < 1 || !file2 || record2 < 1) return TML_ERR_NullValue;
    if (int status = TML_MATH_check_output_type(output_type, output_file)) return status;
    if (static_cast<unsigned>(operation) > PA_AFU_MATH_OPERATION_multi_type_Divide)
        return TML_ERR_InvalidOptionForMultMath;
    return tml::Guarded({kMultiSource, __LINE__}, [&] {
        return operate(operation, file1, record1, file2, record2, output_type, output_file, load);
    });
}
