// Import side of the dataset-58 mapping: dataset-58 and 1858 records to
// store headers and value arrays. The universal files written by other tools
// (tests/data/fixtures/uff) are checked against an independent decode of the
// same files (tests/data/wrena/decode_uff_fixtures.py, written from the
// public format description; its output uff_fixtures_expected.tsv); unit
// conversions against the data manager's unit table (itself checked against
// GNU units) and closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "craka/unit_table.h"
#include "craka/xy_function_enums.h"
#include "tmlutil/fileinterface/ind/tml_afu_unv58_internal.h"
#include "tmlutil/tml_afu_header.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_units.h"
#include "unv58_test_support.h"

using namespace Velk::CaeFem;
using unv58_test::Import;
using unv58_test::Imported;

namespace {

// Metres in one inch and newtons in one pound force. Multiplying by them takes an inch-pound value
// to SI, so one psi is kLbf / (kInch * kInch), about 6894.76 Pa.
constexpr double kInch = 0.0254;
constexpr double kLbf = 4.4482216152605;

// ---- the independent decode ------------------------------------------------------------

// file -> dataset index -> key -> values
using Expected = std::map<std::string, std::map<std::string, std::multimap<std::string, std::string>>>;

// The table is read once, on the first call, and the later calls share it. A file that cannot be
// opened leaves the map empty, and the tests then stop with the exception that at() throws for the
// missing file name.
const Expected& LoadExpected() {
    static const Expected e = [] {
        Expected out;
        std::ifstream f(std::string(TML_TEST_DATA_DIR) + "/wrena/uff_fixtures_expected.tsv");
        std::string line;
        while (std::getline(f, line)) {
            if (line.empty() || line[0] == '#') continue;
            auto p = wrena_test::SplitTabs(line);
            // A row needs exactly four tab-separated fields: file, dataset index, key and value;
            // rows of another length are dropped without a message. The multimap keeps repeated
            // keys, which the lists of values and part fields rely on.
            if (p.size() == 4) out[p[0]][p[1]].emplace(p[2], p[3]);
        }
        return out;
    }();
    return e;
}

// Meant for keys that occur once, as find() does not say which of several equal keys it gives. A
// missing key comes back as a marker text, so a string comparison fails and shows the key, while
// OneInt and OneReal throw because the marker is no number.
std::string One(const std::multimap<std::string, std::string>& m, const std::string& key) {
    auto it = m.find(key);
    return it == m.end() ? "<missing " + key + ">" : it->second;
}
int OneInt(const std::multimap<std::string, std::string>& m, const std::string& key) { return std::stoi(One(m, key)); }
double OneReal(const std::multimap<std::string, std::string>& m, const std::string& key) {
    return std::stod(One(m, key));
}

// Reads the entries of a repeated key that carry their own position: the entry "3 0.25" becomes
// out[3] = "0.25". A later entry with the same position replaces the earlier one.
std::map<int, std::string> Indexed(const std::multimap<std::string, std::string>& m, const std::string& key) {
    std::map<int, std::string> out;
    auto [b, e] = m.equal_range(key);
    for (auto it = b; it != e; ++it) {
        const auto sp = it->second.find(' ');
        // An entry without a blank is all position and gets an empty text. The test for npos must
        // come first, because sp + 1 would wrap to 0 and return the position itself as the text.
        out[std::stoi(it->second.substr(0, sp))] = sp == std::string::npos ? "" : it->second.substr(sp + 1);
    }
    return out;
}

// The header text a file's text becomes: blanks cut, "none" empty, at most
// `bytes` bytes.
std::string Cleaned(std::string t, std::size_t bytes) {
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    while (!t.empty() && t.back() == ' ') t.pop_back();
    // The cut comes after the trimming, so leading blanks use up none of the allowed bytes.
    if (t.size() > bytes) t.resize(bytes);
    std::string lower = t;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only the comparison is done in lower case; the text that is returned keeps its own case.
    return lower == "none" ? std::string() : t;
}

// Units of the fixtures' data types in the SI system (17 time, 12
// acceleration; 0 and 21 have none).
int SiUnitOfFixtureType(int data_type) {
    switch (data_type) {
        case 17: return PA_xy_function_unit_TimeSec;
        case 12: return PA_xy_function_unit_AccelerationM;
        default: return 0;
    }
}

class Unv58Fixtures : public ::testing::TestWithParam<const char*> {};

// Runs once for each file of the suite below. The records of the model are taken in file order,
// and record k is compared with the decode's dataset index k: first the header words, then the
// single values, then the sums over the whole arrays.
TEST_P(Unv58Fixtures, RecordsMapToTheHeadersAndValuesOfTheirDecode) {
    const std::string file = GetParam();
    const auto& by_index = LoadExpected().at(file);
    auto read = wrena_test::ReadUnv(unv58_test::UffFixture(file));
    ASSERT_TRUE(read.model) << read.message;
    const auto& records = read.model->DS58Records();
    // The index "-" holds what belongs to the file as a whole. A wrong count ends the test here,
    // before the loop could ask for an index the decode does not have.
    ASSERT_EQ(std::to_string(records.size()), One(by_index.at("-"), "datasets_58"));
    ASSERT_FALSE(records.empty());
    EXPECT_TRUE(read.model->UnitsDatasets().empty());  // unit system 1 (SI)

    for (std::size_t k = 0; k < records.size(); ++k) {
        SCOPED_TRACE(file + " dataset 58 number " + std::to_string(k));
        const auto& e = by_index.at(std::to_string(k));
        Imported r = Import(*read.model, *records[k]);
        ASSERT_EQ(r.header_status, 0);
        EXPECT_EQ(r.companion_status, -1);
        ASSERT_EQ(r.values_status, 0);
        const TML_plova_header_s& h = r.header;

        const int ftype = OneInt(e, "function_type");
        const int otype = OneInt(e, "ordinate_type");
        const int spacing = OneInt(e, "spacing");
        const int n = OneInt(e, "points");
        EXPECT_EQ(h.function_type, ftype);
        EXPECT_EQ(h.data_type, otype);
        EXPECT_EQ(h.spacing, spacing);
        EXPECT_EQ(h.point_count, n);
        EXPECT_EQ(h.version, OneInt(e, "version"));
        EXPECT_EQ(h.load_case, OneInt(e, "load_case"));
        EXPECT_EQ(h.response_id, OneInt(e, "response_node"));
        EXPECT_EQ(h.reference_id, OneInt(e, "reference_node"));
        EXPECT_EQ(h.text_slots[0], Cleaned(One(e, "id_line_1"), 80));
        EXPECT_EQ(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], Cleaned(One(e, "id_line_3"), 80));
        EXPECT_EQ(h.text_slots[13], Cleaned(One(e, "response_entity"), 80));
        EXPECT_EQ(h.text_slots[15], Cleaned(One(e, "reference_entity"), 80));
        // The header stores floats, so the decode's double is narrowed in the same way and the two
        // can be compared for exact equality.
        EXPECT_EQ(h.abscissa_start, static_cast<float>(OneReal(e, "minimum")));
        EXPECT_EQ(h.abscissa_increment, static_cast<float>(OneReal(e, "increment")));
        EXPECT_EQ(h.z_general, static_cast<float>(OneReal(e, "z_value")));
        // Spectral densities hold squared ordinates.
        EXPECT_EQ(h.ordinate_group.variant, ftype == 9 || ftype == 3 ? 2 : 0);

        // These three arrays run in parallel: position a must mean the same axis in all of them,
        // since names[a] also builds the key, as in "numerator_data_type". An axis added or moved
        // in one has to be changed in the others too.
        const TML_plova_measure_group_s* groups[] = {&h.abscissa_group, &h.ordinate_group, &h.denominator_group,
                                                     &h.z_group};
        const int units[] = {h.abscissa_unit, h.ordinate_unit, h.denominator_unit, h.z_unit};
        const char* names[] = {"abscissa", "numerator", "denominator", "z_axis"};
        for (int a = 0; a < 4; ++a) {
            const int type = OneInt(e, std::string(names[a]) + "_data_type");
            EXPECT_EQ(groups[a]->data_type, type) << names[a];
            EXPECT_EQ(units[a], SiUnitOfFixtureType(type)) << names[a];
        }
        EXPECT_EQ(h.text_slots[7], Cleaned(One(e, "abscissa_label"), 20));
        EXPECT_EQ(h.text_slots[8], Cleaned(One(e, "abscissa_units"), 20));
        EXPECT_EQ(h.text_slots[9], Cleaned(One(e, "numerator_label"), 20));
        EXPECT_EQ(h.text_slots[10], Cleaned(One(e, "numerator_units"), 20));

        // Values: the decode's value i of the file's value list lands in x or
        // y as the spacing and the data type say, narrowed to float.
        const bool real = otype == 2 || otype == 4;
        // Both sizes are fatal checks, because the loop below indexes by them. A complex record
        // has two floats in y for each point, a real part followed by its imaginary part, and
        // still one float in x.
        ASSERT_EQ(r.x.size(), static_cast<std::size_t>(n));
        ASSERT_EQ(r.y.size(), static_cast<std::size_t>(real ? n : 2 * n));
        // Compares one by one just the values that the decode lists; the sums further down take in
        // the whole arrays.
        for (const auto& [i, text] : Indexed(e, "value")) {
            const float want = static_cast<float>(std::stod(text));
            const std::size_t u = static_cast<std::size_t>(i);
            if (spacing == 1) {
                // Evenly spaced records hold ordinates only, so file position and y position are
                // the same, for real and complex data alike.
                EXPECT_EQ(r.y.at(u), want) << "value " << i;
            } else if (real) {
                // Uneven real data come in pairs x, y. File value 5 is odd and goes to y[2]; file
                // value 4 goes to x[2].
                EXPECT_EQ((u % 2 == 0 ? r.x : r.y).at(u / 2), want) << "value " << i;
            } else {
                // Uneven complex data come in triples x, real, imaginary. For file value 5, u / 3
                // is 1 and u % 3 is 2, so it is y[2 * 1 + 2 - 1] = y[3], the imaginary part of
                // point 1.
                EXPECT_EQ((u % 3 == 0 ? r.x.at(u / 3) : r.y.at(2 * (u / 3) + u % 3 - 1)), want) << "value " << i;
            }
        }
        // With even spacing the abscissas are not in the file and are worked out from minimum and
        // increment. The first must be exact; the last may differ by the rounding of the
        // multiplication, the addition and the narrowing.
        if (spacing == 1) {
            const double x0 = OneReal(e, "minimum"), dx = OneReal(e, "increment");
            EXPECT_EQ(r.x.front(), static_cast<float>(x0));
            EXPECT_NEAR(r.x.back(), x0 + (n - 1) * dx, 1e-6 * std::fabs(x0 + (n - 1) * dx));
        }
        // Every value: the sums of the narrowed values against the decode's
        // sums of the file's values (|sum error| <= 2^-24 sqrt(count * sum of squares)).
        long double sum = 0;
        // The sum is kept in long double so that the adding itself contributes little error beside
        // the narrowing that is being measured.
        for (float v : r.y) sum += v;
        if (spacing == 0)
            for (float v : r.x) sum += v;
        const long double count = spacing == 0 ? r.x.size() + r.y.size() : r.y.size();
        // Narrowing changes a value v by at most 2^-24 |v|, and the sum of all |v| is at most
        // sqrt(count * sum of squares) by the Cauchy-Schwarz inequality. The small addend leaves
        // room for values so near zero that the relative bound does not hold for them.
        const long double bound = std::ldexp(std::sqrt(count * std::stold(One(e, "sum_squares"))), -24) + 1e-30L;
        EXPECT_LE(std::fabs(sum - std::stold(One(e, "sum"))), bound);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Unv58Fixtures,
                         ::testing::Values("Sample_UFF58_ascii.uff", "Sample_UFF58b_bin.uff",
                                           "sample_dataset58_psd.uff", "binary8byte.uff", "mpstd_set001_58b.uff"),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter name, so "binary8byte.uff" becomes "binary8byte_uff". Two
                             // files that differ only in other characters would get the same name,
                             // which is not allowed.
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// Takes the first record of each file. Comparing the headers as raw bytes also covers fields that
// no single expectation here names; the ordinates need a tolerance because one of the files stores
// them as decimal text.
TEST(Unv58FixturePairs, TextAndBinaryFormsOfOneHistoryGiveTheSameRecord) {
    auto text = wrena_test::ReadUnv(unv58_test::UffFixture("Sample_UFF58_ascii.uff"));
    auto binary = wrena_test::ReadUnv(unv58_test::UffFixture("Sample_UFF58b_bin.uff"));
    ASSERT_TRUE(text.model && binary.model);
    Imported t = Import(*text.model, *text.model->DS58Records().at(0));
    Imported b = Import(*binary.model, *binary.model->DS58Records().at(0));
    ASSERT_EQ(t.values_status, 0);
    ASSERT_EQ(b.values_status, 0);
    // The headers agree byte for byte.
    EXPECT_EQ(std::memcmp(&t.header, &b.header, sizeof t.header), 0);
    EXPECT_EQ(t.x, b.x);
    // Equal lengths are required before the loop indexes both arrays. In its bound, 5e-6 is the
    // largest relative error of six significant digits, half a unit in the last place of 1.00000,
    // and 1.2e-7 is about 2^-23 for the float rounding.
    ASSERT_EQ(t.y.size(), b.y.size());
    // The text form holds six significant digits of each value (and the text
    // value is rounded to float once more).
    for (std::size_t i = 0; i < t.y.size(); ++i)
        ASSERT_LE(std::fabs(t.y[i] - b.y[i]), (5e-6 + 1.2e-7) * std::fabs(b.y[i]) + 1e-30) << "value " << i;
}

TEST(Unv58FixturePairs, CompanionRecordsFillTheirHeaderWords) {
    auto read = wrena_test::ReadUnv(unv58_test::UffFixture("1858.uff"));
    ASSERT_TRUE(read.model) << read.message;
    const auto& by_index = LoadExpected().at("1858.uff");
    ASSERT_EQ(read.model->CompanionRecords().size(), 2u);
    for (const auto& [id, companion] : read.model->CompanionRecords()) {
        SCOPED_TRACE("companion " + std::to_string(id));
        const auto& e = by_index.at(std::to_string(id));
        // Only the identification number is set, and that is enough for the lookup to find the
        // companion. The comparison of pointers shows that the model's own object is returned and
        // not a copy.
        DS58Record record;
        record.dofIdentification.functionIdentificationNumber = id;
        ASSERT_EQ(TML_AFU_UNV58_find_companion_record(read.model.get(), &record), companion);
        TML_plova_header_s h;
        TML_AFU_InitializePlovaHeader(&h);
        // The record fill comes before the companion fill. It can set ordinate_group.variant from
        // the function type, and field 5 of the companion's part 2 must then replace that word; in
        // the other order the companion's value could be lost.
        ASSERT_EQ(TML_AFU_UNV58_fill_record_header(&record, nullptr, &h), 0);
        ASSERT_EQ(TML_AFU_UNV58_fill_companion_header(companion, &h), 0);

        // The first value of part 1 goes to two header words, record_index and measure_word1. The
        // record fill alone leaves record_index at 0, so the value seen here comes from the
        // companion.
        const auto p1 = Indexed(e, "part1");
        EXPECT_EQ(std::to_string(h.record_index), p1.at(0));
        EXPECT_EQ(std::to_string(h.measure_word1), p1.at(0));
        EXPECT_EQ(std::to_string(h.measure_word8), p1.at(1));
        const auto p2 = Indexed(e, "part2");
        // Listed in the order of the fields of part 2, which is not the order of the header words:
        // fields 0 to 3 go to measure_word3 to measure_word6, fields 4 to 7 to the variants of the
        // four axes, field 8 to measure_word2 and field 9 to measure_word7.
        const int words2[] = {h.measure_word3,           h.measure_word4,          h.measure_word5,
                              h.measure_word6,           h.abscissa_group.variant, h.ordinate_group.variant,
                              h.denominator_group.variant, h.z_group.variant,      h.measure_word2,
                              h.measure_word7};
        for (int i = 0; i < 10; ++i) EXPECT_EQ(std::to_string(words2[i]), p2.at(i)) << "part 2 field " << i;
        const auto p3 = Indexed(e, "part3"), p4 = Indexed(e, "part4"), p5 = Indexed(e, "part5");
        // Four values of part 3, five of part 4 and two of part 5, in file order. The last two are
        // crossed: the first value of part 5 is measure_real3 and the second measure_real2. The
        // array of wanted texts below has to keep the same order.
        const float reals[] = {h.z_rpm, h.z_time, h.z_order, h.measure_real1, h.user_values[0], h.user_values[1],
                               h.user_values[2], h.user_values[3], h.damping, h.measure_real3, h.measure_real2};
        const std::string want[] = {p3.at(0), p3.at(1), p3.at(2), p3.at(3), p4.at(0), p4.at(1),
                                    p4.at(2), p4.at(3), p4.at(4), p5.at(0), p5.at(1)};
        for (int i = 0; i < 11; ++i) EXPECT_EQ(reals[i], static_cast<float>(std::stod(want[i]))) << "real " << i;
        // The two texts of part 6 are direction names. They follow the same cleaning as the other
        // header texts but are cut to 4 bytes.
        const auto p6 = Indexed(e, "part6");
        EXPECT_EQ(h.text_slots[TML_PLOVA_SLOT_RESPONSE_DIRECTION], Cleaned(p6.at(0), 4));
        EXPECT_EQ(h.text_slots[TML_PLOVA_SLOT_REFERENCE_DIRECTION], Cleaned(p6.at(1), 4));
    }
    // An identification number without a companion is an ordinary result and gives a null pointer,
    // as does a null model or a null record.
    DS58Record stranger;
    stranger.dofIdentification.functionIdentificationNumber = 77;
    EXPECT_EQ(TML_AFU_UNV58_find_companion_record(read.model.get(), &stranger), nullptr);
    EXPECT_EQ(TML_AFU_UNV58_find_companion_record(nullptr, &stranger), nullptr);
    EXPECT_EQ(TML_AFU_UNV58_find_companion_record(read.model.get(), nullptr), nullptr);
}

// ---- records made here --------------------------------------------------------------------

DS58Record MakeRecord(int ordinate_type, int spacing, int points, std::vector<double> values) {
    // Acceleration (12) against time (17), with minimum, increment and z value left as the record
    // type sets them. Nothing here compares the number of values with the number of points, so
    // that tests can build records that do not fit.
    DS58Record r;
    r.idLines = {"line 1", "line 2", "name", "line 4", "line 5"};
    r.dofIdentification.functionType = 1;
    r.dataForm.ordinateDataType = ordinate_type;
    r.dataForm.abscissaSpacing = spacing;
    r.dataForm.numberOfPoints = points;
    r.abscissa.dataType = 17;
    r.ordinateNumerator.dataType = 12;
    r.values = std::move(values);
    return r;
}

// Copies of the arrays that the import returns; y has two entries for each point when the ordinate
// type is not a real one. Both stay empty when status is not 0.
struct Values {
    int status;
    std::vector<float> x, y;
};

Values AskValues(const DS58Record& r, const DS164Units* units = nullptr) {
    // The outputs start at an address that is neither null nor usable, so the null checks in the
    // failure branch can only pass if the call itself has reset both pointers. Starting from null
    // would prove nothing.
    float* x = reinterpret_cast<float*>(1);
    float* y = reinterpret_cast<float*>(1);
    Values v;
    v.status = TML_AFU_UNV58_ask_record_values(&r, units, &x, &y);
    // The owners take over both arrays before anything is checked, so the arrays are released on
    // every way out of the function.
    Velk::Memory::ScopedSMArray<float> ox(x), oy(y);
    if (v.status == 0) {
        // The point count becomes a size only after the import has accepted it; a count of -3
        // would otherwise turn into a huge unsigned number.
        const std::size_t n = static_cast<std::size_t>(r.dataForm.numberOfPoints);
        v.x.assign(x, x + n);
        v.y.assign(y, y + (DS58Record::IsRealType(r.dataForm.ordinateDataType) ? n : 2 * n));
    } else {
        EXPECT_EQ(x, nullptr);
        EXPECT_EQ(y, nullptr);
    }
    return v;
}

TEST(Unv58ImportValues, ComplexRecordsOfBothPrecisionsStayComplex) {
    // Files of an independent writer (tests/data/unv58/make_complex_files.py):
    // ordinate data type 5 and 6. The store keeps the file's word; the
    // header-to-record mapping and the record information read both as real
    // and imaginary pairs, and the imaginary parts come back.
    const std::vector<float> x = {1, 2, 3};
    const std::vector<float> pairs = {0.5f, -0.5f, 0.25f, 0.125f, 1e-3f, -1e3f};
    unv58_test::Scratch dir;
    for (const auto& [file, data_type] : {std::pair{"complex_single.unv", 5}, std::pair{"complex_double.unv", 6}}) {
        SCOPED_TRACE(file);
        auto read = wrena_test::ReadUnv(testsupport::TestDataPath(std::string("unv58/") + file));
        ASSERT_TRUE(read.model) << read.message;
        ASSERT_EQ(read.model->DS58Records().size(), 1u);
        Imported r = Import(*read.model, *read.model->DS58Records().front());
        ASSERT_EQ(r.values_status, 0);
        EXPECT_EQ(r.header.data_type, data_type);
        EXPECT_EQ(r.x, x);
        EXPECT_EQ(r.y, pairs);

        // Each file gets a store file of its own. The imported record is written there and read
        // back in three ways below: as a header, as record information and as data.
        const std::string afu = dir.File(std::string(file) + ".afu");
        unv58_test::SetSlot(r.header, TML_PLOVA_SLOT_RECORD_NAME, "complex");  // the file's name has blanks
        const int index = unv58_test::AddRecord(afu, r.header, r.x, r.y, 1);
        TML_plova_header_s stored;
        TML_AFU_InitializePlovaHeader(&stored);
        ASSERT_EQ(TML_AFU_ReadHeader(afu.c_str(), index, -1, &stored), 0);
        EXPECT_EQ(stored.data_type, data_type);  // the stored word stays

        // The stored word stays 5 or 6, while the format worked out from it is 1 for both. A
        // reader that took only one of the two types as complex would fail in one round of the
        // loop.
        TML_AFU_record_data_s record;
        TML_AFU_InitializeRecordData(&record);
        TML_AFU_set_record_header_data(record, stored);
        EXPECT_EQ(record.ordinate.data_format, 1);

        TML_plova_data_info_s info;
        TML_AFU_init_record_info(&info);
        ASSERT_EQ(TML_AFU_ask_record_info(afu.c_str(), index, -1, &info), 0);
        EXPECT_EQ(info.data_format, 1);
        TML_AFU_free_record_info(&info);

        // format starts at -1 so that the 1 expected below has to come from the call. The count is
        // of points, so 3 points mean the 6 floats of y that are compared.
        float *sx = nullptr, *sy = nullptr;
        int count = 0, format = -1;
        ASSERT_EQ(TML_AFU_ReadData(afu.c_str(), index, -1, &sx, &sy, &count, &format), 0);
        Velk::Memory::ScopedSMArray<float> ox(sx), oy(sy);
        ASSERT_EQ(count, 3);
        EXPECT_EQ(format, 1);
        EXPECT_EQ(std::vector<float>(sy, sy + 6), pairs);
    }
}

// Four points with four values: the list holds ordinates only, and x is 0.5 + i * 0.25, which
// gives 1.25 for i = 3. These numbers are exact in float, so exact equality can be asked for.
TEST(Unv58ImportValues, EvenAbscissasComeFromTheMinimumAndIncrement) {
    DS58Record r = MakeRecord(2, 1, 4, {1, 2, 3, 4});
    r.dataForm.abscissaMinimum = 0.5;
    r.dataForm.abscissaIncrement = 0.25;
    Values v = AskValues(r);
    ASSERT_EQ(v.status, 0);
    EXPECT_EQ(v.x, (std::vector<float>{0.5f, 0.75f, 1.0f, 1.25f}));
    EXPECT_EQ(v.y, (std::vector<float>{1, 2, 3, 4}));
}

TEST(Unv58ImportValues, CountsThatDoNotFitTheirPointsAreRefused) {
    // A record needs points * (1 for real or 2 for complex, plus 1 when uneven) values. Three
    // uneven complex points need 3 * (2 + 1) = 9, so 8 and 10 are both refused.
    struct Case {
        const char* what;
        int type, spacing, points;
        std::size_t values;
        int status;
    };
    // Two errors are kept apart: a count that does not match, and a record without values or with
    // a spacing other than 0 and 1, even if its count would fit. With 0x7fffffff uneven complex
    // points the needed count is 6442450941, too large for 32 bits, and six values must still be
    // refused.
    const Case cases[] = {
        {"complex uneven, 3 points, 9 values", 5, 0, 3, 9, 0},
        {"complex uneven, 3 points, 8 values", 5, 0, 3, 8, TML_ERR_UnvImportRecordDataError},
        {"complex uneven, 3 points, 10 values", 6, 0, 3, 10, TML_ERR_UnvImportRecordDataError},
        {"real uneven, 3 points, 6 values", 4, 0, 3, 6, 0},
        {"real uneven, 3 points, 5 values", 2, 0, 3, 5, TML_ERR_UnvImportRecordDataError},
        {"real even, 3 points, 4 values", 2, 1, 3, 4, TML_ERR_UnvImportRecordDataError},
        {"complex even, 3 points, 6 values", 5, 1, 3, 6, 0},
        {"complex even, 3 points, 3 values", 5, 1, 3, 3, TML_ERR_UnvImportRecordDataError},
        {"unknown type is complex: 3 points, 6 values", 9, 1, 3, 6, 0},
        {"no points, values", 2, 1, 0, 3, TML_ERR_UnvImportRecordDataError},
        {"negative points", 2, 1, -3, 3, TML_ERR_UnvImportRecordDataError},
        {"most points, few values", 6, 0, 0x7fffffff, 6, TML_ERR_UnvImportRecordDataError},
        {"no values", 2, 1, 3, 0, TML_ERR_FailToReadRecordDataFromUnvFile},
        {"spacing 2", 2, 2, 3, 3, TML_ERR_FailToReadRecordDataFromUnvFile},
        {"spacing -1", 2, -1, 3, 6, TML_ERR_FailToReadRecordDataFromUnvFile},
    };
    for (const Case& c : cases) {
        std::vector<double> values(c.values);
        // Value i is i + 0.5, so a number in the result shows its place in the file: 3.5 is value
        // 3, the abscissa of the second point in a list of triples.
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i) + 0.5;
        Values v = AskValues(MakeRecord(c.type, c.spacing, c.points, values));
        EXPECT_EQ(v.status, c.status) << c.what;
        if (c.status == 0 && c.spacing == 0 && !DS58Record::IsRealType(c.type)) {
            EXPECT_EQ(v.x, (std::vector<float>{0.5f, 3.5f, 6.5f})) << c.what;
            EXPECT_EQ(v.y, (std::vector<float>{1.5f, 2.5f, 4.5f, 5.5f, 7.5f, 8.5f})) << c.what;
        }
    }
    float* x = nullptr;
    float* y = nullptr;
    // A null record and a null output pointer give the same status, and the output that was passed
    // stays null.
    EXPECT_EQ(TML_AFU_UNV58_ask_record_values(nullptr, nullptr, &x, &y), TML_PLOVA_NoFileName);
    DS58Record r = MakeRecord(2, 1, 1, {1});
    EXPECT_EQ(TML_AFU_UNV58_ask_record_values(&r, nullptr, nullptr, &y), TML_PLOVA_NoFileName);
    EXPECT_EQ(y, nullptr);
}

TEST(Unv58ImportHeader, TextsAreCutAndCleaned) {
    struct Case {
        std::string text;
        std::string slot;
    };
    // Tabs at the ends are trimmed like blanks, and "none" empties the slot in any mix of upper
    // and lower case, but only when it is the whole text.
    const Case cases[] = {
        {"  none  ", ""},
        {"NoNe", ""},
        {"\tNONE\t", ""},
        {"none of these", "none of these"},
        {"  NONE x", "NONE x"},
        {"  abc  ", "abc"},
        {"", ""},
        {"   ", ""},
        {std::string(90, 'a'), std::string(80, 'a')},
        // Blanks before a long text take no room.
        {"   " + std::string(80, 'b'), std::string(80, 'b')},
        // A text that is "none" after the cut is empty too.
        {"NONE" + std::string(77, ' ') + "x", ""},
    };
    for (const Case& c : cases) {
        DS58Record r = MakeRecord(2, 1, 1, {1});
        r.idLines[0] = c.text;
        r.abscissa.axisLabel = c.text;
        TML_plova_header_s h;
        TML_AFU_InitializePlovaHeader(&h);
        ASSERT_EQ(TML_AFU_UNV58_fill_record_header(&r, nullptr, &h), 0);
        EXPECT_EQ(h.text_slots[0], c.slot) << "'" << c.text << "'";
        // The label slot holds 20 bytes, so its text is the start of the 80-byte one. This
        // shortcut needs cases whose first 20 bytes neither end in a blank nor clean to "none"; a
        // new case like that would need its own expected label.
        EXPECT_EQ(h.text_slots[7], c.slot.substr(0, 20)) << "'" << c.text << "'";
    }
    // A label is cut to 20 bytes, never inside a character.
    DS58Record r = MakeRecord(2, 1, 1, {1});
    // The two-byte character takes bytes 20 and 21. A plain cut at 20 would keep its first byte
    // alone, which is not valid UTF-8, so the label ends after 19 bytes.
    r.ordinateNumerator.axisUnitsLabel = std::string(19, 'g') + "\xC2\xB2/Hz";
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    ASSERT_EQ(TML_AFU_UNV58_fill_record_header(&r, nullptr, &h), 0);
    EXPECT_EQ(std::string(h.text_slots[10]), std::string(19, 'g'));

    // In place, as the mapping's own helper.
    char text[] = " \t None \t ";
    // The text is changed in place, so it has to be a writable array and not a literal. The null
    // call after it only has to return.
    TML_AFU_UNV58_clean_text(text);
    EXPECT_STREQ(text, "");
    TML_AFU_UNV58_clean_text(nullptr);
    // The way back from cleaning: an empty or null text is written as "NONE". A single blank is
    // not empty and stays as it is, since this helper does not trim.
    EXPECT_EQ(TML_AFU_UNV58_none_if_empty(""), "NONE");
    EXPECT_EQ(TML_AFU_UNV58_none_if_empty(nullptr), "NONE");
    EXPECT_EQ(TML_AFU_UNV58_none_if_empty(" "), " ");
}

TEST(Unv58ImportHeader, WordsOfTheRecord) {
    DS58Record r = MakeRecord(6, 0, 2, {0, 1, 2, 3, 4, 5});
    // Nearly all fields get different values, so that two of them exchanged by the mapping show up
    // as a failure.
    r.idLines = {"one", "two", "three", "four", "five"};
    auto& d = r.dofIdentification;
    d.functionType = 9;
    d.functionIdentificationNumber = 12;
    d.versionNumber = 3;
    d.loadCase = 4;
    d.responseEntityName = "RESP";
    d.responseNode = 101;
    d.responseDirection = 3;
    d.referenceEntityName = "NONE";
    d.referenceNode = 202;
    d.referenceDirection = -2;
    r.dataForm.abscissaMinimum = 1.25;
    r.dataForm.abscissaIncrement = 0.5;
    r.dataForm.zAxisValue = -7.5;
    // The members are the data type, the length, force and temperature exponents, the axis label
    // and the units label. The exponents count from 1 to 12 over the four axes, which the loop
    // further down uses.
    r.abscissa = {18, 1, 2, 3, "Frequency", "Hz"};
    r.ordinateNumerator = {12, 4, 5, 6, "Acc", "m/s2"};
    r.ordinateDenominator = {9, 7, 8, 9, "Force", "N"};
    r.zAxis = {17, 10, 11, 12, "Time", "s"};
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    ASSERT_EQ(TML_AFU_UNV58_fill_record_header(&r, nullptr, &h), 0);
    EXPECT_STREQ(h.text_slots[0], "one");
    EXPECT_STREQ(h.text_slots[1], "two");
    EXPECT_STREQ(h.text_slots[2], "three");
    EXPECT_STREQ(h.text_slots[3], "four");
    EXPECT_STREQ(h.text_slots[4], "five");
    EXPECT_EQ(h.function_type, 9);
    // Function type 9 holds squared ordinates, which the header marks with variant 2. No companion
    // record is involved, so the mark comes from the function type alone.
    EXPECT_EQ(h.ordinate_group.variant, 2);
    EXPECT_EQ(h.version, 3);
    EXPECT_EQ(h.load_case, 4);
    EXPECT_STREQ(h.text_slots[13], "RESP");
    EXPECT_EQ(h.response_id, 101);
    EXPECT_STREQ(h.text_slots[15], "");
    EXPECT_EQ(h.reference_id, 202);
    // The id and the direction codes are not kept.
    EXPECT_EQ(h.record_index, 0);
    EXPECT_EQ(h.response_direction_code, 0);
    EXPECT_EQ(h.reference_direction_code, 0);
    EXPECT_EQ(h.data_type, 6);
    EXPECT_EQ(h.spacing, 0);
    EXPECT_EQ(h.point_count, 2);
    EXPECT_EQ(h.abscissa_start, 1.25f);
    EXPECT_EQ(h.abscissa_increment, 0.5f);
    EXPECT_EQ(h.z_general, -7.5f);
    const TML_plova_measure_group_s* g[] = {&h.abscissa_group, &h.ordinate_group, &h.denominator_group, &h.z_group};
    // Axis a has the exponents 3a + 1 to 3a + 3; for the z axis, a = 3, that is 10, 11 and 12.
    for (int a = 0; a < 4; ++a) {
        EXPECT_EQ(g[a]->length_exponent, 3 * a + 1);
        EXPECT_EQ(g[a]->force_exponent, 3 * a + 2);
        EXPECT_EQ(g[a]->temperature_exponent, 3 * a + 3);
    }
    EXPECT_EQ(h.abscissa_group.data_type, 18);
    EXPECT_EQ(h.ordinate_group.data_type, 12);
    EXPECT_EQ(h.denominator_group.data_type, 9);
    EXPECT_EQ(h.z_group.data_type, 17);
    EXPECT_STREQ(h.text_slots[7], "Frequency");
    EXPECT_STREQ(h.text_slots[8], "Hz");
    EXPECT_STREQ(h.text_slots[9], "Acc");
    EXPECT_STREQ(h.text_slots[10], "m/s2");
    // No units dataset was passed, so the units are the SI ones of the four data types.
    EXPECT_EQ(h.abscissa_unit, PA_xy_function_unit_FrequencyHz);
    EXPECT_EQ(h.ordinate_unit, PA_xy_function_unit_AccelerationM);
    EXPECT_EQ(h.denominator_unit, PA_xy_function_unit_ForceN);
    EXPECT_EQ(h.z_unit, PA_xy_function_unit_TimeSec);

    EXPECT_EQ(TML_AFU_UNV58_fill_record_header(nullptr, nullptr, &h), TML_ERR_NullValue);
    EXPECT_EQ(TML_AFU_UNV58_fill_record_header(&r, nullptr, nullptr), TML_ERR_NullValue);
}

TEST(Unv58ImportHeader, ShortCompanionPartsStopAfterTheEarlierParts) {
    DS1858Record full(5);
    full.part1 = {5, 6, 7};
    for (int i = 0; i < 10; ++i) full.part2[static_cast<std::size_t>(i)] = 10 + i;
    // Part 3 has one value more than the four the header takes, and part 5 one more than its two.
    // Longer parts are accepted and the extra 99 and 12 are left alone.
    full.part3 = {1, 2, 3, 4, 99};
    full.part4 = {5, 6, 7, 8, 9};
    full.part5 = {10, 11, 12};
    full.part6 = {"  x+", "NONE"};
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    ASSERT_EQ(TML_AFU_UNV58_fill_companion_header(&full, &h), 0);
    EXPECT_EQ(h.z_rpm, 1.0f);
    EXPECT_EQ(h.measure_real1, 4.0f);
    EXPECT_EQ(h.damping, 9.0f);
    EXPECT_EQ(h.measure_real2, 11.0f);
    EXPECT_STREQ(h.text_slots[TML_PLOVA_SLOT_RESPONSE_DIRECTION], "x+");
    EXPECT_STREQ(h.text_slots[TML_PLOVA_SLOT_REFERENCE_DIRECTION], "");

    // z_rpm stands for part 3, user1 for part 4 and real3 for part 5. The cut is a plain function
    // pointer, so the lambdas in the table cannot capture anything.
    struct Case {
        const char* what;
        void (*cut)(DS1858Record&);
        float z_rpm, user1, real3;  // what the header holds afterwards
        bool texts;
    };
    // The length of a part is checked before any of it is stored. With part 5 cut to one value,
    // parts 3 and 4 are in the header (1 and 5), but measure_real3 stays 0 although its value was
    // there, and part 6 is not reached.
    const Case cases[] = {
        {"part 3 of 3 values", [](DS1858Record& c) { c.part3.resize(3); }, 0, 0, 0, false},
        {"part 4 of 4 values", [](DS1858Record& c) { c.part4.resize(4); }, 1, 0, 0, false},
        {"part 5 of 1 value", [](DS1858Record& c) { c.part5.resize(1); }, 1, 5, 0, false},
        {"part 6 of 1 text", [](DS1858Record& c) { c.part6.resize(1); }, 1, 5, 10, false},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy and a newly initialized header. Without that, an
        // earlier cut would still be in force and values left from the full companion would hide a
        // part that was not stored.
        DS1858Record companion = full;
        c.cut(companion);
        TML_AFU_InitializePlovaHeader(&h);
        EXPECT_EQ(TML_AFU_UNV58_fill_companion_header(&companion, &h), TML_ERR_FailToReadRecordDataFromUnvFile)
            << c.what;
        // Parts 1 and 2 are in the header in all four cases: 6 is the second value of part 1 and
        // 19 the last field of part 2.
        EXPECT_EQ(h.measure_word8, 6) << c.what;
        EXPECT_EQ(h.measure_word7, 19) << c.what;
        EXPECT_EQ(h.z_rpm, c.z_rpm) << c.what;
        EXPECT_EQ(h.user_values[0], c.user1) << c.what;
        EXPECT_EQ(h.measure_real3, c.real3) << c.what;
        EXPECT_STREQ(h.text_slots[TML_PLOVA_SLOT_RESPONSE_DIRECTION], "") << c.what;
    }
    EXPECT_EQ(TML_AFU_UNV58_fill_companion_header(nullptr, &h), TML_ERR_NullValue);
    EXPECT_EQ(TML_AFU_UNV58_fill_companion_header(&full, nullptr), TML_ERR_NullValue);
}

// ---- unit systems ----------------------------------------------------------------------------

TEST(Unv58ImportUnits, UnitOfADataTypeInEachUnitSystem) {
    // Moments (data type 26) in every units code, and codes outside 1 to 10.
    const std::map<int, int> moment = {
        {1, PA_xy_function_unit_MomentNM},    {2, PA_xy_function_unit_MomentBfFt}, {3, PA_xy_function_unit_MomentKgfM},
        {4, PA_xy_function_unit_MomentBfFt},  {5, PA_xy_function_unit_MomentMnMm}, {6, PA_xy_function_unit_MomentCnCm},
        {7, PA_xy_function_unit_MomentBfIn},  {8, PA_xy_function_unit_MomentKgfMm}, {9, PA_xy_function_unit_MomentNM},
        {10, PA_xy_function_unit_MomentNMm},  {0, PA_xy_function_unit_MomentNM},   {11, PA_xy_function_unit_MomentNM},
        {-4, PA_xy_function_unit_MomentNM}};
    // The unit is asked for directly and then through the header mapping, which must agree. Codes
    // outside 1 to 10 give the SI unit, like code 9. No factors are set here, so those codes also
    // need the default factors to be ones that can convert.
    for (const auto& [code, unit] : moment) {
        EXPECT_EQ(TML_AFU_UNV58_ask_unit_in_unit_system(code, 26), unit) << "units code " << code;
        DS58Record r = MakeRecord(2, 1, 2, {3.5, -1});
        r.ordinateNumerator.dataType = 26;
        DS164Units units;
        units.unitsCode = code;
        TML_plova_header_s h;
        TML_AFU_InitializePlovaHeader(&h);
        ASSERT_EQ(TML_AFU_UNV58_fill_record_header(&r, &units, &h), 0);
        EXPECT_EQ(h.ordinate_unit, unit) << "units code " << code;
    }
    // 0 means that there is no unit: data type 40 has none in units code 6, and data type 21 has
    // none in SI.
    EXPECT_EQ(TML_AFU_UNV58_ask_unit_in_unit_system(6, 40), 0);
    EXPECT_EQ(TML_AFU_UNV58_ask_unit_in_unit_system(1, 21), 0);
    // The SI unit of a temperature is the degree Celsius and not the kelvin, so temperature
    // conversions need an offset as well as a factor.
    EXPECT_EQ(TML_AFU_UNV58_ask_si_unit(5), PA_xy_function_unit_TemperatureC);
    EXPECT_EQ(TML_AFU_UNV58_ask_si_unit(13), PA_xy_function_unit_ForceN);

    // A file in a unit system of its own keeps its values: moments in lbf-ft.
    DS58Record r = MakeRecord(2, 1, 2, {3.5, -1});
    r.ordinateNumerator.dataType = 26;
    DS164Units bg;
    // With one of the fixed systems the header names the unit and the values stay as they are,
    // whatever factors the file gives. Dividing by these two factors would turn 3.5 into about
    // 4.745.
    bg.unitsCode = 2;
    bg.lengthFactor = 3.28083989501312334;
    bg.forceFactor = 0.224808943099710480;
    Values v = AskValues(r, &bg);
    ASSERT_EQ(v.status, 0);
    EXPECT_EQ(v.y, (std::vector<float>{3.5f, -1.0f}));
}

TEST(Unv58ImportUnits, EveryUnitOfADataTypeMeasuresWhatItsSiUnitMeasures) {
    for (int type = -1; type <= 60; ++type) {
        const int si = TML_AFU_UNV58_ask_si_unit(type);
        int length = 0, force = 0;
        const bool has_dimension = TML_AFU_UNV58_ask_data_type_dimension(type, &length, &force);
        // Temperature, type 5, is the one data type with a unit but without length and force
        // exponents, because it converts with a factor and an offset instead.
        EXPECT_EQ(si != 0 && type != 5, has_dimension) << "data type " << type;
        if (si == 0) continue;
        for (int code = 1; code <= 10; ++code) {
            const int unit = TML_AFU_UNV58_ask_unit_in_unit_system(code, type);
            // A system need not have a unit for a data type that has one in SI; there is nothing
            // to compare then.
            if (unit == 0) continue;
            EXPECT_EQ(craka::units::MeasureOfUnit(unit), craka::units::MeasureOfUnit(si))
                << "data type " << type << " units code " << code;
        }
    }
}

// The dimensions used to convert user-defined units, against the data
// manager's factors of the inch-pound-force system (units code 7).
TEST(Unv58ImportUnits, DimensionsAgreeWithTheInchPoundForceUnits) {
    for (int type = 0; type <= 60; ++type) {
        int length = 0, force = 0;
        if (!TML_AFU_UNV58_ask_data_type_dimension(type, &length, &force)) continue;
        const int unit = TML_AFU_UNV58_ask_unit_in_unit_system(7, type);
        // The factor leads from the inch-pound unit to the SI unit. For stress, with length
        // exponent -2 and force exponent 1, it must be kInch^-2 * kLbf, about 6894.76.
        const TML_UNIT_factor_s f = TML_UNIT_ask_factor_by_id(unit, TML_AFU_UNV58_ask_si_unit(type));
        const double want = std::pow(kInch, length) * std::pow(kLbf, force);
        EXPECT_NEAR(f.scale, want, 1e-6 * want) << "data type " << type;
        // No offset may appear, since temperature was skipped above for want of a dimension.
        EXPECT_EQ(f.offset, 0.0f) << "data type " << type;
    }
}

// Inch, pound force and degrees Fahrenheit as a user-defined system: its
// factors are what one metre, one newton and one kelvin are in its units.
DS164Units InchPoundUserUnits(int code = 9) {
    DS164Units u;
    u.unitsCode = code;
    u.unitsDescription = "inch lbf F";
    u.temperatureMode = 2;
    // These factors lead from SI to the file's units, so the import has to divide by them: 1 inch
    // / 39.37 is 0.0254 m.
    u.lengthFactor = 1.0 / kInch;
    u.forceFactor = 1.0 / kLbf;
    // Fahrenheit is 1.8 times kelvin less 459.67, so going back adds the offset before dividing:
    // (212 + 459.67) / 1.8 = 373.15 K, which is 100 degrees Celsius.
    u.temperatureFactor = 1.8;
    u.temperatureOffset = 459.67;
    return u;
}

// The tolerance is relative, with a floor of 1e-12 for a wanted value of 0. For 32 degrees
// Fahrenheit, which must give 0, the subtraction near 273.15 therefore has to be done in double;
// float steps there are about 3e-5. A size mismatch ends only this helper, not the calling test.
void ExpectRel(const std::vector<float>& got, const std::vector<double>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 2e-6 * std::fabs(want[i]) + 1e-12) << what << " value " << i;
}

