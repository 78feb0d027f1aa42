// The roads that differentiation (tml_math_differentiate.cpp) and
// integration (tml_math_integrate.cpp) of records share: over frequency, over
// time, and the choice between the two by the source's abscissa measure.
// Each returns 0 or a status and never throws.
#pragma once
#include <cstddef>

#include "tml_math_diff_integrate.h"
#include "tml_math_single_road.h"
#include "tmlutil/no/ind/tml_store_codes.h"
#include "tmlutil/tml_error_codes.h"

namespace tml_math_calculus {

inline constexpr double kTwoPi = 6.283185307179586;
using tml::store_codes::kMeasureFrequency;
using tml::store_codes::kMeasureTime;

// A cross, power or energy spectral density: frequency factors apply squared.
inline bool is_power_type(const TML_plova_header_s& h) {
    using namespace tml::store_codes;
    return h.function_type == kFunctionCrossSpectrum || h.function_type == kFunctionPsd ||
           h.function_type == kFunctionEnergySpectralDensity;
}

// The operation over frequency after the common checks: a source not over
// frequency gives 3802887; `pass` (Working&, the power flag of the source;
// a status) runs once, or twice with `two_passes`; a real result is saved as
// real and imaginary parts.
template <class Pass>
int run_frequency_passes(const char* afu_file, int index, int output_type, const char* output_file, bool load_flag,
                         bool two_passes, Pass pass) {
    using tml_math_road::Working;
    if (int status = tml_math_road::check_common(afu_file, index, output_type, output_file)) return status;
    return tml_math_road::run(afu_file, index, output_type, output_file, load_flag, [&](Working& w) {
        if (w.header.abscissa_group.data_type != kMeasureFrequency)
            return static_cast<int>(TML_ERR_AbscissaMeasureMustBeFrequency);
        const int power = is_power_type(w.header) ? 1 : 0;
        for (int p = 0; p < (two_passes ? 2 : 1); ++p)
            if (int status = pass(w, power)) return status;
        if (w.data_format == tml::store_codes::kFormatReal) {
            w.data_format = tml::store_codes::kFormatComplex;
            w.header.data_type = tml::store_codes::kComplexSingle;
        }
        return 0;
    });
}

// The operation over time after the common checks: a source of fewer than
// two points gives 3802866; each pass (once, or twice with `two_passes`)
// runs TML_MATH_run_time_pass (differences or trapezoids by `differentiate`)
// and then `after_pass` (Working&, series&); `finish` (Working&, series&; a
// status) runs before the series is saved.
template <class AfterPass, class Finish>
int run_time_passes(const char* afu_file, int index, int output_type, const char* output_file, bool load_flag,
                    bool two_passes, bool differentiate, AfterPass after_pass, Finish finish) {
    using tml_math_road::Working;
    if (int status = tml_math_road::check_common(afu_file, index, output_type, output_file)) return status;
    return tml_math_road::guarded_operation([&] {
        Working w;
        if (int status = tml_math_road::read_source(w, afu_file, index, output_type, output_file, load_flag))
            return status;
        if (w.count < 2) return static_cast<int>(TML_ERR_NotEnoughDataPoints);
        const std::size_t n = static_cast<std::size_t>(w.count);
        TML_MATH_time_series_s s;
        s.re.assign(w.re, w.re + n);
        s.im.assign(w.im, w.im + n);
        const bool even = w.spacing != tml::store_codes::kSpacingUneven;
        if (!even) s.x.assign(w.abscissa, w.abscissa + n);
        for (int pass = 0; pass < (two_passes ? 2 : 1); ++pass) {
            if (int status = TML_MATH_run_time_pass(s, even, w.header.abscissa_start, w.header.abscissa_increment,
                                                    differentiate))
                return status;
            after_pass(w, s);
        }
        if (int status = finish(w, s)) return status;
        return TML_MATH_save_result_record(w.output_file, &w.header, index, static_cast<int>(s.re.size()), s.x.data(),
                                           s.re.data(), s.im.data(), w.spacing, w.data_format, output_type, load_flag);
    });
}

// The operation by the abscissa measure of the source: `frequency()` over
// frequency, `time()` over time, 3802900 for any other measure; the status
// of reading the header when that fails. Each step is an operation under the
// guard already; the guard here makes the whole a guarded operation too.
template <class Frequency, class Time>
int run_by_measure(const char* afu_file, int index, Frequency frequency, Time time) {
    return tml_math_road::guarded_operation([&] {
        int measure = 0;
        if (int status = TML_MATH_ask_abscissa_measure(afu_file, index, &measure)) return status;
        if (measure == kMeasureFrequency) return frequency();
        if (measure == kMeasureTime) return time();
        return static_cast<int>(TML_ERR_AbscissaMeasureMustBeFrequencyOrTime);
    });
}

}  // namespace tml_math_calculus
