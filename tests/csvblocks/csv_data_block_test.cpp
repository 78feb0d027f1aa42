// The CSV data-block classes and the version 2.0 exporter: grouping,
// ownership, the file layout line by line, and a round trip through an
// independent reader (tests/data/csvblocks/read_csv_v2.py).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "kestra/error.h"
#include "plova/plova.h"
#include "tmlutil/tml_csv_data_block.h"
#include "tmlutil/tml_error_codes.h"

using namespace Velk::CaeUtils::Tml;

namespace {

CsvValues values(std::initializer_list<double> v) { return CsvValues(v.begin(), v.end()); }

// New values (the caller hands them to a block or deletes them).
CsvData* new_data(const CsvValues& x, std::initializer_list<CsvValues> columns) {
    return new CsvData(new CsvValues(x), new CsvColumns(columns.begin(), columns.end()));
}

CsvDataHeader header_of(const char* name, int function_type, int data_format = 0) {
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    h.function_type = function_type;
    h.spacing = 0;
    h.data_type = data_format == 1 ? 5 : data_format == 2 ? 7 : 2;
    h.abscissa_unit = 11;
    h.ordinate_unit = 5;
    h.denominator_unit = 316;
    CsvNames measures = {Velk::UString("General"), Velk::UString("Displacement"), Velk::UString("Force"),
                         Velk::UString("Temperature"), Velk::UString("Time"), Velk::UString("Frequency")};
    CsvUnitLists units(measures.size());
    units[4] = {{Velk::UString("ms"), 12}, {Velk::UString("s"), 11}, {Velk::UString("again"), 11}};
    units[2] = {{Velk::UString("N"), 5}};
    return CsvDataHeader(&h, name, measures, units);
}

int code_of_raise(const std::function<void()>& f) {
    try {
        f();
    } catch (const Velk::Error::Exception& e) {
        return e.Code();
    }
    return 0;
}

std::vector<std::string> file_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

std::string run_reader(const std::string& file) {
    const std::string command =
        "/usr/bin/python3 " + std::string(TML_TEST_DATA_DIR) + "/csvblocks/read_csv_v2.py '" + file + "'";
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    EXPECT_EQ(::pclose(p), 0);
    return out;
}

// The numbers of the reader's rows, in order ("0x1.8p+1" texts of float.hex).
std::vector<double> numbers_after(const std::string& json, std::size_t from, std::size_t to) {
    std::vector<double> out;
    std::size_t p = from;
    while ((p = json.find("\"0x", p)) != std::string::npos && p < to) {
        out.push_back(std::strtod(json.c_str() + p + 1, nullptr));
        p += 3;
    }
    for (std::size_t q = json.find("\"-0x", from); q != std::string::npos && q < to; q = json.find("\"-0x", q + 1))
        ADD_FAILURE() << "the test values are positive";
    return out;
}

}  // namespace

