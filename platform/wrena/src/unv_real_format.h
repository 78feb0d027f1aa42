// The real fields of the dataset-58 value lines, E13.5 and E20.12, made
// inline: the digits as printf's "%.*E" rounds them (to nearest, a tie to
// the even neighbour), right-justified with a blank or a minus before them.
// A value this fast form does not decide (zero aside, a value that is not a
// normal double, one whose exponent needs three digits, one so near a
// rounding tie that 128 bits do not decide it) is written by
// FormatRealGeneral, which decides every double.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "unv_fields.h"

namespace wrena::detail {

// Powers of ten from 1e-350 to 1e350 as 64-bit mantissas: 10^k is about
// mantissa * 2^exponent with the mantissa in [2^63, 2^64), rounded to
// nearest from 128-bit mantissas multiplied or divided by ten step by step
// (each step loses at most 2^-123 of the value, so the 64-bit mantissas are
// within about 2^-64 of the exact powers). Made when the library is built.
inline constexpr int kPow10Min = -350, kPow10Max = 350;

struct Pow10 {
    std::uint64_t mantissa;
    int exponent;
};

inline constexpr std::array<Pow10, kPow10Max - kPow10Min + 1> kPow10 = [] {
    using U128 = unsigned __int128;
    const U128 top = static_cast<U128>(1) << 127;
    std::array<Pow10, kPow10Max - kPow10Min + 1> t{};
    auto store = [&](int k, U128 m, int e) {  // 10^k = m * 2^e, m normalized
        std::uint64_t high = static_cast<std::uint64_t>(m >> 64);
        const bool round_up = (m >> 63) & 1;
        int exponent = e + 64;
        if (round_up && ++high == 0) {
            high = std::uint64_t{1} << 63;
            ++exponent;
        }
        t[static_cast<std::size_t>(k - kPow10Min)] = {high, exponent};
    };
    U128 m = top;
    int e = -127;
    store(0, m, e);
    for (int k = 1; k <= kPow10Max; ++k) {
        m = (m >> 4) * 10;
        e += 4;
        while (!(m & top)) {
            m <<= 1;
            --e;
        }
        store(k, m, e);
    }
    m = top;
    e = -127;
    for (int k = -1; k >= kPow10Min; --k) {
        m /= 10;
        while (!(m & top)) {
            m <<= 1;
            --e;
        }
        store(k, m, e);
    }
    return t;
}();

constexpr const Pow10& Pow10Of(int k) { return kPow10[static_cast<std::size_t>(k - kPow10Min)]; }

// floor(log10(v)) for v = m * 2^e with m in [2^63, 2^64): the estimate from
// the binary exponent (floor(log10(2^(e + 63))), the decade or one below
// it), raised by one where v reaches the next power of ten. Exact but for a
// v within about 2^-64 of a power of ten, where it may be one off (the
// callers check the scaled digits and catch that).
[[gnu::always_inline]] inline int DecadeOf(std::uint64_t m, int e) {
    const int estimate = ((e + 63) * 78913) >> 18;
    const Pow10& next = Pow10Of(estimate + 1);
    // 10^(estimate + 1) lies above 2^(e + 63), so its exponent is e or more.
    return estimate + ((next.exponent == e) & (m >= next.mantissa));
}

constexpr std::uint64_t kPow10Int[] = {
    1ull,        10ull,        100ull,        1000ull,        10000ull,        100000ull,        1000000ull,
    10000000ull, 100000000ull, 1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull};

// 5^k for k from 0 to 27 (the largest below 2^64).
inline constexpr std::array<std::uint64_t, 28> kPow5 = [] {
    std::array<std::uint64_t, 28> t{};
    t[0] = 1;
    for (std::size_t k = 1; k < t.size(); ++k) t[k] = t[k - 1] * 5;
    return t;
}();

// The `digits` digits of m * 2^e2 * 10^k (m below 2^53) rounded as
// snprintf rounds (to nearest, a tie to the even neighbour), computed
// exactly in 128 bits: for k from 0 to 27, m * 5^k shifted right by
// -(e2 + k) places (1 to 127); for k from -27 to -1, the quotient and
// remainder of m * 2^e2 by 10^-k (m shifted left by e2 up to 74 places, or
// 10^-k by -e2 while it stays below 2^127). False where that does not fit
// or the rounded value lies outside 10^(digits - 1) to 10^digits.
inline bool ExactDigits(std::uint64_t m, int e2, int k, int digits, std::uint64_t& mantissa) {
    using U128 = unsigned __int128;
    U128 whole;
    bool up;
    if (k >= 0) {
        if (k > 27) return false;
        const int shift = -(e2 + k);
        if (shift < 1 || shift > 127) return false;
        const U128 scaled = static_cast<U128>(m) * kPow5[static_cast<std::size_t>(k)];
        whole = scaled >> shift;
        const U128 one = static_cast<U128>(1) << shift;
        const U128 fraction = scaled & (one - 1), half = one >> 1;
        up = fraction > half || (fraction == half && (whole & 1) != 0);
    } else {
        if (k < -27) return false;
        U128 divisor = static_cast<U128>(kPow5[static_cast<std::size_t>(-k)]) << -k;  // 10^-k, below 2^90
        U128 dividend = m;
        if (e2 >= 0) {
            if (e2 > 74) return false;
            dividend <<= e2;
        } else {
            if (e2 < -127 || divisor >> (127 + e2) != 0) return false;
            divisor <<= -e2;
        }
        whole = dividend / divisor;
        const U128 twice = 2 * (dividend - whole * divisor);
        up = twice > divisor || (twice == divisor && (whole & 1) != 0);
    }
    const U128 rounded = whole + (up ? 1 : 0);
    if (rounded < kPow10Int[digits - 1] || rounded > kPow10Int[digits]) return false;
    mantissa = static_cast<std::uint64_t>(rounded);
    return true;
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
inline constexpr bool kFastRealFields = true;
#else
inline constexpr bool kFastRealFields = false;
#endif

// The texts of 0 to 9999 in four digits, the first digit in the lowest byte.
inline constexpr std::array<std::uint32_t, 10000> kFourDigits = [] {
    std::array<std::uint32_t, 10000> t{};
    for (std::uint32_t n = 0; n < 10000; ++n)
        t[n] = ('0' + n / 1000) | ('0' + n / 100 % 10) << 8 | ('0' + n / 10 % 10) << 16 | ('0' + n % 10) << 24;
    return t;
}();

// "E+xx" and "E-xx" for the exponents -99 to 99, as four bytes of text.
inline constexpr std::array<std::uint32_t, 199> kExponentText = [] {
    std::array<std::uint32_t, 199> t{};
    for (int e = -99; e <= 99; ++e) {
        const int a = e < 0 ? -e : e;
        t[static_cast<std::size_t>(e + 99)] = 'E' | static_cast<std::uint32_t>(e < 0 ? '-' : '+') << 8 |
                                              static_cast<std::uint32_t>('0' + a / 10) << 16 |
                                              static_cast<std::uint32_t>('0' + a % 10) << 24;
    }
    return t;
}();

// What FastDigits needs of the values of one binary octave [2^q, 2^(q+1))
// (q from kOctaveMin to kOctaveMax, where the decades stay within -100 to
// 99): the decade of its smallest values; the mantissa (as in DecadeOf)
// from which on its values lie one decade up, above every mantissa when no
// power of ten falls in the octave; and for either decade the power of ten
// that scales the octave's values to `digits` digits before the point, with
// the shift that leaves the integer part of the product's high half.
inline constexpr int kOctaveMin = -332, kOctaveMax = 332;

struct Octave {
    std::uint64_t threshold;
    std::uint64_t scale[2];
    std::int16_t decade;
    std::uint8_t shift[2];
};

template <int digits>
inline constexpr std::array<Octave, kOctaveMax - kOctaveMin + 1> kOctaves = [] {
    std::array<Octave, kOctaveMax - kOctaveMin + 1> t{};
    for (int q = kOctaveMin; q <= kOctaveMax; ++q) {
        const int e = q - 63;  // the octave's values are m * 2^e, m in [2^63, 2^64)
        const int estimate = (q * 78913) >> 18;
        if (estimate < -100 || estimate > 99) throw "the octaves reach a three-digit decade";
        Octave& o = t[static_cast<std::size_t>(q - kOctaveMin)];
        const Pow10& next = Pow10Of(estimate + 1);
        o.threshold = next.exponent == e ? next.mantissa : ~std::uint64_t{0};
        o.decade = static_cast<std::int16_t>(estimate);
        for (int up = 0; up < 2; ++up) {
            const Pow10& p = Pow10Of(digits - 1 - estimate - up);
            const int shift = -(64 + e + p.exponent);
            if (shift < 16 || shift > 50) throw "a scaled value outside the shifts FastDigits takes";
            o.scale[up] = p.mantissa;
            o.shift[up] = static_cast<std::uint8_t>(shift);
        }
    }
    return t;
}();

// The `digits` significant digits (6 or 13) of a finite value as "%.*E"
// rounds them and its decimal exponent, for a zero or a normal double whose
// exponent has two digits; false for any other.
//
// The value times 10^(digits - 1 - e10) (below 10^13 < 2^44) is the high
// half of a 64 by 64-bit product, within 2^-18 of the exact scaled value,
// so the rounding is decided correctly farther than 2^-14 from a tie, and
// on the exact value (ExactDigits) nearer to one. A decade one off
// (a value within 2^-64 of a power of ten) leaves the integer part outside
// its `digits` digits, which is refused too.
template <int digits>
[[gnu::always_inline]] inline bool FastDigits(std::uint64_t bits, std::uint64_t& rounded, int& e10) {
    static_assert(digits == 6 || digits == 13, "the fields of the value lines");
    if ((bits << 1) == 0) {
        rounded = 0;
        e10 = 0;
        return true;
    }
    const unsigned octave = static_cast<unsigned>((bits >> 52) & 0x7FF) - (1023 + kOctaveMin);
    if (octave > static_cast<unsigned>(kOctaveMax - kOctaveMin)) return false;
    const Octave& o = kOctaves<digits>[octave];
    const std::uint64_t m = (bits << 11) | (std::uint64_t{1} << 63);
    const unsigned up = m >= o.threshold;
    e10 = o.decade + static_cast<int>(up);
    const auto high = static_cast<std::uint64_t>((static_cast<unsigned __int128>(m) * o.scale[up]) >> 64);
    const int shift = o.shift[up];
    const std::uint64_t whole = high >> shift;
    const std::uint64_t fraction = high << (64 - shift);  // in units of 2^-64
    constexpr std::uint64_t half = std::uint64_t{1} << 63, margin = std::uint64_t{1} << 50;
    bool ok = whole - kPow10Int[digits - 1] < kPow10Int[digits] - kPow10Int[digits - 1];
    rounded = whole + (fraction >> 63);
    if (fraction - half + margin <= 2 * margin) [[unlikely]] {
        // Within the margin of one half (the values of few significant bits
        // often are one half exactly): decided on the exact scaled value.
        const int biased = static_cast<int>((bits >> 52) & 0x7FF);
        const std::uint64_t significand = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
        ok &= ExactDigits(significand, biased - 1075, digits - 1 - e10, digits, rounded);
    }
    const bool carry = rounded == kPow10Int[digits];
    rounded = carry ? kPow10Int[digits - 1] : rounded;
    e10 += carry;
    ok &= static_cast<unsigned>(e10 + 99) <= 198u;
    return ok;
}

// The fields' forms: E13.5 (6 digits) and E20.12 (13 digits).
template <int width>
inline constexpr int kFieldDigits = width == 13 ? 6 : 13;

// The fast field of the value with these bits from its digits (FastDigits):
// 13 or 20 bytes at out.
template <int width>
[[gnu::always_inline]] inline void FieldText(char* out, std::uint64_t bits, std::uint64_t rounded, int e10) {
    static_assert(width == 13 || width == 20, "the fields of the value lines");
    const std::uint64_t sign = (bits >> 63) ? '-' : ' ';
    const std::uint64_t exponent = kExponentText[static_cast<std::size_t>(e10 + 99)];
    if constexpr (width == 13) {
        // The leading digit and three decimals; the last two decimals.
        const std::uint64_t four = kFourDigits[rounded / 100], two = kFourDigits[rounded % 100] >> 16;
        // " s", the leading digit, ".", four decimals; then from byte 5 the
        // last four decimals and the exponent.
        const std::uint64_t head =
            0x2E000020u | sign << 8 | (four & 0xFFu) << 16 | ((four >> 8) & 0xFFFFFFu) << 32 | (two & 0xFFu) << 56;
        const std::uint64_t tail = (four >> 16) | two << 16 | exponent << 32;
        std::memcpy(out, &head, 8);
        std::memcpy(out + 5, &tail, 8);
    } else {
        // The leading digit and three groups of four decimals.
        const std::uint64_t high = rounded / 100000000u, low = rounded % 100000000u;
        const std::uint64_t lead = '0' + high / 10000;
        const std::uint64_t head = 0x2E000020u | sign << 8 | lead << 16 | std::uint64_t{kFourDigits[high % 10000]} << 32;
        const std::uint64_t middle = kFourDigits[low / 10000] | std::uint64_t{kFourDigits[low % 10000]} << 32;
        const auto tail = static_cast<std::uint32_t>(exponent);
        std::memcpy(out, &head, 8);
        std::memcpy(out + 8, &middle, 8);
        std::memcpy(out + 16, &tail, 4);
    }
}

// The E13.5 or E20.12 field of value at out, written inline where
// FastDigits decides it, else by FormatRealGeneral.
template <int width>
[[gnu::always_inline]] inline void PutField(char* out, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::uint64_t rounded;
    int e10;
    if (kFastRealFields && FastDigits<kFieldDigits<width>>(bits, rounded, e10)) [[likely]] {
        FieldText<width>(out, bits, rounded, e10);
    } else {
        FormatRealGeneral(out, value, width, kFieldDigits<width> - 1, 'E');
    }
}

// The fields of the `lines * per_line` values at `values` written at out
// as `lines` lines of `per_line` fields of `width` columns, each line ended
// by a newline; returns the end of the text.
// The digits of a few lines are made before their text: the two halves of
// the work, each a long chain of multiplications, then overlap better.
template <int width, int per_line>
char* PutFieldLines(char* out, const double* values, std::size_t lines) {
    constexpr int digits = kFieldDigits<width>;
    constexpr std::size_t kLines = 4, kValues = kLines * per_line;
    std::uint64_t bits[kValues], rounded[kValues];
    int e10[kValues];
    bool fast[kValues];
    for (std::size_t line = 0; line < lines; line += kLines) {
        const std::size_t count = (lines - line < kLines ? lines - line : kLines) * per_line;
        const double* v = values + line * per_line;
        for (std::size_t i = 0; i < count; ++i) {
            std::memcpy(&bits[i], &v[i], sizeof bits[i]);
            fast[i] = kFastRealFields && FastDigits<digits>(bits[i], rounded[i], e10[i]);
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (fast[i]) [[likely]] {
                FieldText<width>(out, bits[i], rounded[i], e10[i]);
            } else {
                FormatRealGeneral(out, v[i], width, digits - 1, 'E');
            }
            out += width;
            if (i % per_line == per_line - 1) *out++ = '\n';
        }
    }
    return out;
}

}  // namespace wrena::detail
