// The record structures: the store's record and its parts (declared by the
// store, plova/plova_types.h), the working record of the record manager and
// of the automation objects, the record information of the listings, and the
// functions on their parts and values.
#pragma once
#include "craka/ilibcraka.h"  // TML_UNIT_factor_s
#include "plova/plova_types.h"
#include "tmlutil/tml_export.h"

// An evenly spaced abscissa.
struct TML_AFU_even_data_s {
    double start;
    double increment;
    int count;
};

// The working record: a record without user and measure parts.
struct TML_AFU_table_func_s {
    char afu_file[TML_AFU_FILE_NAME_SIZE];  // at most 1156 characters
    char record_name[TML_AFU_RECORD_NAME_SIZE];
    int function_type;
    TML_AFU_even_data_s even;
    TML_AFU_unit_type_s unit;
    TML_AFU_record_id_s id;
    TML_AFU_record_abs_s abscissa;
    TML_AFU_record_ord_s ordinate;
    TML_AFU_record_z_s z;
    TML_AFU_record_data_point_s data_points;
    TML_AFU_record_data_options_t options;
    TML_AFU_record_special_s special;
};

// The information of one record for the listings. The fourteen texts are
// owned (SM_free); TML_AFU_free_record_info frees them.
struct TML_plova_data_info_s {
    char* record_name;
    char* time_stamp;
    char* abscissa_measure;
    char* abscissa_unit;
    char* abscissa_axis_label;
    char* abscissa_unit_label;
    char* ordinate_measure;
    char* ordinate_unit;
    char* ordinate_axis_label;
    char* ordinate_unit_label;
    char* id_line1;
    char* id_line2;
    char* id_line3;
    char* id_line4;
    int function_type;
    int spacing;  // as the store header holds it: 1 even, 0 uneven
    int data_format;
    int version;
    int point_count;
    double user_values[4];
    double z_general;
    double z_rpm;
    double z_time;
    double z_order;
    TML_AFU_record_special_s special;
};

