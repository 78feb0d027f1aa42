// Transforms of the numeric stand-in against numpy (fixtures made by
// tests/data/make_herin_fixtures.py) and against closed forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "herin/fft.h"
#include "herin/testing.h"
#include "kestra/error.h"

namespace {

// The fixture script's value(i, seed).
float hashed_value(std::uint64_t i, std::uint64_t seed) {
    const std::uint64_t h = (i * 2654435761ULL + seed * 40503ULL + 12345ULL) & 0xFFFFFFFFULL;
    return static_cast<float>(h >> 8) / 16777216.0f - 0.5f;
}

struct Reference {
    std::string kind;
    int n = 0;
    std::uint64_t seed = 0;
    double max_abs = 0;
    std::vector<std::size_t> index;
    std::vector<double> re, im;
};

Reference read_reference(const std::filesystem::path& path) {
    std::ifstream in(path);
    Reference r;
    std::string magic;
    int version = 0;
    std::size_t count = 0;
    in >> magic >> version >> r.kind >> r.n >> r.seed >> r.max_abs >> count;
    EXPECT_EQ(magic, "herin-fft");
    for (std::size_t i = 0; i < count && in; ++i) {
        std::size_t k;
        double a, b;
        in >> k >> a >> b;
        r.index.push_back(k);
        r.re.push_back(a);
        r.im.push_back(b);
    }
    EXPECT_TRUE(in) << path;
    EXPECT_EQ(r.index.size(), count);
    return r;
}

std::vector<std::filesystem::path> fixtures(const std::string& prefix) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(TML_TEST_DATA_DIR) / "herin")) {
        if (e.path().filename().string().rfind(prefix, 0) == 0) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

constexpr float kSentinel = 12345.5f;

TEST(HerinFft, ForwardMatchesNumpy) {
    const auto files = fixtures("fft_forward_");
    ASSERT_GE(files.size(), 20u);
    for (const auto& path : files) {
        const Reference r = read_reference(path);
        SCOPED_TRACE(path.filename().string());
        const std::size_t out = 2 * static_cast<std::size_t>(r.n / 2 + 1);
        // Exactly the floats the transform may write, then sentinels.
        std::vector<float> buf(out + 4, kSentinel);
        for (int j = 0; j < r.n; ++j) buf[j] = hashed_value(j, r.seed);
        ASSERT_EQ(fftrcsc(buf.data(), r.n, HERIN_FORWARD, 1), 0);
        for (std::size_t i = out; i < buf.size(); ++i) ASSERT_EQ(buf[i], kSentinel) << "wrote past 2(n/2+1) floats";
        // 5e-8 of the largest bin, besides the rounding of each bin to single
        // precision (half a unit in the last place, 2^-24 relative).
        const double tol = 5e-8 * r.max_abs;
        const double ulp = std::ldexp(1.0, -24);
        for (std::size_t i = 0; i < r.index.size(); ++i) {
            const std::size_t k = r.index[i];
            ASSERT_NEAR(buf[2 * k], r.re[i], tol + ulp * std::fabs(r.re[i])) << "real part of bin " << k;
            ASSERT_NEAR(buf[2 * k + 1], r.im[i], tol + ulp * std::fabs(r.im[i])) << "imaginary part of bin " << k;
        }
    }
}

TEST(HerinFft, InverseMatchesNumpy) {
    const auto files = fixtures("fft_inverse_");
    ASSERT_GE(files.size(), 15u);
    for (const auto& path : files) {
        const Reference r = read_reference(path);
        SCOPED_TRACE(path.filename().string());
        const std::size_t in = 2 * static_cast<std::size_t>(r.n / 2 + 1);
        std::vector<float> buf(in + 4, kSentinel);
        for (std::size_t i = 0; i < in; ++i) buf[i] = hashed_value(i, r.seed);
        ASSERT_EQ(fftrcsc(buf.data(), r.n, HERIN_INVERSE, 1), 0);
        for (std::size_t i = in; i < buf.size(); ++i) ASSERT_EQ(buf[i], kSentinel);
        const double tol = 1e-6 * r.max_abs;
        for (std::size_t i = 0; i < r.index.size(); ++i) {
            ASSERT_NEAR(buf[r.index[i]], r.re[i], tol) << "sample " << r.index[i];
        }
    }
}

// The odd lengths callers size exactly: forward writes n + 1 floats and the
// inverse reads n + 1; a buffer of exactly that size must do (the
// sanitizer build catches a single float too many).
TEST(HerinFft, OddLengthsStayInsideAnExactBuffer) {
    for (int n : {1, 3, 5, 101, 1001, 4099, 12289}) {
        std::vector<float> buf(static_cast<std::size_t>(n) + 1);
        for (int j = 0; j < n; ++j) buf[j] = hashed_value(j, 7);
        const std::vector<float> x(buf.begin(), buf.begin() + n);
        ASSERT_EQ(fftrcsc(buf.data(), n, HERIN_FORWARD, 1), 0);
        ASSERT_EQ(fftrcsc(buf.data(), n, HERIN_INVERSE, 1), 0);
        for (int j = 0; j < n; ++j) ASSERT_NEAR(buf[j], x[j], 1e-6) << "n " << n << " sample " << j;
    }
}

TEST(HerinFft, RoundTripReturnsTheSamples) {
    for (int n : {2, 6, 7, 16, 97, 98, 194, 1024, 1536, 4096, 9973, 20000, 65536, 100003, 262144}) {
        SCOPED_TRACE(n);
        std::vector<float> buf(2 * static_cast<std::size_t>(n / 2 + 1));
        for (int j = 0; j < n; ++j) buf[j] = hashed_value(j, 3);
        const std::vector<float> x(buf.begin(), buf.begin() + n);
        ASSERT_EQ(fftrcsc(buf.data(), n, HERIN_FORWARD, 1), 0);
        ASSERT_EQ(fftrcsc(buf.data(), n, HERIN_INVERSE, 1), 0);
        double worst = 0;
        for (int j = 0; j < n; ++j) worst = std::max(worst, std::fabs(double(buf[j]) - double(x[j])));
        EXPECT_LT(worst, 1e-6);
    }
}

// Closed forms: a constant has all its power at 0; cos(2 pi k0 j / n) has
// 1/2 at bin k0 (1 at k0 = n/2); the inverse of a single bin is a cosine.
TEST(HerinFft, ClosedForms) {
    for (int n : {8, 9, 1000, 1009}) {
        std::vector<float> buf(2 * static_cast<std::size_t>(n / 2 + 1), 0.0f);
        for (int j = 0; j < n; ++j) buf[j] = 2.5f;
        ASSERT_EQ(fftrcsc(buf.data(), n, HERIN_FORWARD, 1), 0);
        EXPECT_NEAR(buf[0], 2.5, 1e-6);
        for (std::size_t i = 1; i < buf.size(); ++i) EXPECT_NEAR(buf[i], 0.0, 1e-6) << "n " << n << " float " << i;

        const int k0 = 3;
        for (int j = 0; j < n; ++j) buf[j] = static_cast<float>(std::cos(2 * M_PI * k0 * j / n));
        ASSERT_EQ(fftrcsc(buf.data(), n, HERIN_FORWARD, 1), 0);
        for (int k = 0; k <= n / 2; ++k) {
            EXPECT_NEAR(buf[2 * k], k == k0 ? 0.5 : 0.0, 1e-6) << "n " << n << " bin " << k;
            EXPECT_NEAR(buf[2 * k + 1], 0.0, 1e-6);
        }

        // Inverse of X_k0 = 1: x_j = 2 cos(2 pi k0 j / n) (the bin and its mirror).
        std::fill(buf.begin(), buf.end(), 0.0f);
        buf[2 * k0] = 1.0f;
        ASSERT_EQ(fftrcsc(buf.data(), n, HERIN_INVERSE, 1), 0);
        for (int j = 0; j < n; ++j) EXPECT_NEAR(buf[j], 2 * std::cos(2 * M_PI * k0 * j / n), 1e-5);
    }
    // The Nyquist bin of an even length: (-1)^j gives X_(n/2) = 1.
    std::vector<float> alt(10);
    for (int j = 0; j < 8; ++j) alt[j] = (j % 2) ? -1.0f : 1.0f;
    ASSERT_EQ(fftrcsc(alt.data(), 8, HERIN_FORWARD, 1), 0);
    EXPECT_NEAR(alt[8], 1.0, 1e-7);
    EXPECT_NEAR(alt[0], 0.0, 1e-7);
}

// The imaginary parts of X_0 and (even n) X_(n/2) are not part of a real
// signal's spectrum and must not change the result.
TEST(HerinFft, InverseIgnoresImaginaryPartsOfRealBins) {
    for (int n : {8, 9}) {
        std::vector<float> a(2 * static_cast<std::size_t>(n / 2 + 1));
        for (std::size_t i = 0; i < a.size(); ++i) a[i] = hashed_value(i, 11);
        std::vector<float> b = a;
        b[1] = 99.0f;
        if (n % 2 == 0) b[n + 1] = -42.0f;
        ASSERT_EQ(fftrcsc(a.data(), n, HERIN_INVERSE, 1), 0);
        ASSERT_EQ(fftrcsc(b.data(), n, HERIN_INVERSE, 1), 0);
        for (int j = 0; j < n; ++j) EXPECT_FLOAT_EQ(a[j], b[j]) << "n " << n;
    }
}

TEST(HerinFft, BadArgumentsGiveAStatus) {
    float buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(fftrcsc(nullptr, 4, HERIN_FORWARD, 1), KESTRA_ERR_BAD_ARGUMENT);
    EXPECT_EQ(fftrcsc(buf, 0, HERIN_FORWARD, 1), KESTRA_ERR_BAD_ARGUMENT);
    EXPECT_EQ(fftrcsc(buf, -6, HERIN_INVERSE, 1), KESTRA_ERR_BAD_ARGUMENT);
    EXPECT_EQ(fftrcsc(buf, 4, 0, 1), KESTRA_ERR_BAD_ARGUMENT);
    EXPECT_EQ(fftrcsc(buf, 4, 3, 1), KESTRA_ERR_BAD_ARGUMENT);
    // Nothing was touched by the refusals.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(buf[i], float(i + 1));
}

// Plans are kept between calls; a cleared cache gives the same results.
TEST(HerinFft, PlanCacheDoesNotChangeResults) {
    const int n = 30030;  // 2 3 5 7 11 13: general radices in the split transform
    std::vector<float> a(n + 2), b;
    for (int j = 0; j < n; ++j) a[j] = hashed_value(j, 5);
    b = a;
    ASSERT_EQ(fftrcsc(a.data(), n, HERIN_FORWARD, 1), 0);
    EXPECT_GE(herin::testing::CachedPlanCount(), 1u);
    herin::testing::ClearPlanCache();
    EXPECT_EQ(herin::testing::CachedPlanCount(), 0u);
    ASSERT_EQ(fftrcsc(b.data(), n, HERIN_FORWARD, 1), 0);
    EXPECT_EQ(a, b);
}

// Plans are shared between threads; calls on several threads at once give
// what the same calls give one after another.
TEST(HerinFft, ConcurrentCallsGiveTheSameResults) {
    const int lengths[] = {4096, 6000, 65536, 10007, 30030, 1009};
    std::vector<std::vector<float>> expected;
    for (int n : lengths) {
        std::vector<float> buf(n + 2);
        for (int j = 0; j < n; ++j) buf[j] = hashed_value(j, 2);
        ASSERT_EQ(fftrcsc(buf.data(), n, HERIN_FORWARD, 1), 0);
        expected.push_back(buf);
    }
    herin::testing::ClearPlanCache();
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (std::size_t i = 0; i < std::size(lengths); ++i) {
                    const std::size_t c = (i + t) % std::size(lengths);
                    const int n = lengths[c];
                    std::vector<float> buf(n + 2);
                    for (int j = 0; j < n; ++j) buf[j] = hashed_value(j, 2);
                    if (fftrcsc(buf.data(), n, HERIN_FORWARD, 1) != 0 || buf != expected[c]) ++mismatches[t];
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

struct DescribeCase {
    int direction, type, count;
    float increment;
    int type_out, count_out;
    float increment_out;
    int status;
};

TEST(HerinFtrqat, DescribesTheResult) {
    const DescribeCase cases[] = {
        {1, 2, 8, 0.01f, 5, 5, 12.5f, 0},          // 8 samples at 0.01 s: 5 bins at 12.5 Hz
        {2, 5, 8, 12.5f, 2, 8, 0.01f, 0},          // and back
        {1, 2, 9, 0.5f, 5, 5, float(1.0 / 4.5), 0},
        {1, 7, 1024, 1.0f, 5, 513, float(1.0 / 1024), 0},  // any input type gives type 5 forward
        {2, 7, 10, 1.0f, 2, 10, 0.1f, 0},          // and type 2 inverse
        {1, 2, 16, 0.0f, 5, 9, 0.0f, 0},           // increment 0: 0, not infinity
        {2, 5, 0, 1.0f, 2, 0, 0.0f, 0},            // count below 1
        {1, 2, -4, 1.0f, 5, 0, 0.0f, 0},
        {3, 7, 10, 1.0f, 7, 10, 1.0f, 1},          // unknown direction: unchanged
        {0, 5, 10, 2.0f, 5, 10, 2.0f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction << " count " << c.count);
        int direction = c.direction, type = c.type, count = c.count, type_out = -1, count_out = -1, status = -1;
        float increment = c.increment, increment_out = -1;
        ftrqat(&direction, &type, &count, &increment, &type_out, &count_out, &increment_out, &status);
        EXPECT_EQ(type_out, c.type_out);
        EXPECT_EQ(count_out, c.count_out);
        EXPECT_FLOAT_EQ(increment_out, c.increment_out);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(type, c.type);  // inputs untouched
        EXPECT_EQ(count, c.count);
    }
}

// The callers pass the same variables as inputs and outputs.
TEST(HerinFtrqat, SharedVariables) {
    int direction = 1, type = 2, count = 10, flag = 0;
    float increment = 0.25f;
    ftrqat(&direction, &type, &count, &increment, &type, &count, &increment, &flag);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(count, 6);
    EXPECT_FLOAT_EQ(increment, 0.4f);
    direction = 2;
    type = 5;
    count = 10;
    increment = 0.4f;
    ftrqat(&direction, &type, &count, &increment, &type, &count, &increment, &flag);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(count, 10);
    EXPECT_FLOAT_EQ(increment, 0.25f);
    // Null outputs are skipped, null inputs read as 0.
    ftrqat(&direction, nullptr, nullptr, nullptr, &type, nullptr, &increment, nullptr);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(increment, 0.0f);
}

}  // namespace
