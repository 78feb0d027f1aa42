// Process-wide state of the framework, shared by its source files.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pavo/pavo.h"

struct PAVO_type_class_s {
    std::string path;
    std::string base;
    bool created = false;
    Velk::PAVO::IPAInterface* journalled = nullptr;
    Velk::PAVO::IPAInterface* unjournalled = nullptr;
    const Velk::PAVO::ReplayMethod* methods = nullptr;
    int method_count = 0;
    PAVO_test_print_fn print = nullptr;
};

struct PAVO_type_enum_s {
    std::string path;
    int value_size = 4;
    std::vector<std::pair<std::string, int>> members;
    // The member name of a value, or null.
    const char* MemberName(int value) const;
    bool MemberValue(const std::string& name, int* value) const;
};

namespace pavo::detail {

struct FileEntry {
    std::string path;
    void (*init)() = nullptr;
    void (*term)() = nullptr;
    bool initialised = false;
};

struct Registry {
    std::recursive_mutex mutex;
    std::map<std::string, std::unique_ptr<PAVO_type_class_s>> classes;
    std::map<std::string, std::unique_ptr<PAVO_type_enum_s>> enums;
    std::vector<FileEntry> files;
    std::vector<std::string> ownerships;
    std::vector<std::string> events;
};

// The registry; never destroyed, so that registrations ending at unload find
// it whatever the order of the libraries' shut-down.
Registry& registry();
void RecordEvent(const std::string& event);
PAVO_type_class_s* FindClass(const std::string& path);
PAVO_type_enum_s* FindEnum(const std::string& path);

// Number of calls started and not yet ended; the fault guard drops the calls
// that a trapped fault left open.
std::size_t OpenCallDepth();
void DropCallsAbove(std::size_t depth);

// One parameter kind of a replay signature (ReplayMethod::params).
enum class Kind { Int, Double, Logical, String, Enum, Ptr, IntArray, DoubleArray, StringArray, EnumArray };
enum class Dir { In, Out, Result };

// Variables of the journal: objects by pointer, and the replayer's names.
std::string ObjectVariable(void* object, PAVO_type_class_s* cls);
void BindObjectVariable(void* object, const std::string& name);
void ForgetObject(void* object);
void ResetVariables();

// Writes a journal line to the file and the capture.
void WriteJournalLine(const std::string& line);

// Text forms shared by the journal writer and the replay reader.
std::string FormatDouble(double value);
std::string QuoteString(const char* text);

}  // namespace pavo::detail
