// Implementations of the data creator class: each method generates its
// signal (pa_signal_generators.h), then builds a new record data object with
// the names, units, function type and abscissa type of the method. A failing
// check returns its code before anything is made, then a null result
// location gives 3520011, nothing made; once the object is made a
// later failure leaves it, partly filled, in the result location (the caller
// ends it with Dispose).
#include <cstring>

#include "kestra/str.h"
#include "tmlutil/no/ind/tml_store_codes.h"
#include "tmlutil/pac/ind/pa_binding_frame.h"
#include "tmlutil/pac/ind/pa_cae_afu_data_creator_pavo.h"
#include "tmlutil/pac/ind/pa_cae_afu_data_pavo.h"
#include "tmlutil/pac/ind/pa_cae_afu_manager_pavo.h"
#include "tmlutil/pac/ind/pa_signal_generators.h"
#include "tmlutil/pac/ind/pa_test_print.h"

namespace {

using Rec = TML_AFU_table_func_s;
using tml::signals::Points;

using tml::store_codes::kFunctionPsd;
using tml::store_codes::kFunctionSpectrum;
using tml::store_codes::kFunctionTime;
using tml::store_codes::kRecordSpacingEven;
using tml::store_codes::kRecordSpacingUneven;

CAE_AfuData_Interface* data_interface() {
    return static_cast<CAE_AfuData_Interface*>(
        Velk::PAVO::ClassInitializer::GetUnjournalledInterface("KZOpen.CAE.AfuData"));
}

// The record data object of a generated signal, in the order: the object
// with its abscissa type, its function type, the fixed identification, the
// axis definition, the record name, the file name, the points. Without a
// result location nothing is made.
int make_afu_data(const char* file, const char* record, const Points& points, int function_type,
                  PA_xy_function_unit abscissa_unit, PA_xy_function_unit ordinate_unit, int abscissa_type,
                  Rec** out) {
    if (!out) return PA_STATUS_NULL_OBJECT;
    CAE_AfuData_Interface* data = data_interface();
    if (!data) return PA_STATUS_NULL_OBJECT;
    if (int status = PAX_AFU_MANAGER_create_afu_data(abscissa_type, out)) return status;
    Rec* o = *out;
    data->SetFunctionDataType(o, function_type);
    o->id.reference_id = 1;
    o->id.response_id = 1;
    STR_copy("x+", sizeof o->id.response, o->id.response);
    STR_copy("x+", sizeof o->id.reference, o->id.reference);
    if (int status = PAX_AFU_DATA_set_abscissa_and_ordinate_axis_definition(
            o, abscissa_unit, tml::store_codes::kFormatReal, ordinate_unit, PA_xy_function_unit_Unknown))
        return status;
    if (int status = data->SetRecordName(o, record)) return status;
    if (int status = data->SetFileName(o, file)) return status;
    return PAX_AFU_DATA_set_real_data(o, static_cast<int>(points.x.size()), points.x.data(), points.y.data());
}

// Generates, then builds: a failing generator's code is returned at once.
template <class Generate>
int create(Generate generate, const char* file, const char* record, int function_type,
           PA_xy_function_unit abscissa_unit, PA_xy_function_unit ordinate_unit, int abscissa_type, Rec** out) {
    Points points;
    if (int status = generate(points)) return status;
    return make_afu_data(file, record, points, function_type, abscissa_unit, ordinate_unit, abscissa_type, out);
}

}  // namespace

int PAX_AFU_DATA_CREATOR_get_half_sine_data(const char* file, const char* record, double A, double T, int c, int n,
                                            PA_xy_function_unit y_unit, PA_xy_function_unit x_unit, Rec** out) {
    return create([&](Points& p) { return tml::signals::HalfSine(A, T, c, n, p); }, file, record, kFunctionTime, x_unit,
                  y_unit, kRecordSpacingEven, out);
}

int PAX_AFU_DATA_CREATOR_get_haversine_data(const char* file, const char* record, double A, double T, int c, int n,
                                            PA_xy_function_unit y_unit, PA_xy_function_unit x_unit, Rec** out) {
    return create([&](Points& p) { return tml::signals::Haversine(A, T, c, n, p); }, file, record, kFunctionTime, x_unit,
                  y_unit, kRecordSpacingEven, out);
}

int PAX_AFU_DATA_CREATOR_get_triangle_data(const char* file, const char* record, double A, double T, int c,
                                           PA_xy_function_unit y_unit, PA_xy_function_unit x_unit, Rec** out) {
    return create([&](Points& p) { return tml::signals::Triangle(A, T, c, p); }, file, record, kFunctionTime, x_unit, y_unit,
                  kRecordSpacingEven, out);
}

int PAX_AFU_DATA_CREATOR_get_square_data(const char* file, const char* record, double A, double w, double T, int c,
                                         PA_xy_function_unit y_unit, PA_xy_function_unit x_unit, Rec** out) {
    return create([&](Points& p) { return tml::signals::Square(A, w, T, c, p); }, file, record, kFunctionTime, x_unit,
                  y_unit, kRecordSpacingUneven, out);
}

int PAX_AFU_DATA_CREATOR_get_ramp_data(const char* file, const char* record, double A, double w, double T,
                                       PA_xy_function_unit y_unit, PA_xy_function_unit x_unit, Rec** out) {
    return create([&](Points& p) { return tml::signals::Ramp(A, w, T, p); }, file, record, kFunctionTime, x_unit, y_unit,
                  kRecordSpacingUneven, out);
}

int PAX_AFU_DATA_CREATOR_get_random_signal_data(const char* file, const char* record, double tmin, double tmax,
                                                double dt, double A, double mean, double sd, int seed,
                                                PA_xy_function_unit y_unit, PA_xy_function_unit x_unit, Rec** out) {
    return create([&](Points& p) { return tml::signals::RandomSignal(tmin, tmax, dt, A, mean, sd, seed, p); }, file,
                  record, kFunctionTime, x_unit, y_unit, kRecordSpacingEven, out);
}

int PAX_AFU_DATA_CREATOR_get_unbalanced_force_data(const char* file, const char* record, double W, double df,
                                                   double m, double e, PA_xy_function_unit y_unit,
                                                   PA_xy_function_unit x_unit, Rec** out) {
    return create([&](Points& p) { return tml::signals::UnbalancedForce(W, df, m, e, p); }, file, record, kFunctionSpectrum,
                  x_unit, y_unit, kRecordSpacingEven, out);
}

int PAX_AFU_DATA_CREATOR_get_rectangle_data(const char* file, const char* record, double A, double w0, double w1,
                                            double w2, int c, PA_xy_function_unit y_unit, PA_xy_function_unit x_unit,
                                            Rec** out) {
    return create([&](Points& p) { return tml::signals::Rectangle(A, w0, w1, w2, c, p); }, file, record, kFunctionTime,
                  x_unit, y_unit, kRecordSpacingUneven, out);
}

int PAX_AFU_DATA_CREATOR_get_psd_excitation_data(const char* file, const char* record, double A, double rise,
                                                 double fall, double f1, double f2, double f3, double f4,
                                                 PA_xy_function_unit y_unit, Rec** out) {
    return create([&](Points& p) { return tml::signals::PsdExcitation(A, rise, fall, f1, f2, f3, f4, p); }, file,
                  record, kFunctionPsd, PA_xy_function_unit_FrequencyHz, y_unit, kRecordSpacingUneven, out);
}

void CAE_AfuDataCreator_TestPrint(void* object_reference, const char* name, int flag) {
    tml::pa::PrintTagFrame(object_reference, name, flag, "KZOpen.CAE.AfuDataCreator");
}
