#include "kestra/error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "kestra/memory.h"
#include "kestra/testing.h"
#include "state.h"

namespace {

struct Module {
    int count;
    Velk::Error::ErrorRegistrant::MessageCallback callback;
    void* user_data;
};

std::map<int, Module>& modules() {
    static auto* m = new std::map<int, Module>;
    return *m;
}

struct LogSink {
    FILE* file = nullptr;
    KESTRA_text_sink_fn fn = nullptr;
    void* client = nullptr;
};

LogSink& sink() {
    static LogSink s;
    return s;
}

const char* own_text(int code) {
    switch (code) {
        case KESTRA_ERR_NO_MEMORY: return "Out of memory.";
        case KESTRA_ERR_STD_EXCEPTION: return "Unexpected internal error.";
        case KESTRA_ERR_FILE_NOT_FOUND: return "The file does not exist.";
        case KESTRA_ERR_OPEN_FAILED: return "The file could not be opened.";
        case KESTRA_ERR_READ_FAILED: return "The file could not be read.";
        case KESTRA_ERR_WRITE_FAILED: return "The file could not be written.";
        case KESTRA_ERR_NO_FILE_NAME: return "No file name was given.";
        case KESTRA_ERR_NO_DIRECTORY: return "No directory name was given.";
        case KESTRA_ERR_END_OF_FILE: return "The end of the file was reached.";
        case KESTRA_ERR_BAD_HANDLE: return "The file handle is not valid.";
        case KESTRA_ERR_FILE_EXISTS: return "The file exists already.";
        case KESTRA_ERR_BAD_ARGUMENT: return "An argument is not valid.";
        case KESTRA_ERR_CLOSE_FAILED: return "The file could not be closed.";
        case KESTRA_ERR_SEEK_FAILED: return "The position could not be set.";
        case KESTRA_ERR_NO_DIR_TO_CHECK: return "There is no directory to check.";
        case KESTRA_ERR_CREATE_DIR_FAILED: return "The directory could not be created.";
        case KESTRA_ERR_NOT_WRITABLE: return "The file or directory may not be written.";
        default: return nullptr;
    }
}

void write_log(const char* text) {
    auto& st = kestra::detail::state();
    std::lock_guard lock(st.mutex);
    if (st.capture_error_log) {
        st.error_log.emplace_back(text);
        return;
    }
    LogSink& s = sink();
    if (s.fn) {
        s.fn(text, s.client);
    } else {
        FILE* f = s.file ? s.file : stderr;
        std::fputs(text, f);
        std::fflush(f);
    }
}

}  // namespace

extern "C" {

void ERROR_raise(const char* file, int line, int code) {
    Velk::Error::Exception e(code);
    if (file) e.AddLocation(file, line);
    throw e;
}

void ERROR_note(const char* file, int line, const char* format, ...) {
    if (!format) return;
    va_list args;
    va_start(args, format);
    char* msg = SM_vsprintf(format, args);
    va_end(args);
    char* text = SM_sprintf("+++ Note in line %d of %s: %s\n", line, file ? file : "?", msg ? msg : "");
    write_log(text);
    SM_free(text);
    SM_free(msg);
}

const char* ERROR_decode(int code) {
    if (const char* t = own_text(code)) return t;
    Module m{};
    {
        std::lock_guard lock(kestra::detail::state().mutex);
        auto& mods = modules();
        auto it = mods.upper_bound(code);
        if (it == mods.begin()) return nullptr;
        --it;
        if (code >= it->first + it->second.count) return nullptr;
        m = it->second;
    }
    return m.callback ? m.callback(code, m.user_data) : nullptr;
}

void ERROR_lprintf(const char* format, ...) {
    if (!format) return;
    va_list args;
    va_start(args, format);
    char* text = SM_vsprintf(format, args);
    va_end(args);
    write_log(text);
    SM_free(text);
}

int KESTRA_set_error_log_file(const char* path) {
    std::lock_guard lock(kestra::detail::state().mutex);
    LogSink& s = sink();
    if (s.file) { std::fclose(s.file); s.file = nullptr; }
    if (!path) return 0;
    s.file = std::fopen(path, "a");
    return s.file ? 0 : KESTRA_ERR_OPEN_FAILED;
}

void KESTRA_set_error_log_function(KESTRA_text_sink_fn fn, void* client_data) {
    std::lock_guard lock(kestra::detail::state().mutex);
    sink().fn = fn;
    sink().client = client_data;
}

}  // extern "C"

namespace Velk::Error {

Exception::Exception(int code, std::string detail) : code_(code), detail_(std::move(detail)) {}

namespace {
struct LastLocation {
    std::mutex mutex;
    std::string file;
    int line = 0;
};
LastLocation& last_location() {
    static LastLocation last;
    return last;
}
}  // namespace

void Exception::AddLocation(const char* file, int line) {
    locations_.emplace_back(file ? file : "?", line);
    // Kept for the tests; a failure to keep it changes nothing here.
    try {
        LastLocation& last = last_location();
        std::lock_guard lock(last.mutex);
        last.file = locations_.back().first;
        last.line = line;
    } catch (...) {
    }
}

void Exception::SetSource(const char* file, int line, int kind) {
    AddLocation(file, line);
    kind_ = kind;
}

void Exception::Rethrow() const { throw *this; }

void Exception::Handle() {
    handled_ = true;
    std::string where;
    for (auto& [file, line] : locations_) where += " at " + file + ":" + std::to_string(line);
    ERROR_lprintf("%s%s\n", what(), where.c_str());
}

void Exception::Close(int kind) {
    kind_ = kind;
    closed_ = true;
}

const char* Exception::what() const noexcept {
    try {
        const char* t = ERROR_decode(code_);
        what_ = "error " + std::to_string(code_);
        if (t) what_ += std::string(": ") + t;
        if (!detail_.empty()) what_ += " (" + detail_ + ")";
        return what_.c_str();
    } catch (...) {
        return "error";
    }
}

ErrorRegistrant::ErrorRegistrant(int base, int count, MessageCallback callback, void* user_data) : base_(base) {
    {
        std::lock_guard lock(kestra::detail::state().mutex);
        modules()[base] = Module{count, callback, user_data};
    }
    kestra::testing::RecordEvent("error module: " + std::to_string(base) + " " + std::to_string(count));
}

ErrorRegistrant::~ErrorRegistrant() {
    {
        std::lock_guard lock(kestra::detail::state().mutex);
        modules().erase(base_);
    }
    kestra::testing::RecordEvent("error module removed: " + std::to_string(base_));
}

namespace Severe {
Exception Convert(const std::exception& e, const char* file, int line) {
    Exception out(dynamic_cast<const std::bad_alloc*>(&e) ? KESTRA_ERR_NO_MEMORY : KESTRA_ERR_STD_EXCEPTION,
                  e.what());
    if (file) out.AddLocation(file, line);
    return out;
}
}  // namespace Severe

}  // namespace Velk::Error

namespace kestra::testing {
std::pair<std::string, int> LastExceptionLocation() {
    auto& last = Velk::Error::last_location();
    std::lock_guard lock(last.mutex);
    return {last.file, last.line};
}

void ClearLastExceptionLocation() {
    auto& last = Velk::Error::last_location();
    std::lock_guard lock(last.mutex);
    last.file.clear();
    last.line = 0;
}

std::vector<std::pair<int, int>> RegisteredErrorModules() {
    std::lock_guard lock(kestra::detail::state().mutex);
    std::vector<std::pair<int, int>> out;
    for (auto& [base, m] : modules()) out.emplace_back(base, m.count);
    return out;
}
}  // namespace kestra::testing
