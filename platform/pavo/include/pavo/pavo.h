// The automation and journaling framework: a registry of classes,
// enumerations and interface objects; the journal of automation calls as
// readable script lines, and their replay; the entry and fault hooks of the
// exported entry points; the automatic-test output.
//
// None of these operations throws or reports a failure; handles are opaque
// and stay valid for the life of the process.
#pragma once
#include <cstdint>
#include <type_traits>
#include <vector>

struct PAVO_type_class_s;
struct PAVO_type_enum_s;
typedef PAVO_type_class_s* PAVO_type_class_p;
typedef PAVO_type_enum_s* PAVO_type_enum_p;

// 1 a property getter, 2 a property setter.
typedef enum { PAVO_method_type_get = 1, PAVO_method_type_set = 2 } PAVO_method_type_t;
// Attribute of a double input; 0 is a plain value.
typedef int PAVO_ParameterAttribute;
// 0 a value that a getter gives as its result, 1 one given as an output.
typedef int PAVO_test_print_type_t;

namespace Velk::PAVO {

// One parameter of a call being replayed. Numbers, logicals, enumerations and
// objects: `value` points at the value (an int, a double, a bool, an int, an
// object pointer). Texts and input arrays: `value` is the text or the array
// itself and `count` the element count. Outputs: `value` is the location the
// output goes to; for output arrays `value` is the array pointer's location
// and `count_ref`, when the replay function sets it, where the count goes.
struct CallEntry {
    void* value = nullptr;
    int count = 0;
    int* count_ref = nullptr;
};

// A call handed to a replay function: the object (transient classes), one
// entry per parameter in journal order, and the status the function sets.
class Call {
public:
    void* Object() const { return object_; }
    int EntryCount() const { return static_cast<int>(entries_.size()); }
    CallEntry& Entry(int i) { return entries_.at(static_cast<std::size_t>(i)); }
    void SetStatus(int status) { status_ = status; }
    int Status() const { return status_; }

    // For the framework's replayer.
    void SetObject(void* object) { object_ = object; }
    std::vector<CallEntry>& Entries() { return entries_; }

private:
    void* object_ = nullptr;
    std::vector<CallEntry> entries_;
    int status_ = 0;
};

}  // namespace Velk::PAVO

typedef void (*PAVO_replay_fn)(Velk::PAVO::Call& call);
typedef int (*PAVO_dispose_fn)(void* object);
typedef void (*PAVO_test_print_fn)(void* object_reference, const char* name, int flag);

