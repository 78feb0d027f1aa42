// Helpers of the DAC and RPC III tests: the files other tools wrote, the Python
// decoder, little decoders of file bytes that do not go through the code
// under test, and RAII holders of the C API structures.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/fixtures.h"
#include "csv_mat_test_support.h"
#include "tmlutil/tml_afu_dac.h"
#include "tmlutil/tml_afu_rpc.h"

namespace dac_rpc_test {

using csv_mat_test::ReadBytes;
using csv_mat_test::ScratchDir;
using csv_mat_test::TestData;
using csv_mat_test::WriteBytes;

// The files other tools wrote (tests/data/fixtures); a missing one fails.
inline std::string Fixture(const std::string& relative) { return testsupport::FixturePath(relative); }

inline const char* kPython = "/usr/bin/python3";

inline bool HavePython() { return std::filesystem::exists(kPython); }

// Standard output of a command.
inline std::string Run(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
    return out;
}

// Little-endian numbers of a byte string.
inline std::uint16_t U16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
inline std::uint32_t U32(const std::string& b, std::size_t at) {
    return std::uint32_t{U16(b, at)} | (std::uint32_t{U16(b, at + 2)} << 16);
}
inline float F32(const std::string& b, std::size_t at) {
    std::uint32_t u = U32(b, at);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
inline std::int16_t I16(const std::string& b, std::size_t at) { return static_cast<std::int16_t>(U16(b, at)); }

// The keyword entries of an RPC III header as written (little-endian,
// unswapped), in file order, up to the first all-zero entry.
inline std::vector<std::pair<std::string, std::string>> RpcEntries(const std::string& bytes) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (std::size_t at = 0; at + 128 <= bytes.size(); at += 128) {
        std::string key(bytes.c_str() + at, strnlen(bytes.c_str() + at, 32));
        if (key.empty()) break;
        std::string value(bytes.c_str() + at + 32, strnlen(bytes.c_str() + at + 32, 96));
        entries.emplace_back(key, value);
    }
    return entries;
}

inline std::map<std::string, std::string> RpcKeywords(const std::string& bytes) {
    std::map<std::string, std::string> m;
    for (auto& [k, v] : RpcEntries(bytes)) m[k] = v;
    return m;
}

struct DacData {
    TML_AFU_DAC_data_s d;
    DacData() { TML_AFU_DAC_init_data(&d); }
    ~DacData() { TML_AFU_DAC_free_data(&d); }
    TML_AFU_DAC_data_s* get() { return &d; }
    TML_AFU_DAC_data_s* operator->() { return &d; }
};

struct RpcData {
    TML_AFU_RPC_data_s d;
    RpcData() { TML_AFU_RPC_init_data(&d); }
    ~RpcData() { TML_AFU_RPC_free_data(&d); }
    TML_AFU_RPC_data_s* get() { return &d; }
    TML_AFU_RPC_data_s* operator->() { return &d; }
};

inline std::vector<std::string> FilesIn(const std::string& dir, const std::string& extension = "") {
    std::vector<std::string> files;
    if (std::filesystem::is_directory(dir))
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.is_regular_file() && (extension.empty() || e.path().extension() == extension))
                files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace dac_rpc_test
