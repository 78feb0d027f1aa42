// Internal pieces of the record math: the kernels that are not exported,
// the header relabelling after a change of the physical measure, the
// data-format maps and the dimension table of the specific measures.
#pragma once
#include "plova/plova_types.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_pa_enums.h"

// The source path that exceptions of the single-record operations carry.
inline constexpr const char* kTmlMathSingleSource = "src/tmlutil/mathoperation/ind/tml_math_single";

// The output choice of an operation: 3802875 for an output type outside
// Overwrite .. OtherFile (negative values too), 3802501 for OtherFile
// without a file.
inline int TML_MATH_check_output_type(int output_type, const char* output_file) {
    if (static_cast<unsigned>(output_type) > PA_AFU_MATH_OPERATION_output_type_OtherFile)
        return TML_ERR_InvalidOutputFileType;
    if (output_type == PA_AFU_MATH_OPERATION_output_type_OtherFile && !output_file) return TML_ERR_NullValue;
    return 0;
}

// ---- kernels: in place on n points; 3802501 for a null array or n below 1 --
// re = |z|, im = 0.
int TML_MATH_data_point_absolute(int n, float* re, float* im);
// im = -im.
int TML_MATH_data_point_complex_conjugate(int n, float* re, float* im);
// re = |z|^2, im = 0.
int TML_MATH_data_point_square_magnitude(int n, float* re, float* im);
// The principal square root; points within tolerance of zero are kept.
int TML_MATH_data_point_square_root(int n, float* re, float* im);
// 1/z; complex_flag 0: a real record (im becomes 0). A value within
// tolerance of zero stops the kernel with 3802884 (earlier points are
// already changed).
int TML_MATH_data_point_inverse(int n, int complex_flag, float* re, float* im);
// The moving average over `window` points, each mean taken of the values
// as they were before the call; 3802860 for a window below 1.
int TML_MATH_data_point_moving_average(int window, int n, float* re, float* im);
// re = 1 when re > -tolerance(re), else -1.
int TML_MATH_data_point_sign(int n, float* re);

// ---- header relabelling (the header changes in place) ----------------------------
// After a derivative over time or frequency: displacement becomes velocity,
// velocity acceleration, with their units.
void TML_MATH_relabel_after_diff(TML_plova_header_s* header);
// After an integral over time or frequency: acceleration becomes velocity,
// velocity displacement, with their units. Units without a counterpart of
// their own (rev/min to rev, g to in/s or mm/s) set *scaled and the factor
// by which the caller multiplies the integrated values.
void TML_MATH_relabel_after_integrate(bool g_unit_inch_format, TML_plova_header_s* header, bool* scaled,
                                      double* factor);
// After squaring the magnitude.
void TML_MATH_relabel_after_square(TML_plova_header_s* header);
// After the square root.
void TML_MATH_relabel_after_square_root(TML_plova_header_s* header);

// Header data-type word to data format: 5, 6 give 1; 7, 8 give 2; else 0.
int TML_MATH_ask_data_format_of_type(int data_type);
// Data format to data-type word: 1 gives 5; 2 gives 7; else 2.
int TML_MATH_ask_type_of_data_format(int data_format);

// Dimension exponents (length, force, temperature) of a specific measure
// code and variant; (0, 0, 0) for codes without a dimension of their own.
struct TML_MATH_dimension_s {
    int length;
    int force;
    int temperature;
};
TML_MATH_dimension_s TML_MATH_ask_measure_dimensions(int code, int variant);

// Gives the header's record name (slot 2) a result name unique in the output
// file: through the store with the load flag, through the result-name
// registry without it (tml_math_record_io.cpp). Returns 0 or the status of
// the store's name check.
int TML_MATH_choose_result_name(const char* output_file, bool load_flag, TML_plova_header_s* header);
