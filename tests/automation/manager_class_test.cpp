// The record manager class through its exported entry points, and a journal
// of manager and record calls replayed in a clean folder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/keep_journal.h"
#include "common/temp_dir.h"
#include "kestra/memory.h"
#include "kestra/testing.h"
#include "pavo/testing.h"
#include "plova/testing.h"
#include "tmlutil/pa_cae_afu_abscissa_header_info.h"
#include "tmlutil/pa_cae_afu_data.h"
#include "tmlutil/pa_cae_afu_manager.h"
#include "tmlutil/tml_afu_manager_exchange.h"
#include "tmlutil/tml_afu_pch.h"

namespace {

using Rec = TML_AFU_table_func_s;

// A real record of three points in `file`, through the automation calls.
Rec* make_record(const std::string& file, const char* name) {
    // The checks are EXPECT because a failing ASSERT returns without a value, which does not
    // compile in a function that returns one. The caller owns the record and has to dispose of it.
    // The record only keeps the file name here; nothing is written until a create call.
    Rec* r = nullptr;
    EXPECT_EQ(XPA_AFU_MANAGER_create_afu_data(0, &r), 0);
    XPA_AFU_DATA_set_file_name(r, file.c_str());
    XPA_AFU_DATA_set_record_name(r, name);
    XPA_AFU_DATA_set_function_data_type(r, 1);
    XPA_AFU_DATA_set_abscissa_and_ordinate_axis_definition(r, PA_xy_function_unit_TimeSec, 0,
                                                           PA_xy_function_unit_AccelerationGs,
                                                           PA_xy_function_unit_Unknown);
    // Only the ordinates are given; the abscissa follows from start 0.0 and step 0.5 as 0, 0.5 and
    // 1. These values are exact in single precision, so they can be compared for equality after
    // the trip through a file.
    const double y[3] = {0.25, -1.5, 3.0};
    EXPECT_EQ(X9PA_AFU_DATA_set_real_data(r, 3, 0.0, 0.5, y), 0);
    return r;
}

// Captures the error log for the length of a test and drops the lines at the end, so that they
// cannot add to the count of a later test that checks the log.
struct Quiet {
    Quiet() {
        kestra::testing::CaptureErrorLog(true);
    }
    ~Quiet() {
        kestra::testing::CaptureErrorLog(false);
        kestra::testing::ClearErrorLog();
    }
};

}  // namespace

// The last digit of an argument status gives the position: 3520002 for the indexes of
// copy_records, 3520004 for its destination. A null record gives 3520011, and so does the empty
// name of create_new_afu_file. File types that a call does not take give 3802601.
TEST(ManagerClass, ArgumentStatusesByPosition) {
    const char* names[1] = {"a.afu"};
    const int indexes[1] = {1};
    int count = 0;
    int* out = nullptr;
    char* text = nullptr;
    Rec* r = nullptr;
    // The member got is filled while the array is being built, so the calls have all run, in the
    // order of the rows, before the first comparison. The loop can then report each mismatch under
    // its name.
    struct Case {
        const char* name;
        int status;
        int got;
    } cases[] = {
        {"CopyRecords null names", 3520001, XPA_AFU_MANAGER_copy_records(nullptr, indexes, 1, "b.afu")},
        {"CopyRecords null indexes", 3520002, XPA_AFU_MANAGER_copy_records(names, nullptr, 1, "b.afu")},
        {"CopyRecords empty destination", 3520004, XPA_AFU_MANAGER_copy_records(names, indexes, 1, "")},
        {"DeleteRecords empty file", 3520001, XPA_AFU_MANAGER_delete_records("", indexes, 1)},
        {"DeleteRecords null indexes", 3520002, XPA_AFU_MANAGER_delete_records("a.afu", nullptr, 1)},
        {"GetAfuData null file", 3520001, XPA_AFU_MANAGER_get_afu_data(nullptr, 1, &r, &text)},
        {"GetAfuData null output", 3520003, XPA_AFU_MANAGER_get_afu_data("a.afu", 1, nullptr, &text)},
        {"CreateNewAfuFile empty", 3520011, XPA_AFU_MANAGER_create_new_afu_file("")},
        {"DeleteAfuFile empty", 3520001, XPA_AFU_MANAGER_delete_afu_file("")},
        {"ImportAfu empty import", 3520001, XPA_AFU_MANAGER_import_afu("", "a.afu")},
        {"ImportAfu empty AFU", 3520002, XPA_AFU_MANAGER_import_afu("a.csv", nullptr)},
        {"ExportAfu empty export", 3520003, XPA_AFU_MANAGER_export_afu("a.afu", 1, "")},
        {"RenameRecord empty name", 3520003, XPA_AFU_MANAGER_rename_record("a.afu", 1, "")},
        {"GetRecordIndexes null count", 3520002, XPA_AFU_MANAGER_get_record_indexes("a.afu", nullptr, &out)},
        {"GetRecordIndexes null array", 3520003, XPA_AFU_MANAGER_get_record_indexes("a.afu", &count, nullptr)},
        {"ListFileInformation empty", 3520001, XPA_AFU_MANAGER_list_file_information("", false, nullptr, 0)},
        {"ExportAfuFile empty export", 3520002, XPA_AFU_MANAGER_export_afu_file("a.afu", nullptr)},
        {"GetAfuUnitText null output", 3520002, XPA_AFU_MANAGER_get_afu_unit_text(PA_xy_function_unit_TimeSec, nullptr)},
        {"CreateRecord1 null record", 3520011, X16PA_AFU_MANAGER_create_record(nullptr)},
        {"EditRecord null record", 3520011, X2PA_AFU_MANAGER_edit_record(0, 1, 1, nullptr, &text)},
        {"punch null measures", 3520003, XPA_AFU_MANAGER_create_records_from_punch_file("a.pch", "a.afu", nullptr, 2)},
        {"ImportAfu of a universal file typed 228", 3802601, XPA_AFU_MANAGER_import_afu("a.uff", "a.afu")},
        {"ExportAfu to RPC III", 3802601, XPA_AFU_MANAGER_export_afu("a.afu", 1, "a.rsp")},
        {"ExportAfuFile to CSV", 3802601, XPA_AFU_MANAGER_export_afu_file("a.afu", "a.csv")},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.status) << c.name;
    // A refused argument leaves the outputs alone. This differs from a record that is not found,
    // where get_afu_data does hand out an object.
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(text, nullptr);
    // The Create methods with a null output create nothing.
    EXPECT_EQ(XPA_AFU_MANAGER_create_afu_abscissa_header_info(nullptr), 0);
    EXPECT_EQ(XPA_AFU_MANAGER_create_afu_data(0, nullptr), 0);
}

