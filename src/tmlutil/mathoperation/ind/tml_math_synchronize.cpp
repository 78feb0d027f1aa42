// Synchronisation of records: several records resampled onto one common,
// evenly spaced abscissa (converted into the first record's unit, on request
// shifted to a common start), each written as a new record "<name>_sync"
// (or over its source). Records that cannot be synchronised are listed in
// the listing window and left out; so are failed writes, which do not stop
// the other records.
#include "tml_math_synchronize.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "kestra/cfi.h"
#include "kestra/error.h"
#include "kestra/l10n.h"
#include "kestra/memory.h"
#include "kestra/str.h"
#include "kestra/ustring.h"
#include "marlo/marlo.h"
#include "ospra/tolerance.h"
#include "plova/plova.h"
#include "plova/plova_legacy.h"
#include "tml_complex_value.h"
#include "tml_math_internal.h"
#include "tml_math_interpolation.h"
#include "tmlutil/tml_afu_record.h"
#include "tmlutil/tml_afu_record_creation.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_library.h"
#include "tmlutil/tml_math_multi.h"
#include "tmlutil/tml_math_rec_names.h"
#include "tmlutil/tml_pa_enums.h"
#include "tmlutil/tml_units.h"
#include "tmlutil/no/ind/tml_guarded.h"
#include "tmlutil/no/ind/tml_store_codes.h"

namespace {

using Velk::CaeUtils::Tml::MathOperRecNameUtils;
using Velk::Math::GetULPTolerance;
using Velk::Math::InlineULPTolerance;

// Resamples record arrays onto one evenly spaced grid, both for callers that pass raw arrays and
// for whole records read from and written back to files. For files, the entry point checks its
// arguments, then synchronize_records selects and reads the records, brings their abscissas into
// one unit and range, hands the arrays to the synchronize kernel and writes the results. The
// kernel walks each record segment by segment, and SegmentValues computes the values. The kernel
// frees the arrays it is given and puts new ones in their place, so callers must take the pointers
// back. Record names collected in MathOperRecNameUtils are shared state during a run and are
// released at its end.
constexpr const char* kSource = "src/tmlutil/mathoperation/ind/tml_math_synchronize";
constexpr const char* kContext = "Tramelo -> Synchronize";
// Largest grid that synchronize accepts. The point count stays a 64-bit integer until it has been
// compared with this limit, and only then is it narrowed to int.
constexpr std::int64_t kMaxGridPoints = TML_PLOVA_MAX_POINTS;

template <class T>
T tol(T v) {
    return InlineULPTolerance(v);
}

// The precision's constants: the floor of a logarithm's argument (and the
// value that stands for a zero end under a log ordinate), and the span that
// replaces a log-abscissa span within tolerance.
template <class T>
struct Precision;
template <>
struct Precision<float> {
    static constexpr float kFloor = 1e-7f;
    static float Span() { return GetULPTolerance(0.0f); }
};
template <>
struct Precision<double> {
    static constexpr double kFloor = 1e-10;
    static double Span() { return 1e-10; }
};

// Cuts q down to a whole count between 0 and cap: 2.9 with a cap of 10 gives 2, and 1e30 gives 10.
// A NaN fails the first comparison and gives 0. The comparison with cap must come before the cast,
// because casting a floating value that does not fit the integer type is undefined.
template <class T>
std::int64_t trunc_count(T q, std::int64_t cap) {
    if (!(q > T(0))) return 0;
    if (q >= static_cast<T>(cap)) return cap;
    return std::min(static_cast<std::int64_t>(q), cap);
}

// Logarithm that stays finite for zero and negative arguments: anything up to the tolerance is
// treated as the floor, which gives about -16.12 in float and -23.03 in double. Prepare and At
// must both use it, so that a target and the segment ends are measured on the same scale.
template <class T>
T log_floor(T v) {
    return v <= tol(v) ? std::log(Precision<T>::kFloor) : std::log(v);
}

// |v| within tolerance of zero. Above 1e-30 no value is (its tolerance is a
// few units in its last place), so the tolerance is asked only below.
template <class T>
bool near_zero(T v) {
    const T a = std::fabs(v);
    return a < T(1e-30) ? a <= tol(v) : false;
}

// One segment under a mode, prepared once for its targets, in the complex
// type C (the precision's own, or single precision for LogLinear in double).
// tol1 and tol2 are the tolerances of x1 and x2. The complex products and
// quotients with the real abscissa terms are taken part by part, which is
// what the complex operations give for a zero imaginary part; a span within
// tolerance of zero gives a zero quotient, as the complex division does.
template <class C, class T>
struct SegmentValues {
    using S = decltype(C().Real());
    // Filled by Prepare and only read by At, so Prepare must have returned 0 before At is called.
    // a and b are the end values on the interpolation scale, which are logarithms under a log
    // ordinate and otherwise equal c1 and c2.
    bool log_x = false, log_y = false, no_span = false;
    T x1 = 0, tol1 = 0, x2 = 0, tol2 = 0, L1 = 0;
    C c1, c2, a, b;
    S span = 0, dre = 0, dim = 0;