TEST(CsvBlocks, RecordsOfEqualCodesAndAbscissaShareABlock) {
    CsvDataHolder holder;
    const CsvValues x = values({0.0, 0.5, 1.0});
    CsvValues near_x = x;
    near_x[1] += 5e-11;
    CsvValues far_x = x;
    far_x[2] += 2e-10;
    const CsvDataHeader time = header_of("a", 1);
    CsvRecord a(time, new_data(x, {values({1, 2, 3})}));
    CsvRecord b(header_of("b", 1), new_data(near_x, {values({4, 5, 6})}));
    CsvRecord c(header_of("c", 1), new_data(x, {values({7, 8, 9})}));
    CsvRecord other_type(header_of("d", 9), new_data(x, {values({1, 1, 1})}));
    CsvRecord other_x(header_of("e", 1), new_data(far_x, {values({2, 2, 2})}));
    for (const CsvRecord* r : {&a, &b, &c, &other_type, &other_x}) EXPECT_TRUE(holder.AddRecord(r));
    ASSERT_EQ(holder.AskNumBlocks(), 3);
    EXPECT_EQ(holder.AskNumRecords(), 5);
    EXPECT_EQ(holder.GetNthBlock(0)->AskCsvDataHeader().GetRecordName().str(), "a;b;c");
    EXPECT_EQ(holder.GetNthBlock(0)->GetNumCsvRecords(), 3);
    EXPECT_EQ(holder.GetNthBlock(1)->AskCsvDataHeader().GetRecordName().str(), "d");
    EXPECT_EQ(holder.GetNthBlock(2)->AskCsvDataHeader().GetRecordName().str(), "e");
    EXPECT_EQ(holder.GetNthBlock(0)->AskRecordPointSize(), 3);

    // Bounds of the accessors.
    EXPECT_EQ(holder.GetNthBlock(3), nullptr);
    EXPECT_EQ(holder.GetNthBlock(-1), nullptr);
    EXPECT_EQ(holder.GetNthRecord(5), nullptr);
    EXPECT_EQ(holder.GetNthRecord(-1), nullptr);
    EXPECT_EQ(holder.GetNthBlock(0)->GetNthCsvRecord(3), nullptr);
    std::unique_ptr<CsvRecord> fourth(holder.GetNthRecord(3));
    ASSERT_TRUE(fourth);
    EXPECT_EQ(fourth->GetCsvData(), holder.GetNthBlock(1)->AskCsvDatas()[0]);
    EXPECT_EQ(fourth->GetFunctionType(), 9);
}

TEST(CsvBlocks, HeadersFromTheStoreHeader) {
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    std::snprintf(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], TML_PLOVA_TEXT_SLOT_SIZE, "%s", "stored name");
    h.function_type = 9;
    h.spacing = 1;
    h.data_type = 7;
    const CsvDataHeader named(&h, nullptr, {}, {});
    EXPECT_EQ(named.GetRecordName().str(), "stored name");
    EXPECT_EQ(named.GetSpacing(), 0);
    EXPECT_EQ(named.GetDataFormat(), 2);
    EXPECT_EQ(named.GetFunctionType(), 9);
    h.spacing = 0;
    h.data_type = 5;
    const CsvDataHeader given(&h, "given", {}, {});
    EXPECT_EQ(given.GetRecordName().str(), "given");
    EXPECT_EQ(given.GetSpacing(), 1);
    EXPECT_EQ(given.GetDataFormat(), 1);
    EXPECT_FALSE(named == given);

    try {
        CsvDataHeader none(nullptr, "x", {}, {});
        ADD_FAILURE() << "no exception";
    } catch (const Velk::Error::Exception& e) {
        EXPECT_EQ(e.Code(), 3802613);
        EXPECT_EQ(e.Detail(), "The input Afu record header cannot be NULL!");
    }
    try {
        CsvDataBlock none(static_cast<const CsvRecord*>(nullptr));
        ADD_FAILURE() << "no exception";
    } catch (const Velk::Error::Exception& e) {
        EXPECT_EQ(e.Code(), 3802613);
        EXPECT_EQ(e.Detail(), "The input CSV record cannot be NULL!");
    }
}

