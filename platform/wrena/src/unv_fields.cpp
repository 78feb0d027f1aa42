#include "unv_fields.h"

#include "unv_real_format.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace wrena::detail {

namespace {

// Length of the valid UTF-8 sequence at text[i], or 0 when none starts there.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) return 1;
    std::size_t n;
    unsigned min_second = 0x80, max_second = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        if (b0 == 0xE0) min_second = 0xA0;  // no overlong forms
        if (b0 == 0xED) max_second = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        if (b0 == 0xF0) min_second = 0x90;
        if (b0 == 0xF4) max_second = 0x8F;
    } else {
        return 0;
    }
    if (i + n > text.size()) return 0;
    const auto b1 = static_cast<unsigned char>(text[i + 1]);
    if (b1 < min_second || b1 > max_second) return 0;
    for (std::size_t k = 2; k < n; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if (b < 0x80 || b > 0xBF) return 0;
    }
    return n;
}

}  // namespace

CharColumns::CharColumns(std::string_view line) : line_(line) {
    starts_.reserve(line.size() + 1);
    std::size_t i = 0;
    while (i < line.size()) {
        starts_.push_back(i);
        std::size_t n = Utf8Length(line, i);
        i += n ? n : 1;
    }
    starts_.push_back(line.size());
}

std::string_view CharColumns::Slice(std::size_t first, std::size_t count) const {
    const std::size_t chars = starts_.size() - 1;
    if (first >= chars) return {};
    const std::size_t last = count > chars - first ? chars : first + count;
    return line_.substr(starts_[first], starts_[last] - starts_[first]);
}

std::string ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t n = Utf8Length(bytes, i);
        if (n) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            const auto b = static_cast<unsigned char>(bytes[i]);
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
            ++i;
        }
    }
    return out;
}

std::string TextField(const CharColumns& columns, std::size_t first, std::size_t count) {
    return ToUtf8(TrimTrailingBlanks(columns.Slice(first, count)));
}

Field ParseInt64(std::string_view field, long long& out) {
    std::string_view t = TrimBlanks(field);
    out = 0;
    if (t.empty()) return Field::Empty;
    bool negative = false;
    if (t[0] == '+' || t[0] == '-') {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    if (t.empty()) return Field::Bad;
    long long v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return Field::Bad;
        if (v > (LLONG_MAX - (c - '0')) / 10) return Field::Bad;
        v = v * 10 + (c - '0');
    }
    out = negative ? -v : v;
    return Field::Ok;
}

Field ParseInt(std::string_view field, int& out) {
    long long v = 0;
    out = 0;
    Field r = ParseInt64(field, v);
    if (r != Field::Ok) return r;
    if (v < INT_MIN || v > INT_MAX) return Field::Bad;
    out = static_cast<int>(v);
    return Field::Ok;
}

