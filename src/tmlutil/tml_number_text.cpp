// Decimal text <-> double: the general reading behind the fast one, and
// the "%E" form.
#include "tmlutil/tml_number_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>

namespace tml::number_text {

std::from_chars_result read_decimal_general(const char* first, const char* last, double* value, ExponentForm form) {
    double v = 0.0;
    auto result = std::from_chars(first, last, v, std::chars_format::general);
    if (result.ec != std::errc()) return result;
    // The unmarked exponent ("1.5-03"): a sign right after a mantissa that
    // has no exponent of its own, followed by digits; read as if an E stood
    // before the sign.
    const char* p = result.ptr;
    if (form == ExponentForm::UnmarkedToo && last - p >= 2 && (*p == '+' || *p == '-') && is_digit(p[1]) &&
        std::isfinite(v) && std::find_if(first, p, [](char c) { return (c | 0x20) == 'e'; }) == p) {
        const char* q = p + 1;
        while (q < last && is_digit(*q)) ++q;
        std::string text(first, p);
        text += 'e';
        text.append(p, q);
        auto marked = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
        if (marked.ec != std::errc()) return {first, marked.ec};
        result.ptr = first + (marked.ptr - text.data()) - 1;
    }
    *value = v;
    return result;
}

namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

using u128 = unsigned __int128;

constexpr std::uint64_t kPowersOfFive[28] = {
    1ull,
    5ull,
    25ull,
    125ull,
    625ull,
    3125ull,
    15625ull,
    78125ull,
    390625ull,
    1953125ull,
    9765625ull,
    48828125ull,
    244140625ull,
    1220703125ull,
    6103515625ull,
    30517578125ull,
    152587890625ull,
    762939453125ull,
    3814697265625ull,
    19073486328125ull,
    95367431640625ull,
    476837158203125ull,
    2384185791015625ull,
    11920928955078125ull,
    59604644775390625ull,
    298023223876953125ull,
    1490116119384765625ull,
    7450580596923828125ull,
};

// The integer nearest to m * 2^q * 10^k (ties to even), when the exact
// arithmetic fits in 128 bits; false otherwise.
bool scaled_round(std::uint64_t m, int q, int k, std::uint64_t* n) {
    if (k >= 0) {
        if (k > 27) return false;
        const u128 p = static_cast<u128>(m) * kPowersOfFive[k];  // < 2^116
        const int shift = q + k;                                     // m * 5^k * 2^shift
        if (shift >= 0) {
            if (shift > 10) return false;  // far above seven digits: no value of interest
            *n = static_cast<std::uint64_t>(p << shift);
            return true;
        }
        if (shift <= -127) return false;
        const int s = -shift;
        const u128 whole = p >> s;
        const u128 rest = p & ((static_cast<u128>(1) << s) - 1);
        const u128 half = static_cast<u128>(1) << (s - 1);
        *n = static_cast<std::uint64_t>(whole + (rest > half || (rest == half && (whole & 1))));
        return true;
    }
    const int j = -k;
    if (j > 27) return false;
    // m * 2^q / (5^j * 2^j) = num / den
    const int t = q - j;
    u128 num = m, den = kPowersOfFive[j];
    if (t >= 0) {
        if (t > 127 - 53) return false;
        num <<= t;
    } else {
        if (-t > 127 - 64) return false;
        den <<= -t;
    }
    const u128 whole = num / den;
    const u128 rest = num - whole * den;
    *n = static_cast<std::uint64_t>(whole + (2 * rest > den || (2 * rest == den && (whole & 1))));
    return true;
}

// The seven significant digits of a finite, non-zero |v| rounded to nearest
// (ties to even) and the decimal exponent of the first: false when the
// exact arithmetic here does not cover the value (very large, very small
// or subnormal values).
bool seven_digits(double a, std::uint64_t* digits, int* exponent) {
    const auto bits = std::bit_cast<std::uint64_t>(a);
    const int biased = static_cast<int>(bits >> 52);  // a is positive
    if (biased == 0) return false;                    // subnormal
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int q = biased - 1075;  // a = m * 2^q
    // floor(log10(2^(biased - 1023))): the first digit's exponent or one less
    int e10 = ((biased - 1023) * 78913) >> 18;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::uint64_t n = 0;
        if (!scaled_round(m, q, 6 - e10, &n)) return false;
        if (n < 1000000) {
            --e10;
        } else if (n > 10000000) {
            ++e10;
        } else {
            if (n == 10000000) {
                // Only reached when rounding carried into an eighth digit.
                n = 1000000;
                ++e10;
            }
            *digits = n;
            *exponent = e10;
            return true;
        }
    }
    return false;
}

}  // namespace

char* put_e(char* out, double v) {
    const bool negative = std::signbit(v);
    if (!std::isfinite(v)) {
        if (negative) *out++ = '-';
        std::memcpy(out, std::isnan(v) ? "NAN" : "INF", 3);
        return out + 3;
    }
    std::uint64_t n = 0;
    int e10 = 0;
    const double a = std::fabs(v);
    if (a != 0.0 && !seven_digits(a, &n, &e10)) {
        char buffer[kMaxValueChars + 1];
        const int written = std::snprintf(buffer, sizeof buffer, "%E", v);
        const std::size_t count = written > 0 ? std::min<std::size_t>(static_cast<std::size_t>(written), kMaxValueChars) : 0;
        std::memcpy(out, buffer, count);
        return out + count;
    }
    if (negative) *out++ = '-';
    if (a == 0.0) {
        std::memcpy(out, "0.000000E+00", 12);
        return out + 12;
    }
    // n has seven digits: d.dddddd
    const auto first = static_cast<unsigned>(n / 1000000);
    auto rest = static_cast<unsigned>(n % 1000000);
    out[0] = static_cast<char>('0' + first);
    out[1] = '.';
    std::memcpy(out + 2, kDigitPairs + 2 * (rest / 10000), 2);
    rest %= 10000;
    std::memcpy(out + 4, kDigitPairs + 2 * (rest / 100), 2);
    std::memcpy(out + 6, kDigitPairs + 2 * (rest % 100), 2);
    out[8] = 'E';
    out[9] = e10 < 0 ? '-' : '+';
    const unsigned e = static_cast<unsigned>(e10 < 0 ? -e10 : e10);
    out += 10;
    if (e >= 100) {
        *out++ = static_cast<char>('0' + e / 100);
    }
    std::memcpy(out, kDigitPairs + 2 * (e % 100), 2);
    return out + 2;
}

}  // namespace tml::number_text
