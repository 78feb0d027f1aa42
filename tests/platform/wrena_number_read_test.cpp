// The reader's real fields against glibc's strtod: every written form of a
// value (E, e, D, d, Q or a bare sign before the exponent, blanks, signs,
// many digits, no point, exponents of every size, subnormals, values that
// round below the smallest double) in a table, and a hundred thousand values of each form
// written in the 6E13.5 and 4E20.12 forms by snprintf (not by our writer)
// read back; each value read must be strtod's value of its field, bit for
// bit. Fields that differ from the writers' layout in one byte (every byte
// of it, a set of likely wrong characters) must read, or fail, as the
// field's grammar says, with strtod's value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "wrena_test_support.h"

using namespace Velk::CaeFem;

namespace {

const char* const kAxes =
    "        17    0    0    0 Time                 s\n"
    "         9    0    1    0 Force                lbf\n"
    "         0    0    0    0 NONE                 NONE\n"
    "         0    0    0    0 NONE                 NONE\n";

// A file of one evenly spaced real dataset 58 of `points` values.
std::string File58(int type, std::size_t points, const std::string& values) {
    char record7[96];
    std::snprintf(record7, sizeof record7, "%10d%10zu%10d  0.00000E+00  1.00000E+00  0.00000E+00", type, points, 1);
    return std::string("    -1\n    58\nvalues\nNONE\nNONE\nNONE\nNONE\n") +
           "    1         1    0         0 NONE               0   0 NONE               0   0\n" + record7 + "\n" +
           kAxes + values + "    -1\n";
}

// strtod's value of a field as written: the exponent letter made 'e' (a
// bare sign before the exponent gets one).
double Reference(std::string text) {
    std::string t;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ' ') continue;
        if (c == 'D' || c == 'd' || c == 'Q' || c == 'q' || c == 'E') c = 'e';
        if ((c == '+' || c == '-') && !t.empty() && t.back() != 'e' && (std::isdigit(t.back()) || t.back() == '.'))
            t.push_back('e');
        t.push_back(c);
    }
    return std::strtod(t.c_str(), nullptr);
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::vector<double> ReadValues(const std::string& name, const std::string& file) {
    const std::string path = wrena_test::ScratchFile(name);
    wrena_test::WriteFile(path, file);
    auto r = wrena_test::ReadUnv(path);
    std::remove(path.c_str());
    EXPECT_EQ(r.status, 0) << r.message;
    if (!r.model || r.model->DS58Records().size() != 1) return {};
    return r.model->DS58Records()[0]->values;
}

TEST(WrenaNumberRead, EveryFormOfAFieldReadsAsStrtodReadsIt) {
    // 13-column fields (data type 2).
    const char* const fields[] = {
        "  1.00000E+00", " -2.50000D+00", "   3.12500-01", "   3.12500+01", "  1.00000e-05", "  1.00000d+05",
        "  1.00000Q+02", "  1.00000q-02", "     +1.5E+00", "         -0.0", "          0.0", "         1234",
        "        -.125", "           5.", "         5.e3", "    1.5E-0320", " 2.47033E-324", " 2.47032E-324",
        " 4.94066E-324", " 2.22507E-308", " 1.79769E+308", "  1.0E-000022", "  1.0E+000022", "  9.00719E+15",
        "1.00000000001", "1234567890123", "0.00000000001", "  1.00000E-23", "  1.00000E+23", "  1.23456E-99",
        "-1.23456E-100", "  1.00000E+99", "  1.0000E+100", "  9.99999E-01", "  0.00000E+00", " -0.00000E+00",
        "          nan", "         -INF", "     Infinity", "  1.0000001e0", "       1.5-05", "    1.5E+0005",
    };
    std::string values;
    std::vector<double> expected;
    std::size_t column = 0;
    for (const char* f : fields) {
        ASSERT_EQ(std::strlen(f), 13u) << f;
        values += f;
        if (++column == 6) {
            values += '\n';
            column = 0;
        }
        expected.push_back(Reference(f));
    }
    if (column) values += '\n';
    const std::vector<double> got = ReadValues("forms.unv", File58(2, expected.size(), values));
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (std::isnan(expected[i])) {
            EXPECT_TRUE(std::isnan(got[i])) << fields[i];
        } else {
            EXPECT_TRUE(SameBits(got[i], expected[i])) << "\"" << fields[i] << "\": got " << got[i] << " expected "
                                                       << expected[i];
        }
    }
}

