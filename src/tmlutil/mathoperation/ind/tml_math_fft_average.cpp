// The averaged FFT of a time history: overlapping frames of its real parts
// are transformed one after another and combined by one of three kernels
// (mean, exponential weighting, peak hold) into one spectrum over frequency.
#include <cmath>
#include <cstddef>

#include "herin/fft.h"
#include "kestra/memory.h"
#include "ospra/tolerance.h"
#include "plova/plova.h"
#include "tml_math_fft_internal.h"
#include "tml_math_internal.h"
#include "tml_math_single_road.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_math_fft.h"
#include "tmlutil/tml_math_record_io.h"
#include "tmlutil/tml_pa_enums.h"

namespace {

using tml_math_road::Working;
using Floats = Velk::Memory::ScopedSMArray<float>;

using namespace tml::store_codes;

// The kernels by averaging method (PA_AFU_MATH_OPERATION_ftt_averaging_method).
constexpr TML_MATH_fft_average_kernel kKernels[] = {
    TML_MATH_fft_average_linear,
    TML_MATH_fft_average_exponential,
    TML_MATH_fft_peak_hold,
};
// Taken from the table, so the range check on the method follows when a kernel is added. The
// table's order must match the values of the averaging-method enumeration, since the method
// indexes it directly.
constexpr int kMethodCount = static_cast<int>(sizeof(kKernels) / sizeof(kKernels[0]));

// Where frame k starts, before the sample offset is added: (1 - overlap/100)
// frame_size k + (first_start_point - 1), in double. Sample i of the frame is
// the truncation of this value plus i.
double frame_origin(float overlap_percentage, int frame_size, int first_start_point, int k) {
    // The step stays fractional, so rounding does not build up from frame to frame. With 25
    // percent overlap, 10 samples and start point 1 the step is 7.5: frame 1 begins at index 7 and
    // frame 2 at 15. At 100 percent the step is 0 and each frame reads the same samples.
    return (1.0 - static_cast<double>(overlap_percentage) / 100.0) * static_cast<double>(frame_size) *
               static_cast<double>(k) +
           static_cast<double>(first_start_point - 1);
}

// The offset is added before truncation, and the 64-bit result lets an index far past the record
// be compared instead of overflowing int.
long long sample_index(double origin, int i) { return static_cast<long long>(origin + static_cast<double>(i)); }

bool overlap_in_range(float overlap) {
    // NaN fails both comparisons below and would pass as valid without this test.
    if (!std::isfinite(overlap)) return false;
    // Values a rounding error outside 0 to 100 are accepted as given, not clamped, so the step may
    // be a trace longer than the frame or slightly negative.
    if (overlap < 0.0f && -overlap > Velk::Math::GetULPTolerance(overlap, 0.0f)) return false;
    if (overlap > 100.0f && overlap - 100.0f > Velk::Math::GetULPTolerance(overlap, 100.0f)) return false;
    return true;
}

// True when every sample of every frame lies within the record. The index
// is monotonic in the frame number and in the sample offset, so the first
// and the last sample of the first and the last frame decide.
bool frames_inside(float overlap, int frame_size, int first_start_point, int frames, int count) {
    // Needs at least one frame and one sample, which the caller tests first. For 2048 points,
    // frames of 1024, 50 percent overlap and start point 1, three frames end at index 2047 and
    // fit; a fourth would end at 2559 and is refused.
    for (int k : {0, frames - 1}) {
        const double origin = frame_origin(overlap, frame_size, first_start_point, k);
        for (int i : {0, frame_size - 1}) {
            const long long index = sample_index(origin, i);
            if (index < 0 || index >= count) return false;
        }
    }
    return true;
}

// Reads and checks the source, asks for the size of the spectrum, then transforms and folds in one
// frame at a time. The result is saved only after the last frame, so a failing transform returns
// before any output is written.
int average(const char* afu_file, int index, int output_type, const char* output_file, int method,
            int exponential_value, int first_start_point, int frame_size, float overlap, int frames,
            bool load_flag) {
    Working w;
    int status = tml_math_road::read_source(w, afu_file, index, output_type, output_file, load_flag);
    if (status) return status;
    // Must come before the kernel lookup and the sample reads, neither of which checks its index
    // again.
    if ((status = TML_MATH_check_fft_averaging(method, exponential_value, first_start_point, frame_size, overlap,
                                               frames, w.count, w.spacing, w.header.abscissa_group.data_type)))
        return status;

    // The result's size, type and increment, before any transform.
    int direction = HERIN_FORWARD, length = frame_size, pairs = 0, unused = 0;
    // Type and increment go into the size query as the source's and come back as the spectrum's,
    // so neither describes the source afterwards.
    int type = TML_MATH_ask_type_of_data_format(w.data_format);
    float increment = w.header.abscissa_increment;
    ftrqat(&direction, &type, &length, &increment, &type, &pairs, &increment, &unused);

    const TML_MATH_fft_average_kernel kernel = kKernels[method];
    const float weight = TML_MATH_fft_exponential_weight(exponential_value);
    // The transform works in place: real samples go in and interleaved pairs come out, hence two
    // floats per pair. Eight samples give 5 pairs and need 10 floats.
    Floats frame(2 * static_cast<std::size_t>(pairs));
    Floats re(static_cast<std::size_t>(pairs)), im(static_cast<std::size_t>(pairs));
    // Frames must run in ascending order from 0, because the kernels start the running result at
    // frame 0 and the linear one divides at the last.
    for (int k = 0; k < frames; ++k) {
        const double origin = frame_origin(overlap, frame_size, first_start_point, k);
        // The samples are copied afresh each time, since the previous transform has overwritten
        // the buffer.
        for (int i = 0; i < frame_size; ++i) frame[i] = w.re[sample_index(origin, i)];
        if ((status = fftrcsc(frame.get(), frame_size, HERIN_FORWARD, 1))) return status;
        kernel(k, frames, weight, pairs, frame.get(), re.get(), im.get());
    }

    int data_format = TML_MATH_ask_data_format_of_type(type);
    // Peak hold keeps magnitudes rather than complex parts, so the type from the size query no
    // longer fits and both codes are replaced together.
    if (method == PA_AFU_MATH_OPERATION_ftt_averaging_method_PeakHold) {
        type = 7;  // magnitude (and phase 0)
        data_format = 2;
    }

    Floats abscissa = TML_MATH_fft_even_abscissa(pairs, increment);
    TML_plova_header_s& h = w.header;
    h.data_type = type;
    h.spacing = kSpacingEven;
    h.point_count = pairs;
    h.abscissa_increment = increment;
    h.function_type = kFunctionSpectrum;
    h.measure_word5 = 1;
    h.abscissa_group.data_type = kMeasureFrequency;
    h.abscissa_unit = kUnitHertz;
    return TML_MATH_save_result_record(w.output_file, &h, index, pairs, abscissa.get(), re.get(), im.get(), 1,
                                       data_format, output_type, load_flag);
}

}  // namespace

