// The punch-file reader: its text helpers, its statuses and messages, every
// fixture against its independent decode (tests/data/pch/decode_pch.py), and
// copies cut at every line.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "tmlutil/fileinterface/ind/tml_afu_pch_internal.h"
#include "kestra/error.h"
#include "marlo/testing.h"
#include "pch_test_support.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_regex.h"

using namespace pchtest;

namespace {

int code_of(void (*f)(const std::string&), const std::string& text) {
    try {
        f(text);
    } catch (const Velk::Error::Exception& e) {
        return e.Code();
    }
    return 0;
}

// Lines of one small block of a requested kind around a given sort line,
// data-format line, subcase text and first data line.
std::vector<std::string> block(const std::string& kind, const std::string& format, const std::string& subcase,
                               const std::string& sort, const std::vector<std::string>& data) {
    std::vector<std::string> lines = {"$TITLE   =SMALL BLOCK", "$SUBTITLE=", "$LABEL   =", "$" + kind,
                                      "$" + format, "$SUBCASE ID = " + subcase, "$" + sort};
    lines.insert(lines.end(), data.begin(), data.end());
    return lines;
}

const std::vector<std::string> kTwoPoints = {
    "    0.000000E+00 S      1.000000E+00      0.000000E+00      0.000000E+00",
    "-CONT-                  0.000000E+00      0.000000E+00      0.000000E+00",
    "    1.000000E+00 S      2.000000E+00      0.000000E+00      0.000000E+00",
    "-CONT-                  0.000000E+00      0.000000E+00      0.000000E+00"};

}  // namespace

TEST(PunchTexts, HashesOfTheFormatsTitlesKeysAndPointTypes) {
    struct Case {
        const char* text;
        std::uint32_t hash;
    } cases[] = {
        {"DISPLACEMENTS", 0xd90ee8a1u},
        {"DISPLACEMENTS (SOLUTION SET)", 0x461cd05bu},
        {"VELOCITY", 0x0daccd52u},
        {"ACCELERATION", 0xecdbb567u},
        {"PRESSURE", 0x703b81e0u},
        {"ABSOLUTE PANEL CONTRIBUTIONS", 0xbd476811u},
        {"NORMALIZED PANEL CONTRIBUTIONS", 0x15d162a7u},
        {"POINT ID", 0x7c2fb044u},
        {"G", 0x2b5e2u},
        {"M", 0x2b5e8u},
        {"S", 0x2b5f6u},
        {"", 5381u},
    };
    for (const auto& c : cases) EXPECT_EQ(TML_PCH_hash_text(c.text), c.hash) << c.text;
    // Characters above 127 count as negative bytes: 5381 * 33 xor -61 (0xc3).
    EXPECT_EQ(TML_PCH_hash_text("\xc3"), (5381u * 33u) ^ 0xffffffc3u);
}

