#include "engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <mutex>
#include <stdexcept>

namespace herin::detail {

namespace {

// Two lanes of doubles: the column and row passes of long transforms work on
// two independent transforms at once, one per lane.
typedef double v2d __attribute__((vector_size(16)));

constexpr double kTwoPi = 6.283185307179586476925286766559;

// Radices with their own butterflies; other primes up to kMaxGenericRadix
// use the general odd-radix butterfly, larger ones Bluestein's algorithm.
constexpr std::size_t kMaxGenericRadix = 97;
// Transforms up to this length run as one in-cache transform; longer ones
// are split into n1 x n2 (columns and rows).
constexpr std::size_t kDirectMax = 4096;
// Plans kept by the cache: at most this many, and at most this many bytes.
constexpr std::size_t kCacheEntries = 16;
constexpr std::size_t kCacheBudget = std::size_t(128) << 20;

// ---- small helpers ------------------------------------------------------

std::vector<std::size_t> factorize(std::size_t n) {
    std::vector<std::size_t> f;
    while (n % 4 == 0) { f.push_back(4); n /= 4; }
    while (n % 2 == 0) { f.push_back(2); n /= 2; }
    for (std::size_t p = 3; p * p <= n; p += 2) {
        while (n % p == 0) { f.push_back(p); n /= p; }
    }
    if (n > 1) f.push_back(n);
    return f;
}

// ---- in-cache mixed-radix transform -------------------------------------
//
// Self-sorting (Stockham) decimation in frequency: pass s with radix ip sees
// l1 sub-transforms (l1 = product of the earlier radices) of length ip x ido
// each, reads element (i, j, k) = in[i + ido (j + ip k)], computes the ip-point
// transform over j, multiplies output u by exp(-2 pi i u i l1 / n) and writes
// (i, k, u) = out[i + ido (k + l1 u)]. After the last pass the output is in
// natural order.

struct Pass {
    std::size_t ip, l1, ido;
    std::size_t tw;    // offset of this pass's (ip-1)(ido-1) twiddles
    std::size_t root;  // offset of the ip roots of a general-radix pass
};

struct Kernel {
    std::size_t n = 1;
    std::vector<Pass> passes;
    std::vector<double> tw;            // twiddles of every pass, interleaved
    std::vector<double> rootc, roots;  // cos, sin (2 pi t / ip) of general passes

    explicit Kernel(std::size_t length) : n(length) {
        std::size_t l1 = 1, tw = 0, root = 0;
        for (std::size_t ip : factorize(n)) {
            const std::size_t ido = n / (l1 * ip);
            passes.push_back({ip, l1, ido, tw, root});
            tw += (ip - 1) * (ido - 1);
            if (ip > 7) root += ip;
            l1 *= ip;
        }
        this->tw.resize(2 * tw);
        rootc.resize(root);
        roots.resize(root);
        for (const Pass& p : passes) {
            for (std::size_t u = 1; u < p.ip; ++u) {
                for (std::size_t i = 1; i < p.ido; ++i) {
                    const std::size_t at = p.tw + (u - 1) * (p.ido - 1) + (i - 1);
                    unit_root(u * i * p.l1, n, this->tw[2 * at], this->tw[2 * at + 1]);
                }
            }
            if (p.ip > 7) {
                for (std::size_t t = 0; t < p.ip; ++t) {
                    double c, s;
                    unit_root(t, p.ip, c, s);
                    rootc[p.root + t] = c;
                    roots[p.root + t] = -s;  // sin(+2 pi t / ip)
                }
            }
        }
    }

