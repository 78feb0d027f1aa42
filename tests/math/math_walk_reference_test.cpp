// The linear grid kernel and the synchronisation kernel, and the record
// operations built on them, bit for bit against their walks written plainly
// here (tolerances from nextafter, one division per segment, both parts of
// every value), over records with repeated abscissas and grid points on data
// points, grids that begin before and end after the data, and increments
// finer and coarser than the data's spacing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "math_test_util.h"
#include "tmlutil/mathoperation/ind/tml_math_interpolation.h"
#include "tmlutil/mathoperation/ind/tml_math_synchronize.h"
#include "tmlutil/tml_math_multi.h"
#include "tmlutil/tml_math_single.h"

using namespace mathtest;

namespace {

float Tol(float v) {
    if (!std::isfinite(v)) return 0.0f;
    const float a = std::fabs(v), up = std::nextafter(a, std::numeric_limits<float>::infinity());
    return 4.0f * (std::isinf(up) ? a - std::nextafter(a, 0.0f) : up - a);
}

std::int64_t Trunc(float q, std::int64_t cap) {
    if (!(q > 0.0f)) return 0;
    return q >= static_cast<float>(cap) ? cap : std::min(static_cast<std::int64_t>(q), cap);
}

// The grid points (from k, of the grid s + j d with n points) that segment
// seg takes, counted from g, with *x_m the grid point after them; -1 for a
// segment that is skipped (it ends before g, or its ends coincide).
std::int64_t PointsBefore(const std::vector<float>& x, int seg, float g, float d, float s, std::int64_t k,
                          std::int64_t n, float* x_m) {
    if (g > x[seg] || std::fabs(x[seg] - x[seg - 1]) <= Tol(x[seg])) return -1;
    std::int64_t m = Trunc((x[seg] - g) / d, n + 1);
    *x_m = static_cast<float>(k + m) * d + s;
    if (x[seg] - Tol(*x_m) > *x_m) ++m;
    return m;
}

struct Values {
    std::vector<float> X, Y, I;
};

// The range check: segments [lo, hi) that the grid from s to e crosses.
void Range(const std::vector<float>& x, float s, float e, int* lo, int* hi) {
    const int c = static_cast<int>(x.size());
    *lo = *hi = 0;
    if (x[0] + Tol(e) > e) {
        *hi = 1;
    } else if (s > x[c - 1] - Tol(s)) {
        *lo = c;
    } else {
        for (int i = 1; i < c && !*lo; ++i)
            if (x[i] - Tol(s) > s) *lo = i;
        for (int j = c - 2; j >= 0 && !*hi; --j)
            if (e > x[j] + Tol(e)) *hi = j + 2;
    }
}

// The linear grid kernel, outer rule Curve (true) or Zero.
Values PlainLinear(bool curve, float d, float s, float e, const std::vector<float>& x, const std::vector<float>& y,
                   const std::vector<float>& im) {
    const int c = static_cast<int>(x.size());
    std::int64_t n = Trunc((e - s) / d, 1 << 30) + 1;
    if (e + Tol(e) > static_cast<float>(n) * d + s) ++n;
    Values v{std::vector<float>(n), std::vector<float>(n), std::vector<float>(n)};
    auto at = [&](std::int64_t k) { return static_cast<float>(k) * d + s; };
    int lo, hi;
    Range(x, s, e, &lo, &hi);
    int k = 0;
    // The line through points j and j + 1 (0 when their abscissas coincide).
    auto line = [&](int j, float X, float* yv, float* iv) {
        if (std::fabs(x[j + 1] - x[j]) <= Tol(x[j + 1])) {
            *yv = *iv = 0.0f;
            return;
        }
        const float a = (y[j + 1] - y[j]) / (x[j + 1] - x[j]), b = y[j] - x[j] * a;
        const float ai = (im[j + 1] - im[j]) / (x[j + 1] - x[j]), bi = im[j] - x[j] * ai;
        *yv = a * X + b;
        *iv = ai * X + bi;
    };
    auto outer = [&](int j) {
        v.X[k] = at(k);
        if (curve)
            line(j, v.X[k], &v.Y[k], &v.I[k]);
        else
            v.Y[k] = v.I[k] = 0.0f;
        ++k;
    };
    if (s < x[0] - Tol(s)) {
        std::int64_t L = Trunc((x[0] - s) / d, n + 1);
        if (L > 0 && at(L) > x[0] + Tol(at(L))) --L;
        L = std::min(L, n);
        while (k < L) outer(0);
    }
    float g = k >= 1 ? v.X[k - 1] : s;
    for (int i = lo; i < hi && k < n; ++i) {
        const int seg = i == 0 ? 1 : i;
        float x_m;
        std::int64_t m = PointsBefore(x, seg, g, d, s, k, n, &x_m);
        if (m < 0) continue;
        if (i == hi - 1 && std::fabs(x_m - x[seg]) <= Tol(x_m)) ++m;
        if (m <= 0) continue;
        for (std::int64_t j = 0; j < m && k < n; ++j, ++k) {
            const float X = v.X[k] = at(k);
            if (std::fabs(X - x[seg - 1]) <= Tol(x[seg - 1])) {
                v.Y[k] = y[seg - 1];
                v.I[k] = im[seg - 1];
            } else if (std::fabs(X - x[seg]) <= Tol(x[seg])) {
                v.Y[k] = y[seg];
                v.I[k] = im[seg];
            } else {
                line(seg - 1, X, &v.Y[k], &v.I[k]);
            }
        }
        g = at(k);
    }
    while (k < n) outer(c - 2);
    return v;
}

// The value at t of the LinearLinear segment from (x1, c1) to (x2, c2).
void Segment(float x1, float r1, float i1, float x2, float r2, float i2, float t, float* re, float* im) {
    if (std::fabs(x1 - t) <= Tol(x1)) {
        *re = r1;
        *im = i1;
    } else if (std::fabs(x2 - t) <= Tol(x2)) {
        *re = r2;
        *im = i2;
    } else {
        const float D = x2 - x1, u = t - x1;
        const bool no_span = std::fabs(D) < 1e-30f && std::fabs(D) <= Tol(D);
        *re = r1 + (no_span ? 0.0f : (u * (r2 - r1)) / D);
        *im = i1 + (no_span ? 0.0f : (u * (i2 - i1)) / D);
    }
}

// One record of the synchronisation kernel under LinearLinear.
Values PlainSync(float d, float start, float end, const std::vector<float>& x, const std::vector<float>& re,
                 const std::vector<float>& im) {
    const int c = static_cast<int>(x.size());
    std::int64_t n = Trunc((end - start) / d, 1 << 30) + 1;
    if (start + static_cast<float>(n) * d <= end + Tol(static_cast<float>(n) * d + start)) ++n;
    auto at = [&](std::int64_t k) { return static_cast<float>(k) * d + start; };
    Values v{std::vector<float>(n), std::vector<float>(n), std::vector<float>(n)};
    for (std::int64_t k = 0; k < n; ++k) v.X[k] = at(k);
    int lo, hi;
    Range(x, start, end, &lo, &hi);
    std::int64_t k = 0;
    if (x[0] - Tol(start) > start) {
        std::int64_t L = Trunc((x[0] - start) / d, n + 1);
        if (L > 0 && at(L) > x[0] + Tol(at(L))) --L;
        k = std::min(L, n);
        if (k < n) {
            if (k > 0) Segment(x[0] - d, 0, 0, x[0], re[0], im[0], v.X[k], &v.Y[k], &v.I[k]);
            ++k;
        }
    }
    float g = k == 0 ? start : v.X[k - 1];
    for (int i = lo; i < hi && k < n; ++i) {
        const int seg = i == 0 ? 1 : i;
        float x_m;
        std::int64_t m = PointsBefore(x, seg, g, d, start, k, n, &x_m);
        if (m < 0) continue;
        m = std::min(m, n - k);
        if (m <= 0) continue;
        for (std::int64_t j = 0; j < m; ++j, ++k)
            Segment(x[seg - 1], re[seg - 1], im[seg - 1], x[seg], re[seg], im[seg], v.X[k], &v.Y[k], &v.I[k]);
        g = at(k);
    }
    if (k < n) {
        if (k == n - 1) {
            if (std::fabs(v.X[k] - x[c - 1]) <= Tol(v.X[k])) {
                v.Y[k] = re[c - 1];
                v.I[k] = im[c - 1];
            }
        } else {
            Segment(x[c - 1], re[c - 1], im[c - 1], x[c - 1] + d, 0, 0, v.X[k], &v.Y[k], &v.I[k]);
        }
    }
    return v;
}

float Hash(std::uint32_t j) { return static_cast<float>((j * 2654435761u + 12345u) >> 8) / 16777216.0f - 0.5f; }

// A record of `count` points about `spacing` apart from `first`, some
// abscissas repeated and some on multiples of `grid` (the grid's points when
// it starts at a multiple of it).
struct Record {
    std::vector<float> x, re, im;
};
Record MakeRecord(int count, float first, float spacing, float grid, std::uint32_t seed) {
    Record r;
    float at = first;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t h = (static_cast<std::uint32_t>(i) + seed) * 2246822519u;
        if (i > 0 && h % 17 == 0) {
            at = r.x.back();  // repeated
        } else if (h % 7 == 0) {
            at = std::ceil((at + 0.01f * spacing) / grid) * grid;  // on the grid
        } else if (i > 0) {
            at += spacing * (0.5f + (Hash(h) + 0.5f));
        }
        r.x.push_back(at);
        r.re.push_back(Hash(h + 1));
        r.im.push_back(Hash(h + 2));
    }
    return r;
}

