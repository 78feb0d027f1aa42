// The journal: each automation call made at the outermost level becomes one
// script line, written when the call ends. Calls made inside a journalled
// call are not written (replaying the outer call makes them again).
//
// Line forms (object variables and output variables are named by the
// framework; enumeration members by their path and name):
//   KZOpen.CAE.AfuManager.ImportAfu("in.csv", "out.afu");
//   var afuData1 = KZOpen.CAE.AfuManager.CreateAfuData(KZOpen.CAE.AfuData.AbscissaType.Even);
//   var [count1, values1] = afuData1.GetRealData(count1);
//   var spacing1 = afuAbscissaHeaderInfo1.Spacing;
//   afuAbscissaHeaderInfo1.Spacing = 2;
//   null.Spacing = 2; // on null KZOpen.CAE.AfuAbscissaHeaderInfo; status 3520011
// Outputs other than the last appear in the argument list under their
// variable names; the last output is the value assigned.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "kestra/error.h"
#include "pavo/testing.h"
#include "state.h"

namespace pavo::detail {

namespace {

struct Param {
    Dir dir = Dir::In;
    Kind kind = Kind::Int;
    std::string name;
    PAVO_type_enum_s* enumeration = nullptr;
    PAVO_type_class_s* cls = nullptr;
    // Inputs, by value.
    bool is_null = false;
    long long i = 0;
    double d = 0;
    std::string s;
    void* ptr = nullptr;
    std::vector<long long> ints;
    std::vector<double> doubles;
    std::vector<std::string> strings;
    std::vector<bool> string_null;
    // Outputs: where they go.
    void* location = nullptr;
};

struct PendingCall {
    PAVO_type_class_s* cls = nullptr;
    std::string method;
    int property = 0;  // 0 a method, 1 get, 2 set
    std::string script_name;
    bool implicit_this = false;
    void* self = nullptr;
    bool destroy = false;
    std::vector<Param> params;
};

struct JournalState {
    std::mutex mutex;
    std::vector<PendingCall> stack;
    std::map<void*, std::string> object_names;
    std::map<std::string, int> counters;
    std::unique_ptr<std::ofstream> file;
    bool capture = false;
    std::vector<std::string> captured;
    bool pass_on = false;
};

JournalState& js() {
    static JournalState* s = new JournalState;
    return *s;
}

PendingCall* current() {
    auto& s = js();
    return s.stack.empty() ? nullptr : &s.stack.back();
}

Param& add(Dir dir, Kind kind, const char* name) {
    static Param dummy;
    PendingCall* c = current();
    if (!c) {
        dummy = Param{};
        return dummy;
    }
    c->params.emplace_back();
    Param& p = c->params.back();
    p.dir = dir;
    p.kind = kind;
    p.name = name ? name : "";
    return p;
}

std::string new_variable(const std::string& base) {
    std::string b = base.empty() ? std::string("value") : base;
    int n = ++js().counters[b];
    return b + std::to_string(n);
}

std::string short_name(const PAVO_type_class_s* cls) {
    std::string p = cls ? cls->path : std::string("object");
    auto dot = p.rfind('.');
    std::string n = dot == std::string::npos ? p : p.substr(dot + 1);
    if (!n.empty()) n[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(n[0])));
    return n;
}

std::string enum_text(const PAVO_type_enum_s* e, long long v) {
    if (e) {
        if (const char* m = e->MemberName(static_cast<int>(v))) return e->path + "." + m;
    }
    return std::to_string(v);
}

std::string input_text(const Param& p) {
    switch (p.kind) {
    case Kind::Int: return std::to_string(p.i);
    case Kind::Double: return FormatDouble(p.d);
    case Kind::Logical: return p.i ? "true" : "false";
    case Kind::String: return p.is_null ? "null" : QuoteString(p.s.c_str());
    case Kind::Enum: return enum_text(p.enumeration, p.i);
    case Kind::Ptr: return p.ptr ? ObjectVariable(p.ptr, p.cls) : "null";
    default: break;
    }
    if (p.is_null) return "null";
    std::string out = "[";
    std::size_t n = p.kind == Kind::DoubleArray ? p.doubles.size()
                    : p.kind == Kind::StringArray ? p.strings.size()
                                                  : p.ints.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (k) out += ", ";
        if (p.kind == Kind::DoubleArray) out += FormatDouble(p.doubles[k]);
        else if (p.kind == Kind::StringArray) out += p.string_null[k] ? "null" : QuoteString(p.strings[k].c_str());
        else if (p.kind == Kind::EnumArray) out += enum_text(p.enumeration, p.ints[k]);
        else out += std::to_string(p.ints[k]);
    }
    return out + "]";
}

