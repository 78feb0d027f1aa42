// The fault guard of the automation entry points: a machine fault inside an
// entry point returns 65 and leaves the process running; faults come again
// and nest; outside any entry point a fault keeps its default effect.
//
// AddressSanitizer's own handlers of these signals are off in this program
// only (its handlers would otherwise be the "default" that a fault outside
// an entry point reaches).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <string>

#include "kestra/memory.h"
#include "pavo/pavo.h"
#include "pavo/testing.h"
#include "tmlutil/pa_cae_afu_abscissa_header_info.h"
#include "tmlutil/tml_pa_objects.h"

extern "C" const char* __asan_default_options() {
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
}

namespace {

// An object address that no mapping holds.
TML_AFU_record_abs_s* bad_object() {
    volatile std::uintptr_t address = 16;
    return reinterpret_cast<TML_AFU_record_abs_s*>(address);
}

int raise_in_guard(int sig) {
    return Velk::PAVO::GuardedEntry([sig] {
        raise(sig);
        return 0;
    });
}

}  // namespace

TEST(FaultTrap, AccessViolationsInEntryPointsReturn65) {
    pavo::testing::ClearJournal();
    pavo::testing::CaptureJournal(true);
    EXPECT_EQ(XPA_AFU_ABSCISSA_HEADER_INFO_set_spacing(bad_object(), 1), 65);
    EXPECT_EQ(XPA_AFU_ABSCISSA_HEADER_INFO_set_spacing(bad_object(), 2), 65);
    // The trapped calls are left unended and dropped: no line, none open.
    EXPECT_TRUE(pavo::testing::JournalLines().empty());
    EXPECT_EQ(pavo::testing::OpenCallCount(), 0);
    // A normal call after them works and is journalled.
    TML_AFU_record_abs_s* a = nullptr;
    ASSERT_EQ(PAUTL_AFU_ABSCISSA_HEADER_INFO__new(&a), 0);
    EXPECT_EQ(XPA_AFU_ABSCISSA_HEADER_INFO_set_spacing(a, 2), 0);
    EXPECT_EQ(a->spacing, 2);
    EXPECT_EQ(pavo::testing::JournalLines().size(), 1u);
    pavo::testing::CaptureJournal(false);
    pavo::testing::ClearJournal();
    SM_free(a);
}

TEST(FaultTrap, EveryMachineFaultSignalIsTrapped) {
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) EXPECT_EQ(raise_in_guard(sig), 65) << sig;
}

TEST(FaultTrap, GuardsNest) {
    int inner = -1;
    int outer = Velk::PAVO::GuardedEntry([&] {
        inner = XPA_AFU_ABSCISSA_HEADER_INFO_set_spacing(bad_object(), 1);
        // Still guarded after the inner trap.
        raise(SIGFPE);
        return 0;
    });
    EXPECT_EQ(inner, 65);
    EXPECT_EQ(outer, 65);
}

TEST(FaultTrap, PreviousHandlersComeBackAfterTheGuard) {
    static int handled = 0;
    struct sigaction sa{}, old{};
    sa.sa_handler = [](int) { ++handled; };
    sigemptyset(&sa.sa_mask);
    ASSERT_EQ(sigaction(SIGFPE, &sa, &old), 0);
    EXPECT_EQ(raise_in_guard(SIGFPE), 65);
    EXPECT_EQ(handled, 0);
    raise(SIGFPE);  // outside the guard: the program's own handler
    EXPECT_EQ(handled, 1);
    sigaction(SIGFPE, &old, nullptr);
}

TEST(FaultTrapDeathTest, FaultOutsideEntryPointsKeepsItsDefault) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int status = 0;
    XPA_AFU_ABSCISSA_HEADER_INFO_get_spacing(nullptr, &status);  // handlers installed and removed again
    EXPECT_EXIT(raise(SIGSEGV), ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EXIT(*reinterpret_cast<volatile int*>(bad_object()) = 1, ::testing::KilledBySignal(SIGSEGV), "");
}