TEST(ManagerClass, RecordsRoundTripThroughAFile) {
    Quiet quiet;
    testsupport::TempDir dir("manager");
    const std::string file = (dir.path / "a.afu").string();
    ASSERT_EQ(XPA_AFU_MANAGER_create_new_afu_file(file.c_str()), 0);
    Rec* r = make_record(file, "first");
    XPA_AFU_DATA_set_interpolation(r, 1);  // Akima, with linear extrapolation
    char* time = nullptr;
    ASSERT_EQ(X0PA_AFU_MANAGER_create_record(0, 1, r, &time), 0);
    EXPECT_NE(time, nullptr);
    SM_free(time);
    XPA_AFU_DATA_set_record_name(r, "second");
    // The same object is written a second time under another name, which makes a second record and
    // leaves the first as it was. The call takes no path, so the file name kept in the record
    // decides where it goes.
    ASSERT_EQ(X16PA_AFU_MANAGER_create_record(r), 0);
    XPA_AFU_DATA_dispose(r);

    int count = 0;
    int* indexes = nullptr;
    ASSERT_EQ(XPA_AFU_MANAGER_get_record_indexes(file.c_str(), &count, &indexes), 0);
    ASSERT_EQ(count, 2);
    // The array belongs to the caller. Its values are copied before it is freed, because they
    // serve as record indexes for the rest of the test.
    std::vector<int> idx(indexes, indexes + count);
    SM_free(indexes);

    Rec* got = nullptr;
    char* stamp = nullptr;
    ASSERT_EQ(XPA_AFU_MANAGER_get_afu_data(file.c_str(), idx[0], &got, &stamp), 0);
    SM_free(stamp);
    EXPECT_STREQ(got->record_name, "first");
    EXPECT_EQ(got->options.interpolation, 1);  // kept on the way back
    int n = 0;
    double *x = nullptr, *y = nullptr;
    ASSERT_EQ(XPA_AFU_DATA_get_real_data(got, &n, &x, &y), 0);
    // Fatal, as the next lines read element 1 of both arrays.
    ASSERT_EQ(n, 3);
    EXPECT_EQ(x[1], 0.5);
    EXPECT_EQ(y[1], -1.5);
    SM_free(x), SM_free(y);
    // Edit, rename, copy, delete.
    XPA_AFU_DATA_set_record_name(got, "first");
    const double z[3] = {9, 8, 7};
    X9PA_AFU_DATA_set_real_data(got, 3, 0.0, 0.5, z);
    // Overwrites the record at idx[0] with the edited object; idx[1] is left for the renaming and
    // the deletion.
    EXPECT_EQ(X17PA_AFU_MANAGER_edit_record(idx[0], got), 0);
    XPA_AFU_DATA_dispose(got);
    EXPECT_EQ(XPA_AFU_MANAGER_rename_record(file.c_str(), idx[1], "renamed"), 0);
    const std::string copy = (dir.path / "b.afu").string();
    // Names and indexes run in parallel, one pair for each record: file with idx[0] and file with
    // idx[1]. The copying comes before the deletion, so the copy ends with two records and the
    // source with one.
    const char* names[2] = {file.c_str(), file.c_str()};
    EXPECT_EQ(XPA_AFU_MANAGER_copy_records(names, idx.data(), 2, copy.c_str()), 0);
    EXPECT_EQ(XPA_AFU_MANAGER_delete_records(file.c_str(), &idx[1], 1), 0);
    ASSERT_EQ(XPA_AFU_MANAGER_get_record_indexes(file.c_str(), &count, &indexes), 0);
    EXPECT_EQ(count, 1);
    SM_free(indexes);
    ASSERT_EQ(XPA_AFU_MANAGER_get_record_indexes(copy.c_str(), &count, &indexes), 0);
    EXPECT_EQ(count, 2);
    SM_free(indexes);
    // A missing record: its status and a new object all the same.
    got = nullptr;
    EXPECT_NE(XPA_AFU_MANAGER_get_afu_data(file.c_str(), 99, &got, nullptr), 0);
    ASSERT_NE(got, nullptr);
    XPA_AFU_DATA_dispose(got);
    // Export and import through CSV by file type.
    const std::string csv = (dir.path / "c.csv").string();
    EXPECT_EQ(XPA_AFU_MANAGER_export_afu(file.c_str(), idx[0], csv.c_str()), 0);
    const std::string imported = (dir.path / "d.afu").string();
    // The file d.afu does not exist yet in this new folder; the import makes it.
    EXPECT_EQ(XPA_AFU_MANAGER_import_afu(csv.c_str(), imported.c_str()), 0);
    ASSERT_EQ(XPA_AFU_MANAGER_get_record_indexes(imported.c_str(), &count, &indexes), 0);
    EXPECT_GE(count, 1);
    SM_free(indexes);
    char* unit = nullptr;
    EXPECT_EQ(XPA_AFU_MANAGER_get_afu_unit_text(PA_xy_function_unit_FrequencyHz, &unit), 0);
    ASSERT_NE(unit, nullptr);
    EXPECT_GT(std::strlen(unit), 0u);
    SM_free(unit);
}

