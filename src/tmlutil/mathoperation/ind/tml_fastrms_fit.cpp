// The fast RMS fit driver: curve preparation, dense resampling, minimum
// phase, identification, the optional high-pass in series, evaluation on
// 1000 log-spaced frequencies and the error test.
#include <cmath>
#include <complex>
#include <cstdint>
#include <exception>

#include <Eigen/Dense>

#include "kestra/error.h"
#include "kestra/mach.h"
#include "kestra/memory.h"
#include "tmlutil/mathoperation/ind/tml_complex_value.h"
#include "tmlutil/mathoperation/ind/tml_fastrms_fit_kernels.h"
#include "tmlutil/mathoperation/ind/tml_fastrms_identify.h"
#include "tmlutil/mathoperation/ind/tml_fastrms_linalg.h"
#include "tmlutil/mathoperation/ind/tml_fastrms_minphase.h"
#include "tmlutil/mathoperation/ind/tml_fastrms_resample.h"
#include "tmlutil/no/ind/tml_guarded.h"
#include "tmlutil/no/ind/tml_store_codes.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_fastrms_fit.h"

namespace {

using Complex = ComplexValue<double>;
using Velk::Memory::SMVector;

constexpr const char* kSource = "src/tmlutil/mathoperation/ind/tml_fastrms_fit";
constexpr double kTwoPi = 6.283185307179586;
constexpr int kFittedPoints = 1000;
constexpr int kEvaluationDecades = 3;
constexpr double kMaxError = 10.0;
// The dense grid and the least-squares matrix of the identification are
// capped so that a request cannot exhaust memory: at most 4 Mi grid points
// and 32 Mi doubles (256 MB) in the matrix.
constexpr std::int64_t kMaxGridPoints = std::int64_t(1) << 22;
constexpr std::int64_t kMaxLeastSquaresDoubles = std::int64_t(1) << 25;

using tml::store_codes::kMeasureDisplacement;
using tml::store_codes::kMeasureVelocity;

std::size_t Size(std::int64_t n) { return static_cast<std::size_t>(n); }

// The power of w by which a PSD of the measure is divided to fit it as an
// acceleration PSD (0: no weighting).
double WeightPower(int measure) {
    if (measure == kMeasureVelocity) return 2.0;
    if (measure == kMeasureDisplacement) return 4.0;
    return 0.0;
}

bool LogOrdinate(int method) { return method == 1 || method == 3; }

// The driver's outputs, released and cleared as one.
struct Outputs {
    double* rms_error;
    int* original_count;
    double** original_x;
    double** original_y;
    int* fitted_count;
    double** fitted_x;
    double** fitted_y;
    int* coefficient_count;
    double** coefficients;

    bool AnyNull() const {
        return !rms_error || !original_count || !original_x || !original_y || !fitted_count || !fitted_x ||
               !fitted_y || !coefficient_count || !coefficients;
    }
    // Releases what the caller passed in.
    void ReleaseArrays() {
        for (double** p : {original_x, original_y, fitted_x, fitted_y, coefficients}) {
            SM_free(*p);
            *p = nullptr;
        }
    }
    int Fail() {
        ReleaseArrays();
        *original_count = 0;
        *fitted_count = 0;
        *coefficient_count = 0;
        *rms_error = 0.0;
        return 1;
    }
};

// A new SM_alloc copy of the first n values.
double* NewCopy(const double* values, std::size_t n) {
    double* p = static_cast<double*>(SM_alloc(n * sizeof(double)));
    for (std::size_t i = 0; i < n; ++i) p[i] = values[i];
    return p;
}

bool AllFinite(const double* v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

int Fit(int measure, int n, const float* x, const float* y, int P, int order, int relative_order, int use_highpass,
        double cutoff_fraction, int add_sidelobes, double slope, int method, Outputs& out) {
    // The curve: finite, above 0 Hz, strictly increasing; positive under a
    // log ordinate.
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || !(x[i] > 0.0f)) return out.Fail();
        if (i > 0 && !(x[i] > x[i - 1])) return out.Fail();
        if (LogOrdinate(method) && !(y[i] > 0.0f)) return out.Fail();
    }

