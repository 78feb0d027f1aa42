#include "kestra/clock.h"

#include <atomic>
#include <cstdio>
#include <ctime>

#include "kestra/memory.h"
#include "kestra/testing.h"

namespace {

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A field forced into its range, so that a date filled by hand never gives
// a text longer than its form.
int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// A time fixed by a test (seconds), or -1 for the real clock.
std::atomic<long long> g_fixed_clock{-1};

}  // namespace

extern "C" {

void CLOCK_ask_vr_comp_time(CLOCK_vr_comp_time_t* time) {
    if (!time) return;
    const long long fixed = g_fixed_clock.load();
    time->seconds = fixed >= 0 ? fixed : static_cast<long long>(std::time(nullptr));
}

void CLOCK_vr_comp_to_date(const CLOCK_vr_comp_time_t* time, CLOCK_date_t* date) {
    if (!date) return;
    *date = CLOCK_date_t{1970, 1, 1, 0, 0, 0};
    if (!time) return;
    const std::time_t t = static_cast<std::time_t>(time->seconds);
    std::tm local{};
    if (!::localtime_r(&t, &local)) return;
    date->year = local.tm_year + 1900;
    date->month = local.tm_mon + 1;
    date->day = local.tm_mday;
    date->hour = local.tm_hour;
    date->minute = local.tm_min;
    date->second = local.tm_sec;
}

char* CLOCK_format_date_time(const CLOCK_date_t* date, int format, int option) {
    if (!date) return nullptr;
    const int day = clamp(date->day, 1, 31);
    const char* month = kMonths[clamp(date->month, 1, 12) - 1];
    switch (format) {
        case 0:
            if (option == 6) return SM_sprintf("%02d-%s-%02d", day, month, ((date->year % 100) + 100) % 100);
            return SM_sprintf("%02d-%s-%04d", day, month, clamp(date->year, 0, 9999));
        case 4:
            return SM_sprintf("%02d:%02d:%02d", clamp(date->hour, 0, 23), clamp(date->minute, 0, 59),
                              clamp(date->second, 0, 60));
        default:
            return nullptr;
    }
}

}  // extern "C"

namespace kestra::testing {

void SetFixedClock(long long seconds) { g_fixed_clock = seconds < 0 ? -1 : seconds; }

}  // namespace kestra::testing