namespace {

bool EqualsIgnoringCase(std::string_view a, const char* b) {
    std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

}  // namespace

Field ParseReal(std::string_view field, double& out) {
    std::string_view t = TrimBlanks(field);
    out = 0.0;
    if (t.empty()) return Field::Empty;

    bool negative = false;
    std::string_view body = t;
    if (body[0] == '+' || body[0] == '-') {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    // Not-a-number and infinities, in any case.
    if (!body.empty() && body[0] != '.' && (body[0] < '0' || body[0] > '9')) {
        if (EqualsIgnoringCase(body, "nan")) {
            out = std::numeric_limits<double>::quiet_NaN();
            return Field::Ok;
        }
        if (EqualsIgnoringCase(body, "inf") || EqualsIgnoringCase(body, "infinity")) {
            out = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
            return Field::Ok;
        }
    }

    // Mantissa: digits with at most one point, at least one digit. Its
    // digits are gathered as an integer on the way (exact for up to 19).
    const char* const begin = body.data();
    const char* const stop = begin + body.size();
    const char* p = begin;
    std::uint64_t significand = 0;
    while (p < stop && static_cast<unsigned char>(*p - '0') < 10) {
        significand = significand * 10 + static_cast<std::uint64_t>(*p - '0');
        ++p;
    }
    std::size_t digits = static_cast<std::size_t>(p - begin);
    long long after_point = 0;
    if (p < stop && *p == '.') {
        const char* const fraction = ++p;
        // Eight digits at a time where eight follow (the long fractions of
        // the double-precision fields).
        while (stop - p >= 8) {
            std::uint64_t eight;
            if (!EightDigits(p, eight)) break;
            significand = significand * 100000000u + eight;
            p += 8;
        }
        while (p < stop && static_cast<unsigned char>(*p - '0') < 10) {
            significand = significand * 10 + static_cast<std::uint64_t>(*p - '0');
            ++p;
        }
        after_point = p - fraction;
        digits += static_cast<std::size_t>(after_point);
    }
    const bool all_gathered = digits <= 19;
    std::size_t i = static_cast<std::size_t>(p - begin);
    const std::size_t mantissa_end = i;
    if (digits == 0) return Field::Bad;
    long long exponent = 0;
    bool has_exponent = false;
    if (i < body.size()) {
        char c = body[i];
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') {
            ++i;
        } else if (c != '+' && c != '-') {
            return Field::Bad;
        }
        bool exp_negative = false;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) {
            exp_negative = body[i] == '-';
            ++i;
        }
        if (i >= body.size()) return Field::Bad;
        for (; i < body.size(); ++i) {
            char d = body[i];
            if (d < '0' || d > '9') return Field::Bad;
            if (exponent < 100000) exponent = exponent * 10 + (d - '0');
        }
        if (exp_negative) exponent = -exponent;
        has_exponent = true;
    }

    // Exact operands give the correctly rounded value in one operation: a
    // significand below 2^53 times or over a power of ten up to 10^22.
    if (all_gathered && significand <= (std::uint64_t{1} << 53)) {
        const long long scale = exponent - after_point;
        if (significand == 0) {
            out = negative ? -0.0 : 0.0;
            return Field::Ok;
        }
        if (scale >= -22 && scale <= 22) {
            const double m = static_cast<double>(significand);
            const double v = scale < 0 ? m / kExactPow10[-scale] : m * kExactPow10[scale];
            out = negative ? -v : v;
            return Field::Ok;
        }
    }

    // Otherwise the mantissa and exponent, in the form from_chars reads.
    char small[96];
    std::string large;
    char* normal = small;
    const std::size_t room = mantissa_end + 24;
    if (room > sizeof small) {
        large.resize(room);
        normal = large.data();
    }
    std::memcpy(normal, body.data(), mantissa_end);
    std::size_t length = mantissa_end;
    if (has_exponent) {
        normal[length++] = 'e';
        length = static_cast<std::size_t>(std::to_chars(normal + length, normal + room, exponent).ptr - normal);
    }
    double v = 0.0;
    auto [end, ec] = std::from_chars(normal, normal + length, v, std::chars_format::general);
    if (end != normal + length) return Field::Bad;
    if (ec == std::errc::result_out_of_range) {
        // Too small for a double: zero. Too large: not a value.
        if (exponent < 0) {
            v = 0.0;
        } else {
            return Field::Bad;
        }
    } else if (ec != std::errc()) {
        return Field::Bad;
    }
    out = negative ? -v : v;
    return Field::Ok;
}

bool AppendInt(std::string& out, long long value, int width) {
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, "%lld", value);
    if (n < 0 || n > width) return false;
    out.append(static_cast<std::size_t>(width - n), ' ');
    out.append(buf, static_cast<std::size_t>(n));
    return true;
}