extern "C" {

// ---- registry ----
// Creates (or completes) the class of `path` with its base class.
PAVO_type_class_p PAVO_create_class(const char* path, const char* base_path);
// The class of `path`, made as a forward entry when it is new.
PAVO_type_class_p PAVO_lookup_or_create_class(const char* path);
// Ends the registration of a class (its handle stays valid).
void PAVO_destroy_class(const char* path, const char* base_path);
// The enumeration of `path` with values of `value_size` bytes.
PAVO_type_enum_p PAVO_lookup_or_create_enum(const char* path, int value_size);
void PAVO_add_enum_member(PAVO_type_enum_p enumeration, const char* name, int value);
// The owner class holds objects of the owned class under `name`.
void PAVO_declare_ownership(PAVO_type_class_p owner, PAVO_type_class_p owned, const char* name);
void PAVO_test_register_print_fn(const char* path, PAVO_test_print_fn fn);

// ---- a journalled call ----
void PAVO_start_call(PAVO_type_class_p cls, const char* method, PAVO_replay_fn replay);
void PAVO_start_property_call(PAVO_type_class_p cls, PAVO_method_type_t type, const char* property,
                              PAVO_replay_fn replay);
// The script name under which the call is written (overloads).
void PAVO_set_javascript_method(const char* name);
void PAVO_set_java_method_attributes(const char* text1, const char* text2);
void PAVO_this_implicit(void);
void PAVO_this_ptr(void* object);
void PAVO_destroy_ptr(void* object);

void PAVO_in_int(const int* value, const char* name);
void PAVO_in_double(const double* value, PAVO_ParameterAttribute attribute, const char* name);
void PAVO_in_logical(const bool* value, const char* name);
void PAVO_in_string(const char* text, const char* name);
void PAVO_in_enum(PAVO_type_enum_p enumeration, const int* value, const char* name);
void PAVO_in_ptr(PAVO_type_class_p cls, void* const* object, const char* name);
void PAVO_in_int_array(int count, const int* values, const char* name);
void PAVO_in_double_array(int count, const double* values, const char* name);
void PAVO_in_string_array(int count, const char* const* values, const char* name);
void PAVO_in_enum_array(PAVO_type_enum_p enumeration, int count, const int* values, const char* name);

void PAVO_out_int(int* value, const char* name);
void PAVO_out_double(double* value, const char* name);
void PAVO_out_enum(PAVO_type_enum_p enumeration, int* value, const char* name);
void PAVO_out_ptr(PAVO_type_class_p cls, void** object, const char* name);
void PAVO_out_double_array(int* count, double** values, const char* name);

void PAVO_result_int(int* value, const char* name);
void PAVO_result_double(double* value, const char* name);
void PAVO_result_string(char** text, const char* name);
void PAVO_result_enum(PAVO_type_enum_p enumeration, int* value, const char* name);
void PAVO_result_ptr(PAVO_type_class_p cls, void** object, const char* name);
void PAVO_result_int_array(int* count, int** values, const char* name);
void PAVO_result_double_array(int* count, double** values, const char* name);

void PAVO_end_of_arguments(void);
// Ends the current call with its status and writes its journal line.
void PAVO_end_call(int status);

// True when an exception of this code is to be passed on to the caller; the
// framework then drops the call that is under way.
bool PAVO_had_exception(int code);
// Runs a dispose function on an object and gives its status.
int PAVO_run_disposer(PAVO_dispose_fn dispose, void* object);

// ---- entry and fault hooks ----
// Opens each exported entry point.
void PAVO_wnt_on_enter_function(void);
// Exception codes that the fault filter sees: the signal number of a machine
// fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL), or PAVO_EXCEPTION_CXX for a C++
// exception that reaches an entry point. Gives 1 when the entry point is to
// return 65, 0 when the fault or exception goes on to the caller.
enum { PAVO_EXCEPTION_CXX = 0x6d7363 };
int PAVO_wnt_exception(int exception_code, void* exception_information);
// Runs fn(context) under the fault guard: a SIGSEGV, SIGBUS, SIGFPE or SIGILL
// raised inside it, when the filter selects the handler, makes it return 65.
// The guard jumps out of the faulting code: objects in the frames between
// are not destroyed, and the library's state after a trapped fault may be
// inconsistent. Guards nest; outside any guard faults keep the process's own
// handling.
int PAVO_guard_call(int (*fn)(void* context), void* context);

// ---- the journal and its replay (for a host) ----
// Writes the journal to `path` (appending); null writes none (the default).
// Gives 0 or a system services' file status.
int PAVO_set_journal_file(const char* path);
// Replays a journal: every line is called again through the replay function
// of its class and method. Gives 0 when every line replayed with the status
// it was journalled with, else the number of lines that did not. A line is
// refused, not called, and counted when it cannot be read, names no class,
// method or variable the replay knows, gives an object of another class
// than its parameter's, or gives arrays of one count with different numbers
// of values; the replay goes on with the next line. After a Dispose line no
// variable holds the object any more; every object output that a call hands
// out is kept under its variable, whatever the call's status.
int PAVO_replay_journal_file(const char* path);
int PAVO_replay_journal_text(const char* text);

// ---- automatic-test output ----
// Sends the test output to a file (null: to standard output) or a function.
int PAVO_set_test_output_file(const char* path);
typedef void (*PAVO_text_sink_fn)(const char* line, void* client_data);
void PAVO_set_test_output_function(PAVO_text_sink_fn fn, void* client_data);
// True while an automatic-test output is set up.
bool PAVO_test_is_printing(void);
// Prints an object of a class with the print function registered for it.
void PAVO_test_print_object(const char* path, void* object_reference, const char* name);

void PAVO_test_print_ptr_start(void* object, const char* short_name, const char* name, int flag);
void PAVO_test_print_tag_start(std::uint32_t tag, const char* name, int flag);
void PAVO_test_print_ptr_end(void);
void PAVO_test_print_subobjects_of_object(void* object_reference, const char* name, int flag);
void PAVO_test_print_tag_of_class(std::uint32_t tag, const char* path, const char* name, int flag);
void PAVO_test_print_call_custom_print_fn(void* object_reference, const char* name, const char* path);
void PAVO_test_print_method_start(const char* method);
void PAVO_test_print_method_end(const char* method);
void PAVO_test_print_error(const char* method, int status);
void PAVO_test_print_param_int(int value, const char* name, PAVO_test_print_type_t type);
void PAVO_test_print_param_double(double value, const char* name, PAVO_test_print_type_t type);
void PAVO_test_print_param_string(const char* value, const char* name, PAVO_test_print_type_t type);
void PAVO_test_print_param_enum(const char* member, const char* name, PAVO_test_print_type_t type);
void PAVO_test_print_param_invalid_enum(int value, const char* name, PAVO_test_print_type_t type);
void PAVO_test_print_param_double_array(const double* values, int count, const char* name,
                                        PAVO_test_print_type_t type, const char* tolerance, bool flag);
void PAVO_test_print_param_object_ptr(void* object, const char* name, const char* path,
                                      PAVO_test_print_type_t type);
void PAVO_test_print_param_ptr(void* object, const char* name, const char* path, PAVO_test_print_type_t type);
void PAVO_test_print_struct_start(const char* name, PAVO_test_print_type_t type);
void PAVO_test_print_struct_end(const char* name, PAVO_test_print_type_t type);

}  // extern "C"

