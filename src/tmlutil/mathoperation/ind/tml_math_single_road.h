// The road that every single-record math operation follows after its own
// checks: the working set of one operation, the checks every operation makes
// before it touches a file, and the read, compute and save of the record
// (tml_math_record_io.h). Used by the element-wise operations
// (tml_math_single.cpp) and the operations built beside them.
#pragma once
#include "kestra/cfi.h"
#include "kestra/error.h"
#include "kestra/memory.h"
#include "plova/plova.h"
#include "tml_math_internal.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_math_record_io.h"
#include "tmlutil/tml_pa_enums.h"
#include "tmlutil/no/ind/tml_guarded.h"

namespace tml_math_road {

// The working set of one operation; its arrays are freed with it.
struct Working {
    TML_plova_header_s header;
    int spacing = 0;
    int data_format = 0;
    int count = 0;
    float* abscissa = nullptr;
    float* re = nullptr;
    float* im = nullptr;
    char* output_file = nullptr;

    Working() = default;
    Working(const Working&) = delete;
    Working& operator=(const Working&) = delete;
    ~Working() {
        SM_free(abscissa);
        SM_free(re);
        SM_free(im);
        SM_free(output_file);
    }
};

// The checks that every operation makes before it touches a file: 3802501
// for a null source file, an index below 1 or OtherFile without a file;
// 3802875 for an output type above 2 (negative values too); 3803506 for an
// OtherFile name whose type is not AFU (the result goes into an AFU store).
inline int check_common(const char* afu_file, int index, int output_type, const char* output_file) {
    if (!afu_file || index < 1) return TML_ERR_NullValue;
    if (int status = TML_MATH_check_output_type(output_type, output_file)) return status;
    if (output_type == PA_AFU_MATH_OPERATION_output_type_OtherFile && *output_file &&
        CFI_get_file_type(output_file) != CFI_TYPE_AFU)
        return TML_PLOVA_NotAfuFile;
    return 0;
}

// The checks of the operations that take any output type (FFT averaging,
// the two PSD-time conversions, the even resampling): 3802501 for a null
// source file, an index below 1 or OtherFile without a file.
inline int check_source_any_output(const char* afu_file, int index, int output_type, const char* output_file) {
    if (!afu_file || index < 1) return TML_ERR_NullValue;
    if (output_type == PA_AFU_MATH_OPERATION_output_type_OtherFile && !output_file) return TML_ERR_NullValue;
    return 0;
}

// Runs `body` (returning a status) under the library's exception guard with
// the source of the single-record operations.
template <class Body>
int guarded_operation(Body body) {
    return tml::Guarded({kTmlMathSingleSource, __LINE__}, body);
}

// Initialises the header, chooses the output file and reads the source
// (naming the result unless `make_name` is false).
inline int read_source(Working& w, const char* afu_file, int index, int output_type, const char* output_file,
                       bool load_flag, bool make_name = true) {
    TML_AFU_InitializePlovaHeader(&w.header);
    w.output_file = SM_string_copy(output_type == PA_AFU_MATH_OPERATION_output_type_OtherFile ? output_file : afu_file);
    return TML_MATH_read_source_record(afu_file, index, w.output_file, output_type, &w.header, &w.spacing,
                                       &w.data_format, &w.count, &w.abscissa, &w.re, &w.im, load_flag, make_name);
}

// The road of one operation after its checks: read, compute (the operation's
// kernel and header changes, a status), save in the working data format.
// Exceptions end it with their code.
template <class Compute>
int run(const char* afu_file, int index, int output_type, const char* output_file, bool load_flag, Compute compute) {
    return guarded_operation([&] {
        Working w;
        int status = read_source(w, afu_file, index, output_type, output_file, load_flag);
        if (status) return status;
        if ((status = compute(w))) return status;
        return TML_MATH_save_result_record(w.output_file, &w.header, index, w.count, w.abscissa, w.re, w.im, w.spacing,
                                           w.data_format, output_type, load_flag);
    });
}

}  // namespace tml_math_road