// Copies own their own vectors, and nothing is handed to two owners: each
// object is deleted once (AddressSanitizer would see a second deletion).
TEST(CsvBlocks, CopiesAreDeepAndNothingIsOwnedTwice) {
    auto* x = new CsvValues(values({1, 2}));
    auto* y = new CsvColumns{values({3, 4})};
    CsvData data(x, y);
    EXPECT_EQ(code_of_raise([x] { CsvData twice(x, nullptr); }), 3802613);
    EXPECT_EQ(code_of_raise([y] { CsvData twice(nullptr, y); }), 3802613);
    CsvData copy(data);
    EXPECT_NE(copy.GetAbscissaData(), data.GetAbscissaData());
    EXPECT_EQ(*copy.GetAbscissaData(), *data.GetAbscissaData());
    CsvData assigned(nullptr, nullptr);
    assigned = data;
    const CsvData& itself = assigned;
    assigned = itself;  // assignment to itself
    EXPECT_EQ((*assigned.GetOrdinateData())[0][1], 4.0);

    CsvRecord record(header_of("r", 1), new_data(values({0, 1}), {values({5, 6})}));
    CsvDataHolder holder;
    ASSERT_TRUE(holder.AddRecord(&record));
    EXPECT_FALSE(holder.AddRecord(&record));  // the same values again
    EXPECT_EQ(holder.AskNumRecords(), 1);
    EXPECT_FALSE(holder.GetNthBlock(0)->AddCsvRecordData(&record));
    EXPECT_EQ(code_of_raise([&record] { CsvDataBlock again(&record); }), 3802613);

    auto* block = new CsvDataBlock(header_of("b", 4), CsvDataList{new_data(values({0}), {values({1})})});
    EXPECT_TRUE(holder.AddBlock(block));
    EXPECT_FALSE(holder.AddBlock(block));
    CsvDataHolder other;
    EXPECT_FALSE(other.AddBlock(block));
    EXPECT_FALSE(holder.AddBlock(nullptr));
    const CsvData* shared = block->AskCsvDatas()[0];
    EXPECT_EQ(code_of_raise([&] { CsvDataBlock b2(header_of("c", 4), CsvDataList{shared}); }), 3802613);
    CsvData* fresh = new_data(values({0}), {values({2})});
    EXPECT_EQ(code_of_raise([&] { CsvDataBlock b3(header_of("c", 4), CsvDataList{fresh, fresh}); }), 3802613);
    delete fresh;

    CsvDataHolder holder_copy(holder);
    ASSERT_EQ(holder_copy.AskNumBlocks(), 2);
    EXPECT_NE(holder_copy.GetNthBlock(0), holder.GetNthBlock(0));
    EXPECT_NE(holder_copy.GetNthBlock(0)->AskCsvDatas()[0], holder.GetNthBlock(0)->AskCsvDatas()[0]);
    CsvDataHolder holder_assigned;
    holder_assigned = holder_copy;
    const CsvDataHolder& holder_itself = holder_assigned;
    holder_assigned = holder_itself;  // assignment to itself
    EXPECT_EQ(holder_assigned.AskNumRecords(), 2);
    CsvDataBlock block_copy(*holder.GetNthBlock(0));
    block_copy = *holder.GetNthBlock(1);
    EXPECT_EQ(block_copy.GetRecordName().str(), "b");
}

// ---- the file ---------------------------------------------------------------------------

namespace {

const std::vector<std::string> kBannerStart = {
    "!==============================================================================", "!"};
const std::vector<std::string> kBannerRest = {
    "!",
    "!==============================================================================",
    "!",
    "! This file contains all the needed data when it is converted to be an AFU record.",
    "!",
    "! You can just use this file in ZARQUE navigator by import from File. You also",
    "! have the right to edit this file.",
    "!",
    "! Please pay attention to the following rules when you edit this file. Any",
    "! syntax violation will cause failure to use this data file.",
    "!",
    "! The structure of this file CANNOT be CHANGED. Any Key word value is allowed",
    "! to be modified within a certain range.",
    "!",
    "! \"!\" is used as comment line syntax. Any words that are after \"!\" will be omitted.",
    "!",
    "! Any word that are embraced by \"%\", \"%\" is Key Word. You are not allowed to change",
    "! any of them!",
    "!",
    "! We will give you the allowed values for each key Word. Be careful when you",
    "! need to change them. Any invalid input will be omitted and a default value",
    "! will be set instead.",
    "",
    "CSV FILE VERSION:2.0",
};

void expect_banner(const std::vector<std::string>& lines) {
    ASSERT_GE(lines.size(), 28u);
    EXPECT_EQ(lines[0], kBannerStart[0]);
    EXPECT_EQ(lines[1], kBannerStart[1]);
    EXPECT_EQ(lines[2].substr(0, 1), "!");
    EXPECT_EQ(lines[3].substr(0, 1), "!");
    for (std::size_t k = 0; k < kBannerRest.size(); ++k) EXPECT_EQ(lines[4 + k], kBannerRest[k]) << k;
}

}  // namespace

