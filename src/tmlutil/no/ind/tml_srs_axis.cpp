// Frequency axes of the time-history-to-spectrum conversion: the number of
// frequencies and the frequency lists of the five axis types, made by the
// abscissa routines of the numeric library.
#include <cmath>

#include "herin/abscissa.h"
#include "kestra/memory.h"
#include "plova/plova_legacy.h"
#include "tml_srs_steps.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_pa_enums.h"

TML_srs_parameters_s TML_srs_parameters;

namespace {

using Velk::Memory::ScopedSMArray;

constexpr int kLinear = PA_AFU_MATH_OPERATION_time_to_srs_axis_type_Linear;
constexpr int kLog = PA_AFU_MATH_OPERATION_time_to_srs_axis_type_Log;
constexpr int kOctave = PA_AFU_MATH_OPERATION_time_to_srs_axis_type_Octave;
constexpr int kOneThird = PA_AFU_MATH_OPERATION_time_to_srs_axis_type_OneThirdOctave;
constexpr int kDecade = PA_AFU_MATH_OPERATION_time_to_srs_axis_type_Decade;

// Bands per octave of the band-centre axes.
int bands_per_octave(const TML_srs_parameters_s& p) {
    switch (p.axis_type) {
        case kOctave: return 1;
        case kOneThird: return 3;
        default: return p.points_per_decade;
    }
}

// The settings that make an axis meaningless; 0 when the axis can be made.
int check_axis(const TML_srs_parameters_s& p) {
    if (p.axis_type < kLinear || p.axis_type > kDecade) return TML_ERR_InvalidOptionForSingleMath;
    // Logarithmic axes need positive bounds.
    if (p.axis_type != kLinear && (!(p.fmin > 0.0f) || !(p.fmax > 0.0f))) return -1;
    if (!std::isfinite(p.fmin) || !std::isfinite(p.fmax) || p.fmin < 0.0f || p.fmax < p.fmin)
        return TML_ERR_InvalidFrequencyError;
    if (p.axis_type == kLinear && (!std::isfinite(p.df) || !(p.df > 0.0f)))
        return TML_ERR_InvalidFrequencyIncrementError;
    if ((p.axis_type == kLog || p.axis_type == kDecade) && p.points_per_decade < 1)
        return TML_ERR_InvalidOptionForSingleMath;
    return 0;
}

// The estimate of the number of frequencies (not yet truncated), in single
// precision.
float estimate(const TML_srs_parameters_s& p) {
    if (p.axis_type == kLinear) return ((p.fmax - p.fmin) + 0.5f * p.df) / p.df + 1.0f;
    const float span = static_cast<float>(std::log10(double(p.fmax))) - static_cast<float>(std::log10(double(p.fmin)));
    switch (p.axis_type) {
        case kLog: return float(p.points_per_decade) * span + 2.0f;
        case kOctave: return span / 3.0f * 10.0f + 2.0f;
        case kOneThird: return span / 3.0f * 10.0f * 3.0f + 2.0f;
        default: return span / 3.0f * 10.0f * float(p.points_per_decade) + 2.0f;
    }
}

// Runs the axis's abscissa routine with room for `capacity` values into
// `list` (and `second` for the band-centre axes); *count gets the number of
// values. fmin, fmax, df and ppd are the routine's in-out arguments.
int make_list(int axis, float* fmin, float* fmax, float* df, int* ppd, int bands, int capacity, int* count, float* list,
              float* second) {
    int error = 0;
    switch (axis) {
        case kLinear: abslin(fmin, fmax, df, &capacity, count, list, &error); break;
        case kLog: abslog(fmin, fmax, ppd, &capacity, count, list, &error); break;
        default: abspoc(fmin, fmax, nullptr, &bands, count, list, second, &capacity, &error); break;
    }
    return error;
}

}  // namespace

void srs_frequency_count(int* error) {
    TML_srs_parameters_s& p = TML_srs_parameters;
    *error = check_axis(p);
    if (*error != 0) return;
    const float k = estimate(p);
    // Checked as a float: a count beyond the bound is refused before it
    // becomes an int or sizes a list.
    if (!(k < float(TML_SRS_MAX_FREQUENCIES + 1))) {
        *error = TML_ERR_InvalidOptionForSingleMath;
        return;
    }
    const int capacity = static_cast<int>(k);
    // Fewer than three frequencies make no logarithmic axis.
    if (p.axis_type == kLog && capacity < 3) {
        *error = TML_ERR_InvalidFrequencyError;
        return;
    }
    const std::size_t room = static_cast<std::size_t>(capacity > 1 ? capacity : 1);
    ScopedSMArray<float> list(room), second(room);
    float fmin = p.fmin, fmax = p.fmax, df = p.df;
    int ppd = p.points_per_decade, count = 0;
    *error = make_list(p.axis_type, &fmin, &fmax, &df, &ppd, bands_per_octave(p), capacity, &count, list.get(),
                       second.get());
    if (*error != 0) return;
    p.frequency_count = count;
    p.fmin = fmin;
    p.df = df;
    p.points_per_decade = ppd;
}

void srs_frequency_list(float* frequencies, float* natural_frequencies, int* error) {
    TML_srs_parameters_s& p = TML_srs_parameters;
    const float fmin = p.fmin, df = p.df;
    float lo = p.fmin, hi = p.fmax, step = p.df;
    int ppd = p.points_per_decade, count = 0;
    *error = make_list(p.axis_type, &lo, &hi, &step, &ppd, bands_per_octave(p), p.frequency_count, &count, frequencies,
                       natural_frequencies);
    if (*error != 0) return;
    if (p.axis_type == kLinear || p.axis_type == kLog) rmov(frequencies, natural_frequencies, count);
    p.frequency_count = count;  // the same routine on the same values: never more than before
    p.fmin = fmin;
    p.df = df;
    p.fmax = frequencies[count - 1];
}
