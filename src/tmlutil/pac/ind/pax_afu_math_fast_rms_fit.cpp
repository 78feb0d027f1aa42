// The fast RMS fit methods of the math operation class: the new fit objects,
// and the fit of a PSD record with its results handed back as an output
// object and stored as a fitted PSD record, with the fit's test print.
#include "kestra/memory.h"
#include "pavo/pavo.h"
#include "tmlutil/pa_fast_rms_objects.h"
#include "tmlutil/pac/ind/pa_binding_frame.h"
#include "tmlutil/pac/ind/pa_cae_afu_math_operation_pavo.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_fastrms_fit.h"

namespace {

using Info = PA_AFU_MATH_fast_rms_info_s;
using Output = PA_AFU_MATH_fast_rms_output_s;

// The settings that no fit can use: no grid points, an order below 1, a
// relative order outside 0 to the order. Every cutoff fraction and slope
// goes to the fit, which takes 0.5 for a cutoff that is not above 0 and
// fails on the values it cannot fit with.
int check_settings(const Info& s) {
    if (s.numberOfPoints < 1) return TML_ERR_TmlAfuFunctionNumDataPointsZero;
    if (s.order < 1) return TML_ERR_TmlAfuFunctionOrder;
    if (s.relativeOrder < 0 || s.relativeOrder > s.order) return TML_ERR_TmlAfuFunctionRelativeOrder;
    return 0;
}

void print_array(const double* values, int count, const char* name) {
    PAVO_test_print_param_double_array(values, count, name, 1, "0.01", false);
}


// The fit as the automatic-test output shows it: the settings, the RMS
// error, the original curve and the coefficients.
void PAX_AFU_MATH_OPERATION_print_fast_rms_fit(const Info& s, const Output& o) {
    if (!PAVO_test_is_printing()) return;
    PAVO_test_print_struct_start("Fast RMS PSD Fit", 1);
    PAVO_test_print_param_int(s.numberOfPoints, "Number of Points", 2);
    PAVO_test_print_param_int(s.order, "Order", 2);
    PAVO_test_print_param_int(s.useHighpassFilter, "Use Highpass Filter Option", 2);
    if (s.useHighpassFilter == 1) PAVO_test_print_param_double(s.cutoffFraction, "    Cutoff Fraction       ", 0);
    PAVO_test_print_param_int(s.addSidelobes, "Add Side Lobes Option", 2);
    if (s.addSidelobes == 1) PAVO_test_print_param_double(s.slope, "Slope", 0);
    PAVO_test_print_param_int(s.interpolationMethod, "Interpolation Method", 2);
    PAVO_test_print_param_double(o.rmsError, "RMS Error", 0);
    PAVO_test_print_param_int(o.originalCount, "Nummber of Original PSD values", 2);
    print_array(o.psdfitOriginalX, o.originalCount, "Original x_values");
    print_array(o.psdfitOriginalY, o.originalCount, "Original y_values");
    PAVO_test_print_param_int(o.coefficientCount, "Total Number of Coefficient Values", 2);
    print_array(o.abcd, o.coefficientCount, "Coefficient Values(ABCD)");
    PAVO_test_print_struct_end("Fast RMS PSD Fit", 1);
}

}  // namespace

int PAX_AFU_MATH_OPERATION_new_fast_rms_info(Info** data) {
    if (!data) return PA_STATUS_NULL_OBJECT;
    return PAUTL_AFU_MATH_FAST_RMS_INFO__new(data);
}

int PAX_AFU_MATH_OPERATION_new_fast_rms_output(Output** data) {
    if (!data) return PA_STATUS_NULL_OBJECT;
    return PAUTL_AFU_MATH_FAST_RMS_OUTPUT__new(data);
}

int PAX_AFU_MATH_OPERATION_calculate_and_store_fast_rms_psd_fit(const char* file, int index, int type,
                                                                const char* dest, Info* info, Output** result) {
    if (!file || !info || !result) return PA_STATUS_NULL_OBJECT;
    const Info s = *info;

    // Settings that no fit can use fail the fit with their own code: the
    // empty output object and the print follow as after any failed fit.
    double rms = 0.0;
    int original_count = 0, fitted_count = 0, coefficient_count = 0;
    double *original_x = nullptr, *original_y = nullptr, *fitted_x = nullptr, *fitted_y = nullptr,
           *coefficients = nullptr;
    int status = check_settings(s);
    if (status == 0)
        status = TML_MATH_SINGLE_fast_rms_psd_fit(
            file, index, s.numberOfPoints, s.order, s.relativeOrder, s.useHighpassFilter, s.cutoffFraction,
            s.addSidelobes, s.slope, s.interpolationMethod, type, dest, &rms, &original_count, &original_x,
            &original_y, &fitted_count, &fitted_x, &fitted_y, &coefficient_count, &coefficients, true);

    // The output object takes the fit's arrays as they are, whatever the
    // fit's status.
    Output* o = nullptr;
    if (int made = PAUTL_AFU_MATH_FAST_RMS_OUTPUT__new(&o)) {
        for (double* a : {original_x, original_y, fitted_x, fitted_y, coefficients}) SM_free(a);
        return made;
    }
    o->rmsError = rms;
    o->originalCount = original_count;
    o->psdfitOriginalX = original_x;
    o->psdfitOriginalY = original_y;
    o->fittedCount = fitted_count;
    o->psdfitFittedX = fitted_x;
    o->psdfitFittedY = fitted_y;
    o->coefficientCount = coefficient_count;
    o->abcd = coefficients;
    *result = o;

    if (status == 0)
        status = TML_MATH_SINGLE_fast_rms_psdfit_save_afu(
            file, index, type, dest, s.numberOfPoints, s.order, s.relativeOrder, s.useHighpassFilter,
            s.cutoffFraction, s.addSidelobes, s.slope, s.interpolationMethod, o->rmsError, o->fittedCount,
            o->psdfitFittedX, o->psdfitFittedY, o->coefficientCount, o->abcd, true);
    PAX_AFU_MATH_OPERATION_print_fast_rms_fit(s, *o);
    return status;
}
