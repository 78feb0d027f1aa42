// Test interface of the automation framework stand-in. Test programs and host
// programs only; libtmlutil never includes it.
#pragma once
#include <string>
#include <vector>

namespace pavo::testing {

// Journal capture: while on, every journal line is kept as well as written.
void CaptureJournal(bool on);
std::vector<std::string> JournalLines();
void ClearJournal();
// The journal lines as one text, a line feed after each.
std::string JournalText();

// Replays a journal text (as PAVO_replay_journal_text).
int ReplayText(const std::string& text);

// Names an object made outside the journal, so that journal lines write it
// as the variable `name` and a replay finds the object under that name.
void NameObject(void* object, const std::string& name, const std::string& class_path);
// Forgets every variable (objects and outputs) and restarts their counters.
void ResetVariables();
// Ends, through its class's Dispose, every object that a replay handed out
// and no replayed Dispose ended, then forgets every variable as
// ResetVariables does.
void EndReplayedObjects();

// The pass-on switch: while on, PAVO_had_exception is true for every code.
void SetPassOnExceptions(bool on);
// While on, the fault filter also selects the handler for C++ exceptions
// that reach an entry point (they then give 65 instead of passing on).
void SetTrapExceptionsAtEntry(bool on);
// Times PAVO_wnt_on_enter_function was called.
int EnterCount();
// Calls started and not ended now.
int OpenCallCount();

// Test-print capture: while on, every test-print line is kept.
void CaptureTestPrint(bool on);
std::vector<std::string> TestPrintLines();
void ClearTestPrint();
// Turns the getter print of one class off or on again.
void SetAPIPrintEnabled(const std::string& class_path, bool on);
// A custom print function of a class, called by
// PAVO_test_print_call_custom_print_fn.
void SetCustomPrint(const std::string& class_path, void (*fn)(void* object_reference, const char* name));

// Registry queries.
bool ClassExists(const std::string& path);  // created and not destroyed
std::string ClassBase(const std::string& path);
// The members of an enumeration in registration order, as (name, value).
std::vector<std::pair<std::string, int>> EnumMembers(const std::string& path);
bool EnumExists(const std::string& path);
// Ownerships declared, as "owner owned name".
std::vector<std::string> Ownerships();
// Registry events in order ("create class: path", "destroy class: path",
// "file registered: path", "file unregistered: path", "file initialised:
// path", "class registered: path", "class unregistered: path").
std::vector<std::string> Events();
void ClearEvents();

}  // namespace pavo::testing