    // 0, or 3802877 for a negative end abscissa under a log abscissa.
    [[gnu::always_inline]] int Prepare(int mode, T x1_in, T tol1_in, ComplexValue<T> c1_in, T x2_in, T tol2_in, ComplexValue<T> c2_in) {
        x1 = x1_in;
        tol1 = tol1_in;
        x2 = x2_in;
        tol2 = tol2_in;
        log_x = mode == PA_AFU_MATH_OPERATION_interpolation_mode_LogLog ||
                mode == PA_AFU_MATH_OPERATION_interpolation_mode_LogLinear;
        log_y = mode == PA_AFU_MATH_OPERATION_interpolation_mode_LogLog ||
                mode == PA_AFU_MATH_OPERATION_interpolation_mode_LinearLog;
        c1 = C(static_cast<S>(c1_in.Real()), static_cast<S>(c1_in.Imag()));
        c2 = C(static_cast<S>(c2_in.Real()), static_cast<S>(c2_in.Imag()));
        T D = x2 - x1;
        if (log_x) {
            // An abscissa that is negative only within its tolerance passes this test and is then
            // raised to the floor by log_floor, so rounding noise around zero does not reject a
            // segment.
            if (x1 < -tol1 || x2 < -tol2) return TML_ERR_NegativeXValueForLogOperator;
            L1 = log_floor(x1);
            D = log_floor(x2) - L1;
            // Two ends can fall together on the log scale, for instance when both lie at the
            // floor. The small replacement span keeps the division in At away from zero.
            if (std::fabs(D) <= tol(D)) D = Precision<T>::Span();
        }
        // An end of value zero stands for the floor under a log ordinate.
        auto log_end = [](C c) {
            // The logarithm of zero is not finite and would spoil the whole segment. As a
            // consequence, a zero end comes back from At as roughly the floor, about 1e-7 in
            // float, and not as exactly 0.
            if (std::fabs(c.Real()) <= tol(c.Real()) && std::fabs(c.Imag()) <= tol(c.Imag()))
                c = C(static_cast<S>(Precision<T>::kFloor), 0);
            return c.Log();
        };
        a = c1;
        b = c2;
        if (log_y) {
            a = log_end(c1);
            b = log_end(c2);
        }
        // The span is narrowed to the type of the complex parts only after the difference was
        // taken in T, so the subtraction keeps T's full precision even when S is float.
        span = static_cast<S>(D);
        no_span = near_zero(span);
        dre = b.Real() - a.Real();
        dim = b.Imag() - a.Imag();
        return 0;
    }

