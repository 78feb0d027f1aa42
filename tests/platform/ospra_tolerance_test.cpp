// The ULP tolerance of the floating-point stand-in against its stated rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "ospra/tolerance.h"

namespace {

using Velk::Math::GetULPTolerance;
using Velk::Math::InlineULPTolerance;

// The rule written plainly: 4 times the distance to the next larger
// magnitude (to the next smaller one at the largest finite value), 0 for a
// value that is not finite.
template <class T>
T PlainTolerance(T a, T b) {
    if (!std::isfinite(a) || !std::isfinite(b)) return T(0);
    const T m = std::fmax(std::fabs(a), std::fabs(b));
    const T up = std::nextafter(m, std::numeric_limits<T>::infinity());
    return T(4) * (std::isinf(up) ? m - std::nextafter(m, T(0)) : up - m);
}

template <class T, class Bits>
bool SameBits(T a, T b) {
    Bits x, y;
    std::memcpy(&x, &a, sizeof a);
    std::memcpy(&y, &b, sizeof b);
    return x == y;
}

float FloatOfBits(std::uint32_t b) {
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}
double DoubleOfBits(std::uint64_t b) {
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::uint64_t kFloatStride = 97;  // instrumented builds walk a sample
#else
constexpr std::uint64_t kFloatStride = 1;
#endif

// Every float (one in kFloatStride in instrumented builds), on several
// threads: the inline form, and the library's, equal the plain rule bit for
// bit. The first mismatch of each thread is kept.
TEST(OspraTolerance, InlineFormEqualsThePlainRuleForEveryFloat) {
    const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    const std::uint64_t total = std::uint64_t(1) << 32;
    std::atomic<std::uint64_t> mismatches{0};
    std::vector<std::uint32_t> first(threads, 0);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            const std::uint64_t lo = total * t / threads, hi = total * (t + 1) / threads;
            std::uint64_t bad = 0;
            for (std::uint64_t b = lo + (kFloatStride - lo % kFloatStride) % kFloatStride; b < hi;
                 b += kFloatStride) {
                const float v = FloatOfBits(static_cast<std::uint32_t>(b));
                const float expected = PlainTolerance(v, 0.0f);
                if (!SameBits<float, std::uint32_t>(InlineULPTolerance(v), expected) ||
                    !SameBits<float, std::uint32_t>(GetULPTolerance(v), expected)) {
                    if (bad++ == 0) first[t] = static_cast<std::uint32_t>(b);
                }
            }
            mismatches += bad;
        });
    for (auto& th : pool) th.join();
    EXPECT_EQ(mismatches.load(), 0u);
    for (unsigned t = 0; t < threads; ++t)
        if (first[t]) ADD_FAILURE() << "first mismatch at bits 0x" << std::hex << first[t];
}

// Doubles: both ends and random values of every binade, both signs, and the
// non-finite ones; pairs of floats and of doubles for the two-argument forms.
TEST(OspraTolerance, InlineFormEqualsThePlainRuleForDoublesAndPairs) {
    std::mt19937_64 rng(20270105);
    std::vector<double> doubles;
    for (std::uint64_t e = 0; e < 2048; ++e)
        for (std::uint64_t sign : {std::uint64_t(0), std::uint64_t(1) << 63}) {
            const std::uint64_t base = sign | (e << 52);
            for (std::uint64_t mant : {std::uint64_t(0), std::uint64_t(1), (std::uint64_t(1) << 52) - 1,
                                       std::uint64_t(1) << 51, rng() >> 12, rng() >> 12})
                doubles.push_back(DoubleOfBits(base | mant));
        }
    for (double v : doubles) {
        const double expected = PlainTolerance(v, 0.0);
        ASSERT_TRUE((SameBits<double, std::uint64_t>(InlineULPTolerance(v), expected))) << v;
        ASSERT_TRUE((SameBits<double, std::uint64_t>(GetULPTolerance(v), expected))) << v;
    }
    for (int i = 0; i < 200000; ++i) {
        const double a = doubles[rng() % doubles.size()], b = doubles[rng() % doubles.size()];
        ASSERT_TRUE((SameBits<double, std::uint64_t>(InlineULPTolerance(a, b), PlainTolerance(a, b)))) << a << " " << b;
        ASSERT_TRUE((SameBits<double, std::uint64_t>(GetULPTolerance(a, b), PlainTolerance(a, b)))) << a << " " << b;
        const float fa = FloatOfBits(static_cast<std::uint32_t>(rng())),
                    fb = i % 3 ? FloatOfBits(static_cast<std::uint32_t>(rng())) : static_cast<float>(a);
        ASSERT_TRUE((SameBits<float, std::uint32_t>(InlineULPTolerance(fa, fb), PlainTolerance(fa, fb))))
            << fa << " " << fb;
        ASSERT_TRUE((SameBits<float, std::uint32_t>(GetULPTolerance(fa, fb), PlainTolerance(fa, fb))))
            << fa << " " << fb;
    }
}

TEST(OspraTolerance, FourUnitsInTheLastPlaceOfTheLargerMagnitude) {
    EXPECT_EQ(GetULPTolerance(1.0), 4 * std::ldexp(1.0, -52));
    EXPECT_EQ(GetULPTolerance(-1.0), 4 * std::ldexp(1.0, -52));
    EXPECT_EQ(GetULPTolerance(1.0f), 4 * std::ldexp(1.0f, -23));
    EXPECT_EQ(GetULPTolerance(1.5), GetULPTolerance(1.0));
    EXPECT_EQ(GetULPTolerance(1024.0), 4 * std::ldexp(1.0, -42));
    EXPECT_EQ(GetULPTolerance(0.999), 4 * std::ldexp(1.0, -53));
    EXPECT_EQ(GetULPTolerance(3.0, -1000.0), GetULPTolerance(1000.0));
    EXPECT_EQ(GetULPTolerance(-1000.0f, 3.0f), GetULPTolerance(1000.0f));
    const double big = std::numeric_limits<double>::max();
    EXPECT_EQ(GetULPTolerance(big), 4 * (big - std::nextafter(big, 0.0)));
}

TEST(OspraTolerance, PositiveAtZeroAndZeroForNonFinite) {
    EXPECT_EQ(GetULPTolerance(0.0), 4 * std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(GetULPTolerance(0.0f), 4 * std::numeric_limits<float>::denorm_min());
    EXPECT_GT(GetULPTolerance(0.0, 0.0), 0.0);
    EXPECT_GT(GetULPTolerance(-0.0f, 0.0f), 0.0f);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(GetULPTolerance(inf), 0.0);
    EXPECT_EQ(GetULPTolerance(std::nan("")), 0.0);
    EXPECT_EQ(GetULPTolerance(1.0, -inf), 0.0);
    EXPECT_EQ(GetULPTolerance(std::nanf(""), 1.0f), 0.0f);
    // Only 0 and the smallest subnormals lie within tolerance of zero.
    for (double x : {0.0, std::numeric_limits<double>::denorm_min()})
        EXPECT_LE(std::fabs(x), GetULPTolerance(x));
    for (double x : {1e-300, std::numeric_limits<double>::min(), 1e-10, 1.0})
        EXPECT_GT(std::fabs(x), GetULPTolerance(x));
}

}  // namespace
