// The values whose envelope the envelope operation takes
// (tml_math_envelope.cpp).
#pragma once
#include "kestra/memory.h"

// The count values of a record's ordinate under an envelope data format
// (PA_AFU_MATH_OPERATION_data_format): Real the real parts y, Imaginary the
// imaginary parts im, Magnitude |y| for a real record (record format 0) and
// sqrt(im^2 + y^2) in single precision otherwise. Any other data format, or
// a null array, gives no values.
Velk::Memory::SMVector<float> TML_MATH_ask_envelope_values(const float* y, const float* im, int data_format,
                                                           int record_format, int count);