    std::size_t bytes() const { return (tw.size() + rootc.size() * 2) * sizeof(double); }
};

// Arrays hold interleaved complex values: element e is (a[2e], a[2e + 1]).
// (Interleaving halves the number of memory streams of a pass; split real
// and imaginary arrays at power-of-two strides thrash the first-level cache.)
template <class T>
inline void store(T* h, std::size_t at, T yr, T yi) {
    h[2 * at] = yr;
    h[2 * at + 1] = yi;
}

template <class T>
inline void twiddle_store(T* h, std::size_t at, T yr, T yi, const double* w) {
    const double wr = w[0], wi = w[1];
    h[2 * at] = yr * wr - yi * wi;
    h[2 * at + 1] = yr * wi + yi * wr;
}

// (a.x, b.x) and (a.y, b.y) of two (x, y) pairs; the inverse.
inline void zip(const double* a, const double* b, v2d& x, v2d& y) {
    v2d p, q;
    std::memcpy(&p, a, sizeof p);
    std::memcpy(&q, b, sizeof q);
    x = v2d{p[0], q[0]};
    y = v2d{p[1], q[1]};
}
inline void unzip(v2d x, v2d y, double* a, double* b) {
    const v2d p = {x[0], y[0]}, q = {x[1], y[1]};
    std::memcpy(a, &p, sizeof p);
    std::memcpy(b, &q, sizeof q);
}

template <class T>
void pass2(const Pass& p, const Kernel& K, const T* c, T* h) {
    const std::size_t ido = p.ido, l1 = p.l1, st = ido * l1;
    const double* w = K.tw.data() + 2 * p.tw;
    for (std::size_t k = 0; k < l1; ++k) {
        for (std::size_t i = 0; i < ido; ++i) {
            const T* x = c + 2 * (i + ido * (2 * k));
            const T t0r = x[0], t0i = x[1], t1r = x[2 * ido], t1i = x[2 * ido + 1];
            const std::size_t o = i + ido * k;
            store(h, o, t0r + t1r, t0i + t1i);
            if (i == 0) {
                store(h, o + st, t0r - t1r, t0i - t1i);
            } else {
                twiddle_store(h, o + st, t0r - t1r, t0i - t1i, w + 2 * (i - 1));
            }
        }
    }
}

template <class T>
void pass3(const Pass& p, const Kernel& K, const T* c, T* h) {
    constexpr double cs = -0.5, s3 = 0.86602540378443864676;
    const std::size_t ido = p.ido, l1 = p.l1, st = ido * l1, d = 2 * (ido - 1);
    const double* w = K.tw.data() + 2 * p.tw;
    for (std::size_t k = 0; k < l1; ++k) {
        for (std::size_t i = 0; i < ido; ++i) {
            const T* x = c + 2 * (i + ido * (3 * k));
            const T t0r = x[0], t0i = x[1];
            const T t1r = x[2 * ido], t1i = x[2 * ido + 1];
            const T t2r = x[4 * ido], t2i = x[4 * ido + 1];
            const T sr = t1r + t2r, si = t1i + t2i, dr = t1r - t2r, di = t1i - t2i;
            const std::size_t o = i + ido * k;
            store(h, o, t0r + sr, t0i + si);
            const T mr = t0r + sr * cs, mi = t0i + si * cs;
            const T y1r = mr + di * s3, y1i = mi - dr * s3;
            const T y2r = mr - di * s3, y2i = mi + dr * s3;
            if (i == 0) {
                store(h, o + st, y1r, y1i);
                store(h, o + 2 * st, y2r, y2i);
            } else {
                const double* wi = w + 2 * (i - 1);
                twiddle_store(h, o + st, y1r, y1i, wi);
                twiddle_store(h, o + 2 * st, y2r, y2i, wi + d);
            }
        }
    }
}

template <class T>
void pass4(const Pass& p, const Kernel& K, const T* c, T* h) {
    const std::size_t ido = p.ido, l1 = p.l1, st = ido * l1, d = 2 * (ido - 1);
    const double* w = K.tw.data() + 2 * p.tw;
    for (std::size_t k = 0; k < l1; ++k) {
        for (std::size_t i = 0; i < ido; ++i) {
            const T* x = c + 2 * (i + ido * (4 * k));
            const T t0r = x[0], t0i = x[1];
            const T t1r = x[2 * ido], t1i = x[2 * ido + 1];
            const T t2r = x[4 * ido], t2i = x[4 * ido + 1];
            const T t3r = x[6 * ido], t3i = x[6 * ido + 1];
            const T a0r = t0r + t2r, a0i = t0i + t2i, a1r = t0r - t2r, a1i = t0i - t2i;
            const T a2r = t1r + t3r, a2i = t1i + t3i, a3r = t1r - t3r, a3i = t1i - t3i;
            const std::size_t o = i + ido * k;
            store(h, o, a0r + a2r, a0i + a2i);
            const T y1r = a1r + a3i, y1i = a1i - a3r;
            const T y2r = a0r - a2r, y2i = a0i - a2i;
            const T y3r = a1r - a3i, y3i = a1i + a3r;
            if (i == 0) {
                store(h, o + st, y1r, y1i);
                store(h, o + 2 * st, y2r, y2i);
                store(h, o + 3 * st, y3r, y3i);
            } else {
                const double* wi = w + 2 * (i - 1);
                twiddle_store(h, o + st, y1r, y1i, wi);
                twiddle_store(h, o + 2 * st, y2r, y2i, wi + d);
                twiddle_store(h, o + 3 * st, y3r, y3i, wi + 2 * d);
            }
        }
    }
}

template <class T>
void pass5(const Pass& p, const Kernel& K, const T* c, T* h) {
    constexpr double c1 = 0.30901699437494742410, c2 = -0.80901699437494742410;
    constexpr double s1 = 0.95105651629515357212, s2 = 0.58778525229247312917;
    const std::size_t ido = p.ido, l1 = p.l1, st = ido * l1, d = 2 * (ido - 1);
    const double* w = K.tw.data() + 2 * p.tw;
    for (std::size_t k = 0; k < l1; ++k) {
        for (std::size_t i = 0; i < ido; ++i) {
            const T* x = c + 2 * (i + ido * (5 * k));
            const T t0r = x[0], t0i = x[1];
            const T t1r = x[2 * ido], t1i = x[2 * ido + 1];
            const T t2r = x[4 * ido], t2i = x[4 * ido + 1];
            const T t3r = x[6 * ido], t3i = x[6 * ido + 1];
            const T t4r = x[8 * ido], t4i = x[8 * ido + 1];
            const T a1r = t1r + t4r, a1i = t1i + t4i, b1r = t1r - t4r, b1i = t1i - t4i;
            const T a2r = t2r + t3r, a2i = t2i + t3i, b2r = t2r - t3r, b2i = t2i - t3i;
            const std::size_t o = i + ido * k;
            store(h, o, t0r + a1r + a2r, t0i + a1i + a2i);
            const T s1r = t0r + a1r * c1 + a2r * c2, s1i = t0i + a1i * c1 + a2i * c2;
            const T d1r = b1r * s1 + b2r * s2, d1i = b1i * s1 + b2i * s2;
            const T s2r = t0r + a1r * c2 + a2r * c1, s2i = t0i + a1i * c2 + a2i * c1;
            const T d2r = b1r * s2 - b2r * s1, d2i = b1i * s2 - b2i * s1;
            const T y1r = s1r + d1i, y1i = s1i - d1r, y4r = s1r - d1i, y4i = s1i + d1r;
            const T y2r = s2r + d2i, y2i = s2i - d2r, y3r = s2r - d2i, y3i = s2i + d2r;
            if (i == 0) {
                store(h, o + st, y1r, y1i);
                store(h, o + 2 * st, y2r, y2i);
                store(h, o + 3 * st, y3r, y3i);
                store(h, o + 4 * st, y4r, y4i);
            } else {
                const double* wi = w + 2 * (i - 1);
                twiddle_store(h, o + st, y1r, y1i, wi);
                twiddle_store(h, o + 2 * st, y2r, y2i, wi + d);
                twiddle_store(h, o + 3 * st, y3r, y3i, wi + 2 * d);
                twiddle_store(h, o + 4 * st, y4r, y4i, wi + 3 * d);
            }
        }
    }
}

template <class T>
void pass7(const Pass& p, const Kernel& K, const T* c, T* h) {
    constexpr double c1 = 0.62348980185873353053, c2 = -0.22252093395631440429, c3 = -0.90096886790241912624;
    constexpr double s1 = 0.78183148246802980871, s2 = 0.97492791218182360702, s3 = 0.43388373911755812048;
    const std::size_t ido = p.ido, l1 = p.l1, st = ido * l1, d = 2 * (ido - 1);
    const double* w = K.tw.data() + 2 * p.tw;
    for (std::size_t k = 0; k < l1; ++k) {
        for (std::size_t i = 0; i < ido; ++i) {
            const T* x = c + 2 * (i + ido * (7 * k));
            const T t0r = x[0], t0i = x[1];
            const T a1r = x[2 * ido] + x[12 * ido], a1i = x[2 * ido + 1] + x[12 * ido + 1];
            const T b1r = x[2 * ido] - x[12 * ido], b1i = x[2 * ido + 1] - x[12 * ido + 1];
            const T a2r = x[4 * ido] + x[10 * ido], a2i = x[4 * ido + 1] + x[10 * ido + 1];
            const T b2r = x[4 * ido] - x[10 * ido], b2i = x[4 * ido + 1] - x[10 * ido + 1];
            const T a3r = x[6 * ido] + x[8 * ido], a3i = x[6 * ido + 1] + x[8 * ido + 1];
            const T b3r = x[6 * ido] - x[8 * ido], b3i = x[6 * ido + 1] - x[8 * ido + 1];
            const std::size_t o = i + ido * k;
            store(h, o, t0r + a1r + a2r + a3r, t0i + a1i + a2i + a3i);
            // Output u is S_u - i D_u, output 7 - u is S_u + i D_u.
            const T q1r = t0r + a1r * c1 + a2r * c2 + a3r * c3, q1i = t0i + a1i * c1 + a2i * c2 + a3i * c3;
            const T q2r = t0r + a1r * c2 + a2r * c3 + a3r * c1, q2i = t0i + a1i * c2 + a2i * c3 + a3i * c1;
            const T q3r = t0r + a1r * c3 + a2r * c1 + a3r * c2, q3i = t0i + a1i * c3 + a2i * c1 + a3i * c2;
            const T d1r = b1r * s1 + b2r * s2 + b3r * s3, d1i = b1i * s1 + b2i * s2 + b3i * s3;
            const T d2r = b1r * s2 - b2r * s3 - b3r * s1, d2i = b1i * s2 - b2i * s3 - b3i * s1;
            const T d3r = b1r * s3 - b2r * s1 + b3r * s2, d3i = b1i * s3 - b2i * s1 + b3i * s2;
            const T y1r = q1r + d1i, y1i = q1i - d1r, y6r = q1r - d1i, y6i = q1i + d1r;
            const T y2r = q2r + d2i, y2i = q2i - d2r, y5r = q2r - d2i, y5i = q2i + d2r;
            const T y3r = q3r + d3i, y3i = q3i - d3r, y4r = q3r - d3i, y4i = q3i + d3r;
            if (i == 0) {
                store(h, o + st, y1r, y1i);
                store(h, o + 2 * st, y2r, y2i);
                store(h, o + 3 * st, y3r, y3i);
                store(h, o + 4 * st, y4r, y4i);
                store(h, o + 5 * st, y5r, y5i);
                store(h, o + 6 * st, y6r, y6i);
            } else {
                const double* wi = w + 2 * (i - 1);
                twiddle_store(h, o + st, y1r, y1i, wi);
                twiddle_store(h, o + 2 * st, y2r, y2i, wi + d);
                twiddle_store(h, o + 3 * st, y3r, y3i, wi + 2 * d);
                twiddle_store(h, o + 4 * st, y4r, y4i, wi + 3 * d);
                twiddle_store(h, o + 5 * st, y5r, y5i, wi + 4 * d);
                twiddle_store(h, o + 6 * st, y6r, y6i, wi + 5 * d);
            }
        }
    }
}

// Odd radix ip <= kMaxGenericRadix: the ip-point transform by pairs of
// symmetric inputs, about ip^2 / 4 complex multiplications per element group.
template <class T>
void pass_generic(const Pass& p, const Kernel& K, const T* c, T* h) {
    const std::size_t ip = p.ip, half = (ip - 1) / 2, ido = p.ido, l1 = p.l1, st = ido * l1;
    const double* w = K.tw.data() + 2 * p.tw;
    const double* rc = K.rootc.data() + p.root;
    const double* rs = K.roots.data() + p.root;
    T ar[kMaxGenericRadix / 2], ai[kMaxGenericRadix / 2], br[kMaxGenericRadix / 2], bi[kMaxGenericRadix / 2];
    for (std::size_t k = 0; k < l1; ++k) {
        for (std::size_t i = 0; i < ido; ++i) {
            const T* x = c + 2 * (i + ido * (ip * k));
            const T t0r = x[0], t0i = x[1];
            T y0r = t0r, y0i = t0i;
            for (std::size_t j = 1; j <= half; ++j) {
                const T xr = x[2 * j * ido], xi = x[2 * j * ido + 1];
                const T zr = x[2 * (ip - j) * ido], zi = x[2 * (ip - j) * ido + 1];
                ar[j - 1] = xr + zr; ai[j - 1] = xi + zi;
                br[j - 1] = xr - zr; bi[j - 1] = xi - zi;
                y0r += ar[j - 1];
                y0i += ai[j - 1];
            }
            const std::size_t o = i + ido * k;
            store(h, o, y0r, y0i);
            for (std::size_t u = 1; u <= half; ++u) {
                T sr = t0r, si = t0i, dr = T{}, di = T{};
                std::size_t idx = 0;
                for (std::size_t j = 1; j <= half; ++j) {
                    idx += u;
                    if (idx >= ip) idx -= ip;
                    const double cc = rc[idx], ss = rs[idx];
                    sr += ar[j - 1] * cc; si += ai[j - 1] * cc;
                    dr += br[j - 1] * ss; di += bi[j - 1] * ss;
                }
                const T yur = sr + di, yui = si - dr;  // output u
                const T yvr = sr - di, yvi = si + dr;  // output ip - u
                if (i == 0) {
                    store(h, o + u * st, yur, yui);
                    store(h, o + (ip - u) * st, yvr, yvi);
                } else {
                    const std::size_t d = ido - 1;
                    twiddle_store(h, o + u * st, yur, yui, w + 2 * ((u - 1) * d + (i - 1)));
                    twiddle_store(h, o + (ip - u) * st, yvr, yvi, w + 2 * ((ip - u - 1) * d + (i - 1)));
                }
            }
        }
    }
}

// Runs the kernel on a (interleaved, K.n values); w is a work array of the
// same size. The result is left in a.
template <class T>
void run_kernel(const Kernel& K, T* a, T* w) {
    T *c = a, *h = w;
    for (const Pass& p : K.passes) {
        switch (p.ip) {
            case 2: pass2(p, K, c, h); break;
            case 3: pass3(p, K, c, h); break;
            case 4: pass4(p, K, c, h); break;
            case 5: pass5(p, K, c, h); break;
            case 7: pass7(p, K, c, h); break;
            default: pass_generic(p, K, c, h); break;
        }
        std::swap(c, h);
    }
    if (c != a) std::copy(c, c + 2 * K.n, a);
}

// ---- plans --------------------------------------------------------------

class DirectPlan final : public ComplexPlan {
public:
    explicit DirectPlan(std::size_t n) : ComplexPlan(n), kernel_(n) {}
    void forward(double* x, double* out) const override {
        const std::size_t n = size();
        if (n == 1) {
            out[0] = x[0];
            out[1] = x[1];
            return;
        }
        if (x == out) {
            Workspace work(2 * n);
            run_kernel<double>(kernel_, out, work.data());
        } else {
            std::copy(x, x + 2 * n, out);
            run_kernel<double>(kernel_, out, x);
        }
    }
    std::size_t bytes() const override { return kernel_.bytes() + sizeof(*this); }

private:
    Kernel kernel_;
};

// Longest column or row transform of a split whose rows run Bluestein's
// transform, and of the real split (they run in cache, two lanes at a time).
constexpr std::size_t kRealColumnMax = 16384;

// Bluestein's transform (see BluesteinPlan) of length n on two lanes: two
// transforms at once, through a kernel of the 5-smooth length m >= 2n - 1.
struct LaneBluestein {
    std::size_t n, m;
    Kernel kernel;
    std::vector<double> chirp;     // c_j = exp(-pi i j^2 / n), interleaved
    std::vector<double> spectrum;  // transform of conj(c) around the circle, / m