    const int k = add_sidelobes ? 1 : 0;
    const int nT = n + 2 * k;
    std::int64_t points = P;
    if (points > n) {
        const std::int64_t s = add_sidelobes ? n + 1 : n - 1;
        points = static_cast<std::int64_t>(std::ceil(static_cast<double>(points) / static_cast<double>(s))) + 1;
    }
    const std::int64_t M = FastRmsGridPoints(points, nT, order);
    // The least-squares problem needs at least as many equations (2M) as
    // unknowns (2 order - relative order + 1).
    if (M < 0 || 2 * M < 2 * std::int64_t(order) - relative_order + 1) return out.Fail();

    // Angular frequencies, measure weighting, side lobes.
    SMVector<double> w(Size(nT)), psd(Size(nT));
    const double power = WeightPower(measure);
    for (int i = 0; i < n; ++i) {
        w[i + k] = kTwoPi * x[i];
        const double weight = power == 0.0 ? 1.0 : 1.0 / std::pow(w[i + k], power);
        psd[i + k] = y[i] / weight;
    }
    if (add_sidelobes) {
        w[0] = 0.5 * w[1];
        w[nT - 1] = 2.0 * w[nT - 2];
        const double g = std::pow(10.0, -std::fabs(slope) / 10.0);
        psd[0] = g * psd[1];
        psd[nT - 1] = g * psd[nT - 2];
    }
    if (!AllFinite(w.data(), w.size()) || !AllFinite(psd.data(), psd.size())) return out.Fail();
    if (LogOrdinate(method))
        for (double v : psd)
            if (!(v > 0.0)) return out.Fail();

    // The high-pass section tau s / (tau s + 1).
    double ha = 0.0, hb = 0.0, hc = 0.0, hd = 0.0;
    if (use_highpass) {
        const double f = cutoff_fraction > 0.0 ? cutoff_fraction : 0.5;
        const double tau = 1.0 / (f * w[0]);
        double numerator[2] = {tau, 0.0};
        const double denominator[2] = {tau, 1.0};
        FirstOrderToStateSpace(numerator, denominator, &ha, &hb, &hc, &hd);
    }

    // The dense grid: nT - 1 segments of P points sharing their ends.
    SMVector<double> grid(Size(M));
    const bool logGrid = method == 1 || method == 2;
    for (int j = 0; j + 1 < nT; ++j) {
        const std::int64_t base = std::int64_t(j) * (points - 1);
        if (logGrid) {
            const double lo = w[j] <= 0.0 ? -7.0 : std::log10(w[j]);
            const double hi = std::log10(w[j + 1]);
            for (std::int64_t i = 0; i < points; ++i)
                grid[Size(base + i)] = std::pow(10.0, lo + i * (hi - lo) / (points - 1));
        } else {
            for (std::int64_t i = 0; i < points; ++i)
                grid[Size(base + i)] = w[j] + i * (w[j + 1] - w[j]) / (points - 1);
        }
    }

    SMVector<double> dense(Size(M));
    if (method == 0 || method == 2)
        ResampleLinearLinear(0, nT, static_cast<int>(M), w.data(), psd.data(), grid.data(), dense.data());
    else
        ResampleLogLog(0, nT, static_cast<int>(M), w.data(), psd.data(), grid.data(), dense.data());

    SMVector<Complex> amplitude(Size(M)), response(Size(M));
    for (std::int64_t i = 0; i < M; ++i) amplitude[Size(i)] = Complex::SqrtOfReal(dense[Size(i)]);
    SMVector<double> theta(Size(M));
    double w0 = 0.0;
    ComputeMinimumPhaseResponse(static_cast<int>(M), grid.data(), amplitude.data(), theta.data(), response.data(),
                                &w0);

    SMVector<double> A(Size(order) * order), B(Size(order)), C(Size(order));
    double D = 0.0;
    if (FitStateSpaceModel(static_cast<int>(M), theta.data(), response.data(), w0, order, order - relative_order,
                           A.data(), B.data(), C.data(), &D) < 0)
        return out.Fail();