TEST(Unv58ImportUnits, UserDefinedUnitsConvertWithTheFactorsOfTheFile) {
    const DS164Units user = InchPoundUserUnits();

    {  // Stress in psi against time, uneven.
        // The values are pairs of time and stress. Time has no length or force in it, so x must
        // come through unchanged while y is converted.
        DS58Record r = MakeRecord(2, 0, 2, {0.0, 1.0, 0.5, -2.5});
        r.ordinateNumerator.dataType = 2;
        TML_plova_header_s h;
        TML_AFU_InitializePlovaHeader(&h);
        ASSERT_EQ(TML_AFU_UNV58_fill_record_header(&r, &user, &h), 0);
        EXPECT_EQ(h.abscissa_unit, PA_xy_function_unit_TimeSec);
        EXPECT_EQ(h.ordinate_unit, PA_xy_function_unit_StressPa);
        Values v = AskValues(r, &user);
        ASSERT_EQ(v.status, 0);
        ExpectRel(v.x, {0.0, 0.5}, "stress abscissa");
        const double psi = kLbf / (kInch * kInch);
        ExpectRel(v.y, {psi, -2.5 * psi}, "stress");
    }
    {  // Temperatures in F along inches, evenly spaced, at a z of 10 inches.
        DS58Record r = MakeRecord(2, 1, 3, {32.0, 212.0, -40.0});
        r.abscissa.dataType = 8;
        r.ordinateNumerator.dataType = 5;
        r.zAxis.dataType = 8;
        r.dataForm.abscissaMinimum = 2.0;
        r.dataForm.abscissaIncrement = 0.5;
        r.dataForm.zAxisValue = 10.0;
        TML_plova_header_s h;
        TML_AFU_InitializePlovaHeader(&h);
        ASSERT_EQ(TML_AFU_UNV58_fill_record_header(&r, &user, &h), 0);
        EXPECT_EQ(h.abscissa_unit, PA_xy_function_unit_DisplacementM);
        EXPECT_EQ(h.ordinate_unit, PA_xy_function_unit_TemperatureC);
        // The start, the increment and the z value are converted in the header, and the abscissas
        // of the values call below must match them: 2.0, 2.5 and 3.0 inches. The z value has a
        // wider tolerance because float steps are about 3e-8 near 0.254.
        EXPECT_NEAR(h.abscissa_start, 2.0 * kInch, 1e-8);
        EXPECT_NEAR(h.abscissa_increment, 0.5 * kInch, 1e-8);
        EXPECT_NEAR(h.z_general, 10.0 * kInch, 1e-7);
        Values v = AskValues(r, &user);
        ASSERT_EQ(v.status, 0);
        ExpectRel(v.x, {2.0 * kInch, 2.5 * kInch, 3.0 * kInch}, "inches");
        ExpectRel(v.y, {0.0, 100.0, -40.0}, "degrees");
    }
    {  // Complex temperatures: the offset applies to the real parts only.
        // Real and imaginary parts alternate: 212 becomes 100, while the imaginary 18 is only
        // divided by 1.8 and becomes 10. An offset on an imaginary part would turn a difference
        // into a temperature.
        DS58Record r = MakeRecord(5, 1, 2, {212.0, 18.0, 32.0, -9.0});
        r.ordinateNumerator.dataType = 5;
        Values v = AskValues(r, &user);
        ASSERT_EQ(v.status, 0);
        ExpectRel(v.y, {100.0, 10.0, 0.0, -5.0}, "complex degrees");
    }
    {  // A PSD of in/s^2 holds squared values; a type-4 record a quotient.
        // Acceleration has one length in it, so a squared ordinate takes the square of the factor:
        // 4.0 becomes 4 * 0.0254^2 = 0.00258064.
        DS58Record psd = MakeRecord(2, 1, 2, {1.0, 4.0});
        psd.dofIdentification.functionType = 9;
        psd.abscissa.dataType = 18;
        Values v = AskValues(psd, &user);
        ASSERT_EQ(v.status, 0);
        ExpectRel(v.y, {kInch * kInch, 4.0 * kInch * kInch}, "PSD");
        // The denominator's factor divides the numerator's. One inch per second squared for each
        // pound force is 0.0254 / 4.4482, about 0.00571 in SI, and the same factor applies to the
        // imaginary part.
        DS58Record frf = MakeRecord(6, 1, 1, {1.0, -2.0});
        frf.dofIdentification.functionType = 4;
        frf.ordinateDenominator.dataType = 9;
        v = AskValues(frf, &user);
        ASSERT_EQ(v.status, 0);
        ExpectRel(v.y, {kInch / kLbf, -2.0 * kInch / kLbf}, "acceleration per force");
    }
    {  // A data type without a unit converts with the file's exponents.
        DS58Record r = MakeRecord(2, 1, 1, {100.0});
        // Data type 0 with length exponent 1 and force exponent 1. The unit word stays 0, but the
        // values are still converted: 100 * 0.0254 * 4.4482 is about 11.298.
        r.ordinateNumerator = {0, 1, 1, 0, "NONE", "NONE"};
        TML_plova_header_s h;
        TML_AFU_InitializePlovaHeader(&h);
        ASSERT_EQ(TML_AFU_UNV58_fill_record_header(&r, &user, &h), 0);
        EXPECT_EQ(h.ordinate_unit, 0);
        Values v = AskValues(r, &user);
        ASSERT_EQ(v.status, 0);
        ExpectRel(v.y, {100.0 * kInch * kLbf}, "length times force");
    }
}