    explicit LaneBluestein(std::size_t length)
        : n(length), m(smooth_length(2 * length - 1)), kernel(m), chirp(2 * length), spectrum(2 * m, 0.0) {
        const std::size_t two_n = 2 * n;
        RootTable roots(two_n);
        std::size_t q = 0;
        for (std::size_t j = 0; j < n; ++j) {
            roots.get(q, chirp[2 * j], chirp[2 * j + 1]);
            q += 2 * j + 1;
            while (q >= two_n) q -= two_n;
        }
        double* b = spectrum.data();
        b[0] = chirp[0];
        b[1] = -chirp[1];
        for (std::size_t j = 1; j < n; ++j) {
            b[2 * j] = b[2 * (m - j)] = chirp[2 * j];
            b[2 * j + 1] = b[2 * (m - j) + 1] = -chirp[2 * j + 1];
        }
        std::vector<double> work(2 * m);
        run_kernel<double>(kernel, b, work.data());
        const double scale = 1.0 / double(m);
        for (double& v : spectrum) v *= scale;
    }

    // e: 2 m values (interleaved v2d pairs), the first n of them the input;
    // on return the first n are the transform. work: 2 m values.
    void run(v2d* e, v2d* work) const {
        const double* c = chirp.data();
        for (std::size_t j = 0; j < n; ++j) {
            const v2d xr = e[2 * j], xi = e[2 * j + 1];
            const double cr = c[2 * j], ci = c[2 * j + 1];
            e[2 * j] = xr * cr - xi * ci;
            e[2 * j + 1] = xr * ci + xi * cr;
        }
        for (std::size_t j = n; j < m; ++j) e[2 * j] = e[2 * j + 1] = v2d{0.0, 0.0};
        run_kernel<v2d>(kernel, e, work);
        const double* b = spectrum.data();
        for (std::size_t k = 0; k < m; ++k) {
            const v2d ar = e[2 * k], ai = e[2 * k + 1];
            const double br = b[2 * k], bi = b[2 * k + 1];
            e[2 * k] = ar * br - ai * bi;
            e[2 * k + 1] = -(ar * bi + ai * br);
        }
        run_kernel<v2d>(kernel, e, work);
        for (std::size_t k = 0; k < n; ++k) {
            const v2d vr = e[2 * k], vi = -e[2 * k + 1];
            const double cr = c[2 * k], ci = c[2 * k + 1];
            e[2 * k] = vr * cr - vi * ci;
            e[2 * k + 1] = vr * ci + vi * cr;
        }
    }

    std::size_t bytes() const { return kernel.bytes() + (chirp.size() + spectrum.size()) * sizeof(double); }
};

// n = n1 x n2 with input index j = n2 j1 + j2 and output index k = k1 + n1 k2:
// n2 column transforms of length n1 (over j1), a multiplication by
// exp(-2 pi i j2 k1 / n), then n1 row transforms of length n2 (over j2),
// written transposed. Columns and rows are taken eight at a time (four
// groups of two lanes, each lane one transform), so that each transform runs
// in cache. Between the two steps the values are kept in blocks of eight
// columns, (block, row, column in block): the column step writes whole
// blocks and the row step reads eight rows of a block as one piece, leaving
// a single strided access on each side (the gather of the columns, the
// transposed write of the rows). A length with a prime factor above the
// general radix keeps the small primes in n1 and runs the rows through
// Bluestein's transform on two lanes.
class SplitPlan final : public ComplexPlan {
public:
    SplitPlan(std::size_t n, std::size_t n1)
        : ComplexPlan(n), n1_(n1), n2_(n / n1), k1_(n1_),
          lane_bluestein_(largest_prime_factor(n2_) > kMaxGenericRadix ? new LaneBluestein(n2_) : nullptr),
          k2_(lane_bluestein_ ? 1 : n2_), roots_(n) {}

