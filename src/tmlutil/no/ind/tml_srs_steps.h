// The steps of the time-history-to-spectrum conversion (duft2rsp,
// tmlutil/tml_srs.h) and the parameter block they share.
//
//   tml_srs_axis.cpp          srs_frequency_count, srs_frequency_list
//   tml_srs_filter.cpp        srs_filter_coefficients, srs_filter_signal,
//                             srs_residual_response, srs_compute (scalar road)
//   tml_srs_filter_lanes.cpp  srs_compute on many frequencies side by side
//   tml_srs_from_time.cpp     duft2rsp
#pragma once

// Settings of one conversion, filled at the start of every call and changed
// by the frequency steps within it. Process-wide: one conversion at a time.
struct TML_srs_parameters_s {
    int response_type = 3;  // 1 positive, 2 negative, 3 absolute maximum
    int axis_type = 1;      // 1 Linear, 2 Log, 3 Octave, 4 OneThirdOctave, 5 Decade
    int points_per_decade = 0;
    int frequency_count = 0;  // nf
    int residual_points = 100;
    float fmin = 0.0f;
    float fmax = 0.0f;
    float df = 0.0f;
    float damping = 0.0f;
};

extern TML_srs_parameters_s TML_srs_parameters;

// The most frequencies one spectrum may have.
constexpr int TML_SRS_MAX_FREQUENCIES = 100000;

// nf for the block's axis, checked against the settings; nf, and fmin, df and
// the points per decade as the frequency-list routine leaves them, go back
// into the block. *error 0 or a status (tmlutil/tml_srs.h).
void srs_frequency_count(int* error);
// Both lists of nf values for the block's axis; the block's fmax becomes the
// last frequency.
void srs_frequency_list(float* frequencies, float* natural_frequencies, int* error);

// Coefficients of the ramp-invariant filter of the absolute acceleration of
// an oscillator of natural frequency fn sampled at `rate` (model 1, the only
// one).
void srs_filter_coefficients(const float* natural_frequency, const float* sample_rate, const float* damping,
                             const int* model, float* b0, float* b1, float* b2, float* a1, float* a2);
// The recursion over `*count` inputs, from the states y1, y2, x1, x2, which it
// updates; the responses go to `output`.
void srs_filter_signal(const int* count, const float* input, const float* b0, const float* b1, const float* b2,
                       const float* a1, const float* a2, float* y1, float* y2, float* x1, float* x2, float* output);
// `*count` values of the free response after the input has ended.
void srs_residual_response(const int* count, const float* b1, const float* b2, const float* a1, const float* a2,
                           float* y1, float* y2, float* x1, float* x2, float* output);

// The spectrum value of every natural frequency: result pair i is
// (frequencies[i], value). `response` holds *count + the residual points.
// The frequencies are computed side by side (tml_srs_filter_lanes.cpp); the
// values are the same bits as those of srs_compute_scalar.
void srs_compute(const int* count, const float* signal, const float* time_step, const int* integer_words,
                 const int* real_words, const float* frequencies, const float* natural_frequencies,
                 const float* damping, float* response, float* result, int* error);
// The same, one frequency after the other through srs_filter_signal.
void srs_compute_scalar(const int* count, const float* signal, const float* time_step, const int* integer_words,
                        const int* real_words, const float* frequencies, const float* natural_frequencies,
                        const float* damping, float* response, float* result, int* error);

namespace tml::srs {

// The value of one frequency from the largest and smallest responses of the
// signal and of the free response, for the block's response type.
float Value(int response_type, float primary_max, float primary_min, float residual_max, float residual_min);

// The residual step of one frequency from the states at the end of the
// signal: resamples the states at 100 fn, runs the free response into
// `output` and gives its largest and smallest values.
void Residual(float fn, float rate, float damping, int points, float y1, float y2, float x1, float x2, float* output,
              float* residual_max, float* residual_min);

// Primary responses of `lanes` frequencies side by side over the signal:
// their largest and smallest values and their end states. Coefficient and
// state arrays hold `lanes` values.
void PrimaryLanes(int lanes, int count, const float* signal, const float* b0, const float* b1, const float* b2,
                  const float* a1, const float* a2, float* y1, float* y2, float* maximum, float* minimum);

}  // namespace tml::srs
