// Implementations of the identification header class. An object is the
// identification part itself. Every accessor returns 3520011 for a null
// object; a getter with a null output writes nothing and returns 0; a text
// getter hands out a new copy (SM_free); a text setter refuses a null text
// (3520011, the field unchanged) and cuts a longer text at its field's size
// (4, 16 or 80 bytes) without splitting a character. Numbers are stored as
// given.
#include "kestra/memory.h"
#include "kestra/str.h"
#include "tmlutil/pac/ind/pa_binding_frame.h"
#include "tmlutil/pac/ind/pa_cae_afu_header_id_pavo.h"

namespace {

using Id = TML_AFU_record_id_s;

int get_number(const Id* o, int Id::*field, int* out) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    if (out) *out = o->*field;
    return 0;
}

int set_number(Id* o, int Id::*field, int value) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    o->*field = value;
    return 0;
}

template <int N>
int get_text(const Id* o, char (Id::*field)[N], char** out) {
    if (!o) return PA_STATUS_NULL_OBJECT;
    if (out) *out = SM_string_copy(o->*field);
    return 0;
}

template <int N>
int set_text(Id* o, char (Id::*field)[N], const char* text) {
    if (!o || !text) return PA_STATUS_NULL_OBJECT;
    STR_copy(text, N, o->*field);
    return 0;
}

}  // namespace

int PAX_AFU_HEADER_ID_dispose(Id* object) {
    if (!object) return PA_STATUS_NULL_OBJECT;
    SM_free(object);
    return 0;
}

int PAX_AFU_HEADER_ID_set_reference(Id* o, const char* v) { return set_text(o, &Id::reference, v); }
int PAX_AFU_HEADER_ID_get_reference(Id* o, char** v) { return get_text(o, &Id::reference, v); }
int PAX_AFU_HEADER_ID_set_reference_id(Id* o, int v) { return set_number(o, &Id::reference_id, v); }
int PAX_AFU_HEADER_ID_get_reference_id(Id* o, int* v) { return get_number(o, &Id::reference_id, v); }
int PAX_AFU_HEADER_ID_set_response(Id* o, const char* v) { return set_text(o, &Id::response, v); }
int PAX_AFU_HEADER_ID_get_response(Id* o, char** v) { return get_text(o, &Id::response, v); }
int PAX_AFU_HEADER_ID_set_response_id(Id* o, int v) { return set_number(o, &Id::response_id, v); }
int PAX_AFU_HEADER_ID_get_response_id(Id* o, int* v) { return get_number(o, &Id::response_id, v); }
int PAX_AFU_HEADER_ID_set_load_case(Id* o, int v) { return set_number(o, &Id::load_case, v); }
int PAX_AFU_HEADER_ID_get_load_case(Id* o, int* v) { return get_number(o, &Id::load_case, v); }
int PAX_AFU_HEADER_ID_set_version(Id* o, int v) { return set_number(o, &Id::version, v); }
int PAX_AFU_HEADER_ID_get_version(Id* o, int* v) { return get_number(o, &Id::version, v); }
int PAX_AFU_HEADER_ID_set_coordinate(Id* o, int v) { return set_number(o, &Id::coordinate, v); }
int PAX_AFU_HEADER_ID_get_coordinate(Id* o, int* v) { return get_number(o, &Id::coordinate, v); }
int PAX_AFU_HEADER_ID_set_owner(Id* o, const char* v) { return set_text(o, &Id::owner, v); }
int PAX_AFU_HEADER_ID_get_owner(Id* o, char** v) { return get_text(o, &Id::owner, v); }
int PAX_AFU_HEADER_ID_set_id_line1(Id* o, const char* v) { return set_text(o, &Id::id_line1, v); }
int PAX_AFU_HEADER_ID_get_id_line1(Id* o, char** v) { return get_text(o, &Id::id_line1, v); }
int PAX_AFU_HEADER_ID_set_id_line2(Id* o, const char* v) { return set_text(o, &Id::id_line2, v); }
int PAX_AFU_HEADER_ID_get_id_line2(Id* o, char** v) { return get_text(o, &Id::id_line2, v); }
int PAX_AFU_HEADER_ID_set_id_line3(Id* o, const char* v) { return set_text(o, &Id::id_line3, v); }
int PAX_AFU_HEADER_ID_get_id_line3(Id* o, char** v) { return get_text(o, &Id::id_line3, v); }
int PAX_AFU_HEADER_ID_set_id_line4(Id* o, const char* v) { return set_text(o, &Id::id_line4, v); }
int PAX_AFU_HEADER_ID_get_id_line4(Id* o, char** v) { return get_text(o, &Id::id_line4, v); }
