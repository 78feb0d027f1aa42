// The record manager's exports: entry checks, the export options and their
// presets, the unit and data-format conversion of CSV and MAT exports, the
// DAC and RPC III selection rules and the notes of empty exports.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "exchange_test_support.h"
#include "formats/dac_rpc_test_support.h"
#include "tmlutil/no/ind/tml_afu_manager_exchange_internal.h"
#include "tmlutil/tml_error_codes.h"

using namespace exchange_test;

namespace {

using Export = std::function<int(const char*, const char*)>;

// One row per exporter, so the entry-check test can drive them through one loop. The null and
// wrong-extension codes are stored per row because they differ: the RPC row answers null or empty
// paths with 3803501, the others with 3802501.
struct Format {
    const char* name;
    const char* extension;
    // Takes the AFU path first and the target second. Exporters of a single record are wrapped in
    // lambdas that fix the record index at 1; the two whole-file exporters already have this
    // signature.
    Export run;
    int null_code;
    int wrong_type;
};

const Format kFormats[] = {
    {"csv", ".csv", [](const char* a, const char* t) { return TML_AFU_MANAGER_export_afu_record_to_csv(a, 1, t); },
     3802501, 3802605},
    {"dac", ".dac", [](const char* a, const char* t) { return TML_AFU_MANAGER_export_afu_record_to_dac(a, 1, t); },
     3802501, 3802726},
    {"mat", ".mat", [](const char* a, const char* t) { return TML_AFU_MANAGER_export_afu_record_to_mat(a, 1, t); },
     3802501, 3802660},
    {"unv record", ".unv",
     [](const char* a, const char* t) { return TML_AFU_MANAGER_export_afu_record_to_unv58(a, 1, t); }, 3802501,
     3802801},
    {"unv file", ".uff", TML_AFU_MANAGER_export_afu_to_unv58, 3802501, 3802801},
    {"rpc", ".rsp", TML_AFU_MANAGER_export_afu_to_rpc, 3803501, 3802760},
};

// The ordinates follow 1.5 * i - 2, so four points give -2, -0.5, 1 and 2.5 at the abscissas 0,
// 0.5, 1 and 1.5. The CSV column test spells out these numbers, so a change of the formula or of
// the step must be carried over there.
Record TimeRecord(const std::string& name, int n = 8) {
    return EvenRecord(name, n, 0.5f, [](int i) { return 1.5 * i - 2.0; });
}

}  // namespace

// The path a.csv is never created, yet it must give 3803506 and not the missing-file code 3803502.
// This shows that the extension of the AFU path is judged before the file is looked for.
TEST(Export, EntryChecksInOrder) {
    testsupport::TempDir dir("export");
    const std::string afu = dir / "a.afu";
    ASSERT_EQ(TimeRecord("t").AddTo(afu), 0);
    // Created after the fixture record is stored, so the empty list checked at the end speaks only
    // of the export calls.
    LoadListener listener;
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const std::string target = dir / (std::string("out") + f.extension);
        const std::string csv_name = dir / "a.csv", txt = dir / "out.txt", missing = dir / "missing.afu";
        // Raw pointers keep null and the empty string apart, which both have their own rows. They
        // point into strings local to this loop pass, so the table must not outlive it.
        struct Case {
            const char* afu;
            const char* target;
            int expected;
        } cases[] = {
            {nullptr, target.c_str(), f.null_code},
            {"", target.c_str(), f.null_code},
            {afu.c_str(), nullptr, f.null_code},
            {afu.c_str(), "", f.null_code},
            {csv_name.c_str(), target.c_str(), 3803506},
            {afu.c_str(), txt.c_str(), f.wrong_type},
            {missing.c_str(), target.c_str(), 3803502},
        };
        for (const Case& c : cases) EXPECT_EQ(f.run(c.afu, c.target), c.expected);
        // (The universal-file writer has written the file's header datasets
        // when it finds that the AFU file is missing.)
        if (std::string(f.extension) != ".unv" && std::string(f.extension) != ".uff") {
            EXPECT_FALSE(std::filesystem::exists(target));
        }
    }
    // Both paths are good here and the file holds one record, so index 9 gets past the path checks
    // and fails on the record itself with 3803510.
    EXPECT_EQ(TML_AFU_MANAGER_export_afu_record_to_csv(afu.c_str(), 9, (dir / "o.csv").c_str()), 3803510);
    EXPECT_EQ(TML_AFU_MANAGER_export_afu_record_to_dac(afu.c_str(), 9, (dir / "o.dac").c_str()), 3803510);
    EXPECT_TRUE(listener.Files().empty());
}

