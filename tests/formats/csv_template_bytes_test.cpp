// CSV template files byte for byte: the files the writer writes against kept
// copies, the "%E" value form against printf's, the number parser against
// from_chars, and files whose line ends fall anywhere in the reader's blocks.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "common/case_scale.h"
#include "csv_mat_test_support.h"
#include "csv_template_write_cases.h"
#include "tmlutil/fileinterface/ind/tml_afu_csv_template_internal.h"
#include "tmlutil/tml_afu_csv_template.h"
#include "tmlutil/tml_error_codes.h"

using csv_mat_test::ReadBytes;
using csv_mat_test::ScratchDir;
using csv_mat_test::WriteBytes;

namespace {

constexpr int kScale = testsupport::kCaseScale;  // fewer cases in the sanitizer build

struct Template {
    TML_AFU_CSV_template_data_s t;
    Template() { TML_AFU_CSV_init_template_data(&t); }
    ~Template() { TML_AFU_CSV_free_template_data(&t); }
    TML_AFU_CSV_template_data_s* get() { return &t; }
};

std::string Printf(double v) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%E", v);
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string Ours(double v) {
    char buffer[tml::csv_template::kMaxValueChars + 8];
    char* end = tml::csv_template::put_e(buffer, v);
    return std::string(buffer, end);
}

double FromBits(std::uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

TEST(CsvTemplateBytes, WrittenFilesMatchKeptCopies) {
    ScratchDir dir;
    for (const csv_write_cases::Case& c : csv_write_cases::Cases()) {
        Template t;
        csv_write_cases::Fill(c, t.get());
        const std::string out = dir.File(std::string(c.name) + ".csv");
        ASSERT_EQ(TML_AFU_CSV_create_template_csv(out.c_str(), t.get()), 0) << c.name;
        const std::string kept = ReadBytes(std::string(TML_TEST_DATA_DIR) + "/csv_template/written/" + c.name + ".csv");
        ASSERT_FALSE(kept.empty()) << c.name;
        EXPECT_EQ(ReadBytes(out), kept) << c.name;
    }
}

TEST(CsvTemplateBytes, ValueFormIsPrintfs) {
    // Every special value, its neighbours and its negation.
    for (double v : csv_write_cases::SpecialValues()) {
        for (double w : {v, -v, std::nextafter(v, 0.0), std::nextafter(v, HUGE_VAL), std::nextafter(v, -HUGE_VAL)})
            ASSERT_EQ(Ours(w), Printf(w)) << std::hexfloat << w;
    }
    // Powers of ten, halves between seven-digit neighbours (ties), and the
    // values around them.
    for (int e = -330; e <= 310; ++e) {
        const double p = std::pow(10.0, e);
        for (double w : {p, std::nextafter(p, 0.0), std::nextafter(p, HUGE_VAL), 9.9999995 * p, 1.0000005 * p})
            ASSERT_EQ(Ours(w), Printf(w)) << std::hexfloat << w;
    }
    for (std::int64_t n = 1000000; n < 10000000; n += 997) {
        for (int shift = -12; shift <= 12; ++shift) {
            const double w = std::ldexp(static_cast<double>(2 * n + 1), shift - 1);  // n.5 times 2^shift
            ASSERT_EQ(Ours(w), Printf(w)) << std::hexfloat << w;
        }
    }
    std::mt19937_64 rng(20261228);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-30, 40);
    const int count = 300000 / kScale;
    for (int i = 0; i < count; ++i) {
        // Any bit pattern; any float; a value of the usual range; a short
        // decimal (many of them halves between seven-digit neighbours).
        const double any = FromBits(rng());
        const double single = static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(rng())));
        const double usual = unit(rng) * std::pow(10.0, exponent(rng));
        const double short_decimal = std::round(unit(rng) * 1e8) / std::pow(10.0, exponent(rng) % 10 + 10);
        for (double w : {any, single, usual, short_decimal}) ASSERT_EQ(Ours(w), Printf(w)) << std::hexfloat << w;
    }
}

// What the reader took as a number before it had a parser of its own for
// the common forms: from_chars over the whole field after one leading plus
// sign, strtod for a value out of from_chars' range.
bool ReferenceParse(const std::string& field, double* value) {
    if (field.empty()) {
        *value = 0.0;
        return true;
    }
    const char* first = field.data();
    const char* last = first + field.size();
    if (*first == '+') {
        ++first;
        if (first == last || *first == '-' || *first == '+') return false;
    }
    double v = 0.0;
    auto r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ptr != last) return false;
    if (r.ec == std::errc::result_out_of_range) {
        v = std::strtod(std::string(first, last).c_str(), nullptr);
        if (!(v > -HUGE_VAL && v < HUGE_VAL)) return false;
    } else if (r.ec != std::errc()) {
        return false;
    }
    *value = v;
    return true;
}

