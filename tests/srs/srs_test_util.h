// Helpers of the spectrum tests: time histories written into AFU files, the
// conversion called with a settings structure, stored records read back.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "kestra/memory.h"
#include "plova/plova.h"
#include "plova/plova_legacy.h"
#include "tmlutil/no/ind/tml_srs_steps.h"
#include "tmlutil/tml_afu_legacy_store.h"
#include "tmlutil/tml_srs.h"

namespace srstest {

struct TempDir : testsupport::TempDir {
    TempDir() : testsupport::TempDir("srs") {}
};

// A record to write: an even time history by default.
struct History {
    std::string name = "shock";
    std::vector<float> y;
    float dt = 1e-4f;
    int function_type = 1;
    int data_format = 0;  // 0 real, 1 real and imaginary
    bool even = true;
    int response_id = 12;
    int response_direction = 3;  // Z+
};

// Adds the record to the file (created when missing); its index.
inline int Write(const std::string& file, const History& s) {
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    std::strncpy(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], s.name.c_str(), TML_PLOVA_TEXT_SLOT_SIZE - 1);
    h.function_type = s.function_type;
    h.data_type = s.data_format == 1 ? 5 : 2;
    h.spacing = s.even ? 1 : 0;
    h.point_count = static_cast<int>(s.y.size());
    h.abscissa_group.data_type = 17;  // time
    h.ordinate_group.data_type = 12;  // acceleration
    h.response_id = s.response_id;
    h.response_direction_code = s.response_direction;
    h.abscissa_start = 0.0f;
    std::vector<float> x(s.y.size()), y;
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = float(i) * s.dt;
    h.abscissa_increment = s.even ? s.dt : (x.empty() ? 0.0f : x.back());
    for (float v : s.y) {
        y.push_back(v);
        if (s.data_format == 1) y.push_back(0.0f);
    }
    int status =
        TML_AFU_CreateAfuAndAddRecord(file.c_str(), &h, x.data(), y.data(), h.point_count, h.spacing, s.data_format);
    EXPECT_EQ(status, 0);
    return status == 0 ? h.record_index : 0;
}

// The settings of one conversion, with the defaults of the tests.
struct Settings {
    int index = 1;
    float damping = 0.05f;
    int axis = 4;
    float fmin = 10.0f, fmax = 2000.0f, df = 10.0f;
    int ppd = 6;
    int response = 3;
    bool end_zeros = false;
    int no_store = 0;
    std::string output_file;
    std::string result_name = "srs";
    PA_AFU_MATH_OPERATION_output_type output_type = PA_AFU_MATH_OPERATION_output_type_Append;
};

inline int Convert(const std::string& file, Settings s) {
    int unused = 7, error = -12345;
    duft2rsp(file.c_str(), &unused, &unused, &s.index, &s.damping, &s.axis, &s.fmin, &s.fmax, &s.df, &s.ppd,
             &s.response, s.end_zeros, &unused, &s.no_store, s.output_file.c_str(), s.result_name.c_str(),
             s.output_type, &error);
    return error;
}

// A stored record: header, older words and values.
struct Stored {
    int status = 0;
    TML_plova_header_s h{};
    int iw[128] = {}, rw[128] = {};
    std::vector<float> x, y;
    std::string Name() const { return h.text_slots[TML_PLOVA_SLOT_RECORD_NAME]; }
    float Item(int id) const {
        float v = -1.0f;
        int error = -1;
        agttir(1, &id, iw, &v, &error);
        EXPECT_EQ(error, 0);
        return v;
    }
};

inline Stored Read(const std::string& file, int index) {
    Stored s;
    TML_AFU_InitializePlovaHeader(&s.h);
    if ((s.status = TML_AFU_ReadHeader(file.c_str(), index, -1, &s.h))) return s;
    int fourth = 0;
    TML_tgrrdhd(&index, s.iw, s.rw, &fourth, &s.status, file.c_str());
    if (s.status) return s;
    float *x = nullptr, *y = nullptr;
    int count = 0, format = 0;
    s.status = TML_AFU_ReadData(file.c_str(), index, -1, &x, &y, &count, &format);
    if (s.status == 0) {
        s.x.assign(x, x + count);
        s.y.assign(y, y + count);
    }
    SM_free(x);
    SM_free(y);
    return s;
}

inline int RecordCount(const std::string& file) {
    int count = 0, *idx = nullptr;
    if (TML_AFU_GetRecordIndexes(file.c_str(), -1, &count, &idx, nullptr) != 0) return -1;
    SM_free(idx);
    return count;
}

// Columns of a CSV file with a header line, by name.
struct Table {
    std::vector<std::string> names;
    std::vector<std::vector<double>> rows;
    std::vector<double> Column(const std::string& name) const {
        std::vector<double> out;
        for (std::size_t c = 0; c < names.size(); ++c)
            if (names[c] == name)
                for (const auto& r : rows) out.push_back(r[c]);
        EXPECT_FALSE(out.empty()) << name;
        return out;
    }
};

inline Table ReadCsv(const std::string& path) {
    Table t;
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::string line, cell;
    if (std::getline(in, line)) {
        std::stringstream ss(line);
        while (std::getline(ss, cell, ',')) t.names.push_back(cell);
    }
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::stringstream ss(line);
        std::vector<double> row;
        while (std::getline(ss, cell, ',')) row.push_back(std::stod(cell));
        t.rows.push_back(row);
    }
    return t;
}

}  // namespace srstest
