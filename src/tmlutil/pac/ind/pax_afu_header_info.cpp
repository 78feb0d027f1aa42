// Implementations of the abscissa, ordinate and z header classes. An object
// is the record part itself; every accessor returns 3520011 for a null object
// and 0 otherwise. A getter with a null output writes nothing; a text getter
// hands out a new copy (SM_free); a text setter keeps at most 20 bytes and
// empties the label for a null text. Values are stored as given.
#include "kestra/memory.h"
#include "kestra/str.h"
#include "tmlutil/pac/ind/pa_binding_frame.h"
#include "tmlutil/pac/ind/pa_cae_afu_abscissa_header_info_pavo.h"
#include "tmlutil/pac/ind/pa_cae_afu_ordinate_header_info_pavo.h"
#include "tmlutil/pac/ind/pa_cae_afu_zheader_info_pavo.h"
#include "tmlutil/tml_pa_units.h"

namespace {

template <class Part, class Value>
int get_field(const Part* object, Value Part::*field, Value* out) {
    if (!object) return PA_STATUS_NULL_OBJECT;
    if (out) *out = object->*field;
    return 0;
}

template <class Part, class Value>
int set_field(Part* object, Value Part::*field, Value value) {
    if (!object) return PA_STATUS_NULL_OBJECT;
    object->*field = value;
    return 0;
}

template <class Part>
int get_label(const Part* object, char (Part::*field)[TML_AFU_LABEL_SIZE], char** out) {
    if (!object) return PA_STATUS_NULL_OBJECT;
    if (out) *out = SM_string_copy(object->*field);
    return 0;
}

template <class Part>
int set_label(Part* object, char (Part::*field)[TML_AFU_LABEL_SIZE], const char* text) {
    if (!object) return PA_STATUS_NULL_OBJECT;
    if (!text) (object->*field)[0] = '\0';
    else STR_copy(text, TML_AFU_LABEL_SIZE, object->*field);
    return 0;
}

int dispose(void* object) {
    if (!object) return PA_STATUS_NULL_OBJECT;
    SM_free(object);
    return 0;
}

using Abs = TML_AFU_record_abs_s;
using Ord = TML_AFU_record_ord_s;
using Z = TML_AFU_record_z_s;

}  // namespace

// ---- KZOpen.CAE.AfuAbscissaHeaderInfo ----
int PAX_AFU_ABSCISSA_HEADER_INFO_dispose(Abs* object) { return dispose(object); }
int PAX_AFU_ABSCISSA_HEADER_INFO_set_spacing(Abs* o, int v) { return set_field(o, &Abs::spacing, v); }
int PAX_AFU_ABSCISSA_HEADER_INFO_get_spacing(Abs* o, int* v) { return get_field(o, &Abs::spacing, v); }
int PAX_AFU_ABSCISSA_HEADER_INFO_set_axis_label(Abs* o, const char* v) { return set_label(o, &Abs::axis_label, v); }
int PAX_AFU_ABSCISSA_HEADER_INFO_get_axis_label(Abs* o, char** v) { return get_label(o, &Abs::axis_label, v); }
int PAX_AFU_ABSCISSA_HEADER_INFO_set_unit_label(Abs* o, const char* v) { return set_label(o, &Abs::unit_label, v); }
int PAX_AFU_ABSCISSA_HEADER_INFO_get_unit_label(Abs* o, char** v) { return get_label(o, &Abs::unit_label, v); }
int PAX_AFU_ABSCISSA_HEADER_INFO_set_real_offset(Abs* o, double v) { return set_field(o, &Abs::real_offset, v); }
int PAX_AFU_ABSCISSA_HEADER_INFO_get_real_offset(Abs* o, double* v) { return get_field(o, &Abs::real_offset, v); }
int PAX_AFU_ABSCISSA_HEADER_INFO_set_real_scale(Abs* o, double v) { return set_field(o, &Abs::real_scale, v); }
int PAX_AFU_ABSCISSA_HEADER_INFO_get_real_scale(Abs* o, double* v) { return get_field(o, &Abs::real_scale, v); }

