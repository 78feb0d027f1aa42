// The universal files written by other tools (tests/data/fixtures/uff), read by
// our reader and compared with an independent decode of the same files
// (tests/data/wrena/decode_uff_fixtures.py, written from the public format
// description; its output is tests/data/wrena/uff_fixtures_expected.tsv).
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/fixtures.h"
#include "wrena_test_support.h"

using namespace Velk::CaeFem;
using wrena_test::ReadUnv;

namespace {

// A universal file written by another tool (tests/data/fixtures/uff); a
// missing one fails the test.
std::string UffFixture(const std::string& name) { return testsupport::FixturePath("uff/" + name); }

// file -> dataset index -> key -> values (several for "value" and the parts)
using Expected = std::map<std::string, std::map<std::string, std::multimap<std::string, std::string>>>;

const Expected& LoadExpected() {
    static const Expected e = [] {
        Expected out;
        std::ifstream f(std::string(TML_TEST_DATA_DIR) + "/wrena/uff_fixtures_expected.tsv");
        std::string line;
        while (std::getline(f, line)) {
            if (line.empty() || line[0] == '#') continue;
            auto p = wrena_test::SplitTabs(line);
            if (p.size() != 4) continue;
            out[p[0]][p[1]].emplace(p[2], p[3]);
        }
        return out;
    }();
    return e;
}

std::string One(const std::multimap<std::string, std::string>& m, const std::string& key) {
    auto it = m.find(key);
    return it == m.end() ? std::string("<missing " + key + ">") : it->second;
}

// "i v" pairs of a key, as index -> text.
std::map<int, std::string> Indexed(const std::multimap<std::string, std::string>& m, const std::string& key) {
    std::map<int, std::string> out;
    auto [b, e] = m.equal_range(key);
    for (auto it = b; it != e; ++it) {
        const auto sp = it->second.find(' ');
        out[std::stoi(it->second.substr(0, sp))] = sp == std::string::npos ? "" : it->second.substr(sp + 1);
    }
    return out;
}

long double Sum(const std::vector<double>& v, int mode) {
    long double s = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const long double x = v[i];
        s += mode == 0 ? x : mode == 1 ? x * x : x * static_cast<long double>(i);
    }
    return s;
}

void ExpectClose(long double got, const std::string& want_text, const char* what) {
    const long double want = std::stold(want_text);
    EXPECT_LE(std::fabs(got - want), 1e-12L * std::max(1.0L, std::fabs(want))) << what << ": " << want_text;
}

class WrenaFixtures : public ::testing::TestWithParam<const char*> {};

