// Time histories synthesised from shock response spectra.
//
// In the style of the older numeric library: arguments by address (but the
// two output names and the output type), nothing returned, the outcome in
// the last argument. The random numbers come from the system services'
// RAND_drand48, which is never seeded here: a given generator state gives one
// exact history. Not reentrant. Only the allocator's exception (out of
// memory) can leave a call.
#pragma once
#include "tmlutil/tml_export.h"
#include "tmlutil/tml_pa_enums.h"

extern "C" {

// Converts shock response spectrum `*index` (1-based) of `source_file`
// (function type 24, real, at least two frequencies, ascending and each value
// at least 1e-10) into an acceleration time history of 2^*n samples with
// step 1 / (12 f_last), stored under `result_name` (the source's name when
// empty, for Append and Overwrite always; OtherFile into `output_file`).
//   option 1: damped sines (rsp2tim1) with `*damped_sine_trials` trials
//             (clamped to 10-500);
//   option 2: wavelets (rsp2tim2) on the `*octave` grid (1 one-third,
//             2 one-sixth, 3 one-twelfth) with `*wavelet_trials` trials
//             (1 or more, at most 8000 run) and the `*strategy` (1 Random,
//             2 ReverseSineSweep, 3 Combination).
// The spectrum is taken in g when its ordinate is an acceleration in g, or its
// ordinate axis label is "g"; another acceleration unit is converted with the
// unit table's factor (standard gravity 9.80665 m/s^2), and anything else is
// taken as m/s^2. The history (and the spectra) go back in the source's unit.
// With `*save_srs` non-zero the two response spectra of the history
// (absolute maximum, then negative side) are stored as well: appended after
// the history, also when the history overwrites the source. With `*no_store`
// non-zero nothing is stored. Arguments 3, 4 and 9 are not read; argument 7
// is not read either (every other option is refused).
// *status 0 or:
//   3802883  not a real shock response spectrum, a complex one, fewer than
//            two points, frequencies not ascending, or an option other
//            than 1 and 2;
//   3802505  a frequency or value below 1e-10;
//   3802872  a damping ratio outside (0, 1), n outside 2-24, or fewer than
//            one wavelet trial with option 2;
//   the store's status of a failed header or data read, and of the stores.
TMLUTIL_API void dufrsp2t(const char* source_file, int* option, int* unused_3, int* unused_4, int* index,
                          float* damping, float* unused_7, int* n, int* unused_9, int* damped_sine_trials, int* octave,
                          int* wavelet_trials, int* strategy, int* save_srs, int* no_store, const char* output_file,
                          const char* result_name, PA_AFU_MATH_OPERATION_output_type output_type, int* status);

// Damped-sine synthesis: p target frequencies (ascending, positive) and
// values (g), N samples of duration T, damping ratio, trial count (clamped to
// 10-500). Fills N times (i dt, dt = 1 / (12 f_last)) and signal values, the
// m grid frequencies (one-twelfth octave from f_0, at most 200) and the
// absolute-maximum and negative-side response spectra of the kept signal.
// *status 0, or 3802883 for a null argument, p below 2 or N below 4.
TMLUTIL_API void rsp2tim1(float* frequencies, float* targets, int* p, int* n, float* duration, float* damping,
                          int* trials, float* time_out, float* signal_out, float* grid_out, float* abs_out,
                          float* neg_out, int* m_out, int* status);

// Wavelet synthesis: octave choice (2 one-sixth, 3 one-twelfth, else
// one-third), trial count (at most 8000 run), strategy (2 ReverseSineSweep,
// 3 Combination, else Random), then as rsp2tim1 (at most 199 grid values).
// The outputs are the chosen trial's signal and its response spectra.
// *status 0, or 3802883 for a null argument, p below 2, N below 1 or a trial
// count below 1.
TMLUTIL_API void rsp2tim2(int* octave, int* trials, int* strategy, float* frequencies, float* targets, int* p, int* n,
                          float* duration, float* damping, float* time_out, float* signal_out, float* grid_out,
                          float* abs_out, float* neg_out, int* m_out, int* status);

}  // extern "C"
