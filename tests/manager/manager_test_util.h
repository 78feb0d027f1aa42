// Helpers of the record-manager tests: a fresh directory per test, a
// listener on the load-file notification, and records with every field set.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "kestra/callback.h"
#include "kestra/memory.h"
#include "plova/plova.h"
#include "plova/testing.h"
#include "tmlutil/tml_afu_manager.h"
#include "tmlutil/tml_afu_record.h"
#include "tmlutil/tml_library.h"

namespace managertest {

namespace fs = std::filesystem;

struct TempDir : testsupport::TempDir {
    TempDir() : testsupport::TempDir("manager") {}
};

// Records every load-file notification (the file names, in order) while it
// lives.
class LoadListener {
public:
    LoadListener() { CALLBACK_add_to_list(TML_LoadAfuFileCBReason(), &LoadListener::Called, this); }
    ~LoadListener() { CALLBACK_remove_from_list(TML_LoadAfuFileCBReason(), &LoadListener::Called, this); }
    LoadListener(const LoadListener&) = delete;
    LoadListener& operator=(const LoadListener&) = delete;
    const std::vector<std::string>& Files() const { return files_; }
    // The files notified since the last call.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(files_);
        return out;
    }

private:
    static void Called(int, void* call_data, void* self) {
        static_cast<LoadListener*>(self)->files_.emplace_back(call_data ? static_cast<const char*>(call_data) : "<null>");
    }
    std::vector<std::string> files_;
};

// Removes the store's write hook at the end of a test.
struct WriteHookGuard {
    ~WriteHookGuard() { plova::testing::SetWriteHook(nullptr); }
};

template <std::size_t N>
void Set(char (&field)[N], const std::string& text) {
    ASSERT_LT(text.size(), N);
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size());
}

// A working record whose arrays belong to it (freed at the end).
struct Working {
    TML_AFU_table_func_s r;
    Working() { TML_init_table_func_data(&r); }
    ~Working() { TML_free_table_func_data(&r); }
    Working(const Working&) = delete;
    TML_AFU_table_func_s* operator->() { return &r; }
    void SetPoints(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& im = {}) {
        TML_free_table_func_data(&r);
        TML_AFU_record_data_point_s p {static_cast<int>(x.size()), const_cast<float*>(x.data()),
                                       const_cast<float*>(y.data()),
                                       im.empty() ? nullptr : const_cast<float*>(im.data())};
        TML_AFU_CopyRecordDataPoint(&p, &r.data_points);
    }
};

// A working record given out by the manager.
struct Given {
    TML_AFU_table_func_s* r = nullptr;
    ~Given() { Reset(); }
    void Reset() {
        if (r) {
            TML_free_table_func_data(r);
            SM_free(r);
            r = nullptr;
        }
    }
    TML_AFU_table_func_s* operator->() const { return r; }
};

inline std::string Take(char* s) {
    std::string out = s ? s : "<null>";
    SM_free(s);
    return out;
}

inline std::vector<float> Floats(const float* a, int n) {
    return a ? std::vector<float>(a, a + n) : std::vector<float>();
}

inline std::vector<int> Indexes(const std::string& file) {
    int count = 0, *idx = nullptr;
    EXPECT_EQ(TML_AFU_GetRecordIndexes(file.c_str(), -1, &count, &idx, nullptr), 0);
    std::vector<int> out(idx, idx + count);
    SM_free(idx);
    return out;
}

inline std::string Name(const std::string& file, int index) {
    char* name = nullptr;
    int st = TML_AFU_AskRecordName(file.c_str(), -1, index, &name);
    return st ? "status " + std::to_string(st) : Take(name);
}

// Adds plain real records of these names through the store.
inline void AddNamed(const std::string& file, const std::vector<std::string>& names) {
    for (const std::string& n : names) {
        TML_plova_header_s h;
        TML_AFU_InitializePlovaHeader(&h);
        std::strcpy(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], n.c_str());
        h.point_count = 2;
        h.data_type = 2;
        float x[] = {0, 1}, y[] = {3, 4};
        ASSERT_EQ(TML_AFU_CreateAfuAndAddRecord(file.c_str(), &h, x, y, 2, 0, 0), 0) << n;
    }
}

// A real record of three points under `name`; its values are shared by
// every such record (it owns no arrays).
inline TML_AFU_record_data_s PlainRecord(const std::string& name) {
    static float x[] = {0, 1, 2}, y[] = {1, 2, 3};
    TML_AFU_record_data_s d;
    TML_AFU_InitializeRecordData(&d);
    std::strncpy(d.header.record_name, name.c_str(), sizeof d.header.record_name - 1);
    d.header.function_type = 1;
    d.data_points = {3, x, y, nullptr};
    return d;
}

// Runs `body` in `n` child processes; each child's exit status is the number
// of its failures (or 255 when it could not run).
template <class Body>
std::vector<int> RunInProcesses(int n, Body body) {
    std::vector<pid_t> children;
    for (int p = 0; p < n; ++p) {
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(std::min(body(p), 254));
        children.push_back(pid);
    }
    std::vector<int> failures;
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        failures.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 255);
    }
    return failures;
}

}  // namespace managertest
