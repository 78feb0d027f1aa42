#!/usr/bin/python3
"""Writes tests/data/srs_refs.h: two shock inputs and their maximax shock
response spectra at Q = 10, as references for the time-history-to-spectrum
conversion.

Run with /usr/bin/python3 (Debian's numpy and scipy):
    /usr/bin/python3 tests/data/make_srs_refs.py

Inputs (single precision, step 1e-4 s, 3000 points, ending in a long run of
zeros): a 100 g half-sine of 11 ms, and a 40 g sine burst of 300 Hz decaying
with a time constant of 10 ms over its first 50 ms.

For each one-third-octave band centre from 10 Hz to 2 kHz (exact base 10,
1000 * 10^(m/10), rounded to single precision) the absolute acceleration of
a single-degree-of-freedom oscillator with damping 0.05 is computed in double
precision in two independent ways:
  * scipy.signal.lfilter with the closed-form coefficients of the
    ramp-invariant filter (exact for an input that is linear between samples),
    over the input and then one period of zero input behind it;
  * scipy.integrate.solve_ivp (DOP853, rtol 1e-10) of the oscillator
    z'' + 2 zeta w z' + w^2 z = -u(t), u linear between samples, absolute
    acceleration -(2 zeta w z' + w^2 z), at the same instants.
The script checks that the two agree to 1e-6 of each spectrum value and
writes the lfilter values (largest positive, most negative and largest
absolute response).
"""
import math
import os

import numpy as np
from scipy.integrate import solve_ivp
from scipy.signal import lfilter

DT = 1e-4
N = 3000
ZETA = 0.05


def half_sine():
    t = np.arange(N) * DT
    return np.where(t <= 0.011, 100.0 * np.sin(np.pi * np.minimum(t, 0.011) / 0.011), 0.0).astype(np.float32)


def burst():
    t = np.arange(N) * DT
    y = 40.0 * np.exp(-t / 0.01) * np.sin(2 * np.pi * 300.0 * t)
    return np.where(t < 0.05, y, 0.0).astype(np.float32)


def frequencies():
    return [np.float32(1000.0 * 10.0 ** (m / 10.0)) for m in range(-20, 4)]


def coefficients(fn, dt, zeta):
    a = 2 * math.pi * fn * dt
    q = math.sqrt(1 - zeta * zeta)
    e = math.exp(-zeta * a)
    c = e * math.cos(q * a)
    s = math.sin(q * a) * e / (q * a)
    b = [1 - s, 2 * (s - c), e * e - s]
    den = [1.0, -2 * c, e * e]  # 1 - (2 - a1) z^-1 + (1 + a2) z^-2
    return b, den


def response_lfilter(x, fn):
    b, den = coefficients(fn, DT, ZETA)
    tail = int(math.ceil(1.0 / (fn * DT)))
    return lfilter(b, den, np.concatenate([x.astype(np.float64), np.zeros(tail)]))


def response_ode(x, fn, length):
    w = 2 * math.pi * fn
    t_samples = np.arange(len(x)) * DT
    xd = x.astype(np.float64)

    def u(t):
        return np.interp(t, t_samples, xd, right=0.0)

    def f(t, s):
        return [s[1], -u(t) - 2 * ZETA * w * s[1] - w * w * s[0]]

    t_eval = np.arange(length) * DT
    sol = solve_ivp(f, (0.0, t_eval[-1]), [0.0, 0.0], method="DOP853", t_eval=t_eval, rtol=1e-10,
                    atol=1e-14, max_step=DT)
    return -(2 * ZETA * w * sol.y[1] + w * w * sol.y[0])


def spectra(x):
    rows = []
    worst = 0.0
    for fn in frequencies():
        y = response_lfilter(x, float(fn))
        z = response_ode(x, float(fn), len(y))
        peak = np.max(np.abs(y))
        worst = max(worst, np.max(np.abs(y - z)) / peak)
        rows.append((float(fn), float(np.max(y)), float(np.min(y)), float(peak)))
    assert worst < 1e-6, worst
    return rows, worst


def c_float(v):
    """A single-precision literal that reads back as the same float."""
    text = "%.9g" % v
    if "." not in text and "e" not in text:
        text += ".0"
    return text + "f"


def c_array(name, values):
    body = ",\n".join("    " + ", ".join(c_float(v) for v in values[i:i + 6]) for i in range(0, len(values), 6))
    return f"{name} = {{\n{body}}};\n"


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "srs_refs.h")
    parts = ["// Made by tests/data/make_srs_refs.py; do not edit.\n",
             "// Shock inputs (step 1e-4 s) and their spectra at damping 0.05 by scipy.signal.lfilter,\n",
             "// cross-checked with scipy.integrate.solve_ivp.\n#pragma once\n\nnamespace srsrefs {\n\n",
             f"constexpr int kPoints = {N};\nconstexpr float kStep = 1e-4f;\nconstexpr float kDamping = 0.05f;\n",
             "struct Row {\n    float frequency;\n    double positive, negative, absolute;\n};\n\n"]
    for name, x in (("HalfSine", half_sine()), ("Burst", burst())):
        rows, worst = spectra(x)
        parts.append(c_array(f"constexpr float k{name}[{N}]", [float(v) for v in x]))
        parts.append(f"// lfilter against solve_ivp: at most {worst:.1e} of the largest absolute response.\n")
        parts.append(f"constexpr Row k{name}Spectrum[{len(rows)}] = {{\n")
        for r in rows:
            parts.append("    {%s, %.12g, %.12g, %.12g},\n" % (c_float(r[0]), r[1], r[2], r[3]))
        parts.append("};\n\n")
    parts.append("}  // namespace srsrefs\n")
    with open(out, "w") as f:
        f.write("".join(parts))


if __name__ == "__main__":
    main()