namespace {

// The digits of value as snprintf's "%.*E" rounds them with `decimals`
// decimals (at most 12): value is about mantissa * 10^(e10 - decimals) with
// a mantissa of decimals + 1 digits. False where the value is left to
// snprintf: not finite, or too close to a rounding tie to decide here.
//
// The value times a power of ten, in fixed point from a 53-bit by 64-bit
// product, is within 2^-20 of the exact scaled value (which is below
// 2^44), so the rounding is decided correctly when the scaled value's
// fraction is farther than 2^-13 from one half.
[[gnu::always_inline]] inline bool ExpDigits(double value, int decimals, std::uint64_t& mantissa, int& e10) {
    if (decimals < 0 || decimals > 12 || !std::isfinite(value)) return false;
    const int digits = decimals + 1;
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int e2 = -1074;  // value = m * 2^e2
    if (biased != 0) {
        m |= std::uint64_t{1} << 52;
        e2 = biased - 1075;
    }
    if (m == 0) {
        mantissa = 0;
        e10 = 0;
        return true;
    }
    const int normalize = __builtin_clzll(m);
    e10 = DecadeOf(m << normalize, e2 - normalize);  // mostly right; the loop mends the rest
    for (int tries = 0; tries < 3; ++tries) {
        const Pow10& p = Pow10Of(digits - 1 - e10);
        const unsigned __int128 product = static_cast<unsigned __int128>(m) * p.mantissa;
        const int shift = -(e2 + p.exponent);  // scaled value = product / 2^shift
        if (shift <= 20 || shift >= 127) return false;
        const std::uint64_t whole = static_cast<std::uint64_t>(product >> shift);
        if (whole >= kPow10Int[digits]) {
            ++e10;
            continue;
        }
        if (whole < kPow10Int[digits - 1]) {
            --e10;
            continue;
        }
        const unsigned __int128 one = static_cast<unsigned __int128>(1) << shift;
        const unsigned __int128 fraction = product & (one - 1);
        const unsigned __int128 half = one >> 1;
        const unsigned __int128 distance = fraction > half ? fraction - half : half - fraction;
        if (distance <= (one >> 13)) {
            // A tie or near one: decided on the exact scaled value where it
            // fits in 128 bits, else left to snprintf.
            if (!ExactDigits(m, e2, digits - 1 - e10, digits, mantissa)) return false;
        } else {
            mantissa = whole + (fraction > half ? 1 : 0);
        }
        if (mantissa == kPow10Int[digits]) {
            mantissa = kPow10Int[digits - 1];
            ++e10;
        }
        return true;
    }
    return false;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the `count` low digits of n (below 10^count) ending at `end`,
// right to left, two at a time.
inline char* PutDigits(char* end, std::uint32_t n, int count) {
    while (count >= 2) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * (n % 100), 2);
        n /= 100;
        count -= 2;
    }
    if (count == 1) *--end = static_cast<char>('0' + n % 10);
    return end;
}

// One try of the field of FormatReal with d decimals: 1 when it is
// written at `out`, 0 when it needs fewer decimals to fit, -1 when the
// digits are left to snprintf (nothing is written then). W is the widest
// field (width is W in the usual case, a blank fill of fixed size); D, when not negative, is d known at compile time
// (the digit loops then unroll).
template <int W, int D>
[[gnu::always_inline]] inline int TryField(char* out, double value, int runtime_d, int width, char exponent) {
    const int d = D >= 0 ? D : runtime_d;
    std::uint64_t mantissa = 0;
    int e10 = 0;
    if (!ExpDigits(value, d, mantissa, e10)) return -1;
    const bool negative = std::signbit(value);
    const int abs_e = e10 < 0 ? -e10 : e10;
    const int length = (negative ? 1 : 0) + 1 + (d > 0 ? d + 1 : 0) + 2 + (abs_e >= 100 ? 3 : 2);
    if (length >= width) return 0;  // fewer decimals, as snprintf would need
    // Made right-justified in place, from the right: the exponent, the
    // decimals, the point, the leading digit, the sign. (Written straight
    // at `out`: a field built aside and copied would be read back while its
    // byte stores are still in flight, which stalls.)
    std::memset(out, ' ', W == width ? W : static_cast<std::size_t>(width));
    char* p = out + width;
    if (abs_e >= 100) {
        p = PutDigits(p, static_cast<std::uint32_t>(abs_e), 3);
    } else {
        p = PutDigits(p, static_cast<std::uint32_t>(abs_e), 2);
    }
    *--p = e10 < 0 ? '-' : '+';
    *--p = exponent;
    std::uint32_t leading;
    if (d >= 8) {
        p = PutDigits(p, static_cast<std::uint32_t>(mantissa % 100000000u), 8);
        const auto high = static_cast<std::uint32_t>(mantissa / 100000000u);
        p = PutDigits(p, high, d - 8);
        leading = high / static_cast<std::uint32_t>(kPow10Int[d - 8]);
    } else {
        const auto m32 = static_cast<std::uint32_t>(mantissa);
        p = PutDigits(p, m32, d);
        leading = m32 / static_cast<std::uint32_t>(kPow10Int[d]);
    }
    if (d > 0) *--p = '.';
    *--p = static_cast<char>('0' + leading);
    if (negative) *--p = '-';
    return 1;
}

