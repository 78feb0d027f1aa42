// CSV template files: writer, reader, init, copy and free.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "common/case_scale.h"
#include "csv_mat_test_support.h"
#include "tmlutil/fileinterface/ind/tml_afu_csv_template_internal.h"
#include "kestra/error.h"
#include "kestra/memory.h"
#include "kestra/str.h"
#include "tmlutil/tml_afu_csv_template.h"
#include "tmlutil/tml_error_codes.h"

using csv_mat_test::ReadBytes;
using csv_mat_test::ScratchDir;
using csv_mat_test::SplitLines;
using csv_mat_test::WriteBytes;

namespace {

// A template that owns what it holds and frees it at the end of the test.
struct Template {
    TML_AFU_CSV_template_data_s t;
    Template() { TML_AFU_CSV_init_template_data(&t); }
    ~Template() { TML_AFU_CSV_free_template_data(&t); }
    TML_AFU_CSV_template_data_s* operator->() { return &t; }
    TML_AFU_CSV_template_data_s* get() { return &t; }
};

char* NewString(const char* s) { return SM_string_copy(s); }

double* NewDoubles(const std::vector<double>& v) {
    auto* p = static_cast<double*>(SM_alloc(v.size() * sizeof(double)));
    for (std::size_t i = 0; i < v.size(); ++i) p[i] = v[i];
    return p;
}

// Fills a template with named columns and their values (column 0 the abscissa).
void Fill(TML_AFU_CSV_template_data_s* t, const std::vector<std::string>& names,
          const std::vector<std::vector<double>>& columns) {
    t->column_count = static_cast<int>(names.size());
    t->column_names = static_cast<char**>(SM_alloc(names.size() * sizeof(char*)));
    for (std::size_t i = 0; i < names.size(); ++i) t->column_names[i] = NewString(names[i].c_str());
    t->row_count = static_cast<int>(columns[0].size());
    t->abscissa_values = NewDoubles(columns[0]);
    t->ordinate_columns = static_cast<double**>(SM_alloc((columns.size() - 1) * sizeof(double*)));
    for (std::size_t c = 1; c < columns.size(); ++c) t->ordinate_columns[c - 1] = NewDoubles(columns[c]);
}

std::vector<double> Column(const TML_AFU_CSV_template_data_s& t, int c) {
    const double* p = c == 0 ? t.abscissa_values : t.ordinate_columns[c - 1];
    return std::vector<double>(p, p + t.row_count);
}

int ReadText(const ScratchDir& dir, const std::string& text, TML_AFU_CSV_template_data_s* t) {
    std::string path = dir.File("in.csv");
    WriteBytes(path, text);
    return TML_AFU_CSV_read_csv_data(path.c_str(), t);
}

void ExpectInitial(const TML_AFU_CSV_template_data_s& t) {
    EXPECT_STREQ(t.record_name, "record");
    EXPECT_EQ(t.spacing, 1);
    EXPECT_EQ(t.function_type, 0);
    EXPECT_EQ(t.data_format, 0);
    EXPECT_EQ(t.column_count, 0);
    EXPECT_EQ(t.row_count, 0);
    EXPECT_EQ(t.column_names, nullptr);
    EXPECT_EQ(t.abscissa_values, nullptr);
    EXPECT_EQ(t.ordinate_columns, nullptr);
    EXPECT_FALSE(t.resort);
    EXPECT_FALSE(t.column_line);
}

}  // namespace

TEST(CsvTemplateData, InitFreeAndNullPointers) {
    Template t;
    ExpectInitial(t.t);
    Fill(t.get(), {"X_Value", "Real"}, {{1, 2}, {3, 4}});
    t->function_type = 9;
    TML_AFU_CSV_free_template_data(t.get());
    ExpectInitial(t.t);
    // Null pointers do nothing.
    TML_AFU_CSV_init_template_data(nullptr);
    TML_AFU_CSV_free_template_data(nullptr);
    TML_AFU_CSV_copy_template_data(nullptr, t.get());
    TML_AFU_CSV_copy_template_data(t.get(), nullptr);
    TML_AFU_CSV_write_template_to_listwindow(nullptr);
}

