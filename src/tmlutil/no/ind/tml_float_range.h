// Single-precision steps that keep values which exist: the algorithms fix
// float formulas, whose squares overflow to inf above about 1.8e19 and
// underflow to 0 below about 3.7e-23. Ordinary values take the float formula
// unchanged (bit for bit); only where it gives inf or 0 from finite, non-zero
// parts is the result taken in double precision and rounded once.
#pragma once
#include <cmath>

namespace tml {

// Whether a float result r lost a value of finite parts a and b (inf from
// finite parts, or 0 from parts not both 0).
inline bool FloatResultLost(float r, float a, float b) {
    if (std::isinf(r)) return std::isfinite(a) && std::isfinite(b);
    return r == 0.0f && (a != 0.0f || b != 0.0f);
}

// v * v in single precision, or in double where that loses the value.
inline double SquareOfFloat(float v) {
    const float square = v * v;
    if (FloatResultLost(square, v, 0.0f)) return static_cast<double>(v) * static_cast<double>(v);
    return square;
}

// sqrt(x * x + y * y) in single precision, or hypot in double rounded once
// where that loses the value.
inline float MagnitudeOfFloats(float x, float y) {
    const float magnitude = std::sqrt(x * x + y * y);
    if (FloatResultLost(magnitude, x, y))
        return static_cast<float>(std::hypot(static_cast<double>(x), static_cast<double>(y)));
    return magnitude;
}

}  // namespace tml