    // The value at t; with `imaginary` false under a linear ordinate only
    // the real part is formed (it does not depend on the imaginary parts).
    // 3802879 for a t outside the segment.
    template <bool imaginary>
    [[gnu::always_inline]] int At(T t, T* out_re, T* out_im) const {
        // The range is widened by the tolerance of each end, because a grid point computed as k *
        // d + start can land a few units outside the segment it belongs to.
        if (t < x1 - tol1 || t > x2 + tol2) return TML_ERR_OutOfRangeForXValue;
        // A target on an end takes the stored value directly, so original points that fall on the
        // grid are reproduced without rounding from the interpolation.
        if (!imaginary && !log_y) {
            if (std::fabs(x1 - t) <= tol1) {
                *out_re = static_cast<T>(c1.Real());
            } else if (std::fabs(x2 - t) <= tol2) {
                *out_re = static_cast<T>(c2.Real());
            } else {
                // Example for a linear abscissa: ends (0, 10) and (2, 20) with t = 0.5 give u =
                // 0.5, dre = 10 and span = 2, so the result is 10 + 5 / 2 = 12.5. Under a log
                // abscissa u is the distance of the logarithms, measured from L1.
                const S u = static_cast<S>(log_x ? log_floor(t) - L1 : t - x1);
                *out_re = static_cast<T>(no_span ? a.Real() + S(0) : a.Real() + (u * dre) / span);
            }
            return 0;
        }
        C v;
        // Under a log ordinate the ends are also taken back through Exp, so an end that was
        // replaced by the floor gives the floor here as well, consistent with the points beside
        // it.
        if (std::fabs(x1 - t) <= tol1) {
            v = log_y ? a.Exp() : c1;
        } else if (std::fabs(x2 - t) <= tol2) {
            v = log_y ? b.Exp() : c2;
        } else {
            // Log-log example: ends (1, 1) and (100, 100) with t = 10 give u = 2.303, span = 4.605
            // and dre = 4.605. The step is 2.303, and its exponential returns 10.
            const S u = static_cast<S>(log_x ? log_floor(t) - L1 : t - x1);
            const C step = no_span ? C(0, 0) : C((u * dre) / span, (u * dim) / span);
            v = log_y ? (a + step).Exp() : a + step;
        }
        *out_re = static_cast<T>(v.Real());
        if (imaginary) *out_im = static_cast<T>(v.Imag());
        return 0;
    }
};

// Prepares the segment once and then evaluates the targets in order. The first target that fails
// ends the loop with its status; outputs of the targets before it are already written.
template <class C, class T, bool imaginary>
[[gnu::always_inline]] inline int segment_at(int mode, T x1, T tol1, ComplexValue<T> c1, T x2, T tol2,
                                             ComplexValue<T> c2, int m, const T* targets, T* out_re, T* out_im) {
    SegmentValues<C, T> values;
    if (int status = values.Prepare(mode, x1, tol1, c1, x2, tol2, c2)) return status;
    for (int k = 0; k < m; ++k)
        if (int status = values.template At<imaginary>(targets[k], &out_re[k], imaginary ? &out_im[k] : nullptr))
            return status;
    return 0;
}

// The segment from (x1, re1 + i im1) to (x2, re2 + i im2) under a mode at m
// targets, tol1 and tol2 the tolerances of x1 and x2; `imaginary` as for
// SegmentValues::At.
template <class T, bool imaginary = true>
[[gnu::always_inline]] inline int segment(int mode, T x1, T tol1, T re1, T im1, T x2, T tol2, T re2, T im2, int m, const T* targets, T* out_re,
            T* out_im) {
    // Nothing to compute counts as success, and this is decided before the pointers are looked at,
    // so null arrays are accepted when m is 0.
    if (m < 1) return 0;
    if (!targets || !out_re || (imaginary && !out_im)) return TML_ERR_NullValue;
    // The second abscissa must exceed the first by at least the tolerance; equal ends are refused
    // too, since they span no interval. In double, the linear-log mode measures this with a fixed
    // 1e-10 and not with the tolerance of x1.
    const bool reversed = std::is_same_v<T, double> && mode == PA_AFU_MATH_OPERATION_interpolation_mode_LinearLog
                              ? x1 > x2 - T(1e-10)
                              : x1 > x2 - tol1;
    if (reversed) return TML_ERR_XEndPointMustBeGreaterThanXStartPoint;
    // An unknown mode returns success and leaves the outputs untouched. The kernel rejects such
    // modes before it gets here, but the exported segment functions do not.
    if (mode < 0 || mode > 3) return 0;
    const ComplexValue<T> c1(re1, im1), c2(re2, im2);
    // For this one mode the double variant does its ordinate arithmetic in single precision, so
    // its results carry only about seven significant digits although they are returned as double.
    if (std::is_same_v<T, double> && mode == PA_AFU_MATH_OPERATION_interpolation_mode_LogLinear)
        return segment_at<ComplexValue<float>, T, imaginary>(mode, x1, tol1, c1, x2, tol2, c2, m, targets, out_re,
                                                             out_im);
    return segment_at<ComplexValue<T>, T, imaginary>(mode, x1, tol1, c1, x2, tol2, c2, m, targets, out_re, out_im);
}

// For callers that hold no tolerances: the ramps at a record's two ends and the exported segment
// functions. The main loop calls the longer overload with tolerances it has cached.
template <class T, bool imaginary = true>
int segment(int mode, T x1, T re1, T im1, T x2, T re2, T im2, int m, const T* targets, T* out_re, T* out_im) {
    return segment<T, imaginary>(mode, x1, tol(x1), re1, im1, x2, tol(x2), re2, im2, m, targets, out_re, out_im);
}

// The two overloads let synchronize_record use one name for both precisions.
int check_range(int count, const float* x, float s, float e, int* lo, int* hi) {
    return TML_MATH_check_x_range(count, x, s, e, lo, hi);
}
int check_range(int count, const double* x, double s, double e, int* lo, int* hi) {
    return TML_MATH_check_x_range_double(count, x, s, e, lo, hi);
}

// trunc((x1 - g) / d) as a count, from `diff` = x1 - g: 0 without the
// division when diff < d (then the quotient, rounded, is below 1).
template <class T>
std::int64_t points_to(T diff, T d, std::int64_t cap) {
    // Example: a diff of 1.0 with d = 0.4 gives 2.5 and so 2 whole steps.
    if (diff < d) return 0;
    return trunc_count(diff / d, cap);
}

// One record onto the grid of n points; the new arrays in X, R, I. With
// `imaginary` false (a real record under a linear ordinate) I is left as it
// is: only the real parts are formed.
template <class T, bool imaginary>
int synchronize_record(T d, T start, T end, int n, int mode, int count, const T* x, const T* re, const T* im, T* X,
                       T* R, T* I) {
    // Each grid point is computed from its index and not by adding d to the previous one, so
    // rounding errors do not pile up along the grid.
    auto at = [&](std::int64_t k) { return static_cast<T>(k) * d + start; };
    for (int k = 0; k < n; ++k) X[k] = at(k);
    int lo = 0, hi = 0;
    if (int status = check_range(count, x, start, end, &lo, &hi)) return status;
    int k = 0;
    const T x0 = x[0];
    // The record begins after the grid does. L counts the whole steps from the grid's start to x0,
    // so point L is the last one not beyond x0. With start = 0, d = 1 and x0 = 2.5, L is 2: points
    // 0 and 1 stay zero and point 2 lies on the ramp.
    if (x0 - tol(start) > start) {
        std::int64_t L = trunc_count((x0 - start) / d, static_cast<std::int64_t>(n) + 1);
        const T xl = at(L);
        // The quotient may round up to the next whole number, which would put point L past x0 and
        // outside the ramp segment, and the segment call would fail. Stepping back one point
        // repairs that.
        if (L > 0 && xl > x0 + tol(xl)) --L;
        if (L > n) L = n;
        k = static_cast<int>(L);  // points 0 .. L - 1 stay 0
        if (k < n) {
            // The ramp from zero one increment before the record's start.
            if (k > 0) {
                // Continuing the example, the ramp runs from zero at 1.5 to re[0] at 2.5, and the
                // point at 2 gets half of re[0]. If x0 falls exactly on a grid point, that point
                // gets the record's first value.
                if (int status =
                        segment<T, imaginary>(mode, x0 - d, 0, 0, x0, re[0], im[0], 1, &X[k], &R[k], &I[k]))
                    return status;
            }
            // Point k is finished here even when k is 0; in that case no ramp is formed and point
            // 0 keeps its zero.
            ++k;
        }
    }
    // Reference position from which the loop counts its steps. After a leading gap it is the last
    // finished point, otherwise it is the grid's start, which is itself still to be computed.
    T g = k == 0 ? start : X[k - 1];
    // Grid point j as computed above (read back while there is one).
    auto grid_at = [&](std::int64_t j) { return j < n ? X[j] : at(j); };
    // The tolerance of the previous segment's end is this segment's first.
    int tol_index = -1;
    // Remembers one tolerance with its index. The loop asks for the segment's first end before its
    // second, which leaves the second cached for the following segment; the starting index -1
    // matches no point.
    T tol_value = 0;
    auto tol_x = [&](int index) {
        if (index != tol_index) {
            tol_index = index;
            tol_value = tol(x[index]);
        }
        return tol_value;
    };
    for (int i = lo; i < hi && k < n; ++i) {
        // Segment seg joins points seg - 1 and seg, so index 0 has to use segment 1. That segment
        // may then be visited twice, which is harmless: on the second visit no grid points are
        // left before its end.
        const int seg = i == 0 ? 1 : i;
        const T x1 = x[seg], xp = x[seg - 1];
        // The segment ends before the next grid point, so no point of the grid falls into it.
        if (g > x1) continue;
        const T tol_p = tol_x(seg - 1), tol_1 = tol_x(seg);
        // Repeated abscissas form a segment without width, which segment would reject with an
        // error and so end the whole record. Skipping it lets a step in the data pass.
        if (std::fabs(x1 - xp) <= tol_1) continue;
        // Counts the grid points this segment takes. With x = 0, 1, 2.5, d = 1 and start = 0, the
        // segment from 0 to 1 takes point 0 only, and the point at 1 is left to the next segment.
        // There 1.5 / 1 truncates to 1, but point 2 still lies before 2.5, so m becomes 2 and
        // points 1 and 2 are taken.
        std::int64_t m = points_to(x1 - g, d, static_cast<std::int64_t>(n) + 1);
        const T x_m = grid_at(k + m);
        if (x1 - tol(x_m) > x_m) ++m;
        // The count may run beyond the grid when the record does; without this cut the segment
        // would write past the ends of X, R and I.
        if (m > n - k) m = n - k;
        if (m <= 0) continue;
        if (int status = segment<T, imaginary>(mode, xp, tol_p, re[seg - 1], im[seg - 1], x1, tol_1, re[seg],
                                               im[seg], static_cast<int>(m), &X[k], &R[k], &I[k]))
            return status;
        // Position and count move together: g must be the abscissa of the next unfinished point
        // before the following segment is measured. At the end of the grid, grid_at computes it
        // instead of reading past X.
        k += static_cast<int>(m);
        g = grid_at(k);
    }
    // The grid goes on after the record's last segment. If only the final grid point is left, it
    // takes the last value when it coincides with the last abscissa and otherwise stays zero.
    if (k < n) {
        const T xl = x[count - 1];
        if (k == n - 1) {
            if (std::fabs(X[k] - xl) <= tol(X[k])) {
                R[k] = re[count - 1];
                if (imaginary) I[k] = im[count - 1];
            }
        } else if (int status = segment<T, imaginary>(mode, xl, re[count - 1], im[count - 1], xl + d, 0, 0, 1, &X[k],
                                                      &R[k], &I[k])) {
            return status;
        }
    }
    return 0;
}

// The kernel; real_only (when given) marks the records whose imaginary
// parts nobody reads: under a linear ordinate only their real parts are
// formed, and their new imaginary arrays stay zero.
template <class T>
int synchronize(T d, T start, T end, int mode, int count, int** counts, T*** x, T*** re, T*** im,
                const bool* real_only = nullptr) {
    if (!counts || !x || !re || !im || !*counts || !*x || !*re || !*im) return TML_ERR_NullValue;
    if (count <= 0) return TML_ERR_NoValidRecordForSynchronization;
    // The comparisons are written negated so that a NaN, for which every ordering test is false,
    // is refused here as well.
    if (!(d >= tol(d))) return TML_ERR_XIncrementMustBeGreaterThanZero;
    if (!(end >= start + tol(start))) return TML_ERR_XEndPointMustBeGreaterThanXStartPoint;
    if (!(end - start >= d - tol(end - start))) return TML_ERR_OutOfRangeForXIncrement;
    if (static_cast<unsigned>(mode) > 3u) return TML_ERR_InvalidInterpolationMethod;
    const T q = (end - start) / d;
    // The quotient is tested before it is truncated, since trunc_count would silently cut an
    // oversized grid down to the limit.
    if (!(q < static_cast<T>(kMaxGridPoints))) return TML_PLOVA_TooManyPoints;
    std::int64_t n = trunc_count(q, kMaxGridPoints) + 1;
    const T next = static_cast<T>(n) * d + start;
    // The division can fall just short of a whole number and lose the last point. In double, start
    // = 0, end = 0.3 and d = 0.1 give 2.9999999999999996, so n is 3 at first; point 3 lies at
    // 0.30000000000000004, within tolerance of the end, and n becomes 4.
    if (start + static_cast<T>(n) * d <= end + tol(next)) ++n;
    if (n > kMaxGridPoints) return TML_PLOVA_TooManyPoints;
    const bool log_y = mode == PA_AFU_MATH_OPERATION_interpolation_mode_LogLog ||
                       mode == PA_AFU_MATH_OPERATION_interpolation_mode_LinearLog;
    // Records are replaced one after another. When one fails, those before it already hold their
    // new arrays, while it and those after it keep their old ones.
    for (int r = 0; r < count; ++r) {
        if (!(*x)[r] || !(*re)[r] || !(*im)[r]) return TML_ERR_NullValue;
        Velk::Memory::ScopedSMArray<T> X(static_cast<std::size_t>(n)), R(static_cast<std::size_t>(n)),
            I(static_cast<std::size_t>(n));
        // Under a log ordinate the real part of the result depends on both parts through the
        // complex logarithm and exponential, so a real record needs its imaginary parts there too.
        const bool imaginary = !(real_only && real_only[r]) || log_y;
        auto run = [&](auto record) {
            return record(d, start, end, static_cast<int>(n), mode, (*counts)[r], (*x)[r], (*re)[r], (*im)[r], X.get(),
                          R.get(), I.get());
        };
        int status = (*counts)[r] < 1 ? static_cast<int>(TML_ERR_NullValue)
                     : imaginary      ? run(synchronize_record<T, true>)
                                      : run(synchronize_record<T, false>);
        if (status) {
            (*counts)[r] = 0;
            return status;
        }
        // The old arrays are freed only after the new ones are complete. The arrays passed in must
        // therefore be ones SM_free can release, and ownership of the new ones goes to the caller.
        SM_free((*x)[r]);
        SM_free((*re)[r]);
        SM_free((*im)[r]);
        (*x)[r] = X.release();
        (*re)[r] = R.release();
        (*im)[r] = I.release();
        (*counts)[r] = static_cast<int>(n);
    }
    return 0;
}

const char* localized(const char* key, const char* english) {
    return Velk::System::L10N::Localize(kSource, key, english, kContext);
}

void add_line(const std::string& line) { base_ListWin_AddLine(line.c_str()); }

// A record that failed: its file, its name and the status's message.
void list_failure(const char* file, const char* name, int status) {
    TML_MATH_list_failed_record(file, name);
    const char* text = ERROR_decode(status);
    // A status without a message text is shown as its number, so the failure still leaves a trace.
    add_line(text ? text : std::to_string(status));
}

}  // namespace

