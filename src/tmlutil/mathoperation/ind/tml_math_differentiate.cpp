// Differentiation of records: over frequency (times j 2 pi f) and over time
// (backward differences), once or twice, with the dispatcher that chooses by
// the abscissa measure.
#include <cmath>

#include "ospra/tolerance.h"
#include "tml_math_calculus_road.h"
#include "tmlutil/tml_afu_record_creation.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_math_single.h"

namespace {

using tml_math_calculus::kTwoPi;

bool within_tolerance_of_zero(float v) { return std::fabs(v) <= Velk::Math::GetULPTolerance(v); }

}  // namespace

int TML_MATH_data_point_freq_diff(int power, int n, float* f, float* re, float* im) {
    if (!f || !re || !im || n < 1) return TML_ERR_NullValue;
    for (int i = 0; i < n; ++i) {
        const double w = kTwoPi * static_cast<double>(f[i]);
        const double r = re[i], j = im[i];
        if (power) {
            re[i] = static_cast<float>(r * w * w);
            im[i] = static_cast<float>(j * w * w);
        } else {
            re[i] = static_cast<float>(-j * w);
            im[i] = static_cast<float>(r * w);
        }
    }
    return 0;
}

int TML_MATH_data_point_independ_diff_even(float dx, int* n, float* re, float* im) {
    if (!n || !re || !im) return TML_ERR_NullValue;
    if (*n < 2) return TML_ERR_NotEnoughDataPoints;
    if (within_tolerance_of_zero(dx)) return TML_ERR_AllXValuesMustBeUnique;
    const float inverse = 1.0f / dx;
    for (int i = 0; i + 1 < *n; ++i) {
        re[i] = (re[i + 1] - re[i]) * inverse;
        im[i] = (im[i + 1] - im[i]) * inverse;
    }
    --*n;
    return 0;
}

int TML_MATH_data_point_independ_diff_uneven(int* n, float* x, float* re, float* im) {
    if (!n || !x || !re || !im) return TML_ERR_NullValue;
    if (*n < 2) return TML_ERR_NotEnoughDataPoints;
    // Slot k never passes i, so the values of interval i are read before a
    // slot overwrites them.
    int k = 0;
    for (int i = 0; i + 1 < *n; ++i) {
        const float dx = x[i + 1] - x[i];
        if (within_tolerance_of_zero(dx)) continue;
        const float inverse = 1.0f / dx;
        x[k] = x[i + 1];
        re[k] = (re[i + 1] - re[i]) * inverse;
        im[k] = (im[i + 1] - im[i]) * inverse;
        ++k;
    }
    *n = k;
    return 0;
}

int TML_MATH_run_time_pass(TML_MATH_time_series_s& s, bool even, float start, float dx, bool differentiate) {
    const std::size_t n = s.re.size();
    if (n < 2 || s.im.size() != n || (!even && s.x.size() != n)) return TML_ERR_AllXValuesMustBeUnique;
    auto extend = [](Velk::Memory::SMVector<float>& v) {
        const float front = 2.0f * v[0] - v[1];
        v.insert(v.begin(), front);
    };
    extend(s.re);
    extend(s.im);
    int count = static_cast<int>(n + 1);
    int status;
    if (even) {
        status = differentiate ? TML_MATH_data_point_independ_diff_even(dx, &count, s.re.data(), s.im.data())
                               : TML_MATH_data_point_independ_integrate_even(dx, &count, s.re.data(), s.im.data());
        if (status == 0) {
            s.x.resize(static_cast<std::size_t>(count));
            for (int k = 0; k < count; ++k) s.x[k] = start + static_cast<float>(k) * dx;
        }
    } else {
        extend(s.x);
        status = differentiate
                     ? TML_MATH_data_point_independ_diff_uneven(&count, s.x.data(), s.re.data(), s.im.data())
                     : TML_MATH_data_point_independ_integrate_uneven(&count, s.x.data(), s.re.data(), s.im.data());
        if (status == 0) s.x.resize(static_cast<std::size_t>(count));
    }
    if (status) return status;
    s.re.resize(static_cast<std::size_t>(count));
    s.im.resize(static_cast<std::size_t>(count));
    return 0;
}

// Shared with the integration (tml_math_integrate.cpp): the abscissa measure
// of a record's header, or the store's status of reading it.
int TML_MATH_ask_abscissa_measure(const char* afu_file, int index, int* measure) {
    if (!afu_file || !measure) return TML_ERR_NullValue;
    return tml_math_road::guarded_operation([&] {
        TML_plova_header_s header;
        TML_AFU_InitializePlovaHeader(&header);
        const int status = TML_AFU_ReadHeader(afu_file, index, TML_AFU_ask_file_handle(afu_file), &header);
        if (status == 0) *measure = header.abscissa_group.data_type;
        return status;
    });
}

extern "C" {

int TML_MATH_SINGLE_freq_diff_record(const char* afu_file, int index, int output_type, const char* output_file,
                                     bool load_flag, bool two_passes) {
    return tml_math_calculus::run_frequency_passes(
        afu_file, index, output_type, output_file, load_flag, two_passes, [](tml_math_road::Working& w, int power) {
            if (int status = TML_MATH_data_point_freq_diff(power, w.count, w.abscissa, w.re, w.im)) return status;
            TML_MATH_relabel_after_diff(&w.header);
            return 0;
        });
}

int TML_MATH_SINGLE_independ_diff_record(const char* afu_file, int index, int output_type, const char* output_file,
                                         bool load_flag, bool two_passes) {
    return tml_math_calculus::run_time_passes(
        afu_file, index, output_type, output_file, load_flag, two_passes, true,
        [](tml_math_road::Working&, TML_MATH_time_series_s&) {},
        [&](tml_math_road::Working& w, TML_MATH_time_series_s& s) {
            if (s.re.empty()) return static_cast<int>(TML_ERR_AllXValuesMustBeUnique);
            for (int pass = 0; pass < (two_passes ? 2 : 1); ++pass) TML_MATH_relabel_after_diff(&w.header);
            return 0;
        });
}

int TML_MATH_SINGLE_diff_record(const char* afu_file, int index, int output_type, const char* output_file,
                                bool load_flag, bool two_passes) {
    return tml_math_calculus::run_by_measure(
        afu_file, index,
        [&] {
            return TML_MATH_SINGLE_freq_diff_record(afu_file, index, output_type, output_file, load_flag, two_passes);
        },
        [&] {
            return TML_MATH_SINGLE_independ_diff_record(afu_file, index, output_type, output_file, load_flag,
                                                        two_passes);
        });
}

}  // extern "C"
