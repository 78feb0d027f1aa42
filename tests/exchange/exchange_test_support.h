// Helpers of the import and export tests: scratch files, CSV template texts,
// records read back through the store, and guards that set the export
// options, the navigator and the listing-window capture for one test.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "dunla/testing.h"
#include "kestra/memory.h"
#include "manager/manager_test_util.h"
#include "marlo/testing.h"
#include "pavo/testing_option_setting.h"
#include "plova/plova.h"
#include "tmlutil/tml_afu_csv_template.h"
#include "tmlutil/tml_afu_header.h"
#include "tmlutil/tml_afu_manager_exchange.h"

namespace exchange_test {

using managertest::Indexes;
using managertest::LoadListener;
using managertest::Name;
using managertest::WriteHookGuard;

inline const char* kPython = "/usr/bin/python3";

// Tests data of this project (tests/data/...).
inline std::string TestData(const std::string& relative) { return std::string(TML_TEST_DATA_DIR) + "/" + relative; }

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Standard output of a command, and its exit status.
inline std::string RunCommand(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    const int rc = ::pclose(p);
    if (status) *status = rc;
    return out;
}

// A CSV template text.
struct Csv {
    std::string name = "curve";
    int function_type = 1;
    int spacing = 0;
    int data_format = 0;
    int codes[6] = {4, 11, 1, 1, 0, 0};
    std::vector<std::string> columns = {"X_Value", "Real"};
    std::vector<std::vector<double>> rows;

    std::string Text() const {
        std::ostringstream s;
        s << "%Record Name%    " << name << "\n"
          << "%Function Type%  " << function_type << "\n"
          << "%Spacing%        " << spacing << "\n"
          << "%Data Format%    " << data_format << "\n"
          << "%Abscissa Type%  " << codes[0] << "\n"
          << "%Abscissa Unit%  " << codes[1] << "\n"
          << "%Ordinate Type%  " << codes[2] << "\n"
          << "%Ordinate Unit%  " << codes[3] << "\n"
          << "%Ordinate Denominator Type%  " << codes[4] << "\n"
          << "%Ordinate Denominator Unit%  " << codes[5] << "\n"
          << "%Point Number%   0\n";
        s << "# ";
        for (std::size_t i = 0; i < columns.size(); ++i) s << (i ? ", " : "") << columns[i];
        s << "\n";
        char buffer[64];
        for (const auto& row : rows) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                std::snprintf(buffer, sizeof buffer, "%s%.9g", i ? ", " : "", row[i]);
                s << buffer;
            }
            s << "\n";
        }
        return s.str();
    }
    void Write(const std::string& path) const { WriteText(path, Text()); }
};

// A record as the store holds it.
struct Stored {
    int status = -1;
    TML_plova_header_s header;
    std::vector<float> x, y;  // y in (a, b) pairs for complex data
    int data_format = 0;
    std::string Slot(int slot) const { return header.text_slots[slot]; }
    std::string Name() const { return Slot(TML_PLOVA_SLOT_RECORD_NAME); }
};

inline Stored Read(const std::string& afu, int index) {
    Stored s;
    TML_AFU_InitializePlovaHeader(&s.header);
    s.status = TML_AFU_ReadHeader(afu.c_str(), index, -1, &s.header);
    if (s.status) return s;
    float* x = nullptr;
    float* y = nullptr;
    int n = 0;
    s.status = TML_AFU_ReadData(afu.c_str(), index, -1, &x, &y, &n, &s.data_format);
    if (s.status == 0) {
        s.x.assign(x, x + n);
        s.y.assign(y, y + (s.data_format ? 2 * n : n));
    }
    SM_free(x);
    SM_free(y);
    return s;
}

// Records of the AFU file by name, in index order.
inline std::vector<std::string> Names(const std::string& afu) {
    std::vector<std::string> out;
    for (int i : Indexes(afu)) out.push_back(Name(afu, i));
    return out;
}

// The export options for one test: registered with the given values, and
// unregistered (with empty values) at the end.
struct Options {
    explicit Options(const pavo::testing::OptionValues& values = {}) {
        pavo::testing::SetOptionValues(values);
        pavo::testing::RegisterOptionSetting(true);
    }
    ~Options() {
        pavo::testing::RegisterOptionSetting(false);
        pavo::testing::SetOptionValues({});
    }
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;
};

// A complete set of option values.
inline pavo::testing::OptionValues OptionSet(int option, int spacing, int data_format, int abscissa_unit,
                                             int ordinate_unit, int denominator_unit, bool header = false) {
    pavo::testing::OptionValues v;
    v.record_name = "";
    v.function_type_option = option;
    v.spacing = spacing;
    v.data_format = data_format;
    v.abscissa_unit = abscissa_unit;
    v.ordinate_unit = ordinate_unit;
    v.denominator_unit = denominator_unit;
    v.resort = false;
    v.write_header = header;
    return v;
}

// The navigator, present for one test with import options of its own.
struct Navigator {
    explicit Navigator(std::function<void(TML_AFU_CSV_template_data_s*)> fill) {
        dunla::testing::SetImportOptionsFiller(std::move(fill));
        dunla::testing::ResetCalls();
        dunla::testing::SetPresent(true);
    }
    ~Navigator() {
        dunla::testing::SetPresent(false);
        dunla::testing::SetImportOptionsFiller(nullptr);
    }
    Navigator(const Navigator&) = delete;
    Navigator& operator=(const Navigator&) = delete;
};

