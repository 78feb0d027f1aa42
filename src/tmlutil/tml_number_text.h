// Decimal text <-> double for the text formats of the library (CSV template
// files, punch files): an exact fast reading of the common decimal forms with
// the general conversion (std::from_chars) behind it, and the "%E" form of a
// value as printf writes it. This header lies under src/, so it is no part of
// the installed headers; code of the library and its tests include it as
// "tmlutil/tml_number_text.h".
//
// The fast reading gives the value the general conversion gives: it takes a
// decimal of at most 19 digits that make an integer of at most 2^53 and a
// power of ten within 1e-22..1e22, whose value is one correctly rounded
// product or quotient of two exact doubles. Any other text it leaves to the
// general conversion.
#pragma once
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace tml::number_text {

// How a number's exponent is marked. Marked: "1.5E-03" (E or e). Unmarked
// too: also a sign right after a mantissa that has no exponent of its own,
// followed by digits ("1.5-03", "2.+4"), as fixed-column files write it.
enum class ExponentForm { Marked, UnmarkedToo };

// Powers of ten that a double holds exactly.
inline constexpr int kMaxExactPowerOfTen = 22;
inline constexpr double kExactPowersOfTen[kMaxExactPowerOfTen + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

[[gnu::always_inline]] inline bool is_digit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

// Skips one leading plus sign (what printf's "%+E" writes; from_chars takes
// only the minus sign). False when the plus is all there is or another sign
// follows it: no number then.
inline bool skip_plus_sign(const char** first, const char* last) {
    if (*first == last || **first != '+') return true;
    ++*first;
    return *first != last && **first != '-' && **first != '+';
}

namespace detail {

// Eight bytes of a text, the first in the lowest byte.
[[gnu::always_inline]] inline std::uint64_t load8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

// How many of eight bytes (the first in the lowest byte) are decimal digits
// before the first that is not.
[[gnu::always_inline]] inline unsigned digit_run(std::uint64_t bytes) {
    const std::uint64_t t = bytes ^ 0x3030303030303030u;  // a digit becomes 0..9
    const std::uint64_t high = t & 0xF0F0F0F0F0F0F0F0u;
    const std::uint64_t low = ((t & 0x0F0F0F0F0F0F0F0Fu) + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u;
    const std::uint64_t other = high | low;  // non-zero in every byte that is no digit
    return other ? static_cast<unsigned>(std::countr_zero(other)) / 8 : 8;
}

// The number that the first `n` (1..8) bytes, all digits, spell.
[[gnu::always_inline]] inline std::uint64_t digits_value(std::uint64_t bytes, unsigned n) {
    std::uint64_t v = (bytes - 0x3030303030303030u) << (8 * (8 - n));  // leading zeros fill the top
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
         (((v >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
        32;
    return v;
}

// 10^n for the n digits of one eight-byte step.
inline constexpr std::uint64_t kStepScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Reads a run of digits into `mantissa`; `count` gets how many there were
// (it stops once there are more than 19). Eight at a time where the text has
// eight bytes left.
[[gnu::always_inline]] inline const char* scan_digits(const char* p, const char* last, std::uint64_t* mantissa,
                                                      int* count) {
    std::uint64_t m = *mantissa;
    int n = 0;
    while (last - p >= 8) {
        const std::uint64_t bytes = load8(p);
        const unsigned run = digit_run(bytes);
        if (run == 0) break;
        m = m * kStepScale[run] + digits_value(bytes, run);
        p += run;
        n += static_cast<int>(run);
        if (run < 8 || n > 19) {
            *mantissa = m;
            *count = n;
            return p;
        }
    }
    for (; p < last && is_digit(*p) && n <= 19; ++p, ++n) m = m * 10 + static_cast<unsigned>(*p - '0');
    *mantissa = m;
    *count = n;
    return p;
}

// mantissa * 10^exponent for an exact mantissa and |exponent| <= 22: one
// correctly rounded operation.
[[gnu::always_inline]] inline double scale(std::uint64_t mantissa, int exponent) {
    const double v = static_cast<double>(mantissa);
    return exponent < 0 ? v / kExactPowersOfTen[-exponent] : v * kExactPowersOfTen[exponent];
}

// -v for `negative`, else v: the sign bit set without a branch (the signs
// of a column of values follow no pattern a branch could learn).
[[gnu::always_inline]] inline double with_sign(double v, bool negative) {
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) | (std::uint64_t{negative} << 63));
}

// The twelve bytes at `p` in the form that printf's "%E" writes,
// d.ddddddE+dd (e or E, + or -), with a power of ten within the bounds
// above: stores the value (negated for `negative`) and gives true; false,
// with `value` untouched, for any other bytes. Reads exactly the twelve
// bytes at p.
[[gnu::always_inline]] inline bool read_e_form(const char* p, double* value, bool negative) {
    const std::uint64_t w = load8(p) ^ (std::uint64_t{'.' ^ '0'} << 8);
    const std::uint64_t x = load8(p + 4) >> 32;  // bytes 8..11
    if (digit_run(w) != 8 || ((w >> 8) & 0xFF) != '0' || ((x & 0xFF) | 0x20) != 'e' ||
        (((x >> 8) & 0xFF) != '+' && ((x >> 8) & 0xFF) != '-') || digit_run((x >> 16) | 0x3030303030300000u) != 8)
        return false;
    const std::uint64_t v8 = digits_value(w, 8);
    const std::uint64_t d0 = (w & 0xFF) - '0';
    const std::uint64_t mantissa = v8 - 9000000 * d0;
    const int e = static_cast<int>(((x >> 16) & 0xFF) - '0') * 10 + static_cast<int>(((x >> 24) & 0xFF) - '0');
    const int exponent = (((x >> 8) & 0xFF) == '-' ? -e : e) - 6;
    if (exponent < -kMaxExactPowerOfTen || exponent > kMaxExactPowerOfTen) return false;
    *value = with_sign(scale(mantissa, exponent), negative);
    return true;
}

}  // namespace detail

// The fast reading of the number at `p`: [+|-]digits[.digits][(E|e)[+|-]
// digits] (and, for UnmarkedToo, [+|-]digits after a mantissa without E),
// at most four exponent digits, within the bounds above. Returns where the
// number ends, or null for any other text (".5", "1.", "inf", long or
// far-scaled numbers), which the general conversion then reads.
template <ExponentForm Form = ExponentForm::Marked>
[[gnu::always_inline]] inline const char* scan_exact_decimal(const char* p, const char* last, double* value) {
    using namespace detail;
    if (p == last) return nullptr;
    const bool negative = *p == '-';
    p += negative || *p == '+';
    // The form that printf's "%E" writes, d.ddddddE+dd, at once.
    if (last - p >= 12 && (last - p == 12 || !is_digit(p[12])) && read_e_form(p, value, negative)) return p + 12;
    std::uint64_t mantissa = 0;
    int digits = 0;
    p = scan_digits(p, last, &mantissa, &digits);
    if (digits == 0) return nullptr;  // ".5", "-", "inf" and the like
    int exponent = 0;                 // of ten, from the digits after the point
    if (p < last && *p == '.') {
        int fraction = 0;
        p = scan_digits(p + 1, last, &mantissa, &fraction);
        if (fraction == 0) return nullptr;  // "1."
        digits += fraction;
        exponent = -fraction;
    }
    if (digits > 19 || mantissa > (std::uint64_t{1} << 53)) return nullptr;
    const char* sign = nullptr;  // where the exponent's sign or digits begin
    if (p < last && (*p | 0x20) == 'e') {
        sign = p + 1;
    } else if constexpr (Form == ExponentForm::UnmarkedToo) {
        if (p < last && (*p == '+' || *p == '-')) {
            if (last - p < 2 || !is_digit(p[1])) return nullptr;
            sign = p;
        }
    }
    if (sign) {
        p = sign;
        bool minus = false;
        if (p < last && (*p == '+' || *p == '-')) minus = *p++ == '-';
        const char* start = p;
        int e = 0;
        for (; p < last && is_digit(*p) && p - start < 4; ++p) e = e * 10 + (*p - '0');
        if (p == start || (p < last && is_digit(*p))) return nullptr;
        exponent += minus ? -e : e;
    }
    if (exponent < -kMaxExactPowerOfTen || exponent > kMaxExactPowerOfTen) return nullptr;
    *value = with_sign(scale(mantissa, exponent), negative);  // exact mantissa: at most 2^53
    return p;
}

// The number at the start of [first, last) as from_chars reads it
// (chars_format::general) after one leading plus sign (skip_plus_sign), with
// the unmarked exponent for UnmarkedToo: ptr is where the number ends, ec as
// from_chars gives it (and `value` is untouched on error). The fast reading
// first, in line; read_decimal_general, the general conversion, for the
// rest (a text past its plus sign).
std::from_chars_result read_decimal_general(const char* first, const char* last, double* value, ExponentForm form);
[[gnu::always_inline]] inline std::from_chars_result read_decimal(const char* first, const char* last, double* value,
                                                                  ExponentForm form) {
    if (!skip_plus_sign(&first, last)) return {first, std::errc::invalid_argument};
    const char* end = form == ExponentForm::UnmarkedToo
                          ? scan_exact_decimal<ExponentForm::UnmarkedToo>(first, last, value)
                          : scan_exact_decimal<ExponentForm::Marked>(first, last, value);
    if (end) return {end, std::errc()};
    return read_decimal_general(first, last, value, form);
}

// Most characters of one value in the "%E" form ("-1.797693E+308").
inline constexpr std::size_t kMaxValueChars = 14;
// Writes a value as printf's "%E" writes it (in the default rounding mode)
// and returns the end: "-1.234567E-05", "0.000000E+00", "-0.000000E+00",
// "INF", "-INF", "NAN", "-NAN". At most kMaxValueChars characters.
char* put_e(char* out, double v);

}  // namespace tml::number_text