// ---- KZOpen.CAE.AfuOrdinateHeaderInfo ----
int PAX_AFU_ORDINATE_HEADER_INFO_dispose(Ord* object) { return dispose(object); }
int PAX_AFU_ORDINATE_HEADER_INFO_set_data_format(Ord* o, int v) { return set_field(o, &Ord::data_format, v); }
int PAX_AFU_ORDINATE_HEADER_INFO_get_data_format(Ord* o, int* v) { return get_field(o, &Ord::data_format, v); }
int PAX_AFU_ORDINATE_HEADER_INFO_set_real_offset(Ord* o, double v) { return set_field(o, &Ord::real_offset, v); }
int PAX_AFU_ORDINATE_HEADER_INFO_get_real_offset(Ord* o, double* v) { return get_field(o, &Ord::real_offset, v); }
int PAX_AFU_ORDINATE_HEADER_INFO_set_imaginary_offset(Ord* o, double v) {
    return set_field(o, &Ord::imaginary_offset, v);
}
int PAX_AFU_ORDINATE_HEADER_INFO_get_imaginary_offset(Ord* o, double* v) {
    return get_field(o, &Ord::imaginary_offset, v);
}
int PAX_AFU_ORDINATE_HEADER_INFO_set_real_scale(Ord* o, double v) { return set_field(o, &Ord::real_scale, v); }
int PAX_AFU_ORDINATE_HEADER_INFO_get_real_scale(Ord* o, double* v) { return get_field(o, &Ord::real_scale, v); }
int PAX_AFU_ORDINATE_HEADER_INFO_set_imaginary_scale(Ord* o, double v) {
    return set_field(o, &Ord::imaginary_scale, v);
}
int PAX_AFU_ORDINATE_HEADER_INFO_get_imaginary_scale(Ord* o, double* v) {
    return get_field(o, &Ord::imaginary_scale, v);
}
int PAX_AFU_ORDINATE_HEADER_INFO_set_damping(Ord* o, double v) { return set_field(o, &Ord::damping, v); }
int PAX_AFU_ORDINATE_HEADER_INFO_get_damping(Ord* o, double* v) { return get_field(o, &Ord::damping, v); }
int PAX_AFU_ORDINATE_HEADER_INFO_set_axis_label(Ord* o, const char* v) { return set_label(o, &Ord::axis_label, v); }
int PAX_AFU_ORDINATE_HEADER_INFO_get_axis_label(Ord* o, char** v) { return get_label(o, &Ord::axis_label, v); }
int PAX_AFU_ORDINATE_HEADER_INFO_set_unit_label(Ord* o, const char* v) { return set_label(o, &Ord::unit_label, v); }
int PAX_AFU_ORDINATE_HEADER_INFO_get_unit_label(Ord* o, char** v) { return get_label(o, &Ord::unit_label, v); }

// ---- KZOpen.CAE.AfuZHeaderInfo ----
int PAX_AFU_Z_HEADER_INFO_dispose(Z* object) { return dispose(object); }

// The z axis speaks of one automation unit; the part keeps a measure and a
// unit. A unit whose measure AFU files cannot hold leaves measure 0 and unit
// 0 (with a note).
int PAX_AFU_Z_HEADER_INFO_set_unit(Z* o, PA_xy_function_unit v) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    int measure = 0;
    int unit = 0;
    PAUTL_AFU_DATA_convert_from_pa_unit(v, &measure, &unit);
    o->measure = measure;
    o->unit = unit;
    return 0;
}

int PAX_AFU_Z_HEADER_INFO_get_unit(Z* o, PA_xy_function_unit* v) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    if (v) PAUTL_AFU_DATA_convert_to_pa_unit(o->measure, o->unit, v);
    return 0;
}

int PAX_AFU_Z_HEADER_INFO_set_general_value(Z* o, double v) { return set_field(o, &Z::general_value, v); }
int PAX_AFU_Z_HEADER_INFO_get_general_value(Z* o, double* v) { return get_field(o, &Z::general_value, v); }
int PAX_AFU_Z_HEADER_INFO_set_rpm_value(Z* o, double v) { return set_field(o, &Z::rpm_value, v); }
int PAX_AFU_Z_HEADER_INFO_get_rpm_value(Z* o, double* v) { return get_field(o, &Z::rpm_value, v); }
int PAX_AFU_Z_HEADER_INFO_set_time_value(Z* o, double v) { return set_field(o, &Z::time_value, v); }
int PAX_AFU_Z_HEADER_INFO_get_time_value(Z* o, double* v) { return get_field(o, &Z::time_value, v); }
int PAX_AFU_Z_HEADER_INFO_set_order_value(Z* o, double v) { return set_field(o, &Z::order_value, v); }
int PAX_AFU_Z_HEADER_INFO_get_order_value(Z* o, double* v) { return get_field(o, &Z::order_value, v); }