TEST(CsvExport, LayoutLineByLineAndValuesReadBackExactly) {
    testsupport::TempDir dir("csvblocks");
    const std::string file = dir / "blocks.csv";
    CsvDataHolder holder;
    const CsvValues t = values({0.0, 1e-3, 10000.01, 10000.02});
    CsvRecord a(header_of("left", 1), new_data(t, {values({1.0 / 3.0, 2.0, 3.5e-300, 4e300})}));
    CsvRecord b(header_of("right", 1), new_data(t, {values({5, 6, 7, 8})}));
    CsvRecord c(header_of("frf", 12, 1),
                new_data(values({1, 2}), {values({0.1, 0.2}), values({-0.0 + 0.3, 0.4})}));
    for (const CsvRecord* r : {&a, &b, &c}) ASSERT_TRUE(holder.AddRecord(r));
    ASSERT_EQ(holder.AskNumBlocks(), 2);
    CsvFileExporter exporter(&holder, file.c_str(), true);
    ASSERT_EQ(exporter.Write(), 0);

    const std::vector<std::string> lines = file_lines(file);
    expect_banner(lines);
    const CsvDataHeader& h = holder.GetNthBlock(0)->AskCsvDataHeader();
    const std::string at = std::to_string(h.GetAbscissaType());
    const std::string ot = std::to_string(h.GetOrdinateType());
    const std::string dt = std::to_string(h.GetOrdinateDenominatorType());
    const std::vector<std::string> block_header = {
        "%Record Count%   2 ! The count of records which have same header informations and ",
        "                   ! set of abscissa values are written into this data block",
        "%Record Name%    left;right; ",
        "                 ! The length should be no more than 40 characters of a single record name",
        "%Function Type%  1      ! 0 - General, 1 - Time, 9 - PSD, 12 - Spectrum,",
        "                     ! 24 - Shock Response Spectrum,31 - Temperature, ",
        "                     ! 32 - Stress vs Strain, 33 - S-N Curve",
        "%Spacing%        1      ! 0 - Even, 1 - Uneven, 2 - Sequence",
        "%Data Format%    0      ! 0 - Real, 1 - Complex(real/imaginary), 2 - Complex(magnitude/phase)",
        "%Abscissa Type%  " + at + "      !0-General,  1-Displacement,  2-Force,  3-Temperature,  ",
        "                        !4-Time,  5-Frequency",
        "%Abscissa Unit%  11     !General:  ",
        "                        !Displacement:  ",
        "                        !Force:  5-N",
        "                        !Temperature:  ",
        "                        !Time:  11-s,  12-ms",
        "                        !Frequency:  ",
        "",
        "%Ordinate Type%  " + ot + "      ! It is same as Abscissa Type",
        "%Ordinate Unit%  5      ! It is same as Abscissa Unit",
        "%Ordinate Denominator Type%  " + dt + "      ! It is same as Abscissa Type",
        "%Ordinate Denominator Unit%  316      ! It is same as Abscissa Unit",
        "%Point Number%   4 ! Show how many points will be used in the data list.",
        "                    ! 0: Default Value. The data count will be determined by ",
        "                    ! the line number in the data list.",
        "! \"#\" is used as column name line syntax. Column name should be seperated by \",\". ",
        "! Column name will be used to create real record name.",
        "! Some column name is reserved and they will have a detailed meaning, like ",
        "! Real/Imaginary, Magnitude/Phase.",
        "!",
        "! Example: # X_Value, Real !Column name can only contain number, alpha and underscore.",
        "",
        "# X_Value,    Real,",
        "",
        "! Data can be seperated by \",\", tab or at least one blank. How many data in one",
        "! line is decided by column number. If the data is missing, the default value ",
        "! \"0.0\" will be given. If there are more data than the column numnber, those ",
        "! redundant will be omitted.",
        "! For phase data, the input data unit must be degree.",
        "",
        "0.0000000000000000e+00,3.3333333333333331e-01,5.0000000000000000e+00,",
        "1.0000000000000000e-03,2.0000000000000000e+00,6.0000000000000000e+00,",
    };
    ASSERT_GE(lines.size(), 28 + block_header.size());
    for (std::size_t k = 0; k < block_header.size(); ++k) EXPECT_EQ(lines[28 + k], block_header[k]) << k;
    EXPECT_EQ(lines[28 + block_header.size() + 2], "");  // after the last row
    EXPECT_EQ(lines[28 + block_header.size() + 3].rfind("%Record Count%   1 ", 0), 0u);
    bool complex_columns = false;
    for (const auto& l : lines) complex_columns |= l == "# X_Value,    Real,    Imaginary";
    EXPECT_TRUE(complex_columns);

    // The independent reader finds every value as it was given.
    const std::string json = run_reader(file);
    ASSERT_NE(json.find("\"version\": \"2.0\""), std::string::npos) << json;
    const std::size_t second = json.find("\"Record Count\": \"1\"");
    ASSERT_NE(second, std::string::npos) << json;
    EXPECT_NE(json.find("\"Record Name\": \"left;right\""), std::string::npos);
    const std::vector<double> first_rows = numbers_after(json, 0, second);
    const std::vector<double> expected_first = {0.0, 1.0 / 3.0, 5, 1e-3, 2.0, 6, 10000.01, 3.5e-300, 7,
                                                10000.02, 4e300, 8};
    ASSERT_EQ(first_rows.size(), expected_first.size());
    for (std::size_t k = 0; k < expected_first.size(); ++k) EXPECT_EQ(first_rows[k], expected_first[k]) << k;
    const std::vector<double> second_rows = numbers_after(json, second, json.size());
    const std::vector<double> expected_second = {1, 0.1, 0.3, 2, 0.2, 0.4};
    ASSERT_EQ(second_rows.size(), expected_second.size());
    for (std::size_t k = 0; k < expected_second.size(); ++k) EXPECT_EQ(second_rows[k], expected_second[k]) << k;
}