    void forward(double* x, double* out) const override { run(x, out); }
    void forward_float(const float* x, double*, double* out) const override { run(x, out); }

    std::size_t bytes() const override {
        return k1_.bytes() + k2_.bytes() + (lane_bluestein_ ? lane_bluestein_->bytes() : 0) + roots_.bytes() +
               sizeof(*this);
    }

private:
    static constexpr std::size_t kGroups = 8;
    static constexpr std::size_t kLanes = 2 * kGroups;  // columns (rows) per block
    static constexpr std::size_t kAhead = 32;           // rows fetched ahead in the strided gather
    static constexpr std::size_t kReseed = 64;          // twiddle steps between table values

    template <class S>
    void run(const S* src, double* out) const {
        const std::size_t n1 = n1_, n2 = n2_, n = size();
        const std::size_t nmax = std::max(n1, lane_bluestein_ ? lane_bluestein_->m : n2);
        const std::size_t blocks = (n2 + kLanes - 1) / kLanes;
        const std::size_t row_doubles = 2 * kLanes;  // one row of a block
        Workspace mid_space(blocks * n1 * row_doubles);
        double* mid = mid_space.data();
        // Group g holds its transform at g[2 nmax] (interleaved v2d pairs).
        Workspace space((kGroups + 1) * 2 * nmax * 2);
        v2d* gbuf = reinterpret_cast<v2d*>(space.data());
        v2d* work = gbuf + kGroups * 2 * nmax;

        // Columns: gather, transform, twiddle, write the block.
        for (std::size_t blk = 0; blk < blocks; ++blk) {
            const std::size_t c0 = blk * kLanes;
            const std::size_t lanes = std::min(kLanes, n2 - c0);
            const std::size_t groups = (lanes + 1) / 2;
            for (std::size_t j1 = 0; j1 < n1; ++j1) {
                const S* row = src + 2 * (j1 * n2 + c0);
                if (j1 + kAhead < n1) {
                    const char* ahead = reinterpret_cast<const char*>(row + 2 * kAhead * n2);
                    for (std::size_t off = 0; off < 2 * lanes * sizeof(S); off += 64) __builtin_prefetch(ahead + off);
                }
                for (std::size_t g = 0; g < groups; ++g) {
                    const S* a = row + 4 * g;
                    v2d* e = gbuf + g * 2 * nmax + 2 * j1;
                    if (2 * g + 1 < lanes) {
                        e[0] = v2d{double(a[0]), double(a[2])};
                        e[1] = v2d{double(a[1]), double(a[3])};
                    } else {
                        e[0] = v2d{double(a[0]), 0.0};
                        e[1] = v2d{double(a[1]), 0.0};
                    }
                }
            }
            for (std::size_t g = 0; g < groups; ++g) {
                v2d* e = gbuf + g * 2 * nmax;
                run_kernel<v2d>(k1_, e, work);
                const std::size_t ca = c0 + 2 * g, cb = ca + 1;
                // exp(-2 pi i c k1 / n) of the two columns, stepped from k1 to
                // k1 + 1 by a multiplication and taken afresh from the table
                // every kReseed steps, so that rounding does not build up.
                double sar, sai, sbr, sbi;
                roots_.get(ca % n, sar, sai);
                roots_.get(cb % n, sbr, sbi);
                const v2d step_r = {sar, sbr}, step_i = {sai, sbi};
                v2d tr = step_r, ti = step_i;
                for (std::size_t k1 = 1; k1 < n1; ++k1) {
                    if (k1 % kReseed == 0) {
                        double car, cai, cbr, cbi;
                        roots_.get(static_cast<std::size_t>((static_cast<unsigned __int128>(ca) * k1) % n), car, cai);
                        roots_.get(static_cast<std::size_t>((static_cast<unsigned __int128>(cb) * k1) % n), cbr, cbi);
                        tr = v2d{car, cbr};
                        ti = v2d{cai, cbi};
                    }
                    const v2d yr = e[2 * k1], yi = e[2 * k1 + 1];
                    e[2 * k1] = yr * tr - yi * ti;
                    e[2 * k1 + 1] = yr * ti + yi * tr;
                    const v2d nr = tr * step_r - ti * step_i, ni = tr * step_i + ti * step_r;
                    tr = nr;
                    ti = ni;
                }
            }
            double* block = mid + blk * n1 * row_doubles;
            for (std::size_t k1 = 0; k1 < n1; ++k1) {
                double* row = block + k1 * row_doubles;
                for (std::size_t g = 0; g < kGroups; ++g) {
                    const v2d* e = gbuf + g * 2 * nmax + 2 * k1;
                    if (g < groups) unzip(e[0], e[1], row + 4 * g, row + 4 * g + 2);
                }
            }
        }

        // Rows: gather from the blocks, transform, write transposed.
        for (std::size_t r0 = 0; r0 < n1; r0 += kLanes) {
            const std::size_t lanes = std::min(kLanes, n1 - r0);
            const std::size_t groups = (lanes + 1) / 2;
            for (std::size_t blk = 0; blk < blocks; ++blk) {
                const std::size_t c0 = blk * kLanes, width = std::min(kLanes, n2 - c0);
                const double* rows = mid + (blk * n1 + r0) * row_doubles;
                for (std::size_t g = 0; g < groups; ++g) {
                    const double* a = rows + 2 * g * row_doubles;
                    const double* b = 2 * g + 1 < lanes ? a + row_doubles : a;
                    v2d* ee = gbuf + g * 2 * nmax + 2 * c0;
                    for (std::size_t l = 0; l < width; ++l) zip(a + 2 * l, b + 2 * l, ee[2 * l], ee[2 * l + 1]);
                }
            }
            for (std::size_t g = 0; g < groups; ++g) {
                if (lane_bluestein_) {
                    lane_bluestein_->run(gbuf + g * 2 * nmax, work);
                } else {
                    run_kernel<v2d>(k2_, gbuf + g * 2 * nmax, work);
                }
            }
            for (std::size_t k2 = 0; k2 < n2; ++k2) {
                double* o = out + 2 * (r0 + n1 * k2);
                for (std::size_t g = 0; g < groups; ++g) {
                    const v2d* e = gbuf + g * 2 * nmax + 2 * k2;
                    if (2 * g + 1 < lanes) {
                        unzip(e[0], e[1], o + 4 * g, o + 4 * g + 2);
                    } else {
                        o[4 * g] = e[0][0];
                        o[4 * g + 1] = e[1][0];
                    }
                }
            }
        }
    }

    std::size_t n1_, n2_;
    Kernel k1_;
    std::unique_ptr<const LaneBluestein> lane_bluestein_;  // rows of a length with a prime above the radix
    Kernel k2_;
    RootTable roots_;
};

// Bluestein: with c_j = exp(-pi i j^2 / n), j k = (j^2 + k^2 - (k - j)^2) / 2
// turns the transform into X_k = c_k sum_j (x_j c_j) conj(c_(k-j)), a
// convolution done by two transforms of a 5-smooth length m >= 2n - 1. The
// transform of the chirp is made once, with the plan.
class BluesteinPlan final : public ComplexPlan {
public:
    explicit BluesteinPlan(std::size_t n)
        : ComplexPlan(n), m_(smooth_length(2 * n - 1)), sub_(complex_plan(m_)), chirp_(2 * n), kernel_(2 * m_) {
        // j^2 mod 2n, stepped as (j + 1)^2 = j^2 + 2j + 1.
        const std::size_t two_n = 2 * n;
        RootTable roots(two_n);
        std::size_t q = 0;
        for (std::size_t j = 0; j < n; ++j) {
            roots.get(q, chirp_[2 * j], chirp_[2 * j + 1]);
            q += 2 * j + 1;
            while (q >= two_n) q -= two_n;
        }
        std::vector<double> b(2 * m_, 0.0);
        b[0] = chirp_[0];
        b[1] = -chirp_[1];
        for (std::size_t j = 1; j < n; ++j) {
            b[2 * j] = b[2 * (m_ - j)] = chirp_[2 * j];
            b[2 * j + 1] = b[2 * (m_ - j) + 1] = -chirp_[2 * j + 1];
        }
        sub_->forward(b.data(), kernel_.data());
        const double scale = 1.0 / double(m_);
        for (double& v : kernel_) v *= scale;
    }

