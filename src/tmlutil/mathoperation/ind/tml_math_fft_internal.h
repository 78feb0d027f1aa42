// Internal pieces of the transforms between the time and the frequency (or
// order) domain: the relabelling of a transformed record's header, the
// FFT-averaging check and frame layout, and the three averaging kernels.
// tml_math_fft.cpp, tml_math_fft_average.cpp and tml_math_psd_time.cpp
// implement them; they follow the road of tml_math_single_road.h.
#pragma once
#include "kestra/memory.h"
#include "plova/plova_types.h"
#include "tmlutil/no/ind/tml_store_codes.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_pa_enums.h"

// The abscissas k increment for k = 0 .. count - 1 (each product in double,
// rounded to float) of a transformed record.
Velk::Memory::ScopedSMArray<float> TML_MATH_fft_even_abscissa(int count, float increment);

// ---- tml_math_fft.cpp ----------------------------------------------------------
// After a plain FFT, by the source's abscissa measure and its axis label
// (compared in lower case): time becomes frequency (a label "revolutions"
// order, a label "cycles" order labelled "Harmonic"), frequency becomes time,
// order becomes time (an empty label becomes "Revolutions", "harmonic"
// becomes "Cycles"). Function type, abscissa measure and unit follow; other
// measures leave the header as it is.
void TML_MATH_relabel_after_fft(TML_plova_header_s* header);

// ---- tml_math_fft_average.cpp ----------------------------------------------------
// The arguments of an FFT averaging against the source record, in this
// order: overlap below 0 or above 100 beyond tolerance, or not finite,
// 3802902; frames per average below 1, 3802903; first start point below 1,
// 3802904; Exponential with an exponential value below 1, 3802905; a frame
// size below 1 or any frame reaching past the record's last point, 3802906;
// spacing not even, 3802867; abscissa measure not time, 3802907; a method
// outside Linear, Exponential and PeakHold, 3802901. Returns 0 when the frame
// layout lies wholly inside the record's `count` points.
int TML_MATH_check_fft_averaging(int method, int exponential_value, int first_start_point, int frame_size,
                                 float overlap_percentage, int frames_per_average, int count, int spacing,
                                 int abscissa_measure);

// Index of sample i of frame k: (1 - overlap/100) frame_size k +
// (first_start_point - 1) + i, computed in double and truncated. The caller
// checks it against the record (TML_MATH_check_fft_averaging does so for
// every frame).
long long TML_MATH_fft_frame_sample_index(float overlap_percentage, int frame_size, int first_start_point, int k,
                                          int i);

// The averaging kernels. Each folds transformed frame k (0-based, `pairs`
// interleaved (real, imaginary) pairs) of `frames` into the running result
// re/im (`pairs` values each), so that only one frame is held at a time:
//   linear: the mean of the frames' parts (summed in single precision and
//           divided by the number of frames when the last frame comes);
//   exponential: frame 0, then value = weight frame k + (1 - weight) value;
//   peak hold: the largest magnitude of every pair (the first of equal
//              maxima), imaginary parts 0.
// `weight` is used by the exponential kernel only.
using TML_MATH_fft_average_kernel = void (*)(int k, int frames, float weight, int pairs, const float* frame, float* re,
                                             float* im);
void TML_MATH_fft_average_linear(int k, int frames, float weight, int pairs, const float* frame, float* re, float* im);
void TML_MATH_fft_average_exponential(int k, int frames, float weight, int pairs, const float* frame, float* re,
                                      float* im);
void TML_MATH_fft_peak_hold(int k, int frames, float weight, int pairs, const float* frame, float* re, float* im);

// The weight of a new frame in exponential averaging: 0.5 to the power
// `exponential_value` (0.25 for 2).
float TML_MATH_fft_exponential_weight(int exponential_value);
