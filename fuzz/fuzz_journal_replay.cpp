// libFuzzer harness of the journal replay: each input is a journal text,
// replayed line by line against the automation classes. Lines that do not
// fit their method must be refused; nothing may crash, read or write out of
// bounds, or leak.
//
// Each input runs in an empty scratch folder of this process under the
// temporary folder, and inputs whose texts hold '/' or '\' (also written as
// an escape) are skipped, so every file a line names lies in that folder.
// After each input the objects that the replay handed out are ended, the
// variables and the journal's names forgotten and the folder emptied.
// Numbers are clamped (integers to 256, other values to 1/256..256 in size,
// 0 kept) so that the sizes of signals, grids and records stay within the
// memory and time limits.
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pavo/testing.h"
#include "tmlutil/tml_math_rec_names.h"

namespace {

constexpr size_t kMaxInput = 8192;
constexpr double kMaxInteger = 256;
constexpr double kMaxValue = 256, kMinValue = 1.0 / 256;

const std::filesystem::path& ScratchFolder() {
    static const std::filesystem::path folder = [] {
        const char* dir = std::getenv("TMPDIR");
        std::filesystem::path f = std::filesystem::path(dir && *dir ? dir : "/tmp") /
                                  ("tml_fuzz_replay_" + std::to_string(::getpid()));
        std::filesystem::remove_all(f);
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

bool NumberStart(const std::string& s, size_t i) {
    if (i > 0 && (std::isalnum(static_cast<unsigned char>(s[i - 1])) || s[i - 1] == '_' || s[i - 1] == '.'))
        return false;
    if (std::isdigit(static_cast<unsigned char>(s[i]))) return true;
    return s[i] == '-' && i + 1 < s.size() && (std::isdigit(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '.');
}

// The journal text to replay, numbers clamped; false when a text holds '/'
// or '\'. Texts and comments are copied as they are.
bool Prepare(const std::string& in, std::string& out) {
    out.clear();
    bool in_text = false, in_comment = false;
    for (size_t i = 0; i < in.size();) {
        const char c = in[i];
        if (c == '\n') {
            in_text = in_comment = false;
            out += in[i++];
            continue;
        }
        if (in_comment) {
            out += in[i++];
            continue;
        }
        if (in_text) {
            if (c == '/') return false;
            if (c == '"') in_text = false;
            if (c == '\\' && i + 1 < in.size()) {
                // The character an escape stands for, read as the replay
                // reads it.
                const char e = in[i + 1];
                char meant = e;
                if (e == 'u') meant = static_cast<char>(std::strtol(in.substr(i + 2, 4).c_str(), nullptr, 16));
                if (meant == '/' || meant == '\\') return false;
                out += in.substr(i, 2);
                i += 2;
                continue;
            }
            out += in[i++];
            continue;
        }
        if (c == '"') {
            in_text = true;
            out += in[i++];
            continue;
        }
        if (c == '/' && i + 1 < in.size() && in[i + 1] == '/') {
            in_comment = true;
            out += in[i++];
            continue;
        }
        if (!NumberStart(in, i)) {
            out += in[i++];
            continue;
        }
        size_t end = i + 1;
        while (end < in.size() && (std::isalnum(static_cast<unsigned char>(in[end])) || in[end] == '.' ||
                                   ((in[end] == '-' || in[end] == '+') && (in[end - 1] == 'e' || in[end - 1] == 'E'))))
            ++end;
        const std::string token = in.substr(i, end - i);
        const bool integer = token.find_first_of(".eE") == std::string::npos;
        char* stop = nullptr;
        double v = std::strtod(token.c_str(), &stop);
        if (*stop || !std::isfinite(v)) {
            out += token;  // not a number the replay reads: refused there
        } else if (integer) {
            out += std::to_string(static_cast<long long>(std::fmax(-kMaxInteger, std::fmin(kMaxInteger, v))));
        } else {
            const double size = std::fabs(v);
            if (size > kMaxValue) v = std::copysign(kMaxValue, v);
            else if (size > 0 && size < kMinValue) v = std::copysign(kMinValue, v);
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.17g", v);
            out += buf;
            if (std::string(buf).find_first_of(".eE") == std::string::npos) out += ".0";
        }
        i = end;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    std::string text;
    if (!Prepare(std::string(reinterpret_cast<const char*>(data), size), text)) return 0;
    const std::filesystem::path& folder = ScratchFolder();
    // The fuzzer names its inputs relative to its own working folder.
    const std::filesystem::path caller = std::filesystem::current_path();
    std::filesystem::current_path(folder);

    pavo::testing::ResetVariables();
    pavo::testing::ReplayText(text);
    pavo::testing::EndReplayedObjects();
    Velk::CaeUtils::Tml::MathOperRecNameUtils::ReleaseAfuRecordNames();
    std::filesystem::current_path(caller);

    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(entry.path(), ec);
    }
    return 0;
}
