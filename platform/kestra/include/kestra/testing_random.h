// Test interface of the system services' random generator. Test programs
// only; libtmlutil never includes it.
#pragma once
#include <cstdint>
#include <functional>

namespace kestra::testing {

// The generator's 48-bit state X (the next RAND_drand48 value is
// ((0x5DEECE66D X + 0xB) mod 2^48) / 2^48). Bits above 48 are ignored.
void SetRandomState(std::uint64_t state);
std::uint64_t RandomState();
// Back to the state a process starts with (0x1234ABCD330E).
void ResetRandomState();

// Replaces the system's random device behind RAND_ask_random_device_value
// by `device` (an empty function puts the real device back).
void SetRandomDevice(std::function<std::uint32_t()> device);
// Puts the real random device back.
void ResetRandomDevice();

}  // namespace kestra::testing
