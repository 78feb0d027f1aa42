// The reader's real fields against glibc's strtod: every written form of a
// value (E, e, D, d, Q or a bare sign before the exponent, blanks, signs,
// many digits, no point, exponents of every size, subnormals, values that
// round below the smallest double) in a table, and a hundred thousand values of each form
// written in the 6E13.5 and 4E20.12 forms by snprintf (not by our writer)
// read back; each value read must be strtod's value of its field, bit for
// bit.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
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

}  // namespace