TEST(CsvExport, EmptyHolderAndBlocksWithoutHeader) {
    testsupport::TempDir dir("csvblocks");
    CsvDataHolder empty;
    const std::string banner_only = dir / "empty";
    CsvFileExporter e1(&empty, banner_only.c_str(), true);
    ASSERT_EQ(e1.Write(), 0);
    const auto lines = file_lines(banner_only + ".csv");
    EXPECT_EQ(lines.size(), 28u);
    expect_banner(lines);

    CsvDataHolder holder;
    CsvRecord r(header_of("r", 1), new_data(values({1, 2}), {values({3, 4})}));
    ASSERT_TRUE(holder.AddRecord(&r));
    const std::string bare = dir / "bare.csv";
    CsvFileExporter e2(&holder, bare.c_str(), false);
    ASSERT_EQ(e2.Write(), 0);
    const auto rows = file_lines(bare);
    ASSERT_EQ(rows.size(), 31u);
    EXPECT_EQ(rows[28], "1.0000000000000000e+00,3.0000000000000000e+00,");
    EXPECT_EQ(rows[29], "2.0000000000000000e+00,4.0000000000000000e+00,");
    EXPECT_EQ(rows[30], "");
}

// Names holding line feeds, carriage returns and other control bytes (as a
// hostile AFU file may give them) stay on their own lines: each such byte is
// written as "_", every other byte (UTF-8 included) as it is.
TEST(CsvExport, ControlBytesOfNamesCannotStartLines) {
    testsupport::TempDir dir("csvblocks");
    const std::string file = dir / "hostile.csv";
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    h.function_type = 1;
    h.abscissa_unit = 11;
    const CsvNames measures = {Velk::UString(std::string("Gen\0ral", 7)), Velk::UString("Ti\nme\x7f")};
    CsvUnitLists units(measures.size());
    units[1] = {{Velk::UString("s\r\n%Spacing%  2"), 11}};
    CsvRecord a(CsvDataHeader(&h, "a\nb\r\x01\x1f\t\xc3\xa9", measures, units), new_data(values({1}), {values({2})}));
    CsvRecord b(CsvDataHeader(&h, "x\n%Function Type%  99", measures, units), new_data(values({1}), {values({3})}));
    CsvDataHolder holder;
    ASSERT_TRUE(holder.AddRecord(&a));
    ASSERT_TRUE(holder.AddRecord(&b));
    ASSERT_EQ(holder.AskNumBlocks(), 1);
    CsvFileExporter exporter(&holder, file.c_str(), true);
    ASSERT_EQ(exporter.Write(), 0);

    const std::vector<std::string> lines = file_lines(file);
    const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("%Record Name%    a_b____\xc3\xa9;x_%Function Type%  99; "));
    const std::string type = std::to_string(holder.GetNthBlock(0)->AskCsvDataHeader().GetAbscissaType());
    EXPECT_TRUE(has("%Abscissa Type%  " + type + "      !0-Gen_ral,  1-Ti_me_"));
    EXPECT_TRUE(has("%Abscissa Unit%  11     !Gen_ral:  "));
    EXPECT_TRUE(has("                        !Ti_me_:  11-s__%Spacing%  2"));
    // The line count of a well-formed block, and no attribute line twice.
    EXPECT_EQ(lines.size(), 28u + 35u + 2u);
    for (const char* key : {"%Function Type%", "%Spacing%"})
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(key, 0) == 0; }),
                  1)
            << key;
}