TEST_P(WrenaFixtures, RecordsMatchTheIndependentDecode) {
    const std::string file = GetParam();
    const auto& expected = LoadExpected();
    ASSERT_TRUE(expected.count(file)) << "no expected values for " << file;
    const auto& by_index = expected.at(file);

    auto r = ReadUnv(UffFixture(file));
    ASSERT_EQ(r.status, 0) << r.message;
    ASSERT_TRUE(r.model);
    const auto& records = r.model->DS58Records();
    ASSERT_EQ(std::to_string(records.size()), One(by_index.at("-"), "datasets_58"));
    ASSERT_EQ(std::to_string(r.model->CompanionRecords().size()), One(by_index.at("-"), "datasets_1858"));

    for (std::size_t k = 0; k < records.size(); ++k) {
        SCOPED_TRACE("dataset 58 number " + std::to_string(k));
        const DS58Record& rec = *records[k];
        const auto& e = by_index.at(std::to_string(k));
        const auto& id = rec.dofIdentification;
        const auto& form = rec.dataForm;
        EXPECT_EQ(rec.IsBinary() ? "1" : "0", One(e, "binary"));
        ASSERT_EQ(rec.idLines.size(), 5u);
        EXPECT_EQ(rec.idLines[0], One(e, "id_line_1"));
        EXPECT_EQ(rec.idLines[2], One(e, "id_line_3"));
        EXPECT_EQ(std::to_string(id.functionType), One(e, "function_type"));
        EXPECT_EQ(std::to_string(id.functionIdentificationNumber), One(e, "function_id"));
        EXPECT_EQ(std::to_string(id.versionNumber), One(e, "version"));
        EXPECT_EQ(std::to_string(id.loadCase), One(e, "load_case"));
        EXPECT_EQ(id.responseEntityName, One(e, "response_entity"));
        EXPECT_EQ(std::to_string(id.responseNode), One(e, "response_node"));
        EXPECT_EQ(std::to_string(id.responseDirection), One(e, "response_direction"));
        EXPECT_EQ(id.referenceEntityName, One(e, "reference_entity"));
        EXPECT_EQ(std::to_string(id.referenceNode), One(e, "reference_node"));
        EXPECT_EQ(std::to_string(id.referenceDirection), One(e, "reference_direction"));
        EXPECT_EQ(std::to_string(form.ordinateDataType), One(e, "ordinate_type"));
        EXPECT_EQ(std::to_string(form.numberOfPoints), One(e, "points"));
        EXPECT_EQ(std::to_string(form.abscissaSpacing), One(e, "spacing"));
        EXPECT_EQ(form.abscissaMinimum, std::stod(One(e, "minimum")));
        EXPECT_EQ(form.abscissaIncrement, std::stod(One(e, "increment")));
        EXPECT_EQ(form.zAxisValue, std::stod(One(e, "z_value")));
        const DS58DataCharacteristics* axes[] = {&rec.abscissa, &rec.ordinateNumerator, &rec.ordinateDenominator,
                                                 &rec.zAxis};
        const char* names[] = {"abscissa", "numerator", "denominator", "z_axis"};
        for (int a = 0; a < 4; ++a) {
            const std::string n = names[a];
            EXPECT_EQ(std::to_string(axes[a]->dataType), One(e, n + "_data_type")) << n;
            EXPECT_EQ(axes[a]->axisLabel, One(e, n + "_label")) << n;
            EXPECT_EQ(axes[a]->axisUnitsLabel, One(e, n + "_units")) << n;
        }
        ASSERT_EQ(std::to_string(rec.values.size()), One(e, "value_count"));
        EXPECT_EQ(static_cast<long long>(rec.values.size()), rec.ExpectedValueCount());
        // Decimal text and IEEE bytes both give one exact double each way.
        for (const auto& [i, text] : Indexed(e, "value")) {
            ASSERT_LT(static_cast<std::size_t>(i), rec.values.size());
            EXPECT_EQ(rec.values[static_cast<std::size_t>(i)], std::stod(text)) << "value " << i;
        }
        ExpectClose(Sum(rec.values, 0), One(e, "sum"), "sum");
        ExpectClose(Sum(rec.values, 1), One(e, "sum_squares"), "sum of squares");
        ExpectClose(Sum(rec.values, 2), One(e, "sum_index_weighted"), "index-weighted sum");
    }

    for (const auto& [id, companion] : r.model->CompanionRecords()) {
        SCOPED_TRACE("dataset 1858 id " + std::to_string(id));
        // The fixture's companions are in id order, ids 0, 1, ...
        const auto& e = by_index.at(std::to_string(id));
        EXPECT_EQ(companion->Id(), id);
        for (const auto& [i, t] : Indexed(e, "part1")) EXPECT_EQ(std::to_string(companion->part1.at(i)), t);
        for (const auto& [i, t] : Indexed(e, "part2")) EXPECT_EQ(std::to_string(companion->part2.at(i)), t);
        const std::vector<double>* reals[] = {&companion->part3, &companion->part4, &companion->part5};
        for (int p = 0; p < 3; ++p) {
            const auto want = Indexed(e, "part" + std::to_string(p + 3));
            ASSERT_EQ(reals[p]->size(), want.size());
            for (const auto& [i, t] : want) EXPECT_EQ(reals[p]->at(static_cast<std::size_t>(i)), std::stod(t));
        }
        const auto texts = Indexed(e, "part6");
        ASSERT_EQ(companion->part6.size(), 2u);
        EXPECT_EQ(companion->part6[0], texts.at(0));
        EXPECT_EQ(companion->part6[1], texts.at(1));
        EXPECT_EQ(companion->part7, One(e, "part7"));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, WrenaFixtures,
                         ::testing::Values("Sample_UFF58_ascii.uff", "Sample_UFF58b_bin.uff",
                                           "sample_dataset58_psd.uff", "binary8byte.uff", "1858.uff",
                                           "mpstd_set001_58b.uff"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return n;
                         });

TEST(WrenaFixtures, TextAndBinaryFormsOfOneHistoryAgree) {
    auto text = ReadUnv(UffFixture("Sample_UFF58_ascii.uff"));
    auto binary = ReadUnv(UffFixture("Sample_UFF58b_bin.uff"));
    ASSERT_EQ(text.status, 0) << text.message;
    ASSERT_EQ(binary.status, 0) << binary.message;
    const DS58Record& t = *text.model->DS58Records().at(0);
    const DS58Record& b = *binary.model->DS58Records().at(0);
    EXPECT_FALSE(t.IsBinary());
    EXPECT_TRUE(b.IsBinary());
    EXPECT_EQ(t.idLines, b.idLines);
    EXPECT_EQ(t.dataForm.numberOfPoints, b.dataForm.numberOfPoints);
    EXPECT_EQ(t.dataForm.abscissaIncrement, b.dataForm.abscissaIncrement);
    EXPECT_EQ(t.ordinateNumerator.axisUnitsLabel, b.ordinateNumerator.axisUnitsLabel);
    ASSERT_EQ(t.values.size(), b.values.size());
    // The text form holds six significant digits of each single-precision value.
    std::size_t worst = 0;
    double worst_rel = 0;
    for (std::size_t i = 0; i < t.values.size(); ++i) {
        const double rel = std::fabs(t.values[i] - b.values[i]) / std::max(std::fabs(b.values[i]), 1e-30);
        if (rel > worst_rel) {
            worst_rel = rel;
            worst = i;
        }
    }
    EXPECT_LE(worst_rel, 5.0000001e-6) << "point " << worst << ": " << t.values[worst] << " vs " << b.values[worst];
}

TEST(WrenaFixtures, LatinOneUnitLabelBecomesUtf8) {
    auto r = ReadUnv(UffFixture("sample_dataset58_psd.uff"));
    ASSERT_EQ(r.status, 0) << r.message;
    const DS58Record& rec = *r.model->DS58Records().at(0);
    // "g", superscript two (one Latin-1 byte in the file), "/Hz"; the next
    // field still starts in its column.
    EXPECT_EQ(rec.ordinateNumerator.axisLabel, "g\xC2\xB2/Hz");
    EXPECT_EQ(rec.ordinateNumerator.axisUnitsLabel, "g\xC2\xB2/Hz");
    EXPECT_EQ(rec.dofIdentification.functionType, 9);
}

}  // namespace
