// Implementations of the data convertor class: the real transform of plain
// arrays of evenly spaced values in both directions, through the numeric
// library's single-precision transform, and the kind of complex values a
// transform gives.
#include <cmath>
#include <exception>

#include "herin/fft.h"
#include "kestra/error.h"
#include "kestra/memory.h"
#include "tmlutil/pac/ind/pa_binding_frame.h"
#include "tmlutil/pac/ind/pa_cae_afu_data_convertor_pavo.h"
#include "tmlutil/pac/ind/pa_test_print.h"
#include "tmlutil/tml_error_codes.h"

namespace {

constexpr const char* kSource = "src/tmlutil/pac/ind/pax_cae_afu_data_convertor";

// The ordinate types of the record data class and the transform's data-type
// codes, both ways.
struct TypePair {
    int ordinate_type;
    int code;
};
constexpr TypePair kTypes[] = {
    {0, HERIN_TYPE_REAL},
    {1, HERIN_TYPE_REAL_IMAGINARY},
    {2, HERIN_TYPE_MAGNITUDE_PHASE},
};

int CodeOf(int ordinate_type) {
    for (const TypePair& t : kTypes)
        if (t.ordinate_type == ordinate_type) return t.code;
    return HERIN_TYPE_REAL;
}

int OrdinateTypeOf(int code) {
    for (const TypePair& t : kTypes)
        if (t.code == code) return t.ordinate_type;
    return 0;
}

// Counts beyond this are refused: the buffer holds 2n floats and the
// inverse transform 2n - 2 samples, both counted in int.
constexpr int kMaxCount = 1 << 30;

// The samples' increment, from the first two abscissas in single precision,
// must be a positive finite step.
bool BadIncrement(float increment) { return !std::isfinite(increment) || !(increment > 0.0f); }

int TooFewPoints(int line) {
    ERROR_note(kSource, line, "+++ %s \n ", ERROR_decode(TML_ERR_TooLessPointsForFFT));
    return TML_ERR_TooLessPointsForFFT;
}

double* NewDoubles(int n) {
    auto* p = static_cast<double*>(SM_alloc(static_cast<std::size_t>(n > 0 ? n : 1) * sizeof(double)));
    if (!p) throw std::bad_alloc();
    return p;
}

// The status of the exception being handled: given this source's location
// (kind 0) and closed; the results are freed by the caller.
int ExceptionStatus(int line) {
    try {
        throw;
    } catch (Velk::Error::Exception& e) {
        e.SetSource(kSource, line, 0);
        int code = e.askCode();
        e.Close(0);
        return code;
    } catch (const std::exception& std_e) {
        Velk::Error::Exception e = Velk::Error::Severe::Convert(std_e);
        e.SetSource(kSource, line, 0);
        int code = e.askCode();
        e.Close(0);
        return code;
    }
}

// Runs `body` on a work buffer of 2n floats; on an exception the results
// (their outputs) are freed and emptied and the exception's code returned.
template <class Body>
int WithBuffer(int n, int* count, double** out1, double** out2, double** out3, Body&& body) {
    float* buffer = nullptr;
    int status;
    try {
        buffer = static_cast<float*>(SM_alloc(2 * static_cast<std::size_t>(n) * sizeof(float)));
        if (!buffer) throw std::bad_alloc();
        status = body(buffer);
    } catch (const std::exception&) {
        status = ExceptionStatus(__LINE__);
        for (double** out : {out1, out2, out3}) {
            if (!out) continue;
            SM_free(*out);
            *out = nullptr;
        }
        *count = 0;
    }
    SM_free(buffer);
    return status;
}

}  // namespace

int PAX_AFU_DATA_CONVERTOR_get_fft_complex_type(int fftType, int inComplexType, int* outComplexType) {
    if (!outComplexType) return PA_STATUS_NULL_OBJECT;
    *outComplexType = 0;
    int direction = fftType, type = CodeOf(inComplexType), count = 10, flag = 0;
    float increment = 1.0f;
    ftrqat(&direction, &type, &count, &increment, &type, &count, &increment, &flag);
    *outComplexType = OrdinateTypeOf(type);
    return 0;
}