// The field of FormatReal for a width known at compile time; `width` is W
// or less when W is the largest. D is the usual number of decimals at that
// width (its first try is made with the digit count known at compile time).
template <int W, int D>
std::size_t FormatRealIn(char* out, double value, int width, int decimals, char exponent) {
    int d = decimals, tried = 0;
    if (D >= 0 && d == D) {
        tried = TryField<W, D>(out, value, D, width, exponent);
        if (tried > 0) return static_cast<std::size_t>(width);
        --d;
    }
    for (; tried == 0 && d >= 0; --d) {
        tried = TryField<W, -1>(out, value, d, width, exponent);
        if (tried > 0) return static_cast<std::size_t>(width);
    }

    char buf[64];
    int n = 0;
    for (int k = decimals; k >= 0; --k) {
        n = std::snprintf(buf, sizeof buf, "%.*E", k, value);
        if (n > 0 && n < width) break;
    }
    if (n < 0) n = 0;
    if (n >= width) n = width - 1;  // cannot happen for the widths used (>= 10)
    if (exponent != 'E') {
        for (int k = 0; k < n; ++k) {
            if (buf[k] == 'E') buf[k] = exponent;
        }
    }
    const std::size_t blanks = static_cast<std::size_t>(width - n);
    std::memset(out, ' ', blanks);
    std::memcpy(out + blanks, buf, static_cast<std::size_t>(n));
    return static_cast<std::size_t>(width);
}

}  // namespace

// The value fields of dataset 58 are 13 columns with 5 decimals and 20
// columns with 12.
std::size_t FormatRealGeneral(char* out, double value, int width, int decimals, char exponent) {
    if (width == 13) return FormatRealIn<13, 5>(out, value, 13, decimals, exponent);
    if (width == 20) return FormatRealIn<20, 12>(out, value, 20, decimals, exponent);
    return FormatRealIn<kMaxRealWidth, -1>(out, value, width, decimals, exponent);
}

std::size_t FormatReal(char* out, double value, int width, int decimals, char exponent) {
    if (exponent == 'E') {
        if (width == 13 && decimals == 5) {
            PutField<13>(out, value);
            return 13;
        }
        if (width == 20 && decimals == 12) {
            PutField<20>(out, value);
            return 20;
        }
    }
    return FormatRealGeneral(out, value, width, decimals, exponent);
}

void AppendReal(std::string& out, double value, int width, int decimals, char exponent) {
    char buf[kMaxRealWidth];
    const int w = width < 1 ? 1 : width > kMaxRealWidth ? kMaxRealWidth : width;
    out.append(buf, FormatReal(buf, value, w, decimals, exponent));
}

void AppendText(std::string& out, std::string_view text, std::size_t width, bool pad) {
    std::size_t chars = 0, i = 0;
    while (i < text.size() && chars < width) {
        std::size_t n = Utf8Length(text, i);
        if (n == 0) n = 1;
        const auto b = static_cast<unsigned char>(text[i]);
        if (n == 1 && (b < 0x20 || b == 0x7F)) {
            out.push_back(' ');
        } else if (Utf8Length(text, i) == 0) {
            // Not UTF-8: the byte as a Latin-1 character.
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        } else {
            out.append(text.substr(i, n));
        }
        i += n;
        ++chars;
    }
    if (pad) out.append(width - chars, ' ');
}

}  // namespace wrena::detail
