// Floating-point tolerances by units in the last place (ulp).
//
// Rule: the tolerance of a finite value v is 4 ulp(|v|), where ulp(x) is the
// distance from x to the next larger representable magnitude of the same
// type (for the largest finite value, the distance to the next smaller one).
// For 0 and subnormal values ulp is the smallest subnormal, so the tolerance
// is strictly positive everywhere, also at 0. The two-argument form is the
// tolerance of the larger of the two magnitudes, for comparing a with b.
// A non-finite argument (infinity or NaN) gives 0: no value is within
// tolerance of it.
//
// So "x is within tolerance of zero" (|x| <= GetULPTolerance(x)) holds for 0
// and for the smallest subnormals only, and a value equal to its tolerance
// counts as within it.
//
// InlineULPTolerance is the same function, inline, for loops that ask it once
// per value: it builds the power of two from the exponent bits.
#pragma once

#include <cstdint>
#include <cstring>

namespace Velk::Math {

// Number of units in the last place that make up a tolerance.
inline constexpr int kULPToleranceFactor = 4;

float GetULPTolerance(float value);
double GetULPTolerance(double value);
float GetULPTolerance(float a, float b);
double GetULPTolerance(double a, double b);

namespace detail {

// 4 ulp of the magnitude whose bits (sign cleared) are `magnitude`: with the
// biased exponent E (1 for subnormals and 0), ulp = 2^(E - bias - digits + 1)
// in every binade, also for the largest finite value, so the tolerance is
// 2^(E - bias - digits + 3): a normal number while that exponent is in
// range, else the subnormal with the single bit 2^(E + 1).
template <class T, class Bits, int kDigits, int kExponentBits>
inline T ToleranceOfMagnitudeBits(Bits magnitude) {
    static_assert(kULPToleranceFactor == 4, "the tolerance is built as 2^2 ulp");
    constexpr int kMantissa = kDigits - 1;
    constexpr Bits kInfExponent = (Bits(1) << kExponentBits) - 1;
    Bits e = magnitude >> kMantissa;
    Bits bits;
    if (e == kInfExponent) {
        bits = 0;  // infinity or NaN
    } else {
        if (e == 0) e = 1;
        // 2^(E - bias - mantissa + 2) is normal when E > mantissa - 2.
        bits = e > Bits(kMantissa - 2) ? (e - Bits(kMantissa - 2)) << kMantissa : Bits(1) << (e + 1);
    }
    T t;
    std::memcpy(&t, &bits, sizeof t);
    return t;
}

inline std::uint32_t MagnitudeBits(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b & 0x7fffffffu;
}
inline std::uint64_t MagnitudeBits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b & 0x7fffffffffffffffull;
}

// The larger magnitude's bits, or those of infinity when either value is not
// finite (a NaN's bits compare above infinity's).
template <class Bits>
inline Bits LargerMagnitudeBits(Bits a, Bits b, Bits infinity) {
    if (a >= infinity || b >= infinity) return infinity;
    return a > b ? a : b;
}

}  // namespace detail

inline float InlineULPTolerance(float value) {
    return detail::ToleranceOfMagnitudeBits<float, std::uint32_t, 24, 8>(detail::MagnitudeBits(value));
}
inline double InlineULPTolerance(double value) {
    return detail::ToleranceOfMagnitudeBits<double, std::uint64_t, 53, 11>(detail::MagnitudeBits(value));
}
inline float InlineULPTolerance(float a, float b) {
    return detail::ToleranceOfMagnitudeBits<float, std::uint32_t, 24, 8>(
        detail::LargerMagnitudeBits(detail::MagnitudeBits(a), detail::MagnitudeBits(b), std::uint32_t(0x7f800000u)));
}
inline double InlineULPTolerance(double a, double b) {
    return detail::ToleranceOfMagnitudeBits<double, std::uint64_t, 53, 11>(detail::LargerMagnitudeBits(
        detail::MagnitudeBits(a), detail::MagnitudeBits(b), std::uint64_t(0x7ff0000000000000ull)));
}

}  // namespace Velk::Math