void ExpectSameParse(const std::string& field) {
    double ours = 0.0, reference = 0.0;
    const bool a = TML_AFU_CSV_parse_value(field, &ours);
    const bool b = ReferenceParse(field, &reference);
    ASSERT_EQ(a, b) << "'" << field << "'";
    if (a) {
        ASSERT_EQ(std::bit_cast<std::uint64_t>(ours), std::bit_cast<std::uint64_t>(reference)) << "'" << field << "'";
    }
}

TEST(CsvTemplateBytes, NumberParserAgreesWithFromChars) {
    for (const char* field :
         {"0",         "-0",        "+0",         "-0.0",        "1",          "1.",          ".5",        "-.5",
          "+",         "-",         "+-1",        "++1",         "--1",        "1e",          "1e+",       "1E-",
          "1e5",       "1E+05",     "1e0005",     "1e00005",     "1e22",       "1e23",        "1e-22",     "1e-23",
          "9007199254740992",       "9007199254740993",          "123456789012345678901234567890",
          "0.000000000000000000000000000001",     "1.000000E+00", "-9.999999E-01", "1.234567E+100",
          "1.234567E-100", "4.940656E-324", "1.797693E+308", "1.797694E+308", "1e400", "1e-400",
          "inf",       "-INF",      "nan",        "NAN",         "infinity",   "0x10",        "1,5",       "1 5",
          "1.2.3",     "1e5.5",     "E5",         "1.5e+3x",     "12345678.123456789",         "00000000001.5"})
        ExpectSameParse(field);
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-40, 40);
    const char* const forms[] = {"%E", "%e", "%.17g", "%g", "%.3f", "%.10E", "%+E", "%.0E", "%.15e"};
    char buffer[64];
    const int count = 60000 / kScale;
    for (int i = 0; i < count; ++i) {
        const double usual = unit(rng) * std::pow(10.0, exponent(rng));
        const double any = FromBits(rng());
        for (const char* form : forms) {
            for (double v : {usual, any}) {
                std::snprintf(buffer, sizeof buffer, form, v);
                ExpectSameParse(buffer);
            }
        }
    }
}

// Line ends of every kind anywhere in a file far longer than the reader's
// blocks, a NUL byte in a line (which ends the line for the reader) and
// lines longer than a block: the rows read back in order.
TEST(CsvTemplateBytes, LineEndsAnywhereInLongFiles) {
    ScratchDir dir;
    std::mt19937_64 rng(11);
    const char* const ends[] = {"\n", "\r\n", "\r"};
    for (int round = 0; round < 3; ++round) {
        std::string text = "\xEF\xBB\xBF# t, a\r\n";
        std::vector<double> x, y;
        const int rows = 60000 / kScale;
        for (int r = 0; r < rows; ++r) {
            const double a = static_cast<double>(r), b = static_cast<double>(rng() % 1000000) / 2.0;
            x.push_back(a);
            y.push_back(b);
            char line[96];
            const int n = std::snprintf(line, sizeof line, "%E,%E", a, b);
            text.append(line, static_cast<std::size_t>(n));
            if (rng() % 97 == 0) text += std::string("\0,12", 4);  // ignored: after a NUL
            if (round == 2 && r == rows / 2) text += "   ! " + std::string(600000, 'c');  // longer than a block
            text += ends[round == 0 ? 0 : rng() % 3];
            if (rng() % 50 == 0) text += ends[rng() % 3];  // a blank line
        }
        const std::string path = dir.File("ends.csv");
        WriteBytes(path, text);
        Template t;
        ASSERT_EQ(TML_AFU_CSV_read_csv_data(path.c_str(), t.get()), 0) << round;
        ASSERT_EQ(t.get()->row_count, rows);
        ASSERT_EQ(t.get()->column_count, 2);
        for (int r = 0; r < rows; ++r) {
            ASSERT_EQ(t.get()->abscissa_values[r], x[r]) << r;
            ASSERT_EQ(t.get()->ordinate_columns[0][r], y[r]) << r;
        }
    }
}