::testing::AssertionResult SameBits(const std::vector<float>& a, const float* b, std::size_t n, const char* what) {
    if (a.size() != n) return ::testing::AssertionFailure() << what << ": " << n << " values, expected " << a.size();
    for (std::size_t i = 0; i < n; ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
            return ::testing::AssertionFailure() << what << "[" << i << "] = " << b[i] << ", expected " << a[i];
    return ::testing::AssertionSuccess();
}

float* Copy(const std::vector<float>& v) {
    float* p = static_cast<float*>(SM_alloc(v.size() * sizeof(float)));
    std::memcpy(p, v.data(), v.size() * sizeof(float));
    return p;
}

struct Case {
    float d, s, e;  // e = s + e * (the record's span), s relative to its start
};

// Increments below, near and above the spacing 1 of the records.
const Case kCases[] = {{0.25f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f},  {1.0f, -7.5f, 1.3f},
                       {3.0f, 0.5f, 0.7f},  {0.5f, -2.0f, 0.6f}, {0.125f, 3.25f, 1.2f}};

}  // namespace

TEST_F(MathRecords, LinearWalkAndRecordBitForBit) {
    TempDir dir;
    const std::string f = dir / "walk.afu";
    for (std::uint32_t seed : {1u, 77u, 4242u}) {
        const Record r = MakeRecord(3000, 2.0f, 1.0f, 0.25f, seed);
        const int index = Write(f, Uneven("w" + std::to_string(seed), r.x, r.re));
        const float span = r.x.back() - r.x.front();
        for (const Case& c : kCases) {
            const float s = r.x.front() + c.s, e = s + c.e * span;
            for (int outer : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "seed " << seed << " d " << c.d << " s " << s << " outer " << outer);
                const Values want = PlainLinear(outer == 1, c.d, s, e, r.x, r.re, r.im);
                int count = static_cast<int>(r.x.size());
                float *x = Copy(r.x), *y = Copy(r.re), *im = Copy(r.im);
                ASSERT_EQ(TML_MATH_data_point_linear_interp(outer, c.d, s, e, &count, &x, &y, &im), 0);
                EXPECT_TRUE(SameBits(want.X, x, count, "X"));
                EXPECT_TRUE(SameBits(want.Y, y, count, "Y"));
                EXPECT_TRUE(SameBits(want.I, im, count, "I"));
                SM_free(x);
                SM_free(y);
                SM_free(im);
                // The record operation on the real record writes the real parts.
                const std::string out = dir / "out.afu";
                fs::remove(out);
                ASSERT_EQ(TML_MATH_SINGLE_linear_interp_record(outer, c.d, s, e, f.c_str(), index, 2, out.c_str(),
                                                               false),
                          0);
                const Stored got = Read(out, 1);
                ASSERT_EQ(got.format, 0);
                const Values real = PlainLinear(outer == 1, c.d, s, e, r.x, r.re, std::vector<float>(r.x.size()));
                EXPECT_TRUE(SameBits(real.Y, got.y.data(), got.y.size(), "record"));
            }
        }
    }
}

