// The record manager's imports: entry checks, the CSV and MAT checks and
// corrections, names, failures in the write loop and the load-file
// notifications.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "exchange_test_support.h"
#include "formats/dac_rpc_test_support.h"
#include "kestra/error.h"
#include "kestra/memory.h"
#include "kestra/str.h"
#include "tmlutil/no/ind/tml_afu_manager_exchange_internal.h"
#include "tmlutil/tml_afu_dac.h"
#include "tmlutil/tml_afu_mat.h"
#include "tmlutil/tml_afu_rpc.h"
#include "tmlutil/tml_error_codes.h"
#include "wrena/wrena.h"

using namespace exchange_test;

namespace {

using Import = std::function<int(const char*, const char*)>;

// One row per importer, so the entry checks run the same way for all formats. A null, an empty or
// a wrongly named AFU path gives a shared code, but a source with the wrong extension gives a code
// of its own per format, kept in wrong_type.
struct Format {
    const char* name;
    const char* extension;
    Import import;
    int wrong_type;
};

// The universal-file import takes a third argument that switches the load-file notification. The
// lambda fixes it to true, so that this import can be held to the same notification checks as the
// others.
const Format kFormats[] = {
    {"csv", ".csv", TML_AFU_MANAGER_import_afu_from_csv, 3802605},
    {"dac", ".dac", TML_AFU_MANAGER_import_afu_from_dac, 3802726},
    {"mat", ".mat", TML_AFU_MANAGER_import_afu_from_mat, 3802660},
    {"rpc", ".rsp", TML_AFU_MANAGER_import_afu_from_rpc, 3802760},
    {"unv", ".unv", [](const char* s, const char* a) { return TML_AFU_MANAGER_import_afu_from_unv58(s, a, true); },
     3802801},
};

// A real, evenly spaced time history of n points.
Csv TimeCsv(int n) {
    Csv c;
    // TimeCsv(3) gives the rows (0, 1), (0.5, 2) and (1, 3). Steps of 0.5 have an exact binary
    // form, so stored floats can be compared without a tolerance.
    for (int i = 0; i < n; ++i) c.rows.push_back({0.5 * i, 1.0 + i});
    return c;
}

}  // namespace

TEST(Import, EntryChecksInOrderWriteAndSendNothing) {
    testsupport::TempDir dir("import");
    // Made ahead of the loop so that it hears the imports of all formats; the single check at the
    // end then covers the whole table.
    LoadListener listener;
    const std::string afu = dir / "a.afu";
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const std::string source = dir / (std::string("in") + f.extension);
        // These strings need names because the table below keeps pointers from c_str(). A
        // temporary would be destroyed at the end of its statement and leave the pointers
        // dangling.
        const std::string txt_afu = dir / "a.txt", txt = dir / "in.txt", afu_source = dir / "in.afu";
        // No source file is ever written here, so each call would also fail at reading. The
        // expected codes therefore show that the entry checks answer before the source is opened.
        // Each row breaks one argument: first null and empty ones, then the AFU extension, then
        // the source extension.
        struct Case {
            const char* source;
            const char* afu;
            int expected;
        } cases[] = {
            {nullptr, afu.c_str(), 3802501},
            {"", afu.c_str(), 3802501},
            {source.c_str(), nullptr, 3802501},
            {source.c_str(), "", 3802501},
            {source.c_str(), txt_afu.c_str(), 3803506},
            {txt.c_str(), afu.c_str(), f.wrong_type},
            {afu_source.c_str(), afu.c_str(), f.wrong_type},
        };
        for (const Case& c : cases) EXPECT_EQ(f.import(c.source, c.afu), c.expected);
        // The universal file accepts both of its extensions.
        if (std::string(f.name) == "unv") {
            // The file in.uff does not exist either, so the import still fails. What counts is
            // that it fails with some other code than the one for a wrong extension.
            EXPECT_NE(f.import((dir / "in.uff").c_str(), afu.c_str()), 3802801);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(afu));
    EXPECT_TRUE(listener.Files().empty());
}

TEST(Import, ReadFailuresEndTheImportWithoutNotification) {
    testsupport::TempDir dir("import");
    LoadListener listener;
    const std::string afu = dir / "a.afu";
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        // The path has the right extension, so the entry checks let it through and the failure
        // comes from reading. Its code depends on the reader of the format, hence the loose check
        // for anything but 0.
        const std::string missing = dir / (std::string("missing") + f.extension);
        EXPECT_NE(f.import(missing.c_str(), afu.c_str()), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(afu));
    EXPECT_TRUE(listener.Files().empty());
}

