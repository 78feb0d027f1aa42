// Interpolation of records: the grid kernels (linear and Lagrange), the
// range check, the Lagrange evaluator, the lin/log lookup and resampling,
// and the three record operations built on them.
#include "tml_math_interpolation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kestra/error.h"
#include "kestra/memory.h"
#include "ospra/tolerance.h"
#include "plova/plova.h"
#include "plova/plova_legacy.h"
#include "tml_math_single_road.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_math_single.h"
#include "tmlutil/tml_pa_enums.h"
#include "tmlutil/no/ind/tml_store_codes.h"

namespace {

using Velk::Math::GetULPTolerance;
using Velk::Math::InlineULPTolerance;

float tol(float v) { return InlineULPTolerance(v); }
double tol(double v) { return InlineULPTolerance(v); }

// The most points a grid may have: no record holds more.
constexpr std::int64_t kMaxGridPoints = TML_PLOVA_MAX_POINTS;

// trunc(q) as a count, 0 for a q that is not positive (NaN too) and at most
// `cap`, so that no float is converted outside the integer range.
std::int64_t trunc_count(float q, std::int64_t cap) {
    if (!(q > 0.0f)) return 0;
    if (q >= static_cast<float>(cap)) return cap;
    return std::min(static_cast<std::int64_t>(q), cap);
}

// The grid of a kernel: s + k d for k = 0 .. n - 1, with its checks.
struct Grid {
    float d = 0, s = 0, e = 0;
    int n = 0;
    float at(std::int64_t k) const { return static_cast<float>(k) * d + s; }
};

// The checks of the increment and the range, then the size: trunc((e - s)/d)
// + 1 points, one more when the next grid point is within tolerance of e.
// The comparisons are written so that a NaN fails them.
int make_grid(float d, float s, float e, Grid* grid) {
    if (!(d >= tol(d))) return TML_ERR_XIncrementMustBeGreaterThanZero;
    if (!(e >= s + tol(s))) return TML_ERR_XEndPointMustBeGreaterThanXStartPoint;
    const float range = e - s;
    if (!(range >= d - tol(range))) return TML_ERR_OutOfRangeForXIncrement;
    const float q = range / d;
    if (!std::isfinite(q))
        return q > 0.0f ? static_cast<int>(TML_PLOVA_TooManyPoints) : TML_ERR_OutOfRangeForXIncrement;
    if (q >= static_cast<float>(kMaxGridPoints)) return TML_PLOVA_TooManyPoints;
    std::int64_t n = trunc_count(q, kMaxGridPoints) + 1;
    *grid = Grid{d, s, e, 0};
    if (e + tol(e) > grid->at(n)) ++n;
    if (n > kMaxGridPoints) return TML_PLOVA_TooManyPoints;
    grid->n = static_cast<int>(n);
    return 0;
}

// The values of a straight line through two points, evaluated as a X + b.
// With Imaginary false the line is formed for the real parts alone (and at()
// leaves *i as it is).
template <bool Imaginary = true>
struct Line {
    float a_re = 0, b_re = 0, a_im = 0, b_im = 0;
    bool zero = true;  // the two abscissas coincide: the line gives 0
    Line() = default;
    // tol1: the tolerance of x1.
    Line(float x0, float y0, float i0, float x1, float y1, float i1, float tol1) {
        if (std::fabs(x1 - x0) <= tol1) return;
        zero = false;
        a_re = (y1 - y0) / (x1 - x0);
        b_re = y0 - x0 * a_re;
        if constexpr (Imaginary) {
            a_im = (i1 - i0) / (x1 - x0);
            b_im = i0 - x0 * a_im;
        }
    }
    void at(float X, float* y, float* i) const {
        *y = zero ? 0.0f : a_re * X + b_re;
        if constexpr (Imaginary) *i = zero ? 0.0f : a_im * X + b_im;
    }
};

// The Lagrange polynomial through order + 1 nodes at t, in single
// precision; a node within tolerance of node j is left out of j's product.
void lagrange_at(int order, const float* nx, const float* ny, const float* ni, float t, float* y, float* i) {
    float sum_y = 0.0f, sum_i = 0.0f;
    for (int j = 0; j <= order; ++j) {
        float l = 1.0f;
        for (int q = 0; q <= order; ++q) {
            if (q == j || !(std::fabs(nx[q] - nx[j]) > tol(nx[j]))) continue;
            l = ((t - nx[q]) * l) / (nx[j] - nx[q]);
        }
        sum_y += l * ny[j];
        sum_i += l * ni[j];
    }
    *y = sum_y;
    *i = sum_i;
}

// The output arrays of a grid kernel and the number of points produced.
// With Imaginary false the imaginary parts are not kept (I stays zero).
template <bool Imaginary = true>
struct GridOutput {
    const Grid& grid;
    Velk::Memory::ScopedSMArray<float> X, Y, I;
    int k = 0;
    explicit GridOutput(const Grid& g)
        : grid(g), X(static_cast<std::size_t>(g.n)), Y(static_cast<std::size_t>(g.n)), I(static_cast<std::size_t>(g.n)) {
        // The results are written once from start to end: on large pages
        // they take a few page faults instead of one per 4 KiB.
        const std::size_t bytes = static_cast<std::size_t>(g.n) * sizeof(float);
        SM_advise_large_pages(X.get(), bytes);
        SM_advise_large_pages(Y.get(), bytes);
        if constexpr (Imaginary) SM_advise_large_pages(I.get(), bytes);
    }
    bool full() const { return k >= grid.n; }
    // The next point, its values from `value`(X, &y, &i).
    template <class Value>
    void produce(Value value) {
        const float X_k = grid.at(k);
        X[k] = X_k;
        float unused;
        value(X_k, &Y[k], Imaginary ? &I[k] : &unused);
        ++k;
    }
    // At most `m` further points.
    template <class Value>
    void produce(std::int64_t m, Value value) {
        for (std::int64_t j = 0; j < m && !full(); ++j) produce(value);
    }
    // Hands the arrays over to the caller's pointers, freeing theirs.
    void hand_over(int* count, float** x, float** y, float** im) {
        SM_free(*x);
        SM_free(*y);
        SM_free(*im);
        *x = X.release();
        *y = Y.release();
        *im = I.release();
        *count = grid.n;
    }
};

// The number of leading points: the grid points before x[0] by more than
// one increment's share (at most n); 0 unless s lies before x[0].
int leading_points(const Grid& grid, float x0) {
    if (!(grid.s < x0 - tol(grid.s))) return 0;
    std::int64_t L = trunc_count((x0 - grid.s) / grid.d, static_cast<std::int64_t>(grid.n) + 1);
    const float xl = grid.at(L);
    if (L > 0 && xl > x0 + tol(xl)) --L;
    return static_cast<int>(std::min<std::int64_t>(L, grid.n));
}

void zero_value(float, float* y, float* i) {
    *y = 0.0f;
    *i = 0.0f;
}

// The common entry checks of both kernels after their own.
int check_kernel_arrays(const int* count, float** x, float** y, float** im) {
    if (!count || !x || !y || !im || !*x || !*y || !*im) return TML_ERR_NullValue;
    return 0;
}

// m for the grid points not yet produced that lie before `limit`, counted
// from the abscissa g: the truncated quotient (limit - g) / d. Where
// limit - g is below twice the increment no division is needed: below d the
// quotient, rounded, is below 1 (0); from d up to 2 d (which a float holds
// exactly) it lies in [1, 2) (1).
template <bool Imaginary>
std::int64_t points_before(const GridOutput<Imaginary>& out, float g, float limit, std::int64_t* m_out,
                           float* x_m) {
    const float diff = limit - g, d = out.grid.d;
    const std::int64_t m = diff < 2 * d ? static_cast<std::int64_t>(diff >= d)
                                        : trunc_count(diff / d, static_cast<std::int64_t>(out.grid.n) + 1);
    *x_m = out.grid.at(out.k + m);
    *m_out = m;
    return m;
}

}  // namespace

