#!/usr/bin/python3
"""Runs bench/math_fft_bench and the same work through numpy and scipy on the
same samples, in one run, and prints the times and their ratios.

Usage: /usr/bin/python3 bench/math_fft_compare.py [path/to/math_fft_bench] [rounds]
(default: build/release/bench/math_fft_bench, 3 rounds). Use /usr/bin/python3,
whose numpy and scipy are Debian's.

The three pieces of work:
  FFT of 10^6 samples          numpy.fft.rfft(x) / n
  FFT averaging of 10^7        scipy.signal.welch(x, fs, window='boxcar',
    (frames 4096, 50 %)          nperseg=4096, noverlap=2048, detrend=False)
  time to PSD of 2^22          scipy.signal.periodogram(x, fs, window='boxcar',
                                 detrend=False)
For each, "transform" is our transform work on samples in memory (the
number to hold within 1.0x of the reference), "record" the whole operation
on an AFU record (read, compute, write) and "store" the store's own part of
it (reading the source and writing a record of the result's size). The two
sides are timed turn about for several rounds and the best of each is kept,
so that a busy machine slows both alike.
"""
import numpy as np
import scipy.signal

from reference_timing import best_of_rounds, command_line, samples

FFT_POINTS = 1000000
AVERAGE_POINTS = 10000000
PSD_POINTS = 1 << 22
FRAME = 4096
FS = 1.0 / float(np.float32(0.001))


def main():
    binary, rounds = command_line(__file__, "math_fft_bench")
    x_fft = samples(FFT_POINTS).astype(np.float64)
    x_avg = samples(AVERAGE_POINTS).astype(np.float64)
    x_psd = samples(PSD_POINTS).astype(np.float64)
    work = [
        ("FFT 1e6", "BM_Fft", lambda: np.fft.rfft(x_fft) / FFT_POINTS, "numpy.fft.rfft"),
        ("FFT averaging 1e7", "BM_FftAveraging",
         lambda: scipy.signal.welch(x_avg, FS, window="boxcar", nperseg=FRAME, noverlap=FRAME // 2,
                                    detrend=False), "scipy.signal.welch"),
        ("time to PSD 2^22", "BM_TimeToPsd",
         lambda: scipy.signal.periodogram(x_psd, FS, window="boxcar", detrend=False),
         "scipy.signal.periodogram"),
    ]
    ref, ours = best_of_rounds(rounds, {name: (fn, 3) for name, _, fn, _ in work}, binary, 0.3)

    print(f"{'work':<18} {'reference':<25} {'ref ms':>8} {'transform':>10} {'ratio':>6} "
          f"{'record':>8} {'store':>8} {'record - store':>15} {'ratio':>6}")
    for name, prefix, _, tool in work:
        t = ours[prefix + "Transform"]
        r = ours[prefix + "Record"]
        s = ours[prefix + "Store"]
        print(f"{name:<18} {tool:<25} {ref[name]:>8.1f} {t:>10.1f} {t / ref[name]:>6.2f} "
              f"{r:>8.1f} {s:>8.1f} {r - s:>15.1f} {(r - s) / ref[name]:>6.2f}")
    print("ratio = our time / reference time (below 1: ours is faster); times in ms, best of "
          f"{rounds} rounds")


if __name__ == "__main__":
    main()
