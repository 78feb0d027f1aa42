// The data convertor class through its exported entry points: the transform
// of plain arrays both ways against numpy, the complex type, bad arguments
// and the journal of its calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kestra/memory.h"
#include "kestra/testing.h"
#include "pavo/testing.h"
#include "tmlutil/pa_cae_afu_data_convertor.h"
#include "tmlutil/pac/ind/pa_cae_afu_data_convertor_pavo.h"
#include "tmlutil/tml_error_codes.h"

namespace {

constexpr int kNullObject = 3520011;

struct Result {
    int count = -1;
    double* x = nullptr;
    double* y = nullptr;
    double* z = nullptr;
    ~Result() {
        SM_free(x);
        SM_free(y);
        SM_free(z);
    }
};

// numpy.fft.rfft(x) / n of float32 samples, as "re im" lines.
std::vector<double> NumpyRfft(const std::vector<double>& samples) {
    std::string list;
    for (double v : samples) list += std::to_string(v) + ",";
    std::string cmd = "/usr/bin/python3 -c \"import numpy as np; x=np.array([" + list +
                      "],dtype=np.float32).astype(np.float64); X=np.fft.rfft(x)/len(x); "
                      "print(' '.join(repr(float(v)) for c in X for v in (c.real, c.imag)))\"";
    std::FILE* p = popen(cmd.c_str(), "r");
    EXPECT_NE(p, nullptr);
    std::vector<double> out;
    double v;
    while (p && std::fscanf(p, "%lf", &v) == 1) out.push_back(v);
    if (p) {
        EXPECT_EQ(pclose(p), 0);
    }
    return out;
}

TEST(DataConvertor, ForwardTransformMatchesNumpy) {
    for (int n : {8, 9, 16}) {
        SCOPED_TRACE(n);
        std::vector<double> x(n), y(n);
        for (int i = 0; i < n; ++i) {
            x[i] = 5.0 + 0.25 * i;  // the result's abscissa starts at 0 whatever the first value
            y[i] = std::sin(0.7 * i) + 0.1 * i;
        }
        Result r;
        ASSERT_EQ(XPA_AFU_DATA_CONVERTOR_get_fft_frequency_data(n, x.data(), y.data(), &r.count, &r.x, &r.y, &r.z), 0);
        std::vector<double> ref = NumpyRfft(y);
        ASSERT_EQ(r.count, n / 2 + 1);
        ASSERT_EQ(ref.size(), static_cast<std::size_t>(2 * r.count));
        for (int k = 0; k < r.count; ++k) {
            EXPECT_NEAR(r.y[k], ref[2 * k], 1e-6);
            EXPECT_NEAR(r.z[k], ref[2 * k + 1], 1e-6);
            EXPECT_FLOAT_EQ(r.x[k], static_cast<float>(k) * static_cast<float>(1.0 / (n * 0.25)));
        }
    }
}

TEST(DataConvertor, RoundTripGivesTwoNMinusTwoSamples) {
    // n complex values are taken as the spectrum of 2n - 2 samples: an even
    // record of 8 samples comes back whole.
    const int samples = 8;
    std::vector<double> x(samples), y(samples);
    for (int i = 0; i < samples; ++i) {
        x[i] = 0.5 * i;
        y[i] = std::cos(0.3 * i) - 0.2 * i;
    }
    Result f;
    ASSERT_EQ(XPA_AFU_DATA_CONVERTOR_get_fft_frequency_data(samples, x.data(), y.data(), &f.count, &f.x, &f.y, &f.z), 0);
    ASSERT_EQ(f.count, 5);
    Result t;
    ASSERT_EQ(XPA_AFU_DATA_CONVERTOR_get_fft_time_data(f.count, f.x, f.y, f.z, &t.count, &t.x, &t.y), 0);
    ASSERT_EQ(t.count, 8);
    for (int i = 0; i < samples; ++i) EXPECT_NEAR(t.y[i], y[i], 1e-5);
    EXPECT_NEAR(t.x[1] - t.x[0], 0.5, 1e-6);
}

TEST(DataConvertor, ComplexTypes) {
    struct Case {
        int direction, in, out;
    } cases[] = {{1, 0, 1}, {1, 5, 1}, {2, 1, 0}, {2, 2, 0}};
    for (const Case& c : cases) {
        int out = -1;
        EXPECT_EQ(XPA_AFU_DATA_CONVERTOR_get_fft_complex_type(c.direction, c.in, &out), 0);
        EXPECT_EQ(out, c.out) << c.direction << " " << c.in;
    }
    EXPECT_EQ(XPA_AFU_DATA_CONVERTOR_get_fft_complex_type(1, 0, nullptr), kNullObject);
}

TEST(DataConvertor, RefusalsLeaveOutputsEmpty) {
    double x[3] = {0, 1, 2}, y[3] = {1, 2, 3}, z[3] = {0, 0, 0};
    double bad_step[3] = {1, 1, 2}, nan_step[3] = {0, NAN, 2};
    kestra::testing::CaptureErrorLog(true);
    kestra::testing::ClearErrorLog();
    struct Case {
        const char* what;
        int n;
        const double* x;
        int status;
    } cases[] = {
        {"one value", 1, x, TML_ERR_TooLessPointsForFFT},
        {"negative count", -4, x, TML_ERR_TooLessPointsForFFT},
        {"a step of zero", 3, bad_step, TML_ERR_XIncrementMustBeGreaterThanZero},
        {"a step that is not a number", 3, nan_step, TML_ERR_XIncrementMustBeGreaterThanZero},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Result f;
        f.x = reinterpret_cast<double*>(SM_alloc(8));  // replaced by null
        SM_free(f.x);
        f.x = nullptr;
        EXPECT_EQ(XPA_AFU_DATA_CONVERTOR_get_fft_frequency_data(c.n, c.x, y, &f.count, &f.x, &f.y, &f.z), c.status);
        EXPECT_EQ(f.count, 0);
        EXPECT_EQ(f.x, nullptr);
        Result t;
        EXPECT_EQ(XPA_AFU_DATA_CONVERTOR_get_fft_time_data(c.n, c.x, y, z, &t.count, &t.x, &t.y), c.status);
        EXPECT_EQ(t.count, 0);
        EXPECT_EQ(t.y, nullptr);
    }
    std::vector<std::string> log = kestra::testing::ErrorLogLines();
    kestra::testing::ClearErrorLog();
    kestra::testing::CaptureErrorLog(false);
    int notes = 0;
    for (const std::string& line : log)
        if (line.find("+++ ") != std::string::npos) ++notes;
    EXPECT_EQ(notes, 4);  // one note per too-short call
    // A count beyond 2^30 is refused before anything is read (through the
    // implementation: the journal would record the arrays at that count).
    Result big;
    EXPECT_EQ(PAX_AFU_DATA_CONVERTOR_get_fft_frequency_data((1 << 30) + 1, x, y, &big.count, &big.x, &big.y, &big.z),
              1020010);
    EXPECT_EQ(PAX_AFU_DATA_CONVERTOR_get_fft_time_data((1 << 30) + 1, x, y, z, &big.count, &big.x, &big.y), 1020010);
    EXPECT_EQ(big.count, 0);
    int count = 7;
    double* out = nullptr;
    EXPECT_EQ(XPA_AFU_DATA_CONVERTOR_get_fft_frequency_data(3, nullptr, y, &count, &out, &out, &out), kNullObject);
    EXPECT_EQ(XPA_AFU_DATA_CONVERTOR_get_fft_time_data(3, x, y, nullptr, &count, &out, &out), kNullObject);
    EXPECT_EQ(count, 7);
}

TEST(DataConvertor, CallsAreJournalled) {
    pavo::testing::CaptureJournal(true);
    pavo::testing::ClearJournal();
    int out = 0;
    EXPECT_EQ(XPA_AFU_DATA_CONVERTOR_get_fft_complex_type(1, 0, &out), 0);
    std::string journal = pavo::testing::JournalText();
    pavo::testing::CaptureJournal(false);
    EXPECT_NE(journal.find("GetFftComplexType"), std::string::npos) << journal;
}

}  // namespace