namespace Velk::PAVO {

// An interface object of a class: operation 0 gives the class's interface
// identity value; each class's interface adds its own operations.
class IPAInterface {
public:
    virtual std::uint32_t InterfaceIdentity() = 0;

protected:
    ~IPAInterface() = default;
};

// One method of a class that a journal line can name: property getters
// (kind 1) and setters (kind 2) by property name, methods (kind 0) by the
// name their lines are written with. `params` gives the parameters in journal
// order, two letters each: the direction and the kind, of the tables in
// pavo/replay_signature.h.
// What the replayer checks before it calls `replay`: `groups` gives one
// letter per parameter of `params`, the same letter for the arrays that one
// count counts and '-' for every other parameter; `classes` the class path of
// each object parameter (kind p), in journal order; `disposes` marks the
// method that ends its object (Dispose).
struct ReplayMethod {
    int kind;
    const char* name;
    const char* params;
    PAVO_replay_fn replay;
    const char* groups = nullptr;
    const char* const* classes = nullptr;
    bool disposes = false;
};

// The registration of a file of classes: its init function runs once, when
// the file is initialised by path (or its class initialises itself at its
// first call); the term function runs when the file's registration ends (at
// unload).
class FileInitializer {
public:
    FileInitializer(const char* path, void (*init)(), void (*term)());
    ~FileInitializer();
    FileInitializer(const FileInitializer&) = delete;
    FileInitializer& operator=(const FileInitializer&) = delete;
    // Runs the init function of the file of `path` once; a path that no file
    // registered does nothing.
    static void Initialize(const char* path);

private:
    const char* path_;
};

// The registration of a class's interface objects, and of its methods for
// replay.
class ClassInitializer {
public:
    ClassInitializer(const char* path, IPAInterface* journalled, IPAInterface* unjournalled,
                     const ReplayMethod* methods = nullptr, int method_count = 0);
    ~ClassInitializer();
    ClassInitializer(const ClassInitializer&) = delete;
    ClassInitializer& operator=(const ClassInitializer&) = delete;
    // The interface objects of a class path (also of other libraries'
    // classes), or null when none is registered.
    static IPAInterface* GetJournalledInterface(const char* path);
    static IPAInterface* GetUnjournalledInterface(const char* path);

private:
    const char* path_;
};

// Settings of the automatic-test output.
class Autotest {
public:
    // Whether the getters of objects of a class are printed (all classes by
    // default; the test interface turns classes off).
    static bool APIPrintEnabled(const char* path);
    static int m_objectDetails;
    static int m_subobjectNesting;
};

// Runs a callable under the fault guard (PAVO_guard_call), with the entry
// hook first.
template <class F>
int GuardedEntry(F&& f) {
    return PAVO_guard_call(
        [](void* context) -> int {
            PAVO_wnt_on_enter_function();
            return (*static_cast<std::remove_reference_t<F>*>(context))();
        },
        &f);
}

}  // namespace Velk::PAVO