namespace {

// The range [lo, hi) of source segments that the grid from s to e crosses,
// in the precision of T.
template <class T>
int check_x_range_of(int count, const T* x, T s, T e, int* lo, int* hi) {
    if (!x || !lo || !hi || count < 1) return TML_ERR_NullValue;
    if (x[0] + tol(e) > e) {
        *hi = 1;
    } else if (s > x[count - 1] - tol(s)) {
        *lo = count;
    } else {
        for (int i = 1; i < count; ++i)
            if (x[i] - tol(s) > s) {
                *lo = i;
                break;
            }
        for (int j = count - 2; j >= 0; --j)
            if (e > x[j] + tol(e)) {
                *hi = j + 2;
                break;
            }
    }
    return *lo == *hi ? static_cast<int>(TML_ERR_InputXRangeNotAcrossXRangeOfAfuRecord) : 0;
}

}  // namespace

int TML_MATH_check_x_range(int count, const float* x, float s, float e, int* lo, int* hi) {
    return check_x_range_of<float>(count, x, s, e, lo, hi);
}

int TML_MATH_check_x_range_double(int count, const double* x, double s, double e, int* lo, int* hi) {
    return check_x_range_of<double>(count, x, s, e, lo, hi);
}

namespace {

// The linear grid kernel for linear_interp.
template <bool Imaginary>
int linear_interp_parts(int outer, float d, float s, float e, int* count, float** x, float** y, float** im) {
    if (int status = check_kernel_arrays(count, x, y, im)) return status;
    const int c = *count;
    if (c < 2) return TML_ERR_NotEnoughDataPoints;
    Grid grid;
    if (int status = make_grid(d, s, e, &grid)) return status;
    const float* xs = *x;
    const float* ys = *y;
    const float* is = *im;
    int lo = 0, hi = 0;
    if (int status = TML_MATH_check_x_range(c, xs, s, e, &lo, &hi)) return status;
    const bool curve = outer == PA_AFU_MATH_OPERATION_outer_interpolation_Curve;

    GridOutput<Imaginary> out(grid);
    const int L = leading_points(grid, xs[0]);
    if (L >= 1) {
        const Line<Imaginary> first(xs[0], ys[0], is[0], xs[1], ys[1], is[1], tol(xs[1]));
        out.produce(L, [&](float X, float* yv, float* iv) {
            if (curve)
                first.at(X, yv, iv);
            else
                zero_value(X, yv, iv);
        });
    }

    // The segment walk: segment i runs from x[i - 1] to x[i] and takes the
    // grid points not yet produced that lie before x[i] (on the last segment
    // in range, also a point on x[i]).
    float g = L >= 1 ? out.X[L - 1] : s;
    // The tolerance of the last data abscissa asked, which is the next
    // segment's first: one evaluation per segment.
    int tol_index = -1;
    float tol_value = 0.0f;
    auto tol_x = [&](int index) {
        if (index != tol_index) {
            tol_index = index;
            tol_value = tol(xs[index]);
        }
        return tol_value;
    };
    for (int i = lo; i < hi && !out.full(); ++i) {
        const int seg = i == 0 ? 1 : i;
        const float x1 = xs[seg], x0 = xs[seg - 1];
        if (g > x1) continue;
        const float tol0 = tol_x(seg - 1), tol1 = tol_x(seg);
        if (std::fabs(x1 - x0) <= tol1) continue;
        std::int64_t m;
        float x_m;
        points_before(out, g, x1, &m, &x_m);
        const float tol_m = tol(x_m);
        if (x1 - tol_m > x_m) ++m;
        if (i == hi - 1 && std::fabs(x_m - x1) <= tol_m) ++m;
        if (m <= 0) continue;
        const Line<Imaginary> line(x0, ys[seg - 1], is[seg - 1], x1, ys[seg], is[seg], tol1);
        out.produce(m, [&](float X, float* yv, float* iv) {
            if (std::fabs(X - x0) <= tol0) {
                *yv = ys[seg - 1];
                *iv = is[seg - 1];
            } else if (std::fabs(X - x1) <= tol1) {
                *yv = ys[seg];
                *iv = is[seg];
            } else {
                line.at(X, yv, iv);
            }
        });
        g = grid.at(out.k);
    }

    const Line<Imaginary> last(xs[c - 2], ys[c - 2], is[c - 2], xs[c - 1], ys[c - 1], is[c - 1], tol(xs[c - 1]));
    while (!out.full())
        out.produce([&](float X, float* yv, float* iv) {
            if (curve)
                last.at(X, yv, iv);
            else
                zero_value(X, yv, iv);
        });
    out.hand_over(count, x, y, im);
    return 0;
}

// The linear grid kernel; with `imaginary` false only the real parts are
// formed (the imaginary array handed back is zero).
int linear_interp(int outer, float d, float s, float e, int* count, float** x, float** y, float** im,
                  bool imaginary) {
    return imaginary ? linear_interp_parts<true>(outer, d, s, e, count, x, y, im)
                     : linear_interp_parts<false>(outer, d, s, e, count, x, y, im);
}

}  // namespace

