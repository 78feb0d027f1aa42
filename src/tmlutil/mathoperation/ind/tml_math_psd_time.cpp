// The conversions between a time history and its power spectral density:
// the one-sided PSD of a time history, and a time history with random phases
// whose spectrum follows a PSD.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>

#include "herin/fft.h"
#include "kestra/memory.h"
#include "kestra/rand.h"
#include "plova/plova.h"
#include "tml_math_fft_internal.h"
#include "tml_math_internal.h"
#include "tml_math_interpolation.h"
#include "tml_math_single_road.h"
#include "tmlutil/no/ind/tml_store_codes.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_math_fft.h"
#include "tmlutil/tml_math_record_io.h"
#include "tmlutil/tml_pa_enums.h"

namespace {

using tml_math_road::Working;
using Floats = Velk::Memory::ScopedSMArray<float>;

using namespace tml::store_codes;

bool positive_finite(double v) { return std::isfinite(v) && v > 0.0; }

// ---- time to PSD ---------------------------------------------------------------

int check_time_source(const Working& w) {
    if (w.spacing != kSpacingEven) return TML_ERR_InvalidSpacingOfAfuRecordForFFT;
    if (w.header.abscissa_group.data_type != kMeasureTime) return TML_ERR_InvalidDomainForTimetoPSD;
    if (w.count < 2) return TML_ERR_TooLessPointsForFFT;
    if (w.data_format != tml::store_codes::kFormatReal) return TML_ERR_InvalidAfuRecordForForwardFFT;
    // The PSD divides by the frequency step 1/(n dt).
    if (!positive_finite(w.header.abscissa_increment)) return TML_ERR_XIncrementMustBeGreaterThanZero;
    return 0;
}

int time_to_psd(const char* afu_file, int index, int output_type, const char* output_file, bool load_flag) {
    Working w;
    int status = tml_math_road::read_source(w, afu_file, index, output_type, output_file, load_flag);
    if (status) return status;
    if ((status = check_time_source(w))) return status;

    const int n = w.count;
    const std::size_t half = static_cast<std::size_t>(n / 2 + 1);
    Floats buffer(2 * half);  // the samples, then room for the spectrum
    for (int i = 0; i < n; ++i) buffer[i] = w.re[i];
    if ((status = fftrcsc(buffer.get(), n, HERIN_FORWARD, 1))) return status;
    const float dt = w.header.abscissa_increment;
    int direction = HERIN_FORWARD, type = 2, length = n, count_out = 0, unused = 0;
    float increment = dt;
    ftrqat(&direction, &type, &length, &increment, &type, &count_out, &increment, &unused);

    // The transform's own bin spacing, for odd lengths too.
    const double df = 1.0 / (static_cast<double>(n) * static_cast<double>(dt));
    const int m = static_cast<int>(half);
    Floats f(half), psd(half);
    for (int k = 0; k < m; ++k) {
        const float re = buffer[2 * k], im = buffer[2 * k + 1];
        const float power = re * re + im * im;
        f[k] = static_cast<float>(static_cast<double>(k) * df);
        psd[k] = static_cast<float>(2.0 * static_cast<double>(power) / df);
    }

    TML_plova_header_s& h = w.header;
    h.data_type = kRealSingle;
    h.point_count = count_out;
    h.abscissa_start = 0.0f;
    h.abscissa_increment = increment;
    h.function_type = kFunctionPsd;
    h.measure_word5 = 1;
    h.ordinate_group.variant = kVariantTranslationalSquared;
    h.abscissa_group.data_type = kMeasureFrequency;
    h.abscissa_unit = kUnitHertz;
    return TML_MATH_write_result_record(w.output_file, &h, index, m, f.get(), psd.get(), w.spacing, 0,
                                        output_type, load_flag);
}

// ---- PSD to time ---------------------------------------------------------------

// The PSD at ascending frequencies, interpolated as TML_MATH_interpolate_value
// does (the logarithmic transform of every point, then the lookup on the
// segment with x[i] <= f < x[i + 1]), in one pass over the source: the
// source is transformed once and each query starts its search at the
// segment of the query before. A source whose abscissas do not ascend is
// searched from its start for every query, which finds the same segment
// (the first that holds the query).
class AscendingInterpolator {
public:
    AscendingInterpolator(int count, const float* x, const float* values, int mode)
        : count_(count), x_(x), flags_(TML_MATH_ask_log_axes(mode)) {
        status_ = TML_MATH_transform_log_axes(count, x, values, flags_, &u_, &v_);
        for (int i = 0; i + 1 < count; ++i)
            if (!(x[i + 1] >= x[i])) {
                ascending_ = false;
                break;
            }
    }

    // 0, or the status of the logarithmic transform.
    int status() const { return status_; }

    // The value at xq, which is not below the query before. The lookup
    // raises 3802877 for a segment whose transformed abscissas descend.
    double at(float xq) {
        double r = 0.0;
        if (count_ >= 2) {
            if (!ascending_) segment_ = 0;
            while (segment_ + 1 < count_ && !(x_[segment_] <= xq && xq < x_[segment_ + 1])) ++segment_;
            if (segment_ + 1 < count_) {
                r = lookup(segment_, xq);
            } else {
                segment_ = ascending_ ? count_ - 2 : 0;
                r = lookup(count_ - 2, xq);  // the last abscissa gives the last value, others 0
            }
        }
        return flags_.second ? std::exp(r) : r;
    }

private:
    // The lookup on the one segment i (x[i], x[i + 1]).
    double lookup(int i, float xq) const {
        return TML_MATH_interpolate_linear_at(2, xq, flags_, x_ + i, u_.data() + i, v_.data() + i);
    }