// The first failing test decides the status, so a record with several faults reports the earliest.
// The order also matters for the frame layout test, which relies on a checked overlap and frame
// count.
int TML_MATH_check_fft_averaging(int method, int exponential_value, int first_start_point, int frame_size,
                                 float overlap_percentage, int frames_per_average, int count, int spacing,
                                 int abscissa_measure) {
    if (!overlap_in_range(overlap_percentage)) return TML_ERR_InvalidOverlapPercentage;
    if (frames_per_average < 1) return TML_ERR_InvalidFramesPerAverage;
    if (first_start_point < 1) return TML_ERR_InvalidFirstStartPoint;
    if (method == PA_AFU_MATH_OPERATION_ftt_averaging_method_Exponential && exponential_value < 1)
        return TML_ERR_InvalidExponentialValue;
    // The short-circuit order keeps a frame size below 1 out of the layout test. The sum is formed
    // in 64 bits, as a large start point plus frame size could exceed int. A frame of 1024 from
    // point 1 needs 1023 + 1 = 1024 points.
    if (frame_size < 1 ||
        static_cast<long long>(count) < static_cast<long long>(frame_size) - 1 + first_start_point ||
        !frames_inside(overlap_percentage, frame_size, first_start_point, frames_per_average, count))
        return TML_ERR_InvalidFirstPointAndFrameSizeCombination;
    if (spacing != kSpacingEven) return TML_ERR_InvalidSpacingOfAfuRecordForFFT;
    if (abscissa_measure != kMeasureTime) return TML_ERR_InvalidDomainForFFTAveraging;
    // Tested last, so an unknown method on an unevenly spaced record reports the spacing.
    if (method < 0 || method >= kMethodCount) return TML_ERR_InvalidFFTAveragingMethod;
    return 0;
}