    void forward(double* x, double* out) const override {
        const std::size_t n = size(), m = m_;
        Workspace space_a(2 * m);
        double* a = space_a.data();
        const double* c = chirp_.data();
        for (std::size_t j = 0; j < n; ++j) {
            const double xr = x[2 * j], xi = x[2 * j + 1], cr = c[2 * j], ci = c[2 * j + 1];
            a[2 * j] = xr * cr - xi * ci;
            a[2 * j + 1] = xr * ci + xi * cr;
        }
        std::fill(a + 2 * n, a + 2 * m, 0.0);
        sub_->forward(a, a);
        // conj(A B): its forward transform is the conjugate of the inverse
        // transform of A B.
        const double* b = kernel_.data();
        for (std::size_t k = 0; k < m; ++k) {
            const double ar = a[2 * k], ai = a[2 * k + 1], br = b[2 * k], bi = b[2 * k + 1];
            a[2 * k] = ar * br - ai * bi;
            a[2 * k + 1] = -(ar * bi + ai * br);
        }
        sub_->forward(a, a);
        for (std::size_t k = 0; k < n; ++k) {
            const double vr = a[2 * k], vi = -a[2 * k + 1], cr = c[2 * k], ci = c[2 * k + 1];
            out[2 * k] = vr * cr - vi * ci;
            out[2 * k + 1] = vr * ci + vi * cr;
        }
    }

    std::size_t bytes() const override { return (chirp_.size() + kernel_.size()) * sizeof(double) + sizeof(*this); }

private:
    std::size_t m_;
    std::shared_ptr<const ComplexPlan> sub_;
    std::vector<double> chirp_;   // c_j, interleaved
    std::vector<double> kernel_;  // transform of conj(c) around the circle, / m
};

// ---- real input of odd length --------------------------------------------

// Divisors of n, unsorted.
std::vector<std::size_t> divisors_of(std::size_t n) {
    std::vector<std::size_t> divisors{1};
    std::size_t p = 0, power = 0;  // the prime being taken and its multiplicity
    auto extend = [&] {
        const std::size_t count = divisors.size();
        std::size_t f = 1;
        for (std::size_t e = 1; e <= power; ++e) {
            f *= p;
            for (std::size_t i = 0; i < count; ++i) divisors.push_back(divisors[i] * f);
        }
    };
    for (std::size_t f : factorize(n)) {
        const std::size_t q = f == 4 ? 2 : f, times = f == 4 ? 2 : 1;
        if (q != p) {
            extend();
            p = q;
            power = 0;
        }
        power += times;
    }
    extend();
    return divisors;
}

// n = n1 x n2 (n odd) with input index j = n2 j1 + j2 and output index
// k = k1 + n1 k2. The columns (over j1, length n1) are real: two of them go
// into one complex transform as real and imaginary parts, and the
// transforms of the two are separated by the symmetry of real data,
//   A_k = (Z_k + conj Z_(n1-k)) / 2,   B_k = (Z_k - conj Z_(n1-k)) / 2i;
// only k1 = 0 .. (n1 - 1)/2 is kept, the other half being conjugates. After
// the multiplication by exp(-2 pi i j2 k1 / n), the rows k1 = 0 .. (n1 - 1)/2
// are transformed (over j2, length n2), which gives X at every k with
// k mod n1 <= (n1 - 1)/2; X_k at the other k of the half spectrum is
// conj X_(n-k), n - k falling in a computed row. Columns are taken 16 at a
// time (four groups of two lanes, each lane a pair of columns), rows eight
// at a time (two per group). n1 is made of primes up to the general radix;
// the primes above it go to n2, whose rows then run Bluestein's transform.
class RealSplitPlan final : public RealOddPlan {
public:
    RealSplitPlan(std::size_t n, std::size_t n1)
        : RealOddPlan(n), n1_(n1), n2_(n / n1), row_way_(row_way(n2_)), k1_(n1_),
          k2_(row_way_ == kRowKernel ? n2_ : 1), lane_bluestein_(row_way_ == kRowBluestein ? new LaneBluestein(n2_) : nullptr),
          rows_(row_way_ == kRowPlan ? complex_plan(n2_) : nullptr), roots_(n) {}

