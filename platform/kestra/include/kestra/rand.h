// Random numbers of the system services: the process-wide generator and the
// system's random device.
#pragma once

extern "C" {

// Next value in [0, 1) of the process-wide 48-bit linear congruential
// generator X' = (0x5DEECE66D X + 0xB) mod 2^48, returned as X' / 2^48.
// Its state is its own (not the C library's drand48 state). Nothing in the
// system services seeds it: a process starts from the state 0x1234ABCD330E
// (the drand48 family's traditional unseeded state), so the sequence is the
// same in every run. Calls from several threads each get a distinct step of
// the one sequence.
double RAND_drand48(void);

// One 32-bit value of the system's random device (std::random_device), for
// callers that seed a generator of their own anew on every call. A test can
// put a function of its own in its place (kestra/testing_random.h).
unsigned int RAND_ask_random_device_value(void);

}  // extern "C"