int TML_MATH_data_point_linear_interp(int outer, float d, float s, float e, int* count, float** x, float** y,
                                      float** im) {
    return linear_interp(outer, d, s, e, count, x, y, im, true);
}

int TML_MATH_data_point_lagrang_interp(int outer, int order, float d, float s, float e, int* count, float** x,
                                       float** y, float** im) {
    if (int status = check_kernel_arrays(count, x, y, im)) return status;
    if (static_cast<unsigned>(order) - 1u > 7u) return TML_ERR_PolynomialOrderMustBe1Thru8;
    const int c = *count;
    if (c < 2) return TML_ERR_NotEnoughDataPoints;
    if (c < order + 1) return TML_ERR_PolynomialOrderMustBeLessThanPointCount;
    Grid grid;
    if (int status = make_grid(d, s, e, &grid)) return status;
    const float* xs = *x;
    const float* ys = *y;
    const float* is = *im;
    int lo = 0, hi = 0;
    if (int status = TML_MATH_check_x_range(c, xs, s, e, &lo, &hi)) return status;
    const bool curve = outer == PA_AFU_MATH_OPERATION_outer_interpolation_Curve;

    // The polynomial through the order + 1 points from index `start`.
    auto on_window = [&](int start) {
        return [&, start](float X, float* yv, float* iv) {
            lagrange_at(order, xs + start, ys + start, is + start, X, yv, iv);
        };
    };
    auto outer_value = [&](int start) {
        return [&, start](float X, float* yv, float* iv) {
            if (curve)
                lagrange_at(order, xs + start, ys + start, is + start, X, yv, iv);
            else
                zero_value(X, yv, iv);
        };
    };

    GridOutput<> out(grid);
    const int L = leading_points(grid, xs[0]);
    if (L >= 1) out.produce(L, outer_value(0));

    // Windows: the grid points before x[i] are evaluated on the order + 1
    // points starting at i - half - 1, which reach from before to after them.
    const int half = order / 2;
    const int W = c - half - (order % 2 == 1 ? 1 : 0);
    float g = L >= 1 ? out.X[L - 1] : s;
    for (int i = std::max(half + 1, lo); i <= std::min(W, hi) && !out.full(); ++i) {
        if (g > xs[i] + tol(g)) continue;
        std::int64_t m;
        float x_m;
        points_before(out, g, xs[i], &m, &x_m);
        if (xs[i] - tol(x_m) > x_m) ++m;
        if (m <= 0) continue;
        out.produce(m, on_window(i - half - 1));
        g = grid.at(out.k);
    }
    // The tail: the grid points up to the last data point in range, on the
    // last window.
    if (!out.full() && hi >= 1 && W < hi && g < xs[hi - 1] + tol(g)) {
        std::int64_t m;
        float x_m;
        points_before(out, g, xs[hi - 1], &m, &x_m);
        if (x_m < xs[hi - 1] + tol(x_m)) ++m;
        if (m > 0) {
            out.produce(m, on_window(c - order - 1));
            g = grid.at(out.k);
        }
    }
    const auto trailing = outer_value(c - order - 1);
    while (!out.full()) out.produce(trailing);
    out.hand_over(count, x, y, im);
    return 0;
}

