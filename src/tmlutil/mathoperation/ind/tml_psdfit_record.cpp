// Fitted PSD records (function type 37): the fit of a stored PSD, the
// storing of a fit and its read-back, and the settings words of the header.
//
// Layout of a fitted record, point by point (single-precision values): the
// c source points (abscissa, first and second ordinate parts), the n fitted
// points (abscissa, PSD, 0), a marker point (L + n + 0.5, 10000, 0) with L
// the abscissa of the point before it, and two points per coefficient v_k
// (L + k + 1 and that + 0.5; the quotient trunc(v_k / 10000) and the
// remainder v_k - 10000 trunc(v_k / 10000)).
#include <climits>
#include <cmath>
#include <cstdint>
#include <exception>

#include "kestra/error.h"
#include "kestra/memory.h"
#include "pavo/afu_file_manager.h"
#include "plova/plova.h"
#include "plova/plova_legacy.h"
#include "tml_math_internal.h"
#include "tml_math_single_road.h"
#include "tmlutil/no/ind/tml_store_codes.h"
#include "tmlutil/tml_afu_header.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_fastrms_fit.h"
#include "tmlutil/tml_math_record_io.h"
#include "tmlutil/tml_pa_enums.h"

namespace {

using Velk::Memory::ScopedSMArray;
using Velk::Memory::SMVector;

using tml::store_codes::kFunctionFittedPsd;
using tml::store_codes::kMeasureFrequency;
// The read-back finds the marker at c + 1000 and does not take this count from the header, so a
// record must be saved with n = 1000 to be readable by it.
constexpr int kFittedPoints = 1000;
// Serves both as the divisor of the coefficient split and as the marker's ordinate. A float near
// 123456.789 resolves steps of about 0.008; split into 12 and 3456.789, the remainder resolves
// about 0.0002. The read-back demands exactly this value at the marker, so changing it makes
// stored records unreadable.
constexpr float kSplit = 10000.0f;
constexpr double kTwoPi = 6.283185307179586;

// Flag-word bits.
constexpr int kMethodBits[4] = {8, 16, 32, 64};

// Only a cast: a negative argument would wrap to a huge size, so callers must pass values of 0 or
// more.
std::size_t Size(std::int64_t n) { return static_cast<std::size_t>(n); }

// INT_MIN has no positive counterpart in an int and negating it would overflow, so it becomes
// INT_MAX.
int AbsoluteCount(int c) { return c == INT_MIN ? INT_MAX : (c < 0 ? -c : c); }

using tml_math_road::check_common;
using tml_math_road::guarded_operation;
using tml_math_road::Working;

// The points of the source block: all of a plain record, the stored source
// count of a fitted one (never more than the record holds).
int SourceCount(const Working& w) {
    if (w.header.function_type != kFunctionFittedPsd) return w.count;
    int c = 0;
    TML_MATH_ask_fast_rms_info(&w.header, &c, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr);
    // The header's count is independent of the data actually read; the limit keeps later loops
    // inside the arrays. A header count of 500 on a record of 300 points gives 300.
    return c < w.count ? c : w.count;
}

// The statuses of the driver that name a setting pass through; every other
// failure of the driver is a failed fit.
int FitStatus(int driver) {
    switch (driver) {
        case 0:
        case TML_ERR_TmlAfuFunctionOrder:
        case TML_ERR_TmlAfuFunctionRelativeOrder:
        case TML_ERR_InvalidInterpolationMethod: return driver;
        default: return TML_ERR_TmlAfuFunctionInvalidFastRMSFit;
    }
}

// The quotient of the coefficient split, or false when it is not finite or
// does not fit a 32-bit integer.
bool SplitQuotient(double v, std::int32_t* q) {
    // Truncation goes toward zero, so quotient and remainder both carry the sign of v: -25000.5
    // gives -2 here and leaves -5000.5.
    const double t = std::trunc(v / static_cast<double>(kSplit));
    // The finiteness test must come first, since a NaN passes both comparisons. On false, *q stays
    // unwritten.
    if (!std::isfinite(t) || t > INT32_MAX || t < INT32_MIN) return false;
    *q = static_cast<std::int32_t>(t);
    return true;
}

// Uses the SM allocator because the read-back releases these arrays to its caller. Nothing is
// filled in here, so the user of the array must write each element.
double* NewDoubles(std::size_t n) { return static_cast<double*>(SM_alloc(n * sizeof(double))); }

}  // namespace