// Runs a script under capture, keeps what it produced, deletes its files, replays the captured
// text and compares the new results with the kept ones, exchange files byte by byte.
TEST(ManagerClass, JournalReplayedInACleanFolderMakesTheSameFile) {
    Quiet quiet;
    auto script = [](const std::string& file) {
        XPA_AFU_MANAGER_create_new_afu_file(file.c_str());
        Rec* r = nullptr;
        XPA_AFU_MANAGER_create_afu_data(0, &r);
        XPA_AFU_DATA_set_file_name(r, file.c_str());
        XPA_AFU_DATA_set_record_name(r, "psd");
        XPA_AFU_DATA_set_function_data_type(r, 9);
        const double y[4] = {1e-3, 2e-3, 4e-3, 1e-3};
        // Start 10 and step 10 give the abscissa 10, 20, 30 and 40 for the four ordinates.
        X9PA_AFU_DATA_set_real_data(r, 4, 10.0, 10.0, y);
        TML_AFU_record_abs_s* a = nullptr;
        XPA_AFU_MANAGER_create_afu_abscissa_header_info(&a);
        XPA_AFU_ABSCISSA_HEADER_INFO_set_axis_label(a, "Frequency");
        // The record takes the header values over as a copy: a is disposed of in the next line,
        // before the record is written, and the label is still found in the file at the end.
        XPA_AFU_DATA_set_afu_abscissa_header_info(r, a);
        XPA_AFU_ABSCISSA_HEADER_INFO_dispose(a);
        char* time = nullptr;
        X0PA_AFU_MANAGER_create_record(0, 3, r, &time);
        SM_free(time);
        XPA_AFU_DATA_dispose(r);
        XPA_AFU_MANAGER_rename_record(file.c_str(), 1, "psd_renamed");
        // Cuts off the four characters of .afu, so the path must end in an extension of that
        // length. The extensions put on below choose the export format.
        const std::string exported = file.substr(0, file.size() - 4);
        XPA_AFU_MANAGER_export_afu(file.c_str(), 1, (exported + ".csv").c_str());
        XPA_AFU_MANAGER_export_afu_file(file.c_str(), (exported + ".rsp").c_str());
    };
    auto read_bytes = [](const std::string& path) {
        // Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty
        // string.
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    };
    // The RPC III file carries the time of its writing: a fixed clock makes
    // the replay's file the same bytes whenever it runs.
    struct FixedClock {
        FixedClock() { plova::testing::SetClockTime("27-Dec-26 12:00:00"); }
        ~FixedClock() { plova::testing::SetClockTime(""); }
    } fixed_clock;
    testsupport::TempDir first_dir("journal-1"), second_dir("journal-2");
    // The journal names the file by its path; both runs use the same path,
    // in a folder that the second run starts afresh.
    const std::string file = (first_dir.path / "j.afu").string();
    pavo::testing::ResetVariables();
    pavo::testing::ClearJournal();
    pavo::testing::CaptureJournal(true);
    script(file);
    // Taken before the get_afu_data call below, which is still made under capture and would
    // otherwise add a line of its own to the text to be replayed.
    std::string journal = pavo::testing::JournalText();
    testsupport::KeepJournal("manager_script", journal);
    Rec* before = nullptr;
    ASSERT_EQ(XPA_AFU_MANAGER_get_afu_data(file.c_str(), 1, &before, nullptr), 0);
    pavo::testing::CaptureJournal(false);
    const std::string stem = file.substr(0, file.size() - 4);
    const std::string csv_before = read_bytes(stem + ".csv"), rsp_before = read_bytes(stem + ".rsp");
    // Without these two checks, files missing after both runs would read as two empty strings and
    // compare equal.
    ASSERT_FALSE(csv_before.empty());
    ASSERT_FALSE(rsp_before.empty());
    // The replay has to write all three files itself; left in place, the old ones could pass for
    // its output. What they held is kept in before, csv_before and rsp_before.
    std::filesystem::remove(file);
    std::filesystem::remove(stem + ".csv");
    std::filesystem::remove(stem + ".rsp");

    // Restarts the variable counters, so that the replay can name its objects as the script did
    // and the two texts can match.
    pavo::testing::ResetVariables();
    pavo::testing::ClearJournal();
    pavo::testing::CaptureJournal(true);
    EXPECT_EQ(pavo::testing::ReplayText(journal), 0) << journal;
    EXPECT_EQ(pavo::testing::JournalText(), journal);
    // Capture ends before the result is read, so that read is not journalled.
    pavo::testing::CaptureJournal(false);
    pavo::testing::ClearJournal();
    Rec* after = nullptr;
    ASSERT_EQ(XPA_AFU_MANAGER_get_afu_data(file.c_str(), 1, &after, nullptr), 0);
    EXPECT_STREQ(after->record_name, "psd_renamed");
    // The exchange files written by the replay are the same files.
    EXPECT_EQ(read_bytes(stem + ".csv"), csv_before);
    EXPECT_EQ(read_bytes(stem + ".rsp"), rsp_before);
    EXPECT_STREQ(after->abscissa.axis_label, "Frequency");
    EXPECT_EQ(after->function_type, before->function_type);
    // Fatal, since the comparisons below read four floats from each array. They test for identical
    // bytes, not for nearly equal values.
    ASSERT_EQ(after->data_points.count, before->data_points.count);
    EXPECT_EQ(std::memcmp(after->data_points.x, before->data_points.x, 4 * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(after->data_points.y, before->data_points.y, 4 * sizeof(float)), 0);
    XPA_AFU_DATA_dispose(before);
    XPA_AFU_DATA_dispose(after);
    pavo::testing::ResetVariables();
}

// A negative count gives no usable length. The journal then writes the first element alone, [7]
// out of 7 and 8, or null for a null array. An array that is not null must therefore hold at least
// one element even with such a count.
TEST(ManagerClass, ArraysWithANegativeCountAreJournalledAsOneValueOrNone) {
    Quiet quiet;
    pavo::testing::ResetVariables();
    pavo::testing::ClearJournal();
    pavo::testing::CaptureJournal(true);
    const int indexes[2] = {7, 8};
    XPA_AFU_MANAGER_delete_records("missing.afu", indexes, -1);
    EXPECT_EQ(XPA_AFU_MANAGER_delete_records("missing.afu", nullptr, -1), 3520002);
    auto lines = pavo::testing::JournalLines();
    ASSERT_EQ(lines.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix; what follows the semicolon is left open.
    EXPECT_EQ(lines[0].rfind("KZOpen.CAE.AfuManager.DeleteRecords(\"missing.afu\", [7]);", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "KZOpen.CAE.AfuManager.DeleteRecords(\"missing.afu\", null); // status 3520002");
    // The null array replays as no values, with the same status.
    pavo::testing::ClearJournal();
    EXPECT_EQ(pavo::testing::ReplayText(lines[1]), 0);
    EXPECT_EQ(pavo::testing::JournalLines(), std::vector<std::string>{lines[1]});
    pavo::testing::CaptureJournal(false);
    pavo::testing::ClearJournal();
}

TEST(ManagerClass, PunchFileImportGivesTheSameRecordsAsTheRecordManager) {
    Quiet quiet;
    testsupport::TempDir dir("manager-punch");
    const std::string pch = std::string(TML_TEST_DATA_DIR) + "/fixtures/pch/synthetic_sort2_transient.pch";
    // Checked first, so that absent test data shows as such and not as an import error.
    ASSERT_TRUE(std::filesystem::exists(pch));
    // The entry point takes the measures as plain numbers, the record manager takes enumerators.
    // The test passes four of each and expects both imports to make the same number of records;
    // their contents are not compared.
    const int all[4] = {0, 1, 2, 3};
    const std::string through_class = (dir.path / "a.afu").string();
    const std::string direct = (dir.path / "b.afu").string();
    ASSERT_EQ(XPA_AFU_MANAGER_create_records_from_punch_file(pch.c_str(), through_class.c_str(), all, 4), 0);
    const PA_AFU_MANAGER_requested_measure_type types[4] = {
        PA_AFU_MANAGER_requested_measure_type_Displacement, PA_AFU_MANAGER_requested_measure_type_Velocity,
        PA_AFU_MANAGER_requested_measure_type_Acceleration, PA_AFU_MANAGER_requested_measure_type_Pressure};
    ASSERT_EQ(TML_AFU_MANAGER_create_records_from_pch_file(pch.c_str(), direct.c_str(), types, 4), 0);
    int n1 = 0, n2 = 0;
    int *i1 = nullptr, *i2 = nullptr;
    ASSERT_EQ(XPA_AFU_MANAGER_get_record_indexes(through_class.c_str(), &n1, &i1), 0);
    ASSERT_EQ(XPA_AFU_MANAGER_get_record_indexes(direct.c_str(), &n2, &i2), 0);
    // Guards the comparison that follows: two imports that both made nothing would agree too.
    EXPECT_GT(n1, 0);
    EXPECT_EQ(n1, n2);
    SM_free(i1);
    SM_free(i2);
}

// Deleting works once. The second call finds no file and must report that by a status other than
// 0; which status it is stays open.
TEST(ManagerClass, DeleteAfuFileGoesToTheFileManagerClass) {
    Quiet quiet;
    testsupport::TempDir dir("manager-delete");
    const std::string file = (dir.path / "gone.afu").string();
    ASSERT_EQ(XPA_AFU_MANAGER_create_new_afu_file(file.c_str()), 0);
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(XPA_AFU_MANAGER_delete_afu_file(file.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_NE(XPA_AFU_MANAGER_delete_afu_file(file.c_str()), 0);  // no longer there
}

// Imports the same results twice, once through the class, which is given nothing but the two
// paths, and once through the direct function. As with the punch file, the record counts must
// agree and be above 0.
TEST(ManagerClass, SolverResultsImportByFileType) {
    Quiet quiet;
    testsupport::TempDir dir("manager-frd");
    const std::string frd = std::string(TML_TEST_DATA_DIR) + "/frd/transient.frd";
    ASSERT_TRUE(std::filesystem::exists(frd));
    const std::string a = (dir.path / "a.afu").string(), b = (dir.path / "b.afu").string();
    ASSERT_EQ(XPA_AFU_MANAGER_import_afu(frd.c_str(), a.c_str()), 0);
    ASSERT_EQ(TML_AFU_MANAGER_import_afu_from_kolbar(frd.c_str(), b.c_str(), true), 0);
    int n1 = 0, n2 = 0;
    int *i1 = nullptr, *i2 = nullptr;
    ASSERT_EQ(XPA_AFU_MANAGER_get_record_indexes(a.c_str(), &n1, &i1), 0);
    ASSERT_EQ(XPA_AFU_MANAGER_get_record_indexes(b.c_str(), &n2, &i2), 0);
    EXPECT_GT(n1, 0);
    EXPECT_EQ(n1, n2);
    SM_free(i1);
    SM_free(i2);
}
