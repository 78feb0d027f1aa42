// The fast RMS PSD fit objects of the automation layer: the eight fit
// settings and the fit's results. Each is a plain record of the system
// services' persistent memory; the output record owns its five arrays
// (SM_alloc, each exactly its count of values, null when the count is 0).
// The allocators return 0 (1000001 when memory is out); a null output
// creates nothing. A new info record has every setting 0 and a new output
// record RMS error 0, counts 0, no arrays and frequency values 0.
#pragma once
#include "tmlutil/tml_export.h"

struct PA_AFU_MATH_fast_rms_info_s {
    int numberOfPoints;
    int order;
    int relativeOrder;
    int useHighpassFilter;
    double cutoffFraction;
    int addSidelobes;
    double slope;
    int interpolationMethod;
};

struct PA_AFU_MATH_fast_rms_output_s {
    double rmsError;
    int originalCount;
    double* psdfitOriginalX;
    double* psdfitOriginalY;
    int fittedCount;
    double* psdfitFittedX;
    double* psdfitFittedY;
    int coefficientCount;
    double* abcd;
    double psdfitFreqValue1;
    double psdfitFreqValue2;
};

extern "C" {
// A new info record (every setting 0) into *out.
TMLUTIL_API int PAUTL_AFU_MATH_FAST_RMS_INFO__new(PA_AFU_MATH_fast_rms_info_s** out);
// A new, empty output record into *out.
TMLUTIL_API int PAUTL_AFU_MATH_FAST_RMS_OUTPUT__new(PA_AFU_MATH_fast_rms_output_s** out);
// Releases the five arrays of an output record and sets its counts to 0
// (the record itself stays); a null record is ignored.
TMLUTIL_API void PAUTL_AFU_MATH_FAST_RMS_OUTPUT__clear(PA_AFU_MATH_fast_rms_output_s* output);
}
