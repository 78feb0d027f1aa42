// The automatic-test output: objects printed by their classes' print
// functions as indented text lines, to standard output, a file, a function
// or the test capture.
#include <cstdio>
#include <fstream>
#include <set>

#include "pavo/testing.h"
#include "state.h"

using namespace pavo::detail;

int Velk::PAVO::Autotest::m_objectDetails = 1;
int Velk::PAVO::Autotest::m_subobjectNesting = 0;

namespace {

struct PrintState {
    std::mutex mutex;
    int depth = 0;
    std::unique_ptr<std::ofstream> file;
    PAVO_text_sink_fn fn = nullptr;
    void* client = nullptr;
    bool capture = false;
    std::vector<std::string> captured;
    std::set<std::string> disabled;
    std::map<std::string, void (*)(void*, const char*)> custom;
};

PrintState& ps() {
    static PrintState* s = new PrintState;
    return *s;
}

void emit(const std::string& text) {
    auto& s = ps();
    std::string line = std::string(static_cast<std::size_t>(2 * s.depth), ' ') + text;
    if (s.capture) s.captured.push_back(line);
    if (s.fn) s.fn(line.c_str(), s.client);
    if (s.file) *s.file << line << '\n';
    if (!s.capture && !s.fn && !s.file) std::printf("%s\n", line.c_str());
}

void open_block(const std::string& text) {
    std::lock_guard lock(ps().mutex);
    emit(text + " {");
    ++ps().depth;
}

void close_block() {
    std::lock_guard lock(ps().mutex);
    if (ps().depth > 0) --ps().depth;
    emit("}");
}

void line(const std::string& text) {
    std::lock_guard lock(ps().mutex);
    emit(text);
}

std::string param(const char* name, PAVO_test_print_type_t type) {
    return std::string(name ? name : "?") + (type == 1 ? " (output)" : "") + " = ";
}

}  // namespace

bool Velk::PAVO::Autotest::APIPrintEnabled(const char* path) {
    std::lock_guard lock(ps().mutex);
    return !ps().disabled.count(path ? path : "");
}

extern "C" {

int PAVO_set_test_output_file(const char* path) {
    std::lock_guard lock(ps().mutex);
    ps().file.reset();
    if (!path) return 0;
    auto f = std::make_unique<std::ofstream>(path, std::ios::app);
    if (!*f) return 1020002;
    ps().file = std::move(f);
    return 0;
}

void PAVO_set_test_output_function(PAVO_text_sink_fn fn, void* client_data) {
    std::lock_guard lock(ps().mutex);
    ps().fn = fn;
    ps().client = client_data;
}

bool PAVO_test_is_printing(void) {
    std::lock_guard lock(ps().mutex);
    return ps().capture || ps().fn || ps().file;
}

void PAVO_test_print_object(const char* path, void* object_reference, const char* name) {
    PAVO_type_class_s* c = FindClass(path ? path : "");
    if (!c) return;
    Velk::PAVO::FileInitializer::Initialize(path);
    if (c->print) c->print(object_reference, name, 0);
}

void PAVO_test_print_ptr_start(void* object, const char* short_name, const char* name, int) {
    open_block(std::string(short_name ? short_name : "object") + " " + (name ? name : "") +
               (object ? "" : " (null)"));
}

void PAVO_test_print_tag_start(std::uint32_t tag, const char* name, int) {
    open_block(std::string("tag ") + std::to_string(tag) + " " + (name ? name : ""));
}

void PAVO_test_print_ptr_end(void) { close_block(); }

void PAVO_test_print_subobjects_of_object(void*, const char* name, int) {
    line(std::string("subobjects of ") + (name ? name : "?"));
}

void PAVO_test_print_tag_of_class(std::uint32_t tag, const char* path, const char*, int) {
    line(std::string(path ? path : "?") + " tag " + std::to_string(tag));
}

void PAVO_test_print_call_custom_print_fn(void* object_reference, const char* name, const char* path) {
    void (*fn)(void*, const char*) = nullptr;
    {
        std::lock_guard lock(ps().mutex);
        auto it = ps().custom.find(path ? path : "");
        if (it != ps().custom.end()) fn = it->second;
    }
    if (fn) fn(object_reference, name);
}

void PAVO_test_print_method_start(const char* method) { open_block(method ? method : "?"); }
void PAVO_test_print_method_end(const char*) { close_block(); }
void PAVO_test_print_error(const char*, int status) { line("error " + std::to_string(status)); }

void PAVO_test_print_param_int(int value, const char* name, PAVO_test_print_type_t type) {
    line(param(name, type) + std::to_string(value));
}

void PAVO_test_print_param_double(double value, const char* name, PAVO_test_print_type_t type) {
    line(param(name, type) + FormatDouble(value));
}

void PAVO_test_print_param_string(const char* value, const char* name, PAVO_test_print_type_t type) {
    line(param(name, type) + (value ? QuoteString(value) : std::string("null")));
}

void PAVO_test_print_param_enum(const char* member, const char* name, PAVO_test_print_type_t type) {
    line(param(name, type) + (member ? member : "?"));
}

void PAVO_test_print_param_invalid_enum(int value, const char* name, PAVO_test_print_type_t type) {
    line(param(name, type) + "invalid " + std::to_string(value));
}

void PAVO_test_print_param_double_array(const double* values, int count, const char* name,
                                        PAVO_test_print_type_t type, const char* tolerance, bool) {
    std::string text = param(name, type) + "[";
    for (int k = 0; values && k < count; ++k) text += (k ? ", " : "") + FormatDouble(values[k]);
    text += "] (" + std::to_string(count < 0 ? 0 : count) + " values, tolerance " +
            (tolerance ? tolerance : "0") + ")";
    line(text);
}

void PAVO_test_print_param_object_ptr(void* object, const char* name, const char* path,
                                      PAVO_test_print_type_t type) {
    if (!object) {
        line(param(name, type) + "null");
        return;
    }
    if (path) Velk::PAVO::FileInitializer::Initialize(path);
    PAVO_type_class_s* c = FindClass(path ? path : "");
    if (c && c->print) {
        c->print(&object, name, 0);
    } else {
        line(param(name, type) + (path ? path : "?") + " object");
    }
}

void PAVO_test_print_param_ptr(void* object, const char* name, const char* path, PAVO_test_print_type_t type) {
    line(param(name, type) + (object ? std::string(path ? path : "?") + " object" : std::string("null")));
}

void PAVO_test_print_struct_start(const char* name, PAVO_test_print_type_t) { open_block(name ? name : "?"); }
void PAVO_test_print_struct_end(const char*, PAVO_test_print_type_t) { close_block(); }

}  // extern "C"

namespace pavo::testing {

void CaptureTestPrint(bool on) {
    std::lock_guard lock(ps().mutex);
    ps().capture = on;
}

std::vector<std::string> TestPrintLines() {
    std::lock_guard lock(ps().mutex);
    return ps().captured;
}

void ClearTestPrint() {
    std::lock_guard lock(ps().mutex);
    ps().captured.clear();
    ps().depth = 0;
}

void SetAPIPrintEnabled(const std::string& class_path, bool on) {
    std::lock_guard lock(ps().mutex);
    if (on) ps().disabled.erase(class_path);
    else ps().disabled.insert(class_path);
}

void SetCustomPrint(const std::string& class_path, void (*fn)(void*, const char*)) {
    std::lock_guard lock(ps().mutex);
    if (fn) ps().custom[class_path] = fn;
    else ps().custom.erase(class_path);
}

}  // namespace pavo::testing
