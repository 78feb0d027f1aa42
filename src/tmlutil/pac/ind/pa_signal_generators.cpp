// The excitation signals of the data creator class; see the header.
#include "tmlutil/pac/ind/pa_signal_generators.h"

#include <cmath>

#include "ospra/tolerance.h"
#include "plova/plova.h"
#include "tmlutil/tml_error_codes.h"

namespace tml::signals {

namespace {

constexpr double kPi = 3.141592653589793;

// Fails for zero, a negative value, a value within the tolerance of zero and
// a value that is not finite.
bool positive(double v) { return std::isfinite(v) && !(Velk::Math::GetULPTolerance(v, 0.0) > v); }

// A point count computed in 64 bits, refused when a record cannot hold it.
bool too_many(std::int64_t n) { return n > TML_PLOVA_MAX_POINTS; }

void reserve(Points& out, std::int64_t n) {
    out.x.clear();
    out.y.clear();
    out.x.reserve(static_cast<std::size_t>(n));
    out.y.reserve(static_cast<std::size_t>(n));
}

void add(Points& out, double x, double y) {
    out.x.push_back(x);
    out.y.push_back(y);
}

// The pulse trains share their abscissa: c n + 1 even times from 0 to c T.
template <class Pulse>
int pulse_train(double T, int c, int n, Points& out, Pulse pulse) {
    if (c < 1) return TML_ERR_InvalidNumberOfCyclesError;
    if (n < 2) return TML_ERR_InvalidNumberOfIntervelsError;
    if (!positive(T)) return TML_ERR_InvalidTimePeriodError;
    const std::int64_t count = static_cast<std::int64_t>(c) * n + 1;
    if (too_many(count)) return TML_PLOVA_TooManyPoints;
    reserve(out, count);
    for (int k = 0; k < c; ++k) {
        for (int i = 0; i < n; ++i) {
            const double t = (i * T) / n + k * T;
            add(out, t, pulse(t));
        }
    }
    const double t = c * T;
    add(out, t, pulse(t));
    return 0;
}

// The width of a square or ramp signal: positive and not beyond the period.
int width_check(double w, double T) {
    if (!positive(w)) return TML_ERR_InvalidWidthError;
    if (w - Velk::Math::GetULPTolerance(T, w) > T) return TML_ERR_InvalidTimePeriodWidthCombinationError;
    return 0;
}

}  // namespace

int HalfSine(double A, double T, int c, int n, Points& out) {
    return pulse_train(T, c, n, out, [&](double t) { return std::fabs(A * std::sin(t * kPi / T)); });
}

int Haversine(double A, double T, int c, int n, Points& out) {
    return pulse_train(T, c, n, out, [&](double t) { return (1.0 - std::cos((t + t) * kPi / T)) * (A * 0.5); });
}

int Triangle(double A, double T, int c, Points& out) {
    if (c < 1) return TML_ERR_InvalidNumberOfCyclesError;
    if (!positive(T)) return TML_ERR_InvalidTimePeriodError;
    const std::int64_t count = 2 * static_cast<std::int64_t>(c) + 1;
    if (too_many(count)) return TML_PLOVA_TooManyPoints;
    reserve(out, count);
    for (std::int64_t i = 0; i < count; ++i) add(out, (static_cast<double>(i) * T) * 0.5, i % 2 ? A : 0.0);
    return 0;
}

int Square(double A, double w, double T, int c, Points& out) {
    if (c < 1) return TML_ERR_InvalidNumberOfCyclesError;
    if (!positive(T)) return TML_ERR_InvalidTimePeriodError;
    if (int status = width_check(w, T)) return status;
    const std::int64_t count = 4 * static_cast<std::int64_t>(c);
    if (too_many(count)) return TML_PLOVA_TooManyPoints;
    reserve(out, count);
    for (int k = 0; k < c; ++k) {
        const double b = k * T;
        add(out, b, A);
        add(out, b + w, A);
        add(out, b + w, 0.0);
        add(out, b + T, 0.0);
    }
    return 0;
}

int Ramp(double A, double w, double T, Points& out) {
    if (!positive(T)) return TML_ERR_InvalidTimePeriodError;
    if (int status = width_check(w, T)) return status;
    reserve(out, 3);
    add(out, 0.0, 0.0);
    add(out, w, A);
    add(out, T, A);
    return 0;
}

int Rectangle(double A, double w0, double w1, double w2, int c, Points& out) {
    if (c < 1) return TML_ERR_InvalidNumberOfCyclesError;
    if (!positive(w0) || !positive(w1) || !positive(w2)) return TML_ERR_InvalidWidthError;
    const std::int64_t count = 6 * static_cast<std::int64_t>(c);
    if (too_many(count)) return TML_PLOVA_TooManyPoints;
    reserve(out, count);
    const double P = (w0 + w1) + w2;
    for (int k = 0; k < c; ++k) {
        const double b = k * P;
        add(out, b, 0.0);
        add(out, b + w0, 0.0);
        add(out, b + w0, A);
        add(out, (b + w0) + w1, A);
        add(out, (b + w0) + w1, 0.0);
        add(out, b + P, 0.0);
    }
    return 0;
}

int RandomSignal(double tmin, double tmax, double dt, double A, double mean, double sd, int seed, Points& out) {
    if (!positive(dt)) return TML_ERR_InvalidTimeIncrementError;
    if (!std::isfinite(tmin) || 0.0 - Velk::Math::GetULPTolerance(tmin, 0.0) > tmin) return TML_ERR_InvalidMinTimeError;
    if (!positive(tmax)) return TML_ERR_InvalidMaxTimeError;
    if (tmin - Velk::Math::GetULPTolerance(tmax, tmin) > tmax) return TML_ERR_InvalidMinMaxTimeCombinationError;
    const double q = (tmax - tmin) / dt;
    if (!(q < static_cast<double>(TML_PLOVA_MAX_POINTS) + 1.0)) return TML_PLOVA_TooManyPoints;
    const std::int64_t count = q > 0 ? static_cast<std::int64_t>(q) : 0;
    reserve(out, count);
    PolarNormal normal(static_cast<std::uint32_t>(seed));
    for (std::int64_t i = 0; i < count; ++i) {
        const double x = static_cast<double>(i) * dt + tmin;
        const double g = normal.Next();
        add(out, x, (g * sd + mean) * A);
    }
    return 0;
}

int UnbalancedForce(double W, double df, double m, double e, Points& out) {
    if (!positive(df)) return TML_ERR_InvalidFrequencyIncrementError;
    if (!positive(W)) return TML_ERR_InvalidWidthError;
    if (!positive(m)) return TML_ERR_InvalidMassError;
    if (!positive(e)) return TML_ERR_InvalidEccentricityError;
    const double q = W / df;
    if (!(q < static_cast<double>(TML_PLOVA_MAX_POINTS))) return TML_PLOVA_TooManyPoints;
    const std::int64_t count = static_cast<std::int64_t>(q) + 1;
    reserve(out, count);
    for (std::int64_t i = 0; i < count; ++i) {
        const double f = static_cast<double>(i) * df;
        add(out, f, m * e * f * f * 4.0 * kPi * kPi);
    }
    return 0;
}

int PsdExcitation(double A, double rise, double fall, double f1, double f2, double f3, double f4, Points& out) {
    if (!positive(rise) || !positive(fall)) return TML_ERR_InvalidSlopeErrorr;
    for (double f : {f1, f2, f3, f4})
        if (!positive(f)) return TML_ERR_InvalidFrequencyError;
    reserve(out, 4);
    add(out, f1, A / std::pow(10.0, (std::log2(f2 / f1) * rise) / 10.0));
    add(out, f2, A);
    add(out, f3, A);
    add(out, f4, std::pow(10.0, (std::log2(f4 / f3) * fall) / -10.0) * A);
    return 0;
}

// ---- MT19937 and the polar method ----

PolarNormal::PolarNormal(std::uint32_t seed) : index_(624) {
    state_[0] = seed;
    for (std::uint32_t i = 1; i < 624; ++i)
        state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + i;
}

std::uint32_t PolarNormal::NextRaw() {
    constexpr std::uint32_t kUpper = 0x80000000u, kLower = 0x7fffffffu, kMatrix = 0x9908b0dfu;
    if (index_ >= 624) {
        for (int i = 0; i < 624; ++i) {
            const std::uint32_t y = (state_[i] & kUpper) | (state_[(i + 1) % 624] & kLower);
            state_[i] = state_[(i + 397) % 624] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
        }
        index_ = 0;
    }
    std::uint32_t y = state_[index_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

double PolarNormal::Uniform() {
    const double a = NextRaw();
    const double b = NextRaw();
    return (a + b * 4294967296.0) / 18446744073709551616.0;
}

double PolarNormal::Next() {
    if (held_) {
        held_ = false;
        return held_value_;
    }
    double p, q, s;
    do {
        const double u1 = Uniform();
        const double u2 = Uniform();
        p = 2.0 * u1 - 1.0;
        q = 2.0 * u2 - 1.0;
        s = p * p + q * q;
    } while (s >= 1.0 || s == 0.0);
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    held_value_ = f * q;
    held_ = true;
    return f * p;
}

}  // namespace tml::signals