int TML_MATH_interpolate_segment(int mode, float x1, float re1, float im1, float x2, float re2, float im2, int m,
                                 const float* targets, float* out_re, float* out_im) {
    return segment<float>(mode, x1, re1, im1, x2, re2, im2, m, targets, out_re, out_im);
}

int TML_MATH_interpolate_segment_double(int mode, double x1, double re1, double im1, double x2, double re2, double im2,
                                        int m, const double* targets, double* out_re, double* out_im) {
    return segment<double>(mode, x1, re1, im1, x2, re2, im2, m, targets, out_re, out_im);
}

// No real_only flags are given, so both parts are formed for all records. On return the caller
// owns whatever arrays the pointers refer to, also after an error.
int TML_MATH_data_point_synchronization(float d, float start, float end, int mode, int count, int** counts, float*** x,
                                        float*** re, float*** im) {
    return synchronize<float>(d, start, end, mode, count, counts, x, re, im);
}

extern "C" int TML_MATH_ddata_point_synchronization(double d, double start, double end, int mode, int count,
                                                    int** counts, double*** x, double*** re, double*** im) {
    return tml::Guarded({kSource, __LINE__},
                        [&] { return synchronize<double>(d, start, end, mode, count, counts, x, re, im); });
}

void TML_MATH_list_failed_record(const char* file, const char* record_name) {
    // Opens the output if the window is not open or its device is closed, so the lines have
    // somewhere to go. Null names are printed as empty text.
    if (!LISTUI_ask_ux_lwin_open() || BASE_LISTWIN_is_listdev_closed()) BASE_LISTWIN_open_device();
    Velk::Memory::ScopedSMArray<char> a(
        SM_sprintf(localized("PrintAfuFileName", "AFU File Name: %s"), file ? file : ""));
    Velk::Memory::ScopedSMArray<char> b(
        SM_sprintf(localized("PrintRecordName", "Record Name: %s"), record_name ? record_name : ""));
    base_ListWin_AddLine(a.get());
    base_ListWin_AddLine(b.get());
}

