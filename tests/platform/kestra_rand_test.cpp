// The system services' random generator against the drand48 recurrence,
// worked out with Python integers, and against the C library's erand48,
// which steps a caller's state with the same constants.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "kestra/rand.h"
#include "kestra/testing_random.h"

namespace {

class KestraRandom : public ::testing::Test {
protected:
    void TearDown() override { kestra::testing::ResetRandomState(); }
};

TEST_F(KestraRandom, StartsFromTheDocumentedState) {
    kestra::testing::ResetRandomState();
    EXPECT_EQ(kestra::testing::RandomState(), 0x1234ABCD330EULL);
    // (0x5DEECE66D X + 0xB) mod 2^48 / 2^48, from X = 0x1234ABCD330E.
    const double expected[] = {0.39646477376027534, 0.8404853694114252, 0.3533360972452435,
                               0.44658343479654405, 0.31869277231188065};
    for (double e : expected) EXPECT_EQ(RAND_drand48(), e);
    EXPECT_EQ(kestra::testing::RandomState(), 0x5195D97A8D15ULL);
}

TEST_F(KestraRandom, EdgeStates) {
    kestra::testing::SetRandomState(0);
    EXPECT_EQ(RAND_drand48(), 3.907985046680551e-14);
    EXPECT_EQ(RAND_drand48(), 0.0009853946746503084);
    EXPECT_EQ(RAND_drand48(), 0.04163100159461308);
    kestra::testing::SetRandomState((std::uint64_t(1) << 48) - 1);
    EXPECT_EQ(RAND_drand48(), 0.9999104186659835);
    EXPECT_EQ(RAND_drand48(), 0.27001761222738097);
    // Bits above 48 are dropped.
    kestra::testing::SetRandomState(0xFFFF000000000000ULL);
    EXPECT_EQ(kestra::testing::RandomState(), 0u);
}

TEST_F(KestraRandom, SameSequenceAsTheCLibraryRecurrence) {
    const std::uint64_t start = 0x0123456789ABULL;
    kestra::testing::SetRandomState(start);
    unsigned short xsubi[3] = {static_cast<unsigned short>(start & 0xFFFF),
                               static_cast<unsigned short>((start >> 16) & 0xFFFF),
                               static_cast<unsigned short>((start >> 32) & 0xFFFF)};
    for (int i = 0; i < 10000; ++i) {
        const double v = RAND_drand48();
        ASSERT_EQ(v, erand48(xsubi)) << "draw " << i;
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 1.0);
    }
}

// Its state is its own: the C library's drand48 neither moves it nor is
// moved by it.
TEST_F(KestraRandom, StateIsNotTheCLibrarys) {
    kestra::testing::SetRandomState(42);
    srand48(7);
    const double c1 = drand48();
    const double ours = RAND_drand48();
    srand48(7);
    EXPECT_EQ(drand48(), c1);
    kestra::testing::SetRandomState(42);
    EXPECT_EQ(RAND_drand48(), ours);
}

// The random device can be replaced by a test and put back; the replacement
// does not touch the drand48 state.
TEST_F(KestraRandom, RandomDeviceCanBeReplaced) {
    kestra::testing::SetRandomState(42);
    std::uint32_t next = 7;
    kestra::testing::SetRandomDevice([&next] { return next++; });
    EXPECT_EQ(RAND_ask_random_device_value(), 7u);
    EXPECT_EQ(RAND_ask_random_device_value(), 8u);
    EXPECT_EQ(kestra::testing::RandomState(), 42u);
    kestra::testing::ResetRandomDevice();
    RAND_ask_random_device_value();  // the real device again
    EXPECT_EQ(next, 9u);
}

}  // namespace
