// Functions on record values: tests of value arrays, the allowed
// extrapolations, unit conversion of value arrays and the complex parts.
#include <cmath>
#include <cstring>

#include "kestra/memory.h"
#include "tmlutil/tml_afu_record.h"
#include "plova/plova.h"
#include "tml_float_range.h"

namespace {

constexpr double kDegreesToRadians = 0.01745329251994328;
constexpr double kRadiansToDegrees = 57.29577951308235;

const TML_AFU_data_Extrapolation_t kExtrapolations[] = {TML_AFU_data_Extrapolation_Linear,
                                                        TML_AFU_data_Extrapolation_Parabolic};

float* new_floats(int n) { return static_cast<float*>(SM_alloc(static_cast<std::size_t>(n) * sizeof(float))); }

}  // namespace

const TML_AFU_data_Extrapolation_t* TML_AFU_ask_allowed_extrapolations(TML_AFU_data_Interpolation_t interpolation,
                                                                        int& count) {
    count = interpolation == TML_AFU_data_Interpolation_Akima72 ? 2 : 1;
    return kExtrapolations;
}

extern "C" {

bool TML_AFU_data_is_magnitude(int n, const double* values) {
    if (!values) return false;
    for (int i = 0; i < n; ++i)
        if (values[i] < 0.0) return false;
    return true;
}

bool TML_AFU_data_is_uneven(int n, const double* values) {
    if (!values) return false;
    for (int i = 0; i + 1 < n; ++i)
        if (values[i] > values[i + 1]) return false;
    return true;
}

bool TML_AFU_is_valid_extrapolation(TML_AFU_data_Interpolation_t interpolation,
                                    TML_AFU_data_Extrapolation_t extrapolation) {
    int count = 0;
    const TML_AFU_data_Extrapolation_t* allowed = TML_AFU_ask_allowed_extrapolations(interpolation, count);
    for (int i = 0; i < count; ++i)
        if (allowed[i] == extrapolation) return true;
    return false;
}

float TML_MATH_ask_complex_value_part(int format, int part, float x, float y) {
    if (part < 0 || part > 3) part = 0;
    float r = static_cast<float>(static_cast<double>(y) * kDegreesToRadians);
    float v = 0.0f;
    switch (format) {
        case 0:
            v = part == 0 ? x : part == 2 ? std::fabs(x) : 0.0f;
            break;
        case 1:
            switch (part) {
                case 0: v = x; break;
                case 1: v = y; break;
                case 2: v = tml::MagnitudeOfFloats(x, y); break;
                default: v = std::atan2(y, x); break;
            }
            break;
        case 2:
            switch (part) {
                case 0: v = std::cos(r) * x; break;
                case 1: v = std::sin(r) * x; break;
                case 2: v = x; break;
                default: v = r; break;
            }
            break;
        default: v = 0.0f; break;
    }
    if (part == 3) v = static_cast<float>(static_cast<double>(v) * kRadiansToDegrees);
    return v;
}

void TML_MATH_ask_complex_data(int format, int part, int n, const float* a, const float* b, float* out) {
    if (!a || !out || n < 1) return;
    for (int i = 0; i < n; ++i) out[i] = TML_MATH_ask_complex_value_part(format, part, a[i], b ? b[i] : 0.0f);
}

float* TML_AFU_convert_abscissa_unit_data(const TML_UNIT_factor_s* factor, int n, const float* x) {
    if (!factor || n < 1 || !x) return nullptr;
    const float s = factor->scale, o = factor->offset;
    float* out = new_floats(n);
    for (int i = 0; i < n; ++i) out[i] = x[i] * s + o;
    return out;
}

float* TML_AFU_convert_ordinate_unit_data(const TML_UNIT_factor_s* factor, int from_format, int to_format, int n,
                                          const float* y) {
    if (!factor || n < 1 || !y) return nullptr;
    const float s = factor->scale, o = factor->offset;
    const bool to_pairs = to_format == 1 || to_format == 2;
    float* out = new_floats(to_pairs ? 2 * n : n);
    for (int i = 0; i < n; ++i) {
        float first = 0.0f, second = 0.0f;
        if (from_format == 1 || from_format == 2) {
            const float a = y[2 * i], b = y[2 * i + 1];
            if (from_format == 1) {
                if (to_format == 1) {
                    first = a * s + o;
                    second = b * s + o;
                } else if (to_format == 2) {
                    first = TML_MATH_ask_complex_value_part(1, 2, a, b) * s + o;
                    second = TML_MATH_ask_complex_value_part(1, 3, a, b);
                } else {
                    first = a * s + o;
                }
            } else {
                if (to_format == 1) {
                    first = TML_MATH_ask_complex_value_part(2, 0, a, b) * s + o;
                    second = TML_MATH_ask_complex_value_part(2, 1, a, b);
                } else if (to_format == 2) {
                    first = a * s + o;
                    second = b;
                } else {
                    first = TML_MATH_ask_complex_value_part(2, 0, a, b) * s + o;
                }
            }
        } else {
            const float v = y[i];
            first = (to_format == 2 ? std::fabs(v) : v) * s + o;
        }
        if (to_pairs) {
            out[2 * i] = first;
            out[2 * i + 1] = second;
        } else {
            out[i] = first;
        }
    }
    return out;
}

int TML_AFU_convert_complex_data(int mode, TML_AFU_record_data_point_s* points) {
    if (!points) return TML_PLOVA_NoFileName;
    if (mode != 1 && mode != 2) return 0;
    const int n = points->count;
    if (n < 1 || !points->y) return 0;
    // Converting writes both parts; a missing second part reads as zeros.
    if (!points->imaginary) points->imaginary = new_floats(n);
    Velk::Memory::ScopedSMArray<float> a(new_floats(n)), b(new_floats(n));
    std::memcpy(a.get(), points->y, static_cast<std::size_t>(n) * sizeof(float));
    std::memcpy(b.get(), points->imaginary, static_cast<std::size_t>(n) * sizeof(float));
    if (mode == 1) {
        TML_MATH_ask_complex_data(2, 0, n, a.get(), b.get(), points->y);
        TML_MATH_ask_complex_data(2, 1, n, a.get(), b.get(), points->imaginary);
    } else {
        TML_MATH_ask_complex_data(1, 2, n, a.get(), b.get(), points->y);
        TML_MATH_ask_complex_data(1, 3, n, a.get(), b.get(), points->imaginary);
    }
    return 0;
}

}  // extern "C"