int PAX_AFU_DATA_CONVERTOR_get_fft_frequency_data(int n, const double* inXValues, const double* inYValues, int* count,
                                                  double** xValues, double** yValues, double** zValues) {
    if (!inXValues || !inYValues || !count || !xValues || !yValues || !zValues) return PA_STATUS_NULL_OBJECT;
    *count = 0;
    *xValues = *yValues = *zValues = nullptr;
    if (n < 2) return TooFewPoints(__LINE__);
    if (n > kMaxCount) return KESTRA_ERR_BAD_ARGUMENT;
    const float increment_in = static_cast<float>(inXValues[1] - inXValues[0]);
    if (BadIncrement(increment_in)) return TML_ERR_XIncrementMustBeGreaterThanZero;
    return WithBuffer(n, count, xValues, yValues, zValues, [&](float* buffer) {
        for (int i = 0; i < n; ++i) buffer[i] = static_cast<float>(inYValues[i]);
        int status = fftrcsc(buffer, n, HERIN_FORWARD, 1);
        int direction = HERIN_FORWARD, type = HERIN_TYPE_REAL, in_count = n, m = 0, flag = 0;
        float in_increment = increment_in, increment = 1.0f;
        ftrqat(&direction, &type, &in_count, &in_increment, &type, &m, &increment, &flag);
        if (status != 0) return status;
        // The transform's count never exceeds the buffer's n complex values.
        if (m < 0 || m > n) m = n;
        *count = m;
        *xValues = NewDoubles(m);
        *yValues = NewDoubles(m);
        *zValues = NewDoubles(m);
        for (int i = 0; i < m; ++i) {
            (*xValues)[i] = static_cast<float>(static_cast<float>(i) * increment);
            (*yValues)[i] = buffer[2 * i];
            (*zValues)[i] = buffer[2 * i + 1];
        }
        return 0;
    });
}

int PAX_AFU_DATA_CONVERTOR_get_fft_time_data(int n, const double* inXValues, const double* inYValues,
                                             const double* inZValues, int* count, double** xValues,
                                             double** yValues) {
    if (!inXValues || !inYValues || !inZValues || !count || !xValues || !yValues) return PA_STATUS_NULL_OBJECT;
    *count = 0;
    *xValues = *yValues = nullptr;
    if (n < 2) return TooFewPoints(__LINE__);
    if (n > kMaxCount) return KESTRA_ERR_BAD_ARGUMENT;
    const float increment_in = static_cast<float>(inXValues[1] - inXValues[0]);
    if (BadIncrement(increment_in)) return TML_ERR_XIncrementMustBeGreaterThanZero;
    return WithBuffer(n, count, xValues, yValues, nullptr, [&](float* buffer) {
        for (int i = 0; i < n; ++i) {
            buffer[2 * i] = static_cast<float>(inYValues[i]);
            buffer[2 * i + 1] = static_cast<float>(inZValues[i]);
        }
        const int samples = 2 * n - 2;
        int status = fftrcsc(buffer, samples, HERIN_INVERSE, 1);
        int direction = HERIN_INVERSE, type = HERIN_TYPE_REAL_IMAGINARY, in_count = samples, m = 0, flag = 0;
        float in_increment = increment_in, increment = 1.0f;
        ftrqat(&direction, &type, &in_count, &in_increment, &type, &m, &increment, &flag);
        if (status != 0) return status;
        if (m < 0 || m > 2 * n) m = 2 * n;
        *count = m;
        *xValues = NewDoubles(m);
        *yValues = NewDoubles(m);
        for (int i = 0; i < m; ++i) {
            (*xValues)[i] = static_cast<float>(static_cast<float>(i) * increment);
            (*yValues)[i] = buffer[i];
        }
        return 0;
    });
}

void CAE_AfuDataConvertor_TestPrint(void* object_reference, const char* name, int flag) {
    tml::pa::PrintTagFrame(object_reference, name, flag, "KZOpen.CAE.AfuDataConvertor");
}
