// The excitation signals of the data creator class
// (src/tmlutil/pac/ind/pa_signal_generators.cpp): each checks its arguments
// in order and returns the code of the first that fails (3803051 to 3803064,
// 3803513 for more points than a record may hold), or 0 with the abscissa
// and ordinate values in x and y. A value that is "positive" is finite and not
// within the ULP tolerance of zero. Allocation failures are thrown
// (std::bad_alloc).
#pragma once
#include <cstdint>
#include <vector>

namespace tml::signals {

struct Points {
    std::vector<double> x;
    std::vector<double> y;
};

// c pulses of n intervals each over the period T: |A sin(pi t / T)|.
int HalfSine(double A, double T, int c, int n, Points& out);
// c pulses of n intervals each: (1 - cos(2 pi t / T)) A / 2.
int Haversine(double A, double T, int c, int n, Points& out);
// 2c + 1 points at T/2 steps, A at the odd ones, 0 at the even ones.
int Triangle(double A, double T, int c, Points& out);
// c cycles of A for the width w, then 0 until the period T ends.
int Square(double A, double w, double T, int c, Points& out);
// (0, 0), (w, A), (T, A).
int Ramp(double A, double w, double T, Points& out);
// c cycles: a rest of w0, a pulse of A for w1, a rest of w2.
int Rectangle(double A, double w0, double w1, double w2, int c, Points& out);
// trunc((tmax - tmin) / dt) points from tmin at dt, normal deviates of the
// polar method over MT19937 seeded with `seed`: (g sd + mean) A.
int RandomSignal(double tmin, double tmax, double dt, double A, double mean, double sd, int seed, Points& out);
// trunc(W / df) + 1 frequencies from 0 at df with the force m e (2 pi f)^2.
int UnbalancedForce(double W, double df, double m, double e, Points& out);
// The four-point PSD profile: rising s+ dB/octave from f1 to the plateau A
// between f2 and f3, falling s- dB/octave to f4.
int PsdExcitation(double A, double rise, double fall, double f1, double f2, double f3, double f4, Points& out);

// Standard normal deviates by the polar method over MT19937 (the 32-bit
// generator with its published initialisation). A uniform deviate takes two
// outputs a, b: (a + b 2^32) / 2^64. Deviates come in pairs; the second is
// held for the next call. A pair whose s is 0 or at least 1 is drawn again.
class PolarNormal {
public:
    explicit PolarNormal(std::uint32_t seed);
    double Next();
    // The generator's next raw 32-bit output.
    std::uint32_t NextRaw();

private:
    double Uniform();
    std::uint32_t state_[624];
    int index_;
    bool held_ = false;
    double held_value_ = 0.0;
};

}  // namespace tml::signals
