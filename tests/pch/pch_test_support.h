// Reading punch files in the tests: the reader's records held until the end
// of a test, small files written line by line, and the expected results that
// tests/data/pch/decode_pch.py wrote.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/fixtures.h"
#include "kestra/memory.h"
#include "marlo/testing.h"
#include "plova/plova.h"
#include "tmlutil/tml_afu_pch.h"

namespace pchtest {

// tests/data/fixtures/pch/<name>, tests/data/pch/cases/<name> and
// tests/data/pch/expected/<name>; a missing file fails the test.
inline std::string Fixture(const std::string& name) { return testsupport::FixturePath("pch/" + name); }
inline std::string Case(const std::string& name) { return testsupport::TestDataPath("pch/cases/" + name); }
inline std::string Expected(const std::string& name) { return testsupport::TestDataPath("pch/expected/" + name); }

using Types = std::vector<PA_AFU_MANAGER_requested_measure_type>;
inline const Types kAllTypes = {PA_AFU_MANAGER_requested_measure_type_Displacement,
                                PA_AFU_MANAGER_requested_measure_type_Velocity,
                                PA_AFU_MANAGER_requested_measure_type_Acceleration,
                                PA_AFU_MANAGER_requested_measure_type_Pressure};

// One read: its status, the records it gave (freed at the end) and the
// info-window lines it showed.
struct Read {
    int status = -1;
    int count = -1;
    TML_AFU_record_data_s* records = nullptr;
    std::vector<std::string> messages;

    Read(const std::string& file, const Types& types) {
        marlo::testing::Capture(true);
        marlo::testing::Clear();
        status = TML_AFU_PCH_read_pch_data(file.c_str(), count, types.data(), static_cast<int>(types.size()),
                                           &records);
        messages = marlo::testing::InfoLines();
        marlo::testing::Clear();
    }
    ~Read() {
        if (!records) return;
        for (int k = 0; k < count; ++k) TML_AFU_FreeRecordData(&records[k]);
        SM_free(records);
    }
    Read(const Read&) = delete;
    Read& operator=(const Read&) = delete;
    int size() const { return records ? count : 0; }
    const TML_AFU_record_data_s& operator[](int k) const { return records[k]; }
};

// A punch file of these lines.
inline void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::binary);
    for (const auto& l : lines) out << l << "\n";
}

// One record line of an expected file.
struct ExpectedRecord {
    std::string name;
    int abscissa_unit, abscissa_measure, ordinate_unit, ordinate_measure, data_format, count;
    double x_first, y_first, im_first, x_last, y_last, im_last, x_sum, y_sum, im_sum;
    bool has_imaginary;
};

struct ExpectedRead {
    int status = -1;
    std::vector<std::string> messages;
    std::vector<ExpectedRecord> records;
};

inline ExpectedRead LoadExpected(const std::string& path) {
    ExpectedRead e;
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << "missing " << path;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, '\t')) f.push_back(field);
        if (f.empty()) continue;
        if (f[0] == "status") e.status = std::stoi(f[1]);
        else if (f[0] == "message") e.messages.push_back(f.size() > 1 ? f[1] : "");
        else if (f[0] == "record" && f.size() == 17) {
            auto num = [](const std::string& s) { return s == "-" ? 0.0 : std::stod(s); };
            e.records.push_back({f[1], std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4]), std::stoi(f[5]),
                                 std::stoi(f[6]), std::stoi(f[7]), num(f[8]), num(f[9]), num(f[10]), num(f[11]),
                                 num(f[12]), num(f[13]), num(f[14]), num(f[15]), num(f[16]), f[10] != "-"});
        } else {
            ADD_FAILURE() << "bad line in " << path << ": " << line;
        }
    }
    return e;
}

inline double Sum(const float* a, int n) {
    double s = 0.0;
    for (int k = 0; k < n; ++k) s += a[k];
    return s;
}

}  // namespace pchtest