TEST(ExportOptions, TablesOfFunctionTypesAndDefaultUnits) {
    // The position in this table is the option number and the value is the function type. Option 3
    // gives 9, for example, which is why the option sets below that start with 3 stand for
    // function type 9.
    const int types[17] = {0, 1, 12, 9, 24, 4, 31, 32, 33, 3, 5, 34, 35, 36, 37, 38, 39};
    for (int option = 0; option <= 16; ++option) EXPECT_EQ(TML_AFU_MANAGER_option_to_func_type(option), types[option]);
    // Numbers just outside 0 to 16 fall back to function type 0 on either side; there is no error
    // code to test for.
    EXPECT_EQ(TML_AFU_MANAGER_option_to_func_type(17), 0);
    EXPECT_EQ(TML_AFU_MANAGER_option_to_func_type(-1), 0);

    // A unit of 0 asks for the default of the measure: measure 8 gives 24, while an explicit 28 is
    // kept. Measure 19 has no default and stays at 0. The squared mark appears on the ordinates of
    // types 3, 9 and 37, but not on the abscissa of type 9.
    struct Case {
        int function_type, measure, unit;
        bool abscissa;
        int expected_unit;
        bool squared;
    } cases[] = {
        {1, 8, 0, false, 24, false}, {1, 8, 28, false, 28, false}, {9, 8, 0, false, 24, true},
        {9, 5, 0, true, 14, false},  {3, 1, 2, false, 2, true},    {37, 47, 0, false, 307, true},
        {1, 19, 0, false, 0, false}, {12, 4, 0, true, 11, false},
    };
    for (const Case& c : cases) {
        // Left unset on purpose of the check: the measure, unit and squared mark compared below
        // can only come from the call.
        TML_UNIT_info_s info;
        TML_AFU_MANAGER_init_axis_unit(c.function_type, c.measure, c.unit, c.abscissa, &info);
        EXPECT_EQ(info.numerator.measure, c.measure);
        EXPECT_EQ(info.numerator.unit, c.expected_unit) << c.measure;
        EXPECT_EQ(info.numerator.squared, c.squared);
    }
}