TEST(CsvExport, StatusesAndAnOldFileKeptOnFailure) {
    testsupport::TempDir dir("csvblocks");
    const std::string file = dir / "kept.csv";
    std::ofstream(file) << "old contents\n";
    CsvDataHolder holder;
    CsvRecord good(header_of("g", 1), new_data(values({1, 2, 3}), {values({1, 2, 3})}));
    CsvRecord short_column(header_of("s", 9), new_data(values({1, 2, 3}), {values({1, 2})}));
    ASSERT_TRUE(holder.AddRecord(&good));
    ASSERT_TRUE(holder.AddRecord(&short_column));
    struct Case {
        const char* what;
        const CsvDataHolder* holder;
        std::string file;
        bool null_name;
        int status;
    } cases[] = {
        {"null file name", &holder, "", true, 3802606},
        {"null holder", nullptr, file, false, 3802613},
        {"a column shorter than the abscissa", &holder, file, false, 3802613},
        {"a folder that does not exist", &holder, dir / "missing/out.csv", false, 3802607},
    };
    for (const auto& c : cases) {
        CsvFileExporter e(c.holder, c.null_name ? nullptr : c.file.c_str(), true);
        EXPECT_EQ(e.Write(), c.status) << c.what;
    }
    EXPECT_EQ(file_lines(file), std::vector<std::string>{"old contents"});
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();

    // A block without values and one without ordinate columns.
    CsvDataHolder no_values;
    CsvRecord nothing(header_of("n", 1), nullptr);
    ASSERT_TRUE(no_values.AddRecord(&nothing));
    CsvFileExporter e3(&no_values, file.c_str(), false);
    EXPECT_EQ(e3.Write(), 3802613);
    CsvDataHolder no_columns;
    CsvRecord bare(header_of("n", 1), new CsvData(new CsvValues(values({1})), nullptr));
    ASSERT_TRUE(no_columns.AddRecord(&bare));
    CsvFileExporter e4(&no_columns, file.c_str(), false);
    EXPECT_EQ(e4.Write(), 3802613);
}

// The data stay in the stream's buffer until the close, which then cannot
// write them: the file-size limit of the process stands in for a full disk.
TEST(CsvExport, AFailedCloseIsReported) {
    testsupport::TempDir dir("csvblocks");
    const std::string file = dir / "full.csv";
    CsvDataHolder holder;
    CsvRecord r(header_of("r", 1), new_data(values({1, 2}), {values({3, 4})}));
    ASSERT_TRUE(holder.AddRecord(&r));
    struct rlimit old_limit;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    struct sigaction ignore = {}, old_action = {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old_action), 0);
    struct rlimit small = old_limit;
    small.rlim_cur = 512;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    CsvFileExporter e(&holder, file.c_str(), false);
    const int status = e.Write();
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    ::sigaction(SIGXFSZ, &old_action, nullptr);
    EXPECT_EQ(status, 3802612);
    EXPECT_FALSE(std::filesystem::exists(file));
}
