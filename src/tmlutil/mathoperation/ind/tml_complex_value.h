// ComplexValue<T>: the small complex-number value of the record math and of
// the fast RMS fit, with tolerance-guarded argument, division and logarithms.
//
// A value is two fields, the real part and then the imaginary part, so an
// array of values is a sequence of (real, imaginary) pairs. The float form
// has the operations that the single-precision kernels need; the double form
// has them all (the others are constrained to double).
//
// "Within tolerance of zero" means |x| <= Velk::Math::GetULPTolerance(x),
// the tolerance of the tested value itself (one-argument form of the type).
#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

#include "ospra/tolerance.h"

// log(1 + x) for small x: log(u) with u = 1 + x, corrected to first order
// for the rounding of u. u = 0 gives minus infinity.
inline double LogOnePlus(double x) {
    const double u = 1.0 + x;
    if (u == 0.0) return -std::numeric_limits<double>::infinity();
    if (!std::isfinite(u)) return std::log(u);
    return std::log(u) - ((u - 1.0) - x) / u;
}

template <class T>
class ComplexValue {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>,
                  "ComplexValue is defined for float and double");

public:
    // Trivial default construction keeps the type usable in zero-filled
    // blocks of the system allocator; ComplexValue<T>{} is (0, 0).
    ComplexValue() = default;
    constexpr ComplexValue(T re, T im) : re_(re), im_(im) {}

    constexpr T Real() const { return re_; }
    constexpr T Imag() const { return im_; }

    ComplexValue operator+(const ComplexValue& b) const { return {re_ + b.re_, im_ + b.im_}; }
    ComplexValue operator-(const ComplexValue& b) const { return {re_ - b.re_, im_ - b.im_}; }
    ComplexValue operator*(const ComplexValue& b) const {
        return {re_ * b.re_ - im_ * b.im_, re_ * b.im_ + im_ * b.re_};
    }

    // Smith's division on the larger divisor component. A divisor whose
    // larger component is within tolerance of zero gives (0, 0), never an
    // infinity; a purely imaginary divisor such as (0, 2) divides exactly.
    ComplexValue operator/(const ComplexValue& d) const {
        const T a = std::fabs(d.re_);
        const T b = std::fabs(d.im_);
        if (a >= b) {
            if (NearZero(d.re_)) return {T(0), T(0)};
            const T r = d.im_ / d.re_;
            const T den = d.im_ * r + d.re_;
            return {(im_ * r + re_) / den, (im_ - re_ * r) / den};
        }
        if (NearZero(d.im_)) return {T(0), T(0)};
        const T r = d.re_ / d.im_;
        const T den = d.re_ * r + d.im_;
        return {(re_ * r + im_) / den, (im_ * r - re_) / den};
    }

    // atan2(imaginary, real) in radians; 0 when both parts are within
    // tolerance of zero.
    T Arg() const {
        if (NearZero(re_) && NearZero(im_)) return T(0);
        return std::atan2(im_, re_);
    }

    // e^real (cos imaginary, sin imaginary).
    ComplexValue Exp() const {
        const T e = std::exp(re_);
        return {e * std::cos(im_), e * std::sin(im_)};
    }

    // (LogAbs, Arg).
    ComplexValue Log() const { return {LogAbs(), Arg()}; }

    // Natural logarithm of the magnitude, computed from the larger part m and
    // the ratio r of the smaller to the larger as log(m) + log(1 + r^2) / 2,
    // so that neither part is squared on its own. The magnitude 0 gives minus
    // infinity, an infinite part plus infinity, a NaN part NaN.
    T LogAbs() const {
        const T a = std::fabs(re_);
        const T b = std::fabs(im_);
        if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<T>::quiet_NaN();
        if (std::isinf(a) || std::isinf(b)) return std::numeric_limits<T>::infinity();
        const T m = a >= b ? a : b;
        const T s = a >= b ? b : a;
        if constexpr (std::is_same_v<T, float>) {
            const float r = NearZero(m) ? 0.0f : s / m;
            const float r2 = r * r;
            const float u = 1.0f + r2;
            return std::log(m) + 0.5f * (std::log(u) - (u - 1.0f - r2) / u);
        } else {
            if (m == 0.0) return -std::numeric_limits<double>::infinity();
            const double r = s / m;
            return std::log(m) + 0.5 * LogOnePlus(r * r);
        }
    }

    // sqrt(real^2 + imaginary^2); where the sum of squares overflows to inf
    // or underflows to 0 from finite, non-zero parts, the scaled hypot.
    T Abs() const
        requires std::is_same_v<T, double>
    {
        const T sum = re_ * re_ + im_ * im_;
        const bool lost = std::isinf(sum) ? std::isfinite(re_) && std::isfinite(im_)
                                          : sum == 0.0 && (re_ != 0.0 || im_ != 0.0);
        return lost ? std::hypot(re_, im_) : std::sqrt(sum);
    }

    // real^2 + imaginary^2.
    T Norm() const
        requires std::is_same_v<T, double>
    {
        return re_ * re_ + im_ * im_;
    }

    // Both parts times a real factor.
    ComplexValue Scale(T f) const
        requires std::is_same_v<T, double>
    {
        return {f * re_, f * im_};
    }

    // (Log10Abs, Arg); the argument stays in radians.
    ComplexValue Log10() const
        requires std::is_same_v<T, double>
    {
        return {Log10Abs(), Arg()};
    }

    // Base-10 logarithm of the magnitude, computed as LogAbs is.
    T Log10Abs() const
        requires std::is_same_v<T, double>
    {
        const double a = std::fabs(re_);
        const double b = std::fabs(im_);
        if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
        if (std::isinf(a) || std::isinf(b)) return std::numeric_limits<double>::infinity();
        const double m = a >= b ? a : b;
        const double s = a >= b ? b : a;
        if (m == 0.0) return -std::numeric_limits<double>::infinity();
        const double r = s / m;
        const double r2 = r * r;
        const double u = 1.0 + r2;
        // log10(1 + r^2) with the rounding of u corrected to first order.
        const double log10OnePlus = std::log10(u) - ((u - 1.0) - r2) / (u * 2.302585092994045684);
        return 0.5 * log10OnePlus + std::log10(m);
    }

    // The n-th power: (0, 0) when both parts are exactly 0 (n = 0 too),
    // otherwise e^(n LogAbs) (cos(n Arg), sin(n Arg)).
    ComplexValue Pow(int n) const
        requires std::is_same_v<T, double>
    {
        if (re_ == 0.0 && im_ == 0.0) return {0.0, 0.0};
        const double nd = static_cast<double>(n);
        const double e = std::exp(nd * LogAbs());
        const double phi = nd * Arg();
        return {e * std::cos(phi), e * std::sin(phi)};
    }

    // The square root of a real value: (sqrt v, 0) for v >= 0, else
    // (0, sqrt |v|).
    static ComplexValue SqrtOfReal(double v)
        requires std::is_same_v<T, double>
    {
        if (v >= 0.0) return {std::sqrt(v), 0.0};
        return {0.0, std::sqrt(std::fabs(v))};
    }

private:
    static bool NearZero(T x) { return std::fabs(x) <= Velk::Math::GetULPTolerance(x); }

    T re_;
    T im_;
};

static_assert(sizeof(ComplexValue<double>) == 2 * sizeof(double));
static_assert(sizeof(ComplexValue<float>) == 2 * sizeof(float));
static_assert(std::is_trivially_copyable_v<ComplexValue<double>>);
static_assert(std::is_standard_layout_v<ComplexValue<double>>);

// out[i] = sum over j < cols of a[i + j rows] x[j], for a complex rows x cols
// matrix stored column by column and a real vector; each term is a Scale and
// the terms are summed with operator+ from j = 0 on. Nothing is written when
// rows <= 0 or an array is null; cols <= 0 gives (0, 0), the empty sum.
void MultiplyComplexMatrixRealVector(const ComplexValue<double>* a, int rows, int cols, const double* x,
                                     ComplexValue<double>* out);

// The same for a matrix and a result held as (real, imaginary) pairs of
// doubles: out holds rows pairs.
void MultiplyComplexMatrixRealVector(const double* matrix, int rows, int cols, const double* vector, double* out);