    // The model followed by the high-pass section, the filter state first.
    const int q = use_highpass ? order + 1 : order;
    SMVector<double> Aq(Size(q) * q, 0.0), Bq(Size(q)), Cq(Size(q));
    double Dq = D;
    if (use_highpass) {
        Aq[0] = ha;
        for (int j = 0; j < order; ++j) {
            const std::size_t column = Size(j + 1) * q;
            Aq[column] = hb * C[j];
            for (int i = 0; i < order; ++i) Aq[column + 1 + i] = A[Size(j) * order + i];
        }
        Bq[0] = hb * D;
        Cq[0] = hc;
        for (int i = 0; i < order; ++i) {
            Bq[i + 1] = B[i];
            Cq[i + 1] = hd * C[i];
        }
        Dq = hd * D;
    } else {
        Aq.assign(A.begin(), A.end());
        Bq.assign(B.begin(), B.end());
        Cq.assign(C.begin(), C.end());
    }
    const std::size_t m = Size(q + 2) * q + 1;
    SMVector<double> packed(m);
    std::size_t at = 0;
    for (double v : Aq) packed[at++] = v;
    for (double v : Bq) packed[at++] = v;
    for (double v : Cq) packed[at++] = v;
    packed[at] = Dq;
    if (!AllFinite(packed.data(), m)) return out.Fail();

    // Evaluation on 1000 log-spaced frequencies.
    SMVector<double> frequencies(kFittedPoints), target(kFittedPoints);
    ResampleOnEvaluationGrid(method, add_sidelobes, kEvaluationDecades, w.data(), psd.data(), nT, frequencies.data(),
                             target.data(), kFittedPoints);
    double* modelValues = nullptr;
    const double e = ComputeFastRmsFitError(Aq.data(), Bq.data(), Cq.data(), Dq, q, frequencies.data(),
                                            target.data(), &modelValues, kFittedPoints);
    Velk::Memory::ScopedSMArray<double> model(modelValues);

    const int cls = MACH_classify_double(e);
    if (cls == MACH_DOUBLE_NAN || cls == MACH_DOUBLE_POSITIVE_INFINITY || cls == MACH_DOUBLE_NEGATIVE_INFINITY ||
        e > kMaxError)
        return out.Fail();
    // A model that is zero (or vanishes against the target) fits nothing,
    // whatever its error.
    double modelNorm = 0.0, targetNorm = 0.0;
    for (int i = 0; i < kFittedPoints; ++i) {
        modelNorm = std::fmax(modelNorm, std::fabs(model[i]));
        targetNorm = std::fmax(targetNorm, std::fabs(target[i]));
    }
    if (!AllFinite(model.get(), kFittedPoints) || !(modelNorm > 1e-12 * targetNorm)) return out.Fail();

    // Back to the input's units and to Hz.
    if (power != 0.0) {
        for (int i = 0; i < nT; ++i) psd[i] *= 1.0 / std::pow(w[i], power);
        for (int i = 0; i < kFittedPoints; ++i) model[i] *= 1.0 / std::pow(frequencies[i], power);
    }
    for (double& v : w) v /= kTwoPi;
    for (double& v : frequencies) v /= kTwoPi;

    double* ox = NewCopy(w.data(), Size(nT));
    double* oy = NewCopy(psd.data(), Size(nT));
    double* fx = NewCopy(frequencies.data(), kFittedPoints);
    double* fy = model.release();
    double* co = NewCopy(packed.data(), m);
    out.ReleaseArrays();
    *out.rms_error = e;
    *out.original_count = nT;
    *out.original_x = ox;
    *out.original_y = oy;
    *out.fitted_count = kFittedPoints;
    *out.fitted_x = fx;
    *out.fitted_y = fy;
    *out.coefficient_count = static_cast<int>(m);
    *out.coefficients = co;
    return 0;
}