// Collects the names already present in a target file, so that write_record can ask for a name
// with these known. If the record list cannot be read, nothing is added and no error is reported.
void TML_MATH_register_file_record_names(const char* file, int handle) {
    int count = 0;
    int* indexes = nullptr;
    if (TML_AFU_GetRecordIndexes(file, handle, &count, &indexes, nullptr) != 0) return;
    Velk::Memory::ScopedSMArray<int> owned(indexes);
    for (int i = 0; i < count; ++i) {
        char* name = nullptr;
        if (TML_AFU_AskRecordName(file, handle, owned[i], &name) == 0 && name)
            MathOperRecNameUtils::AddRecordName(file, name);
        // Runs on each turn, also when the name could not be asked, because the loop owns whatever
        // was handed back.
        SM_free(name);
    }
}

int TML_MATH_check_synchronized_records(int mode, int count, const char* const* files, const int* indexes,
                                        bool** valid) {
    if (count < 1 || !files || !indexes || !valid) return TML_ERR_NullValue;
    if (static_cast<unsigned>(mode) > 3u) return TML_ERR_InvalidInterpolationMethod;
    // These numbers pair up as in SegmentValues: 1 is log in both directions, 2 only in the
    // abscissa and 3 only in the ordinate.
    const bool log_x = mode == 1 || mode == 2, log_y = mode == 1 || mode == 3;
    Velk::Memory::ScopedSMArray<bool> flags(static_cast<std::size_t>(count));
    std::vector<std::string> existing;
    int m0 = 0;
    bool any = false;
    for (int r = 0; r < count; ++r) {
        flags[r] = false;
        const char* file = files[r] ? files[r] : "";
        TML_plova_header_s h;
        TML_AFU_InitializePlovaHeader(&h);
        // Points into h, so once ReadHeader has filled the header the messages below show the
        // record's name without a further assignment.
        const char* name = h.text_slots[TML_PLOVA_SLOT_RECORD_NAME];
        int status = 0;
        bool known = false;
        // An existing file is tested once for all its records. A missing file is not remembered,
        // so each of its records is tested and listed separately.
        for (const std::string& f : existing) known = known || f == file;
        if (!known) {
            if (CFI_ask_file_exist(file) != 0)
                status = TML_PLOVA_FileNotFound;
            else
                existing.emplace_back(file);
        }
        float *x = nullptr, *y = nullptr;
        int n = 0, format = 0;
        if (status == 0) {
            const int handle = TML_AFU_ask_file_handle(file);
            status = TML_AFU_ReadHeader(file, indexes[r], handle, &h);
            if (status == 0) status = TML_AFU_ReadData(file, indexes[r], handle, &x, &y, &n, &format);
        }
        Velk::Memory::ScopedSMArray<float> owned_x(x), owned_y(y);
        const int measure = h.abscissa_group.data_type;
        // Compares against the first accepted record, which sets m0. The test applies only when
        // both measures are above 1, so a record with a lower value is compatible with any other,
        // and an m0 of 1 or less switches the test off for the rest of the call.
        if (status == 0 && any && m0 > 1 && measure > 1 && measure != m0) status = TML_ERR_IncompatibleAbscissaMeasure;
        if (status) {
            list_failure(file, name, status);
            continue;
        }
        // One record can fail for several reasons. The flag makes the file and record name appear
        // once, followed by a line for each reason.
        bool listed = false;
        auto reason = [&](const char* key, const char* english) {
            if (!listed) TML_MATH_list_failed_record(file, name);
            listed = true;
            add_line(localized(key, english));
        };
        if (n < 2)
            reason("LessThanTwoOfPointCount",
                   "Number points of this record is less than 2 and it can not be synchronized");
        if (h.spacing > tml::store_codes::kSpacingEven)
            reason("NotSupportSequentialData",
                   "Spacing type of this record is not even or uneven, it can not be synchronized");
        if (log_x) {
            // Values down to -1e-10 count as zero and are accepted. One line per record is enough,
            // so the search stops at the first negative value.
            for (int i = 0; i < n; ++i)
                if (x[i] < -1e-10) {
                    reason("NagativeXData",
                           "X data of this record has negative value and it can not be interpolated by log-log or "
                           "log-linear");
                    break;
                }
        }
        if (log_y && format == 0) {
            for (int i = 0; i < n; ++i)
                if (y[i] < -1e-10) {
                    reason("NegativeYData",
                           "Y data of this record has negative value and it can not be interpolated by log-log or "
                           "log-linear");
                    break;
                }
        }
        if (listed) continue;
        flags[r] = true;
        // Only accepted records reach this point, so a rejected first record does not decide the
        // measure for the others.
        if (!any) m0 = measure;
        any = true;
    }
    *valid = flags.release();
    return any ? 0 : static_cast<int>(TML_ERR_NoValidRecordForSynchronization);
}

