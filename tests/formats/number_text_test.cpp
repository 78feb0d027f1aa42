// The library's decimal text <-> double module against the C++ library: the
// reading against from_chars (and, for the unmarked exponent, from_chars of
// the text with the E put in), the "%E" form against snprintf.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "common/case_scale.h"
#include "tmlutil/tml_number_text.h"

namespace {

namespace nt = tml::number_text;

constexpr int kScale = testsupport::kCaseScale;  // fewer cases in the sanitizer build

std::string Printf(double v) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%E", v);
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string Ours(double v) {
    char buffer[nt::kMaxValueChars + 8];
    char* end = nt::put_e(buffer, v);
    EXPECT_LE(static_cast<std::size_t>(end - buffer), nt::kMaxValueChars);
    return std::string(buffer, end);
}

struct Reading {
    std::errc ec;
    std::ptrdiff_t used;  // 0 when ec is not 0
    std::uint64_t bits;   // of the value; 0 when ec is not 0
    bool operator==(const Reading&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Reading& r) {
    return os << "ec " << static_cast<int>(r.ec) << ", " << r.used << " characters, bits " << std::hex << r.bits
              << std::dec;
}

Reading FromChars(const std::string& text) {
    double v = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (r.ec != std::errc()) return {r.ec, 0, 0};
    return {r.ec, r.ptr - text.data(), std::bit_cast<std::uint64_t>(v)};
}

// from_chars after one plus sign that no other sign follows.
Reading FromCharsAfterPlus(const std::string& text) {
    if (text.empty() || text[0] != '+') return FromChars(text);
    if (text.size() == 1 || text[1] == '+' || text[1] == '-') return {std::errc::invalid_argument, 0, 0};
    Reading r = FromChars(text.substr(1));
    if (r.ec == std::errc()) r.used += 1;
    return r;
}

// The unmarked exponent as fixed-column files mean it: where from_chars stops
// after a mantissa without E at a sign followed by digits, the text with an
// E before that sign.
Reading FromCharsUnmarked(const std::string& text) {
    Reading r = FromCharsAfterPlus(text);
    const auto at = static_cast<std::size_t>(r.used);
    if (r.ec != std::errc() || at + 1 >= text.size() || (text[at] != '+' && text[at] != '-') ||
        !std::isdigit(static_cast<unsigned char>(text[at + 1])) ||
        !std::isfinite(std::bit_cast<double>(r.bits)) || text.substr(0, at).find_first_of("eE") != std::string::npos)
        return r;
    std::size_t end = at + 1;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    Reading marked = FromCharsAfterPlus(text.substr(0, at) + "e" + text.substr(at, end - at));
    if (marked.ec != std::errc()) return {marked.ec, 0, 0};
    marked.used -= 1;
    return marked;
}

Reading Read(const std::string& text, nt::ExponentForm form) {
    double v = 0.0;
    const auto r = nt::read_decimal(text.data(), text.data() + text.size(), &v, form);
    if (r.ec != std::errc()) return {r.ec, 0, 0};
    return {r.ec, r.ptr - text.data(), std::bit_cast<std::uint64_t>(v)};
}

// Both forms of reading one text, and the fast reading where it takes it.
void ExpectReadsAsReference(const std::string& text) {
    const Reading marked = FromCharsAfterPlus(text);
    ASSERT_EQ(Read(text, nt::ExponentForm::Marked), marked) << '"' << text << '"';
    ASSERT_EQ(Read(text, nt::ExponentForm::UnmarkedToo), FromCharsUnmarked(text)) << '"' << text << '"';
    double v = 0.0;
    if (const char* end = nt::scan_exact_decimal(text.data(), text.data() + text.size(), &v)) {
        ASSERT_EQ((Reading{std::errc(), end - text.data(), std::bit_cast<std::uint64_t>(v)}), marked)
            << '"' << text << '"';
    }
}

// A decimal text of random shape: up to 22 digits with a point anywhere (or
// none), an exponent marked, unmarked or absent, sometimes a tail.
std::string RandomDecimal(std::mt19937_64& rng) {
    std::string s;
    const unsigned r = static_cast<unsigned>(rng());
    if (r & 1) s += '-';
    const int digits = 1 + static_cast<int>((r >> 1) % 22);
    const int point = static_cast<int>((r >> 6) % (digits + 2)) - 1;  // -1: no point
    for (int i = 0; i < digits; ++i) {
        if (i == point) s += '.';
        s += static_cast<char>('0' + rng() % 10);
    }
    if (point == digits) s += '.';
    const int exponent = static_cast<int>(rng() % 61) - 30 + ((r >> 11) % 16 == 0 ? 300 : 0);
    const std::string magnitude = std::to_string(exponent < 0 ? -exponent : exponent);
    const char* sign = exponent < 0 ? "-" : ((r >> 18) & 1 ? "+" : "");
    switch ((r >> 15) % 5) {
        case 0: break;                                     // no exponent
        case 1: s += "E" + (sign + magnitude); break;      // marked
        case 2: s += "e" + (sign + magnitude); break;
        default: s += (*sign ? sign : "+") + magnitude;  // unmarked: a sign is needed
    }
    if ((r >> 20) % 8 == 0) s += ",x.-+e5"[(r >> 23) % 7];
    return s;
}

TEST(NumberText, ValueFormIsPrintfs) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {0.0, 1.0, 0.1, 1e-300, 1e300, std::numeric_limits<double>::max(),
                     std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
                     std::numeric_limits<double>::epsilon(), inf, std::numeric_limits<double>::quiet_NaN(),
                     9.9999995, 9.9999994999999, 1.0000005, 0.5, 999999.5, 1234567.5}) {
        for (double w : {v, -v, std::nextafter(v, 0.0), std::nextafter(v, inf), std::nextafter(v, -inf)})
            ASSERT_EQ(Ours(w), Printf(w)) << std::hexfloat << w;
    }
    // Halves between seven-digit neighbours (ties) at many scales.
    for (std::int64_t n = 1000000; n < 10000000; n += 1009) {
        for (int shift = -14; shift <= 14; ++shift) {
            const double w = std::ldexp(static_cast<double>(2 * n + 1), shift - 1);
            ASSERT_EQ(Ours(w), Printf(w)) << std::hexfloat << w;
        }
    }
    std::mt19937_64 rng(39);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-320, 310);
    for (int i = 0; i < 500000 / kScale; ++i) {
        const double any = std::bit_cast<double>(rng());
        const double scaled = unit(rng) * std::pow(10.0, exponent(rng));
        for (double w : {any, scaled}) ASSERT_EQ(Ours(w), Printf(w)) << std::hexfloat << w;
    }
}

