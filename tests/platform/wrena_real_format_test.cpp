// The real fields of the value lines (E13.5 and E20.12) against printf's
// "%.*E" field by field: the inline form the writer uses and FormatReal,
// over values of every kind: random bit patterns across the whole range,
// floats widened to double, rounding ties and the doubles next to them
// (exact ones built on purpose, inexact ones at every decade), powers of
// ten and their neighbours, values that round up to the next power of ten,
// three-digit exponents, subnormals, zeros, infinities and not-a-numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "../../platform/wrena/src/unv_real_format.h"
#include "wrena_test_support.h"

namespace {

using wrena::detail::FormatReal;
using wrena::detail::PutField;

double Next(double v, int steps) {
    const double toward =
        steps < 0 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    for (int k = 0; k < std::abs(steps); ++k) v = std::nextafter(v, toward);
    return v;
}

double Parse(const char* text) { return std::strtod(text, nullptr); }

// Every value with the doubles up to three steps either side, both signs.
void AddWithNeighbours(std::vector<double>& out, double v) {
    for (int s = -3; s <= 3; ++s) {
        const double w = Next(v, s);
        out.push_back(w);
        out.push_back(-w);
    }
}

std::vector<double> Values() {
    std::vector<double> v;
    std::mt19937_64 rng(20270105);
    // Any bit pattern: every exponent, subnormals, infinities, not-a-numbers.
    for (int i = 0; i < 400000; ++i) {
        const std::uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        v.push_back(d);
    }
    // Any bit pattern with an exponent of two decimal digits (the usual values).
    for (int i = 0; i < 400000; ++i) {
        const std::uint64_t bits = (rng() & 0x800FFFFFFFFFFFFFu) | ((1023 - 330 + rng() % 661) << 52);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        v.push_back(d);
    }
    // Any float, as the store keeps values.
    for (int i = 0; i < 400000; ++i) {
        const auto bits = static_cast<std::uint32_t>(rng());
        float f;
        std::memcpy(&f, &bits, sizeof f);
        v.push_back(f);
    }
    // Subnormals.
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = rng() & 0x800FFFFFFFFFFFFFu;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        v.push_back(d);
    }
    // Exact ties of 6 and 13 significant digits and their neighbours: an odd
    // q times 2^-(k+1) is q * 5^k / 2 when scaled by 10^k, one half above an
    // integer; for k below 0, an odd q times 5^-k * 2^(-k-1).
    for (int digits : {6, 13}) {
        const double low = std::pow(10.0, digits - 1), high = std::pow(10.0, digits);
        for (int k = -8; k <= 22; ++k) {
            const double scale = std::pow(5.0, std::abs(k));
            for (int i = 0; i < 400; ++i) {
                if (k >= 0) {
                    // q * 5^k / 2 within [low, high), q below 2^53.
                    const double qlow = std::ceil(2 * low / scale);
                    const double qhigh = std::min(std::floor((2 * high - 1) / scale), 9007199254740991.0);
                    if (qhigh < qlow) break;
                    double q = qlow + std::floor(static_cast<double>(rng() >> 11) * 0x1p-53 * (qhigh - qlow + 1));
                    if (std::fmod(q, 2) == 0) q = q + 1 <= qhigh ? q + 1 : q - 1;
                    if (q < qlow) continue;
                    AddWithNeighbours(v, std::ldexp(q, -(k + 1)));
                } else {
                    // (2n + 1) * 5^-k * 2^(-k-1), n of `digits` digits, exactly.
                    const double n = low + static_cast<double>(rng() % static_cast<std::uint64_t>(high - low));
                    const double odd = (2 * n + 1) * scale;
                    if (odd > 9007199254740991.0) break;
                    AddWithNeighbours(v, std::ldexp(odd, -k - 1));
                }
            }
        }
    }
    // Midpoints of 6 and 13 digits at every decade, as the nearest double
    // (mostly not a tie) and its neighbours.
    for (int digits : {6, 13}) {
        for (int e = -324; e <= 308; ++e) {
            for (int i = 0; i < 6; ++i) {
                char text[64];
                const unsigned long long lead = 1 + rng() % 9,
                                         rest = rng() % static_cast<unsigned long long>(std::pow(10.0, digits - 1));
                std::snprintf(text, sizeof text, "%llu.%0*llu5e%d", lead, digits - 1, rest, e);
                AddWithNeighbours(v, Parse(text));
            }
        }
    }
    // Powers of ten, values just below them that round up to them
    // (9.999995E+09 is 1.00000E+10 in six digits), and their neighbours.
    for (int e = -325; e <= 309; ++e) {
        char text[64];
        for (const char* form : {"1e%d", "9.999995e%d", "9.9999949999999e%d", "9.9999999999995e%d",
                                 "9.99999999999949e%d", "9.99999e%d", "9.999999999999e%d", "5e%d", "2.5e%d"}) {
            std::snprintf(text, sizeof text, form, e);
            AddWithNeighbours(v, Parse(text));
        }
    }
    // The extremes, zeros, infinities and not-a-numbers.
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    for (double d : {0.0, std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                     std::numeric_limits<double>::denorm_min(), inf, nan, 1.0, 0.5, 0.1, 1e-99, 1e99, 1e100, 1e-100})
        AddWithNeighbours(v, d);
    v.push_back(-nan);
    return v;
}

TEST(WrenaRealFormat, FieldsOfEveryKindOfValueAsPrintfWritesThem) {
    const std::vector<double> values = Values();
    ASSERT_GT(values.size(), 1500000u);
    struct Form {
        int width, decimals;
        void (*put)(char*, double);
    };
    for (const Form form : {Form{13, 5, PutField<13>}, Form{20, 12, PutField<20>}}) {
        std::size_t failures = 0;
        for (const double v : values) {
            std::string expected;
            wrena_test::AppendPrintfField(expected, v, form.width, form.decimals);
            char inline_field[wrena::detail::kMaxRealWidth], general[wrena::detail::kMaxRealWidth];
            form.put(inline_field, v);
            ASSERT_EQ(FormatReal(general, v, form.width, form.decimals), static_cast<std::size_t>(form.width));
            const std::string got(inline_field, static_cast<std::size_t>(form.width));
            const std::string got_general(general, static_cast<std::size_t>(form.width));
            if ((got != expected || got_general != expected) && ++failures <= 10) {
                char hex[40];
                std::snprintf(hex, sizeof hex, "%a", v);
                ADD_FAILURE() << "E" << form.width << "." << form.decimals << " of " << hex << ": \"" << got
                              << "\" (FormatReal \"" << got_general << "\"), printf \"" << expected << "\"";
            }
        }
        EXPECT_EQ(failures, 0u) << "E" << form.width << "." << form.decimals;
    }
}

}  // namespace