// The element count of an input array as the journal keeps it: a present
// array with a negative count is kept as one element.
int kept_count(int count, const void* values) {
    if (!values) return 0;
    return count < 0 ? 1 : count;
}

}  // namespace

std::string FormatDouble(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    std::string s = buf;
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

std::string QuoteString(const char* text) {
    std::string out = "\"";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        switch (*p) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (*p < 0x20 || *p == 0x7f) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", *p);
                out += buf;
            } else {
                out += static_cast<char>(*p);
            }
        }
    }
    return out + "\"";
}

std::size_t OpenCallDepth() {
    std::lock_guard lock(js().mutex);
    return js().stack.size();
}

void DropCallsAbove(std::size_t depth) {
    std::lock_guard lock(js().mutex);
    if (js().stack.size() > depth) js().stack.resize(depth);
}

std::string ObjectVariable(void* object, PAVO_type_class_s* cls) {
    auto& names = js().object_names;
    auto it = names.find(object);
    if (it != names.end()) return it->second;
    // An object that no journalled call made: named here, so that the lines
    // stay readable; a replay cannot find it unless a host names it.
    std::string n = new_variable(short_name(cls));
    names[object] = n;
    return n;
}

void BindObjectVariable(void* object, const std::string& name) {
    std::lock_guard lock(js().mutex);
    js().object_names[object] = name;
}

void ForgetObject(void* object) {
    std::lock_guard lock(js().mutex);
    js().object_names.erase(object);
}

void ResetVariables() {
    std::lock_guard lock(js().mutex);
    js().object_names.clear();
    js().counters.clear();
}

void WriteJournalLine(const std::string& line) {
    auto& s = js();
    if (s.file) {
        *s.file << line << '\n';
        s.file->flush();
    }
    if (s.capture) s.captured.push_back(line);
}

}  // namespace pavo::detail

using namespace pavo::detail;

namespace {

std::string build_line(PendingCall& c, int status) {
    std::string target;
    std::string comment;
    if (c.implicit_this) {
        target = c.cls ? c.cls->path : std::string("?");
    } else if (c.self) {
        target = ObjectVariable(c.self, c.cls);
    } else {
        target = "null";
        comment = "on null " + (c.cls ? c.cls->path : std::string("?"));
    }
    // Output variables, in journal order.
    std::vector<std::string> out_names;
    std::vector<std::string> args;
    for (Param& p : c.params) {
        if (p.dir == Dir::In) {
            args.push_back(input_text(p));
            continue;
        }
        std::string name = new_variable(p.name);
        out_names.push_back(name);
        if (p.dir == Dir::Out) args.push_back(name);
        // An object output takes its variable's name: after a success, and
        // after a failure when the call put a new object there.
        if (p.kind == Kind::Ptr && p.location) {
            void* obj = *static_cast<void**>(p.location);
            if (obj && (status == 0 || obj != p.ptr)) js().object_names[obj] = name;
        }
    }
    std::string line;
    if (out_names.size() == 1) line = "var " + out_names[0] + " = ";
    else if (out_names.size() > 1) {
        line = "var [";
        for (std::size_t k = 0; k < out_names.size(); ++k) line += (k ? ", " : "") + out_names[k];
        line += "] = ";
    }
    std::string name = c.script_name.empty() ? c.method : c.script_name;
    line += target + "." + name;
    if (c.property == 2) {
        line += " = " + (args.empty() ? std::string("null") : args[0]);
    } else if (c.property == 0) {
        line += "(";
        for (std::size_t k = 0; k < args.size(); ++k) line += (k ? ", " : "") + args[k];
        line += ")";
    }
    line += ";";
    if (status != 0) comment += (comment.empty() ? "" : "; ") + std::string("status ") + std::to_string(status);
    if (!comment.empty()) line += " // " + comment;
    return line;
}

void start(PAVO_type_class_p cls, const char* method, int property) {
    std::lock_guard lock(js().mutex);
    PendingCall c;
    c.cls = cls;
    c.method = method ? method : "";
    c.property = property;
    js().stack.push_back(std::move(c));
}

}  // namespace