TEST(ExportOptions, PresetsStandWhenTheClassGivesNothing) {
    // The fields are zero, empty or false except spacing, which is preset to 1. The check is
    // shared by the unregistered class and the registered one without values, because both must
    // leave the same result.
    auto check_presets = [](const TML_AFU_CSV_template_data_s& o) {
        EXPECT_STREQ(o.record_name, "");
        EXPECT_EQ(o.function_type, 0);
        EXPECT_EQ(o.spacing, 1);
        EXPECT_EQ(o.data_format, 0);
        EXPECT_EQ(o.abscissa_type, 0);
        EXPECT_EQ(o.abscissa_unit, 0);
        EXPECT_EQ(o.ordinate_type, 0);
        EXPECT_EQ(o.ordinate_unit, 0);
        EXPECT_EQ(o.ordinate_denominator_type, 0);
        EXPECT_EQ(o.ordinate_denominator_unit, 0);
        EXPECT_EQ(o.write_header, 0);
        EXPECT_FALSE(o.column_line);
        EXPECT_FALSE(o.resort);
    };
    TML_AFU_CSV_template_data_s o;
    // The class is not registered.
    TML_AFU_CSV_init_template_data(&o);
    // The structure is initialised before the ask. When there is nothing to ask, the presets must
    // come through unchanged.
    TML_AFU_MANAGER_ask_export_options(&o);
    check_presets(o);
    // A null structure must simply be tolerated. There is no result to compare, so the check is
    // that the call returns.
    TML_AFU_MANAGER_ask_export_options(nullptr);
    {
        // Registered, but giving no value.
        Options options;
        // Clears the counters so that the counts of 1 expected below belong to the single ask that
        // follows.
        pavo::testing::ResetOptionSettingCalls();
        TML_AFU_CSV_init_template_data(&o);
        TML_AFU_MANAGER_ask_export_options(&o);
        check_presets(o);
        // Both questions are put to the class exactly once per ask, even though it has no value to
        // give.
        EXPECT_EQ(pavo::testing::AskExportOptionsCalls(), 1);
        EXPECT_EQ(pavo::testing::AskWriteHeaderCalls(), 1);
    }
    {
        // The leading 3 is an option number, not a function type, and arrives as type 9. The unit
        // codes 14 and 28 bring their measures with them: 14 sets abscissa type 5, and 28 sets
        // ordinate type 8.
        pavo::testing::OptionValues v = OptionSet(3, 0, 1, 14, 28, 14, true);
        // Ten characters longer than the 40 that are kept, so the comparison below shows the cut
        // and also that the copied name is terminated.
        v.record_name = std::string(50, 'n');
        v.resort = true;
        Options options(v);
        TML_AFU_CSV_init_template_data(&o);
        TML_AFU_MANAGER_ask_export_options(&o);
        EXPECT_EQ(std::string(o.record_name), std::string(40, 'n'));
        EXPECT_EQ(o.function_type, 9);
        EXPECT_EQ(o.spacing, 0);
        EXPECT_EQ(o.data_format, 1);
        EXPECT_EQ(o.abscissa_type, 5);   // Frequency
        EXPECT_EQ(o.abscissa_unit, 14);  // Hz
        EXPECT_EQ(o.ordinate_type, 8);   // Acceleration
        EXPECT_EQ(o.ordinate_unit, 28);  // g
        EXPECT_EQ(o.write_header, 1);
        EXPECT_TRUE(o.column_line);
        EXPECT_TRUE(o.resort);
    }
}