int TML_MATH_evaluate_lagrange(int order, const float* node_x, const float* node_y, const float* node_i, int m,
                               const float* t, float** out_y, float** out_i) {
    if (!node_x || !node_y || !node_i || !t || !out_y || !out_i || m < 1 || order < 0) return TML_ERR_NullValue;
    Velk::Memory::ScopedSMArray<float> ys(static_cast<std::size_t>(m)), is(static_cast<std::size_t>(m));
    for (int k = 0; k < m; ++k) lagrange_at(order, node_x, node_y, node_i, t[k], &ys[k], &is[k]);
    *out_y = ys.release();
    *out_i = is.release();
    return 0;
}

std::pair<bool, bool> TML_MATH_ask_log_axes(int mode) {
    return {mode == PA_AFU_MATH_OPERATION_interpolation_mode_LogLog ||
                mode == PA_AFU_MATH_OPERATION_interpolation_mode_LogLinear,
            mode == PA_AFU_MATH_OPERATION_interpolation_mode_LogLog ||
                mode == PA_AFU_MATH_OPERATION_interpolation_mode_LinearLog};
}

float TML_MATH_log_value(float v, bool flag) {
    if (!flag) return v;
    if (std::fabs(v) <= GetULPTolerance(v, 0.0f)) return std::log(1e-12f);
    return std::log(v);
}