// Every data type: a record in user-defined inch-pound units converts to
// what the same record in units code 7 gives through the unit table's
// factors; an unknown units code converts as a user-defined one.
TEST(Unv58ImportUnits, UserDefinedUnitsAgreeWithTheUnitTable) {
    for (int code : {9, 0, 42}) {
        const DS164Units user = InchPoundUserUnits(code);
        DS164Units inch;
        // The same record is imported twice. Units code 7 leaves the values raw and only names
        // their unit, so the table factor applied below gives a second result that does not use
        // the file's factors or the dimensions.
        inch.unitsCode = 7;
        for (int type = 0; type <= 60; ++type) {
            const int si = TML_AFU_UNV58_ask_si_unit(type);
            if (si == 0) continue;
            DS58Record r = MakeRecord(2, 1, 3, {1.0, -2.5, 1000.0});
            r.ordinateNumerator.dataType = type;
            Values converted = AskValues(r, &user);
            Values raw = AskValues(r, &inch);
            ASSERT_EQ(converted.status, 0);
            ASSERT_EQ(raw.status, 0);
            TML_plova_header_s h;
            TML_AFU_InitializePlovaHeader(&h);
            ASSERT_EQ(TML_AFU_UNV58_fill_record_header(&r, &inch, &h), 0);
            const TML_UNIT_factor_s f = TML_UNIT_ask_factor_by_id(h.ordinate_unit, si);
            std::vector<double> want;
            // The scale is applied before the offset, which matters for temperature alone: 1
            // degree Fahrenheit gives 0.5556 - 17.7778, about -17.222 degrees Celsius.
            for (float v : raw.y) want.push_back(static_cast<double>(f.scale) * v + f.offset);
            ExpectRel(converted.y, want, ("data type " + std::to_string(type)).c_str());
            // The header is cleared before it is used again, so that the unit word of the first
            // fill cannot pass for the result of the second.
            TML_AFU_InitializePlovaHeader(&h);
            ASSERT_EQ(TML_AFU_UNV58_fill_record_header(&r, &user, &h), 0);
            EXPECT_EQ(h.ordinate_unit, si) << "data type " << type;
        }
    }
}