    void forward(const float* x, double* out) const override {
        const std::size_t n1 = n1_, n2 = n2_, n = size(), h1 = n1 / 2, h = n / 2;
        const std::size_t row_len = row_way_ == kRowKernel ? n2 : row_way_ == kRowBluestein ? lane_bluestein_->m : 1;
        const std::size_t nmax = std::max(n1, row_len);
        Workspace mid_space(2 * (h1 + 1) * n2);
        double* mid = mid_space.data();
        Workspace space((kGroups + 1) * 2 * nmax * 2);
        v2d* gbuf = reinterpret_cast<v2d*>(space.data());
        v2d* work = gbuf + kGroups * 2 * nmax;

        // Columns, 4 per group: lane 0 holds columns c (real) and c + 1
        // (imaginary), lane 1 columns c + 2 and c + 3.
        constexpr std::size_t kBlock = 4 * kGroups;
        for (std::size_t c0 = 0; c0 < n2; c0 += kBlock) {
            const std::size_t cols = std::min(kBlock, n2 - c0);
            const std::size_t groups = (cols + 3) / 4;
            for (std::size_t j1 = 0; j1 < n1; ++j1) {
                const float* row = x + j1 * n2 + c0;
                if (j1 + kAhead < n1) __builtin_prefetch(row + kAhead * n2);
                if (cols == kBlock) {
                    for (std::size_t g = 0; g < kGroups; ++g) {
                        const float* a = row + 4 * g;
                        v2d* e = gbuf + g * 2 * n1 + 2 * j1;
                        e[0] = v2d{double(a[0]), double(a[2])};
                        e[1] = v2d{double(a[1]), double(a[3])};
                    }
                } else {
                    for (std::size_t g = 0; g < groups; ++g) {
                        double v[4];
                        for (std::size_t t = 0; t < 4; ++t) v[t] = 4 * g + t < cols ? double(row[4 * g + t]) : 0.0;
                        v2d* e = gbuf + g * 2 * n1 + 2 * j1;
                        e[0] = v2d{v[0], v[2]};
                        e[1] = v2d{v[1], v[3]};
                    }
                }
            }
            for (std::size_t g = 0; g < groups; ++g) {
                v2d* e = gbuf + g * 2 * n1;
                run_kernel<v2d>(k1_, e, work);
                const std::size_t c = c0 + 4 * g;
                const std::size_t last = std::min(std::size_t(4), n2 - c);
                // Twiddles exp(-2 pi i j2 k1 / n) of the four columns, stepped
                // from k1 to k1 + 1 by a multiplication and taken afresh from
                // the table every kReseed steps, so that rounding does not
                // build up.
                double sr[4], si[4];
                for (std::size_t t = 0; t < 4; ++t) roots_.get((c + t) % n, sr[t], si[t]);
                const v2d step_ar = {sr[0], sr[2]}, step_ai = {si[0], si[2]};
                const v2d step_br = {sr[1], sr[3]}, step_bi = {si[1], si[3]};
                v2d war = {1.0, 1.0}, wai = {0.0, 0.0}, wbr = war, wbi = wai;
                for (std::size_t k1 = 0; k1 <= h1; ++k1) {
                    if (k1 % kReseed == 0 && k1 != 0) {
                        double tr[4], ti[4];
                        for (std::size_t t = 0; t < 4; ++t) {
                            roots_.get(static_cast<std::size_t>((static_cast<unsigned __int128>(c + t) * k1) % n), tr[t],
                                       ti[t]);
                        }
                        war = v2d{tr[0], tr[2]};
                        wai = v2d{ti[0], ti[2]};
                        wbr = v2d{tr[1], tr[3]};
                        wbi = v2d{ti[1], ti[3]};
                    }
                    const std::size_t r = k1 == 0 ? 0 : n1 - k1;
                    const v2d zr = e[2 * k1], zi = e[2 * k1 + 1], yr = e[2 * r], yi = e[2 * r + 1];
                    // A: columns c, c + 2; B: columns c + 1, c + 3.
                    const v2d ar = 0.5 * (zr + yr), ai = 0.5 * (zi - yi);
                    const v2d br = 0.5 * (zi + yi), bi = 0.5 * (yr - zr);
                    const v2d oar = ar * war - ai * wai, oai = ar * wai + ai * war;
                    const v2d obr = br * wbr - bi * wbi, obi = br * wbi + bi * wbr;
                    double* o = mid + 2 * (k1 * n2 + c);
                    if (last == 4) {
                        o[0] = oar[0]; o[1] = oai[0]; o[2] = obr[0]; o[3] = obi[0];
                        o[4] = oar[1]; o[5] = oai[1]; o[6] = obr[1]; o[7] = obi[1];
                    } else {
                        const double v[8] = {oar[0], oai[0], obr[0], obi[0], oar[1], oai[1], obr[1], obi[1]};
                        for (std::size_t t = 0; t < 2 * last; ++t) o[t] = v[t];
                    }
                    const v2d nar = war * step_ar - wai * step_ai, nai = war * step_ai + wai * step_ar;
                    const v2d nbr = wbr * step_br - wbi * step_bi, nbi = wbr * step_bi + wbi * step_br;
                    war = nar; wai = nai; wbr = nbr; wbi = nbi;
                }
            }
        }

        // Rows k1 = 0 .. h1, written to the half spectrum.
        auto put = [&](std::size_t k1, std::size_t k2, double re, double im) {
            const std::size_t k = k1 + n1 * k2;
            if (k <= h) {
                out[2 * k] = re;
                out[2 * k + 1] = im;
            } else if (k1 != 0) {
                out[2 * (n - k)] = re;
                out[2 * (n - k) + 1] = -im;
            }
        };
        if (row_way_ == kRowPlan) {
            for (std::size_t k1 = 0; k1 <= h1; ++k1) {
                double* row = mid + 2 * k1 * n2;
                rows_->forward(row, row);
                for (std::size_t k2 = 0; k2 < n2; ++k2) put(k1, k2, row[2 * k2], row[2 * k2 + 1]);
            }
            return;
        }
        for (std::size_t r0 = 0; r0 <= h1; r0 += 2 * kGroups) {
            const std::size_t rows = std::min(2 * kGroups, h1 + 1 - r0);
            const std::size_t groups = (rows + 1) / 2;
            for (std::size_t g = 0; g < groups; ++g) {
                const double* a = mid + 2 * (r0 + 2 * g) * n2;
                const double* b = 2 * g + 1 < rows ? a + 2 * n2 : a;
                v2d* ee = gbuf + g * 2 * nmax;
                for (std::size_t l = 0; l < n2; ++l) zip(a + 2 * l, b + 2 * l, ee[2 * l], ee[2 * l + 1]);
                if (row_way_ == kRowKernel) {
                    run_kernel<v2d>(k2_, ee, work);
                } else {
                    lane_bluestein_->run(ee, work);
                }
            }
            for (std::size_t k2 = 0; k2 < n2; ++k2) {
                for (std::size_t g = 0; g < groups; ++g) {
                    const v2d* e = gbuf + g * 2 * nmax + 2 * k2;
                    put(r0 + 2 * g, k2, e[0][0], e[1][0]);
                    if (2 * g + 1 < rows) put(r0 + 2 * g + 1, k2, e[0][1], e[1][1]);
                }
            }
        }
    }

