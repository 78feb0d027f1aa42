// Helpers of the store tests: a fresh directory per test, headers and values.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "kestra/memory.h"
#include "plova/plova.h"

namespace storetest {

namespace fs = std::filesystem;

struct TempDir : testsupport::TempDir {
    TempDir() : testsupport::TempDir("store") {}
};

inline TML_plova_header_s Header(const std::string& name, int function_type = 1) {
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    std::strncpy(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], name.c_str(), TML_PLOVA_TEXT_SLOT_SIZE - 1);
    h.function_type = function_type;
    return h;
}

// Values v[i] = base + i.
inline std::vector<float> Ramp(int n, float base = 0.0f, int per_point = 1) {
    std::vector<float> v(static_cast<std::size_t>(n) * per_point);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = base + static_cast<float>(i);
    return v;
}

// Adds a real record with x = 0..n-1 and y = base + i; gives the status.
inline int AddReal(const std::string& file, const std::string& name, int n = 4, float base = 0.0f,
                   int handle = -1, bool check = true) {
    TML_plova_header_s h = Header(name);
    std::vector<float> x = Ramp(n), y = Ramp(n, base);
    return TML_AFU_AddRecord(file.c_str(), handle, 1, &h, x.data(), y.data(), n, 0, 0, check);
}

inline std::string Take(char* s) {
    std::string out = s ? s : "<null>";
    SM_free(s);
    return out;
}

inline std::vector<int> Indexes(const std::string& file) {
    int count = 0, *idx = nullptr;
    EXPECT_EQ(TML_AFU_GetRecordIndexes(file.c_str(), -1, &count, &idx, nullptr), 0);
    std::vector<int> out(idx, idx + count);
    SM_free(idx);
    return out;
}

// Every file in a folder with its size and a hash of its bytes.
inline std::map<std::string, std::string> FileDigests(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        out[e.path().filename().string()] =
            std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string> {}(bytes));
    }
    return out;
}

}  // namespace storetest
