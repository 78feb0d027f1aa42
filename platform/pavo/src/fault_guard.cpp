// The entry hook and the fault guard of the exported entry points. A machine
// fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL) inside a guarded call jumps back to
// the guard, which returns 65. Handlers are installed, on an alternate stack,
// while at least one guard is active on some thread, and the previous ones
// are restored when the last guard ends. A fault on a thread without a
// guard goes to the handling that was there before.
#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <mutex>

#include "pavo/testing.h"
#include "state.h"

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kSignalCount = 4;
constexpr int kFaultStatus = 65;

struct GuardFrame {
    sigjmp_buf env;
    GuardFrame* previous = nullptr;
};

thread_local GuardFrame* t_top = nullptr;
thread_local int t_nesting = 0;
thread_local stack_t t_previous_stack;
thread_local bool t_stack_replaced = false;
constexpr std::size_t kAltStackSize = 64 * 1024;
// Kept for the thread's life once made.
thread_local char* t_alt_stack = nullptr;

std::mutex g_install_mutex;
int g_active_guards = 0;
struct sigaction g_previous[kSignalCount];

std::atomic<int> g_enter_count{0};
std::atomic<bool> g_trap_exceptions{false};

int signal_index(int sig) {
    for (int k = 0; k < kSignalCount; ++k)
        if (kSignals[k] == sig) return k;
    return -1;
}

// Hands a signal that no guard takes to the handling that was there before.
void pass_on(int sig, siginfo_t* info, void* context) {
    int k = signal_index(sig);
    const struct sigaction& prev = g_previous[k];
    if (prev.sa_flags & SA_SIGINFO) {
        if (prev.sa_sigaction) {
            prev.sa_sigaction(sig, info, context);
            return;
        }
    } else if (prev.sa_handler == SIG_IGN) {
        return;
    } else if (prev.sa_handler != SIG_DFL && prev.sa_handler) {
        prev.sa_handler(sig);
        return;
    }
    // The default action: put it back and let the signal come again (a
    // fault recurs when the instruction is retried; a sent signal is sent
    // again and is delivered when this handler returns).
    signal(sig, SIG_DFL);
    if (info == nullptr || info->si_code <= 0) raise(sig);
}

void fault_handler(int sig, siginfo_t* info, void* context) {
    GuardFrame* frame = t_top;
    if (frame && PAVO_wnt_exception(sig, info)) siglongjmp(frame->env, 1);
    pass_on(sig, info, context);
}

void enter_guard() {
    if (t_nesting++ == 0) {
        if (!t_alt_stack) t_alt_stack = static_cast<char*>(std::malloc(kAltStackSize));
        stack_t ss{};
        ss.ss_sp = t_alt_stack;
        ss.ss_size = kAltStackSize;
        ss.ss_flags = 0;
        t_stack_replaced = t_alt_stack && sigaltstack(&ss, &t_previous_stack) == 0;
    }
    std::lock_guard lock(g_install_mutex);
    if (g_active_guards++ == 0) {
        struct sigaction sa{};
        sa.sa_sigaction = fault_handler;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&sa.sa_mask);
        for (int k = 0; k < kSignalCount; ++k) sigaction(kSignals[k], &sa, &g_previous[k]);
    }
}

void leave_guard() {
    {
        std::lock_guard lock(g_install_mutex);
        if (--g_active_guards == 0)
            for (int k = 0; k < kSignalCount; ++k) sigaction(kSignals[k], &g_previous[k], nullptr);
    }
    if (--t_nesting == 0 && t_stack_replaced) {
        sigaltstack(&t_previous_stack, nullptr);
        t_stack_replaced = false;
    }
}

}  // namespace

extern "C" {

void PAVO_wnt_on_enter_function(void) { ++g_enter_count; }

int PAVO_wnt_exception(int exception_code, void*) {
    if (exception_code == PAVO_EXCEPTION_CXX) return g_trap_exceptions ? 1 : 0;
    return signal_index(exception_code) >= 0 ? 1 : 0;
}

int PAVO_guard_call(int (*fn)(void* context), void* context) {
    GuardFrame frame;
    frame.previous = t_top;
    const std::size_t open_calls = pavo::detail::OpenCallDepth();
    enter_guard();
    t_top = &frame;
    if (sigsetjmp(frame.env, 1) != 0) {
        // Back from a trapped fault: the calls it left open are dropped.
        t_top = frame.previous;
        leave_guard();
        pavo::detail::DropCallsAbove(open_calls);
        return kFaultStatus;
    }
    int status = 0;
    try {
        status = fn(context);
    } catch (...) {
        t_top = frame.previous;
        leave_guard();
        if (PAVO_wnt_exception(PAVO_EXCEPTION_CXX, nullptr)) {
            pavo::detail::DropCallsAbove(open_calls);
            return kFaultStatus;
        }
        throw;
    }
    t_top = frame.previous;
    leave_guard();
    return status;
}

}  // extern "C"

namespace pavo::testing {
int EnterCount() { return g_enter_count; }
void SetTrapExceptionsAtEntry(bool on) { g_trap_exceptions = on; }
}  // namespace pavo::testing
