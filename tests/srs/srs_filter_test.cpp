// The oscillator's filter: the series and closed forms of its coefficients,
// its gain at 0 Hz, and the side-by-side road against the one-frequency road.
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "srs_test_util.h"

namespace {

struct Coefficients {
    float b0, b1, b2, a1, a2;
};

// The library's coefficients for A = 2 pi fn / rate, with rate 1.
Coefficients Library(double a, float zeta) {
    const float fn = static_cast<float>(a / 6.283185307), rate = 1.0f;
    const int model = 1;
    Coefficients c{};
    srs_filter_coefficients(&fn, &rate, &zeta, &model, &c.b0, &c.b1, &c.b2, &c.a1, &c.a2);
    return c;
}

// The closed forms in double precision, at the A the library computes.
struct Exact {
    double b0, b1, b2, a1, a2;
};
Exact ClosedForm(double a, double z) {
    const double q = std::sqrt(1 - z * z), e = std::exp(-z * a), c = e * std::cos(q * a),
                 s = std::sin(q * a) * e / (q * a);
    return {1 - s, 2 * (s - c), e * e - s, 2 - 2 * c, e * e - 1};
}

}  // namespace

// Just below A = 0.001 the series is used and just above the closed form;
// both agree with the closed form to the size of the series' first dropped
// term (A^3), and the filter passes a constant unchanged (gain 1 at 0 Hz).
TEST(SrsFilter, SeriesAndClosedFormAgreeAndTheGainAtZeroHertzIsOne) {
    for (float zeta : {0.0f, 0.05f, 0.3f, 0.7f}) {
        for (double target : {0.0005, 0.000999, 0.001001, 0.002, 0.05}) {
            SCOPED_TRACE("zeta " + std::to_string(zeta) + " A " + std::to_string(target));
            const float fn = static_cast<float>(target / 6.283185307);
            const double a = double(fn) * 6.283185307;
            Coefficients c = Library(target, zeta);
            Exact e = ClosedForm(a, zeta);
            const double bound = a * a * a + 1e-7 * a;
            EXPECT_NEAR(c.b0, e.b0, bound);
            EXPECT_NEAR(c.b1, e.b1, bound);
            EXPECT_NEAR(c.b2, e.b2, bound);
            EXPECT_NEAR(c.a1, e.a1, bound);
            EXPECT_NEAR(c.a2, e.a2, bound);
            // Gain at z = 1: (b0 + b1 + b2) / (1 - (2 - a1) + (1 + a2)).
            const double gain = (double(c.b0) + c.b1 + c.b2) / (double(c.a1) + c.a2);
            EXPECT_NEAR(gain, 1.0, 1e-3);
        }
    }
}

// The side-by-side road gives the bits of the one-frequency road for every
// response type, damping and frequency count (whole and partial vectors),
// frequencies of both coefficient forms and 0 Hz.
TEST(SrsFilter, LanesGiveTheBitsOfTheScalarRoad) {
    std::mt19937 rng(20261227);
    std::normal_distribution<float> noise(0.0f, 3.0f);
    std::uniform_real_distribution<double> decade(-1.0, 3.6);
    const float dt = 1e-4f;
    for (int n : {1, 2, 7, 1000, 4097}) {
        std::vector<float> signal(n);
        for (float& v : signal) v = noise(rng);
        for (int nf : {1, 5, 8, 17, 33, 100}) {
            std::vector<float> freq(nf);
            for (float& f : freq) f = static_cast<float>(std::pow(10.0, decade(rng)));
            if (nf > 4) freq[3] = 0.0f;
            for (float zeta : {0.0f, 0.05f, 0.5f}) {
                for (int response = 1; response <= 3; ++response) {
                    SCOPED_TRACE("n " + std::to_string(n) + " nf " + std::to_string(nf) + " zeta " +
                                 std::to_string(zeta) + " response " + std::to_string(response));
                    TML_srs_parameters = TML_srs_parameters_s{};
                    TML_srs_parameters.response_type = response;
                    TML_srs_parameters.frequency_count = nf;
                    std::vector<float> buffer(n + 100), lanes(2 * nf, -7.0f), scalar(2 * nf, -9.0f);
                    int error = -1;
                    srs_compute(&n, signal.data(), &dt, nullptr, nullptr, freq.data(), freq.data(), &zeta,
                                buffer.data(), lanes.data(), &error);
                    ASSERT_EQ(error, 0);
                    srs_compute_scalar(&n, signal.data(), &dt, nullptr, nullptr, freq.data(), freq.data(), &zeta,
                                       buffer.data(), scalar.data(), &error);
                    ASSERT_EQ(error, 0);
                    EXPECT_EQ(std::memcmp(lanes.data(), scalar.data(), lanes.size() * sizeof(float)), 0);
                    for (int i = 0; i < nf; ++i) {
                        EXPECT_TRUE(std::isfinite(scalar[2 * i + 1])) << freq[i];
                        if (freq[i] == 0.0f) {
                            EXPECT_EQ(scalar[2 * i + 1], 0.0f);
                        }
                    }
                }
            }
        }
    }
}