TEST(Unv58ImportUnits, FactorsThatCannotConvertAreReported) {
    struct Case {
        const char* what;
        double length, force, temperature, offset;
        int ordinate_type;
        int status;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"zero length factor, displacement", 0.0, 1.0, 1.0, 0.0, 8, TML_ERR_FailToReadRecordHeaderFromUnvFile},
        {"negative force factor, force", 1.0, -2.0, 1.0, 0.0, 9, TML_ERR_FailToReadRecordHeaderFromUnvFile},
        {"NaN force factor, stress", 1.0, nan, 1.0, 0.0, 2, TML_ERR_FailToReadRecordHeaderFromUnvFile},
        {"infinite temperature offset", 1.0, 1.0, 1.0, INFINITY, 5, TML_ERR_FailToReadRecordHeaderFromUnvFile},
        {"zero temperature factor", 1.0, 1.0, 0.0, 0.0, 5, TML_ERR_FailToReadRecordHeaderFromUnvFile},
        {"tiny length factor overflows a PSD", 1e-200, 1.0, 1.0, 0.0, 8, TML_ERR_FailToReadRecordHeaderFromUnvFile},
        // Factors the record does not use are not looked at.
        {"zero length factor, voltage", 0.0, 0.0, 0.0, nan, 35, 0},
    };
    for (const Case& c : cases) {
        DS164Units u;
        u.unitsCode = 9;
        u.lengthFactor = c.length;
        u.forceFactor = c.force;
        u.temperatureFactor = c.temperature;
        u.temperatureOffset = c.offset;
        DS58Record r = MakeRecord(2, 1, 1, {1.0});
        // As a spectral density the ordinate takes the square of its factor, so a length factor of
        // 1e-200 needs 1e400, which is beyond the range of a double. The abscissa is a frequency
        // without length or force, which leaves the ordinate as the axis that meets the bad
        // factors.
        r.dofIdentification.functionType = 9;
        r.abscissa.dataType = 18;
        r.ordinateNumerator.dataType = c.ordinate_type;
        TML_plova_header_s h;
        TML_AFU_InitializePlovaHeader(&h);
        EXPECT_EQ(TML_AFU_UNV58_fill_record_header(&r, &u, &h), c.status) << c.what;
        // The values call refuses the same factors on its own, with the data error instead of the
        // header error, so it does not depend on the header having been filled first.
        EXPECT_EQ(AskValues(r, &u).status, c.status == 0 ? 0 : TML_ERR_FailToReadRecordDataFromUnvFile) << c.what;
    }
}

}  // namespace