TEST(NumberText, ReadingIsFromChars) {
    // Specials, bounds of the fast reading (19 digits, 2^53, 10^+-22, four
    // exponent digits) and shapes it leaves to the general conversion.
    for (const char* text :
         {"", "-", "+1", "--1", "-+1", ".5", "-.5", "1.", "1.e5", ".", "e5", "inf", "-inf", "INFINITY", "nan", "-nan",
          "nan(123)", "0x1p3", "0", "-0", "-0.0E+00", "0e-400", "0.0-400", "-0e99999", "1e400", "1e-400", "1-400",
          "2.4703282292062328e-324", "4.9406564584124654E-324", "1.7976931348623157e308", "1.7976931348623159e308",
          "9007199254740992", "9007199254740993", "9007199254740993e0", "900719925474099.3", "1234567890123456789",
          "12345678901234567890", "1234567890123456789e-22", "1e22", "1e23", "1e-22", "1e-23", "1.5e0022", "1.5e00022",
          "1.5-0022", "1.5-00022", "1.5E", "1.5E+", "1.5E-x", "1.5-", "1.5-x", "1.5+3", "1.5-3", "1-2-3", "1.5E3-2",
          "15-3e5", "1.5-3.2", "2.+4", "1.5.3", "1.234567E+05", "1.234567e-05", "-9.999999E+99", "9.999999E+300",
          "1.000000E-307", "1.000000E+0312", "1.500000E-03-5", "1.500000E-03x", "4.940656E-324", "1,5", "1 5"})
        ExpectReadsAsReference(text);
    // Every printf form of values of every scale, and random decimals.
    std::mt19937_64 rng(3939);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    char buffer[64];
    for (int i = 0; i < 250000 / kScale; ++i) {
        const double any = std::bit_cast<double>(rng());
        const double usual = unit(rng) * std::pow(10.0, exponent(rng));
        for (const char* form : {"%E", "%.17g", "%.6f"}) {
            for (double w : {any, usual}) {
                std::snprintf(buffer, sizeof buffer, form, w);
                ExpectReadsAsReference(buffer);
            }
        }
        ExpectReadsAsReference(RandomDecimal(rng));
    }
}

TEST(NumberText, PlusSign) {
    struct Case {
        const char* text;
        bool number;
        std::size_t skipped;
    };
    for (const Case& c : {Case{"", true, 0}, Case{"1", true, 0}, Case{"-1", true, 0}, Case{"+1", true, 1},
                          Case{"+", false, 1}, Case{"++1", false, 1}, Case{"+-1", false, 1}, Case{"+.5", true, 1}}) {
        const char* first = c.text;
        EXPECT_EQ(nt::skip_plus_sign(&first, c.text + std::strlen(c.text)), c.number) << c.text;
        EXPECT_EQ(static_cast<std::size_t>(first - c.text), c.skipped) << c.text;
    }
}

}  // namespace