TEST(CsvImport, NamesFromTheRecordNameAndTheColumns) {
    testsupport::TempDir dir("import");
    // Real data with several ordinate columns gives the record name, an underscore and the column
    // name. A single column or pairs of columns give the plain record name, and a second pair then
    // needs a number to be unique: curve, curve1.
    struct Case {
        const char* what;
        int data_format;
        std::vector<std::string> columns;
        std::vector<std::string> names;
    } cases[] = {
        {"three real columns", 0, {"X_Value", "A", "B"}, {"curve_A", "curve_B"}},
        {"two columns", 0, {"X_Value", "Real"}, {"curve"}},
        {"complex pairs", 1, {"X_Value", "Real", "Imaginary", "Real", "Imaginary"}, {"curve", "curve1"}},
        {"magnitude pairs", 2, {"X_Value", "Magnitude", "Phase"}, {"curve"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string afu = dir / (std::string(c.what) + ".afu");
        Csv csv;
        csv.data_format = c.data_format;
        csv.columns = c.columns;
        for (int i = 0; i < 3; ++i) {
            std::vector<double> row {0.5 * i};
            // The value tells where it came from: column k and row i hold 10 * k + i, so column 2
            // in row 1 holds 21. A record that took the wrong column shows it in its first value.
            for (std::size_t k = 1; k < c.columns.size(); ++k) row.push_back(10.0 * k + i);
            csv.rows.push_back(row);
        }
        csv.Write(dir / "in.csv");
        // A new listener for each case, since the check below expects exactly one file in it.
        LoadListener listener;
        ASSERT_EQ(TML_AFU_MANAGER_import_afu_from_csv((dir / "in.csv").c_str(), afu.c_str()), 0);
        EXPECT_EQ(Names(afu), c.names);
        EXPECT_EQ(listener.Files(), std::vector<std::string> {afu});
        // Each record takes its own column (or column pair).
        const std::vector<int> idx = Indexes(afu);
        for (std::size_t r = 0; r < idx.size(); ++r) {
            Stored s = Read(afu, idx[r]);
            ASSERT_EQ(s.status, 0);
            EXPECT_EQ(s.data_format, c.data_format);
            EXPECT_EQ(s.x, (std::vector<float> {0.0f, 0.5f, 1.0f}));
            // Column 0 is the abscissa, so real record r uses column r + 1, and a record of pairs
            // starts at column 2 * r + 1. The second complex record (r = 1) starts at column 3, so
            // its first value is 30.
            const std::size_t first = c.data_format == 0 ? r + 1 : 2 * r + 1;
            EXPECT_FLOAT_EQ(s.y[0], 10.0f * first);
            // Pairs are stored interleaved, so the last value belongs to the second column of the
            // pair. For the second complex record that is column 4 in row 2: 10 * 4 + 2 = 42. The
            // second real record ends with 10 * 2 + 2 = 22.
            EXPECT_FLOAT_EQ(s.y.back(), c.data_format == 0 ? 10.0f * first + 2 : 10.0f * (first + 1) + 2);
        }
    }
}

TEST(CsvImport, UnsortedAbscissasAreRefusedSortedOrKept) {
    testsupport::TempDir dir("import");
    // Rows with equal abscissas (2 and 2) keep their file order when sorted.
    const std::vector<std::vector<double>> rows {{3, 30}, {2, 21}, {1, 10}, {2, 22}};
    // Complex data out of order is refused even when the navigator asks for a re-sort. Real data
    // is sorted if that is asked for and otherwise stored in file order; the note in the listing
    // appears just when a sort took place.
    struct Case {
        const char* what;
        int data_format;
        bool navigator;
        bool resort;
        int status;
        bool note;
        std::vector<float> x, y;
    } cases[] = {
        {"complex", 1, false, false, 3802604, false, {}, {}},
        {"complex with re-sort", 1, true, true, 3802604, false, {}, {}},
        {"real with re-sort", 0, true, true, 0, true, {1, 2, 2, 3}, {10, 21, 22, 30}},
        {"real without re-sort", 0, true, false, 0, false, {3, 2, 1, 2}, {30, 21, 10, 22}},
        {"real without navigator", 0, false, false, 0, false, {3, 2, 1, 2}, {30, 21, 10, 22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string afu = dir / (std::string(c.what) + ".afu");
        Csv csv;
        csv.spacing = 1;
        csv.data_format = c.data_format;
        csv.rows = rows;
        if (c.data_format == 1) {
            csv.columns = {"X_Value", "Real", "Imaginary"};
            // A complex record needs two columns, so {3, 30} becomes {3, 30, -30}. With one column
            // the import is refused for its column count (3802603), which would hide the refusal
            // for the order (3802604) that is wanted here.
            for (auto& r : csv.rows) r.push_back(-r[1]);
        }
        csv.Write(dir / "in.csv");
        // The optional lets a case run with no navigator object at all. It lives for one turn of
        // the loop, so it is gone before the next case begins.
        std::optional<Navigator> nav;
        if (c.navigator) nav.emplace(OptionsOf(csv, c.resort));
        // The listing and the listener have to exist before the import starts, or they would not
        // catch what it prints and sends.
        Listing listing;
        LoadListener listener;
        EXPECT_EQ(TML_AFU_MANAGER_import_afu_from_csv((dir / "in.csv").c_str(), afu.c_str()), c.status);
        EXPECT_EQ(listing.Text().find("re-ordered") != std::string::npos, c.note) << listing.Text();
        if (c.status != 0) {
            EXPECT_FALSE(std::filesystem::exists(afu));
            EXPECT_TRUE(listener.Files().empty());
            // A refused import leaves no AFU file, so there is no record to read back.
            continue;
        }
        if (c.navigator) {
            // One import asks for the options once. Two cases reach this line and both expect 1,
            // so the count must not add up over the cases.
            EXPECT_EQ(dunla::testing::ImportOptionsCalls(), 1);
        }
        Stored s = Read(afu, 1);
        ASSERT_EQ(s.status, 0);
        EXPECT_EQ(s.x, c.x);
        EXPECT_EQ(s.y, c.y);
    }
}

TEST(CsvImport, ASortOfManyRowsIsStable) {
    testsupport::TempDir dir("import");
    Csv csv;
    csv.spacing = 1;
    // With 100 different abscissas this makes 200 rows for each. The size matters: common sort
    // routines treat short ranges with an insertion sort, which keeps equal keys in order by
    // itself, so a handful of rows could not tell a stable sort from an unstable one.
    const int n = 20000;
    // Abscissas 0..99 repeated, descending runs; the ordinate is the row.
    for (int i = 0; i < n; ++i) csv.rows.push_back({static_cast<double>(99 - i % 100), static_cast<double>(i)});
    csv.Write(dir / "in.csv");
    Navigator nav(OptionsOf(csv, true));
    Listing listing;
    const std::string afu = dir / "a.afu";
    ASSERT_EQ(TML_AFU_MANAGER_import_afu_from_csv((dir / "in.csv").c_str(), afu.c_str()), 0);
    Stored s = Read(afu, 1);
    ASSERT_EQ(s.x.size(), static_cast<std::size_t>(n));
    for (int i = 1; i < n; ++i) {
        ASSERT_LE(s.x[i - 1], s.x[i]) << i;
        // Within one abscissa the row numbers must rise strictly. For abscissa 0 the sorted
        // ordinates have to run 99, 199, 299 and so on.
        if (s.x[i - 1] == s.x[i]) {
            ASSERT_LT(s.y[i - 1], s.y[i]) << i;
        }
    }
}

TEST(CsvImport, ATemplateWithoutDataLines) {
    testsupport::TempDir dir("import");
    const std::string afu = dir / "a.afu";
    Csv csv;
    csv.spacing = 1;  // counts as unsorted: there is no abscissa array
    csv.Write(dir / "in.csv");
    LoadListener listener;
    EXPECT_EQ(TML_AFU_MANAGER_import_afu_from_csv((dir / "in.csv").c_str(), afu.c_str()), 3803505);
    EXPECT_TRUE(Indexes(afu).empty());
    // Unlike the refusals for data format or order, this failure still sends the notification. A
    // change that moves the check for empty data ahead of the write step would alter that.
    EXPECT_EQ(listener.Files(), std::vector<std::string> {afu});
}

TEST(CsvImport, NegativeMagnitudesOfEveryRecordBecomePositiveWithOneNote) {
    testsupport::TempDir dir("import");
    const std::string afu = dir / "a.afu";
    Csv csv;
    csv.data_format = 2;
    csv.columns = {"X_Value", "Magnitude", "Phase", "Magnitude", "Phase"};
    // Both records hold a negative magnitude, -1 in the first and -4 in the second. A note written
    // per record would therefore appear twice. The negative phases show that the correction leaves
    // the second column of a pair alone.
    csv.rows = {{0, -1, 10, 2, -20}, {1, 3, 30, -4, -40}};
    csv.Write(dir / "in.csv");
    Listing listing;
    ASSERT_EQ(TML_AFU_MANAGER_import_afu_from_csv((dir / "in.csv").c_str(), afu.c_str()), 0);
    const std::string text = listing.Text();
    const std::string note = "Negative data has been changed into positive data.\n";
    ASSERT_NE(text.find(note), std::string::npos) << text;
    // The second search starts one character behind the first hit, so npos here means that the
    // note was printed exactly once.
    EXPECT_EQ(text.find(note, text.find(note) + 1), std::string::npos) << text;
    // Magnitudes positive, phases as they were.
    EXPECT_EQ(Read(afu, 1).y, (std::vector<float> {1, 10, 3, 30}));
    EXPECT_EQ(Read(afu, 2).y, (std::vector<float> {2, -20, 4, -40}));
}

TEST(CsvImport, ChecksOfColumnsAndTypes) {
    testsupport::TempDir dir("import");
    // Function types are accepted up to 39, and 40 is refused. For data formats 1 and 2 the
    // columns behind the abscissa must form pairs: two columns leave one value column and four
    // leave three, so both are refused.
    struct Case {
        const char* what;
        int function_type;
        int data_format;
        std::vector<std::string> columns;
        int status;
    } cases[] = {
        {"function type 38", 38, 0, {"X_Value", "Real"}, 0},
        {"function type 39 (written by the export)", 39, 0, {"X_Value", "Real"}, 0},
        {"function type 40", 40, 0, {"X_Value", "Real"}, 3802602},
        {"complex with two columns", 1, 1, {"X_Value", "Real"}, 3802603},
        {"complex with four columns", 1, 2, {"X_Value", "A", "B", "C"}, 3802603},
        {"data format 3", 1, 3, {"X_Value", "A", "B"}, 3802602},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Csv csv;
        csv.function_type = c.function_type;
        csv.columns = c.columns;
        // The row is made as wide as the column list, so that the column count or type under test
        // is the single oddity of the file. The abscissa is then set to 0.
        csv.rows = {std::vector<double>(c.columns.size(), 1.0)};
        csv.rows[0][0] = 0.0;
        csv.data_format = c.data_format;
        csv.Write(dir / "in.csv");
        // The navigator brings the header of the options, so that the
        // reader's own header checks do not come first.
        Navigator nav(OptionsOf(csv, false));
        const std::string afu = dir / (std::string(c.what) + ".afu");
        EXPECT_EQ(TML_AFU_MANAGER_import_afu_from_csv((dir / "in.csv").c_str(), afu.c_str()), c.status);
        // An accepted function type must also be stored unchanged: a record imported as 39 reads
        // back as 39. A refused import must not even create the AFU file.
        if (c.status == 0) EXPECT_EQ(Read(afu, 1).header.function_type, c.function_type);
        else EXPECT_FALSE(std::filesystem::exists(afu));
    }
}

TEST(CsvImport, TheNavigatorsOptionsReplaceTheHeader) {
    testsupport::TempDir dir("import");
    const std::string afu = dir / "a.afu";
    Csv csv = TimeCsv(4);
    csv.Write(dir / "in.csv");
    // The copy is changed after the file was written, so the file keeps its old header. Whatever
    // new value turns up in the record can have come from the navigator alone.
    Csv options = csv;
    options.name = "from_navigator";
    options.function_type = 12;
    // Four different numbers, so that a mix-up of the slots shows. The checks below find codes[1]
    // as the abscissa unit (14) and codes[3] as the ordinate unit (24).
    options.codes[0] = 5;
    options.codes[1] = 14;
    options.codes[2] = 8;
    options.codes[3] = 24;
    Navigator nav(OptionsOf(options, false));
    ASSERT_EQ(TML_AFU_MANAGER_import_afu_from_csv((dir / "in.csv").c_str(), afu.c_str()), 0);
    Stored s = Read(afu, 1);
    EXPECT_EQ(s.Name(), "from_navigator");
    EXPECT_EQ(s.header.function_type, 12);
    EXPECT_EQ(s.header.abscissa_unit, 14);
    EXPECT_EQ(s.header.ordinate_unit, 24);
}

TEST(CsvImport, AFailedSecondWriteKeepsTheFirstAndNotifiesOnce) {
    testsupport::TempDir dir("import");
    const std::string afu = dir / "a.afu";
    Csv csv;
    csv.columns = {"X_Value", "A", "B", "C"};
    csv.rows = {{0, 1, 2, 3}, {1, 4, 5, 6}};
    csv.Write(dir / "in.csv");
    // Creating the file before the hook is set keeps that step out of the count, so writes stands
    // for the records alone.
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(afu.c_str()), 0);
    LoadListener listener;
    WriteHookGuard guard;
    int writes = 0;
    plova::testing::SetWriteHook([&] {
        // Record A passes, B throws and the loop must stop before C. The exception may not leave
        // the import; it has to come back as status 3803512.
        if (++writes == 2) throw std::runtime_error("disk gone");
    });
    EXPECT_EQ(TML_AFU_MANAGER_import_afu_from_csv((dir / "in.csv").c_str(), afu.c_str()), 3803512);
    EXPECT_EQ(writes, 2);  // record C was not tried
    // The hook refers to the local variable writes, so it must not stay installed beyond this
    // scope. It is also off before the file is looked into.
    plova::testing::SetWriteHook(nullptr);
    EXPECT_EQ(Names(afu), std::vector<std::string> {"curve_A"});
    EXPECT_EQ(listener.Files(), std::vector<std::string> {afu});
    // The write that was broken off must not damage the store, nor the record written before it.
    EXPECT_EQ(plova::testing::IntegrityCheck(afu), "ok");
}

TEST(Import, AnAfuFileThatTheStoreCannotReadEndsTheImportWithItsStatus) {
    testsupport::TempDir dir("import");
    const std::string afu = dir / "bad.afu";
    // The extension is right, so the entry check passes and the content is what fails. The status
    // is the same 3803506 that a wrong AFU extension gives.
    WriteText(afu, "this is not an AFU store");
    TimeCsv(3).Write(dir / "in.csv");
    EXPECT_EQ(TML_AFU_MANAGER_import_afu_from_csv((dir / "in.csv").c_str(), afu.c_str()), 3803506);
    // The old text must still be there: an import may not replace a file it cannot read with a
    // new, empty store.
    EXPECT_EQ(ReadText(afu), "this is not an AFU store");
}

TEST(CsvImport, RecordsAreAddedBehindExistingOnesUnderNewNames) {
    testsupport::TempDir dir("import");
    const std::string afu = dir / "a.afu";
    managertest::AddNamed(afu, {"curve"});
    Csv csv = TimeCsv(3);
    // The blanks have to go before the name is compared with the existing ones. "cur ve" becomes
    // "curve", which is taken, so the result is "curve1"; compared with its blank, the name would
    // have looked free.
    csv.name = "cur ve";  // blanks are removed
    csv.Write(dir / "in.csv");
    ASSERT_EQ(TML_AFU_MANAGER_import_afu_from_csv((dir / "in.csv").c_str(), afu.c_str()), 0);
    EXPECT_EQ(Names(afu), (std::vector<std::string> {"curve", "curve1"}));
}

// ---- MAT ---------------------------------------------------------------------------

namespace {

// A MAT file of one curve written by the library's writer.
void WriteMat(const std::string& path, int data_format, const std::vector<double>& x,
              const std::vector<std::vector<double>>& columns) {
    // The arrays are allocated with SM_alloc, not held in vectors, because the struct that points
    // to them is released by TML_AFU_MAT_free_data at the end.
    TML_AFU_MAT_data_s d;
    TML_AFU_MAT_init_data(&d);
    d.data_format = data_format;
    d.point_count = static_cast<int>(x.size());
    d.abscissa_values = static_cast<double*>(SM_alloc(x.size() * sizeof(double)));
    std::copy(x.begin(), x.end(), d.abscissa_values);
    // The abscissas are kept apart and not counted here, so a curve of complex data has a
    // column_count of 2.
    d.column_count = static_cast<int>(columns.size());
    d.ordinate_columns = static_cast<double**>(SM_alloc(columns.size() * sizeof(double*)));
    for (std::size_t k = 0; k < columns.size(); ++k) {
        d.ordinate_columns[k] = static_cast<double*>(SM_alloc(x.size() * sizeof(double)));
        std::copy(columns[k].begin(), columns[k].end(), d.ordinate_columns[k]);
    }
    // A fatal gtest assertion in a helper returns from the helper, not from the test that called
    // it. If the write fails, the test goes on and its later checks fail as well.
    ASSERT_EQ(TML_AFU_MAT_write_mat_file(path.c_str(), &d), 0);
    TML_AFU_MAT_free_data(&d);
}

}  // namespace

TEST(MatImport, ChecksNamesAndMagnitudes) {
    testsupport::TempDir dir("import");
    const std::string mat = dir / "in.mat";
    // All cases read this one file of two columns. The data format that the navigator gives
    // decides how the columns are understood: as format 1 the values keep their signs, as format 2
    // the first column counts as magnitudes and -1 and -3 become 1 and 3.
    WriteMat(mat, 1, {0, 1, 2}, {{-1, 2, -3}, {10, 20, 30}});
    struct Case {
        const char* what;
        int function_type;
        int data_format;
        const char* name;
        int status;
        std::vector<float> y;
    } cases[] = {
        {"function type 39", 39, 1, "", 0, {-1, 10, 2, 20, -3, 30}},
        {"function type 40", 40, 1, "", 3802602, {}},
        {"magnitude and phase", 9, 2, "mine", 0, {1, 10, 2, 20, 3, 30}},
        {"odd columns for complex data", 9, 1, "", 0, {-1, 10, 2, 20, -3, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Csv options;
        options.name = c.name;
        options.function_type = c.function_type;
        options.data_format = c.data_format;
        Navigator nav(OptionsOf(options, false));
        Listing listing;
        LoadListener listener;
        const std::string afu = dir / (std::string(c.what) + ".afu");
        EXPECT_EQ(TML_AFU_MANAGER_import_afu_from_mat(mat.c_str(), afu.c_str()), c.status);
        if (c.status != 0) {
            EXPECT_FALSE(std::filesystem::exists(afu));
            EXPECT_TRUE(listener.Files().empty());
            continue;
        }
        EXPECT_EQ(listener.Files().size(), 1u);
        // An empty name in the options falls back to "import_mat"; a given one is used as it is.
        EXPECT_EQ(Names(afu), std::vector<std::string> {*c.name ? c.name : "import_mat"});
        Stored s = Read(afu, 1);
        EXPECT_EQ(s.header.function_type, c.function_type);
        EXPECT_EQ(s.y, c.y);
        // The correction of negative values and its note belong to magnitude data. In format 1 the
        // same -1 and -3 are valid and must pass silently.
        EXPECT_EQ(listing.Text().find("Negative data") != std::string::npos, c.data_format == 2);
    }
    // A real file cannot be read as complex data.
    WriteMat(dir / "real.mat", 0, {0, 1}, {{5, 6}});
    Csv options;
    options.data_format = 1;
    Navigator nav(OptionsOf(options, false));
    EXPECT_EQ(TML_AFU_MANAGER_import_afu_from_mat((dir / "real.mat").c_str(), (dir / "r.afu").c_str()), 3802603);
}

// ---- DAC ---------------------------------------------------------------------------

TEST(DacImport, NotifiesAfterEveryReadWhateverTheWriteGave) {
    testsupport::TempDir dir("import");
    const std::string dac = TestData("dac/le_form0.dac");
    const std::string afu = dir / "a.afu";
    LoadListener listener;
    ASSERT_EQ(TML_AFU_MANAGER_import_afu_from_dac(dac.c_str(), afu.c_str()), 0);
    // The same file a second time must not fail on the name already taken: the second record gets
    // the number 1 behind the stem.
    ASSERT_EQ(TML_AFU_MANAGER_import_afu_from_dac(dac.c_str(), afu.c_str()), 0);
    EXPECT_EQ(Names(afu), (std::vector<std::string> {"import_dac", "import_dac1"}));
    // Take has to empty the listener, because the same listener is asked again further down and
    // must then report just the files that came after this point.
    EXPECT_EQ(listener.Take().size(), 2u);
    Stored s = Read(afu, 1);
    EXPECT_EQ(s.header.function_type, 1);
    EXPECT_EQ(s.header.spacing, 1);
    EXPECT_EQ(s.data_format, 0);

    WriteHookGuard guard;
    plova::testing::SetWriteHook([] { throw std::runtime_error("disk gone"); });
    EXPECT_EQ(TML_AFU_MANAGER_import_afu_from_dac(dac.c_str(), afu.c_str()), 3803512);
    // The source was read, so the notification goes out although nothing was stored. The import
    // below fails at reading and must stay silent.
    EXPECT_EQ(listener.Take(), std::vector<std::string> {afu});
    plova::testing::SetWriteHook(nullptr);

    EXPECT_EQ(TML_AFU_MANAGER_import_afu_from_dac(TestData("dac/zero_points.dac").c_str(), afu.c_str()), 3802719);
    EXPECT_TRUE(listener.Take().empty());
    // Neither of the two failed imports may have left a record behind, so the two from the start
    // remain.
    EXPECT_EQ(Indexes(afu).size(), 2u);
}

// ---- RPC III -----------------------------------------------------------------------

namespace {

// An RPC III file of `channels` channels (node 101 + c, direction text
// `direction`) and n points at 0.01 s.
void WriteRpc(const std::string& path, int channels, int n, const char* direction) {
    // The struct has one abscissa array for all channels, while measures, units, texts and
    // ordinates are kept per channel. The import has to turn the shared array into an abscissa for
    // each record.
    TML_AFU_RPC_data_s d;
    TML_AFU_RPC_init_data(&d);
    d.channel_count = channels;
    d.point_count = n;
    auto alloc = [](std::size_t bytes) { return SM_alloc(bytes); };
    d.measures = static_cast<int*>(alloc(channels * sizeof(int)));
    d.units = static_cast<int*>(alloc(channels * sizeof(int)));
    d.node_ids = static_cast<int*>(alloc(channels * sizeof(int)));
    d.units_texts = static_cast<char**>(alloc(channels * sizeof(char*)));
    d.directions = static_cast<char**>(alloc(channels * sizeof(char*)));
    d.descriptions = static_cast<char**>(alloc(channels * sizeof(char*)));
    d.y_values = static_cast<float**>(alloc(channels * sizeof(float*)));
    d.x_values = static_cast<float*>(alloc(n * sizeof(float)));
    for (int i = 0; i < n; ++i) d.x_values[i] = 0.01f * i;
    for (int c = 0; c < channels; ++c) {
        d.measures[c] = 2;  // Force
        d.units[c] = 5;     // N
        d.node_ids[c] = 101 + c;
        // Each channel gets its own copies of the texts, so that no two entries share a pointer
        // when the struct is freed.
        d.units_texts[c] = SM_string_copy("N");
        d.directions[c] = SM_string_copy(direction);
        d.descriptions[c] = SM_string_copy(("channel " + std::to_string(c + 1)).c_str());
        d.y_values[c] = static_cast<float*>(alloc(n * sizeof(float)));
        // Channel c is a straight line with slope c + 1, which tells the channels apart: at point
        // 63 they hold 63, 126 and 189.
        for (int i = 0; i < n; ++i) d.y_values[c][i] = static_cast<float>((c + 1) * i);
    }
    STR_copy("the parent", TML_AFU_RPC_DESCRIPTION_SIZE, d.default_description);
    ASSERT_EQ(TML_AFU_RPC_write_rpc_file(path.c_str(), &d), 0);
    TML_AFU_RPC_free_data(&d);
}

}  // namespace

TEST(RpcImport, EachChannelIsARecordWithItsOwnAbscissa) {
    testsupport::TempDir dir("import");
    const std::string afu = dir / "a.afu";
    // The file starts with one record at index 1, so the first imported channel gets index 2 and
    // the name "Rpc_2_(,)". A number counted from the channels instead of the indexes would be
    // noticed.
    managertest::AddNamed(afu, {"first"});
    struct Case {
        // Blanks in the direction text are dropped wherever they stand: " X" is stored as "X" and
        // "X+ Y" as "X+Y".
        const char* direction;
        const char* response;
    } cases[] = {{"", ""}, {" X", "X"}, {"X+ Y", "X+Y"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("direction '") + c.direction + "'");
        const std::string rpc = dir / "in.rsp";
        WriteRpc(rpc, 3, 64, c.direction);
        const int before = static_cast<int>(Indexes(afu).size());
        LoadListener listener;
        ASSERT_EQ(TML_AFU_MANAGER_import_afu_from_rpc(rpc.c_str(), afu.c_str()), 0);
        EXPECT_EQ(listener.Files(), std::vector<std::string> {afu});
        // The expected point count is taken from the file and not from the 64 points handed to the
        // writer. RPC III data is laid out in whole frames, so the count in the file is FRAMES
        // times PTS_PER_FRAME.
        std::map<std::string, std::string> keys = dac_rpc_test::RpcKeywords(dac_rpc_test::ReadBytes(rpc));
        const std::size_t points =
            static_cast<std::size_t>(std::stoi(keys["FRAMES"]) * std::stoi(keys["PTS_PER_FRAME"]));
        const std::vector<int> idx = Indexes(afu);
        // This must stop the test on a mismatch, because the loop indexes idx up to before + 2.
        ASSERT_EQ(static_cast<int>(idx.size()), before + 3);
        for (int k = 0; k < 3; ++k) {
            const int index = idx[static_cast<std::size_t>(before + k)];
            Stored s = Read(afu, index);
            ASSERT_EQ(s.status, 0);
            // n is one above the highest index when the record is named.
            EXPECT_EQ(s.Name(), "Rpc_" + std::to_string(index) + "_(,)");
            EXPECT_EQ(s.header.function_type, 1);
            EXPECT_EQ(s.header.response_id, 101 + k);
            EXPECT_EQ(s.Slot(TML_PLOVA_SLOT_RESPONSE_DIRECTION), c.response);
            EXPECT_EQ(s.Slot(TML_PLOVA_SLOT_ID_LINE1), "channel " + std::to_string(k + 1));
            EXPECT_EQ(s.Slot(TML_PLOVA_SLOT_ID_LINE4), keys["PARENT"]);
            EXPECT_EQ(s.Slot(TML_PLOVA_SLOT_ORDINATE_UNIT_LABEL), keys["UNITS.CHAN_" + std::to_string(k + 1)]);
            EXPECT_EQ(s.Slot(TML_PLOVA_SLOT_ORDINATE_UNIT_LABEL).size() <= 20, true);
            ASSERT_EQ(s.x.size(), points);
            EXPECT_FLOAT_EQ(s.header.abscissa_increment, 0.01f);
            // RPC III samples are commonly 16-bit integers with a scale factor, so a value is good
            // to about one step of the channel's full scale. For the third channel that is 189 /
            // 32767, or roughly 0.006.
            EXPECT_NEAR(s.y[63], (k + 1) * 63.0, (k + 1) * 63.0 / 32767);
        }
    }
}

TEST(RpcImport, AFileWithoutChannelsIsRefused) {
    testsupport::TempDir dir("import");
    LoadListener listener;
    EXPECT_EQ(TML_AFU_MANAGER_import_afu_from_rpc(TestData("rpc/no_channels.rsp").c_str(), (dir / "a.afu").c_str()),
              3802602);
    EXPECT_TRUE(listener.Files().empty());
}

// ---- universal files -------------------------------------------------------------------

namespace {

// A universal file of real, evenly spaced records with the given first id
// lines, its header naming `program` as the creator.
void WriteUnv(const std::string& path, const std::string& program, const std::vector<std::string>& id_lines) {
    // The model is built on the writer, so the writer is declared first. Locals are destroyed in
    // reverse order, and the model goes while its writer still exists.
    Velk::CaeFem::UnvWriter writer(path.c_str());
    std::unique_ptr<Velk::CaeFem::IUnvModel> model(
        Velk::CaeFem::UnvModelFactory::Get(Velk::CaeFem::UnvModelFactory::Default, writer));
    ASSERT_TRUE(model);
    Velk::CaeFem::DS151Header* h = model->HeaderDataset();
    h->modelFileName = "model";
    // This text selects the naming rule of the import: for files of the solver the name comes from
    // the first id line, for others from the index and the ids.
    h->programWhichCreatedDatabase = program;
    h->Write();
    Velk::CaeFem::DS164Units* u = model->UnitsDataset();
    u->unitsCode = 1;
    u->Write();
    for (std::size_t k = 0; k < id_lines.size(); ++k) {
        Velk::CaeFem::DS58Record* r = model->NewDS58Record();
        r->idLines = {id_lines[k], "NONE", "NONE", "NONE", "NONE"};
        r->dofIdentification.functionType = 1;
        r->dofIdentification.responseNode = 7;
        r->dofIdentification.responseDirection = 1;
        r->dataForm.ordinateDataType = 2;
        r->dataForm.numberOfPoints = 4;
        // With even spacing the values hold ordinates alone, and the abscissas follow from minimum
        // and increment: 0, 0.5, 1 and 1.5 for the four points.
        r->dataForm.abscissaSpacing = 1;
        r->dataForm.abscissaMinimum = 0.0;
        r->dataForm.abscissaIncrement = 0.5;
        r->abscissa.dataType = 17;
        r->ordinateNumerator.dataType = 8;
        // The first value is the position of the record in the file, so an imported record can be
        // traced back to its source.
        r->values = {1.0 * k, 2.0, 3.0, 4.0};
        r->Write();
    }
}

}  // namespace

TEST(Unv58Import, EveryRecordOfTheFileIntoANewAfuFile) {
    testsupport::TempDir dir("import");
    const std::string unv = dir / "in.unv";
    WriteUnv(unv, "a test", {"one", "two", "three"});
    const std::string afu = dir / "new.afu";
    LoadListener listener;
    ASSERT_EQ(TML_AFU_MANAGER_import_afu_from_unv58(unv.c_str(), afu.c_str(), false), 0);
    // With false as the third argument the import succeeds but sends nothing. The second call
    // passes true and must give one notification, not one per record.
    EXPECT_TRUE(listener.Files().empty());
    EXPECT_EQ(Indexes(afu), (std::vector<int> {1, 2, 3}));
    ASSERT_EQ(TML_AFU_MANAGER_import_afu_from_unv58(unv.c_str(), afu.c_str(), true), 0);
    EXPECT_EQ(listener.Files(), std::vector<std::string> {afu});
    const std::vector<std::string> names = Names(afu);
    ASSERT_EQ(names.size(), 6u);
    // The two imports stand one behind the other at the indexes 1 to 6, so i % 3 gives the source
    // record: index 5 (i = 4) holds "two" and starts with the value 1.
    for (int i = 0; i < 6; ++i) {
        Stored s = Read(afu, i + 1);
        EXPECT_EQ(s.Slot(TML_PLOVA_SLOT_ID_LINE1), (std::vector<std::string> {"one", "two", "three"})[i % 3]);
        EXPECT_EQ(s.x, (std::vector<float> {0, 0.5f, 1, 1.5f}));
        EXPECT_EQ(s.y[0], static_cast<float>(i % 3));
        EXPECT_FALSE(s.Slot(TML_PLOVA_SLOT_CREATION_DATE).empty());
        // "n_(reference,response)" with n one above the highest index.
        EXPECT_EQ(names[i].rfind(std::to_string(i + 1) + "_(", 0), 0u) << names[i];
    }
}

TEST(Unv58Import, FilesOfTheSolverAreNamedFromTheirFirstIdLine) {
    testsupport::TempDir dir("import");
    const std::string unv = dir / "in.unv";
    // The four texts cover a valid name, one with blanks, one with a character that names may not
    // have, and a repeat. By the third text the store holds three records, which gives "record_4".
    WriteUnv(unv, "Moravel KOLBAR 2.1", {"N12_DISP_D1", "N 12 DISP D2", "N12/DISP", "N12_DISP_D1"});
    const std::string afu = dir / "a.afu";
    managertest::AddNamed(afu, {"old"});
    // The repeated name ends the import with an error, but the three records written before it
    // stay in the file.
    EXPECT_EQ(TML_AFU_MANAGER_import_afu_from_unv58(unv.c_str(), afu.c_str(), false), 3803503);
    // Blanks removed; a text that is no record name gives "record_" and the
    // running index + 1; no uniqueness step, so the repeated name stops it.
    EXPECT_EQ(Names(afu), (std::vector<std::string> {"old", "N12_DISP_D1", "N12DISPD2", "record_4"}));
}

TEST(Unv58Import, AFileWithoutDataset58) {
    testsupport::TempDir dir("import");
    const std::string unv = dir / "in.unv";
    // With no id lines the writer puts out the header and the units and no function record. The
    // file is well formed and still has nothing to import.
    WriteUnv(unv, "a test", {});
    LoadListener listener;
    EXPECT_EQ(TML_AFU_MANAGER_import_afu_from_unv58(unv.c_str(), (dir / "a.afu").c_str(), true), 3802802);
    // This text announces dataset 58 but has no usable body. It must end with the same status as a
    // file that has no such dataset.
    WriteText(dir / "garbage.unv", "    -1\n    58\nnot a dataset\n");
    EXPECT_EQ(TML_AFU_MANAGER_import_afu_from_unv58((dir / "garbage.unv").c_str(), (dir / "a.afu").c_str(), true),
              3802802);
    EXPECT_FALSE(std::filesystem::exists(dir / "a.afu"));
    EXPECT_TRUE(listener.Files().empty());
}

// ---- record names ----------------------------------------------------------------------

TEST(ImportNames, Builders) {
    testsupport::TempDir dir("import");
    const std::string afu = dir / "a.afu";
    // Two records make 2 the highest index, so the next number in an id name is 3. The name
    // "record" is occupied on purpose, because it is also the fallback for a blank name.
    managertest::AddNamed(afu, {"one", "record"});
    auto take = [](char* s) { return managertest::Take(s); };
    // The id is put in front of the text when it is positive: 3 and "Y+" give "3Y+", while 0 and
    // -2 are left out. Without a text there is no label at all, even with the id 5.
    struct Label {
        int id;
        const char* text;
        const char* label;
    } labels[] = {{0, "X", "X"}, {3, "Y+", "3Y+"}, {-2, "Z", "Z"}, {5, "", nullptr}, {5, nullptr, nullptr}};
    for (const Label& l : labels) {
        // The function returns no status; a pointer that is still null afterwards is how it
        // reports that there is no label. It therefore has to start as null in each turn.
        char* out = nullptr;
        TML_AFU_MANAGER_ask_id_label(l.id, l.text, &out);
        if (l.label) EXPECT_EQ(take(out), l.label);
        else EXPECT_EQ(out, nullptr);
    }
    char* out = nullptr;
    // Blanks are removed first and the result is made unique afterwards: " o n e " becomes "one",
    // which exists, and so "one1".
    ASSERT_EQ(TML_AFU_MANAGER_ask_valid_record_name(afu.c_str(), -1, " o n e ", &out), 0);
    EXPECT_EQ(take(out), "one1");
    ASSERT_EQ(TML_AFU_MANAGER_ask_valid_record_name(afu.c_str(), -1, "   ", &out), 0);
    EXPECT_EQ(take(out), "record1");
    // The AFU file does not exist, which counts as having no names to collide with. The slash is
    // replaced by an underscore and the blank is dropped.
    ASSERT_EQ(TML_AFU_MANAGER_ask_valid_record_name((dir / "none.afu").c_str(), -1, "a/b c", &out), 0);
    EXPECT_EQ(take(out), "a_bc");
    ASSERT_EQ(TML_AFU_MANAGER_ask_numbered_record_name(afu.c_str(), -1, 6, "one", &out), 0);
    EXPECT_EQ(take(out), "one");  // not made unique
    // Here "a/b" is not repaired to "a_b" but given up for "record_" and the running index plus 1:
    // 6 gives "record_7".
    ASSERT_EQ(TML_AFU_MANAGER_ask_kolbar_record_name(afu.c_str(), -1, 6, "a/b", &out), 0);
    EXPECT_EQ(take(out), "record_7");

    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    // The response label joins id and direction to "12X+". The reference has a direction but no id
    // set here, so its label is just "Z".
    h.response_id = 12;
    std::strcpy(h.text_slots[TML_PLOVA_SLOT_RESPONSE_DIRECTION], "X+");
    std::strcpy(h.text_slots[TML_PLOVA_SLOT_REFERENCE_DIRECTION], "Z");
    ASSERT_EQ(TML_AFU_MANAGER_ask_id_record_name(afu.c_str(), -1, &h, "Rpc", &out), 0);
    EXPECT_EQ(take(out), "Rpc_3_(Z,12X+)");
    // Ending the text at its first character takes the reference label away. The comma stays, so
    // the response is still recognisable as the second part. A null prefix drops the underscore
    // behind it too.
    h.text_slots[TML_PLOVA_SLOT_REFERENCE_DIRECTION][0] = '\0';
    ASSERT_EQ(TML_AFU_MANAGER_ask_id_record_name(afu.c_str(), -1, &h, nullptr, &out), 0);
    EXPECT_EQ(take(out), "3_(,12X+)");
    // With no file there is no highest index, and the numbering starts at 1.
    ASSERT_EQ(TML_AFU_MANAGER_ask_id_record_name((dir / "none.afu").c_str(), -1, &h, "Rpc", &out), 0);
    EXPECT_EQ(take(out), "Rpc_1_(,12X+)");
}

TEST(Import, AnExceptionOfTheNavigatorBecomesItsCode) {
    testsupport::TempDir dir("import");
    const std::string afu = dir / "a.afu";
    TimeCsv(3).Write(dir / "in.csv");
    // The exception arises in a callback and must be turned into a status at the border of the
    // import. The options are asked for before the AFU file is created, so no file may be left
    // behind.
    Navigator nav([](TML_AFU_CSV_template_data_s*) { throw std::runtime_error("navigator failed"); });
    LoadListener listener;
    EXPECT_EQ(TML_AFU_MANAGER_import_afu_from_csv((dir / "in.csv").c_str(), afu.c_str()), KESTRA_ERR_STD_EXCEPTION);
    EXPECT_FALSE(std::filesystem::exists(afu));
    EXPECT_TRUE(listener.Files().empty());
}

// ---- several writers -----------------------------------------------------------------

TEST(Import, ImportsFromSeveralProcessesIntoOneFileStoreEveryNameOnce) {
    constexpr int kProcesses = 4;
    constexpr int kRounds = 50;
    testsupport::TempDir dir("import");
    const std::string afu = dir / "shared.afu";
    const std::string csv = dir / "in.csv";
    const std::string mat = dir / "in.mat";
    const std::string rpc = dir / "in.rsp";
    const std::string dac = TestData("dac/le_form0.dac");
    Csv two = TimeCsv(4);
    two.columns = {"X_Value", "A", "B"};
    // The second column is twice the first, so the row (0.5, 2) becomes (0.5, 2, 4) and the file
    // gives two records per import.
    for (auto& row : two.rows) row.push_back(2 * row[1]);
    two.Write(csv);
    WriteMat(mat, 0, {0, 1, 2}, {{5, 6, 7}});
    WriteRpc(rpc, 1, 16, "");
    // Creating the file up front keeps the processes from racing to create it; the contest is then
    // about names and indexes alone.
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(afu.c_str()), 0);

    // Each process imports every source once a round; the failures it met
    // are its exit status.
    const auto failures = managertest::RunInProcesses(kProcesses, [&](int) {
        int failed = 0;
        for (int round = 0; round < kRounds; ++round) {
            // Each failure adds 1, at most 4 * 50 = 200 per process. An exit status commonly keeps
            // 8 bits, so this still fits; with 64 rounds a total failure would give 256 and could
            // read as 0.
            failed += TML_AFU_MANAGER_import_afu_from_csv(csv.c_str(), afu.c_str()) != 0;
            failed += TML_AFU_MANAGER_import_afu_from_mat(mat.c_str(), afu.c_str()) != 0;
            failed += TML_AFU_MANAGER_import_afu_from_dac(dac.c_str(), afu.c_str()) != 0;
            failed += TML_AFU_MANAGER_import_afu_from_rpc(rpc.c_str(), afu.c_str()) != 0;
        }
        return failed;
    });
    for (int p = 0; p < kProcesses; ++p) EXPECT_EQ(failures[static_cast<std::size_t>(p)], 0) << "process " << p;

    // Whatever the order of the writes, each name is the rule's next one
    // when it is chosen: the names of one stem are the stem and the numbers
    // 1 to imports - 1 after it, and an RPC III record is named after its
    // own index.
    const int imports = kProcesses * kRounds;
    // Multisets keep repeated names. In plain sets a name stored twice would collapse into one and
    // the comparison at the end could not see it.
    std::multiset<std::string> names, expected;
    for (const char* stem : {"curve_A", "curve_B", "import_mat", "import_dac"}) {
        expected.insert(stem);
        // With 200 imports per source the numbers behind a stem must run from 1 to 199 without a
        // gap, whichever process wrote which record.
        for (int k = 1; k < imports; ++k) expected.insert(stem + std::to_string(k));
    }
    for (int index : Indexes(afu)) {
        const std::string name = Name(afu, index);
        names.insert(name);
        // Which index an RPC III record gets depends on how the processes interleave, so its
        // expected name is formed from the index at which it was found.
        if (name.rfind("Rpc_", 0) == 0) expected.insert("Rpc_" + std::to_string(index) + "_(,)");
    }
    // Each round stores two records from the CSV file and one from each of the other three
    // sources, which makes 5 * 200 = 1000 names.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(5 * imports));
    std::vector<std::string> repeated;
    // upper_bound jumps to the next different name, so a repeated one is listed once. The final
    // comparison would catch it as well, but this list prints the names concerned.
    for (auto it = names.begin(); it != names.end(); it = names.upper_bound(*it))
        if (names.count(*it) > 1) repeated.push_back(*it);
    EXPECT_EQ(repeated, std::vector<std::string> {});
    EXPECT_TRUE(names == expected);
}

TEST(Import, ImportsBesideOtherWritersOfTheFileStoreEveryNameOnce) {
    constexpr int kProcesses = 4;
    constexpr int kRounds = 20;
    testsupport::TempDir dir("import");
    const std::string afu = dir / "mixed.afu";
    const std::string csv = dir / "in.csv";
    const std::string rpc = dir / "in.rsp";
    TimeCsv(4).Write(csv);
    WriteRpc(rpc, 2, 16, "X");
    managertest::AddNamed(afu, {"curve"});
    // Besides its imports each process appends, copies, renames and deletes
    // records that the others touch too; a rename to a name another process
    // took first and a write to a record another deleted are refused.
    const auto failures = managertest::RunInProcesses(kProcesses, [&](int p) {
        int failed = 0;
        auto count = [&](int status) {
            // The two tolerated statuses are the normal outcome of losing a race. Any other one,
            // such as a store that is locked or damaged, counts as a failure.
            failed += status != 0 && status != TML_PLOVA_NameExists && status != TML_PLOVA_RecordNotFound;
        };
        for (int round = 0; round < kRounds; ++round) {
            count(TML_AFU_MANAGER_import_afu_from_csv(csv.c_str(), afu.c_str()));
            count(TML_AFU_MANAGER_import_afu_from_rpc(rpc.c_str(), afu.c_str()));
            count(TML_AFU_CopyRecord(afu.c_str(), 1, -1, afu.c_str(), -1));
            TML_AFU_record_data_s d = managertest::PlainRecord("curve");
            count(TML_AFU_MANAGER_create_records(afu.c_str(), true, false, 1, &d));
            // Asking for the highest index and using it are separate calls. Another process may
            // add or delete records in between, so the index can point to someone else's record or
            // to none.
            int highest = 0;
            count(TML_AFU_GetHighestIndexOfAllRecords(afu.c_str(), -1, &highest));
            // All processes use the same names for the same round, so they compete for them on
            // purpose.
            count(TML_AFU_RenameRecord(afu.c_str(), -1, ("renamed" + std::to_string(round)).c_str(), highest));
            // Each process deletes in one round out of three, and p shifts which one. The target
            // lies one below the highest index, often a record that another process has just
            // written.
            if (round % 3 == p % 3) count(TML_AFU_DeleteRecord(afu.c_str(), highest - 1, -1));
        }
        return failed;
    });
    for (int p = 0; p < kProcesses; ++p) EXPECT_EQ(failures[static_cast<std::size_t>(p)], 0) << "process " << p;
    std::map<std::string, int> names;
    for (int index : Indexes(afu)) ++names[Name(afu, index)];
    // Keeps the loop below from passing on a nearly empty file. A round stores at least three
    // imported records and deletes at most one, so the 80 rounds of all processes leave well over
    // 80 names.
    EXPECT_GT(names.size(), static_cast<std::size_t>(kProcesses * kRounds));
    for (const auto& [name, times] : names) EXPECT_EQ(times, 1) << name;
}