extern "C" {

// Writes the settings twice: into the special words and reals, which TML_MATH_ask_fast_rms_info
// reads back by the same positions, and into the legacy block under numbered ids. The doubles are
// narrowed to float on the way. A null header is ignored.
void TML_MATH_put_fast_rms_info(TML_plova_header_s* header, int source_count, int number_of_points, int order,
                                int relative_order, int use_highpass, double cutoff_fraction, int add_sidelobes,
                                double slope, int interpolation_method, double rms_error, int even_spacing,
                                double start, double increment) {
    if (!header) return;
    int flags = 0;
    if (use_highpass) flags |= tml::store_codes::kFitFlagHighpass;
    if (add_sidelobes) flags |= tml::store_codes::kFitFlagSidelobes;
    // One bit per method, so method 2 sets 32. A method outside 0 to 3 sets no bit and reads back
    // as method 0.
    if (interpolation_method >= 0 && interpolation_method < 4) flags |= kMethodBits[interpolation_method];
    if (even_spacing) flags |= tml::store_codes::kFitFlagSourceEven;
    const int words[5] = {number_of_points, order, relative_order, flags, AbsoluteCount(source_count)};
    const float reals[5] = {static_cast<float>(cutoff_fraction), static_cast<float>(slope),
                            static_cast<float>(rms_error), static_cast<float>(start), static_cast<float>(increment)};
    // The joined source, fitted, marker and coefficient points have no common increment. Whether
    // the source itself was even survives only in the flag word, with its start and increment in
    // the last two reals.
    header->spacing = tml::store_codes::kSpacingUneven;
    for (int i = 0; i < 5; ++i) {
        header->special_words[i] = words[i];
        header->special_reals[i] = reals[i];
    }
    // Ids and values are paired by position, so both arrays must be kept in the same order. Ids
    // 501 to 505 take the five words and id 65 is set to 0.
    static constexpr int kIntegerIds[6] = {501, 502, 503, 504, 505, 65};
    const int integerValues[6] = {words[0], words[1], words[2], words[3], words[4], 0};
    aptfui(6, kIntegerIds, header->legacy.integer_words, integerValues);
    static constexpr int kRealIds[5] = {1036, 1037, 1038, 1039, 1040};
    int error = 0;
    aptfur(5, kRealIds, header->legacy.integer_words, reals, &error);
}

// Each output is optional and skipped when null. With a null header nothing is written, so callers
// should initialise what they pass. Only the special words and reals are consulted, not the legacy
// block.
void TML_MATH_ask_fast_rms_info(const TML_plova_header_s* header, int* source_count, int* number_of_points,
                                int* order, int* relative_order, int* use_highpass, double* cutoff_fraction,
                                int* add_sidelobes, double* slope, int* interpolation_method, double* rms_error,
                                int* even_spacing, double* start, double* increment) {
    if (!header) return;
    const int* w = header->special_words;
    const float* r = header->special_reals;
    const int flags = w[3];
    int method = 0;
    // The lowest set bit wins: with 16 and 64 both set the method is 1. With none set it stays 0.
    for (int i = 0; i < 4; ++i) {
        if (flags & kMethodBits[i]) {
            method = i;
            break;
        }
    }
    if (number_of_points) *number_of_points = w[0];
    if (order) *order = w[1];
    if (relative_order) *relative_order = w[2];
    if (use_highpass) *use_highpass = (flags & tml::store_codes::kFitFlagHighpass) ? 1 : 0;
    if (add_sidelobes) *add_sidelobes = (flags & tml::store_codes::kFitFlagSidelobes) ? 1 : 0;
    if (interpolation_method) *interpolation_method = method;
    if (even_spacing) *even_spacing = (flags & tml::store_codes::kFitFlagSourceEven) ? 1 : 0;
    if (source_count) *source_count = AbsoluteCount(w[4]);
    if (cutoff_fraction) *cutoff_fraction = r[0];
    if (slope) *slope = r[1];
    if (rms_error) *rms_error = r[2];
    if (start) *start = r[3];
    if (increment) *increment = r[4];
}

// Computes a fit without storing it: the output type and file serve only the argument check and
// the source read. The settings go straight to the driver, whose status FitStatus then narrows.
int TML_MATH_SINGLE_fast_rms_psd_fit(const char* afu_file, int index, int number_of_points, int order,
                                     int relative_order, int use_highpass, double cutoff_fraction, int add_sidelobes,
                                     double slope, int interpolation_method, int output_type,
                                     const char* output_file, double* rms_error, int* original_count,
                                     double** original_x, double** original_y, int* fitted_count, double** fitted_x,
                                     double** fitted_y, int* coefficient_count, double** coefficients,
                                     bool load_flag) {
    if (int status = check_common(afu_file, index, output_type, output_file)) return status;
    return guarded_operation([&] {
        Working w;
        if (int status = tml_math_road::read_source(w, afu_file, index, output_type, output_file, load_flag))
            return status;
        // When a fitted record is fitted again, only its source block may reach the driver; its
        // fitted, marker and coefficient points are not measured data.
        const int c = SourceCount(w);
        if (w.header.abscissa_group.data_type != kMeasureFrequency) return int(TML_ERR_AbscissaMeasureMustBeFrequency);
        const int driver = TML_MATH_calculate_fast_rms_psd_fit(
            w.header.ordinate_group.data_type, c, w.abscissa, w.re, w.im, number_of_points, order, relative_order,
            use_highpass, cutoff_fraction, add_sidelobes, slope, interpolation_method, rms_error, original_count,
            original_x, original_y, fitted_count, fitted_x, fitted_y, coefficient_count, coefficients);
        return FitStatus(driver);
    });
}

// Builds the whole record in memory and writes it with one save at the end, so a failure in any
// earlier step returns before that save. The caller's x, y and v are only read.
int TML_MATH_SINGLE_fast_rms_psdfit_save_afu(const char* afu_file, int index, int output_type,
                                             const char* output_file, int number_of_points, int order,
                                             int relative_order, int use_highpass, double cutoff_fraction,
                                             int add_sidelobes, double slope, int interpolation_method,
                                             double rms_error, int n, const double* x, const double* y, int m,
                                             const double* v, bool load_flag) {
    if (int status = check_common(afu_file, index, output_type, output_file)) return status;
    // A null array is accepted when its count is 0, so a record without fitted points or
    // coefficients can be stored.
    if (n < 0 || m < 0 || (n > 0 && (!x || !y)) || (m > 0 && !v)) return TML_ERR_NullValue;
    return guarded_operation([&] {
        // The coefficients must survive the split before anything is read.
        SMVector<std::int32_t> quotients(Size(m));
        for (int k = 0; k < m; ++k)
            if (!SplitQuotient(v[k], &quotients[k])) return int(TML_ERR_TmlAfuFunctionInvalidFastRMSFit);

        // An Overwrite of a record that is not a fitted PSD adds the fit as a
        // new record under a result name of its own.
        int effective_type = output_type;
        if (output_type == PA_AFU_MATH_OPERATION_output_type_Overwrite) {
            TML_plova_header_s peek;
            TML_AFU_InitializePlovaHeader(&peek);
            // If the header cannot be read the type stays Overwrite, and the source read below
            // deals with the failure.
            if (TML_AFU_ReadHeader(afu_file, index, TML_AFU_ask_file_handle(afu_file), &peek) == 0 &&
                peek.function_type != kFunctionFittedPsd)
                effective_type = PA_AFU_MATH_OPERATION_output_type_Append;
        }
        Working w;
        if (int status = tml_math_road::read_source(w, afu_file, index, effective_type, output_file, load_flag))
            return status;
        if (w.header.function_type != kFunctionFittedPsd && effective_type == PA_AFU_MATH_OPERATION_output_type_Overwrite)
            return int(TML_ERR_TmlAfuFunctionMustBePSDorFitted);  // changed since the peek

        // Saving over a fitted record keeps only its source block, so the old fit is replaced
        // instead of being carried along as source points.
        int c = SourceCount(w);
        int even = 0;
        double start = 0.0, increment = 0.0;
        // A fitted record's own spacing is marked uneven, so the spacing of its original source
        // must come from the stored settings. This has to happen before TML_MATH_put_fast_rms_info
        // overwrites them.
        if (w.header.function_type == kFunctionFittedPsd) {
            TML_MATH_ask_fast_rms_info(&w.header, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, &even, &start, &increment);
        } else if (w.header.spacing != tml::store_codes::kSpacingUneven) {
            even = 1;
            start = w.header.abscissa_start;
            increment = w.header.abscissa_increment;
        }
        if (c < 0) c = 0;

        // Summed in 64 bits so that large counts cannot overflow before the limit test. With c =
        // 500, n = 1000 and m = 25 the total is 500 + 1000 + 1 + 50 = 1551.
        const std::int64_t total = std::int64_t(c) + n + 1 + 2 * std::int64_t(m);
        if (total > TML_PLOVA_MAX_POINTS) return int(TML_ERR_TmlAfuFunctionInvalidFastRMSFit);
        SMVector<float> ax(Size(total)), re(Size(total)), im(Size(total), 0.0f);
        for (int i = 0; i < c; ++i) {
            ax[i] = w.abscissa[i];
            re[i] = w.re[i];
            im[i] = w.im[i];
        }
        for (int i = 0; i < n; ++i) {
            ax[Size(c) + i] = static_cast<float>(x[i]);
            re[Size(c) + i] = static_cast<float>(y[i]);
        }
        const std::int64_t marker = std::int64_t(c) + n;
        // L is taken from the last fitted point, or from the last source point when n is 0; with
        // neither it is 0.
        const float L = marker > 0 ? ax[Size(marker - 1)] : 0.0f;
        // With n = 1000 and L = 2000 the marker lies at 3000.5, while the coefficients after it
        // start at 2001 and 2001.5. The abscissa therefore does not rise throughout, and the
        // read-back finds these points by position alone.
        ax[Size(marker)] = static_cast<float>(static_cast<double>(static_cast<float>(n) + L) + 0.5);
        re[Size(marker)] = kSplit;
        for (int k = 0; k < m; ++k) {
            const std::size_t at = Size(marker + 1 + 2 * std::int64_t(k));
            const float first = static_cast<float>(k + 1) + L;
            ax[at] = first;
            ax[at + 1] = static_cast<float>(static_cast<double>(first) + 0.5);
            re[at] = static_cast<float>(quotients[k]);
            // Computed in double and narrowed last, so the digits that the split is meant to keep
            // are not lost in the subtraction.
            re[at + 1] = static_cast<float>(v[k] - static_cast<double>(kSplit) * quotients[k]);
        }

        // Magnitude and phase would fold the sign of a negative coefficient
        // part into its phase: such a source is stored as real and imaginary.
        const int format = w.data_format == tml::store_codes::kFormatReal ? 0 : 1;
        w.header.data_type = TML_MATH_ask_type_of_data_format(format);
        w.header.function_type = kFunctionFittedPsd;
        TML_MATH_put_fast_rms_info(&w.header, c, number_of_points, order, relative_order, use_highpass,
                                   cutoff_fraction, add_sidelobes, slope, interpolation_method, rms_error, even,
                                   start, increment);
        return TML_MATH_save_result_record(w.output_file, &w.header, index, static_cast<int>(total), ax.data(),
                                           re.data(), im.data(), 0, format, effective_type, load_flag);
    });
}

// Reads the settings and units first, then the data, and checks the layout before splitting it.
// The settings may already be written when a later step fails, but the arrays are handed over only
// at the very end. They then belong to the caller.
int TML_MATH_SINGLE_fast_rms_psdfit_get_afu(
    const char* afu_file, int index, const char* lookup_text, int* number_of_points, int* order, int* relative_order,
    int* use_highpass, double* cutoff_fraction, int* add_sidelobes, double* slope, int* interpolation_method,
    double* rms_error, int* original_count, double** original_x, double** original_y, int* fitted_count,
    double** fitted_x, double** fitted_y, int* coefficient_count, double** coefficients,
    Velk::CaeUtils::Tml::BaseUnit* first_unit, Velk::CaeUtils::Tml::BaseUnit* second_unit, int* ordinate_measure,
    int* even_spacing, double* start, double* increment) {
    if (!afu_file || index < 1 || !lookup_text || !number_of_points || !order || !relative_order || !use_highpass ||
        !cutoff_fraction || !add_sidelobes || !slope || !interpolation_method || !rms_error || !original_count ||
        !original_x || !original_y || !fitted_count || !fitted_x || !fitted_y || !coefficient_count ||
        !coefficients || !first_unit || !second_unit || !ordinate_measure || !even_spacing || !start || !increment)
        return TML_ERR_NullValue;
    return guarded_operation([&] {
        TML_plova_header_s header;
        TML_AFU_InitializePlovaHeader(&header);
        const int handle = TML_AFU_ask_file_handle(afu_file);
        if (int status = TML_AFU_ReadHeader(afu_file, index, handle, &header)) return status;
        if (header.function_type != kFunctionFittedPsd) return int(TML_ERR_TmlAfuFunctionMustBePSDorFitted);

        Velk::PAVO::IAfuRecordObject* object = nullptr;
        if (int status = Velk::PAVO::AskAfuFileManager()->FindRecord(afu_file, lookup_text, &object)) return status;
        // The lookup can succeed without an object, and the units then keep the caller's values.
        // They are copied before Release because their pointers come from the object.
        if (object) {
            *first_unit = *object->AskFirstUnit();
            *second_unit = *object->AskSecondUnit();
            object->Release();
        }
        *ordinate_measure = header.ordinate_group.data_type;
        int c = 0;
        TML_MATH_ask_fast_rms_info(&header, &c, number_of_points, order, relative_order, use_highpass,
                                   cutoff_fraction, add_sidelobes, slope, interpolation_method, rms_error,
                                   even_spacing, start, increment);

        float* rx = nullptr;
        float* ry = nullptr;
        int count = 0, format = 0;
        const int status = TML_AFU_ReadData(afu_file, index, handle, &rx, &ry, &count, &format);
        // Takes ownership before the status is looked at, so the buffers are freed on every return
        // below, failures included.
        ScopedSMArray<float> px(rx), py(ry);
        // An empty record, or one with no source points on the next line, ends with status 0 and
        // the array outputs untouched, so callers must initialise them.
        if (status != 0 || count <= 0) return status;
        if (c <= 0) return 0;

        // The coefficient count is not stored; it follows from the order. Order 4 gives q = 4 and
        // m = 6 * 4 + 1 = 25; with the highpass q = 5 and m = 36. The bound on q keeps m near 100
        // million, well within an int.
        const std::int64_t q = std::int64_t(*order) + (*use_highpass == 1 ? 1 : 0);
        if (*order < 1 || q > 10000) return int(TML_ERR_TmlAfuFunctionInvalidFastRMSFit);
        const std::int64_t m = (q + 2) * q + 1;
        const std::int64_t marker = std::int64_t(c) + kFittedPoints;
        // This equality is what keeps each index below inside the data. For c = 500 and m = 25 the
        // record must hold 1500 + 1 + 50 = 1551 points.
        if (marker + 1 + 2 * m != count) return int(TML_ERR_TmlAfuFunctionInvalidFastRMSFit);
        // Format 0 has one float per point and other formats have two, of which the ordinate
        // lambda takes the first.
        const std::size_t stride = format == 0 ? 1 : 2;
        auto ordinate = [&](std::int64_t point) { return static_cast<double>(py[Size(point) * stride]); };
        const double scale = ordinate(marker);
        // An exact comparison works because 10000 is representable in a float without rounding.
        if (scale != kSplit) return int(TML_ERR_TmlAfuFunctionInvalidFastRMSFit);

        const int lobes = *add_sidelobes ? 1 : 0;
        // The sidelobe points are not stored but rebuilt here, one before and one after the source
        // points, which shift up by one to make room.
        const std::size_t nT = Size(c) + 2 * lobes;
        ScopedSMArray<double> ox(NewDoubles(nT)), oy(NewDoubles(nT));
        for (int i = 0; i < c; ++i) {
            ox[Size(i) + lobes] = px[Size(i)];
            oy[Size(i) + lobes] = ordinate(i);
        }
        if (lobes) {
            const int measure = *ordinate_measure;
            const double p = measure == tml::store_codes::kMeasureVelocity       ? 2.0
                             : measure == tml::store_codes::kMeasureDisplacement ? 4.0
                                                                                 : 0.0;
            // The slope acts as a decibel drop and its sign is ignored: 20 and -20 both give 0.01.
            const double g = std::pow(10.0, -std::fabs(*slope) / 10.0);
            // The added points lie one octave outside the source range: a source from 20 to 2000
            // gets points at 10 and 4000. The copy loop must have run first, as they derive from
            // its end values.
            ox[0] = 0.5 * ox[1];
            ox[nT - 1] = 2.0 * ox[nT - 2];
            // The powers reduce to a factor of 2^p on the low side and 2^-p on the high side: 4
            // and 1/4 for velocity, 16 and 1/16 for displacement, 1 otherwise.
            oy[0] = g * oy[1] * std::pow(kTwoPi * ox[1], p) / std::pow(kTwoPi * ox[0], p);
            oy[nT - 1] = g * oy[nT - 2] * std::pow(kTwoPi * ox[nT - 2], p) / std::pow(kTwoPi * ox[nT - 1], p);
        }
        ScopedSMArray<double> fx(NewDoubles(kFittedPoints)), fy(NewDoubles(kFittedPoints)), co(NewDoubles(Size(m)));
        for (int i = 0; i < kFittedPoints; ++i) {
            fx[Size(i)] = px[Size(c) + i];
            fy[Size(i)] = ordinate(std::int64_t(c) + i);
        }
        // Reverses the split: a stored pair of -2 and -5000.5 gives -2 * 10000 - 5000.5 =
        // -25000.5.
        for (std::int64_t k = 0; k < m; ++k)
            co[Size(k)] = ordinate(marker + 1 + 2 * k) * scale + ordinate(marker + 2 + 2 * k);

        *original_count = static_cast<int>(nT);
        *original_x = ox.release();
        *original_y = oy.release();
        *fitted_count = kFittedPoints;
        *fitted_x = fx.release();
        *fitted_y = fy.release();
        *coefficient_count = static_cast<int>(m);
        *coefficients = co.release();
        return 0;
    });
}

}  // extern "C"
