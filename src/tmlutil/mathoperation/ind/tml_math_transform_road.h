// The road of the transform operations (tml_math_fft.cpp,
// tml_math_fft_average.cpp, tml_math_psd_time.cpp): the working set of one
// operation, the read of its source and the guard that turns exceptions into
// statuses. The operations write their results themselves.
#pragma once
#include <exception>

#include "kestra/error.h"
#include "kestra/memory.h"
#include "plova/plova.h"
#include "tml_math_internal.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_math_record_io.h"
#include "tmlutil/tml_pa_enums.h"

namespace tml_math_transform {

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

// The null checks of every operation: 3802501 for a null source file, an
// index below 1 or OtherFile without a file.
inline int check_null_arguments(const char* afu_file, int index, int output_type, const char* output_file) {
    if (!afu_file || index < 1) return TML_ERR_NullValue;
    if (output_type == PA_AFU_MATH_OPERATION_output_type_OtherFile && !output_file) return TML_ERR_NullValue;
    return 0;
}

// Initialises the header, chooses the output file (the other file for
// OtherFile, else the source file) and reads the source, naming the result.
inline int read_source(Working& w, const char* afu_file, int index, int output_type, const char* output_file,
                       bool load_flag) {
    TML_AFU_InitializePlovaHeader(&w.header);
    w.output_file =
        SM_string_copy(output_type == PA_AFU_MATH_OPERATION_output_type_OtherFile ? output_file : afu_file);
    return TML_MATH_read_source_record(afu_file, index, w.output_file, output_type, &w.header, &w.spacing,
                                       &w.data_format, &w.count, &w.abscissa, &w.re, &w.im, load_flag, true);
}

// Runs `body` (returning a status); a host error exception gets the
// operations' source added, a standard exception is converted, and either
// ends the operation with its code.
template <class Body>
int guarded_operation(Body body) {
    try {
        return body();
    } catch (Velk::Error::Exception& e) {
        e.AddLocation(kTmlMathSingleSource, __LINE__);
        return e.Code();
    } catch (const std::exception& e) {
        return Velk::Error::Severe::Convert(e, kTmlMathSingleSource, __LINE__).Code();
    }
}

}  // namespace tml_math_transform
