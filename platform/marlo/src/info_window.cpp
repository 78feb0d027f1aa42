#include "marlo/info_window.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "marlo/testing.h"
#include "marlo_internal.h"

namespace {

struct InfoState {
    std::mutex mutex;
    std::vector<std::string> lines;  // closed lines not shown yet
    std::string open_line;
    bool capture = false;
    std::string captured;
    int flushes = 0;
    FILE* file = nullptr;
    MARLO_info_sink_fn fn = nullptr;
    void* client = nullptr;
};

InfoState& st() {
    static auto* s = new InfoState;
    return *s;
}

}  // namespace

namespace Velk::Atrium {

std::shared_ptr<InfoTextPlace> InfoDocument::AddText(const Velk::UString& text) {
    InfoState& s = st();
    std::lock_guard lock(s.mutex);
    auto place = std::make_shared<InfoTextPlace>();
    place->line = s.lines.size();
    place->column = Velk::UString(s.open_line).length();
    s.open_line += text.str();
    return place;
}

void InfoDocument::AddLineEnd() {
    InfoState& s = st();
    std::lock_guard lock(s.mutex);
    s.lines.push_back(std::move(s.open_line));
    s.open_line.clear();
}

std::shared_ptr<InfoDocument> InfoWindow::GetDocument() {
    static const auto document = std::make_shared<InfoDocument>();
    return document;
}

void InfoWindow::Flush(int) {
    InfoState& s = st();
    std::lock_guard lock(s.mutex);
    ++s.flushes;
    std::string text;
    for (const std::string& line : s.lines) text += line + "\n";
    s.lines.clear();
    if (text.empty()) return;
    if (s.capture) {
        s.captured += text;
    } else if (s.fn) {
        s.fn(text.c_str(), s.client);
    } else {
        FILE* f = s.file ? s.file : stdout;
        std::fputs(text.c_str(), f);
        std::fflush(f);
    }
}

}  // namespace Velk::Atrium

extern "C" {

int MARLO_set_info_file(const char* path) {
    InfoState& s = st();
    std::lock_guard lock(s.mutex);
    if (s.file) { std::fclose(s.file); s.file = nullptr; }
    if (!path) return 0;
    s.file = std::fopen(path, "a");
    return s.file ? 0 : 1;
}

void MARLO_set_info_function(MARLO_info_sink_fn fn, void* client) {
    InfoState& s = st();
    std::lock_guard lock(s.mutex);
    s.fn = fn;
    s.client = client;
}

}  // extern "C"

namespace marlo::detail {

void SetInfoCapture(bool on) {
    std::lock_guard lock(st().mutex);
    st().capture = on;
}

void ClearInfo() {
    InfoState& s = st();
    std::lock_guard lock(s.mutex);
    s.captured.clear();
    s.lines.clear();
    s.open_line.clear();
    s.flushes = 0;
}

}  // namespace marlo::detail

namespace marlo::testing {

std::string InfoText() {
    std::lock_guard lock(st().mutex);
    return st().captured;
}

std::vector<std::string> InfoLines() {
    const std::string text = InfoText();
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

int InfoFlushCalls() {
    std::lock_guard lock(st().mutex);
    return st().flushes;
}

}  // namespace marlo::testing