TEST(WrenaNumberRead, ValuesWrittenByPrintfReadBackAsStrtodReadsThem) {
    std::mt19937_64 rng(20261228);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> decade(-330, 310);
    const std::size_t n = 100000;
    for (int type : {2, 4}) {
        const int width = type == 2 ? 13 : 20, decimals = type == 2 ? 5 : 12;
        const std::size_t per_line = type == 2 ? 6 : 4;
        std::string values;
        std::vector<double> expected;
        values.reserve(n * (width + 1));
        char buf[64];
        for (std::size_t i = 0; i < n; ++i) {
            double v;
            if (i % 3 == 0) {
                std::uint64_t bits = rng();
                std::memcpy(&v, &bits, sizeof v);
                if (!std::isfinite(v)) v = 1.0;
            } else if (i % 3 == 1) {
                v = unit(rng) * std::pow(10.0, decade(rng) / 30);
            } else {
                v = unit(rng) * std::pow(10.0, decade(rng));
            }
            int d = decimals, len = 0;
            do {
                len = std::snprintf(buf, sizeof buf, "%*.*E", width, d, v);
            } while (len >= width && --d >= 0);
            if (std::isinf(Reference(buf))) {  // rounded up beyond the largest double: not a value
                --i;
                continue;
            }
            values += buf;
            expected.push_back(Reference(buf));
            if ((i + 1) % per_line == 0 || i + 1 == n) values += '\n';
        }
        const std::vector<double> got = ReadValues("printf.unv", File58(type, n, values));
        ASSERT_EQ(got.size(), expected.size());
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (!SameBits(got[i], expected[i]) && wrong++ < 5) {
                ADD_FAILURE() << "data type " << type << ", value " << i << ": got " << got[i] << " expected "
                              << expected[i];
            }
        }
        EXPECT_EQ(wrong, 0u) << "data type " << type;
    }
}

// What a field is by the grammar of real fields, judged apart from the
// reader: blanks around it, then a sign, digits with an optional point and
// an optional exponent (E, D or Q in either case, or its sign alone), or
// NaN or Inf; a value beyond the largest double is not one.
bool FieldReads(const std::string& field) {
    static const std::regex number("[+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)([EeDdQq][+-]?[0-9]+|[+-][0-9]+)?");
    static const std::regex special("[+-]?(nan|inf|infinity)", std::regex::icase);
    const std::size_t b = field.find_first_not_of(" \t"), e = field.find_last_not_of(" \t");
    if (b == std::string::npos) return false;
    const std::string t = field.substr(b, e - b + 1);
    if (std::regex_match(t, special)) return true;
    return std::regex_match(t, number) && !std::isinf(Reference(t));
}

TEST(WrenaNumberRead, FieldsOneByteAwayFromTheWritersLayoutReadAsTheirGrammarSays) {
    const char kBytes[] = {' ', '\t', '+', '-', '.', '/', '0', '5', '9', ':', 'E', 'e', 'D', 'd', 'Q', 'z'};
    struct Form {
        int type;
        std::string field;
    };
    for (const Form& form : {Form{4, " -1.234567890123E-05"}, Form{2, " -1.23456E-05"}}) {
        const std::string valid = form.type == 4 ? "  1.000000000000E+00" : "  1.00000E+00";
        for (std::size_t at = 0; at < form.field.size(); ++at) {
            for (char byte : kBytes) {
                std::string field = form.field;
                field[at] = byte;
                // A valid field after it keeps the line's trailing blanks from shortening it.
                const std::string file = File58(form.type, 2, field + valid + "\n");
                const std::string path = wrena_test::ScratchFile("one_byte.unv");
                wrena_test::WriteFile(path, file);
                auto r = wrena_test::ReadUnv(path);
                std::remove(path.c_str());
                const bool reads = FieldReads(field);
                const std::string what = "data type " + std::to_string(form.type) + ", \"" + field + "\"";
                if (!reads) {
                    EXPECT_EQ(r.status, WRENA_ERR_BAD_FIELD) << what;
                    continue;
                }
                ASSERT_EQ(r.status, 0) << what << ": " << r.message;
                ASSERT_EQ(r.model->DS58Records().size(), 1u) << what;
                const std::vector<double>& got = r.model->DS58Records()[0]->values;
                ASSERT_EQ(got.size(), 2u) << what;
                const double expected = Reference(field);
                if (std::isnan(expected)) {
                    EXPECT_TRUE(std::isnan(got[0])) << what;
                } else {
                    EXPECT_TRUE(SameBits(got[0], expected)) << what << ": got " << got[0] << " expected " << expected;
                }
                EXPECT_EQ(got[1], 1.0) << what;
            }
        }
    }
}

