// Fixed-column fields of the universal-file text form: cutting a line into
// columns, reading Fortran-style integer and real fields, and formatting
// values into fields.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace wrena::detail {

// The columns of one line, counted in characters: a UTF-8 sequence is one
// character and so is every byte that does not start one.
class CharColumns {
public:
    explicit CharColumns(std::string_view line);
    // Characters [first, first + count) (0-based), cut at the line's end.
    std::string_view Slice(std::size_t first, std::size_t count) const;

private:
    std::string_view line_;
    std::vector<std::size_t> starts_;  // byte offset of each character, then the line's length
};

// Blanks are spaces and tabs. Inline: the reader asks of every line.
inline bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }
inline std::string_view TrimBlanks(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlankChar(text[b])) ++b;
    while (e > b && IsBlankChar(text[e - 1])) --e;
    return text.substr(b, e - b);
}
inline std::string_view TrimTrailingBlanks(std::string_view text) {
    std::size_t e = text.size();
    while (e > 0 && IsBlankChar(text[e - 1])) --e;
    return text.substr(0, e);
}
inline bool IsBlank(std::string_view text) { return TrimBlanks(text).empty(); }
// A dataset delimiter: "-1" with blanks around it.
inline bool IsDelimiter(std::string_view line) { return TrimBlanks(line) == "-1"; }

// Text as UTF-8: valid UTF-8 sequences are kept, every other byte is taken
// as a Latin-1 character.
std::string ToUtf8(std::string_view bytes);
// A text field as read: trailing blanks dropped, then made UTF-8.
std::string TextField(const CharColumns& columns, std::size_t first, std::size_t count);

enum class Field { Ok, Empty, Bad };
// An integer field (I format): blanks around it, an optional sign, digits.
// A blank field is Empty (Fortran reads it as 0). A value beyond int is Bad.
Field ParseInt(std::string_view field, int& out);
Field ParseInt64(std::string_view field, long long& out);
// A real field (E, D or F format): an optional sign, digits with an
// optional point, and an optional exponent written with E, D or Q (either
// case) or with its sign alone ("1.5-05"); also NaN and Inf. A value below
// the smallest double reads as zero; one above the largest is Bad.
Field ParseReal(std::string_view field, double& out);