// Abscissas a few ulps either side of grid points one, two and three
// increments apart, so that the distance from the next grid point to a
// segment's end lies just below, on and just above d, 2 d and 3 d.
TEST_F(MathRecords, LinearWalkBitForBitWithAbscissasNearGridPoints) {
    for (const float d : {0.1f, 0.3f, 1.0f / 3.0f, 0.25f}) {
        const float s = 1.7f;
        std::vector<float> x, re, im;
        std::int64_t k = 0;
        for (std::uint32_t i = 0; i < 2000; ++i) {
            const std::uint32_t h = (i + 5u) * 2246822519u;
            k += 1 + (h >> 3) % 3;
            float at = static_cast<float>(k) * d + s;
            for (int u = static_cast<int>((h >> 7) % 5) - 2; u != 0; u += u < 0 ? 1 : -1)
                at = std::nextafter(at, u < 0 ? -INFINITY : INFINITY);
            x.push_back(std::max(at, x.empty() ? at : x.back()));
            re.push_back(Hash(h + 1));
            im.push_back(Hash(h + 2));
        }
        const float e = x.back();
        for (int outer : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "d " << d << " outer " << outer);
            const Values want = PlainLinear(outer == 1, d, s, e, x, re, im);
            int count = static_cast<int>(x.size());
            float *px = Copy(x), *py = Copy(re), *pi = Copy(im);
            ASSERT_EQ(TML_MATH_data_point_linear_interp(outer, d, s, e, &count, &px, &py, &pi), 0);
            EXPECT_TRUE(SameBits(want.X, px, count, "X"));
            EXPECT_TRUE(SameBits(want.Y, py, count, "Y"));
            EXPECT_TRUE(SameBits(want.I, pi, count, "I"));
            SM_free(px);
            SM_free(py);
            SM_free(pi);
        }
    }
}