// Import options that keep a CSV template's header as `csv` has it.
inline std::function<void(TML_AFU_CSV_template_data_s*)> OptionsOf(const Csv& csv, bool resort) {
    return [csv, resort](TML_AFU_CSV_template_data_s* o) {
        std::snprintf(o->record_name, sizeof o->record_name, "%s", csv.name.c_str());
        o->function_type = csv.function_type;
        o->spacing = csv.spacing;
        o->data_format = csv.data_format;
        o->abscissa_type = csv.codes[0];
        o->abscissa_unit = csv.codes[1];
        o->ordinate_type = csv.codes[2];
        o->ordinate_unit = csv.codes[3];
        o->ordinate_denominator_type = csv.codes[4];
        o->ordinate_denominator_unit = csv.codes[5];
        o->resort = resort;
    };
}

// The listing window captured for one test.
struct Listing {
    Listing() {
        marlo::testing::Capture(true);
        marlo::testing::Clear();
    }
    ~Listing() {
        marlo::testing::Clear();
        marlo::testing::Capture(false);
    }
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;
    std::string Text() const { return marlo::testing::ListingText(); }
};

}  // namespace exchange_test

namespace exchange_test {

// A record to put into an AFU file through record creation.
struct Record {
    std::string name = "rec";
    int function_type = 1;
    int spacing = 0;      // 0 even, 1 uneven
    int data_format = 0;  // 0 real, 1 real and imaginary, 2 magnitude and phase
    int codes[6] = {4, 11, 1, 1, 0, 0};  // abscissa, ordinate, denominator measure and unit
    std::vector<float> x, y, imaginary;
    int response_id = 0;
    std::string response, id_line1, unit_label;

    // Adds the record to the file (created when missing); 0 or the status.
    int AddTo(const std::string& afu) const {
        TML_AFU_record_data_s r;
        TML_AFU_InitializeRecordData(&r);
        std::snprintf(r.header.record_name, sizeof r.header.record_name, "%s", name.c_str());
        r.header.function_type = function_type;
        r.abscissa.spacing = spacing;
        r.ordinate.data_format = data_format;
        r.unit = {codes[0], codes[1], codes[2], codes[3], codes[4], codes[5]};
        r.id.response_id = response_id;
        std::snprintf(r.id.response, sizeof r.id.response, "%s", response.c_str());
        std::snprintf(r.id.id_line1, sizeof r.id.id_line1, "%s", id_line1.c_str());
        std::snprintf(r.ordinate.unit_label, sizeof r.ordinate.unit_label, "%s", unit_label.c_str());
        TML_AFU_record_data_point_s p {static_cast<int>(x.size()), const_cast<float*>(x.data()),
                                       const_cast<float*>(y.data()),
                                       imaginary.empty() ? nullptr : const_cast<float*>(imaginary.data())};
        TML_AFU_CopyRecordDataPoint(&p, &r.data_points);
        TML_AFU_record_data_s* one = &r;
        const int status = TML_AFU_create_record(afu.c_str(), -1, 1, &one);
        TML_AFU_FreeRecordData(&r);
        return status;
    }
};

// An evenly spaced record of n points x = start + i * step, y = f(i).
template <class F>
Record EvenRecord(const std::string& name, int n, float step, F f) {
    Record r;
    r.name = name;
    for (int i = 0; i < n; ++i) {
        r.x.push_back(static_cast<float>(i) * step);
        r.y.push_back(static_cast<float>(f(i)));
    }
    return r;
}

// The number that GNU units gives for one `have` in `want`.
inline double UnitsFactor(const std::string& have, const std::string& want) {
    int status = 0;
    const std::string out = RunCommand("LC_ALL=C units -t -d 15 '" + have + "' '" + want + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    return std::strtod(out.c_str(), nullptr);
}

// The data lines of a CSV template file: the rows of numbers.
inline std::vector<std::vector<double>> CsvRows(const std::string& path) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(ReadText(path));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '!' || line[0] == '%' || line[0] == '#' || line[0] == ' ') continue;
        std::vector<double> row;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, ',')) row.push_back(std::strtod(field.c_str(), nullptr));
        rows.push_back(row);
    }
    return rows;
}

// The value of an attribute line "%Key%  value ..." of a CSV template file.
inline std::string CsvAttribute(const std::string& path, const std::string& key) {
    std::istringstream in(ReadText(path));
    std::string line;
    const std::string start = "%" + key + "%";
    while (std::getline(in, line)) {
        if (line.rfind(start, 0) != 0) continue;
        std::istringstream rest(line.substr(start.size()));
        std::string value;
        rest >> value;
        return value;
    }
    return "<none>";
}

// The column names of a CSV template file's column-name line, joined by
// ", " ("<none>" without the line).
inline std::string CsvColumnLine(const std::string& path) {
    std::istringstream in(ReadText(path));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("# ", 0) != 0) continue;
        std::istringstream names(line.substr(2));
        std::string name, out;
        while (std::getline(names, name, ',')) {
            const auto b = name.find_first_not_of(' '), e = name.find_last_not_of(' ');
            out += (out.empty() ? "" : ", ") + (b == std::string::npos ? std::string() : name.substr(b, e - b + 1));
        }
        return out;
    }
    return "<none>";
}

}  // namespace exchange_test