// H(jw) = C (jw I - A)^-1 B + D at each of the count angular frequencies,
// into out as (real, imaginary) pairs: an LU solve per frequency, and the
// least-squares response (ComputeFitResponse) where the LU gives no finite
// value (jw at or next to an eigenvalue of A).
void ModelResponse(const double* A, const double* B, const double* C, double D, int q, const double* w, int count,
                   double* out) {
    using Eigen::MatrixXcd;
    using Eigen::VectorXcd;
    MatrixXcd minusA(q, q);
    VectorXcd b(q);
    Eigen::RowVectorXcd c(q);
    for (int j = 0; j < q; ++j) {
        for (int i = 0; i < q; ++i) minusA(i, j) = -A[Size(i) + Size(j) * q];
        b(j) = B[j];
        c(j) = C[j];
    }
    Eigen::PartialPivLU<MatrixXcd> lu(q);
    MatrixXcd m(q, q);
    for (int k = 0; k < count; ++k) {
        m = minusA;
        for (int i = 0; i < q; ++i) m(i, i) += std::complex<double>(0.0, w[k]);
        lu.compute(m);
        const std::complex<double> h = (c * lu.solve(b))(0) + D;
        if (std::isfinite(h.real()) && std::isfinite(h.imag())) {
            out[Size(2) * k] = h.real();
            out[Size(2) * k + 1] = h.imag();
        } else {
            ComputeFitResponse(A, B, C, D, q, w + k, 1, out + Size(2) * k);
        }
    }
}

}  // namespace

int FirstOrderToStateSpace(double* numerator, const double* denominator, double* a, double* b, double* c,
                           double* d) {
    const double dd = numerator[0] / denominator[0];
    const double ratio = denominator[1] / denominator[0];
    *d = dd;
    *a = -ratio;
    *b = 1.0;
    *c = numerator[1] - dd * ratio;
    numerator[0] = dd;
    return 0;
}

double ComputeFastRmsFitError(const double* A, const double* B, const double* C, double D, int q,
                              const double* frequencies, const double* target, double** model, int count) {
    SMVector<double> response(Size(2) * count, 0.0);
    ModelResponse(A, B, C, D, q, frequencies, count, response.data());
    SMVector<double> residual(Size(count));
    double* values = static_cast<double*>(SM_alloc(Size(count) * sizeof(double)));
    for (int i = 0; i < count; ++i) {
        const double re = response[Size(2) * i], im = response[Size(2) * i + 1];
        const double fre = static_cast<float>(re), fim = static_cast<float>(im);
        residual[i] = target[i] - (fre * fre + fim * fim);
        values[i] = Complex(re, im).Norm();
    }
    SM_free(*model);
    *model = values;
    const double scale = std::sqrt(static_cast<double>(count));
    return (ComputeOperatorNorm(residual.data(), count, 1) / scale) / (ComputeOperatorNorm(target, count, 1) / scale);
}

std::int64_t FastRmsGridPoints(std::int64_t P, std::int64_t nT, int order) {
    if (P < 2 || nT < 2 || order < 1) return -1;
    if (P > kMaxGridPoints || nT > kMaxGridPoints) return -1;
    const std::int64_t M = (P - 1) * (nT - 1) + 1;
    if (M > kMaxGridPoints) return -1;
    if (2 * M * (2 * std::int64_t(order) + 1) > kMaxLeastSquaresDoubles) return -1;
    return M;
}

extern "C" int TML_MATH_calculate_fast_rms_psd_fit(int measure, int n, const float* x, const float* y,
                                                   const float* second_part, int number_of_points, int order,
                                                   int relative_order, int use_highpass, double cutoff_fraction,
                                                   int add_sidelobes, double slope, int interpolation_method,
                                                   double* rms_error, int* original_count, double** original_x,
                                                   double** original_y, int* fitted_count, double** fitted_x,
                                                   double** fitted_y, int* coefficient_count, double** coefficients) {
    Outputs out{rms_error, original_count, original_x, original_y, fitted_count,
                fitted_x,  fitted_y,       coefficient_count, coefficients};
    if (!x || !y || !second_part || n < 1 || out.AnyNull()) return TML_ERR_NullValue;
    if (n < 2) return 1;
    if (order < 1) return TML_ERR_TmlAfuFunctionOrder;
    if (relative_order < 0 || relative_order > order) return TML_ERR_TmlAfuFunctionRelativeOrder;
    if (interpolation_method < 0 || interpolation_method > 3) return TML_ERR_InvalidInterpolationMethod;
    try {
        return Fit(measure, n, x, y, number_of_points, order, relative_order, use_highpass, cutoff_fraction,
                   add_sidelobes, slope, interpolation_method, out);
    } catch (...) {
        out.Fail();
        return tml::StatusOfCurrentException({kSource, __LINE__});
    }
}