namespace {

// The status of point i under the log flags: a negative abscissa or value
// cannot be taken to a logarithm.
int log_status(float xv, float v, std::pair<bool, bool> flags) {
    if (flags.first && xv < -GetULPTolerance(xv, 0.0f)) return TML_ERR_NegativeXValueForLogOperator;
    if (flags.second && v < -GetULPTolerance(v, 0.0f)) return TML_ERR_NegativeYValueForLogOperator;
    return 0;
}

// Finds the segment i with x[i] <= xq < x[i + 1], the first such segment of
// the array. Ascending abscissas are searched by bisection, or by a cursor
// that moves on from the last segment found when the queries ascend too;
// others are scanned from the start.
class SegmentFinder {
public:
    SegmentFinder(const float* x, int count) : x_(x), count_(count) {
        for (int i = 0; i + 1 < count; ++i)
            if (!(x[i + 1] >= x[i])) {
                ascending_ = false;
                break;
            }
    }
    // The segment of xq, or -1.
    int find(float xq) {
        if (count_ < 2) return -1;
        if (!ascending_) {
            for (int i = 0; i + 1 < count_; ++i)
                if (x_[i] <= xq && xq < x_[i + 1]) return i;
            return -1;
        }
        if (!(xq >= x_[0])) return -1;
        int i = cursor_;
        if (!(x_[i] <= xq)) i = 0;
        // A few steps forward, then bisection of the rest.
        for (int steps = 0; steps < 8 && i + 1 < count_ && x_[i + 1] <= xq; ++steps) ++i;
        if (i + 1 < count_ && x_[i + 1] <= xq)
            i = static_cast<int>(std::upper_bound(x_ + i + 1, x_ + count_, xq) - x_) - 1;
        cursor_ = i;
        return i + 1 < count_ ? i : -1;
    }

private:
    const float* x_;
    int count_;
    bool ascending_ = true;
    int cursor_ = 0;
};

// The lookup of TML_MATH_interpolate_linear_at on segment i of the
// transformed axes.
double interpolate_on(int i, float uq, const float* u, const float* v) {
    const float du = u[i + 1] - u[i];
    if (du < 0.0f) ERROR_raise(ERROR_ORIGIN, TML_ERR_NegativeXValueForLogOperator);
    // Two abscissas whose logarithms round to one value: the segment has no
    // slope to give, and its first value stands.
    if (du == 0.0f) return v[i];
    const float slope = (v[i + 1] - v[i]) / du;
    return static_cast<double>(slope) * (static_cast<double>(uq) - static_cast<double>(u[i])) +
           static_cast<double>(v[i]);
}

double interpolate_with(SegmentFinder& finder, int count, float xq, std::pair<bool, bool> flags, const float* x,
                        const float* u, const float* v) {
    if (count - 1 < 1) return 0.0;
    const int i = finder.find(xq);
    if (i < 0) return xq == x[count - 1] ? static_cast<double>(v[count - 1]) : 0.0;
    return interpolate_on(i, TML_MATH_log_value(xq, flags.first), u, v);
}

}  // namespace

int TML_MATH_transform_log_axes(int count, const float* x, const float* values, std::pair<bool, bool> flags,
                                TML_MATH_float_vector* u, TML_MATH_float_vector* v) {
    if (!x || !values || !u || !v || count < 1) return TML_ERR_NullValue;
    u->assign(static_cast<std::size_t>(count), 0.0f);
    v->assign(static_cast<std::size_t>(count), 0.0f);
    for (int i = 0; i < count; ++i) {
        if (int status = log_status(x[i], values[i], flags)) return status;
        (*u)[i] = TML_MATH_log_value(x[i], flags.first);
        (*v)[i] = TML_MATH_log_value(values[i], flags.second);
    }
    return 0;
}

