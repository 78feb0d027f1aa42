// The element-wise single-record operations: each checks its arguments,
// reads the source record, runs its kernel on the point arrays, changes the
// header where the measure or the data format changes, and writes the result
// (tml_math_record_io.h).
#include "tml_math_internal.h"
#include "tml_math_single_road.h"
#include "tmlutil/no/ind/tml_store_codes.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_math_single.h"
#include "tmlutil/tml_pa_enums.h"

namespace {

using tml_math_road::check_common;
using tml_math_road::run;
using tml_math_road::Working;
using namespace tml::store_codes;

// A real record made real and imaginary by a complex operand.
void make_complex(Working& w) {
    // A source in any format other than real keeps its format and header type exactly as read.
    if (w.data_format == kFormatReal) {
        // The save receives the working format and the header side by side, so the two fields
        // change together. Setting only one would leave the header contradicting the format being
        // written.
        w.data_format = kFormatComplex;
        w.header.data_type = kComplexSingle;
    }
}

// The numerator and the denominator of the ordinate change places; a missing
// denominator gives a unitless numerator, a missing numerator no denominator.
void swap_numerator_and_denominator(TML_plova_header_s& h) {
    // Groups and units are copied by value before anything is assigned. The ordinate is
    // overwritten first, so without the copies the denominator below would receive the new
    // numerator instead of the old one.
    const TML_plova_measure_group_s numerator = h.ordinate_group;
    const TML_plova_measure_group_s denominator = h.denominator_group;
    const int numerator_unit = h.ordinate_unit;
    const int denominator_unit = h.denominator_unit;
    // For a displacement in mm (measure 8, unit 2) with no denominator, the ordinate becomes the
    // unitless scalar and the denominator becomes measure 8 with unit 2.
    if (denominator.data_type == kMeasureNone) {
        h.ordinate_group = TML_plova_measure_group_s{kMeasureUnitlessScalar, kVariantTranslational, 0, 0, 0};
        h.ordinate_unit = kUnitUnitless;
    } else {
        h.ordinate_group = denominator;
        h.ordinate_unit = denominator_unit;
    }
    // When both sides were absent, the two branches together give a unitless scalar over nothing.
    // The group is written out whole, so no old exponents or variant remain in it.
    if (numerator.data_type == kMeasureNone) {
        h.denominator_group = TML_plova_measure_group_s{kMeasureNone, kVariantTranslational, 0, 0, 0};
        h.denominator_unit = 0;
    } else {
        h.denominator_group = numerator;
        h.denominator_unit = numerator_unit;
    }
}

}  // namespace