// A bad field far into a long file is still found, and the row bound and
// statuses stay those of the general reader.
TEST(CsvTemplateBytes, BadFieldsFarIntoLongFiles) {
    ScratchDir dir;
    struct Case {
        const char* name;
        const char* bad;
        int status;
    } cases[] = {
        {"not a number", "1.000000E+00,abc", TML_ERR_InvalidRealDataInCsv},
        {"number then text", "1.000000E+00,2.5x", TML_ERR_InvalidRealDataInCsv},
        {"sign twice", "1.000000E+00,+-2", TML_ERR_InvalidRealDataInCsv},
        {"column names late", "# a, b", TML_ERR_InvalidLineInCsv},
        {"three-digit exponent", "1.000000E+100,2.000000E-100", 0},
        {"empty and short fields", "1.0,,", 0},
    };
    for (const Case& c : cases) {
        std::string text = "# t, a\n";
        for (int r = 0; r < 40000; ++r) text += "1.500000E+00,-2.250000E-03\n";
        text += c.bad;
        text += "\n3,4\n";
        const std::string path = dir.File("bad.csv");
        WriteBytes(path, text);
        Template t;
        EXPECT_EQ(TML_AFU_CSV_read_csv_data(path.c_str(), t.get()), c.status) << c.name;
        if (c.status == 0) {
            ASSERT_EQ(t.get()->row_count, 40002) << c.name;
            EXPECT_EQ(t.get()->ordinate_columns[0][39999], -2.25e-3) << c.name;
            EXPECT_EQ(t.get()->ordinate_columns[0][40001], 4.0) << c.name;
        }
    }
}

// Data lines of random fields and separators read as the field cursor and
// from_chars read them one field at a time, whichever way the reader takes.
TEST(CsvTemplateBytes, DataLinesReadAsTheirFields) {
    ScratchDir dir;
    std::mt19937_64 rng(3);
    const char* const numbers[] = {"1.234567E+00", "-9.000000E-01", "+2.5E+03", "7", "-0", "0.5", "1e5", "12.75e-3",
                                   "3.000000E+100", "1.5E-05", "00012", "4.940656E-324", "2.", ".25", "1.0e+0005",
                                   "123456789012345678", "-1.797693E+308"};
    const char* const separators[] = {",", " ", ", ", " ,", "\t", " , ", "  ", ",\t"};
    const char* const odd[] = {"abc", ",,", "1x", "+-1", "nan", "-inf", "1e", "\v", "%"};
    const int files = 150 / (kScale > 1 ? 3 : 1);
    for (int f = 0; f < files; ++f) {
        std::string text = "# t, a, b\n";
        std::vector<std::vector<double>> expected;
        bool bad = false;
        for (int r = 0; r < 300; ++r) {
            std::string line;
            const int fields = 1 + static_cast<int>(rng() % 4);
            for (int i = 0; i < fields; ++i) {
                if (i) line += separators[rng() % std::size(separators)];
                line += rng() % 3000 == 0 ? odd[rng() % std::size(odd)] : numbers[rng() % std::size(numbers)];
            }
            if (rng() % 10 == 0) line += ",";
            text += line + "\n";
            if (bad) continue;
            // What the general reader makes of the line.
            std::vector<std::string_view> split;
            const std::string trimmed = line.substr(0, line.find_last_not_of(" \t\v\f") + 1);
            if (trimmed.empty() || trimmed[0] == '!') continue;
            if (trimmed[0] == '%' || trimmed[0] == '#') {
                bad = true;
                continue;
            }
            TML_AFU_CSV_split_data_line(trimmed, split);
            std::vector<double> row(3, 0.0);
            for (std::size_t c = 0; c < 3 && c < split.size(); ++c)
                if (!ReferenceParse(std::string(split[c]), &row[c])) bad = true;
            expected.push_back(row);
        }
        const std::string path = dir.File("fields.csv");
        WriteBytes(path, text);
        Template t;
        const int status = TML_AFU_CSV_read_csv_data(path.c_str(), t.get());
        if (bad) {
            EXPECT_NE(status, 0) << f;
            continue;
        }
        ASSERT_EQ(status, 0) << f;
        ASSERT_EQ(t.get()->row_count, static_cast<int>(expected.size())) << f;
        for (std::size_t r = 0; r < expected.size(); ++r) {
            ASSERT_EQ(std::bit_cast<std::uint64_t>(t.get()->abscissa_values[r]),
                      std::bit_cast<std::uint64_t>(expected[r][0])) << f << " " << r;
            for (int c = 1; c < 3; ++c)
                ASSERT_EQ(std::bit_cast<std::uint64_t>(t.get()->ordinate_columns[c - 1][r]),
                          std::bit_cast<std::uint64_t>(expected[r][c])) << f << " " << r << " " << c;
        }
    }
}

}  // namespace
