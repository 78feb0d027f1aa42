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
inline std::string Run(const std::string& command, int* status = nullptr) {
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
