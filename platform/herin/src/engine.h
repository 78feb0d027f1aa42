// Complex discrete Fourier transforms in double precision, of any length, in
// O(n log n): mixed-radix self-sorting passes (radix 4, 2, 3, 5, 7 and a general
// radix for the other small primes), a cache-blocked decomposition n = n1 x n2
// for long transforms, and Bluestein's chirp-z convolution for lengths with a
// large prime factor. Internal to the numeric stand-in.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

namespace herin::detail {

// What the plan cache keeps: the tables made for one transform length.
class CachedPlan {
public:
    virtual ~CachedPlan() = default;
    // Bytes held by the plan (tables), for the plan cache's budget.
    virtual std::size_t bytes() const = 0;
};

// Plan of a forward complex transform of one length:
//   X[k] = sum_j x[j] exp(-2 pi i j k / n).
// A plan is immutable once made and may be used by several threads at once.
class ComplexPlan : public CachedPlan {
public:
    std::size_t size() const { return n_; }
    // Forward transform of x (n complex values, interleaved: 2n doubles) into
    // out (2n doubles). out may be x itself (in place); otherwise x is used
    // as work space and holds no result afterwards, and the two must not
    // overlap.
    virtual void forward(double* x, double* out) const = 0;
    // The same for input in single precision. work (2n doubles) may be out.
    virtual void forward_float(const float* x, double* work, double* out) const {
        for (std::size_t j = 0; j < 2 * n_; ++j) work[j] = x[j];
        forward(work, out);
    }

protected:
    explicit ComplexPlan(std::size_t n) : n_(n) {}

private:
    std::size_t n_;
};

// Plan of the forward transform of n real values, n odd:
//   X[k] = sum_j x[j] exp(-2 pi i j k / n),   k = 0 .. (n - 1) / 2,
// the other half being the conjugates. About half the work of the complex
// transform of length n.
class RealOddPlan : public CachedPlan {
public:
    std::size_t size() const { return n_; }
    // x: n floats; out: n + 1 doubles, (n + 1) / 2 interleaved complex values.
    // x and out must not overlap.
    virtual void forward(const float* x, double* out) const = 0;
    // Inverse, unscaled: b holds X[0 .. (n - 1)/2] as n + 1 floats (the
    // imaginary part of X[0] is not used); on return its first n floats are
    //   x[j] = sum_k X[k] exp(+2 pi i j k / n)
    // over the whole Hermitian spectrum.
    virtual void inverse(float* b) const = 0;

protected:
    explicit RealOddPlan(std::size_t n) : n_(n) {}

private:
    std::size_t n_;
};

// A plan for length n >= 1 (from the process-wide cache, made when missing).
std::shared_ptr<const ComplexPlan> complex_plan(std::size_t n);

// Makes a plan without the cache.
std::unique_ptr<ComplexPlan> make_complex_plan(std::size_t n);

// A real-input plan for odd length n >= 1 (from the same cache).
std::shared_ptr<const RealOddPlan> real_odd_plan(std::size_t n);

// exp(-2 pi i q / n) for 0 <= q < n, from two small tables (about 2 sqrt(n)
// entries) instead of one trigonometric call per value.
class RootTable {
public:
    explicit RootTable(std::size_t n);
    void get(std::size_t q, double& c, double& s) const {
        const std::size_t hi = q >> shift_, lo = q & mask_;
        const double hc = hi_c_[hi], hs = hi_s_[hi], lc = lo_c_[lo], ls = lo_s_[lo];
        c = hc * lc - hs * ls;
        s = hc * ls + hs * lc;
    }
    std::size_t bytes() const { return (hi_c_.size() + lo_c_.size()) * 2 * sizeof(double); }

private:
    unsigned shift_;
    std::size_t mask_;
    std::vector<double> hi_c_, hi_s_, lo_c_, lo_s_;
};

// Uninitialised work array of doubles for the length of a call, 64-byte
// aligned. Blocks come from a small per-thread pool, so that long transforms
// called again and again do not fault in fresh pages every time.
class Workspace {
public:
    explicit Workspace(std::size_t count);
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
    double* data() const { return p_; }

private:
    double* p_ = nullptr;
    std::size_t size_;
};

// cos and sin of -2 pi q / n, accurate to a few units in the last place.
void unit_root(std::size_t q, std::size_t n, double& c, double& s);

// Smallest length >= n whose prime factors are 2, 3 and 5 only.
std::size_t smooth_length(std::size_t n);

// Largest prime factor of n (1 for n = 1).
std::size_t largest_prime_factor(std::size_t n);

// Test support: empties the plan cache; number of plans cached.
void clear_plan_cache();
std::size_t cached_plan_count();

}  // namespace herin::detail
