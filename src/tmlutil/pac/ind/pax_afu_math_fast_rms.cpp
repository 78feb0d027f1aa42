// Implementations of the fast RMS fit info and output classes, their
// allocators and their test prints. A null object gives 3520011 in every
// method; Dispose frees the record (and an output record's arrays). The
// setters store copies; the array getters release what their array outputs
// hold (null or an array of an earlier call) and hand out new copies that the
// caller frees with SM_free. A negative count or a null array with a count
// above 0 is refused with 3520011 and changes nothing.
#include <algorithm>
#include <new>

#include "kestra/error.h"
#include "kestra/memory.h"
#include "tmlutil/pa_fast_rms_objects.h"
#include "tmlutil/pac/ind/pa_binding_frame.h"
#include "tmlutil/pac/ind/pa_cae_afu_math_fast_rmsinfo_pavo.h"
#include "tmlutil/pac/ind/pa_cae_afu_math_fast_rmsoutput_pavo.h"
#include "tmlutil/pac/ind/pa_test_print.h"

namespace {

using Info = PA_AFU_MATH_fast_rms_info_s;
using Output = PA_AFU_MATH_fast_rms_output_s;

template <class Record>
int new_record(Record** out) {
    if (!out) return 0;
    Record* record = nullptr;
    try {
        record = static_cast<Record*>(SM_alloc_persistent(sizeof(Record)));
    } catch (const std::bad_alloc&) {
        return KESTRA_ERR_NO_MEMORY;
    }
    *record = Record{};
    *out = record;
    return 0;
}

// A copy of n values (null for n 0); throws std::bad_alloc when memory is out.
double* copy_of(const double* values, int n) {
    if (n <= 0) return nullptr;
    auto* copy = static_cast<double*>(SM_alloc(sizeof(double) * static_cast<std::size_t>(n)));
    std::copy(values, values + n, copy);
    return copy;
}

// Fills the in/out array `slot`: its old array released, a copy stored.
void hand_out(double** slot, const double* values, int n) {
    SM_free(*slot);
    *slot = nullptr;
    *slot = copy_of(values, n);
}

bool refused(int n, const double* a) { return n < 0 || (n > 0 && !a); }

}  // namespace

extern "C" int PAUTL_AFU_MATH_FAST_RMS_INFO__new(Info** out) { return new_record(out); }
extern "C" int PAUTL_AFU_MATH_FAST_RMS_OUTPUT__new(Output** out) { return new_record(out); }

extern "C" void PAUTL_AFU_MATH_FAST_RMS_OUTPUT__clear(Output* o) {
    if (!o) return;
    for (double** a : {&o->psdfitOriginalX, &o->psdfitOriginalY, &o->psdfitFittedX, &o->psdfitFittedY, &o->abcd}) {
        SM_free(*a);
        *a = nullptr;
    }
    o->originalCount = o->fittedCount = o->coefficientCount = 0;
}

// ---- KZOpen.CAE.AfuMathFastRMSInfo ----
int PAX_AFU_MATH_FAST_RMS_INFO_dispose(Info* o) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    SM_free(o);
    return 0;
}

int PAX_AFU_MATH_FAST_RMS_INFO_set_data(Info* o, int numberOfPoints, int order, int relativeOrder,
                                        int useHighpassFilter, double cutoffFraction, int addSidelobes, double slope,
                                        int interpolationMethod) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    *o = Info{numberOfPoints, order,       relativeOrder, useHighpassFilter, cutoffFraction,
              addSidelobes,   slope,       interpolationMethod};
    return 0;
}

int PAX_AFU_MATH_FAST_RMS_INFO_get_data(Info* o, int* numberOfPoints, int* order, int* relativeOrder,
                                        int* useHighpassFilter, double* cutoffFraction, int* addSidelobes,
                                        double* slope, int* interpolationMethod) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    if (numberOfPoints) *numberOfPoints = o->numberOfPoints;
    if (order) *order = o->order;
    if (relativeOrder) *relativeOrder = o->relativeOrder;
    if (useHighpassFilter) *useHighpassFilter = o->useHighpassFilter;
    if (cutoffFraction) *cutoffFraction = o->cutoffFraction;
    if (addSidelobes) *addSidelobes = o->addSidelobes;
    if (slope) *slope = o->slope;
    if (interpolationMethod) *interpolationMethod = o->interpolationMethod;
    return 0;
}

