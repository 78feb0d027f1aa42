// Implementations of the record data class. An object is the working record
// (TML_AFU_table_func_s) itself. A null object, a null input text or array and
// a null header object give 3520011; even-spacing data asked of or given to a
// record that is not evenly spaced give 3520022. Points are held in single
// precision.
//
// The data setters build their new arrays before they touch the record, so a
// refused or failed call leaves the object as it was; a negative count is
// refused (3520011); a real-data setter that changes the point count releases
// a second ordinate array left from complex data, which would no longer hold
// count values.
#include <memory>
#include <new>

#include "kestra/error.h"
#include "kestra/memory.h"
#include "kestra/str.h"
#include "plova/plova.h"
#include "tmlutil/no/ind/tml_store_codes.h"
#include "tmlutil/pac/ind/pa_binding_frame.h"
#include "tmlutil/pac/ind/pa_cae_afu_data_pavo.h"
#include "tmlutil/tml_pa_objects.h"
#include "tmlutil/tml_pa_units.h"

namespace {

using Rec = TML_AFU_table_func_s;
constexpr int kFileNameCharacters = 1156;

// A float array from SM_alloc, freed unless released.
struct FloatArray {
    float* p = nullptr;
    ~FloatArray() { SM_free(p); }
    float* release() {
        float* r = p;
        p = nullptr;
        return r;
    }
};

// Narrows n doubles into a new float array; false when memory is out.
bool narrow(const double* values, int n, FloatArray& out) {
    if (n == 0) return true;
    try {
        out.p = static_cast<float*>(SM_alloc(sizeof(float) * static_cast<std::size_t>(n)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int i = 0; i < n; ++i) out.p[i] = static_cast<float>(values[i]);
    return true;
}

// The abscissa of an even spacing, in single precision step by step:
// float(i) * float(dx), rounded, plus float(x0), rounded.
bool generate(int n, double x0, double dx, FloatArray& out) {
    if (n == 0) return true;
    try {
        out.p = static_cast<float*>(SM_alloc(sizeof(float) * static_cast<std::size_t>(n)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const float fx0 = static_cast<float>(x0);
    const float fdx = static_cast<float>(dx);
    for (int i = 0; i < n; ++i) {
        float product = static_cast<float>(i) * fdx;
        out.p[i] = product + fx0;
    }
    return true;
}

void replace(float*& slot, FloatArray& with) {
    SM_free(slot);
    slot = with.release();
}

// Hands out n floats widened to doubles; false when memory is out.
bool widen(const float* values, int n, double** out) {
    try {
        *out = static_cast<double*>(SM_alloc(sizeof(double) * static_cast<std::size_t>(n)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int i = 0; i < n; ++i) (*out)[i] = values[i];
    return true;
}

// Stores the new arrays (x, y, and the second ordinate when `z` is given)
// with the count; a second ordinate left from earlier complex data stays only
// while the count is unchanged.
void store_points(Rec* o, int n, FloatArray& x, FloatArray& y, FloatArray* z) {
    TML_AFU_record_data_point_s& p = o->data_points;
    if (z) {
        replace(p.imaginary, *z);
    } else if (p.imaginary && n != p.count) {
        SM_free(p.imaginary);
        p.imaginary = nullptr;
    }
    replace(p.x, x);
    replace(p.y, y);
    p.count = n;
}

template <class Part>
int get_part(const Part& part, Part** out, int (*make)(Part**), void (*copy)(const Part*, Part*)) {
    Part* made = nullptr;
    int status = make(&made);
    if (status != 0) return status;
    copy(&part, made);
    *out = made;
    return 0;
}

}  // namespace

int PAX_AFU_DATA_dispose(Rec* o) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    TML_free_table_func_data(o);
    SM_free(o);
    return 0;
}

int PAX_AFU_DATA_set_file_name(Rec* o, const char* name) {
    if (!o || !name) return PA_STATUS_NULL_OBJECT;
    STR_copy_nchars(name, TML_AFU_FILE_NAME_SIZE, kFileNameCharacters, o->afu_file);
    return 0;
}

int PAX_AFU_DATA_get_file_name(Rec* o, char** out) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    if (out) *out = SM_string_copy(o->afu_file);
    return 0;
}

int PAX_AFU_DATA_set_record_name(Rec* o, const char* name) {
    if (!o || !name) return PA_STATUS_NULL_OBJECT;
    STR_copy(name, TML_AFU_RECORD_NAME_SIZE, o->record_name);
    return 0;
}

int PAX_AFU_DATA_get_record_name(Rec* o, char** out) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    if (out) *out = SM_string_copy(o->record_name);
    return 0;
}

int PAX_AFU_DATA_set_abscissa_and_ordinate_axis_definition(Rec* o, PA_xy_function_unit x_unit, int ordinate_type,
                                                           PA_xy_function_unit y_unit,
                                                           PA_xy_function_unit denominator_unit) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    PAUTL_AFU_DATA_convert_from_pa_unit(x_unit, &o->unit.abscissa_measure, &o->unit.abscissa_unit);
    o->ordinate.data_format = ordinate_type;
    PAUTL_AFU_DATA_convert_from_pa_unit(y_unit, &o->unit.ordinate_measure, &o->unit.ordinate_unit);
    PAUTL_AFU_DATA_convert_from_pa_unit(denominator_unit, &o->unit.denominator_measure, &o->unit.denominator_unit);
    return 0;
}

int PAX_AFU_DATA_get_abscissa_and_ordinate_axis_definition(Rec* o, int* abscissa_type, PA_xy_function_unit* x_unit,
                                                           int* ordinate_type, PA_xy_function_unit* y_unit,
                                                           PA_xy_function_unit* denominator_unit) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    if (abscissa_type) *abscissa_type = o->abscissa.spacing;
    PAUTL_AFU_DATA_convert_to_pa_unit(o->unit.abscissa_measure, o->unit.abscissa_unit, x_unit);
    if (ordinate_type) *ordinate_type = o->ordinate.data_format;
    PAUTL_AFU_DATA_convert_to_pa_unit(o->unit.ordinate_measure, o->unit.ordinate_unit, y_unit);
    PAUTL_AFU_DATA_convert_to_pa_unit(o->unit.denominator_measure, o->unit.denominator_unit, denominator_unit);
    return 0;
}

int PAX_AFU_DATA_get_even_data(Rec* o, double* x_minimum, double* x_increment, int* count) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    if (o->abscissa.spacing != tml::store_codes::kRecordSpacingEven) return PA_STATUS_NOT_EVEN_SPACING;
    if (x_minimum) *x_minimum = o->even.start;
    if (x_increment) *x_increment = o->even.increment;
    if (count) *count = o->even.count;
    return 0;
}

int PAX_AFU_DATA_set_real_data1(Rec* o, int n, double x_minimum, double x_increment, const double* y) {
    if (!o || !y || n < 0) return PA_STATUS_NULL_OBJECT;
    if (o->abscissa.spacing != tml::store_codes::kRecordSpacingEven) return PA_STATUS_NOT_EVEN_SPACING;
    FloatArray fx, fy;
    if (!generate(n, x_minimum, x_increment, fx) || !narrow(y, n, fy)) return KESTRA_ERR_NO_MEMORY;
    o->even.start = x_minimum;
    o->even.increment = x_increment;
    o->even.count = n;
    store_points(o, n, fx, fy, nullptr);
    return 0;
}

int PAX_AFU_DATA_set_real_data(Rec* o, int n, const double* x, const double* y) {
    if (!o || !x || !y || n < 0) return PA_STATUS_NULL_OBJECT;
    FloatArray fx, fy;
    if (!narrow(x, n, fx) || !narrow(y, n, fy)) return KESTRA_ERR_NO_MEMORY;
    store_points(o, n, fx, fy, nullptr);
    return 0;
}

int PAX_AFU_DATA_get_real_data(Rec* o, int* count, double** x, double** y) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    if (!count || !x || !y) return 0;
    *count = 0;
    *x = nullptr;
    *y = nullptr;
    const TML_AFU_record_data_point_s& p = o->data_points;
    if (!p.x || !p.y) return 0;
    *count = p.count;
    if (p.count <= 0) return 0;
    double* wx = nullptr;
    double* wy = nullptr;
    if (!widen(p.x, p.count, &wx) || !widen(p.y, p.count, &wy)) {
        SM_free(wx);
        *count = 0;
        return KESTRA_ERR_NO_MEMORY;
    }
    *x = wx;
    *y = wy;
    return 0;
}