extern "C" {

void PAVO_start_call(PAVO_type_class_p cls, const char* method, PAVO_replay_fn) { start(cls, method, 0); }

void PAVO_start_property_call(PAVO_type_class_p cls, PAVO_method_type_t type, const char* property,
                              PAVO_replay_fn) {
    start(cls, property, type == PAVO_method_type_get ? 1 : 2);
}

void PAVO_set_javascript_method(const char* name) {
    std::lock_guard lock(js().mutex);
    if (PendingCall* c = current()) c->script_name = name ? name : "";
}

void PAVO_set_java_method_attributes(const char*, const char*) {}

void PAVO_this_implicit(void) {
    std::lock_guard lock(js().mutex);
    if (PendingCall* c = current()) c->implicit_this = true;
}

void PAVO_this_ptr(void* object) {
    std::lock_guard lock(js().mutex);
    if (PendingCall* c = current()) c->self = object;
}

void PAVO_destroy_ptr(void*) {
    std::lock_guard lock(js().mutex);
    if (PendingCall* c = current()) c->destroy = true;
}

void PAVO_in_int(const int* value, const char* name) {
    std::lock_guard lock(js().mutex);
    add(Dir::In, Kind::Int, name).i = value ? *value : 0;
}

void PAVO_in_double(const double* value, PAVO_ParameterAttribute, const char* name) {
    std::lock_guard lock(js().mutex);
    add(Dir::In, Kind::Double, name).d = value ? *value : 0.0;
}

void PAVO_in_logical(const bool* value, const char* name) {
    std::lock_guard lock(js().mutex);
    add(Dir::In, Kind::Logical, name).i = value && *value;
}

void PAVO_in_string(const char* text, const char* name) {
    std::lock_guard lock(js().mutex);
    Param& p = add(Dir::In, Kind::String, name);
    p.is_null = !text;
    if (text) p.s = text;
}

void PAVO_in_enum(PAVO_type_enum_p enumeration, const int* value, const char* name) {
    std::lock_guard lock(js().mutex);
    Param& p = add(Dir::In, Kind::Enum, name);
    p.enumeration = enumeration;
    p.i = value ? *value : 0;
}

void PAVO_in_ptr(PAVO_type_class_p cls, void* const* object, const char* name) {
    std::lock_guard lock(js().mutex);
    Param& p = add(Dir::In, Kind::Ptr, name);
    p.cls = cls;
    p.ptr = object ? *object : nullptr;
}

void PAVO_in_int_array(int count, const int* values, const char* name) {
    std::lock_guard lock(js().mutex);
    Param& p = add(Dir::In, Kind::IntArray, name);
    p.is_null = !values;
    for (int k = 0; k < kept_count(count, values); ++k) p.ints.push_back(values[k]);
}

void PAVO_in_double_array(int count, const double* values, const char* name) {
    std::lock_guard lock(js().mutex);
    Param& p = add(Dir::In, Kind::DoubleArray, name);
    p.is_null = !values;
    for (int k = 0; k < kept_count(count, values); ++k) p.doubles.push_back(values[k]);
}

void PAVO_in_string_array(int count, const char* const* values, const char* name) {
    std::lock_guard lock(js().mutex);
    Param& p = add(Dir::In, Kind::StringArray, name);
    p.is_null = !values;
    for (int k = 0; k < kept_count(count, values); ++k) {
        p.strings.push_back(values[k] ? values[k] : "");
        p.string_null.push_back(!values[k]);
    }
}

void PAVO_in_enum_array(PAVO_type_enum_p enumeration, int count, const int* values, const char* name) {
    std::lock_guard lock(js().mutex);
    Param& p = add(Dir::In, Kind::EnumArray, name);
    p.enumeration = enumeration;
    p.is_null = !values;
    for (int k = 0; k < kept_count(count, values); ++k) p.ints.push_back(values[k]);
}

#define PAVO_OUTPUT_(fn, dir, kind, type)                  \
    void fn(type value, const char* name) {                 \
        std::lock_guard lock(js().mutex);                   \
        add(dir, kind, name).location = value;              \
    }
PAVO_OUTPUT_(PAVO_out_int, Dir::Out, Kind::Int, int*)
PAVO_OUTPUT_(PAVO_out_double, Dir::Out, Kind::Double, double*)
PAVO_OUTPUT_(PAVO_result_int, Dir::Result, Kind::Int, int*)
PAVO_OUTPUT_(PAVO_result_double, Dir::Result, Kind::Double, double*)
PAVO_OUTPUT_(PAVO_result_string, Dir::Result, Kind::String, char**)
#undef PAVO_OUTPUT_

void PAVO_out_enum(PAVO_type_enum_p enumeration, int* value, const char* name) {
    std::lock_guard lock(js().mutex);
    Param& p = add(Dir::Out, Kind::Enum, name);
    p.enumeration = enumeration;
    p.location = value;
}

void PAVO_result_enum(PAVO_type_enum_p enumeration, int* value, const char* name) {
    std::lock_guard lock(js().mutex);
    Param& p = add(Dir::Result, Kind::Enum, name);
    p.enumeration = enumeration;
    p.location = value;
}

// An object output keeps what its location held at the start, to tell a new
// object from the one the caller had there.
void PAVO_out_ptr(PAVO_type_class_p cls, void** object, const char* name) {
    std::lock_guard lock(js().mutex);
    Param& p = add(Dir::Out, Kind::Ptr, name);
    p.cls = cls;
    p.location = object;
    p.ptr = object ? *object : nullptr;
}

void PAVO_result_ptr(PAVO_type_class_p cls, void** object, const char* name) {
    std::lock_guard lock(js().mutex);
    Param& p = add(Dir::Result, Kind::Ptr, name);
    p.cls = cls;
    p.location = object;
    p.ptr = object ? *object : nullptr;
}

void PAVO_out_double_array(int*, double** values, const char* name) {
    std::lock_guard lock(js().mutex);
    add(Dir::Out, Kind::DoubleArray, name).location = values;
}

void PAVO_result_int_array(int*, int** values, const char* name) {
    std::lock_guard lock(js().mutex);
    add(Dir::Result, Kind::IntArray, name).location = values;
}

void PAVO_result_double_array(int*, double** values, const char* name) {
    std::lock_guard lock(js().mutex);
    add(Dir::Result, Kind::DoubleArray, name).location = values;
}

void PAVO_end_of_arguments(void) {}

void PAVO_end_call(int status) {
    std::string line;
    {
        std::lock_guard lock(js().mutex);
        auto& s = js();
        if (s.stack.empty()) return;
        PendingCall c = std::move(s.stack.back());
        s.stack.pop_back();
        if (!s.stack.empty()) return;  // inside another journalled call
        line = build_line(c, status);
        if (c.destroy && c.self) s.object_names.erase(c.self);
        WriteJournalLine(line);
    }
}

bool PAVO_had_exception(int) {
    std::lock_guard lock(js().mutex);
    if (!js().pass_on) return false;
    // The exception goes on to the caller: the call under way is dropped.
    if (!js().stack.empty()) js().stack.pop_back();
    return true;
}

int PAVO_run_disposer(PAVO_dispose_fn dispose, void* object) { return dispose ? dispose(object) : 0; }

int PAVO_set_journal_file(const char* path) {
    std::lock_guard lock(js().mutex);
    js().file.reset();
    if (!path) return 0;
    auto f = std::make_unique<std::ofstream>(path, std::ios::app);
    if (!*f) return KESTRA_ERR_OPEN_FAILED;
    js().file = std::move(f);
    return 0;
}

}  // extern "C"

namespace pavo::testing {

void CaptureJournal(bool on) {
    std::lock_guard lock(js().mutex);
    js().capture = on;
}

std::vector<std::string> JournalLines() {
    std::lock_guard lock(js().mutex);
    return js().captured;
}

void ClearJournal() {
    std::lock_guard lock(js().mutex);
    js().captured.clear();
}

std::string JournalText() {
    std::string out;
    for (auto& l : JournalLines()) out += l + "\n";
    return out;
}

void SetPassOnExceptions(bool on) {
    std::lock_guard lock(js().mutex);
    js().pass_on = on;
}

int OpenCallCount() { return static_cast<int>(pavo::detail::OpenCallDepth()); }

}  // namespace pavo::testing