// ---- KZOpen.CAE.AfuMathFastRMSOutput ----
int PAX_AFU_MATH_FAST_RMS_OUTPUT_dispose(Output* o) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    PAUTL_AFU_MATH_FAST_RMS_OUTPUT__clear(o);
    SM_free(o);
    return 0;
}

int PAX_AFU_MATH_FAST_RMS_OUTPUT_get_rms_error(Output* o, double* rmsError) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    if (rmsError) *rmsError = o->rmsError;
    return 0;
}

int PAX_AFU_MATH_FAST_RMS_OUTPUT_set_rms_error(Output* o, double rmsError) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    o->rmsError = rmsError;
    return 0;
}

int PAX_AFU_MATH_FAST_RMS_OUTPUT_set_psdfit_original_data(Output* o, int n, const double* x, const double* y) {
    if (!o || refused(n, x) || refused(n, y)) return PA_STATUS_NULL_OBJECT;
    double* nx = copy_of(x, n);
    double* ny = nullptr;
    try {
        ny = copy_of(y, n);
    } catch (...) {
        SM_free(nx);
        throw;
    }
    SM_free(o->psdfitOriginalX);
    SM_free(o->psdfitOriginalY);
    o->originalCount = n;
    o->psdfitOriginalX = nx;
    o->psdfitOriginalY = ny;
    return 0;
}

int PAX_AFU_MATH_FAST_RMS_OUTPUT_get_psdfit_original_data(Output* o, int* n, double** x, double** y) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    if (!x || !y) return 0;
    hand_out(x, o->psdfitOriginalX, o->originalCount);
    hand_out(y, o->psdfitOriginalY, o->originalCount);
    if (n) *n = o->originalCount;
    return 0;
}

int PAX_AFU_MATH_FAST_RMS_OUTPUT_set_psdfit_fitted_data(Output* o, int n, const double* x, const double* y, int m,
                                                        const double* abcd, double f1, double f2) {
    if (!o || refused(n, x) || refused(n, y) || refused(m, abcd)) return PA_STATUS_NULL_OBJECT;
    double* copies[3] = {nullptr, nullptr, nullptr};
    try {
        copies[0] = copy_of(x, n);
        copies[1] = copy_of(y, n);
        copies[2] = copy_of(abcd, m);
    } catch (...) {
        for (double* c : copies) SM_free(c);
        throw;
    }
    SM_free(o->psdfitFittedX);
    SM_free(o->psdfitFittedY);
    SM_free(o->abcd);
    o->fittedCount = n;
    o->psdfitFittedX = copies[0];
    o->psdfitFittedY = copies[1];
    o->coefficientCount = m;
    o->abcd = copies[2];
    o->psdfitFreqValue1 = f1;
    o->psdfitFreqValue2 = f2;
    return 0;
}

int PAX_AFU_MATH_FAST_RMS_OUTPUT_get_psdfit_fitted_data(Output* o, int* n, double** x, double** y, int* m,
                                                        double** abcd, double* f1, double* f2) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    if (!x || !y || !abcd) return 0;
    hand_out(x, o->psdfitFittedX, o->fittedCount);
    hand_out(y, o->psdfitFittedY, o->fittedCount);
    hand_out(abcd, o->abcd, o->coefficientCount);
    if (n) *n = o->fittedCount;
    if (m) *m = o->coefficientCount;
    if (f1) *f1 = o->psdfitFreqValue1;
    if (f2) *f2 = o->psdfitFreqValue2;
    return 0;
}

// ---- test prints: the object frame only ----
void CAE_AfuMathFastRMSInfo_TestPrint(void* object_reference, const char* name, int flag) {
    tml::pa::PrintObjectFrame(object_reference, name, flag, "KZOpen.CAE.AfuMathFastRMSInfo", "AfuMathFastRMSInfo",
                              [](void*) {});
}

void CAE_AfuMathFastRMSOutput_TestPrint(void* object_reference, const char* name, int flag) {
    tml::pa::PrintObjectFrame(object_reference, name, flag, "KZOpen.CAE.AfuMathFastRMSOutput",
                              "AfuMathFastRMSOutput", [](void*) {});
}
