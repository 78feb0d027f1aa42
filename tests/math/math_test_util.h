// Helpers of the math tests: temporary folders, records written with a
// header of the test's own, records read back, and a listener of the
// load-file notification.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/temp_dir.h"
#include "kestra/callback.h"
#include "kestra/memory.h"
#include "plova/plova.h"
#include "tmlutil/tml_library.h"
#include "tmlutil/tml_math_rec_names.h"

namespace mathtest {

namespace fs = std::filesystem;

struct TempDir : testsupport::TempDir {
    TempDir() : testsupport::TempDir("math") {}
};

// A record to write: its values are (x, a) for real data, (x, a + ib) for
// real and imaginary, (x, a at b degrees) for magnitude and phase.
struct Source {
    std::string name = "acc";
    int data_format = 0;
    bool even = true;
    std::vector<float> x = {0.0f, 0.5f, 1.0f, 1.5f};
    std::vector<float> a = {1.0f, -2.0f, 3.0f, 4.0f};
    std::vector<float> b = {};
    int function_type = 1;
    int abscissa_measure = 17;  // time
    int abscissa_unit = 0;
    int ordinate_measure = 12;  // acceleration
    int ordinate_variant = 0;
    int ordinate_unit = 24;     // m/s^2
    int denominator_measure = 0;
    int denominator_unit = 0;
    std::string abscissa_label = "";
};

inline int DataTypeOf(int format) { return format == 1 ? 5 : format == 2 ? 7 : 2; }

// Adds the record to the file (created when missing); its index.
inline int Write(const std::string& file, const Source& s) {
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    std::strncpy(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], s.name.c_str(), TML_PLOVA_TEXT_SLOT_SIZE - 1);
    h.function_type = s.function_type;
    h.data_type = DataTypeOf(s.data_format);
    h.spacing = s.even ? 1 : 0;
    h.point_count = static_cast<int>(s.x.size());
    h.abscissa_group.data_type = s.abscissa_measure;
    h.abscissa_unit = s.abscissa_unit;
    h.ordinate_group.data_type = s.ordinate_measure;
    h.ordinate_group.variant = s.ordinate_variant;
    h.ordinate_unit = s.ordinate_unit;
    h.denominator_group.data_type = s.denominator_measure;
    h.denominator_unit = s.denominator_unit;
    std::strncpy(h.text_slots[TML_PLOVA_SLOT_ABSCISSA_AXIS_LABEL], s.abscissa_label.c_str(),
                 TML_PLOVA_TEXT_SLOT_SIZE - 1);
    h.abscissa_start = s.x.front();
    h.abscissa_increment = s.even ? (s.x.size() > 1 ? s.x[1] - s.x[0] : 1.0f) : s.x.back();
    std::vector<float> y;
    for (std::size_t i = 0; i < s.x.size(); ++i) {
        y.push_back(s.a[i]);
        if (s.data_format != 0) y.push_back(s.b[i]);
    }
    int status = TML_AFU_CreateAfuAndAddRecord(file.c_str(), &h, s.x.data(), y.data(), h.point_count,
                                               h.spacing, s.data_format);
    EXPECT_EQ(status, 0);
    return status == 0 ? h.record_index : 0;
}

// An unevenly spaced real record of the values y at the abscissas x.
inline Source Uneven(std::string name, std::vector<float> x, std::vector<float> y) {
    Source s;
    s.name = std::move(name);
    s.even = false;
    s.x = std::move(x);
    s.a = std::move(y);
    return s;
}

// Adds a real record "seq" of three points whose header's spacing word is 2
// (a sequence), which the store keeps but the math refuses; the store's
// status, and its index in *index.
inline int WriteSequence(const std::string& file, int* index) {
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    std::strcpy(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], "seq");
    h.data_type = 2;
    h.spacing = 2;
    h.point_count = 3;
    const float x[] = {1, 2, 3}, y[] = {1, 2, 3};
    const int status = TML_AFU_CreateAfuAndAddRecord(file.c_str(), &h, x, y, 3, 0, 0);
    *index = h.record_index;
    return status;
}

// A stored record: header and values as the store holds them.
struct Stored {
    int status = 0;
    TML_plova_header_s h{};
    std::vector<float> x, y;
    int format = -1;
    std::string Name() const { return h.text_slots[TML_PLOVA_SLOT_RECORD_NAME]; }
};

inline Stored Read(const std::string& file, int index) {
    Stored s;
    TML_AFU_InitializePlovaHeader(&s.h);
    if ((s.status = TML_AFU_ReadHeader(file.c_str(), index, -1, &s.h))) return s;
    float *x = nullptr, *y = nullptr;
    int count = 0;
    s.status = TML_AFU_ReadData(file.c_str(), index, -1, &x, &y, &count, &s.format);
    if (s.status == 0) {
        s.x.assign(x, x + count);
        s.y.assign(y, y + count * (s.format == 0 ? 1 : 2));
    }
    SM_free(x);
    SM_free(y);
    return s;
}

inline std::vector<int> Indexes(const std::string& file) {
    int count = 0, *idx = nullptr;
    if (TML_AFU_GetRecordIndexes(file.c_str(), -1, &count, &idx, nullptr) != 0) return {};
    std::vector<int> out(idx, idx + count);
    SM_free(idx);
    return out;
}

// Records every load-file notification while it lives.
struct LoadListener {
    std::vector<std::string> files;
    int reason;
    LoadListener() : reason(TML_LoadAfuFileCBReason()) { CALLBACK_add_to_list(reason, &Called, this); }
    ~LoadListener() { CALLBACK_remove_from_list(reason, &Called, this); }
    LoadListener(const LoadListener&) = delete;
    static void Called(int, void* call_data, void* client_data) {
        static_cast<LoadListener*>(client_data)->files.emplace_back(call_data ? static_cast<char*>(call_data) : "");
    }
};

inline std::string RegistryName(const std::string& file, const char* name) {
    char* s = Velk::CaeUtils::Tml::MathOperRecNameUtils::GetValidRecordName(file.c_str(), name);
    std::string out = s ? s : "<null>";
    SM_free(s);
    return out;
}

// Every test starts with an empty result-name registry.
class MathRecords : public ::testing::Test {
protected:
    void SetUp() override { Velk::CaeUtils::Tml::MathOperRecNameUtils::ReleaseAfuRecordNames(); }
    void TearDown() override { Velk::CaeUtils::Tml::MathOperRecNameUtils::ReleaseAfuRecordNames(); }
};

}  // namespace mathtest
