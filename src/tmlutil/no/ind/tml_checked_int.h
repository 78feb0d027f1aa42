// 64-bit integer arithmetic that reports overflow instead of wrapping: for
// sizes and offsets computed from the counts of an outside file.
#pragma once
#include <cstdint>

namespace tml {

// *out = a + b, or false when that does not fit.
inline bool CheckedAdd(std::int64_t a, std::int64_t b, std::int64_t* out) { return !__builtin_add_overflow(a, b, out); }
// *out = a * b, or false when that does not fit.
inline bool CheckedMul(std::int64_t a, std::int64_t b, std::int64_t* out) { return !__builtin_mul_overflow(a, b, out); }

}  // namespace tml