double TML_MATH_interpolate_linear_at(int count, float xq, std::pair<bool, bool> flags, const float* x, const float* u,
                                      const float* v) {
    if (count - 1 < 1 || !x || !u || !v) return 0.0;
    SegmentFinder finder(x, count);
    return interpolate_with(finder, count, xq, flags, x, u, v);
}

int TML_MATH_interpolate_value(double* out, float xq, int count, const float* x, const float* values, int mode) {
    if (!out || !x || !values || count < 1) return TML_ERR_NullValue;
    const std::pair<bool, bool> flags = TML_MATH_ask_log_axes(mode);
    // Every point must pass the transform; only the segment's four values
    // are transformed.
    for (int i = 0; i < count; ++i)
        if (int status = log_status(x[i], values[i], flags)) return status;
    double r = 0.0;
    if (count >= 2) {
        SegmentFinder finder(x, count);
        const int i = finder.find(xq);
        if (i >= 0) {
            const float u[2] = {TML_MATH_log_value(x[i], flags.first), TML_MATH_log_value(x[i + 1], flags.first)};
            const float v[2] = {TML_MATH_log_value(values[i], flags.second),
                                TML_MATH_log_value(values[i + 1], flags.second)};
            // Ascending raw abscissas keep their logarithms in order except
            // where a value within tolerance of zero stands for ln(1e-12).
            if (u[1] - u[0] < 0.0f) return TML_ERR_NegativeXValueForLogOperator;
            r = interpolate_on(0, TML_MATH_log_value(xq, flags.first), u, v);
        } else if (xq == x[count - 1]) {
            r = TML_MATH_log_value(values[count - 1], flags.second);
        }
    }
    *out = flags.second ? std::exp(r) : r;
    return 0;
}

int TML_MATH_resample_even(int n, const float* x, int count, int mode, TML_MATH_float_vector* X,
                           TML_MATH_float_vector* Y, const float* values) {
    if (!x || !values || !X || !Y || n < 1 || count < 1) return TML_ERR_NullValue;
    const std::pair<bool, bool> flags = TML_MATH_ask_log_axes(mode);
    TML_MATH_float_vector u, v;
    if (int status = TML_MATH_transform_log_axes(count, x, values, flags, &u, &v)) return status;
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    X->assign(size, 0.0f);
    Y->assign(size, 0.0f);
    const float first = x[0], last = x[count - 1];
    const float step = (last - first) / static_cast<float>(n);
    SegmentFinder finder(x, count);
    for (int k = 0; k < n; ++k) {
        const float xk = static_cast<float>(k) * step + first;
        (*X)[k] = xk;
        const double r = interpolate_with(finder, count, xk, flags, x, u.data(), v.data());
        (*Y)[k] = flags.second ? std::exp(static_cast<float>(r)) : static_cast<float>(r);
    }
    (*X)[n] = last;
    (*Y)[n] = flags.second ? std::exp(v[count - 1]) : values[count - 1];
    return 0;
}

// ---- record operations ------------------------------------------------------------

namespace {

using tml_math_road::check_common;
using tml_math_road::guarded_operation;
using tml_math_road::read_source;
using tml_math_road::run;
using tml_math_road::Working;

// The checks of a requested grid in double precision, before any file is
// touched; a grid of more points than a record may hold is refused too.
int check_grid_request(double d, double s, double e) {
    if (!(d >= 1e-10)) return TML_ERR_XIncrementMustBeGreaterThanZero;
    if (!(e >= s + 1e-10)) return TML_ERR_XEndPointMustBeGreaterThanXStartPoint;
    if (!(e - s >= d - 1e-10)) return TML_ERR_OutOfRangeForXIncrement;
    if (!((e - s) / d < static_cast<double>(kMaxGridPoints))) return TML_PLOVA_TooManyPoints;
    return 0;
}

// The result of a grid kernel: an even record of the grid.
void set_grid_header(Working& w, float d) {
    w.spacing = tml::store_codes::kSpacingEven;
    w.header.point_count = w.count;
    w.header.abscissa_start = w.abscissa[0];
    w.header.spacing = tml::store_codes::kSpacingEven;
    w.header.legacy.integer_words[TML_LEGACY_WORD_SPACING] = tml::store_codes::kSpacingEven;
    w.header.abscissa_increment = d;
}

// The checks of the source record that both grid operations make.
int check_grid_source(const Working& w) {
    if (w.spacing > tml::store_codes::kSpacingEven) return TML_ERR_SequentialDataNotSupported;
    if (w.count <= 1) return TML_ERR_NotEnoughDataPoints;
    return 0;
}

}  // namespace