TEST(CsvTemplateData, CopyIsDeepAndReplacesTheTarget) {
    Template source, target;
    STR_copy("curve", sizeof source->record_name, source->record_name);
    source->function_type = 9;
    source->spacing = 0;
    source->data_format = 1;
    source->abscissa_type = 5;
    source->abscissa_unit = 14;
    source->ordinate_type = 8;
    source->ordinate_unit = 24;
    source->ordinate_denominator_type = 5;
    source->ordinate_denominator_unit = 14;
    source->point_number = 3;
    source->write_header = 1;
    source->column_line = true;
    source->resort = true;
    Fill(source.get(), {"X_Value", "Real", "Imaginary"}, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    Fill(target.get(), {"old", "older"}, {{0}, {0}});  // freed by the copy

    TML_AFU_CSV_copy_template_data(source.get(), target.get());
    EXPECT_STREQ(target->record_name, "curve");
    EXPECT_EQ(target->function_type, 9);
    EXPECT_EQ(target->spacing, 0);
    EXPECT_EQ(target->data_format, 1);
    EXPECT_EQ(target->abscissa_type, 5);
    EXPECT_EQ(target->abscissa_unit, 14);
    EXPECT_EQ(target->ordinate_type, 8);
    EXPECT_EQ(target->ordinate_unit, 24);
    EXPECT_EQ(target->ordinate_denominator_type, 5);
    EXPECT_EQ(target->ordinate_denominator_unit, 14);
    EXPECT_EQ(target->point_number, 3);
    EXPECT_EQ(target->write_header, 1);
    EXPECT_TRUE(target->column_line);
    EXPECT_TRUE(target->resort);
    ASSERT_EQ(target->column_count, 3);
    ASSERT_EQ(target->row_count, 3);
    EXPECT_NE(target->column_names, source->column_names);
    EXPECT_NE(target->column_names[2], source->column_names[2]);
    EXPECT_STREQ(target->column_names[2], "Imaginary");
    EXPECT_NE(target->abscissa_values, source->abscissa_values);
    EXPECT_EQ(Column(target.t, 0), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Column(target.t, 2), (std::vector<double>{7, 8, 9}));

    // The copy survives the source; copying a template onto itself keeps it.
    TML_AFU_CSV_free_template_data(source.get());
    EXPECT_EQ(Column(target.t, 1), (std::vector<double>{4, 5, 6}));
    TML_AFU_CSV_copy_template_data(target.get(), target.get());
    EXPECT_EQ(Column(target.t, 1), (std::vector<double>{4, 5, 6}));
}

TEST(CsvTemplateWriter, FullHeaderReadsBackTheSameTemplate) {
    ScratchDir dir;
    std::string path = dir.File("full.csv");
    Template t;
    STR_copy("bracket_accel", sizeof t->record_name, t->record_name);
    t->function_type = 12;
    t->spacing = 0;
    t->data_format = 1;
    t->abscissa_type = 5;
    t->abscissa_unit = 14;
    t->ordinate_type = 8;
    t->ordinate_unit = 28;
    t->ordinate_denominator_type = 0;
    t->ordinate_denominator_unit = 0;
    t->point_number = 4;
    t->write_header = 1;
    t->column_line = true;
    Fill(t.get(), {"X_Value", "Real", "Imaginary"},
         {{0.0, 2.5, 5.0, 7.5}, {1.0 / 3.0, -2e-7, 12345.678, 0.0}, {-1.0, 6.02214076e23, -1.0 / 7.0, 1e-300}});
    ASSERT_EQ(TML_AFU_CSV_create_template_csv(path.c_str(), t.get()), 0);

    Template back;
    ASSERT_EQ(TML_AFU_CSV_read_csv_data(path.c_str(), back.get()), 0);
    EXPECT_STREQ(back->record_name, "bracket_accel");
    EXPECT_EQ(back->function_type, 12);
    EXPECT_EQ(back->spacing, 0);
    EXPECT_EQ(back->data_format, 1);
    EXPECT_EQ(back->abscissa_type, 5);
    EXPECT_EQ(back->abscissa_unit, 14);
    EXPECT_EQ(back->ordinate_type, 8);
    EXPECT_EQ(back->ordinate_unit, 28);
    EXPECT_EQ(back->point_number, 4);
    ASSERT_EQ(back->column_count, 3);
    EXPECT_STREQ(back->column_names[0], "X_Value");
    EXPECT_STREQ(back->column_names[1], "Real");
    EXPECT_STREQ(back->column_names[2], "Imaginary");
    ASSERT_EQ(back->row_count, 4);
    // "%E" keeps seven significant digits.
    for (int c = 0; c < 3; ++c) {
        std::vector<double> want = Column(t.t, c), got = Column(back.t, c);
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(got[r], want[r], 5e-7 * std::fabs(want[r])) << c << "," << r;
    }
}

TEST(CsvTemplateWriter, WritesTheDocumentedLayout) {
    ScratchDir dir;
    std::string path = dir.File("layout.csv");
    Template t;
    STR_copy("rec", sizeof t->record_name, t->record_name);
    t->function_type = 1;
    t->write_header = 1;
    t->column_line = true;
    Fill(t.get(), {"X_Value", "Real"}, {{1.0, 2.0}, {0.25, -3.5e-12}});
    ASSERT_EQ(TML_AFU_CSV_create_template_csv(path.c_str(), t.get()), 0);
    std::vector<std::string> lines = SplitLines(ReadBytes(path));

    const std::string rule = "!" + std::string(78, '=');
    const std::string indent(29, ' ');
    ASSERT_EQ(lines.size(), 29u + 55u + 1u + 6u + 1u + 2u + 5u + 1u + 2u);
    EXPECT_EQ(lines[0], rule);
    EXPECT_EQ(lines[5], rule);
    EXPECT_EQ(lines[9], "! You can just use this file in ZARQUE navigator by import from File. You also ");
    EXPECT_EQ(lines[27], "!");
    EXPECT_EQ(lines[28], "");
    std::size_t i = 29;
    EXPECT_EQ(lines[i++], "%Record Name%    rec ! The length should be no more than 40 characters.");
    EXPECT_EQ(lines[i++], "%Function Type%  1      ! 0 - General, 1 - Time, 9 - PSD, 12 - Spectrum,");
    EXPECT_EQ(lines[i++], indent + "! 24 - Shock Response Spectrum,31 - Temperature, ");
    EXPECT_EQ(lines[i++], indent + "! 32 - Stress vs Strain, 33 - S-N Curve");
    EXPECT_EQ(lines[i++], "%Spacing%        1      ! 0 - Even, 1 - Uneven, 2 - Sequence");
    EXPECT_EQ(lines[i++], "%Data Format%    0      ! 0 - Real, 1 - Complex(real/imaginary), ");
    EXPECT_EQ(lines[i++], indent + "! 2 - Complex(magnitude/phase)");
    EXPECT_EQ(lines[i++], "%Abscissa Type%  0      ! 0 - Unknown, 1 - Displacement, 2 - Force, 3 - Temperature,");
    i += 8;  // the rest of the measure list
    EXPECT_EQ(lines[i - 1], indent + "! 27 - Unitless Real, 28 - Unitless Integer, 29 - Voltage, 30 - Electric Current, 31 - Damping");
    EXPECT_EQ(lines[i++], "%Abscissa Unit%  0      ! Unknown: 0 - unknown");
    i += 31;  // the rest of the unit list
    EXPECT_EQ(lines[i - 1], indent + "! Damping: 84 - mN-sec/mm, 85 - N-sec/mm, 86 - N-sec/m, 87 - lbf-sec/in");
    EXPECT_EQ(lines[i++], "%Ordinate Type%  0      ! It is same as Abscissa Type");
    EXPECT_EQ(lines[i++], "%Ordinate Unit%  0      ! It is same as Abscissa Unit");
    EXPECT_EQ(lines[i++], "%Ordinate Denominator Type%  0      ! It is same as Abscissa Type");
    EXPECT_EQ(lines[i++], "%Ordinate Denominator Unit%  0      ! It is same as Abscissa Unit");
    EXPECT_EQ(lines[i++], "%Point Number%   0      ! Show how many points will be used in the data list.");
    EXPECT_EQ(lines[i++], indent + "! 0: Default Value. The data count will be determined by ");
    EXPECT_EQ(lines[i++], indent + "! the line number in the data list.");
    EXPECT_EQ(lines[i++], "");
    EXPECT_EQ(lines[i++],
              "! \"#\" is used as column name line syntax. Column name should be seperated by \",\". ");
    i += 5;
    EXPECT_EQ(lines[i - 1],
              "! Example: # X_Value, Real !Column name can only contain number, alpha and underscore.");
    EXPECT_EQ(lines[i++], "");
    EXPECT_EQ(lines[i++], "# X_Value,    Real");
    EXPECT_EQ(lines[i++], "");
    EXPECT_EQ(lines[i++], "! Data can be seperated by \",\", tab or at least one blank. How many data in one");
    i += 4;
    EXPECT_EQ(lines[i - 1], "! For phase data, the input data unit must be degree.");
    EXPECT_EQ(lines[i++], "");
    EXPECT_EQ(lines[i++], "1.000000E+00,2.500000E-01");
    EXPECT_EQ(lines[i++], "2.000000E+00,-3.500000E-12");
    EXPECT_EQ(i, lines.size());
}

TEST(CsvTemplateWriter, FlagsChooseWhatIsWritten) {
    ScratchDir dir;
    std::string path = dir.File("flags.csv");
    Template t;
    Fill(t.get(), {"X_Value", "A", "B"}, {{1.0}, {2.0}, {3.0}});
    t->column_line = true;
    ASSERT_EQ(TML_AFU_CSV_create_template_csv(path.c_str(), t.get()), 0);
    EXPECT_EQ(ReadBytes(path), "# X_Value,    A,    B\n\n1.000000E+00,2.000000E+00,3.000000E+00\n");

    // Without the column line; a missing ordinate column is left out.
    t->column_line = false;
    SM_free(t->ordinate_columns[0]);
    t->ordinate_columns[0] = nullptr;
    ASSERT_EQ(TML_AFU_CSV_create_template_csv(path.c_str(), t.get()), 0);
    EXPECT_EQ(ReadBytes(path), "1.000000E+00,3.000000E+00\n");

    // No rows: no data line.
    t->row_count = 0;
    ASSERT_EQ(TML_AFU_CSV_create_template_csv(path.c_str(), t.get()), 0);
    EXPECT_EQ(ReadBytes(path), "");
}

TEST(CsvTemplateWriter, RewritingALongerFileLeavesNoOldLines) {
    ScratchDir dir;
    std::string path = dir.File("rewrite.csv");
    WriteBytes(path, std::string(5000, 'x') + "\n9,9\n");
    Template t;
    Fill(t.get(), {"X_Value", "Real"}, {{1.0}, {2.0}});
    ASSERT_EQ(TML_AFU_CSV_create_template_csv(path.c_str(), t.get()), 0);
    EXPECT_EQ(ReadBytes(path), "1.000000E+00,2.000000E+00\n");
}

TEST(CsvTemplateWriter, RefusesMissingDataAndReportsAFullDisk) {
    ScratchDir dir;
    std::string path = dir.File("w.csv");
    Template t;
    EXPECT_EQ(TML_AFU_CSV_create_template_csv(path.c_str(), t.get()), TML_ERR_NullValue);  // no values
    EXPECT_EQ(TML_AFU_CSV_create_template_csv(nullptr, t.get()), TML_ERR_NullValue);
    EXPECT_EQ(TML_AFU_CSV_create_template_csv(path.c_str(), nullptr), TML_ERR_NullValue);
    Fill(t.get(), {"X_Value", "Real"}, {{1.0}, {2.0}});
    EXPECT_EQ(TML_AFU_CSV_create_template_csv("", t.get()), TML_ERR_NullValue);
    t->column_count = 1;
    EXPECT_EQ(TML_AFU_CSV_create_template_csv(path.c_str(), t.get()), TML_ERR_TmlCSVInvalidColumnNameCountError);
    t->column_count = 2;
    EXPECT_FALSE(std::filesystem::exists(path));

    // A device that is always full: the failed writes are reported, with
    // and without the banner, even when every line fits into the buffer.
    ASSERT_TRUE(std::filesystem::exists("/dev/full"));
    t->write_header = 1;
    EXPECT_EQ(TML_AFU_CSV_create_template_csv("/dev/full", t.get()), KESTRA_ERR_WRITE_FAILED);
    t->write_header = 0;
    EXPECT_EQ(TML_AFU_CSV_create_template_csv("/dev/full", t.get()), KESTRA_ERR_WRITE_FAILED);
    // A directory that is not there: the open fails.
    EXPECT_EQ(TML_AFU_CSV_create_template_csv(dir.File("no/such/dir.csv").c_str(), t.get()),
              KESTRA_ERR_OPEN_FAILED);
}

TEST(CsvTemplateReader, DataLinesAloneGiveDefaultNames) {
    ScratchDir dir;
    Template t;
    ASSERT_EQ(ReadText(dir, "1 2 3\n2,4,6\n", t.get()), 0);
    ASSERT_EQ(t->column_count, 3);
    EXPECT_STREQ(t->column_names[0], "X_column");
    EXPECT_STREQ(t->column_names[1], "Y_column_1");
    EXPECT_STREQ(t->column_names[2], "Y_column_2");
    ASSERT_EQ(t->row_count, 2);
    EXPECT_EQ(t->spacing, 1);
    EXPECT_STREQ(t->record_name, "record");
    EXPECT_EQ(Column(t.t, 0), (std::vector<double>{1, 2}));
    EXPECT_EQ(Column(t.t, 1), (std::vector<double>{2, 4}));
    EXPECT_EQ(Column(t.t, 2), (std::vector<double>{3, 6}));
}

TEST(CsvTemplateReader, FieldsOfDataLines) {
    struct Case {
        const char* line;
        std::vector<double> row;
    } cases[] = {
        {"1,,3", {1, 0, 3}},           // an empty field is 0.0
        {"1 2", {1, 2, 0}},            // a missing field is 0.0
        {"1 2 3 4", {1, 2, 3}},        // an extra field is dropped
        {"1 , 2 ,\t3,", {1, 2, 3}},    // blanks around commas, a comma at the end
        {"1\t\t2   3", {1, 2, 3}},     // runs of white space
        {"1, ,3", {1, 0, 3}},          // only white space between two commas
        {",5,6", {0, 5, 6}},           // a comma at the start opens an empty field
        {"+1.5E+00 -2.5e-1 .5", {1.5, -0.25, 0.5}},
        {"1e-400 1 1", {0, 1, 1}},     // too small for a double: zero
        {"1 2 3 junk", {1, 2, 3}},     // dropped fields are not looked at
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        Template t;
        ASSERT_EQ(ReadText(dir, std::string("# X, A, B\n") + c.line + "\n", t.get()), 0) << c.line;
        ASSERT_EQ(t->row_count, 1) << c.line;
        for (int col = 0; col < 3; ++col) EXPECT_EQ(Column(t.t, col)[0], c.row[col]) << c.line << " column " << col;
    }
    // Infinite and undefined values as printf writes them.
    Template t;
    ASSERT_EQ(ReadText(dir, "INF,-INF\nNAN,-nan\n", t.get()), 0);
    EXPECT_TRUE(std::isinf(t->abscissa_values[0]));
    EXPECT_TRUE(std::isinf(t->ordinate_columns[0][0]) && t->ordinate_columns[0][0] < 0);
    EXPECT_TRUE(std::isnan(t->abscissa_values[1]));
}

TEST(CsvTemplateReader, TwoColumnRowsReadAsStrtod) {
    // Rows in the writer's form and in forms near it, over several blocks of
    // the file layer, each field against strtod of its text, bit for bit.
    std::mt19937_64 rng(3801);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> scale(-40, 40);
    const char* const separators[] = {",", ",", ",", ", ", " ,", ",  ", "\t", " , ", " "};
    const char* const exact[] = {"0.000000E+00", "-0.000000E+00", "+1.000000E+00", "9.999999E+28", "1.000000E+29",
                                 "1.000000E-16", "9.999999E-17", "1.234567e-05", "1.234567E+100", "1.2345678E+00",
                                 "12.345678E+00", "1.234567E+5", "1.5E+00", "1.234567E-2", "-9.999999E-01"};
    auto field = [&] {
        char buffer[64];
        switch (rng() % 8) {
            case 0: return std::string(exact[rng() % std::size(exact)]);
            case 1: std::snprintf(buffer, sizeof buffer, "%.17g", unit(rng) * std::pow(10.0, scale(rng))); break;
            case 2: std::snprintf(buffer, sizeof buffer, "%+E", unit(rng) * std::pow(10.0, scale(rng))); break;
            default: std::snprintf(buffer, sizeof buffer, "%E", unit(rng) * std::pow(10.0, scale(rng))); break;
        }
        return std::string(buffer);
    };
    std::string text = "# X, Y\n";
    std::vector<std::string> fields;
    const int rows = 60000 / testsupport::kCaseScale;
    for (int i = 0; i < rows; ++i) {
        const std::string x = field(), y = field();
        const bool plain = rng() % 4 != 0;  // mostly the writer's row
        text += x + (plain ? "," : separators[rng() % std::size(separators)]) + y + (plain || rng() % 2 ? "\n" : " \n");
        fields.push_back(x);
        fields.push_back(y);
    }
    ScratchDir dir;
    Template t;
    ASSERT_EQ(ReadText(dir, text, t.get()), 0);
    ASSERT_EQ(t->row_count, rows);
    for (int i = 0; i < rows; ++i) {
        for (int c = 0; c < 2; ++c) {
            const std::string& f = fields[2 * static_cast<std::size_t>(i) + c];
            const double want = std::strtod(f.c_str(), nullptr);
            const double got = c == 0 ? t->abscissa_values[i] : t->ordinate_columns[0][i];
            ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << "row " << i << ": " << f;
        }
    }

    // A bad field among rows of the writer's form is the error it is
    // elsewhere, wherever it lies.
    std::string good;
    for (int i = 0; i < 40; ++i) good += "1.000000E+00,-2.500000E-01\n";
    for (const char* bad : {"1.000000E+00,1.000000E+0x", "1.000000E+00,+-1.000000E+00", "1.000000E+00-2.000000E+00",
                            "1.000000E+00,1.000000E+00x", "1.000000E+00;1.000000E+00", "1.000000E+00,1.0000\x80" "0E+00"}) {
        for (const std::string& at : {good + bad + "\n" + good, good + bad + "\n", std::string(bad) + "\n" + good}) {
            Template u;
            EXPECT_EQ(ReadText(dir, at, u.get()), TML_ERR_InvalidRealDataInCsv) << bad;
        }
    }
}

TEST(CsvTemplateReader, AFieldThatIsNoNumberIsAnError) {
    const char* lines[] = {"1,abc", "1,2x", "1,1.0D+00", "x 1", "1,0x10", "1,1e999", "1,++1", "1,+-1", "1,- 1"};
    ScratchDir dir;
    for (const char* line : lines) {
        Template t;
        EXPECT_EQ(ReadText(dir, std::string("0,0\n") + line + "\n", t.get()), TML_ERR_InvalidRealDataInCsv) << line;
        // No arrays are built after an error; the names stay.
        EXPECT_EQ(t->abscissa_values, nullptr);
        EXPECT_EQ(t->row_count, 0);
        EXPECT_EQ(t->column_count, 2);
    }
}

TEST(CsvTemplateReader, AttributeLines) {
    ScratchDir dir;
    {
        Template t;
        ASSERT_EQ(ReadText(dir,
                           "%record name%   my curve  ! comment\n%FUNCTION TYPE% 9 ! psd\n%Spacing%\n"
                           "%Data Format% 2abc\n%Abscissa Type% -5\n%Point Number% 99999999999\n1,2\n",
                           t.get()),
                  0);
        EXPECT_STREQ(t->record_name, "my curve");
        EXPECT_EQ(t->function_type, 9);
        EXPECT_EQ(t->spacing, 1);  // no value: kept
        EXPECT_EQ(t->data_format, 2);
        EXPECT_EQ(t->abscissa_type, -5);
        EXPECT_EQ(t->point_number, 2147483647);
    }
    const char* refused[] = {"% Spacing % 1", "%Spacing 1", "%Spacing%% 1", "%Unknown% 1", "%Spacing%1%", "%"};
    for (const char* line : refused) {
        Template t;
        EXPECT_EQ(ReadText(dir, std::string(line) + "\n", t.get()), TML_ERR_InvalidCsvAttributeName) << line;
    }
    // A percent sign behind the comment mark does not count.
    Template t;
    EXPECT_EQ(ReadText(dir, "%Spacing% 0 ! 100% sure\n", t.get()), 0);
    EXPECT_EQ(t->spacing, 0);
}

TEST(CsvTemplateReader, RecordNameKeepsFortyCharacters) {
    ScratchDir dir;
    std::string fifty(50, 'n');
    for (int i = 0; i < 50; ++i) fifty[i] = static_cast<char>('a' + i % 26);
    Template t;
    ASSERT_EQ(ReadText(dir, "%Record Name% " + fifty + "\n", t.get()), 0);
    EXPECT_EQ(std::string(t->record_name), fifty.substr(0, 40));

    // Forty characters of two bytes each.
    std::string wide;
    for (int i = 0; i < 45; ++i) wide += "\xC3\xA9";
    Template u;
    ASSERT_EQ(ReadText(dir, "%Record Name% " + wide + "\n", u.get()), 0);
    EXPECT_EQ(std::string(u->record_name), wide.substr(0, 80));
}

TEST(CsvTemplateReader, ColumnNameLines) {
    ScratchDir dir;
    {
        Template t;
        ASSERT_EQ(ReadText(dir, "#X, Y, , Z\n1 2 3\n", t.get()), 0);
        ASSERT_EQ(t->column_count, 2);
        EXPECT_STREQ(t->column_names[0], "X");
        EXPECT_STREQ(t->column_names[1], "Y");
        EXPECT_EQ(Column(t.t, 1), (std::vector<double>{2}));
    }
    {
        Template t;
        ASSERT_EQ(ReadText(dir, "# X_Value,    Real ! names\n1 2\n", t.get()), 0);
        EXPECT_STREQ(t->column_names[1], "Real");
    }
    struct Case {
        const char* text;
        int status;
    } cases[] = {
        {"#\n", TML_ERR_InvalidCsvColumnName},
        {"#! only a comment\n", TML_ERR_InvalidCsvColumnName},
        {"# X\n", TML_ERR_TmlCSVInvalidColumnNameCountError},
        {"# X,\n", TML_ERR_TmlCSVInvalidColumnNameCountError},
        {"# X,,Z\n", TML_ERR_InvalidCsvColumnName},
        {"# ,X,Y\n", TML_ERR_InvalidCsvColumnName},
        {"1,2\n# X, Y\n", TML_ERR_InvalidLineInCsv},
        {"# X, Y\n# X, Y\n", TML_ERR_InvalidLineInCsv},
        {"5\n", TML_ERR_InvalidRealDataInCsv},
    };
    for (const Case& c : cases) {
        Template t;
        EXPECT_EQ(ReadText(dir, c.text, t.get()), c.status) << c.text;
        EXPECT_EQ(t->abscissa_values, nullptr);
    }
}

TEST(CsvTemplateReader, EmptyAndCommentOnlyFiles) {
    ScratchDir dir;
    for (const char* text : {"", "\n\n  \t\n", "! a comment\n   ! another\r\n"}) {
        Template t;
        EXPECT_EQ(ReadText(dir, text, t.get()), 0);
        EXPECT_EQ(t->abscissa_values, nullptr);
        EXPECT_EQ(t->ordinate_columns, nullptr);
        EXPECT_EQ(t->row_count, 0);
    }
}

TEST(CsvTemplateReader, MissingArgumentsAndFiles) {
    ScratchDir dir;
    Template t;
    EXPECT_EQ(TML_AFU_CSV_read_csv_data(nullptr, t.get()), TML_ERR_NullValue);
    EXPECT_EQ(TML_AFU_CSV_read_csv_data("", t.get()), TML_ERR_NullValue);
    EXPECT_EQ(TML_AFU_CSV_read_csv_data("x.csv", nullptr), TML_ERR_NullValue);
    EXPECT_EQ(TML_AFU_CSV_read_csv_data(dir.File("none.csv").c_str(), t.get()), TML_ERR_CsvFileNotExist);
}

TEST(CsvTemplateReader, LongLinesAndLineEnds) {
    ScratchDir dir;
    // One data line of 20000 columns (well over any fixed line buffer) with
    // Windows line ends and no line end after the last line.
    std::string line;
    for (int i = 0; i < 20000; ++i) line += std::to_string(i) + (i + 1 < 20000 ? "," : "");
    Template t;
    ASSERT_EQ(ReadText(dir, "! wide\r\n" + line + "\r\n" + line, t.get()), 0);
    ASSERT_EQ(t->column_count, 20000);
    ASSERT_EQ(t->row_count, 2);
    EXPECT_EQ(t->abscissa_values[1], 0.0);
    EXPECT_EQ(t->ordinate_columns[19998][0], 19999.0);
    EXPECT_EQ(t->ordinate_columns[19998][1], 19999.0);
}

TEST(CsvTemplateReader, FilesFromSpreadsheets) {
    // LF, CR LF and a lone CR each end a line; a UTF-8 byte-order mark before
    // the first line is skipped (it belongs to no field).
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"LF", "# t, a\n1,2\n3,4\n"},
        {"CR LF", "# t, a\r\n1,2\r\n3,4\r\n"},
        {"lone CR", "# t, a\r1,2\r3,4\r"},
        {"mixed, no final line end", "# t, a\r1,2\n3,4"},
        {"byte-order mark", "\xEF\xBB\xBF# t, a\r\n1,2\r\n3,4\r\n"},
        {"byte-order mark, lone CR", "\xEF\xBB\xBF# t, a\r1,2\r3,4\r"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Template t;
        ASSERT_EQ(ReadText(dir, c.text, t.get()), 0);
        ASSERT_EQ(t->column_count, 2);
        EXPECT_STREQ(t->column_names[0], "t");
        EXPECT_STREQ(t->column_names[1], "a");
        EXPECT_EQ(Column(t.t, 0), (std::vector<double>{1, 3}));
        EXPECT_EQ(Column(t.t, 1), (std::vector<double>{2, 4}));
    }
    // A byte-order mark on the first data line, and one that is not first.
    Template t;
    ASSERT_EQ(ReadText(dir, "\xEF\xBB\xBF" "5,6\n", t.get()), 0);
    EXPECT_EQ(Column(t.t, 0), (std::vector<double>{5}));
    Template later;
    EXPECT_EQ(ReadText(dir, "5,6\n\xEF\xBB\xBF" "7,8\n", later.get()), TML_ERR_InvalidRealDataInCsv);
}