TEST(PunchTexts, ColumnsAreCharactersTrimmedAndCutByShortLines) {
    struct Case {
        const char* line;
        int a, b;
        const char* text;
    } cases[] = {
        {"$TITLE   = ABC   DEF      ", 11, 72, "ABC   DEF"},
        {"$TITLE   =", 11, 72, ""},
        {"short", 10, 20, ""},
        {"    1.000000E+00 G      2.0", 18, 18, "G"},
        {"    1.000000E+00  ", 18, 18, ""},
        {"\xc3\xa9" "bcdefghij", 2, 3, "bc"},  // a two-byte first character
        {"\t x \r", 1, 5, "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(std::string(TML_PCH_columns(c.line, c.a, c.b)), c.text) << c.line;
}

TEST(PunchTexts, NumbersAsTheSolverWritesThem) {
    struct Case {
        const char* text;
        double value;
    } reals[] = {
        {"1.5", 1.5},          {"+1.5E+00", 1.5},    {"-2.5+03", -2500.0},      {"1.234567-1", 0.1234567},
        {"3.0+2", 300.0},      {"4.", 4.0},          {".5", 0.5},               {"1.0E-02xyz", 0.01},
        {"2.0 3.0", 2.0},      {"1.5e3-2", 1500.0},  {"1.234567-101", 1.234567e-101},
    };
    for (const auto& c : reals) EXPECT_DOUBLE_EQ(TML_PCH_to_double(c.text), c.value) << c.text;
    struct IntCase {
        const char* text;
        int value;
    } ints[] = {{"12", 12}, {"+7", 7}, {"-3", -3}, {"42  IDENTIFIED", 42}, {"2147483647", 2147483647}};
    for (const auto& c : ints) EXPECT_EQ(TML_PCH_to_int(c.text), c.value) << c.text;

    const char* bad_reals[] = {"", "ABC", "+", "-", "+-1", "E5", "1e400", "1e-400", "1e39", "-4e38"};
    for (const char* t : bad_reals)
        EXPECT_EQ(code_of([](const std::string& s) { TML_PCH_to_double(s); }, t), 3803106) << t;
    const char* bad_ints[] = {"", "X1", "+", "++1", "2147483648", "-2147483649", " "};
    for (const char* t : bad_ints)
        EXPECT_EQ(code_of([](const std::string& s) { TML_PCH_to_int(s); }, t), 3803106) << t;
}

TEST(PunchTexts, DataFormatsAndStoredNames) {
    struct FormatCase {
        const char* line;
        int format;
    } formats[] = {{"REAL OUTPUT", 0},           {"REAL-IMAGINARY OUTPUT", 1}, {"MAGNITUDE-PHASE OUTPUT", 2},
                   {"A REAL OUTPUT, MAGNITUDE-PHASE", 0}, {"SORTED OUTPUT", -1},   {"", -1}};
    for (const auto& c : formats) EXPECT_EQ(TML_PCH_ask_data_format(c.line), c.format) << c.line;

    struct NameCase {
        std::string text, name;
    } names[] = {
        {"1-Sub1-2-DISP-A TITLE/WITH*X", "1-Sub1-2-DISP-A_TITLE_WITH_X"},
        {"2-Sub1-3-DISP-ENDS WITH  ", "2-Sub1-3-DISP-ENDS_WITH"},
        {"3-Sub1-4-DISP-ends-_-", "3-Sub1-4-DISP-ends"},
        {"[a](b),c.d_e:f+g", "[a](b),c.d_e:f+g"},
        {"\xc3\xa9t\xc3\xa9", "__t"},
        {std::string(200, 'N'), std::string(128, 'N')},
        {"___", ""},
    };
    for (const auto& c : names) EXPECT_EQ(TML_PCH_record_name(c.text), c.name) << c.text;
}

TEST(PunchStatuses, ArgumentsAndFileChecksInTheirOrder) {
    testsupport::TempDir dir("pch");
    const std::string text_file = dir / "results.txt";
    WriteLines(text_file, {"$TITLE"});
    const std::string not_there = dir / "missing.pch";
    const std::string good = Fixture("synthetic_load_table.pch");
    struct Case {
        const char* what;
        const char* file;
        Types types;
        bool null_records;
        int status;
    } cases[] = {
        {"no type asked, missing file", not_there.c_str(), {}, false, 3803108},
        {"null file name", nullptr, kAllTypes, false, 3802501},
        {"null records", good.c_str(), kAllTypes, true, 3802501},
        {"not a punch file name", text_file.c_str(), kAllTypes, false, 3803107},
        {"missing punch file", not_there.c_str(), kAllTypes, false, 3803101},
        {"a folder of a punch name", dir.path.c_str(), kAllTypes, false, 3803107},
    };
    for (const auto& c : cases) {
        int count = -7;
        TML_AFU_record_data_s* sentinel = reinterpret_cast<TML_AFU_record_data_s*>(0x10);
        TML_AFU_record_data_s* records = sentinel;
        EXPECT_EQ(TML_AFU_PCH_read_pch_data(c.file, count, c.types.data(), static_cast<int>(c.types.size()),
                                            c.null_records ? nullptr : &records),
                  c.status)
            << c.what;
        EXPECT_EQ(count, -7) << c.what;
        EXPECT_EQ(records, sentinel) << c.what;
    }
    std::filesystem::create_directory(dir / "folder.pch");
    int count = 0;
    TML_AFU_record_data_s* records = nullptr;
    EXPECT_EQ(TML_AFU_PCH_read_pch_data((dir / "folder.pch").c_str(), count, kAllTypes.data(), 4, &records), 3803101);
    // Duplicate and unknown types fold into the set of the known ones.
    const Types twice = {PA_AFU_MANAGER_requested_measure_type_Displacement,
                         PA_AFU_MANAGER_requested_measure_type_Displacement,
                         static_cast<PA_AFU_MANAGER_requested_measure_type>(9)};
    Read r(Fixture("synthetic_load_table.pch"), twice);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.size(), 7);
}

TEST(PunchStatuses, AFieldThatIsNotANumberEndsTheReadWithoutRecords) {
    testsupport::TempDir dir("pch");
    struct Case {
        const char* what;
        std::vector<std::string> lines;
    } cases[] = {
        {"subcase", block("DISPLACEMENTS", "REAL OUTPUT", "ONE", "POINT ID =  5", kTwoPoints)},
        {"entity id", block("DISPLACEMENTS", "REAL OUTPUT", "1", "POINT ID =  X5", kTwoPoints)},
        {"abscissa", block("DISPLACEMENTS", "REAL OUTPUT", "1", "POINT ID =  5",
                           {"    ZERO         S      1.0", "-CONT-                  0.0 0.0 0.0"})},
        {"a value column not used by the record",
         block("DISPLACEMENTS", "REAL OUTPUT", "1", "POINT ID =  5",
               {"    0.000000E+00 S      1.000000E+00", "-CONT-                  0.0 0.0 0.0"})},
        {"load table type", {"$SUBCASE       1", "$LOAD                 77     ABC"}},
        {"load table value", {"$SUBCASE       1", "$LOAD                 77       3",
                              "                            0.000000E+00        NOTHING"}},
    };
    for (const auto& c : cases) {
        // A good block first: its records are dropped too.
        std::vector<std::string> lines = block("VELOCITY", "REAL OUTPUT", "1", "POINT ID =  4", kTwoPoints);
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        const std::string file = dir / "bad.pch";
        WriteLines(file, lines);
        Read r(file, kAllTypes);
        EXPECT_EQ(r.status, 3803106) << c.what;
        EXPECT_EQ(r.records, nullptr) << c.what;
        EXPECT_TRUE(r.messages.empty()) << c.what;
    }
}

TEST(PunchMessages, SkippedBlocksAreNamedInTheInfoWindowOnceEach) {
    testsupport::TempDir dir("pch");
    std::vector<std::string> lines;
    auto add = [&lines](const std::vector<std::string>& more) { lines.insert(lines.end(), more.begin(), more.end()); };
    add(block("", "REAL OUTPUT", "1", "POINT ID = 1", kTwoPoints));
    add(block("EIGENVECTOR", "REAL OUTPUT", "1", "POINT ID = 1", kTwoPoints));
    add(block("VELOCITY", "SORTED 100%s OUTPUT", "1", "POINT ID = 1", kTwoPoints));
    add(block("VELOCITY", "REAL OUTPUT", "1", "ELEMENT ID = 7", kTwoPoints));
    add(block("ACCELERATION", "REAL OUTPUT", "1", "ELEMENT ID = 7", kTwoPoints));  // not asked: no message
    add(block("VELOCITY", "REAL OUTPUT", "1", "POINT ID = 9", kTwoPoints));
    const std::string file = dir / "skips.pch";
    WriteLines(file, lines);
    marlo::testing::Capture(true);
    marlo::testing::Clear();
    Read r(file, {PA_AFU_MANAGER_requested_measure_type_Velocity});
    ASSERT_EQ(r.status, 0);
    const std::vector<std::string> expected = {
        "***  Not Supported - Skipping ***",
        "*** EIGENVECTOR Not Supported - Skipping ***",
        "*** SORTED 100%s OUTPUT Format Not Supported - Skipping ***",
        "*** Sort Type ELEMENT ID Value= 7 Not Supported - Skipping ***",
        "*** Total number of records read for the opted selections:1",
    };
    EXPECT_EQ(r.messages, expected);
    ASSERT_EQ(r.size(), 1);
    // The one block read is the sixth of the file but the first point block read.
    EXPECT_STREQ(r[0].header.record_name, "1-Sub1-9-VELO-SMALL_BLOCK");
}

TEST(PunchMessages, EveryMessageIsFlushedToTheWindow) {
    marlo::testing::Capture(true);
    marlo::testing::Clear();
    int count = 0;
    TML_AFU_record_data_s* records = nullptr;
    const std::string file = Case("rare_kinds_and_skips.pch");
    ASSERT_EQ(TML_AFU_PCH_read_pch_data(file.c_str(), count, kAllTypes.data(), 4, &records), 0);
    EXPECT_EQ(marlo::testing::InfoLines().size(), 5u);
    EXPECT_EQ(marlo::testing::InfoFlushCalls(), 5);
    for (int k = 0; k < count; ++k) TML_AFU_FreeRecordData(&records[k]);
    SM_free(records);
    marlo::testing::Clear();
}

TEST(PunchRecords, FieldsThatEveryRecordCarries) {
    Read r(Fixture("n95_frequency_sort2.pch"), kAllTypes);
    ASSERT_EQ(r.status, 0);
    ASSERT_GT(r.size(), 0);
    for (int k = 0; k < r.size(); ++k) {
        const auto& rec = r[k];
        EXPECT_EQ(rec.abscissa.spacing, 1);
        EXPECT_EQ(rec.id.reference_id, 1);
        EXPECT_EQ(rec.id.response_id, 1);
        EXPECT_STREQ(rec.id.response, "x+");
        EXPECT_EQ(rec.unit.denominator_unit, 316);
        EXPECT_EQ(rec.unit.denominator_measure, 48);
        EXPECT_EQ(rec.data_points.imaginary != nullptr, rec.ordinate.data_format != 0);
    }
}

// ---- each fixture against its independent decode -------------------------------------

struct FixtureCase {
    std::string file;   // path
    std::string label;  // expected/<stem>.<label>.tsv
    Types types;
};

class PunchFixtures : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(PunchFixtures, MatchTheIndependentDecode) {
    const FixtureCase& c = GetParam();
    const std::string stem = std::filesystem::path(c.file).stem().string();
    const ExpectedRead e = LoadExpected(Expected(stem + "." + c.label + ".tsv"));
    Read r(c.file, c.types);
    ASSERT_EQ(r.status, e.status);
    EXPECT_EQ(r.messages, e.messages);
    ASSERT_EQ(r.size(), static_cast<int>(e.records.size()));
    for (int k = 0; k < r.size(); ++k) {
        const auto& got = r[k];
        const auto& want = e.records[static_cast<std::size_t>(k)];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(got.header.record_name, want.name);
        EXPECT_EQ(got.unit.abscissa_unit, want.abscissa_unit);
        EXPECT_EQ(got.unit.abscissa_measure, want.abscissa_measure);
        EXPECT_EQ(got.unit.ordinate_unit, want.ordinate_unit);
        EXPECT_EQ(got.unit.ordinate_measure, want.ordinate_measure);
        EXPECT_EQ(got.ordinate.data_format, want.data_format);
        const auto& p = got.data_points;
        ASSERT_EQ(p.count, want.count);
        ASSERT_EQ(p.imaginary != nullptr, want.has_imaginary);
        EXPECT_EQ(p.x[0], static_cast<float>(want.x_first));
        EXPECT_EQ(p.y[0], static_cast<float>(want.y_first));
        EXPECT_EQ(p.x[p.count - 1], static_cast<float>(want.x_last));
        EXPECT_EQ(p.y[p.count - 1], static_cast<float>(want.y_last));
        EXPECT_NEAR(Sum(p.x, p.count), want.x_sum, 1e-9 * (1 + std::fabs(want.x_sum)));
        EXPECT_NEAR(Sum(p.y, p.count), want.y_sum, 1e-9 * (1 + std::fabs(want.y_sum)));
        if (want.has_imaginary) {
            EXPECT_EQ(p.imaginary[0], static_cast<float>(want.im_first));
            EXPECT_EQ(p.imaginary[p.count - 1], static_cast<float>(want.im_last));
            EXPECT_NEAR(Sum(p.imaginary, p.count), want.im_sum, 1e-9 * (1 + std::fabs(want.im_sum)));
        }
    }
}

std::vector<FixtureCase> fixture_cases() {
    const std::vector<std::string> files = {
        Fixture("n95_frequency_sort2.pch"),     Fixture("n95_transient_sort2.pch"),
        Fixture("nastranresultsjl_modal.pch"),  Fixture("pynastran_fsi.pch"),
        Fixture("cofe_gt13ex2ns_direct.pch"),   Fixture("cofe_gt13ex2_oloadOut.pch"),
        Fixture("synthetic_bad_number.pch"),    Fixture("synthetic_load_table.pch"),
        Fixture("synthetic_sort2_frequency.pch"), Fixture("synthetic_sort2_transient.pch"),
        Case("panels.pch"),                     Case("loads_between_blocks.pch"),
        Case("solver_numbers.pch"),             Case("cut_blocks.pch"),
        Case("rare_kinds_and_skips.pch"),
    };
    std::vector<FixtureCase> out;
    for (const auto& f : files) {
        out.push_back({f, "types0123", kAllTypes});
        out.push_back({f, "types2", {PA_AFU_MANAGER_requested_measure_type_Acceleration}});
        out.push_back({f, "types3", {PA_AFU_MANAGER_requested_measure_type_Pressure}});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(All, PunchFixtures, ::testing::ValuesIn(fixture_cases()),
                         [](const ::testing::TestParamInfo<FixtureCase>& info) {
                             std::string n = std::filesystem::path(info.param.file).stem().string() + "_" +
                                             info.param.label;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// ---- damaged files -------------------------------------------------------------------

// Copies of a file cut after every line give a status or the whole points
// before the cut: every record is a record of the whole file with fewer or
// as many points, whose values are the first ones of that record.
class PunchCutCopies : public ::testing::TestWithParam<std::string> {};

TEST_P(PunchCutCopies, GiveAStatusOrTheWholePointsBeforeTheCut) {
    testsupport::TempDir dir("pch");
    const std::string& name = GetParam();
    const std::string file = name.rfind("cases/", 0) == 0 ? Case(name.substr(6)) : Fixture(name);
    Read whole(file, kAllTypes);
    ASSERT_EQ(whole.status, 0);
    std::map<std::string, const TML_AFU_record_data_s*> by_name;
    for (int k = 0; k < whole.size(); ++k) by_name[whole[k].header.record_name] = &whole[k];

    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::size_t> line_ends = {0};
    for (std::size_t k = 0; k < text.size(); ++k)
        if (text[k] == '\n') line_ends.push_back(k + 1);
    ASSERT_GT(line_ends.size(), 10u);
    const std::string cut = dir / "cut.pch";
    for (std::size_t n = 0; n + 1 < line_ends.size(); ++n) {
        {
            std::ofstream out(cut, std::ios::binary | std::ios::trunc);
            out.write(text.data(), static_cast<std::streamsize>(line_ends[n]));
        }
        Read r(cut, kAllTypes);
        ASSERT_TRUE(r.status == 0 || r.status == 3803108) << n << " lines: " << r.status;
        for (int k = 0; k < r.size(); ++k) {
            const auto& got = r[k];
            auto it = by_name.find(got.header.record_name);
            ASSERT_NE(it, by_name.end()) << n << " lines: " << got.header.record_name;
            const auto& full = it->second->data_points;
            const auto& p = got.data_points;
            ASSERT_GE(p.count, 1);
            ASSERT_LE(p.count, full.count);
            for (int j = 0; j < p.count; ++j) {
                ASSERT_EQ(p.x[j], full.x[j]);
                ASSERT_EQ(p.y[j], full.y[j]);
                if (p.imaginary) {
                    ASSERT_EQ(p.imaginary[j], full.imaginary[j]);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PunchCutCopies,
                         ::testing::Values("synthetic_sort2_frequency.pch", "synthetic_sort2_transient.pch",
                                           "synthetic_load_table.pch", "cases/panels.pch",
                                           "cases/loads_between_blocks.pch", "cases/rare_kinds_and_skips.pch",
                                           "n95_frequency_sort2.pch", "n95_transient_sort2.pch"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string n = info.param;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(PunchDamage, HostileLinesGiveAStatus) {
    testsupport::TempDir dir("pch");
    struct Case {
        const char* what;
        std::string text;
        int status;
    } cases[] = {
        {"empty file", "", 3803108},
        {"a title alone", "$TITLE\n", 3803108},
        {"a header cut after the kind", "$TITLE\n$S\n$L\n$DISPLACEMENTS\n", 3803108},
        {"a panel header cut", "$TITLE\n$S\n$L\n$ABSOLUTE PANEL CONTRIBUTIONS\n$A\n", 3803108},
        {"a sort line and nothing else",
         "$TITLE\n$S\n$L\n$DISPLACEMENTS\n$REAL OUTPUT\n$SUBCASE ID = 1\n$POINT ID = 3\n", 3803108},
        {"a load table without lines", "$SUBCASE       1\n$LOAD                 77       3\n", 3803108},
        {"a line of 100000 characters", std::string(100000, '7') + "\n", 3803108},
        {"bytes that are no text", std::string("\xff\xfe\x00\x01$TITLE\x80\n\xc3\n", 14), 3803108},
    };
    for (const auto& c : cases) {
        const std::string file = dir / "hostile.pch";
        std::ofstream(file, std::ios::binary) << c.text;
        Read r(file, kAllTypes);
        EXPECT_EQ(r.status, c.status) << c.what;
    }
}

// The stored name keeps exactly the characters that the regular expression
// [^A-Za-z0-9[\](),._:+-] leaves alone.
TEST(PunchTexts, NameCharactersAreThoseOfTheRegularExpression) {
    using Velk::CaeUtils::Tml::Regex;
    for (int c = 1; c < 256; ++c) {
        const Regex::String one(1, static_cast<char>(c));
        const bool kept = Regex::ReplaceAll(one, "[^A-Za-z0-9[\\](),._:+-]", "_", Regex::ECMAScript) == one;
        EXPECT_EQ(TML_PCH_is_name_character(static_cast<char>(c)), kept) << c;
    }
}
