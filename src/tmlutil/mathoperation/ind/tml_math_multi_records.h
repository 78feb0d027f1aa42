// Checks and kernels of the operations on several records: the two-record
// operation (tml_math_multi.cpp) and the overall operation
// (tml_math_overall.cpp). The shared pieces (record reading, unit
// conversion, measure equality, writing) are in tml_math_multi_common.cpp.
#pragma once
#include <cstddef>

#include "craka/ilibcraka.h"  // TML_UNIT_factor_s
#include "kestra/memory.h"
#include "plova/plova_types.h"

using TML_MATH_floats = Velk::Memory::SMVector<float>;

// ---- two-record kernels: the result in re1, im1; 3802501 for a null array or n below 1
int TML_MATH_data_point_add(int n, float* re1, float* im1, const float* re2, const float* im2);
int TML_MATH_data_point_subtract(int n, float* re1, float* im1, const float* re2, const float* im2);
int TML_MATH_data_point_multiply(int n, float* re1, float* im1, const float* re2, const float* im2);
// First times the conjugate of the second.
int TML_MATH_data_point_conjugate_multiply(int n, float* re1, float* im1, const float* re2, const float* im2);
// The quotient formed in double and rounded once; a divisor of exactly zero
// gives 0.
int TML_MATH_data_point_divide(int n, float* re1, float* im1, const float* re2, const float* im2);

// ---- overall kernels over `count` records of n points: *out receives a new
// array (SM_free); 3802501 for count or n below 1 or a null pointer --------------
// Running minimum / maximum from record 0, replaced only by a strictly
// smaller / larger value (ties keep the earlier record).
int TML_MATH_data_point_min_value(int count, int n, const float* const* values, float** out);
int TML_MATH_data_point_max_value(int count, int n, const float* const* values, float** out);
// Float sum in record order, divided by the count as float.
int TML_MATH_data_point_mean_value(int count, int n, const float* const* values, float** out);
int TML_MATH_data_point_sum_value(int count, int n, const float* const* values, float** out);
// The complex value of strictly smallest / largest re^2 + im^2 (float).
int TML_MATH_data_point_min_magnitude(int count, int n, const float* const* re, const float* const* im, float** out_re,
                                      float** out_im);
int TML_MATH_data_point_max_magnitude(int count, int n, const float* const* re, const float* const* im, float** out_re,
                                      float** out_im);

// ---- checks ------------------------------------------------------------------------
// Record i (from 1) against record 0: the same point count and spacing, and
// abscissas that agree after conversion into record 0's abscissa unit.
// 3802881 for count below 2, 3802501 for null arrays, 3802852 for a
// mismatch, or a store status.
int TML_MATH_check_abscissa_data_points(int count, const char* const* files, const int* records);
// The checks of the two-record operation (3802881, 3802880, 3802851,
// 3802853, 3802852 or a store status).
int TML_MATH_check_multi_records(int operation, const char* file1, int record1, const char* file2, int record2);
// The checks of the overall operation.
int TML_MATH_check_overall_records(int count, const char* const* files, const int* records);

// ---- measures of products and quotients -------------------------------------------------
// The result header `a` (the first record's) of a product with the record of
// header `b`, or of a quotient by it.
void TML_MATH_set_multiply_result_measure(TML_plova_header_s* a, const TML_plova_header_s* b);
void TML_MATH_set_divide_result_measure(TML_plova_header_s* a, const TML_plova_header_s* b);

// ---- shared pieces (tml_math_multi_common.cpp) -----------------------------------------
// One record as the store gives it.
struct TML_MATH_stored_record_s {
    TML_plova_header_s header;
    float* x = nullptr;
    float* y = nullptr;
    int count = 0;
    int format = 0;
    TML_MATH_stored_record_s();
    ~TML_MATH_stored_record_s();
    TML_MATH_stored_record_s(const TML_MATH_stored_record_s&) = delete;
    TML_MATH_stored_record_s& operator=(const TML_MATH_stored_record_s&) = delete;
};
int TML_MATH_read_stored_header(const char* file, int index, TML_plova_header_s* header);
int TML_MATH_read_stored_record(const char* file, int index, TML_MATH_stored_record_s* record);
// Real and imaginary parts of the first n values of a stored record.
void TML_MATH_ask_value_form(const TML_MATH_stored_record_s& r, int n, TML_MATH_floats* re, TML_MATH_floats* im);
// Converts values of `from`'s ordinate units into `to`'s (numerator over
// denominator, squared by `to`'s variants); the offset goes to the real
// parts (or magnitudes) only.
void TML_MATH_convert_to_units_of(const TML_plova_header_s& from, const TML_plova_header_s& to, TML_MATH_floats* re,
                                  TML_MATH_floats* im);
// The factor of that conversion, and its application to n values: every
// real part v becomes scale v + offset, every imaginary part scale v (also
// for the factor (1, 0), which turns a real part -0 into +0).
TML_UNIT_factor_s TML_MATH_ordinate_factor(const TML_plova_header_s& from, const TML_plova_header_s& to);
inline void TML_MATH_convert_values(const TML_UNIT_factor_s& f, std::size_t n, float* re, float* im) {
    // An offset moves values, not their imaginary parts.
    for (std::size_t i = 0; i < n; ++i) re[i] = f.scale * re[i] + f.offset;
    for (std::size_t i = 0; i < n; ++i) im[i] = f.scale * im[i];
}
// Packs real and imaginary parts into a data format's stored layout.
TML_MATH_floats TML_MATH_pack_values(int format, const TML_MATH_floats& re, const TML_MATH_floats& im);
// Writes the result as the math operations do (Overwrite replaces `index`,
// anything else appends, creating a missing file); with `load` the store
// checks the name and the load-file notification follows a success.
int TML_MATH_write_operation_result(const char* output_file, int index, int output_type, TML_plova_header_s* header,
                                    const float* x, const TML_MATH_floats& values, int count, int format, bool load);
int TML_MATH_write_operation_result(const char* output_file, int index, int output_type, TML_plova_header_s* header,
                                    const float* x, const float* values, int count, int format, bool load);
// Two measure groups are equal: the same code and, for a general measure
// (1), the same exponents, for a specific one (above 1), the same variant.
bool TML_MATH_is_same_measure(const TML_plova_measure_group_s& a, const TML_plova_measure_group_s& b);
