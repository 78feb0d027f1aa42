#include "kestra/rand.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <utility>

#include "kestra/testing_random.h"

namespace {

constexpr std::uint64_t kMultiplier = 0x5DEECE66DULL;
constexpr std::uint64_t kIncrement = 0xBULL;
constexpr std::uint64_t kMask = (std::uint64_t(1) << 48) - 1;
constexpr std::uint64_t kInitialState = 0x1234ABCD330EULL;

std::atomic<std::uint64_t> g_state{kInitialState};

std::uint64_t step(std::uint64_t x) { return (kMultiplier * x + kIncrement) & kMask; }

// The replacement of the random device that a test has set (empty: none).
std::mutex g_device_mutex;
std::function<std::uint32_t()>& replacement_device() {
    static std::function<std::uint32_t()> device;
    return device;
}

}  // namespace

extern "C" double RAND_drand48(void) {
    std::uint64_t x = g_state.load(std::memory_order_relaxed);
    std::uint64_t next = step(x);
    while (!g_state.compare_exchange_weak(x, next, std::memory_order_relaxed)) next = step(x);
    // 48 bits fit a double's significand: the quotient is exact.
    return double(next) / double(std::uint64_t(1) << 48);
}

extern "C" unsigned int RAND_ask_random_device_value(void) {
    std::function<std::uint32_t()> replacement;
    {
        std::lock_guard<std::mutex> lock(g_device_mutex);
        replacement = replacement_device();
    }
    if (replacement) return replacement();
    std::random_device device;
    return static_cast<unsigned int>(device());
}

namespace kestra::testing {

void SetRandomState(std::uint64_t state) { g_state.store(state & kMask, std::memory_order_relaxed); }
std::uint64_t RandomState() { return g_state.load(std::memory_order_relaxed); }
void ResetRandomState() { SetRandomState(kInitialState); }

void SetRandomDevice(std::function<std::uint32_t()> device) {
    std::lock_guard<std::mutex> lock(g_device_mutex);
    replacement_device() = std::move(device);
}
void ResetRandomDevice() { SetRandomDevice(nullptr); }

}  // namespace kestra::testing
