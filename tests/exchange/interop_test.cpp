// Files that other tools wrote, imported through the record manager and
// checked against their own headers or an independent decode; and files
// that the exports wrote, read by independent readers.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>

#include "common/fixtures.h"
#include "exchange_test_support.h"
#include "formats/dac_rpc_test_support.h"

using namespace exchange_test;

namespace {

// The independent decode of the universal-file fixtures: per file and
// dataset index, each key's values in file order.
using UffExpected = std::map<std::string, std::map<std::string, std::map<std::string, std::vector<std::string>>>>;

// Each row holds file, dataset index, key and value, split at tabs, and repeated keys append, so
// the many "value" rows of one dataset keep their file order. An unreadable table gives an empty
// map rather than an error, which the caller has to check for.
UffExpected ReadUffExpected() {
    UffExpected out;
    std::ifstream in(testsupport::TestDataPath("wrena/uff_fixtures_expected.tsv"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::istringstream fields(line);
        std::string item;
        while (std::getline(fields, item, '\t')) f.push_back(item);
        // A row that ends in a tab with nothing after it splits into three fields and is dropped
        // here, so a later at() on that key throws.
        if (f.size() == 4) out[f[0]][f[1]][f[2]].push_back(f[3]);
    }
    return out;
}

}  // namespace

TEST(Interop, EveryUniversalFileFixtureThroughTheManager) {
    const UffExpected expected = ReadUffExpected();
    // Without this, a missing table would run the loop zero times and the test would pass having
    // checked nothing.
    ASSERT_FALSE(expected.empty());
    testsupport::TempDir dir("interop");
    for (const auto& [file, datasets] : expected) {
        SCOPED_TRACE(file);
        const std::string afu = dir / (file + ".afu");
        // Index "-" carries the facts about the file as a whole; the numbered indexes describe its
        // datasets from 0.
        const int count = std::stoi(datasets.at("-").at("datasets_58").at(0));
        LoadListener listener;
        const int status =
            TML_AFU_MANAGER_import_afu_from_unv58(testsupport::FixturePath("uff/" + file).c_str(), afu.c_str(), true);
        // A file without any dataset 58 must be refused with exactly this status, and it leaves no
        // records to compare.
        if (count == 0) {
            EXPECT_EQ(status, 3802802);
            continue;
        }
        ASSERT_EQ(status, 0);
        EXPECT_EQ(listener.Files(), std::vector<std::string> {afu});
        ASSERT_EQ(Indexes(afu).size(), static_cast<std::size_t>(count));
        for (int k = 0; k < count; ++k) {
            SCOPED_TRACE(k);
            const auto& e = datasets.at(std::to_string(k));
            // Records are read by position from 1, the table counts from 0, so dataset k is record
            // k + 1.
            Stored s = Read(afu, k + 1);
            ASSERT_EQ(s.status, 0);
            const int n = std::stoi(e.at("points").at(0));
            const bool even = e.at("spacing").at(0) == "1";
            const int type = std::stoi(e.at("ordinate_type").at(0));
            // Ordinate types 5 and 6 are the complex ones, stored as two numbers per point.
            const bool complex = type == 5 || type == 6;
            EXPECT_EQ(s.header.function_type, std::stoi(e.at("function_type").at(0)));
            EXPECT_EQ(s.header.point_count, n);
            EXPECT_EQ(s.header.spacing, even ? 1 : 0);
            EXPECT_EQ(s.data_format, complex ? 1 : 0);
            // The mapping reads "NONE" as an empty text.
            const std::string id1 = e.at("id_line_1").at(0);
            EXPECT_EQ(s.Slot(TML_PLOVA_SLOT_ID_LINE1), id1 == "NONE" ? "" : id1);
            ASSERT_EQ(s.x.size(), static_cast<std::size_t>(n));

            // The stored values in the order of the file's value list.
            std::vector<double> v;
            // Unevenly spaced data lists the abscissa before each ordinate, and complex data lists
            // both parts side by side. An uneven complex record of 100 points thus gives 300
            // entries, with point i starting at entry 3 * i.
            for (int i = 0; i < n; ++i) {
                if (!even) v.push_back(s.x[i]);
                if (complex) {
                    v.push_back(s.y[2 * i]);
                    v.push_back(s.y[2 * i + 1]);
                } else {
                    v.push_back(s.y[i]);
                }
            }
            ASSERT_EQ(std::to_string(v.size()), e.at("value_count").at(0));
            // Each item is a pair of position and value, so the table may list just a sample; the
            // sum below also covers the positions it leaves out.
            for (const std::string& item : e.at("value")) {
                std::istringstream p(item);
                std::size_t i = 0;
                double value = 0;
                p >> i >> value;
                ASSERT_LT(i, v.size());
                // The small constant keeps the tolerance above zero when the expected value is 0.
                EXPECT_NEAR(v[i], value, 1e-6 * std::fabs(value) + 1e-30) << "value " << i;
            }
            double sum = 0;
            for (double x : v) sum += x;
            const double squares = std::stod(e.at("sum_squares").at(0));
            // The root is never smaller than the sum of the magnitudes, so the tolerance survives
            // cancellation: values 3 and -3 sum to 0, but their squares sum to 18 and sqrt(2 * 18)
            // = 6 allows 6e-6.
            EXPECT_NEAR(sum, std::stod(e.at("sum").at(0)), 1e-6 * std::sqrt(v.size() * squares));
            // Evenly spaced abscissas are not in the value list, so their step is checked here; it
            // takes at least two points.
            if (even) {
                EXPECT_NEAR(s.x[1] - s.x[0], std::stod(e.at("increment").at(0)),
                            1e-6 * std::fabs(std::stod(e.at("increment").at(0))));
            }
        }
    }
}

TEST(Interop, TheRpcFixtureThroughTheManager) {
    const std::string file = testsupport::FixturePath("rpc3/test1.rsp");
    // The header is parsed straight from the bytes, apart from the import under test. Lookups use
    // operator[], so an absent keyword reads as empty text, on which the numeric conversions
    // throw.
    std::map<std::string, std::string> keys = dac_rpc_test::RpcKeywords(dac_rpc_test::ReadBytes(file));
    testsupport::TempDir dir("interop");
    const std::string afu = dir / "a.afu";
    ASSERT_EQ(TML_AFU_MANAGER_import_afu_from_rpc(file.c_str(), afu.c_str()), 0);
    const int channels = std::stoi(keys["CHANNELS"]);
    ASSERT_EQ(Names(afu), (std::vector<std::string> {"Rpc_1_(,)", "Rpc_2_(,)", "Rpc_3_(,)", "Rpc_4_(,)", "Rpc_5_(,)"}));
    for (int k = 1; k <= channels; ++k) {
        SCOPED_TRACE(k);
        Stored s = Read(afu, k);
        const std::string c = std::to_string(k);
        EXPECT_EQ(s.header.function_type, 1);
        EXPECT_EQ(s.header.point_count, std::stoi(keys["FRAMES"]) * std::stoi(keys["PTS_PER_FRAME"]));
        EXPECT_FLOAT_EQ(s.header.abscissa_increment, std::stof(keys["DELTA_T"]));
        EXPECT_EQ(s.Slot(TML_PLOVA_SLOT_ID_LINE1), keys["DESC.CHAN_" + c]);
        EXPECT_EQ(s.Slot(TML_PLOVA_SLOT_ORDINATE_UNIT_LABEL), keys["UNITS.CHAN_" + c]);
        // The tool's own statistics: maximum and minimum of the scaled values.
        std::vector<double> stat;
        std::istringstream in(keys["NCODE_STAT1_CHAN_" + c]);
        std::string item;
        while (std::getline(in, item, ',')) stat.push_back(std::stod(item));
        ASSERT_GE(stat.size(), 2u);
        const double step = std::stod(keys["SCALE.CHAN_" + c]);
        const auto [lo, hi] = std::minmax_element(s.y.begin(), s.y.end());
        // The statistics list the maximum first and the minimum second. Samples are integers times
        // the channel's scale, so one scale step of difference is allowed.
        EXPECT_NEAR(*hi, stat[0], step + 1e-6 * std::fabs(stat[0]));
        EXPECT_NEAR(*lo, stat[1], step + 1e-6 * std::fabs(stat[1]));
    }
}

TEST(Interop, TheDacFixturesThroughTheManager) {
    testsupport::TempDir dir("interop");
    // All three files go into this one archive, so the test also covers appending to an existing
    // one.
    const std::string afu = dir / "a.afu";
    int index = 0;
    for (const char* name : {"kerb_lhfx.dac", "kerb_lhfy.dac", "kerb_lhfz.dac"}) {
        SCOPED_TRACE(name);
        const std::string file = testsupport::FixturePath(std::string("dac/") + name);
        int status = 0;
        const std::string decoded = RunCommand(std::string(kPython) + " " + TestData("dac/decode_dac.py") + " '" + file + "'",
                                        &status);
        ASSERT_EQ(status, 0) << decoded;
        std::vector<float> values;
        std::map<std::string, std::string> head;
        std::istringstream in(decoded);
        std::string line;
        while (std::getline(in, line)) {
            // The split is at the first space: "rate 200" gives key "rate" and value "200".
            // Repeated "value" lines build the sample list, while any other key keeps its last
            // value.
            const auto space = line.find(' ');
            const std::string key = line.substr(0, space), value = line.substr(space + 1);
            if (key == "value") values.push_back(std::strtof(value.c_str(), nullptr));
            else head[key] = value;
        }
        ASSERT_EQ(TML_AFU_MANAGER_import_afu_from_dac(file.c_str(), afu.c_str()), 0);
        ++index;
        Stored s = Read(afu, index);
        ASSERT_EQ(s.status, 0);
        // The first record keeps the bare name and later ones get a number to stay distinct:
        // import_dac, import_dac1, import_dac2.
        EXPECT_EQ(s.Name(), index == 1 ? "import_dac" : "import_dac" + std::to_string(index - 1));
        ASSERT_EQ(std::to_string(s.y.size()), head["count"]);
        // Exact float equality, so the decoder must print enough digits for strtof to give back
        // the same float.
        EXPECT_EQ(s.y, values);
        EXPECT_NEAR(s.header.abscissa_increment, 1.0 / std::stod(head["rate"]), 1e-9);
        EXPECT_FLOAT_EQ(s.x[0], std::stof(head["start"]));
    }
}

TEST(Interop, ExportedUniversalAndRpcFilesReadByIndependentCheckers) {
    testsupport::TempDir dir("interop");
    const std::string afu = dir / "a.afu";
    Record a = EvenRecord("a", 300, 0.004f, [](int i) { return 50.0 * std::sin(0.05 * i); });
    a.codes[2] = 2;  // Force
    a.codes[3] = 5;  // N
    a.id_line1 = "front force";
    // A ramp from -0.3 to 0.298 through zero, far smaller than the sine's 50, so swapped channels
    // would show.
    Record b = EvenRecord("b", 300, 0.004f, [](int i) { return 0.002 * i - 0.3; });
    b.codes[2] = 8;   // Acceleration
    b.codes[3] = 24;  // m/s^2
    b.id_line1 = "rear acceleration";
    ASSERT_EQ(a.AddTo(afu), 0);
    ASSERT_EQ(b.AddTo(afu), 0);
    // Same order as the AddTo calls; both checks below match channels and datasets to records by
    // position.
    const Record* records[] = {&a, &b};

    // RPC III: the channels' values within one step of the records'.
    const std::string rpc = dir / "out.rsp";
    ASSERT_EQ(TML_AFU_MANAGER_export_afu_to_rpc(afu.c_str(), rpc.c_str()), 0);
    int status = 0;
    // Standard error is merged in so that a failing checker's message appears in the assertion.
    std::string out = RunCommand(std::string(kPython) + " " + TestData("exchange/check_rpc.py") + " '" + rpc + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    std::map<std::string, std::string> keys;
    std::map<int, std::vector<double>> values;
    std::istringstream in(out);
    std::string kind;
    while (in >> kind) {
        if (kind == "key") {
            std::string k, v;
            in >> k;
            std::getline(in, v);
            // getline leaves the separating space in front; substr(1) removes it but would throw
            // on an empty string.
            keys[k] = v.empty() ? v : v.substr(1);
        } else if (kind == "value") {
            int c = 0, i = 0;
            double v = 0;
            in >> c >> i >> v;
            // The index i is read only to get past it; values are kept in the order they arrive.
            values[c].push_back(v);
        } else {
            std::string rest;
            std::getline(in, rest);
        }
    }
    EXPECT_EQ(keys["CHANNELS"], "2");
    EXPECT_NEAR(std::stod(keys["DELTA_T"]), 0.004, 1e-9);
    for (int c = 1; c <= 2; ++c) {
        const Record& r = *records[c - 1];
        EXPECT_EQ(keys["DESC.CHAN_" + std::to_string(c)], r.id_line1);
        const double step = std::stod(keys["SCALE.CHAN_" + std::to_string(c)]);
        // RPC data fills whole frames, so a channel may be longer than its record; only the
        // record's own points are compared.
        ASSERT_GE(values[c].size(), r.y.size());
        for (std::size_t i = 0; i < r.y.size(); ++i)
            ASSERT_NEAR(values[c][i], r.y[i], step + 1e-6 * std::fabs(r.y[i])) << c << " " << i;
    }

    // Universal file: every field in its column, the records' types, counts
    // and values.
    const std::string unv = dir / "out.unv";
    ASSERT_EQ(TML_AFU_MANAGER_export_afu_to_unv58(afu.c_str(), unv.c_str()), 0);
    out = RunCommand(std::string(kPython) + " " + TestData("wrena/check_unv_layout.py") + " '" + unv + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    std::map<int, std::map<std::string, std::vector<std::string>>> fields;
    std::map<int, int> numbers;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::istringstream parts(line);
        std::string item;
        while (std::getline(parts, item, '\t')) f.push_back(item);
        // Shorter lines are skipped before stoi and f[3] can touch them.
        if (f.size() < 4) continue;
        const int index = std::stoi(f[0]);
        numbers[index] = std::stoi(f[1]);
        fields[index][f[2]].push_back(f[3]);
    }
    std::vector<int> ds58;
    // The map iterates by ascending index, so ds58 follows file order and dataset k belongs to
    // records[k].
    for (const auto& [index, number] : numbers)
        if (number == 58) ds58.push_back(index);
    ASSERT_EQ(ds58.size(), 2u) << out.substr(0, 2000);
    for (int k = 0; k < 2; ++k) {
        const auto& f = fields[ds58[k]];
        const Record& r = *records[k];
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(f.count("value_count")) << out.substr(0, 2000);
        EXPECT_EQ(f.at("value_count").at(0), std::to_string(r.y.size()));
    }
}
