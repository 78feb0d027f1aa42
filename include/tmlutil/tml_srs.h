// Shock response spectra of stored time histories.
//
// duft2rsp is written in the style of the older numeric library: every
// argument is passed by address (but the end-zeros flag, the texts and the
// output type), the outcome comes back in the last argument, and the record's
// header is handled as the older format's 128 integer and 128 real words
// (plova/plova_legacy.h) through the legacy store (TML_afu_store). It returns
// nothing: *error is 0 on success or a status:
//   the store's status of a failed header or data read;
//   3802882  the record is not a real, evenly spaced time history, or has more
//            points than the store holds;
//   3802890  the record has no values;
//   3802872  an axis type outside 1-5, a response type outside 1-3, a damping
//            ratio outside [0, 1), fewer than 1 point per decade on the Log or
//            Decade axis, or more than 100000 frequencies;
//   3803059  a time step (item 1002 of the source) not above 0 or not finite;
//   3803052  a linear axis whose increment is not above 0 or not finite;
//   3803063  a negative or non-finite lowest frequency, a highest frequency
//            below the lowest, or a Log axis of fewer than three frequencies;
//   -1       an axis other than Linear with a lowest or highest frequency not
//            above 0;
//   the error of the frequency-list routines (1020010) or of the real-item
//   accessors, and the status of TML_afu_store.
// Only the allocator's exception (out of memory) can leave the call.
#pragma once
#include "tmlutil/tml_export.h"
#include "tmlutil/tml_pa_enums.h"

extern "C" {

// The shock response spectrum of time history `*index` (1-based) of
// `source_file`, for the natural frequencies of an axis:
//   axis_type  1 Linear (fmin, fmax, df), 2 Log (points per decade),
//              3 Octave, 4 OneThirdOctave (exact base-10 band centres),
//              5 Decade (band centres with `points_per_decade` bands per
//              octave);
//   response_type  1 largest positive, 2 largest negative (most negative),
//              3 largest absolute response of the absolute acceleration of a
//              single-degree-of-freedom oscillator with damping ratio
//              `*damping` (0 <= zeta < 1), over the signal and one period of
//              free response after it;
//   end_zeros  when the last two values are not both within 1e-10 of zero,
//              two zeros are appended; without it the warning 3802897 is
//              shown and the signal is used as it is.
// The spectrum is a record of function type 24 (damping in percent in item
// 1009, the lowest frequency in item 1001): evenly spaced values of increment
// df on the linear axis, (frequency, value) pairs on the others. With
// `*no_store` non-zero it is computed and not stored. Otherwise it is stored:
// Append 0 (and any value above 2) adds it to the source file and Overwrite 1
// replaces record `*index`, both under the source record's name; OtherFile 2
// adds it to `output_file` under `result_name`, or the source record's name
// when that is empty. An added record's name is made unique in its file.
// Arguments 2, 3 and 13 are not read.
TMLUTIL_API void duft2rsp(const char* source_file, int* unused_2, int* unused_3, int* index, float* damping,
                          int* axis_type, float* fmin, float* fmax, float* df, int* points_per_decade,
                          int* response_type, bool end_zeros, int* unused_13, int* no_store, const char* output_file,
                          const char* result_name, PA_AFU_MATH_OPERATION_output_type output_type, int* error);

}  // extern "C"