namespace {

// One record to synchronise: where it comes from, its header and values.
struct SyncRecord {
    // Not owned: the path belongs to the caller's list and must outlive the record.
    const char* file = nullptr;
    int index = 0;
    TML_plova_header_s header;
    int format = 0;
    int count = 0;
    // Owned and released by the destructor. During the kernel call these may point to freed
    // memory, until synchronize_records has stored the new pointers.
    float* x = nullptr;
    float* re = nullptr;
    float* im = nullptr;
    SyncRecord() { TML_AFU_InitializePlovaHeader(&header); }
    // A copy would free the same three arrays a second time, which is why the records are held
    // through unique_ptr.
    SyncRecord(const SyncRecord&) = delete;
    ~SyncRecord() {
        SM_free(x);
        SM_free(re);
        SM_free(im);
    }
};

int read_record(SyncRecord& r) {
    const int handle = TML_AFU_ask_file_handle(r.file);
    if (int status = TML_AFU_ReadHeader(r.file, r.index, handle, &r.header)) return status;
    float* values = nullptr;
    int status = TML_AFU_ReadData(r.file, r.index, handle, &r.x, &values, &r.count, &r.format);
    // Takes ownership before the status is tested, so the values are released on the failure path
    // as well. x was read straight into the record and is released with it.
    Velk::Memory::ScopedSMArray<float> owned(values);
    if (status) return status;
    const std::size_t n = static_cast<std::size_t>(r.count > 0 ? r.count : 0);
    // A real record gets this array too, because synchronize refuses a null pointer for any of the
    // three.
    r.im = static_cast<float*>(SM_alloc(n * sizeof(float)));
    if (r.format != 1 && r.format != 2) {  // a real record: its values are the real parts
        r.re = owned.release();
        if (!r.re) r.re = static_cast<float*>(SM_alloc(sizeof(float)));
        return 0;
    }
    r.re = static_cast<float*>(SM_alloc(n * sizeof(float)));
    for (int i = 0; i < r.count; ++i) {
        // Pairs of format 2 are turned into real and imaginary parts, the form in which the kernel
        // interpolates. write_record turns them back, so the record keeps its format in the file.
        if (r.format == 2) {
            r.re[i] = TML_MATH_ask_complex_value_part(2, 0, values[2 * i], values[2 * i + 1]);
            r.im[i] = TML_MATH_ask_complex_value_part(2, 1, values[2 * i], values[2 * i + 1]);
        } else if (r.format == 1) {
            r.re[i] = values[2 * i];
            r.im[i] = values[2 * i + 1];
        } else {
            r.re[i] = values[i];
        }
    }
    return 0;
}

// Writes one synchronised record; its status.
int write_record(SyncRecord& r, const char* target, int output_type, float d) {
    TML_plova_header_s& h = r.header;
    if (output_type != PA_AFU_MATH_OPERATION_output_type_Overwrite) {
        Velk::Memory::ScopedSMArray<char> wanted(SM_sprintf("%s_sync", h.text_slots[TML_PLOVA_SLOT_RECORD_NAME]));
        // The wanted name is only a proposal: a record named A asks for A_sync, and the name used
        // is the one returned here, which is then checked before it goes into the header.
        Velk::Memory::ScopedSMArray<char> name(MathOperRecNameUtils::GetValidRecordName(target, wanted.get()));
        if (int status = TML_AFU_IsValidRecordName(Velk::UString(name.get()))) return status;
        STR_copy_nchars(name.get(), TML_PLOVA_TEXT_SLOT_SIZE, TML_PLOVA_RECORD_NAME_CHARS,
                        h.text_slots[TML_PLOVA_SLOT_RECORD_NAME]);
        // Later results of this call must not take the same name.
        MathOperRecNameUtils::AddRecordName(target, h.text_slots[TML_PLOVA_SLOT_RECORD_NAME]);
    }
    h.abscissa_unit = 0;
    h.point_count = r.count;
    // The header has to describe the new grid and no longer the source: its point count, even
    // spacing, first abscissa and increment must match the values written below.
    h.spacing = tml::store_codes::kSpacingEven;
    h.abscissa_start = r.x[0];
    h.abscissa_increment = d;
    // Real records are written from their real parts as they are.
    const bool pairs = r.format == 1 || r.format == 2;
    // Pairs are stored interleaved, so point i occupies elements 2i and 2i + 1 and the buffer
    // needs twice the point count.
    Velk::Memory::ScopedSMArray<float> packed(pairs ? static_cast<std::size_t>(r.count) * 2 : 0);
    for (int i = 0; pairs && i < r.count; ++i) {
        if (r.format == 2) {
            packed[2 * i] = TML_MATH_ask_complex_value_part(1, 2, r.re[i], r.im[i]);
            packed[2 * i + 1] = TML_MATH_ask_complex_value_part(1, 3, r.re[i], r.im[i]);
        } else {
            packed[2 * i] = r.re[i];
            packed[2 * i + 1] = r.im[i];
        }
    }
    const float* values = pairs ? packed.get() : r.re;
    const int handle = TML_AFU_ask_file_handle(target);
    // Overwriting goes back to the record's own file and index and keeps its name; the naming step
    // above was skipped for it.
    if (output_type == PA_AFU_MATH_OPERATION_output_type_Overwrite)
        return TML_AFU_SaveRecord(r.file, r.index, handle, 1, &h, r.x, values, r.count, 1, r.format, false);
    if (CFI_ask_file_exist(target) != 0) {
        if (int status = TML_AFU_CreateEmptyAfu(target)) return status;
    }
    int highest = 0;
    if (int status = TML_AFU_GetHighestIndexOfAllRecords(target, handle, &highest)) return status;
    // The new record goes after the highest index in use: with 7 as the highest, it becomes 8. The
    // header carries the index in two places, and both must agree.
    h.record_index = highest + 1;
    h.legacy.integer_words[TML_LEGACY_WORD_RECORD_INDEX] = highest + 1;
    return TML_AFU_AddRecord(target, handle, 1, &h, r.x, values, r.count, 1, r.format, false);
}

int synchronize_records(double increment, int mode, bool shift, int count, char** files, int* indexes, int output_type,
                        const char* output_file, bool check) {
    std::vector<int> kept;
    if (check) {
        bool* valid = nullptr;
        const int status = TML_MATH_check_synchronized_records(mode, count, files, indexes, &valid);
        Velk::Memory::ScopedSMArray<bool> owned(valid);
        if (status) return status;
        for (int r = 0; r < count; ++r)
            if (owned[r]) kept.push_back(r);
    } else {
        // Without the check, all records are taken as they are, and problems show up only when
        // they are read or resampled.
        for (int r = 0; r < count; ++r) kept.push_back(r);
    }
    std::vector<std::unique_ptr<SyncRecord>> records;
    int read_status = 0;
    for (int r : kept) {
        auto rec = std::make_unique<SyncRecord>();
        rec->file = files[r];
        rec->index = indexes[r];
        // A failed read ends the loop. If nothing was read before, the result is the error for no
        // valid record, otherwise the status of the read; in both cases nothing has been written
        // yet.
        if ((read_status = read_record(*rec))) break;
        records.push_back(std::move(rec));
    }
    if (records.empty()) return TML_ERR_NoValidRecordForSynchronization;
    if (read_status) return read_status;

    // The abscissas in the first record's unit; the common range.
    const TML_plova_header_s& h0 = records[0]->header;
    float start = records[0]->x[0];
    for (std::size_t r = 1; r < records.size(); ++r) {
        SyncRecord& rec = *records[r];
        TML_UNIT_factor_s f = TML_UNIT_ask_factor_by_id(rec.header.abscissa_unit, h0.abscissa_unit);
        // Squared abscissas scale with the square of the unit factor: a factor of 60 becomes 3600.
        if (h0.abscissa_group.variant == tml::store_codes::kVariantTranslationalSquared ||
            h0.abscissa_group.variant == tml::store_codes::kVariantRotationalSquared)
            f.scale *= f.scale;
        for (int i = 0; i < rec.count; ++i) rec.x[i] = f.scale * rec.x[i] + f.offset;
        // start ends up as the smallest first abscissa of all records, compared after conversion
        // so that the values share one unit.
        if (rec.count > 0 && rec.x[0] < start - 1e-10) start = rec.x[0];
    }
    if (shift) {
        for (auto& rec : records) {
            if (rec->count < 1) continue;
            // Each record is moved as a whole, so its point distances stay the same. With records
            // starting at 0 and 2, the second is moved back by 2 and both begin at 0.
            const float by = rec->x[0] - start;
            for (int i = 0; i < rec->count; ++i) rec->x[i] -= by;
        }
    }
    // Found after the shift, because shifting moves the records' ends; taken earlier, the grid
    // could run beyond the data and be padded with zeros.
    float end = records[0]->count > 0 ? records[0]->x[records[0]->count - 1] : start;
    for (auto& rec : records)
        if (rec->count > 0 && rec->x[rec->count - 1] > end + 1e-10) end = rec->x[rec->count - 1];
    if (static_cast<double>(start) + 1e-10 > end) return TML_ERR_XEndPointMustBeGreaterThanXStartPoint;
    if (increment - 1e-10 > static_cast<double>(end) - start) return TML_ERR_OutOfRangeForXIncrement;

    const int n = static_cast<int>(records.size());
    // The kernel expects separate lists of counts and pointers. Until they are copied back below,
    // these lists and the records refer to the same arrays.
    Velk::Memory::SMVector<int> counts(static_cast<std::size_t>(n));
    Velk::Memory::SMVector<float*> xs(static_cast<std::size_t>(n)), res(static_cast<std::size_t>(n)),
        ims(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) {
        counts[r] = records[r]->count;
        xs[r] = records[r]->x;
        res[r] = records[r]->re;
        ims[r] = records[r]->im;
    }
    // Only the real parts of a real record are written.
    std::unique_ptr<bool[]> real_only(new bool[static_cast<std::size_t>(n)]);
    for (int r = 0; r < n; ++r) real_only[r] = records[r]->format != 1 && records[r]->format != 2;
    int* pc = counts.data();
    float** px = xs.data();
    float** pr = res.data();
    float** pi = ims.data();
    const float d = static_cast<float>(increment);
    const int status = synchronize<float>(d, start, end, mode, n, &pc, &px, &pr, &pi, real_only.get());
    // Must happen before the status is examined: even a failed call may have freed and replaced
    // the arrays of earlier records, and returning with the old pointers would make the
    // destructors free them again.
    for (int r = 0; r < n; ++r) {  // the records own the arrays, old or new
        records[r]->count = counts[r];
        records[r]->x = xs[r];
        records[r]->re = res[r];
        records[r]->im = ims[r];
    }
    if (status) return status;

    std::vector<std::string> targets;
    for (auto& rec : records) {
        const char* target = output_type == PA_AFU_MATH_OPERATION_output_type_OtherFile ? output_file : rec->file;
        bool met = false;
        // Names of a target are registered once, before its first write. Registering again is
        // unnecessary, since write_record adds the names it hands out itself.
        for (const std::string& t : targets) met = met || t == target;
        int write_status = 0;
        if (!met) {
            // Only an existing file can be write-protected; a missing one passes and is created by
            // write_record. A protected target is not remembered, so each record meant for it is
            // listed as failed.
            if (CFI_ask_file_exist(target) == 0 && !TML_AFU_IsWritable(target)) {
                write_status = TML_PLOVA_NotWritable;
            } else {
                TML_MATH_register_file_record_names(target, TML_AFU_ask_file_handle(target));
                targets.emplace_back(target);
            }
        }
        if (write_status == 0) write_status = write_record(*rec, target, output_type, d);
        // The failure is reported in the listing only; the function still returns 0 and goes on
        // with the next record.
        if (write_status) list_failure(target, rec->header.text_slots[TML_PLOVA_SLOT_RECORD_NAME], write_status);
    }
    if (output_type == PA_AFU_MATH_OPERATION_output_type_OtherFile) {
        TML_AFU_load_file(output_file);
    } else {
        // Loading comes after the last write, so each file is loaded once with all its new records
        // in it.
        for (const std::string& t : targets) TML_AFU_load_file(t.c_str());
    }
    return 0;
}

}  // namespace

extern "C" int TML_MATH_SYNCHRONIZE_records(double newIncrement, int interpolationMode, bool shiftToStartPoint,
                                            int count, char** files, int* indexes, int output_type,
                                            const char* output_file, bool check) {
    if (!files || !indexes || count < 1) return TML_ERR_NullValue;
    if (static_cast<unsigned>(interpolationMode) > 3u) return TML_ERR_InvalidInterpolationMethod;
    if (int status = TML_MATH_check_output_type(output_type, output_file)) return status;
    // The negated comparison also refuses a NaN increment.
    if (!(newIncrement >= 1e-10)) return TML_ERR_XIncrementMustBeGreaterThanZero;
    const int status = tml::Guarded({kSource, __LINE__}, [&] {
        return synchronize_records(newIncrement, interpolationMode, shiftToStartPoint, count, files, indexes,
                                   output_type, output_file, check);
    });
    // Runs after success and failure alike, so names collected for this run do not influence the
    // naming in a later one. The returns above come before any name is registered and need no
    // release.
    MathOperRecNameUtils::ReleaseAfuRecordNames();
    return status;
}
