// Helpers of the universal-file library's tests: scratch files, reading a
// file into a model, running the reference scripts with /usr/bin/python3.
#pragma once
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "wrena/wrena.h"

namespace wrena_test {

inline std::string ScratchDir() {
    const char* env = std::getenv("TML_TEST_TMP");
    std::string dir = env && *env ? env : "/tmp";
    ::mkdir(dir.c_str(), 0755);
    dir += "/wrena";
    ::mkdir(dir.c_str(), 0755);
    return dir;
}

inline std::string ScratchFile(const std::string& name) {
    return ScratchDir() + "/" + std::to_string(::getpid()) + "_" + name;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

struct Read {
    int status = 0;
    std::string message;
    std::unique_ptr<Velk::CaeFem::IUnvModel> model;
};

inline Read ReadUnv(const std::string& path) {
    Velk::CaeFem::UnvReader reader(path.c_str());
    Read r;
    r.model.reset(Velk::CaeFem::UnvModelFactory::Get(reader));
    r.status = reader.Status();
    r.message = reader.Message();
    return r;
}

inline Read ReadBytes(const std::string& name, const std::string& bytes) {
    const std::string path = ScratchFile(name);
    WriteFile(path, bytes);
    Read r = ReadUnv(path);
    std::remove(path.c_str());
    return r;
}

// A real field as printf makes it: "%.*E" with the decimals given, fewer
// while the text would leave no blank in front of it, right-justified in
// `width` columns (the writer's fields, independently made).
inline void AppendPrintfField(std::string& out, double v, int width, int decimals) {
    char buf[64];
    int n = 0;
    for (int d = decimals; d >= 0; --d) {
        n = std::snprintf(buf, sizeof buf, "%.*E", d, v);
        if (n < width) break;
    }
    out.append(static_cast<std::size_t>(width - n), ' ');
    out.append(buf, static_cast<std::size_t>(n));
}

inline const char* Python() { return "/usr/bin/python3"; }
inline bool HavePython() { return ::access(Python(), X_OK) == 0; }

// Runs a command; gives its standard output and sets the exit status.
inline std::string Run(const std::string& command, int& exit_status) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) {
        exit_status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = ::pclose(p);
    exit_status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

inline std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : line) {
        if (c == '\t') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    parts.push_back(cur);
    return parts;
}

}  // namespace wrena_test