TEST(CsvTemplateReader, AWideFirstLineCannotMultiplyMemory) {
    // Every short line after a wide one would be padded to the full width:
    // far more values than such a file can sensibly mean are refused.
    ScratchDir dir;
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "1 ";
    text += "\n";
    for (int i = 0; i < 20000; ++i) text += "1\n";
    Template t;
    EXPECT_EQ(ReadText(dir, text, t.get()), TML_ERR_InvalidRealDataInCsv);
    EXPECT_EQ(t->abscissa_values, nullptr);

    // More columns than any file may have: refused before a name is made.
    std::string wide;
    for (int i = 0; i <= (1 << 20); ++i) wide += "1,";
    Template u;
    EXPECT_EQ(ReadText(dir, wide + "\n", u.get()), TML_ERR_InvalidRealDataInCsv);
    EXPECT_EQ(u->column_names, nullptr);
    Template v;
    EXPECT_EQ(ReadText(dir, "# " + wide + "\n", v.get()), TML_ERR_InvalidCsvColumnName);
    EXPECT_EQ(v->column_names, nullptr);
}

TEST(CsvTemplateReader, SplitsLinesAsDocumented) {
    std::vector<std::string_view> fields;
    TML_AFU_CSV_split_data_line("a, b ,,c d,", fields);
    EXPECT_EQ(fields, (std::vector<std::string_view>{"a", "b", "", "c", "d"}));
    TML_AFU_CSV_split_data_line("x", fields);
    EXPECT_EQ(fields, (std::vector<std::string_view>{"x"}));
    TML_AFU_CSV_split_data_line("", fields);
    EXPECT_TRUE(fields.empty());
}
