// Test interface of the system services' stand-in. Test programs and host
// programs only; libtmlutil never includes it.
#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace kestra::testing {

// Events that the stand-ins record in order (registrations at load and
// unload), as "what: detail" lines.
void RecordEvent(const std::string& event);
std::vector<std::string> Events();
void ClearEvents();

// Error-log capture: while on, every error-log line is kept (and not written).
void CaptureErrorLog(bool on);
std::vector<std::string> ErrorLogLines();  // one entry per write
void ClearErrorLog();

// Debug flags.
void SetDebugFacilityEnabled(bool on);
void SetDebugFlag(const std::string& name, bool on);
std::vector<std::string> RegisteredDebugTokens();

// Localisation: a current language and translations for it.
void SetLanguage(const std::string& language);  // "" is English
void AddTranslation(const std::string& language, const std::string& key, const std::string& context,
                    const std::string& text);
std::vector<std::string> RegisteredDomains();

// Error modules registered now, as (base, count).
std::vector<std::pair<int, int>> RegisteredErrorModules();

// Interface registry: a library can be made absent (or present again).
void SetLibraryLoaded(const std::string& library, bool loaded);
bool IsLibraryLoaded(const std::string& library);

// Handles of termination functions registered now.
std::vector<int> TerminationHandles();

// Replaces the default directory ("" makes it empty); ResetDefaultDirectory
// goes back to the working directory.
void SetDefaultDirectory(const std::string& directory);
void ResetDefaultDirectory();

// Callback lists: how many listeners a reason has.
int ListenerCount(int reason);

// Fixes the time that CLOCK_ask_vr_comp_time gives (seconds since 1970);
// a negative value goes back to the real clock.
void SetFixedClock(long long seconds);

// The source location most recently added to a host error exception
// (Velk::Error::Exception::AddLocation), as (file, line); ("", 0) before any
// and after ClearLastExceptionLocation.
std::pair<std::string, int> LastExceptionLocation();
void ClearLastExceptionLocation();

// Out of memory on request: while set, SM_alloc, SM_alloc_persistent and
// SM_realloc throw std::bad_alloc for a request of at least `bytes` bytes
// and, when `below` is not 0, of fewer than `below` (bytes 0, the default,
// turns it off).
void FailAllocationsFrom(std::size_t bytes, std::size_t below = 0);

}  // namespace kestra::testing