extern "C" {

int TML_MATH_SINGLE_linear_interp_record(int outer_interpolation, double new_x_increment, double new_x_minimum,
                                         double new_x_maximum, const char* afu_file, int index, int output_type,
                                         const char* output_file, bool load_flag) {
    if (int status = check_common(afu_file, index, output_type, output_file)) return status;
    if (int status = check_grid_request(new_x_increment, new_x_minimum, new_x_maximum)) return status;
    const float d = static_cast<float>(new_x_increment);
    return run(afu_file, index, output_type, output_file, load_flag, [&](Working& w) {
        if (int status = check_grid_source(w)) return status;
        // A real record is written from its real parts alone.
        const bool imaginary = w.data_format == tml::store_codes::kFormatComplex ||
                               w.data_format == tml::store_codes::kFormatMagnitudePhase;
        if (int status = linear_interp(outer_interpolation, d, static_cast<float>(new_x_minimum),
                                       static_cast<float>(new_x_maximum), &w.count, &w.abscissa, &w.re, &w.im,
                                       imaginary))
            return status;
        set_grid_header(w, d);
        return 0;
    });
}

int TML_MATH_SINGLE_lagrang_interp_record(int polynomial_order, int outer_interpolation, double new_x_increment,
                                          double new_x_minimum, double new_x_maximum, const char* afu_file, int index,
                                          int output_type, const char* output_file, bool load_flag) {
    if (int status = check_common(afu_file, index, output_type, output_file)) return status;
    if (static_cast<unsigned>(polynomial_order) - 1u > 7u) return TML_ERR_PolynomialOrderMustBe1Thru8;
    if (int status = check_grid_request(new_x_increment, new_x_minimum, new_x_maximum)) return status;
    const float d = static_cast<float>(new_x_increment);
    return run(afu_file, index, output_type, output_file, load_flag, [&](Working& w) {
        if (int status = check_grid_source(w)) return status;
        if (w.count < polynomial_order + 1) return static_cast<int>(TML_ERR_PolynomialOrderMustBeLessThanPointCount);
        if (int status = TML_MATH_data_point_lagrang_interp(
                outer_interpolation, polynomial_order, d, static_cast<float>(new_x_minimum),
                static_cast<float>(new_x_maximum), &w.count, &w.abscissa, &w.re, &w.im))
            return status;
        set_grid_header(w, d);
        return 0;
    });
}

int TML_MATH_SINGLE_interpolate_data(const char* afu_file, int index, int output_type, const char* output_file,
                                     int number_of_points, int interpolation_mode, bool load_flag) {
    if (int status = tml_math_road::check_source_any_output(afu_file, index, output_type, output_file)) return status;
    // The result has number_of_points + 1 points: at least two, at most what
    // a record may hold.
    if (number_of_points < 1) return TML_ERR_NullValue;
    if (static_cast<std::int64_t>(number_of_points) + 1 > kMaxGridPoints) return TML_PLOVA_TooManyPoints;
    return guarded_operation([&] {
        Working w;
        if (int status = read_source(w, afu_file, index, output_type, output_file, load_flag)) return status;
        const int n = number_of_points;
        TML_MATH_float_vector X, Y, I;
        w.header.spacing = tml::store_codes::kSpacingEven;
        w.header.point_count = n + 1;
        if (int status = TML_MATH_resample_even(n, w.abscissa, w.count, interpolation_mode, &X, &Y, w.re))
            return status;
        w.header.abscissa_start = X[0];
        w.header.abscissa_increment = X[1] - X[0];
        if (w.data_format == tml::store_codes::kFormatReal)
            return TML_MATH_write_result_record(w.output_file, &w.header, index, n + 1, X.data(), Y.data(), 1, 0,
                                                output_type, load_flag);
        if (int status = TML_MATH_resample_even(n, w.abscissa, w.count, interpolation_mode, &X, &I, w.im))
            return status;
        return TML_MATH_save_result_record(w.output_file, &w.header, index, n + 1, X.data(), Y.data(), I.data(), 1,
                                           w.data_format, output_type, load_flag);
    });
}

}  // extern "C"