int PAX_AFU_DATA_set_complex_data1(Rec* o, int n, double x_minimum, double x_increment, const double* y,
                                   const double* z) {
    if (!o || !y || !z || n < 0) return PA_STATUS_NULL_OBJECT;
    if (o->abscissa.spacing != tml::store_codes::kRecordSpacingEven) return PA_STATUS_NOT_EVEN_SPACING;
    FloatArray fx, fy, fz;
    if (!generate(n, x_minimum, x_increment, fx) || !narrow(y, n, fy) || !narrow(z, n, fz))
        return KESTRA_ERR_NO_MEMORY;
    o->even.start = x_minimum;
    o->even.increment = x_increment;
    o->even.count = n;
    store_points(o, n, fx, fy, &fz);
    return 0;
}

int PAX_AFU_DATA_set_complex_data(Rec* o, int n, const double* x, const double* y, const double* z) {
    if (!o || !x || !y || !z || n < 0) return PA_STATUS_NULL_OBJECT;
    FloatArray fx, fy, fz;
    if (!narrow(x, n, fx) || !narrow(y, n, fy) || !narrow(z, n, fz)) return KESTRA_ERR_NO_MEMORY;
    store_points(o, n, fx, fy, &fz);
    return 0;
}

int PAX_AFU_DATA_get_complex_data(Rec* o, int* count, double** x, double** y, double** z) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    if (!count || !x || !y || !z) return 0;
    *count = 0;
    *x = *y = *z = nullptr;
    const TML_AFU_record_data_point_s& p = o->data_points;
    if (!p.x || !p.y || !p.imaginary) return 0;
    *count = p.count;
    if (p.count < 1) return 0;
    double* wx = nullptr;
    double* wy = nullptr;
    double* wz = nullptr;
    if (!widen(p.x, p.count, &wx) || !widen(p.y, p.count, &wy) || !widen(p.imaginary, p.count, &wz)) {
        SM_free(wx);
        SM_free(wy);
        *count = 0;
        return KESTRA_ERR_NO_MEMORY;
    }
    *x = wx;
    *y = wy;
    *z = wz;
    return 0;
}