    // The inverse as the forward transform of the conjugated Hermitian
    // spectrum Y (Y_k = conj X_k), split the other way round: k = n2 k1 + k2
    // and j = j1 + n1 j2. Columns k2 (over k1, length n1) are needed only
    // for k2 = 0 .. (n2 - 1)/2: after the multiplication by
    // exp(-2 pi i k2 j1 / n), column n2 - k2 is the conjugate of column k2,
    // so every row j1 is Hermitian and its transform (over k2) is real. Two
    // rows a and b go into one transform as D_a + i D_b, whose real and
    // imaginary parts are the samples of the two rows.
    void inverse(float* b) const override {
        const std::size_t n1 = n1_, n2 = n2_, n = size(), h = n / 2, h2 = n2 / 2, w2 = h2 + 1;
        const std::size_t row_len = row_way_ == kRowKernel ? n2 : row_way_ == kRowBluestein ? lane_bluestein_->m : n2;
        const std::size_t nmax = std::max(n1, row_len);
        Workspace mid_space(2 * n1 * w2);
        double* mid = mid_space.data();  // (j1, k2) at mid[2 (j1 w2 + k2)]
        Workspace space((kGroups + 1) * 2 * nmax * 2);
        v2d* gbuf = reinterpret_cast<v2d*>(space.data());
        v2d* work = gbuf + kGroups * 2 * nmax;
        auto y_at = [&](std::size_t k, double& re, double& im) {
            if (k == 0) {
                re = b[0];
                im = 0.0;
            } else if (k <= h) {
                re = b[2 * k];
                im = -double(b[2 * k + 1]);
            } else {
                re = b[2 * (n - k)];
                im = b[2 * (n - k) + 1];
            }
        };

        // Columns, two per group (one per lane).
        constexpr std::size_t kBlock = 2 * kGroups;
        for (std::size_t c0 = 0; c0 < w2; c0 += kBlock) {
            const std::size_t cols = std::min(kBlock, w2 - c0);
            const std::size_t groups = (cols + 1) / 2;
            for (std::size_t k1 = 0; k1 < n1; ++k1) {
                for (std::size_t g = 0; g < groups; ++g) {
                    double ar, ai, br = 0.0, bi = 0.0;
                    const std::size_t ca = c0 + 2 * g;
                    y_at(n2 * k1 + ca, ar, ai);
                    if (ca + 1 < c0 + cols) y_at(n2 * k1 + ca + 1, br, bi);
                    v2d* e = gbuf + g * 2 * n1 + 2 * k1;
                    e[0] = v2d{ar, br};
                    e[1] = v2d{ai, bi};
                }
            }
            for (std::size_t g = 0; g < groups; ++g) {
                v2d* e = gbuf + g * 2 * n1;
                run_kernel<v2d>(k1_, e, work);
                const std::size_t ca = c0 + 2 * g;
                const bool two = ca + 1 < c0 + cols;
                double ar, ai, br, bi;
                roots_.get(ca % n, ar, ai);
                roots_.get((ca + 1) % n, br, bi);
                const v2d step_r = {ar, br}, step_i = {ai, bi};
                v2d wr = {1.0, 1.0}, wi = {0.0, 0.0};
                for (std::size_t j1 = 0; j1 < n1; ++j1) {
                    if (j1 % kReseed == 0 && j1 != 0) {
                        roots_.get(static_cast<std::size_t>((static_cast<unsigned __int128>(ca) * j1) % n), ar, ai);
                        roots_.get(static_cast<std::size_t>((static_cast<unsigned __int128>(ca + 1) * j1) % n), br, bi);
                        wr = v2d{ar, br};
                        wi = v2d{ai, bi};
                    }
                    const v2d zr = e[2 * j1], zi = e[2 * j1 + 1];
                    const v2d dr = zr * wr - zi * wi, di = zr * wi + zi * wr;
                    double* o = mid + 2 * (j1 * w2 + ca);
                    o[0] = dr[0];
                    o[1] = di[0];
                    if (two) {
                        o[2] = dr[1];
                        o[3] = di[1];
                    }
                    const v2d nr = wr * step_r - wi * step_i, ni = wr * step_i + wi * step_r;
                    wr = nr;
                    wi = ni;
                }
            }
        }

        // Rows in pairs: D_a + i D_b over the whole circle from its first half.
        auto row_input = [&](std::size_t a, std::size_t bb, double* zr, double* zi, std::size_t stride) {
            const double* da = mid + 2 * a * w2;
            const double* db = bb < n1 ? mid + 2 * bb * w2 : nullptr;
            for (std::size_t k2 = 0; k2 <= h2; ++k2) {
                const double ar = da[2 * k2], ai = da[2 * k2 + 1];
                const double br = db ? db[2 * k2] : 0.0, bi = db ? db[2 * k2 + 1] : 0.0;
                zr[stride * k2] = ar - bi;
                zi[stride * k2] = ai + br;
                if (k2 != 0) {
                    zr[stride * (n2 - k2)] = ar + bi;
                    zi[stride * (n2 - k2)] = br - ai;
                }
            }
        };
        if (row_way_ == kRowPlan) {
            Workspace row_space(2 * n2);
            double* z = row_space.data();
            for (std::size_t a = 0; a < n1; a += 2) {
                row_input(a, a + 1, z, z + 1, 2);
                rows_->forward(z, z);
                for (std::size_t j2 = 0; j2 < n2; ++j2) {
                    b[a + n1 * j2] = static_cast<float>(z[2 * j2]);
                    if (a + 1 < n1) b[a + 1 + n1 * j2] = static_cast<float>(z[2 * j2 + 1]);
                }
            }
            return;
        }
        constexpr std::size_t kRows = 4 * kGroups;
        for (std::size_t r0 = 0; r0 < n1; r0 += kRows) {
            const std::size_t rows = std::min(kRows, n1 - r0);
            const std::size_t groups = (rows + 3) / 4;
            for (std::size_t g = 0; g < groups; ++g) {
                v2d* ee = gbuf + g * 2 * nmax;
                double* flat = reinterpret_cast<double*>(ee);
                // Lane 0: rows r, r + 1; lane 1: rows r + 2, r + 3.
                const std::size_t r = r0 + 4 * g;
                row_input(r, r + 1, flat, flat + 2, 4);
                if (r + 2 < n1) {
                    row_input(r + 2, r + 3, flat + 1, flat + 3, 4);
                } else {
                    for (std::size_t k2 = 0; k2 < n2; ++k2) flat[4 * k2 + 1] = flat[4 * k2 + 3] = 0.0;
                }
                if (row_way_ == kRowKernel) {
                    run_kernel<v2d>(k2_, ee, work);
                } else {
                    lane_bluestein_->run(ee, work);
                }
            }
            for (std::size_t j2 = 0; j2 < n2; ++j2) {
                float* o = b + r0 + n1 * j2;
                for (std::size_t g = 0; g < groups; ++g) {
                    const v2d re = gbuf[g * 2 * nmax + 2 * j2], im = gbuf[g * 2 * nmax + 2 * j2 + 1];
                    const float v[4] = {static_cast<float>(re[0]), static_cast<float>(im[0]), static_cast<float>(re[1]),
                                        static_cast<float>(im[1])};
                    for (std::size_t t = 0; t < 4 && 4 * g + t < rows; ++t) o[4 * g + t] = v[t];
                }
            }
        }
    }

    std::size_t bytes() const override {
        return k1_.bytes() + k2_.bytes() + (lane_bluestein_ ? lane_bluestein_->bytes() : 0) + roots_.bytes() +
               sizeof(*this);
    }

private:
    static constexpr std::size_t kGroups = 4;
    static constexpr std::size_t kAhead = 32;
    static constexpr std::size_t kReseed = 64;
    // How the rows are transformed: by a kernel (two lanes), by Bluestein's
    // transform on two lanes, or by a complex plan one row at a time.
    enum RowWay { kRowKernel, kRowBluestein, kRowPlan };

    static RowWay row_way(std::size_t n2) {
        if (n2 <= kRealColumnMax && largest_prime_factor(n2) <= kMaxGenericRadix) return kRowKernel;
        if (smooth_length(2 * n2 - 1) <= 2 * kRealColumnMax) return kRowBluestein;
        return kRowPlan;
    }