TEST(CsvExport, TheOptionsDecideTheColumnsAndTheNameIsCut) {
    testsupport::TempDir dir("export");
    const std::string afu = dir / "a.afu";
    // The name of 45 characters is meant to exceed the limit: the header of the CSV file must
    // carry only the first 40.
    Record real = TimeRecord(std::string(45, 'r'), 4);
    // Mixed signs make the conversion to magnitude visible: -1 becomes 1 and -3 becomes 3. The
    // expected phase stays 0 for the negative values too, so the sign is not kept in the exported
    // rows.
    real.y = {-1, 2, -3, 4};
    ASSERT_EQ(real.AddTo(afu), 0);
    Record complex = TimeRecord("complex", 4);
    complex.data_format = 1;
    complex.imaginary = {5, 6, 7, 8};
    ASSERT_EQ(complex.AddTo(afu), 0);

    struct Case {
        const char* what;
        int index;
        // An empty optional means that the options class is not registered at all, which differs
        // from a registered class with zero options.
        std::optional<pavo::testing::OptionValues> options;
        const char* columns;
        std::vector<std::vector<double>> rows;
    } cases[] = {
        {"real as magnitude and phase", 1, OptionSet(1, 0, 2, 0, 0, 0, true), "X_Value, Magnitude, Phase",
         {{0, 1, 0}, {0.5, 2, 0}, {1, 3, 0}, {1.5, 4, 0}}},
        {"complex as real", 2, OptionSet(1, 0, 0, 0, 0, 0, true), "X_Value, Real",
         {{0, -2}, {0.5, -0.5}, {1, 1}, {1.5, 2.5}}},
        {"complex as real and imaginary", 2, OptionSet(1, 0, 1, 0, 0, 0, true), "X_Value, Real, Imaginary",
         {{0, -2, 5}, {0.5, -0.5, 6}, {1, 1, 7}, {1.5, 2.5, 8}}},
        // Without the options class the presets stand: data format 0, no
        // header (and so no column line).
        {"presets", 2, std::nullopt, "<none>", {{0, -2}, {0.5, -0.5}, {1, 1}, {1.5, 2.5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared inside the loop so that a registration ends with its case. The last row depends
        // on this, because it must run with no options class.
        std::optional<Options> options;
        if (c.options) options.emplace(*c.options);
        const std::string csv = dir / "out.csv";
        ASSERT_EQ(TML_AFU_MANAGER_export_afu_record_to_csv(afu.c_str(), c.index, csv.c_str()), 0);
        EXPECT_EQ(CsvColumnLine(csv), c.columns);
        // Exact comparison of doubles works because the values are multiples of 0.5, which single
        // precision and the printed text both hold without rounding.
        EXPECT_EQ(CsvRows(csv), c.rows);
        // The attributes are lines of the header, and the presets case writes none, so they are
        // looked up only when options were given.
        if (c.options) {
            EXPECT_EQ(CsvAttribute(csv, "Record Name"), c.index == 1 ? std::string(40, 'r') : "complex");
            EXPECT_EQ(CsvAttribute(csv, "Function Type"), "1");
        }
    }
}

TEST(Export, UnitConversionAgainstGnuUnits) {
    testsupport::TempDir dir("export");
    const std::string afu = dir / "a.afu";
    // A PSD in (m/s^2)^2/Hz and a time history in mm.
    Record psd = EvenRecord("psd", 5, 10.0f, [](int i) { return 0.25 + i; });
    psd.function_type = 9;
    // The codes are three pairs of measure and unit: abscissa, ordinate numerator, ordinate
    // denominator. Here 5 and 14 are frequency in Hz, both as abscissa and as denominator, and 8
    // and 24 are acceleration in m/s^2.
    const int psd_codes[6] = {5, 14, 8, 24, 5, 14};
    std::copy(psd_codes, psd_codes + 6, psd.codes);
    ASSERT_EQ(psd.AddTo(afu), 0);
    Record time = EvenRecord("time", 5, 0.5f, [](int i) { return 1250.0 * i - 3.0; });
    // Time in seconds as abscissa and length in mm as ordinate; the last pair is 0, 0 because the
    // ordinate has no denominator.
    const int time_codes[6] = {4, 11, 1, 2, 0, 0};
    std::copy(time_codes, time_codes + 6, time.codes);
    ASSERT_EQ(time.AddTo(afu), 0);

    // The expected factors come from the units program instead of constants, so a wrong factor in
    // the exporter cannot be repeated here. One m/s^2 is about 0.102 g; the squared numerator of
    // the PSD needs that factor twice, so 0.25 becomes about 0.0026.
    const double g = UnitsFactor("m/s^2", "gravity");
    const double mm = UnitsFactor("mm", "m");
    const double minute = UnitsFactor("s", "min");
    struct Case {
        const char* what;
        int index;
        pavo::testing::OptionValues options;
        // Multipliers from the stored value to the exported one. For the time record in minutes
        // and metres, the second point goes from (0.5, 1247) to about (0.00833, 1.247). Factors of
        // 1 mean that the value is written unconverted.
        double x_factor, y_factor;
    } cases[] = {
        {"PSD in g^2/Hz", 1, OptionSet(3, 0, 0, 14, 28, 14), 1.0, g * g},
        {"time in m", 2, OptionSet(1, 0, 0, 11, 1, 0), 1.0, mm},
        {"time in minutes and m", 2, OptionSet(1, 0, 0, 12, 1, 0), minute, mm},
        // Another function type: the squared PSD does not match a plain one.
        {"PSD as a plain spectrum", 1, OptionSet(2, 0, 0, 14, 28, 14), 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Options options(c.options);
        // The indexes follow the order of the two AddTo calls above: the PSD is record 1 and the
        // time history is record 2.
        const Record& r = c.index == 1 ? psd : time;
        const std::string csv = dir / "out.csv", mat = dir / "out.mat";
        ASSERT_EQ(TML_AFU_MANAGER_export_afu_record_to_csv(afu.c_str(), c.index, csv.c_str()), 0);
        ASSERT_EQ(TML_AFU_MANAGER_export_afu_record_to_mat(afu.c_str(), c.index, mat.c_str()), 0);
        const auto rows = CsvRows(csv);
        ASSERT_EQ(rows.size(), r.x.size());
        // The MAT file holds the converted values as doubles: read them
        // with scipy.
        int status = 0;
        // Flattening in column order must yield x and y in turn, because the loop below reads them
        // as pairs; each point is therefore one column of the MAT matrix. Using repr keeps the
        // full precision of the doubles in the text.
        const std::string out = RunCommand(std::string(kPython) +
                                        " -c \"import scipy.io as s; m = s.loadmat('" + mat +
                                        "')['ans']; print(' '.join(repr(float(v)) for v in m.flatten('F')))\"",
                                    &status);
        ASSERT_EQ(status, 0) << out;
        std::istringstream values(out);
        for (std::size_t i = 0; i < r.x.size(); ++i) {
            const double x = r.x[i] * c.x_factor, y = r.y[i] * c.y_factor;
            // The first abscissa is 0, where the relative part of the tolerance vanishes, so 1e-30
            // keeps the bound above zero. The ordinates of both records are never 0 and need no
            // such term.
            EXPECT_NEAR(rows[i][0], x, 1e-6 * std::fabs(x) + 1e-30);
            EXPECT_NEAR(rows[i][1], y, 1e-6 * std::fabs(y));
            double mx = 0, my = 0;
            values >> mx >> my;
            EXPECT_NEAR(mx, x, 1e-6 * std::fabs(x) + 1e-30);
            EXPECT_NEAR(my, y, 1e-6 * std::fabs(y));
        }
    }
}

// The point count is judged before the kind of record: a spectrum of one point gives 3802724, like
// a time history of one point, while a spectrum of 100 points gives 3802725.
TEST(DacExport, OnlyRealEvenTimeHistoriesOfTwoPointsOrMore) {
    testsupport::TempDir dir("export");
    const std::string afu = dir / "a.afu";
    struct Case {
        const char* what;
        // Alters a valid time history before it is stored, so each refused case departs from the
        // accepted one only in what its row states.
        std::function<void(Record&)> change;
        int n;
        int status;
    } cases[] = {
        {"a time history", [](Record&) {}, 100, 0},
        {"one point of a time history", [](Record&) {}, 1, 3802724},
        {"one point of a spectrum", [](Record& r) { r.function_type = 12; r.codes[0] = 5; r.codes[1] = 14; }, 1,
         3802724},
        {"a spectrum", [](Record& r) { r.function_type = 12; r.codes[0] = 5; r.codes[1] = 14; }, 100, 3802725},
        {"a frequency abscissa", [](Record& r) { r.codes[0] = 5; r.codes[1] = 14; }, 100, 3802725},
        {"complex values",
         [](Record& r) {
             r.data_format = 1;
             // A complex record needs an imaginary part as long as its real part, and a copy of
             // the ordinates provides that.
             r.imaginary = r.y;
         },
         100, 3802725},
        {"uneven spacing", [](Record& r) { r.spacing = 1; }, 100, 3802725},
    };
    // Counts the records stored so far. The cases share one AFU file, so after the increment this
    // is the 1-based index of the record just added.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Record r = TimeRecord("r" + std::to_string(index + 1), c.n);
        c.change(r);
        ASSERT_EQ(r.AddTo(afu), 0);
        ++index;
        const std::string dac = dir / "out.dac";
        // Removes the output of an earlier case. Without this, the file from the successful first
        // case would still be there when the refused cases check that none exists.
        std::filesystem::remove(dac);
        EXPECT_EQ(TML_AFU_MANAGER_export_afu_record_to_dac(afu.c_str(), index, dac.c_str()), c.status);
        EXPECT_EQ(std::filesystem::exists(dac), c.status == 0);
    }
}

// The first usable record sets the point count and the time step, and later ones join only if they
// match both. In the third case the first two records are unusable, so the third one sets the
// measure and becomes the only channel.
TEST(RpcExport, RecordsOfTheFirstOnesCountAndStepAreChannels) {
    testsupport::TempDir dir("export");
    // Time steps: 0.01 s, and 0.1 minute (6 s), which in single precision
    // takes to 6 s only through double arithmetic.
    struct Case {
        const char* what;
        std::vector<std::function<Record()>> records;
        std::vector<int> kept;  // the channels' record indexes (MAP.CHAN)
    } cases[] = {
        {"1024, 1024 and 512 points",
         {[] { return EvenRecord("a", 1024, 0.01f, [](int i) { return std::sin(0.01 * i); }); },
          [] { return EvenRecord("b", 1024, 0.01f, [](int i) { return std::cos(0.01 * i); }); },
          [] { return EvenRecord("c", 512, 0.01f, [](int i) { return 1.0 * i; }); }},
         {1, 2}},
        {"another step",
         {[] { return EvenRecord("a", 1024, 0.01f, [](int i) { return 1.0 * i; }); },
          [] { return EvenRecord("b", 1024, 0.0101f, [](int i) { return 1.0 * i; }); },
          [] { return EvenRecord("c", 1024, 0.01f, [](int i) { return 2.0 * i; }); }},
         {1, 3}},
        {"complex and uneven records are left out",
         {[] {
              Record r = EvenRecord("a", 64, 0.01f, [](int i) { return 1.0 * i; });
              r.data_format = 1;
              r.imaginary = r.y;
              return r;
          },
          [] {
              Record r = EvenRecord("b", 64, 0.01f, [](int i) { return 1.0 * i; });
              r.spacing = 1;
              return r;
          },
          [] { return EvenRecord("c", 64, 0.01f, [](int i) { return 1.0 * i; }); }},
         {3}},
        {"records in minutes",
         {[] {
              Record r = EvenRecord("a", 64, 0.1f, [](int i) { return 1.0 * i; });
              // Unit code 12 turns the step of 0.1 into minutes, so the step has to be converted
              // to seconds before it is compared with that of a record in seconds.
              r.codes[1] = 12;
              return r;
          },
          [] {
              Record r = EvenRecord("b", 64, 0.1f, [](int i) { return 3.0 * i; });
              r.codes[1] = 12;
              return r;
          },
          // 6 s in single precision is not 0.1 minute in seconds.
          [] { return EvenRecord("c", 64, 6.0f, [](int i) { return 2.0 * i; }); }},
         {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A file per case keeps the record indexes starting at 1, which the lists of kept indexes
        // assume.
        const std::string afu = dir / (std::string(c.what) + ".afu");
        for (const auto& make : c.records) ASSERT_EQ(make().AddTo(afu), 0);
        const std::string rpc = dir / "out.rsp";
        std::filesystem::remove(rpc);
        ASSERT_EQ(TML_AFU_MANAGER_export_afu_to_rpc(afu.c_str(), rpc.c_str()), 0);
        // Looking up an absent keyword in this map gives an empty string, so a missing channel
        // entry fails the comparison instead of ending the test with an exception.
        std::map<std::string, std::string> keys = dac_rpc_test::RpcKeywords(dac_rpc_test::ReadBytes(rpc));
        ASSERT_EQ(keys["CHANNELS"], std::to_string(c.kept.size()));
        // The keywords count channels from 1 while k starts at 0. In the case with another step,
        // MAP.CHAN_2 must read 3, because record 2 was passed over.
        for (std::size_t k = 0; k < c.kept.size(); ++k)
            EXPECT_EQ(keys["MAP.CHAN_" + std::to_string(k + 1)], std::to_string(c.kept[k]));
    }
}

// A time step needs two abscissas, and this record has only one. The export must refuse with
// 3802761 and leave no file, unlike an AFU file without usable records, which ends in a note and
// status 0.
TEST(RpcExport, ARecordOfOnePointIsNeverReadPastItsEnd) {
    testsupport::TempDir dir("export");
    const std::string afu = dir / "a.afu";
    Record r = TimeRecord("one", 1);
    ASSERT_EQ(r.AddTo(afu), 0);
    EXPECT_EQ(TML_AFU_MANAGER_export_afu_to_rpc(afu.c_str(), (dir / "out.rsp").c_str()), 3802761);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.rsp"));
}

TEST(Export, NothingToExportGivesANoteAndSuccess) {
    testsupport::TempDir dir("export");
    const std::string empty = dir / "empty.afu";
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(empty.c_str()), 0);
    const std::string complex_only = dir / "complex.afu";
    Record r = TimeRecord("c", 16);
    // Data format 2, magnitude and phase, is the second complex form; the RPC rule test above
    // leaves out format 1.
    r.data_format = 2;
    r.imaginary = r.y;
    ASSERT_EQ(r.AddTo(complex_only), 0);
    struct Case {
        const char* what;
        std::function<int()> run;
        const char* note;
        const char* target;
    } cases[] = {
        {"rpc of an empty file", [&] { return TML_AFU_MANAGER_export_afu_to_rpc(empty.c_str(), (dir / "o.rsp").c_str()); },
         "No valid record can be exported to RPCIII file.\n", "o.rsp"},
        {"rpc of complex records",
         [&] { return TML_AFU_MANAGER_export_afu_to_rpc(complex_only.c_str(), (dir / "o.rsp").c_str()); },
         "No valid record can be exported to RPCIII file.\n", "o.rsp"},
        {"unv of an empty file",
         [&] { return TML_AFU_MANAGER_export_afu_to_unv58(empty.c_str(), (dir / "o.unv").c_str()); },
         "No AFU record in the file, nothing is exported.\n", "o.unv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Listing listing;
        marlo::testing::SetListingWindow(false, true);
        // The counter runs on from case to case, so the check below compares the difference, which
        // must be exactly one opening per export.
        const int opened = marlo::testing::OpenDeviceCalls();
        EXPECT_EQ(c.run(), 0);
        // The whole text is compared, so the note must appear once and nothing else may be printed
        // with it.
        EXPECT_EQ(listing.Text(), c.note);
        EXPECT_EQ(marlo::testing::OpenDeviceCalls(), opened + 1);
        EXPECT_FALSE(std::filesystem::exists(dir / c.target));
    }
}

namespace {

// A record imported from a universal file of double-precision complex values
// keeps the file's data type word (6); the exports read it as real and
// imaginary pairs, like the single-precision word 5, and lose no part.
TEST(CsvExport, ComplexRecordsOfBothPrecisionsExportTheirImaginaryParts) {
    testsupport::TempDir dir("export");
    Options options(OptionSet(1, 0, 1, 0, 0, 0, true));
    for (const char* file : {"complex_single.unv", "complex_double.unv"}) {
        SCOPED_TRACE(file);
        // A separate AFU file for each source makes the imported record index 1 both times.
        const std::string afu = dir / (std::string(file) + ".afu");
        ASSERT_EQ(TML_AFU_MANAGER_import_afu_from_unv58(TestData(std::string("unv58/") + file).c_str(), afu.c_str(),
                                                        false),
                  0);
        const std::string csv = dir / "out.csv";
        ASSERT_EQ(TML_AFU_MANAGER_export_afu_record_to_csv(afu.c_str(), 1, csv.c_str()), 0);
        EXPECT_EQ(CsvColumnLine(csv), "X_Value, Real, Imaginary");
        const std::vector<std::vector<double>> rows = CsvRows(csv);
        ASSERT_EQ(rows.size(), 3u);
        // No entry is 0, so the purely relative tolerance below stays above zero: it is 1e-9 for
        // 0.001 and 0.001 for -1000.
        const double expected[3][3] = {{1, 0.5, -0.5}, {2, 0.25, 0.125}, {3, 1e-3, -1e3}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(rows[i][j], expected[i][j], 1e-6 * std::fabs(expected[i][j]));
    }
}

}  // namespace