// Uses the same two helpers as the averaging loop, so it names exactly the sample that loop reads.
long long TML_MATH_fft_frame_sample_index(float overlap_percentage, int frame_size, int first_start_point, int k,
                                          int i) {
    return sample_index(frame_origin(overlap_percentage, frame_size, first_start_point, k), i);
}

// A larger value means a slower response: 1 gives 0.5 and 3 gives 0.125. Very large values round
// to 0 in float, and the result then stays at frame 0.
float TML_MATH_fft_exponential_weight(int exponential_value) {
    if (exponential_value == 2) return 0.25f;
    return static_cast<float>(std::pow(0.5, static_cast<double>(exponential_value)));
}

// Real and imaginary parts are averaged separately, so opposite phases cancel: (1, 0) and (-1, 0)
// give 0, where peak hold gives 1.
void TML_MATH_fft_average_linear(int k, int frames, float, int pairs, const float* frame, float* re, float* im) {
    for (int p = 0; p < pairs; ++p) {
        // Frame 0 assigns instead of adding, so the arrays need no clearing beforehand.
        re[p] = k == 0 ? frame[2 * p] : re[p] + frame[2 * p];
        im[p] = k == 0 ? frame[2 * p + 1] : im[p] + frame[2 * p + 1];
    }
    // Until this frame arrives re and im hold sums, not means.
    if (k == frames - 1) {
        const float n = static_cast<float>(frames);
        for (int p = 0; p < pairs; ++p) {
            re[p] /= n;
            im[p] /= n;
        }
    }
}

// With weight 0.25 the values 4, 8, 0 run 4, then 2 + 3 = 5, then 0 + 3.75 = 3.75. No final
// division is needed, as the two weights add up to 1.
void TML_MATH_fft_average_exponential(int k, int, float weight, int pairs, const float* frame, float* re,
                                      float* im) {
    const float keep = 1.0f - weight;
    for (int p = 0; p < pairs; ++p) {
        if (k == 0) {
            re[p] = frame[2 * p];
            im[p] = frame[2 * p + 1];
        } else {
            re[p] = weight * frame[2 * p] + keep * re[p];
            im[p] = weight * frame[2 * p + 1] + keep * im[p];
        }
    }
}

// Each pair keeps its own maximum, so neighbouring values of the result may stem from different
// frames.
void TML_MATH_fft_peak_hold(int k, int, float, int pairs, const float* frame, float* re, float* im) {
    for (int p = 0; p < pairs; ++p) {
        const float a = frame[2 * p], b = frame[2 * p + 1];
        const float magnitude = std::sqrt(a * a + b * b);
        // The test on k comes first, so the unset result is not read for frame 0.
        if (k == 0 || magnitude > re[p]) re[p] = magnitude;
        im[p] = 0.0f;
    }
}

extern "C" int TML_MATH_SINGLE_fft_averaging(const char* afu_file, int index, int output_type,
                                             const char* output_file, int averaging_method, int exponential_value,
                                             int first_start_point, int frame_size, float overlap_percentage,
                                             int frames_per_average, bool load_flag) {
    // Only the file, index and output arguments are checked here. The averaging arguments depend
    // on the record's length, spacing and measure, so they wait until it has been read.
    if (int status = tml_math_road::check_source_any_output(afu_file, index, output_type, output_file))
        return status;
    return tml_math_road::guarded_operation([&] {
        return average(afu_file, index, output_type, output_file, averaging_method, exponential_value,
                       first_start_point, frame_size, overlap_percentage, frames_per_average, load_flag);
    });
}