extern "C" {

// ---- record parts (through the store) ----------------------------------------
// The initialisers give empty texts, zero numbers, scales of 1, even spacing,
// real data, linear interpolation and extrapolation and no values; the copies
// are deep (a copied data-point part gets new arrays; the target's own are
// not freed first).
// Initialises a whole store record, every part of it.
TMLUTIL_API void TML_AFU_init_record_data(TML_AFU_record_data_s* record);
// Copies a whole store record (its value arrays duplicated).
TMLUTIL_API void TML_AFU_copy_record_data(const TML_AFU_record_data_s* source, TML_AFU_record_data_s* target);
// Frees a store record's value arrays; the structure stays with its owner.
TMLUTIL_API void TML_AFU_free_record_data(TML_AFU_record_data_s* record);
// Initialises the header part (file name, record name, function type).
TMLUTIL_API void TML_AFU_init_record_header(TML_AFU_record_header_s* header);
// Copies the header part.
TMLUTIL_API void TML_AFU_copy_record_header(const TML_AFU_record_header_s* source, TML_AFU_record_header_s* target);
// Initialises the unit part (measure and unit of abscissa, ordinate, denominator).
TMLUTIL_API void TML_AFU_init_unit_type(TML_AFU_unit_type_s* unit);
// Copies the unit part.
TMLUTIL_API void TML_AFU_copy_unit_type(const TML_AFU_unit_type_s* source, TML_AFU_unit_type_s* target);
// Initialises the identification part.
TMLUTIL_API void TML_AFU_init_record_id_data(TML_AFU_record_id_s* id);
// Copies the identification part.
TMLUTIL_API void TML_AFU_copy_record_id_data(const TML_AFU_record_id_s* source, TML_AFU_record_id_s* target);
// Initialises the abscissa part.
TMLUTIL_API void TML_AFU_init_record_abs_data(TML_AFU_record_abs_s* abscissa);
// Copies the abscissa part.
TMLUTIL_API void TML_AFU_copy_record_abs_data(const TML_AFU_record_abs_s* source, TML_AFU_record_abs_s* target);
// Initialises the ordinate part.
TMLUTIL_API void TML_AFU_init_record_ord_data(TML_AFU_record_ord_s* ordinate);
// Copies the ordinate part.
TMLUTIL_API void TML_AFU_copy_record_ord_data(const TML_AFU_record_ord_s* source, TML_AFU_record_ord_s* target);
// Initialises the z part.
TMLUTIL_API void TML_AFU_init_record_z_data(TML_AFU_record_z_s* z);
// Copies the z part.
TMLUTIL_API void TML_AFU_copy_record_z_data(const TML_AFU_record_z_s* source, TML_AFU_record_z_s* target);
// Initialises the user part (the four user values).
TMLUTIL_API void TML_AFU_init_record_user_data(TML_AFU_record_user_s* user);
// Copies the user part.
TMLUTIL_API void TML_AFU_copy_record_user_data(const TML_AFU_record_user_s* source, TML_AFU_record_user_s* target);
// Initialises the measure part (words carried into the store header).
TMLUTIL_API void TML_AFU_init_record_measure_data(TML_AFU_record_measure_s* measure);
// Copies the measure part.
TMLUTIL_API void TML_AFU_copy_record_measure_data(const TML_AFU_record_measure_s* source,
                                                  TML_AFU_record_measure_s* target);
// Initialises the data-point part: count 0, no arrays.
TMLUTIL_API void TML_AFU_init_record_data_point(TML_AFU_record_data_point_s* points);
// Copies the data-point part, duplicating the arrays (the target's own
// arrays are not freed).
TMLUTIL_API void TML_AFU_copy_record_data_point(const TML_AFU_record_data_point_s* source,
                                                TML_AFU_record_data_point_s* target);
// Frees the three arrays of the data-point part; the count becomes 0.
TMLUTIL_API void TML_AFU_free_record_data_point(TML_AFU_record_data_point_s* points);
// Initialises the measure groups and units of a record (TML_AFU_get_data_unit).
TMLUTIL_API void TML_AFU_init_plova_unit(TML_plova_data_unit_s* unit);

// ---- working record and record information ------------------------------------
// Empty names, function type 0, initialised parts and options, even data
// start 0, increment 0.01, 1024 points. Null does nothing.
TMLUTIL_API void TML_init_table_func_data(TML_AFU_table_func_s* record);
// Start 0, increment 0.01, 1024 points. Null does nothing.
TMLUTIL_API void TML_AFU_init_even_data(TML_AFU_even_data_s* even);
// Copies the even spacing; nothing when either is null.
TMLUTIL_API void TML_AFU_copy_even_data(const TML_AFU_even_data_s* source, TML_AFU_even_data_s* target);
// Copies everything but the options and the special part (the value arrays
// are duplicated); nothing when either is null.
TMLUTIL_API void TML_copy_table_func_data(const TML_AFU_table_func_s* source, TML_AFU_table_func_s* target);
// Frees the value arrays; the structure stays with its owner.
TMLUTIL_API void TML_free_table_func_data(TML_AFU_table_func_s* record);
// No texts, every number 0 but the spacing (1, even), an initialised
// special part. Null does nothing.
TMLUTIL_API void TML_AFU_init_record_info(TML_plova_data_info_s* info);
// Frees the fourteen texts and initialises the information again.
TMLUTIL_API void TML_AFU_free_record_info(TML_plova_data_info_s* info);

// ---- value functions -------------------------------------------------------------
// True when no value is below 0 (false for a null array).
TMLUTIL_API bool TML_AFU_data_is_magnitude(int n, const double* values);
// True when the values never decrease (false for a null array): a test of
// ascending order, not of uneven spacing.
TMLUTIL_API bool TML_AFU_data_is_uneven(int n, const double* values);
// Whether the extrapolation is one of those allowed with the interpolation
// (TML_AFU_ask_allowed_extrapolations): Linear always, Parabolic with Akima72.
TMLUTIL_API bool TML_AFU_is_valid_extrapolation(TML_AFU_data_Interpolation_t interpolation,
                                                TML_AFU_data_Extrapolation_t extrapolation);
// A new array of n values scale * x + offset (null for n below 1 or null x).
TMLUTIL_API float* TML_AFU_convert_abscissa_unit_data(const TML_UNIT_factor_s* factor, int n, const float* x);
// A new array of the ordinate in `to_format` (n pairs for formats 1 and 2, n
// values otherwise), converted with the factor.
TMLUTIL_API float* TML_AFU_convert_ordinate_unit_data(const TML_UNIT_factor_s* factor, int from_format,
                                                      int to_format, int n, const float* y);
// Mode 1: magnitude and phase to real and imaginary; mode 2 the reverse; in
// place. 3803501 for null points, else 0.
TMLUTIL_API int TML_AFU_convert_complex_data(int mode, TML_AFU_record_data_point_s* points);
// One part (0 real, 1 imaginary, 2 magnitude, 3 phase in degrees) of a value
// (x, y) of a data format (0 real, 1 real and imaginary, 2 magnitude and
// phase in degrees).
TMLUTIL_API float TML_MATH_ask_complex_value_part(int format, int part, float x, float y);
// The part of n values of a and b (b may be null: zeros) into out.
TMLUTIL_API void TML_MATH_ask_complex_data(int format, int part, int n, const float* a, const float* b, float* out);

}  // extern "C"

// The extrapolations allowed with an interpolation: the list {Linear,
// Parabolic}, of which `count` entries count (2 for Akima72, else 1).
TMLUTIL_API const TML_AFU_data_Extrapolation_t* TML_AFU_ask_allowed_extrapolations(
    TML_AFU_data_Interpolation_t interpolation, int& count);