extern "C" {

int TML_MATH_SINGLE_absolute_record(const char* afu_file, int index, int output_type, const char* output_file,
                                    bool load_flag) {
    if (int status = check_common(afu_file, index, output_type, output_file)) return status;
    // The header and the working format are not touched, so the result is saved with the measure
    // and data format of the source.
    return run(afu_file, index, output_type, output_file, load_flag,
               [](Working& w) { return TML_MATH_data_point_absolute(w.count, w.re, w.im); });
}

int TML_MATH_SINGLE_complex_conjugate_record(const char* afu_file, int index, int output_type,
                                             const char* output_file, bool load_flag) {
    if (int status = check_common(afu_file, index, output_type, output_file)) return status;
    return run(afu_file, index, output_type, output_file, load_flag, [](Working& w) {
        // A real record ends here with an error. The nonzero status makes the road return before
        // its save, so no result is written. The cast gives both returns of the lambda the same
        // type, which its deduced return type requires.
        if (w.data_format == tml::store_codes::kFormatReal)
            return static_cast<int>(TML_ERR_InvalidAfuRecordForComplexConjugate);
        return TML_MATH_data_point_complex_conjugate(w.count, w.re, w.im);
    });
}

int TML_MATH_SINGLE_inverse_record(const char* afu_file, int index, int output_type, const char* output_file,
                                   bool load_flag) {
    if (int status = check_common(afu_file, index, output_type, output_file)) return status;
    return run(afu_file, index, output_type, output_file, load_flag, [](Working& w) {
        if (int status = TML_MATH_data_point_inverse(w.count, w.data_format, w.re, w.im)) return status;
        // The reciprocal is stored as a general function whatever function type the source had.
        // The header changes come after the kernel has succeeded.
        w.header.function_type = kFunctionGeneral;
        swap_numerator_and_denominator(w.header);
        return 0;
    });
}

int TML_MATH_SINGLE_moving_average_record(int window, const char* afu_file, int index, int output_type,
                                          const char* output_file, bool load_flag) {
    if (int status = check_common(afu_file, index, output_type, output_file)) return status;
    // The smallest window accepted is 1. The common checks run first, so a null source file is
    // reported ahead of a bad window.
    if (window < 1) return TML_ERR_NegativeValueForMovingAverageNumber;
    return run(afu_file, index, output_type, output_file, load_flag,
               [window](Working& w) { return TML_MATH_data_point_moving_average(window, w.count, w.re, w.im); });
}

int TML_MATH_SINGLE_offset_record(int mode, double a, double b, const char* afu_file, int index, int output_type,
                                  const char* output_file, bool load_flag) {
    if (int status = check_common(afu_file, index, output_type, output_file)) return status;
    // Modes other than 2 and 3 return 0 before the record is read, so a status of 0 does not by
    // itself mean that a result was written.
    if (mode != 2 && mode != 3) return 0;
    return run(afu_file, index, output_type, output_file, load_flag, [&](Working& w) {
        // The point arrays hold floats, so both operands are narrowed first; 16777217.0, for
        // example, becomes 16777216. The kernel gets both operands in either mode.
        if (int status = TML_MATH_data_point_offset(static_cast<float>(a), static_cast<float>(b), w.count, w.re,
                                                    w.im))
            return status;
        // Mode 3 turns a real source into a complex result, while mode 2 leaves the format as
        // read.
        if (mode == 3) make_complex(w);
        return 0;
    });
}

int TML_MATH_SINGLE_scale_record(int mode, double a, double b, const char* afu_file, int index, int output_type,
                                 const char* output_file, bool load_flag) {
    if (int status = check_common(afu_file, index, output_type, output_file)) return status;
    // The unsigned cast covers negative modes in the same test: -1 becomes a very large value and
    // returns 0 without reading the record, just as 2 does.
    if (static_cast<unsigned>(mode) > 1) return 0;
    return run(afu_file, index, output_type, output_file, load_flag, [&](Working& w) {
        if (int status = TML_MATH_data_point_scale(static_cast<float>(a), static_cast<float>(b), w.count, w.re,
                                                   w.im))
            return status;
        if (mode == 1) make_complex(w);
        return 0;
    });
}

int TML_MATH_SINGLE_shift_record_abs(double shift, const char* afu_file, int index, int output_type,
                                     const char* output_file, bool load_flag) {
    if (int status = check_common(afu_file, index, output_type, output_file)) return status;
    return run(afu_file, index, output_type, output_file, load_flag, [shift](Working& w) {
        // Only the abscissa goes to the kernel; ordinates, header and spacing code are saved as
        // they were read.
        return TML_MATH_data_point_shift(static_cast<float>(shift), w.count, w.abscissa);
    });
}

int TML_MATH_SINGLE_sign_record(const char* afu_file, int index, int output_type, const char* output_file,
                                bool load_flag) {
    if (int status = check_common(afu_file, index, output_type, output_file)) return status;
    return run(afu_file, index, output_type, output_file, load_flag, [](Working& w) {
        // Only real records have a sign here, so a complex one is refused before the kernel, which
        // is given no imaginary array.
        if (w.data_format != tml::store_codes::kFormatReal) return static_cast<int>(TML_ERR_InvalidAfuRecordForSIGN);
        return TML_MATH_data_point_sign(w.count, w.re);
    });
}

int TML_MATH_SINGLE_square_record_magnitude(const char* afu_file, int index, int output_type,
                                            const char* output_file, bool load_flag) {
    if (int status = check_common(afu_file, index, output_type, output_file)) return status;
    return run(afu_file, index, output_type, output_file, load_flag, [](Working& w) {
        if (int status = TML_MATH_data_point_square_magnitude(w.count, w.re, w.im)) return status;
        // A displacement without a denominator stays a displacement and takes a squared variant.
        // One that is already squared (variant 2, length exponent 2) has no further variant and
        // becomes a general measure with length exponent 4.
        TML_MATH_relabel_after_square(&w.header);
        return 0;
    });
}

int TML_MATH_SINGLE_square_root_record(const char* afu_file, int index, int output_type, const char* output_file,
                                       bool load_flag) {
    if (int status = check_common(afu_file, index, output_type, output_file)) return status;
    return run(afu_file, index, output_type, output_file, load_flag, [](Working& w) {
        if (int status = TML_MATH_data_point_square_root(w.count, w.re, w.im)) return status;
        // A general measure with length exponent 4 goes back to 2 but stays general, so squaring
        // and then taking the root need not restore a specific measure. One odd net exponent keeps
        // all three from being halved.
        TML_MATH_relabel_after_square_root(&w.header);
        return 0;
    });
}

}  // extern "C"
