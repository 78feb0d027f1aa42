// duft2rsp: the shock response spectrum of a stored time history, stored
// through the legacy store. The record is handled as the older format's
// header words; the steps share the process-wide parameter block.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "kestra/memory.h"
#include "plova/plova.h"
#include "plova/plova_legacy.h"
#include "tml_errors.h"
#include "tml_srs_steps.h"
#include "tml_store_codes.h"
#include "tmlutil/tml_afu_legacy_store.h"
#include "tmlutil/tml_afu_record_names.h"
#include "tmlutil/tml_debug.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_srs.h"

namespace {

using Velk::Memory::ScopedSMArray;
using namespace tml::store_codes;

constexpr int kResidualPoints = 100;

// Logs a failure under the routine's name and puts its code into *error.
void report(int severity, int code, int* error) {
    char routine[] = "DUFT2PSD";
    TML_feuerrf(routine, &severity, &code, error);
}

// The settings the frequency steps do not check.
int check_settings(const TML_srs_parameters_s& p) {
    if (p.response_type < PA_AFU_MATH_OPERATION_time_to_srs_response_type_PositiveMax ||
        p.response_type > PA_AFU_MATH_OPERATION_time_to_srs_response_type_AbsoluteMax)
        return TML_ERR_InvalidOptionForSingleMath;
    if (p.axis_type < PA_AFU_MATH_OPERATION_time_to_srs_axis_type_Linear ||
        p.axis_type > PA_AFU_MATH_OPERATION_time_to_srs_axis_type_Decade)
        return TML_ERR_InvalidOptionForSingleMath;
    // Damping of 1 or more has no oscillation to filter; 0 is undamped.
    if (!(p.damping >= 0.0f && p.damping < 1.0f)) return TML_ERR_InvalidOptionForSingleMath;
    return 0;
}

// The last two values count as zero when both lie within 1e-10 of it.
bool ends_are_zero(const float* y, int n) {
    return n >= 2 && std::fabs(double(y[n - 1])) <= 1e-10 && std::fabs(double(y[n - 2])) <= 1e-10;
}

void convert(const char* source_file, int index, bool end_zeros, int no_store, const char* output_file,
             const char* result_name, PA_AFU_MATH_OPERATION_output_type output_type, int* error) {
    TML_srs_parameters_s& p = TML_srs_parameters;
    if (int code = check_settings(p)) return report(3, code, error);

    int iw[TML_LEGACY_WORDS] = {}, rw[TML_LEGACY_WORDS] = {};
    int status = 0, fourth = 0;
    TML_tgrrdhd(&index, iw, rw, &fourth, &status, source_file);
    if (status != 0) return report(4, status, error);
    if (iw[TML_LEGACY_WORD_FUNCTION_TYPE] != kFunctionTime || iw[TML_LEGACY_WORD_SPACING] != kSpacingEven || iw[TML_LEGACY_WORD_KIND] != kRealSingle)
        return report(3, TML_ERR_InvalidDataForTimeToSRSConversion, error);

    float dt = 0.0f;
    agttir(1, &TML_LEGACY_ITEM_ABSCISSA_INCREMENT, iw, &dt, error);
    if (*error != 0) return;
    if (!std::isfinite(dt) || !(dt > 0.0f)) {
        *error = TML_ERR_InvalidTimeIncrementError;
        return;
    }

    srs_frequency_count(error);
    if (*error != 0) return;
    const int nf = p.frequency_count;
    ScopedSMArray<float> frequencies(static_cast<std::size_t>(nf));
    ScopedSMArray<float> naturals(static_cast<std::size_t>(nf));
    ScopedSMArray<float> result(2 * static_cast<std::size_t>(nf));

    float* x_read = nullptr;
    float* y_read = nullptr;
    int count = 0, format = 0;
    status = TML_AFU_ReadData(source_file, index, -1, &x_read, &y_read, &count, &format);
    ScopedSMArray<float> x_owned(x_read), y_owned(y_read);
    if (status != 0) return report(3, status, error);
    if (format > 0 || count > TML_PLOVA_MAX_POINTS || (!y_read && count > 0))
        return report(3, TML_ERR_InvalidDataForTimeToSRSConversion, error);
    if (count < 1) return report(3, TML_ERR_TmlAfuFunctionNumDataPointsZero, error);

    // The signal, with two zeros appended when asked and its ends are not
    // zero; the response buffer has room for the free response behind it.
    int n = count;
    const bool zero_ends = ends_are_zero(y_read, count);
    if (!zero_ends) {
        if (end_zeros)
            n += 2;
        else
            TML_display_warning(TML_ERR_TmlAfuFunctionEndNonZero);
    }
    ScopedSMArray<float> signal(static_cast<std::size_t>(n));
    std::memcpy(signal.get(), y_read, static_cast<std::size_t>(count) * sizeof(float));
    for (int k = count; k < n; ++k) signal[k] = 0.0f;
    ScopedSMArray<float> response(static_cast<std::size_t>(n) + kResidualPoints);

    srs_frequency_list(frequencies.get(), naturals.get(), &status);
    if (status != 0) return report(3, status, error);
    srs_compute(&n, signal.get(), &dt, iw, rw, frequencies.get(), naturals.get(), &p.damping, response.get(),
                result.get(), &status);
    if (status != 0) return report(3, status, error);

    // The spectrum's header words.
    iw[TML_LEGACY_WORD_FUNCTION_TYPE] = kFunctionShockResponseSpectrum;
    iw[TML_LEGACY_WORD_POINT_COUNT] = p.frequency_count;
    iw[TML_LEGACY_WORD_ABSCISSA_GROUP + TML_LEGACY_GROUP_DATA_TYPE] = kMeasureFrequency;
    iw[TML_LEGACY_WORD_DENOMINATOR_GROUP + TML_LEGACY_GROUP_DATA_TYPE] = kMeasureNone;
    iw[TML_LEGACY_WORD_REFERENCE_ID] = iw[TML_LEGACY_WORD_RESPONSE_ID];
    iw[TML_LEGACY_WORD_REFERENCE_DIRECTION] = iw[TML_LEGACY_WORD_RESPONSE_DIRECTION];
    iw[TML_LEGACY_WORD_Z_GROUP + TML_LEGACY_GROUP_DATA_TYPE] = kMeasureNone;
    iw[TML_LEGACY_WORD_MEASURE_PART5] = 0;
    iw[TML_LEGACY_WORD_MEASURE_PART6] = 0;
    iw[TML_LEGACY_WORD_ABSCISSA_UNIT] = kUnitHertz;
    (void)gdsexp(kMeasureFrequency, kVariantTranslational);
    const float percent = static_cast<float>(100.0 * double(p.damping));
    aptfur(1, &TML_LEGACY_ITEM_Z_GENERAL, iw, &percent, &status);
    if (status == 0) aptfur(1, &TML_LEGACY_ITEM_ABSCISSA_START, iw, &p.fmin, &status);
    if (status == 0) {
        if (p.axis_type == PA_AFU_MATH_OPERATION_time_to_srs_axis_type_Linear) {
            iw[TML_LEGACY_WORD_SPACING] = kSpacingEven;
            aptfur(1, &TML_LEGACY_ITEM_ABSCISSA_INCREMENT, iw, &p.df, &status);
            // Values only: the abscissas are fmin + k df.
            for (int i = 0; i < p.frequency_count; ++i) result[i] = result[2 * i + 1];
        } else {
            iw[TML_LEGACY_WORD_SPACING] = kSpacingUneven;
            aptfur(1, &TML_LEGACY_ITEM_ABSCISSA_INCREMENT, iw, &p.fmax, &status);
        }
    }
    if (status != 0) return report(3, status, error);

    if (no_store != 0) return;
    auto [target_file, name] =
        TML_AFU_get_result_file_record_names(source_file, index, result_name, output_file, output_type);
    *error = TML_afu_store(iw, rw, result.get(), target_file.get(), name.get(), index, output_type);
}

}  // namespace

extern "C" {

void duft2rsp(const char* source_file, int* /*unused_2*/, int* /*unused_3*/, int* index, float* damping, int* axis_type,
              float* fmin, float* fmax, float* df, int* points_per_decade, int* response_type, bool end_zeros,
              int* /*unused_13*/, int* no_store, const char* output_file, const char* result_name,
              PA_AFU_MATH_OPERATION_output_type output_type, int* error) {
    if (!error) return;
    *error = 0;
    if (!index || !damping || !axis_type || !fmin || !fmax || !df || !points_per_decade || !response_type || !no_store)
        return report(3, TML_ERR_NullValue, error);
    TML_srs_parameters_s& p = TML_srs_parameters;
    p = TML_srs_parameters_s{};
    p.response_type = *response_type;
    p.axis_type = *axis_type;
    p.points_per_decade = *points_per_decade;
    p.frequency_count = 0;
    p.residual_points = kResidualPoints;
    p.fmin = *fmin;
    p.fmax = *fmax;
    p.df = *df;
    p.damping = *damping;
    convert(source_file, *index, end_zeros, *no_store, output_file, result_name, output_type, error);
}

}  // extern "C"