int PAX_AFU_DATA_set_function_data_type(Rec* o, int type) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    o->function_type = type;
    return 0;
}

int PAX_AFU_DATA_get_function_data_type(Rec* o, int* type) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    if (type) *type = o->function_type;
    return 0;
}

int PAX_AFU_DATA_set_afu_header_id(Rec* o, TML_AFU_record_id_s* part) {
    if (!o || !part) return PA_STATUS_NULL_OBJECT;
    TML_AFU_CopyRecordIdData(part, &o->id);
    return 0;
}

int PAX_AFU_DATA_get_afu_header_id(Rec* o, TML_AFU_record_id_s** out) {
    if (!o || !out) return PA_STATUS_NULL_OBJECT;
    return get_part(o->id, out, PAUTL_AFU_HEADER_ID__new, TML_AFU_CopyRecordIdData);
}

int PAX_AFU_DATA_set_afu_abscissa_header_info(Rec* o, TML_AFU_record_abs_s* part) {
    if (!o || !part) return PA_STATUS_NULL_OBJECT;
    TML_AFU_CopyRecordAbsData(part, &o->abscissa);
    return 0;
}

int PAX_AFU_DATA_get_afu_abscissa_header_info(Rec* o, TML_AFU_record_abs_s** out) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    if (!out) return 0;
    return get_part(o->abscissa, out, PAUTL_AFU_ABSCISSA_HEADER_INFO__new, TML_AFU_CopyRecordAbsData);
}

int PAX_AFU_DATA_set_afu_ordinate_header_info(Rec* o, TML_AFU_record_ord_s* part) {
    if (!o || !part) return PA_STATUS_NULL_OBJECT;
    TML_AFU_CopyRecordOrdData(part, &o->ordinate);
    return 0;
}

int PAX_AFU_DATA_get_afu_ordinate_header_info(Rec* o, TML_AFU_record_ord_s** out) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    if (!out) return 0;
    return get_part(o->ordinate, out, PAUTL_AFU_ORDINATE_HEADER_INFO__new, TML_AFU_CopyRecordOrdData);
}

int PAX_AFU_DATA_set_afu_z_header_info(Rec* o, TML_AFU_record_z_s* part) {
    if (!o || !part) return PA_STATUS_NULL_OBJECT;
    TML_AFU_CopyRecordZData(part, &o->z);
    return 0;
}

int PAX_AFU_DATA_get_afu_z_header_info(Rec* o, TML_AFU_record_z_s** out) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    if (!out) return 0;
    return get_part(o->z, out, PAUTL_AFU_Z_HEADER_INFO__new, TML_AFU_CopyRecordZData);
}

int PAX_AFU_DATA_set_interpolation(Rec* o, int value) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    o->options.interpolation =
        PAUTL_AFU_DATA_convert_to_afu_interpolation(static_cast<PA_AFU_DATA_interpolation_type>(value));
    return 0;
}

int PAX_AFU_DATA_get_interpolation(Rec* o, int* value) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    if (value) *value = PAUTL_AFU_DATA_convert_to_pa_interpolation(o->options.interpolation);
    return 0;
}

int PAX_AFU_DATA_set_extrapolation(Rec* o, int value) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    o->options.extrapolation =
        PAUTL_AFU_DATA_convert_to_afu_extrapolation(static_cast<PA_AFU_DATA_extrapolation_type>(value));
    return 0;
}

int PAX_AFU_DATA_get_extrapolation(Rec* o, int* value) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    if (value) *value = PAUTL_AFU_DATA_convert_to_pa_extrapolation(o->options.extrapolation);
    return 0;
}