TEST_F(MathRecords, SynchronisationWalkAndRecordsBitForBit) {
    TempDir dir;
    const std::string f = dir / "walk.afu";
    for (float d : {0.25f, 1.0f, 3.0f}) {
        SCOPED_TRACE(d);
        // Three records, the later ones starting later and one ending first.
        const Record records[] = {MakeRecord(2000, 1.0f, 1.0f, d, 5u), MakeRecord(1500, 40.5f, 0.75f, d, 6u),
                                  MakeRecord(900, 3.0f, 2.0f, d, 7u)};
        float start = records[0].x.front(), end = records[0].x.back();
        for (const Record& r : records) {
            if (r.x.front() < start - 1e-10) start = r.x.front();
            if (r.x.back() > end + 1e-10) end = r.x.back();
        }
        std::vector<int> counts;
        std::vector<float*> xs, res, ims;
        for (const Record& r : records) {
            counts.push_back(static_cast<int>(r.x.size()));
            xs.push_back(Copy(r.x));
            res.push_back(Copy(r.re));
            ims.push_back(Copy(r.im));
        }
        int* pc = counts.data();
        float** px = xs.data();
        float** pr = res.data();
        float** pi = ims.data();
        ASSERT_EQ(TML_MATH_data_point_synchronization(d, start, end, 0, 3, &pc, &px, &pr, &pi), 0);
        for (int r = 0; r < 3; ++r) {
            const Values want = PlainSync(d, start, end, records[r].x, records[r].re, records[r].im);
            EXPECT_TRUE(SameBits(want.X, xs[r], counts[r], "X"));
            EXPECT_TRUE(SameBits(want.Y, res[r], counts[r], "re"));
            EXPECT_TRUE(SameBits(want.I, ims[r], counts[r], "im"));
            SM_free(xs[r]);
            SM_free(res[r]);
            SM_free(ims[r]);
        }
        // The record operation on real records: their real parts written.
        fs::remove(f);
        std::vector<std::string> files;
        std::vector<int> indexes;
        for (int r = 0; r < 3; ++r) {
            indexes.push_back(Write(f, Uneven("r" + std::to_string(r), records[r].x, records[r].re)));
            files.push_back(f);
        }
        std::vector<char*> names;
        for (std::string& name : files) names.push_back(name.data());
        for (bool check : {false, true}) {
            const std::string out = dir / "sync.afu";
            fs::remove(out);
            ASSERT_EQ(TML_MATH_SYNCHRONIZE_records(d, 0, false, 3, names.data(), indexes.data(), 2, out.c_str(), check),
                      0);
            for (int r = 0; r < 3; ++r) {
                const Values want = PlainSync(d, start, end, records[r].x, records[r].re,
                                              std::vector<float>(records[r].x.size()));
                const Stored got = Read(out, r + 1);
                ASSERT_EQ(got.format, 0);
                EXPECT_TRUE(SameBits(want.Y, got.y.data(), got.y.size(), "record"));
            }
        }
    }
}