    std::size_t n1_, n2_;
    RowWay row_way_;
    Kernel k1_, k2_;
    std::unique_ptr<const LaneBluestein> lane_bluestein_;
    std::shared_ptr<const ComplexPlan> rows_;
    RootTable roots_;
};

// Odd lengths without a split: the complex transform of the samples as
// real parts.
class RealByComplexPlan final : public RealOddPlan {
public:
    explicit RealByComplexPlan(std::size_t n) : RealOddPlan(n), plan_(complex_plan(n)) {}
    void forward(const float* x, double* out) const override {
        const std::size_t n = size();
        Workspace zs(2 * n);
        double* z = zs.data();
        for (std::size_t j = 0; j < n; ++j) {
            z[2 * j] = x[j];
            z[2 * j + 1] = 0.0;
        }
        plan_->forward(z, z);
        std::copy(z, z + 2 * (n / 2 + 1), out);
    }
    // The whole Hermitian spectrum, conjugated, through the forward
    // transform; the real parts are the samples.
    void inverse(float* b) const override {
        const std::size_t n = size();
        Workspace ys(2 * n);
        double* y = ys.data();
        y[0] = b[0];
        y[1] = 0.0;
        for (std::size_t k = 1; k <= n / 2; ++k) {
            const double re = b[2 * k], im = b[2 * k + 1];
            y[2 * k] = re;
            y[2 * k + 1] = -im;
            y[2 * (n - k)] = re;
            y[2 * (n - k) + 1] = im;
        }
        plan_->forward(y, y);
        for (std::size_t j = 0; j < n; ++j) b[j] = static_cast<float>(y[2 * j]);
    }
    std::size_t bytes() const override { return sizeof(*this); }

private:
    std::shared_ptr<const ComplexPlan> plan_;
};

// The column length of a split of n (the real split of odd n, or the split
// of a length with a prime factor above the general radix): a divisor of the
// part of n made of primes up to the general radix, as near sqrt(n) as may
// be and not n itself; 1 when there is none.
std::size_t split_column_length(std::size_t n) {
    std::size_t small = 1;
    for (std::size_t p : factorize(n)) {
        if (p <= kMaxGenericRadix) small *= p;
    }
    if (small == 1 || n < 9) return 1;
    std::size_t best = 1;
    double best_gap = 0;
    const double target = 0.5 * std::log(double(n));
    for (std::size_t d : divisors_of(small)) {
        if (d == 1 || d == n || d > kRealColumnMax) continue;
        const double gap = std::fabs(std::log(double(d)) - target);
        if (best == 1 || gap < best_gap) {
            best = d;
            best_gap = gap;
        }
    }
    return best;
}

// Largest divisor of n not above sqrt(n).
std::size_t balanced_divisor(std::size_t n) {
    std::vector<std::size_t> divisors{1};
    for (std::size_t p : factorize(n)) {
        const std::size_t count = divisors.size();
        for (std::size_t i = 0; i < count; ++i) divisors.push_back(divisors[i] * p);
    }
    std::size_t best = 1;
    for (std::size_t d : divisors) {
        if (d * d <= n && d > best) best = d;
    }
    return best;
}

// ---- cache --------------------------------------------------------------

// Plans of both kinds by key 2 n + kind (0 complex, 1 real).
struct Cache {
    std::mutex mutex;
    std::list<std::pair<std::size_t, std::shared_ptr<const CachedPlan>>> plans;  // most recent first
    std::size_t bytes = 0;
};

Cache& cache() {
    static Cache* c = new Cache;  // never destroyed: plans may be asked for at exit
    return *c;
}

// ---- work space -----------------------------------------------------------

// Blocks kept per thread for the next call; at most kPoolBudget bytes.
constexpr std::size_t kPoolBudget = std::size_t(96) << 20;

struct Pool {
    std::vector<std::pair<double*, std::size_t>> free;  // block, doubles
    std::size_t bytes = 0;
    ~Pool() {
        for (auto& b : free) release_block(b.first);
    }
    static double* new_block(std::size_t count) {
        if (count > std::size_t(-1) / (2 * sizeof(double))) throw std::bad_alloc();
        return static_cast<double*>(::operator new(count * sizeof(double), std::align_val_t(64)));
    }
    static void release_block(double* p) { ::operator delete(p, std::align_val_t(64)); }
};

Pool& pool() {
    thread_local Pool p;
    return p;
}

}  // namespace

Workspace::Workspace(std::size_t count) : size_(count == 0 ? 1 : count) {
    Pool& p = pool();
    std::size_t best = p.free.size();
    for (std::size_t i = 0; i < p.free.size(); ++i) {
        if (p.free[i].second >= size_ && (best == p.free.size() || p.free[i].second < p.free[best].second)) best = i;
    }
    if (best < p.free.size()) {
        p_ = p.free[best].first;
        size_ = p.free[best].second;
        p.bytes -= size_ * sizeof(double);
        p.free.erase(p.free.begin() + static_cast<std::ptrdiff_t>(best));
    } else {
        p_ = Pool::new_block(size_);
    }
}

Workspace::~Workspace() {
    Pool& p = pool();
    try {
        p.free.emplace_back(p_, size_);
        p.bytes += size_ * sizeof(double);
    } catch (...) {
        Pool::release_block(p_);
        return;
    }
    // Over budget: give back the smallest blocks first.
    while (p.bytes > kPoolBudget && !p.free.empty()) {
        auto smallest = std::min_element(p.free.begin(), p.free.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
        p.bytes -= smallest->second * sizeof(double);
        Pool::release_block(smallest->first);
        p.free.erase(smallest);
    }
}

// ---- public helpers -----------------------------------------------------

void unit_root(std::size_t q, std::size_t n, double& c, double& s) {
    q %= n;
    // Fold into [0, n/8] with exact integer arithmetic on 8q against n, so
    // that the angle handed to cos and sin is small and the symmetric
    // values come out exactly symmetric.
    const std::size_t q8 = 8 * q;
    const bool lower = q8 <= 4 * n;                    // angle in [0, pi]
    const std::size_t a8 = lower ? q8 : 8 * n - q8;   // 8 x angle index in [0, 4n]
    const bool second = a8 > 2 * n;                    // angle in (pi/2, pi]
    const std::size_t b8 = second ? 4 * n - a8 : a8;   // [0, 2n]: angle in [0, pi/2]
    const bool swap = b8 > n;                          // angle in (pi/4, pi/2]
    const std::size_t e8 = swap ? 2 * n - b8 : b8;     // [0, n]: angle in [0, pi/4]
    const double angle = kTwoPi * (double(e8) / (8.0 * double(n)));
    double cc = std::cos(angle), ss = std::sin(angle);
    if (swap) std::swap(cc, ss);
    if (second) cc = -cc;
    if (!lower) ss = -ss;
    c = cc;
    s = -ss;  // forward sign
}

RootTable::RootTable(std::size_t n) {
    unsigned bits = 0;
    while ((std::size_t(1) << bits) < n) ++bits;
    shift_ = (bits + 1) / 2;
    mask_ = (std::size_t(1) << shift_) - 1;
    const std::size_t lo = std::size_t(1) << shift_;
    const std::size_t hi = (n + lo - 1) / lo;
    lo_c_.resize(lo);
    lo_s_.resize(lo);
    hi_c_.resize(hi);
    hi_s_.resize(hi);
    for (std::size_t i = 0; i < lo; ++i) unit_root(i, n, lo_c_[i], lo_s_[i]);
    for (std::size_t i = 0; i < hi; ++i) unit_root(i * lo, n, hi_c_[i], hi_s_[i]);
}

std::size_t smooth_length(std::size_t n) {
    std::size_t best = std::size_t(-1);
    for (std::size_t f5 = 1; f5 < best; f5 *= 5) {
        for (std::size_t f35 = f5; f35 < best; f35 *= 3) {
            std::size_t v = f35;
            while (v < n) v *= 2;
            best = std::min(best, v);
            if (f35 >= n) break;
        }
        if (f5 >= n) break;
    }
    return best;
}

std::size_t largest_prime_factor(std::size_t n) {
    std::size_t m = 1;
    for (std::size_t p : factorize(n)) m = std::max(m, p == 4 ? std::size_t(2) : p);
    return m;
}

std::unique_ptr<ComplexPlan> make_complex_plan(std::size_t n) {
    if (n == 0) throw std::invalid_argument("transform length 0");
    if (largest_prime_factor(n) > kMaxGenericRadix) {
        // Columns of the small primes and rows through Bluestein's transform
        // of the rest, when the rows are short enough to run in cache:
        // about half the work of Bluestein's transform of the whole length.
        const std::size_t n1 = split_column_length(n);
        if (n1 > 1 && smooth_length(2 * (n / n1) - 1) <= 2 * kRealColumnMax) {
            return std::make_unique<SplitPlan>(n, n1);
        }
        return std::make_unique<BluesteinPlan>(n);
    }
    if (n <= kDirectMax) return std::make_unique<DirectPlan>(n);
    return std::make_unique<SplitPlan>(n, balanced_divisor(n));
}

namespace {

template <class Make>
std::shared_ptr<const CachedPlan> cached_plan(std::size_t key, Make make) {
    Cache& c = cache();
    {
        std::lock_guard lock(c.mutex);
        for (auto it = c.plans.begin(); it != c.plans.end(); ++it) {
            if (it->first == key) {
                c.plans.splice(c.plans.begin(), c.plans, it);
                return c.plans.front().second;
            }
        }
    }
    // Made outside the lock: a long plan does not hold up other lengths.
    std::shared_ptr<const CachedPlan> plan = make();
    const std::size_t size = plan->bytes();
    std::lock_guard lock(c.mutex);
    for (auto& e : c.plans) {
        if (e.first == key) return e.second;  // made meanwhile by another thread
    }
    if (size > kCacheBudget) return plan;
    c.plans.emplace_front(key, plan);
    c.bytes += size;
    while (c.plans.size() > kCacheEntries || c.bytes > kCacheBudget) {
        c.bytes -= c.plans.back().second->bytes();
        c.plans.pop_back();
    }
    return plan;
}

}  // namespace

std::shared_ptr<const ComplexPlan> complex_plan(std::size_t n) {
    return std::static_pointer_cast<const ComplexPlan>(
        cached_plan(2 * n, [n]() -> std::shared_ptr<const CachedPlan> { return make_complex_plan(n); }));
}

std::shared_ptr<const RealOddPlan> real_odd_plan(std::size_t n) {
    if (n == 0 || n % 2 == 0) throw std::invalid_argument("real odd transform of an even length");
    return std::static_pointer_cast<const RealOddPlan>(cached_plan(2 * n + 1, [n]() -> std::shared_ptr<const CachedPlan> {
        const std::size_t n1 = split_column_length(n);
        if (n1 == 1) return std::make_shared<RealByComplexPlan>(n);
        return std::make_shared<RealSplitPlan>(n, n1);
    }));
}

void clear_plan_cache() {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    c.plans.clear();
    c.bytes = 0;
}

std::size_t cached_plan_count() {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    return c.plans.size();
}

}  // namespace herin::detail
