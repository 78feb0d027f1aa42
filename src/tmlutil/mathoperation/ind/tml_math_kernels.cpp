// Element-wise kernels of the single-record operations. Each works in place
// on the point arrays of one record (real and imaginary parts, or the
// abscissa) and returns 0 or a status.
#include <cmath>
#include <cstddef>
#include <vector>

#include "kestra/memory.h"
#include "ospra/tolerance.h"
#include "tml_complex_value.h"
#include "tml_math_internal.h"
#include "tmlutil/no/ind/tml_float_range.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_math_single.h"

namespace {

bool within_tolerance_of_zero(float x) { return std::fabs(x) <= Velk::Math::GetULPTolerance(x); }

}  // namespace

int TML_MATH_data_point_shift(float a, int n, float* p) {
    if (!p || n < 1) return TML_ERR_NullValue;
    for (int i = 0; i < n; ++i) p[i] += a;
    return 0;
}

int TML_MATH_data_point_offset(float a, float b, int n, float* p, float* q) {
    if (!p || !q || n < 1) return TML_ERR_NullValue;
    TML_MATH_data_point_shift(a, n, p);
    TML_MATH_data_point_shift(b, n, q);
    return 0;
}

int TML_MATH_data_point_scale(float a, float b, int n, float* p, float* q) {
    if (!p || !q || n < 1) return TML_ERR_NullValue;
    for (int i = 0; i < n; ++i) {
        const float re = p[i], im = q[i];
        p[i] = re * a - im * b;
        q[i] = im * a + re * b;
    }
    return 0;
}

// The magnitude is taken in double precision and rounded once, so that
// values whose squares leave the float range keep their magnitude.
int TML_MATH_data_point_absolute(int n, float* re, float* im) {
    if (!re || !im || n < 1) return TML_ERR_NullValue;
    for (int i = 0; i < n; ++i) {
        re[i] = static_cast<float>(ComplexValue<double>(re[i], im[i]).Abs());
        im[i] = 0.0f;
    }
    return 0;
}

int TML_MATH_data_point_complex_conjugate(int n, float* re, float* im) {
    if (!re || !im || n < 1) return TML_ERR_NullValue;
    for (int i = 0; i < n; ++i) im[i] = -im[i];
    return 0;
}

int TML_MATH_data_point_square_magnitude(int n, float* re, float* im) {
    if (!re || !im || n < 1) return TML_ERR_NullValue;
    for (int i = 0; i < n; ++i) {
        re[i] = static_cast<float>(ComplexValue<double>(re[i], im[i]).Norm());
        im[i] = 0.0f;
    }
    return 0;
}

// Principal square root: w = sqrt((|re| + |z|) / 2); for re >= 0 the root is
// (w, im / 2w), otherwise (|im| / 2w, +-w) with the sign of im. The sum is
// formed in single precision (in double where that overflows) and its root
// taken in double.
int TML_MATH_data_point_square_root(int n, float* re, float* im) {
    if (!re || !im || n < 1) return TML_ERR_NullValue;
    for (int i = 0; i < n; ++i) {
        const float x = re[i], y = im[i];
        if (within_tolerance_of_zero(x) && within_tolerance_of_zero(y)) continue;
        const float magnitude = static_cast<float>(ComplexValue<double>(x, y).Abs());
        float inner = 0.5f * (std::fabs(x) + magnitude);
        // Near the top of the float range the sum overflows: take it in double.
        double inner_value = inner;
        if (tml::FloatResultLost(inner, x, y)) inner_value = 0.5 * (std::fabs(static_cast<double>(x)) + magnitude);
        const float w = static_cast<float>(std::sqrt(inner_value));
        if (x > -Velk::Math::GetULPTolerance(x)) {
            re[i] = w;
            im[i] = y / (2.0f * w);
        } else {
            const float ws = y > -Velk::Math::GetULPTolerance(y) ? w : -w;
            re[i] = y / (2.0f * ws);
            im[i] = ws;
        }
    }
    return 0;
}

// 1/z, in double precision and rounded once, so that a value whose square
// leaves the float range still has its reciprocal.
int TML_MATH_data_point_inverse(int n, int complex_flag, float* re, float* im) {
    if (!re || !im || n < 1) return TML_ERR_NullValue;
    for (int i = 0; i < n; ++i) {
        if (complex_flag == 0) {
            if (!(std::fabs(re[i]) > Velk::Math::GetULPTolerance(re[i]))) return TML_ERR_ZeroYValueError;
            re[i] = static_cast<float>(1.0 / static_cast<double>(re[i]));
            im[i] = 0.0f;
        } else {
            if (within_tolerance_of_zero(re[i]) && within_tolerance_of_zero(im[i])) return TML_ERR_ZeroYValueError;
            const double x = re[i], y = im[i];
            const double d = x * x + y * y;
            re[i] = static_cast<float>(x / d);
            im[i] = static_cast<float>(-y / d);
        }
    }
    return 0;
}

// Odd window m = 2h + 1: point i takes the mean of the points i - h to i + h;
// even window m = 2h: of the points i - h to i + h - 1. Points whose window
// would reach past either end keep their values. Every mean is taken of the
// values as they were before the call (a copy), summed in single precision in
// ascending order and divided by m.
int TML_MATH_data_point_moving_average(int window, int n, float* re, float* im) {
    if (!re || !im || n < 1) return TML_ERR_NullValue;
    if (window < 1) return TML_ERR_NegativeValueForMovingAverageNumber;
    if (window == 1 || window > n) return 0;
    const int h = window / 2;
    const int before = h;
    const int after = window % 2 == 1 ? h : h - 1;
    const int first = before, last = n - 1 - after;
    if (first > last) return 0;
    const std::vector<float, Velk::Memory::SMAlloc<float>> source_re(re, re + n), source_im(im, im + n);
    const float m = static_cast<float>(window);
    for (int i = first; i <= last; ++i) {
        float sum_re = 0.0f, sum_im = 0.0f;
        for (int j = i - before; j <= i + after; ++j) {
            sum_re += source_re[static_cast<std::size_t>(j)];
            sum_im += source_im[static_cast<std::size_t>(j)];
        }
        re[i] = sum_re / m;
        im[i] = sum_im / m;
    }
    return 0;
}

int TML_MATH_data_point_sign(int n, float* re) {
    if (!re || n < 1) return TML_ERR_NullValue;
    for (int i = 0; i < n; ++i) re[i] = re[i] > -Velk::Math::GetULPTolerance(re[i]) ? 1.0f : -1.0f;
    return 0;
}