TEST(WrenaNumberRead, FieldsInTheWritersLayoutWithEveryExponentAndSign) {
    // Exponents inside and outside the range where the value is one exact
    // operation, every sign, zeros and the largest significands.
    for (int type : {2, 4}) {
        const int decimals = type == 2 ? 5 : 12;
        const std::size_t per_line = type == 2 ? 6 : 4;
        std::string values;
        std::vector<std::string> fields;
        const std::string digits[] = {"0", "1", "9", "5", "3"};
        for (int exponent = -99; exponent <= 99; ++exponent) {
            for (char sign : {' ', '-', '+'}) {
                for (const std::string& d : digits) {
                    std::string mantissa = d + ".";
                    for (int k = 0; k < decimals; ++k) mantissa += static_cast<char>('0' + (k * 7 + exponent + 100 + d[0]) % 10);
                    if (d == "0") mantissa = "0." + std::string(static_cast<std::size_t>(decimals), '0');
                    if (d == "9") mantissa = "9." + std::string(static_cast<std::size_t>(decimals), '9');
                    char exp[8];
                    std::snprintf(exp, sizeof exp, "%c%c%02d", "EeDd"[(exponent + 100) % 4], exponent < 0 ? '-' : '+',
                                  exponent < 0 ? -exponent : exponent);
                    fields.push_back(std::string(" ") + sign + mantissa + exp);
                }
            }
        }
        for (std::size_t i = 0; i < fields.size(); ++i) {
            ASSERT_EQ(fields[i].size(), static_cast<std::size_t>(decimals + 8)) << fields[i];
            values += fields[i];
            if ((i + 1) % per_line == 0 || i + 1 == fields.size()) values += '\n';
        }
        const std::vector<double> got = ReadValues("laid_out.unv", File58(type, fields.size(), values));
        ASSERT_EQ(got.size(), fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            EXPECT_TRUE(SameBits(got[i], Reference(fields[i]))) << "\"" << fields[i] << "\": got " << got[i];
        }
    }
}

TEST(WrenaNumberRead, LineEndsAndTrailingBlanksDoNotChangeTheValues) {
    // Lines of one to four values, so that every line end, a CR LF split
    // between two reads of the file among them, falls at every place of the
    // reader's buffer; each form of the lines must read the same values.
    std::mt19937_64 rng(20270105);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const std::size_t n = 60000;
    std::vector<std::string> fields;
    char buf[64];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%20.12E", unit(rng) * std::pow(10.0, static_cast<int>(rng() % 41) - 20));
        fields.emplace_back(buf);
    }
    std::vector<double> expected;
    for (const std::string& f : fields) expected.push_back(Reference(f));
    for (const char* end : {"\n", "\r\n", "   \n", " \t\r\n"}) {
        std::string values;
        std::size_t i = 0;
        while (i < n) {
            const std::size_t count = std::min<std::size_t>(1 + rng() % 4, n - i);
            for (std::size_t k = 0; k < count; ++k) values += fields[i++];
            values += end;
        }
        const std::vector<double> got = ReadValues("line_ends.unv", File58(4, n, values));
        ASSERT_EQ(got.size(), n) << "line end \"" << end << "\"";
        std::size_t wrong = 0;
        for (std::size_t k = 0; k < n; ++k) wrong += !SameBits(got[k], expected[k]);
        EXPECT_EQ(wrong, 0u) << "line end \"" << end << "\"";
    }
}

}  // namespace
