#include "marlo/marlo.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "kestra/memory.h"
#include "marlo/testing.h"
#include "marlo_internal.h"

namespace {

struct Sink {
    FILE* file = nullptr;
    MARLO_text_sink_fn fn = nullptr;
    void* client = nullptr;
};

struct State {
    std::mutex mutex;
    bool open = false;
    bool device_closed = true;
    int open_calls = 0;
    bool capture = false;
    std::string listing;
    std::vector<marlo::testing::Dialog> dialogs;
    Sink listing_sink, dialog_sink;
};

State& st() {
    static auto* s = new State;
    return *s;
}

void emit(Sink& sink, FILE* fallback, const char* text) {
    if (sink.fn) {
        sink.fn(text, sink.client);
        return;
    }
    FILE* f = sink.file ? sink.file : fallback;
    std::fputs(text, f);
    std::fflush(f);
}

void write_listing(const char* text) {
    State& s = st();
    std::lock_guard lock(s.mutex);
    if (s.capture) s.listing += text;
    else emit(s.listing_sink, stdout, text);
}

int dialog(const char* kind, const char* title, const char* const* lines, int n) {
    State& s = st();
    marlo::testing::Dialog d{kind, title ? title : "", {}};
    for (int i = 0; lines && i < n; ++i) d.lines.emplace_back(lines[i] ? lines[i] : "");
    std::lock_guard lock(s.mutex);
    if (s.capture) {
        s.dialogs.push_back(std::move(d));
        return 0;
    }
    std::string text = d.title + ":";
    for (auto& l : d.lines) text += " " + l;
    text += "\n";
    emit(s.dialog_sink, stderr, text.c_str());
    return 0;
}

int set_file(Sink& sink, const char* path) {
    std::lock_guard lock(st().mutex);
    if (sink.file) { std::fclose(sink.file); sink.file = nullptr; }
    if (!path) return 0;
    sink.file = std::fopen(path, "a");
    return sink.file ? 0 : 1;
}

}  // namespace

extern "C" {

bool LISTUI_ask_ux_lwin_open(void) {
    std::lock_guard lock(st().mutex);
    return st().open;
}

bool BASE_LISTWIN_is_listdev_closed(void) {
    std::lock_guard lock(st().mutex);
    return st().device_closed;
}

int BASE_LISTWIN_open_device(void) {
    std::lock_guard lock(st().mutex);
    st().open = true;
    st().device_closed = false;
    ++st().open_calls;
    return 0;
}

int listUIprintf(const char* format, ...) {
    if (!format) return 0;
    va_list args;
    va_start(args, format);
    char* text = SM_vsprintf(format, args);
    va_end(args);
    int n = text ? static_cast<int>(std::strlen(text)) : 0;
    if (text) write_listing(text);
    SM_free(text);
    return n;
}

void base_ListWin_AddLine(const char* line) {
    std::string s = line ? line : "";
    s += "\n";
    write_listing(s.c_str());
}

int mtErrorDialog(const char* title, const char* const* lines, int n, bool, void*) {
    return dialog("error", title, lines, n);
}

int mtWarningDialog(const char* title, const char* const* lines, int n, bool, void*) {
    return dialog("warning", title, lines, n);
}

void VR_STRING_remove_lead_blanks(char* text) {
    if (!text) return;
    std::size_t i = 0;
    while (text[i] == ' ' || text[i] == '\t') ++i;
    if (i) std::memmove(text, text + i, std::strlen(text + i) + 1);
}

int MARLO_set_listing_file(const char* path) { return set_file(st().listing_sink, path); }
void MARLO_set_listing_function(MARLO_text_sink_fn fn, void* client) {
    std::lock_guard lock(st().mutex);
    st().listing_sink.fn = fn;
    st().listing_sink.client = client;
}
int MARLO_set_dialog_file(const char* path) { return set_file(st().dialog_sink, path); }
void MARLO_set_dialog_function(MARLO_text_sink_fn fn, void* client) {
    std::lock_guard lock(st().mutex);
    st().dialog_sink.fn = fn;
    st().dialog_sink.client = client;
}

}  // extern "C"

namespace marlo::testing {

void Capture(bool on) {
    {
        std::lock_guard lock(st().mutex);
        st().capture = on;
    }
    marlo::detail::SetInfoCapture(on);
}
std::string ListingText() {
    std::lock_guard lock(st().mutex);
    return st().listing;
}
std::vector<std::string> ListingLines() {
    std::string text = ListingText();
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t p = text.find('\n', start);
        if (p == std::string::npos) { out.push_back(text.substr(start)); break; }
        out.push_back(text.substr(start, p - start));
        start = p + 1;
    }
    return out;
}
std::vector<Dialog> Dialogs() {
    std::lock_guard lock(st().mutex);
    return st().dialogs;
}
void Clear() {
    {
        std::lock_guard lock(st().mutex);
        st().listing.clear();
        st().dialogs.clear();
    }
    marlo::detail::ClearInfo();
}
void SetListingWindow(bool open, bool device_closed) {
    std::lock_guard lock(st().mutex);
    st().open = open;
    st().device_closed = device_closed;
}
int OpenDeviceCalls() {
    std::lock_guard lock(st().mutex);
    return st().open_calls;
}

}  // namespace marlo::testing