    int count_;
    const float* x_;
    std::pair<bool, bool> flags_;
    TML_MATH_float_vector u_, v_;
    bool ascending_ = true;
    int status_ = 0;
    int segment_ = 0;
};

// A uniform value in [0, 1) from two 32-bit outputs o1, o2 of the
// generator: (o1 + o2 2^32) / 2^64.
double uniform(std::mt19937& generator) {
    const std::uint32_t o1 = generator();
    const std::uint32_t o2 = generator();
    const double u = (static_cast<double>(o1) + static_cast<double>(o2) * 4294967296.0) / 18446744073709551616.0;
    return u < 1.0 ? u : std::nextafter(1.0, 0.0);  // the sum may round up to 2^64
}

int psd_to_time(const char* afu_file, int index, int output_type, const char* output_file, float dt,
                int num_time_points, int mode, bool load_flag) {
    Working w;
    int status = tml_math_road::read_source(w, afu_file, index, output_type, output_file, load_flag);
    if (status) return status;
    const int m = num_time_points / 2 + 1;
    if (w.header.abscissa_group.data_type != kMeasureFrequency) return TML_ERR_InvalidDomainForPSDtoTime;
    if (m <= 1) return TML_ERR_TooLessPointsForFFT;
    const float df = static_cast<float>(1.0 / (2.0 * static_cast<double>(dt))) /
                     static_cast<float>(num_time_points / 2);
    if (!positive_finite(dt) || !positive_finite(df)) return TML_ERR_XIncrementMustBeGreaterThanZero;
    const int samples = 2 * m - 2;
    if (samples > TML_PLOVA_MAX_POINTS) return TML_PLOVA_TooManyPoints;

    AscendingInterpolator psd(w.count, w.abscissa, w.re, mode);
    if ((status = psd.status())) return status;
    const float first = w.abscissa[0], last = w.abscissa[w.count - 1];

    std::mt19937 generator(RAND_ask_random_device_value());
    Floats buffer(2 * static_cast<std::size_t>(m));
    for (int k = 0; k < m; ++k) {
        const float f = static_cast<float>(k) * df;
        // The phase is drawn for every frequency, in radians from [0, 180).
        const float phase = static_cast<float>(180.0 * uniform(generator));
        float amplitude = 0.0f;
        if (f >= first && f <= last) {
            const double p = psd.at(f);
            amplitude = static_cast<float>(std::sqrt(0.5 * std::fabs(static_cast<double>(df) * p)));
        }
        buffer[2 * k] = std::cos(phase) * amplitude;
        buffer[2 * k + 1] = std::sin(phase) * amplitude;
    }

    int type = TML_MATH_ask_type_of_data_format(w.data_format);
    if ((status = fftrcsc(buffer.get(), samples, HERIN_INVERSE, 1))) return status;
    int direction = HERIN_INVERSE, length = samples, count_out = 0, unused = 0;
    float increment = df;
    ftrqat(&direction, &type, &length, &increment, &type, &count_out, &increment, &unused);
    const int data_format = TML_MATH_ask_data_format_of_type(type);

    Floats abscissa = TML_MATH_fft_even_abscissa(samples, increment);
    TML_plova_header_s& h = w.header;
    h.data_type = type;
    h.spacing = kSpacingEven;
    h.point_count = count_out;
    h.abscissa_start = 0.0f;
    h.abscissa_increment = increment;
    h.function_type = kFunctionTime;
    h.abscissa_group.data_type = kMeasureTime;
    h.abscissa_unit = kUnitSecond;
    h.ordinate_group.variant = kVariantRotational;
    return TML_MATH_write_result_record(w.output_file, &h, index, samples, abscissa.get(), buffer.get(), 1,
                                        data_format, output_type, load_flag);
}

}  // namespace

extern "C" int TML_MATH_SINGLE_time_to_psd(const char* afu_file, int index, int output_type,
                                           const char* output_file, bool load_flag) {
    if (int status = tml_math_road::check_source_any_output(afu_file, index, output_type, output_file))
        return status;
    return tml_math_road::guarded_operation(
        [&] { return time_to_psd(afu_file, index, output_type, output_file, load_flag); });
}

extern "C" int TML_MATH_SINGLE_psd_to_time(const char* afu_file, int index, int output_type,
                                           const char* output_file, float new_x_increment, int num_time_points,
                                           int seed, int interpolation_mode, bool load_flag) {
    (void)seed;  // accepted and not used: the generator is seeded from the random device
    if (int status = tml_math_road::check_source_any_output(afu_file, index, output_type, output_file))
        return status;
    return tml_math_road::guarded_operation([&] {
        return psd_to_time(afu_file, index, output_type, output_file, new_x_increment, num_time_points,
                           interpolation_mode, load_flag);
    });
}
