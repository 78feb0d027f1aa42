// Integration of records: over frequency (divided by j 2 pi f) and over time
// (cumulative trapezoids from one step before the first point, with an
// optional zero-mean correction), once or twice, with the dispatcher that
// chooses by the abscissa measure. Units without a counterpart of their own
// (g, rev/min) are relabelled with a factor that each pass applies to its
// result, so that two passes give what two single passes in a row give.
#include <cmath>

#include "ospra/tolerance.h"
#include "tml_math_calculus_road.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_math_single.h"
#include "tmlutil/tml_pa_enums.h"

namespace {

using tml_math_calculus::kTwoPi;

// The running sums of cumulative trapezoids in single precision: add(i, dx)
// adds the trapezoid of width dx from point i to i + 1 and writes the sums
// so far into point i.
struct Trapezoids {
    float re_sum = 0.0f, im_sum = 0.0f;

    void add(int i, float dx, float* re, float* im) {
        re_sum = (re[i + 1] + re[i]) * 0.5f * dx + re_sum;
        im_sum = (im[i + 1] + im[i]) * 0.5f * dx + im_sum;
        re[i] = re_sum;
        im[i] = im_sum;
    }
};

}  // namespace

int TML_MATH_data_point_freq_integrate(int power, int n, float* f, float* re, float* im) {
    if (!f || !re || !im || n < 1) return TML_ERR_NullValue;
    for (int i = 0; i < n; ++i) {
        if (std::fabs(f[i]) <= Velk::Math::GetULPTolerance(f[i])) {
            re[i] = 0.0f;
            im[i] = 0.0f;
            continue;
        }
        const double w = kTwoPi * static_cast<double>(f[i]);
        const double r = re[i], j = im[i];
        if (power) {
            re[i] = static_cast<float>(r / (w * w));
            im[i] = static_cast<float>(j / (w * w));
        } else {
            re[i] = static_cast<float>(j / w);
            im[i] = static_cast<float>(-r / w);
        }
    }
    return 0;
}

int TML_MATH_data_point_independ_integrate_even(float dx, int* n, float* re, float* im) {
    if (!n || !re || !im) return TML_ERR_NullValue;
    if (*n < 2) return TML_ERR_NotEnoughDataPoints;
    Trapezoids sum;
    for (int i = 0; i + 1 < *n; ++i) sum.add(i, dx, re, im);
    --*n;
    return 0;
}

int TML_MATH_data_point_independ_integrate_uneven(int* n, float* x, float* re, float* im) {
    if (!n || !x || !re || !im) return TML_ERR_NullValue;
    if (*n < 2) return TML_ERR_NotEnoughDataPoints;
    Trapezoids sum;
    for (int i = 0; i + 1 < *n; ++i) {
        const float dx = x[i + 1] - x[i];
        x[i] = x[i + 1];
        sum.add(i, dx, re, im);
    }
    --*n;
    return 0;
}

void TML_MATH_subtract_value(float* first, float* last, float constant) {
    for (float* p = first; p != last; ++p) *p -= constant;
}

void TML_MATH_subtract_mean(Velk::Memory::SMVector<float>& values) {
    if (values.empty()) return;
    double sum = 0.0;
    for (float v : values) sum += v;
    const float mean = static_cast<float>(sum / static_cast<double>(values.size()));
    TML_MATH_subtract_value(values.data(), values.data() + values.size(), mean);
}

namespace {

// The relabelling of one pass and its factor on the pass's values (squared
// for a power-type function), in double precision.
void relabel_and_scale(bool g_unit_inch_format, TML_plova_header_s& header, int count, float* re, float* im) {
    bool scaled = false;
    double factor = 1.0;
    TML_MATH_relabel_after_integrate(g_unit_inch_format, &header, &scaled, &factor);
    if (!scaled) return;
    if (tml_math_calculus::is_power_type(header)) factor *= factor;
    for (int i = 0; i < count; ++i) {
        re[i] = static_cast<float>(static_cast<double>(re[i]) * factor);
        im[i] = static_cast<float>(static_cast<double>(im[i]) * factor);
    }
}

}  // namespace

extern "C" {

int TML_MATH_SINGLE_freq_integrate_record(bool g_unit_inch_format, const char* afu_file, int index, int output_type,
                                          const char* output_file, bool load_flag, bool two_passes) {
    return tml_math_calculus::run_frequency_passes(
        afu_file, index, output_type, output_file, load_flag, two_passes, [&](tml_math_road::Working& w, int power) {
            if (int status = TML_MATH_data_point_freq_integrate(power, w.count, w.abscissa, w.re, w.im)) return status;
            relabel_and_scale(g_unit_inch_format, w.header, w.count, w.re, w.im);
            return 0;
        });
}

int TML_MATH_SINGLE_independ_integrate_record(bool g_unit_inch_format, const char* afu_file, int index, int output_type,
                                              const char* output_file, int correction_type, bool load_flag,
                                              bool two_passes) {
    return tml_math_calculus::run_time_passes(
        afu_file, index, output_type, output_file, load_flag, two_passes, false,
        [&](tml_math_road::Working& w, TML_MATH_time_series_s& s) {
            if (correction_type == PA_AFU_MATH_OPERATION_rigid_correction_type_ZeroMean) {
                TML_MATH_subtract_mean(s.re);
                TML_MATH_subtract_mean(s.im);
            }
            relabel_and_scale(g_unit_inch_format, w.header, static_cast<int>(s.re.size()), s.re.data(), s.im.data());
        },
        [](tml_math_road::Working&, TML_MATH_time_series_s&) { return 0; });
}

int TML_MATH_SINGLE_integrate_record(bool g_unit_inch_format, const char* afu_file, int index, int output_type,
                                     const char* output_file, int correction_type, bool load_flag, bool two_passes) {
    return tml_math_calculus::run_by_measure(
        afu_file, index,
        [&] {
            return TML_MATH_SINGLE_freq_integrate_record(g_unit_inch_format, afu_file, index, output_type, output_file,
                                                         load_flag, two_passes);
        },
        [&] {
            return TML_MATH_SINGLE_independ_integrate_record(g_unit_inch_format, afu_file, index, output_type,
                                                             output_file, correction_type, load_flag, two_passes);
        });
}

}  // extern "C"