// Powers of ten that a double holds exactly: a significand below 2^53
// times or over one of them is the correctly rounded value.
inline constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Whether the 8 bytes at p are all digits; if so, their value.
inline bool EightDigits(const char* p, std::uint64_t& value) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    // Every byte 0x30-0x39: its high nibble 3, and still 3 after adding 6.
    if (((v & 0xF0F0F0F0F0F0F0F0u) | (((v + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) >> 4)) !=
        0x3333333333333333u)
        return false;
    v -= 0x3030303030303030u;
    v = v * 10 + (v >> 8);  // pairs of digits in every other byte
    value = (((v & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
             (((v >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
            32;
    return true;
#else
    std::uint64_t v = 0;
    for (int k = 0; k < 8; ++k) {
        const unsigned d = static_cast<unsigned char>(p[k] - '0');
        if (d >= 10) return false;
        v = v * 10 + d;
    }
    value = v;
    return true;
#endif
}

// The real field of `decimals + 8` bytes exactly as the writers of this
// format lay it out (E20.12: decimals 12; E13.5: decimals 5): a blank, a
// sign or a blank, a digit, a point, the decimals, an exponent letter E,
// e, D or d, the exponent's sign and two digits. The bytes are checked and
// converted without a branch on them (a sign that changes from value to
// value costs nothing); false for any other field, which is then
// ParseRealField's. The value is the one ParseRealField computes.
template <int decimals>
[[gnu::always_inline]] inline bool ParseLaidOutReal(const char* f, double& out) {
    static_assert(decimals >= 1 && decimals <= 12, "the significand must stay below 2^53");
    constexpr int e = decimals + 4;  // the exponent letter
    auto digit = [](char c) { return static_cast<unsigned>(static_cast<unsigned char>(c) - '0'); };
    const char sign = f[1];
    const unsigned letter = static_cast<unsigned char>(f[e]) | 0x20u;
    unsigned bad = (f[0] != ' ') | ((sign != ' ') & (sign != '-') & (sign != '+')) | (f[3] != '.') |
                   ((letter != 'e') & (letter != 'd')) | ((f[e + 1] != '-') & (f[e + 1] != '+'));
    const unsigned lead = digit(f[2]), e1 = digit(f[e + 2]), e2 = digit(f[e + 3]);
    bad |= (lead > 9) | (e1 > 9) | (e2 > 9);
    std::uint64_t significand = lead;
    int k = 0;
    if constexpr (decimals >= 8) {
        std::uint64_t eight = 0;
        bad |= !EightDigits(f + 4, eight);
        significand = significand * 100000000u + eight;
        k = 8;
    }
    for (; k < decimals; ++k) {
        const unsigned d = digit(f[4 + k]);
        bad |= d > 9;
        significand = significand * 10 + d;
    }
    const int exponent = static_cast<int>(e1 * 10 + e2);
    const int scale = (f[e + 1] == '-' ? -exponent : exponent) - decimals;
    bad |= static_cast<unsigned>(scale + 22) > 44u;
    if (bad) return false;
    const double m = static_cast<double>(significand);
    const double v = scale < 0 ? m / kExactPow10[-scale] : m * kExactPow10[scale];
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits |= static_cast<std::uint64_t>(sign == '-') << 63;
    std::memcpy(&out, &bits, sizeof out);
    return true;
}

// ParseReal with the common form read in line: blanks, an optional sign,
// one digit, a point, digits (at most 19 in all), an exponent letter
// E, e, D or d, the exponent's sign and two or three digits, to the end
// of the field; whatever else the field holds is left to ParseReal. The
// value is the same either way (correctly rounded).
[[gnu::always_inline]] inline Field ParseRealField(std::string_view field, double& out) {
    const char* p = field.data();
    const char* const end = p + field.size();
    while (p < end && *p == ' ') ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    if (end - p < 7) return ParseReal(field, out);
    auto digit = [](char c) { return static_cast<unsigned>(static_cast<unsigned char>(c) - '0'); };
    unsigned long long significand = digit(*p);
    if (significand >= 10 || p[1] != '.') return ParseReal(field, out);
    p += 2;
    const char* const fraction = p;
    unsigned d;
    std::uint64_t eight;
    if (end - p >= 8 && EightDigits(p, eight)) {
        significand = significand * 100000000u + eight;
        p += 8;
    }
    if (end - p >= 4 && (d = digit(p[0])) < 10) {
        const unsigned d1 = digit(p[1]), d2 = digit(p[2]), d3 = digit(p[3]);
        if (d1 < 10 && d2 < 10 && d3 < 10) {
            significand = significand * 10000u + ((d * 10 + d1) * 10 + d2) * 10 + d3;
            p += 4;
        }
    }
    while (p < end && (d = digit(*p)) < 10) {
        significand = significand * 10 + d;
        ++p;
    }
    const long long after_point = p - fraction;
    if (after_point > 18 || end - p < 4 || (*p != 'E' && *p != 'e' && *p != 'D' && *p != 'd') ||
        (p[1] != '+' && p[1] != '-'))
        return ParseReal(field, out);
    const bool exp_negative = p[1] == '-';
    p += 2;
    int exponent = 0;
    const long long exp_digits = end - p;
    if (exp_digits > 3) return ParseReal(field, out);
    for (; p < end; ++p) {
        if ((d = digit(*p)) >= 10) return ParseReal(field, out);
        exponent = exponent * 10 + static_cast<int>(d);
    }
    const long long scale = (exp_negative ? -exponent : exponent) - after_point;
    if (significand > (1ull << 53) || scale < -22 || scale > 22) return ParseReal(field, out);
    const double m = static_cast<double>(significand);
    const double v = scale < 0 ? m / kExactPow10[-scale] : m * kExactPow10[scale];
    out = negative ? -v : v;
    return Field::Ok;
}

// Appends an integer right-justified in `width` columns; false (nothing
// appended) when it does not fit.
bool AppendInt(std::string& out, long long value, int width);
// Appends a real in the form d.ddddE+xx right-justified in `width` columns,
// always with at least one blank before it (fewer decimals when a
// three-digit exponent needs the room); `exponent` is 'E' or 'D'.
void AppendReal(std::string& out, double value, int width, int decimals, char exponent = 'E');
// The same field written at `out` (room for `width` bytes, width at most
// kMaxRealWidth, decimals at most 20); returns `width`.
constexpr int kMaxRealWidth = 40;
std::size_t FormatReal(char* out, double value, int width, int decimals, char exponent = 'E');
// FormatReal without the inline form of the value lines' fields
// (unv_real_format.h), which it completes.
std::size_t FormatRealGeneral(char* out, double value, int width, int decimals, char exponent);
// Appends a text cut to `width` characters, control characters made blanks;
// padded with blanks to `width` characters when `pad`.
void AppendText(std::string& out, std::string_view text, std::size_t width, bool pad);

// Registers the texts of the WRENA_ERR_ codes with the error service (once).
void RegisterErrorTexts();

}  // namespace wrena::detail
