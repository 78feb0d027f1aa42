// Record-manager operations: the checks of their arguments, names, copying,
// deleting and renaming, failures in the middle, and the load-file
// notification exactly where it belongs.
#include <sys/stat.h>

#include <stdexcept>

#include "craka/testing.h"
#include "manager_test_util.h"

using namespace managertest;

namespace {

// A plain real record of the store's structures, with its own arrays.
struct Plain {
    // Points into the vectors below without owning them, so a Plain has to outlive the calls that
    // use d. A copied Plain would carry a d that still points at the original's vectors.
    TML_AFU_record_data_s d;
    std::vector<float> x {0.0f, 1.0f, 2.0f}, y {5.0f, 6.0f, 7.0f};
    explicit Plain(const std::string& name) {
        TML_AFU_InitializeRecordData(&d);
        Set(d.header.record_name, name);
        d.header.function_type = 1;
        // The count is fixed at 3 here, so a test that changes x or y has to keep three values.
        d.data_points = {3, x.data(), y.data(), nullptr};
    }
};

// Reads the record back from the file and returns its y values as a vector, so both C arrays can
// be freed here. A nonzero format means two floats per point, so 3 points then give 6 values.
std::vector<float> YOf(const std::string& file, int index) {
    float *x = nullptr, *y = nullptr;
    int n = 0, format = 0;
    EXPECT_EQ(TML_AFU_ReadData(file.c_str(), index, -1, &x, &y, &n, &format), 0);
    std::vector<float> out = Floats(y, n * (format ? 2 : 1));
    SM_free(x);
    SM_free(y);
    return out;
}

}  // namespace

// Each row expects an error, and the checks after the table show that the failed calls left the
// outputs empty, the file unchanged and the listener without a message.
TEST(ManagerChecks, FileArgumentsInTheirOrder) {
    TempDir dir;
    const std::string afu = dir / "a.afu";
    AddNamed(afu, {"r"});
    // This path is never created, so the 3803506 rows rest on the name alone and not on what a
    // file holds.
    const std::string csv = dir / "a.csv";
    LoadListener listener;
    // Both outputs start with values that are clearly wrong, so the checks for 0 and null at the
    // end prove that the call reset them. The pointer is a mere marker and must not be read or
    // freed.
    int count = 7, *idx = reinterpret_cast<int*>(&count);
    Given rec;
    int type = 0;
    char* stamp = nullptr;
    // Index 1 is the record that exists. A delete or copy that got past its argument check would
    // therefore change the index list compared at the end.
    int one[] = {1};
    const char* sources[] = {afu.c_str()};
    const char* bad_sources[] = {csv.c_str()};
    const char* null_sources[] = {nullptr};

    // One finished call: got already holds the status when the row is built, and what names the
    // row in a failure message.
    struct Case {
        const char* what;
        int got;
        int want;
    };
    // The calls run here, row by row from the top, while the array is being initialized; the loop
    // below merely compares. Rows share rec, type, stamp, count and idx, so a new row that
    // succeeds would disturb the checks on those variables.
    const Case cases[] = {
        {"ask record, null", TML_AFU_MANAGER_ask_afu_record(nullptr, 1, &rec.r), 3803501},
        {"ask record, empty", TML_AFU_MANAGER_ask_afu_record("", 1, &rec.r), 3803501},
        {"ask record, csv", TML_AFU_MANAGER_ask_afu_record(csv.c_str(), 1, &rec.r), 3803506},
        {"ask record, no output", TML_AFU_MANAGER_ask_afu_record(afu.c_str(), 1, nullptr), 3803501},
        {"ask record, no index", TML_AFU_MANAGER_ask_afu_record(afu.c_str(), 9, &rec.r), 3803510},
        {"ask data, null", TML_AFU_MANAGER_ask_record_data(nullptr, 1, &rec.r, &type, &stamp), 3803501},
        {"ask data, csv", TML_AFU_MANAGER_ask_record_data(csv.c_str(), 1, &rec.r, &type, &stamp), 3803506},
        {"ask data, no type", TML_AFU_MANAGER_ask_record_data(afu.c_str(), 1, &rec.r, nullptr, &stamp), 3803501},
        {"ask data, no index", TML_AFU_MANAGER_ask_record_data(afu.c_str(), 0, &rec.r, &type, &stamp), 3803524},
        {"indexes, null", TML_AFU_MANAGER_ask_records_index(nullptr, &count, &idx), 3803501},
        {"indexes, csv", TML_AFU_MANAGER_ask_records_index(csv.c_str(), &count, &idx), 3803506},
        {"indexes, no output", TML_AFU_MANAGER_ask_records_index(afu.c_str(), nullptr, &idx), 3803501},
        {"indexes, missing", TML_AFU_MANAGER_ask_records_index((dir / "none.afu").c_str(), &count, &idx), 3803502},
        {"copy, no sources", TML_AFU_MANAGER_copy_record(nullptr, one, 1, afu.c_str()), 3803501},
        {"copy, no indexes", TML_AFU_MANAGER_copy_record(sources, nullptr, 1, afu.c_str()), 3803501},
        {"copy, count 0", TML_AFU_MANAGER_copy_record(sources, one, 0, afu.c_str()), 3803501},
        {"copy, empty target", TML_AFU_MANAGER_copy_record(sources, one, 1, ""), 3803501},
        {"copy, csv target", TML_AFU_MANAGER_copy_record(sources, one, 1, csv.c_str()), 3803506},
        {"copy, csv source", TML_AFU_MANAGER_copy_record(bad_sources, one, 1, afu.c_str()), 3803506},
        {"copy, null source", TML_AFU_MANAGER_copy_record(null_sources, one, 1, afu.c_str()), 3803501},
        {"delete, null", TML_AFU_MANAGER_delete_record(nullptr, one, 1), 3803501},
        {"delete, empty", TML_AFU_MANAGER_delete_record("", one, 1), 3803501},
        {"delete, no indexes", TML_AFU_MANAGER_delete_record(afu.c_str(), nullptr, 1), 3803501},
        {"delete, count 0", TML_AFU_MANAGER_delete_record(afu.c_str(), one, 0), 3803501},
        {"delete, csv", TML_AFU_MANAGER_delete_record(csv.c_str(), one, 1), 3803506},
        {"rename, null", TML_AFU_MANAGER_rename_record(nullptr, 1, "b"), 3803501},
        {"rename, no name", TML_AFU_MANAGER_rename_record(afu.c_str(), 1, nullptr), 3803501},
        {"rename, csv", TML_AFU_MANAGER_rename_record(csv.c_str(), 1, "b"), 3803506},
        {"rename, bad name", TML_AFU_MANAGER_rename_record(afu.c_str(), 1, "a b"), 3803504},
        {"create, null", TML_AFU_MANAGER_create_record(nullptr), 3803501},
        {"edit, null", TML_AFU_MANAGER_edit_record(1, nullptr, true, false), 3803501},
        {"edit ui, no output", TML_AFU_MANAGER_edit_record_ui(0, 1, 1, nullptr, &stamp), 3803501},
        {"create ui, null", TML_AFU_MANAGER_create_record_ui(0, 1, nullptr, &stamp), 3803501},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    EXPECT_EQ(rec.r, nullptr);
    EXPECT_EQ(stamp, nullptr);
    EXPECT_EQ(count, 0);  // set before the file is looked at
    EXPECT_EQ(idx, nullptr);
    EXPECT_FALSE(fs::exists(csv));
    // Record 1 is still alone and still named r, so none of the copy, delete and rename rows
    // reached the file.
    EXPECT_EQ(Indexes(afu), (std::vector<int> {1}));
    EXPECT_EQ(Name(afu, 1), "r");
    EXPECT_TRUE(listener.Files().empty());
}

// The number has to fit inside the 80 characters. The second name would be 80 letters plus "1", so
// the stem is cut to 79 letters and gives 79 letters and "1". The third call finds that 1 after
// the stem and takes 2.
TEST(ManagerCreateRecords, AppendsUnderEightyCharacterNamesStayDistinct) {
    TempDir dir;
    const std::string f = dir / "long.afu";
    const std::string name(80, 'a');
    for (int round = 0; round < 3; ++round) {
        // Built anew in each round because create_records writes the chosen name back into the
        // structure; a reused one would ask for the previous round's result.
        Plain p(name);
        ASSERT_EQ(TML_AFU_MANAGER_create_records(f.c_str(), true, false, 1, &p.d), 0) << round;
    }
    ASSERT_EQ(Indexes(f), (std::vector<int> {1, 2, 3}));
    EXPECT_EQ(Name(f, 1), name);
    EXPECT_EQ(Name(f, 2), std::string(79, 'a') + "1");
    EXPECT_EQ(Name(f, 3), std::string(79, 'a') + "2");
}

TEST(ManagerChecks, WorkingRecordsOfOtherFilesAndCreateRecordsArguments) {
    TempDir dir;
    LoadListener listener;
    // Its afu_file is not set yet, which is why the first three calls report a missing argument
    // (3803501). Once the field holds a csv path, the same calls give 3803506.
    Working w;
    std::strcpy(w->record_name, "r");
    w.SetPoints({0, 1}, {2, 3});
    char* out = nullptr;
    // The working record names its own file.
    EXPECT_EQ(TML_AFU_MANAGER_create_record(&w.r), 3803501);
    EXPECT_EQ(TML_AFU_MANAGER_edit_record(1, &w.r, true, false), 3803501);
    EXPECT_EQ(TML_AFU_MANAGER_create_record_ui(0, 1, &w.r, &out), 3803501);
    std::strcpy(w->afu_file, (dir / "w.csv").c_str());
    EXPECT_EQ(TML_AFU_MANAGER_create_record(&w.r), 3803506);
    EXPECT_EQ(TML_AFU_MANAGER_edit_record(1, &w.r, true, false), 3803506);
    EXPECT_EQ(TML_AFU_MANAGER_edit_record_ui(0, 1, 1, &w.r, &out), 3803506);
    EXPECT_EQ(TML_AFU_MANAGER_create_record_ui(0, 1, &w.r, &out), 3803506);
    EXPECT_FALSE(fs::exists(dir / "w.csv"));

    Plain p("r");
    const std::string f = dir / "c.afu";
    EXPECT_EQ(TML_AFU_MANAGER_create_records(nullptr, true, true, 1, &p.d), 3803501);
    EXPECT_EQ(TML_AFU_MANAGER_create_records(f.c_str(), true, true, 0, &p.d), 0);
    // A null array counts as nothing to do, even with count 1. The cast picks the overload for
    // structures, since a bare nullptr would not tell it from the one that takes working records.
    EXPECT_EQ(TML_AFU_MANAGER_create_records(f.c_str(), true, true, 1,
                                             static_cast<TML_AFU_record_data_s*>(nullptr)), 0);
    EXPECT_EQ(TML_AFU_MANAGER_create_records(f.c_str(), true, true, 0, &w.r), 0);
    EXPECT_FALSE(fs::exists(f));  // count 0 touches no file
    EXPECT_TRUE(listener.Files().empty());

    // An existing file that may not be written.
    AddNamed(f, {"x"});
    // The file exists and is read-only, so this call gets as far as the write check and fails
    // there with 3803531. The mode is put back before the file is looked at again.
    ASSERT_EQ(::chmod(f.c_str(), 0444), 0);
    EXPECT_EQ(TML_AFU_MANAGER_create_records(f.c_str(), true, true, 1, &p.d), 3803531);
    ::chmod(f.c_str(), 0644);
    EXPECT_TRUE(listener.Files().empty());
    EXPECT_EQ(Indexes(f), (std::vector<int> {1}));
}

TEST(ManagerNames, UniqueAcrossOneCallAndReplacementWithoutAppend) {
    TempDir dir;
    const std::string f = dir / "n.afu";
    AddNamed(f, {"a", "b"});
    LoadListener listener;

    // Two records named a into a file that holds a: a1 and a2, and the
    // caller's array holds the new names.
    Plain p1("a"), p2("a"), p3(" b c ");
    // The call needs the structures side by side in one array. The copies are shallow: their point
    // arrays still belong to p1, p2 and p3, which must stay alive until the call is done.
    TML_AFU_record_data_s three[3];
    std::memcpy(&three[0], &p1.d, sizeof p1.d);
    std::memcpy(&three[1], &p2.d, sizeof p2.d);
    std::memcpy(&three[2], &p3.d, sizeof p3.d);
    // Each record is named against the file as the earlier ones left it. The first "a" is taken
    // and becomes a1; the second finds a1 and becomes a2. The name "bc" is free and gets no
    // number.
    ASSERT_EQ(TML_AFU_MANAGER_create_records(f.c_str(), true, true, 3, three), 0);
    EXPECT_STREQ(three[0].header.record_name, "a1");
    EXPECT_STREQ(three[1].header.record_name, "a2");
    EXPECT_STREQ(three[2].header.record_name, "bc");  // blanks go
    EXPECT_EQ(Indexes(f), (std::vector<int> {1, 2, 3, 4, 5}));
    EXPECT_EQ(Name(f, 3), "a1");
    EXPECT_EQ(Name(f, 4), "a2");
    EXPECT_EQ(Name(f, 5), "bc");
    // One message for three records: the reload is sent once per call, not once per record.
    EXPECT_EQ(listener.Take(), (std::vector<std::string> {f}));

    // Without append a record replaces the record of its name; a name that
    // no record has is appended under that name.
    Plain q1("a2"), q2("new");
    // Three values replace three, so the vector keeps its storage and the pointer already held in
    // q1.d stays good. A longer list could move the storage and leave that pointer dangling.
    q1.y = {-1.0f, -2.0f, -3.0f};
    q2.y = {9.0f, 9.0f, 9.0f};
    TML_AFU_record_data_s two[2];
    std::memcpy(&two[0], &q1.d, sizeof q1.d);
    std::memcpy(&two[1], &q2.d, sizeof q2.d);
    ASSERT_EQ(TML_AFU_MANAGER_create_records(f.c_str(), false, false, 2, two), 0);
    // The replaced a2 keeps index 4, and the list grows by one, index 6 for "new".
    EXPECT_EQ(Indexes(f), (std::vector<int> {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Name(f, 4), "a2");
    EXPECT_EQ(YOf(f, 4), q1.y);
    EXPECT_EQ(Name(f, 6), "new");
    EXPECT_EQ(YOf(f, 6), q2.y);
    EXPECT_TRUE(listener.Take().empty());  // load false

    // A name that is not valid stops the loop; what was written stays, and
    // with load the file is reloaded all the same.
    Plain r1("fine"), r2("not#valid"), r3("never");
    TML_AFU_record_data_s bad[3];
    std::memcpy(&bad[0], &r1.d, sizeof r1.d);
    std::memcpy(&bad[1], &r2.d, sizeof r2.d);
    std::memcpy(&bad[2], &r3.d, sizeof r3.d);
    // "fine" is written as record 7, "not#valid" fails with 3803504, and "never" is not tried.
    EXPECT_EQ(TML_AFU_MANAGER_create_records(f.c_str(), true, true, 3, bad), 3803504);
    EXPECT_EQ(Indexes(f), (std::vector<int> {1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Name(f, 7), "fine");
    // Here a failed call still sends the reload, unlike copy_record and delete_record, which send
    // nothing when they stop in the middle.
    EXPECT_EQ(listener.Take(), (std::vector<std::string> {f}));
}

TEST(ManagerRecords, IndexesCopyDeleteAndRename) {
    TempDir dir;
    const std::string a = dir / "a.afu", b = dir / "b.afu", t = dir / "t.afu";
    AddNamed(a, {"one", "two", "three"});
    AddNamed(b, {"two"});
    LoadListener listener;

    int count = 0, *idx = nullptr;
    ASSERT_EQ(TML_AFU_MANAGER_ask_records_index(a.c_str(), &count, &idx), 0);
    EXPECT_EQ(std::vector<int>(idx, idx + count), (std::vector<int> {1, 2, 3}));
    SM_free(idx);

    // Copies in array order into a target made when missing; a name taken
    // there is made unique.
    const char* sources[] = {a.c_str(), b.c_str(), a.c_str()};
    // Read in pairs with sources: record 2 of a ("two"), record 1 of b (also "two"), record 3 of a
    // ("three"). The second finds its name taken in the target and becomes "two1".
    int indexes[] = {2, 1, 3};
    ASSERT_EQ(TML_AFU_MANAGER_copy_record(sources, indexes, 3, t.c_str()), 0);
    EXPECT_EQ(Indexes(t), (std::vector<int> {1, 2, 3}));
    EXPECT_EQ(Name(t, 1), "two");
    EXPECT_EQ(Name(t, 2), "two1");
    EXPECT_EQ(Name(t, 3), "three");
    EXPECT_EQ(listener.Take(), (std::vector<std::string> {t}));

    int gone[] = {1, 3};
    ASSERT_EQ(TML_AFU_MANAGER_delete_record(t.c_str(), gone, 2), 0);
    // The remaining record keeps index 2. Since deleting does not renumber, the later entries of
    // an index array still mean the records they meant before the call.
    EXPECT_EQ(Indexes(t), (std::vector<int> {2}));
    EXPECT_EQ(listener.Take(), (std::vector<std::string> {t}));

    ASSERT_EQ(TML_AFU_MANAGER_rename_record(t.c_str(), 2, "renamed"), 0);
    EXPECT_EQ(Name(t, 2), "renamed");
    EXPECT_EQ(listener.Take(), (std::vector<std::string> {t}));
    EXPECT_EQ(TML_AFU_MANAGER_rename_record(a.c_str(), 1, "two"), 3803503);  // another record's name
    EXPECT_EQ(TML_AFU_MANAGER_rename_record(a.c_str(), 9, "nine"), 3803510);
    EXPECT_TRUE(listener.Take().empty());
    EXPECT_EQ(Name(a, 1), "one");
}

// Copy and delete work record by record, each in its own write transaction. A failure ends the
// loop but does not undo the records already done.
TEST(ManagerRecords, AFailureInTheMiddleKeepsWhatWasDoneAndSendsNothing) {
    TempDir dir;
    const std::string a = dir / "a.afu", t = dir / "t.afu";
    AddNamed(a, {"one", "two", "three"});
    AddNamed(t, {"kept"});
    LoadListener listener;
    WriteHookGuard guard;

    // The second write transaction fails.
    int writes = 0;
    // Set after the files are filled, so the setup's writes are not counted. The first copy goes
    // through and the second throws, which the caller sees as status 3803512.
    plova::testing::SetWriteHook([&] {
        if (++writes == 2) throw std::runtime_error("disk gone");
    });
    const char* sources[] = {a.c_str(), a.c_str(), a.c_str()};
    int indexes[] = {1, 2, 3};
    int status = TML_AFU_MANAGER_copy_record(sources, indexes, 3, t.c_str());
    EXPECT_EQ(status, 3803512);
    EXPECT_EQ(writes, 2);  // the third copy was not tried
    // Index 1 is "kept" from the setup and index 2 is the one copy that succeeded.
    EXPECT_EQ(Indexes(t), (std::vector<int> {1, 2}));
    EXPECT_EQ(Name(t, 2), "one");
    EXPECT_EQ(plova::testing::IntegrityCheck(t), "ok");

    // A missing record fails the copy too.
    plova::testing::SetWriteHook(nullptr);
    // Record 3 is copied, 7 does not exist in a and stops the call, and 2 is not reached, so the
    // target gains just "three".
    int missing[] = {3, 7, 2};
    EXPECT_EQ(TML_AFU_MANAGER_copy_record(sources, missing, 3, t.c_str()), 3803510);
    EXPECT_EQ(Indexes(t), (std::vector<int> {1, 2, 3}));
    EXPECT_EQ(Name(t, 3), "three");

    // Delete: the second deletion fails.
    writes = 0;
    // The counter is back at 0, so again the first transaction passes and the second fails: record
    // 1 is gone, while 2 and 3 stay.
    plova::testing::SetWriteHook([&] {
        if (++writes == 2) throw std::runtime_error("disk gone");
    });
    int gone[] = {1, 2, 3};
    EXPECT_EQ(TML_AFU_MANAGER_delete_record(a.c_str(), gone, 3), 3803512);
    EXPECT_EQ(Indexes(a), (std::vector<int> {2, 3}));
    plova::testing::SetWriteHook(nullptr);
    // Record 2 is deleted, 9 is missing and ends the call, and 3 is left even though it exists.
    int again[] = {2, 9, 3};
    EXPECT_EQ(TML_AFU_MANAGER_delete_record(a.c_str(), again, 3), 3803510);
    EXPECT_EQ(Indexes(a), (std::vector<int> {3}));
    // Covers the four failed calls above together: no reload was sent, although each of them had
    // changed a file before it stopped.
    EXPECT_TRUE(listener.Files().empty());
}

TEST(ManagerNotification, OnlyAfterAChange) {
    TempDir dir;
    const std::string f = dir / "n.afu";
    AddNamed(f, {"r"});
    LoadListener listener;

    // Reading sends nothing.
    Given rec;
    ASSERT_EQ(TML_AFU_MANAGER_ask_afu_record(f.c_str(), 1, &rec.r), 0);
    int type = 0;
    char* stamp = nullptr;
    // A second holder, because rec is still needed for the edits below.
    Given rec2;
    ASSERT_EQ(TML_AFU_MANAGER_ask_record_data(f.c_str(), 1, &rec2.r, &type, &stamp), 0);
    SM_free(stamp);
    int count = 0, *idx = nullptr;
    ASSERT_EQ(TML_AFU_MANAGER_ask_records_index(f.c_str(), &count, &idx), 0);
    SM_free(idx);
    EXPECT_TRUE(listener.Take().empty());

    // Edit: with load after success only.
    rec->data_points.y[0] = 42.0f;
    // The edit takes no path: it writes to the file named in the record, which the read above
    // filled in. The third argument is the load flag, so this edit succeeds silently and the next
    // one, with true, sends the file.
    ASSERT_EQ(TML_AFU_MANAGER_edit_record(1, rec.r, false, true), 0);
    EXPECT_TRUE(listener.Take().empty());
    ASSERT_EQ(TML_AFU_MANAGER_edit_record(1, rec.r, true, true), 0);
    EXPECT_EQ(listener.Take(), (std::vector<std::string> {f}));
    // Load is true here, but there is no record 5, and a failed edit sends nothing.
    EXPECT_EQ(TML_AFU_MANAGER_edit_record(5, rec.r, true, true), 3803510);
    char* modified = nullptr;
    EXPECT_EQ(TML_AFU_MANAGER_edit_record_ui(0, 1, 5, rec.r, &modified), 3803510);
    // An edit refuses a name with a blank, whereas create_records drops the blanks and goes on.
    std::strcpy(rec->record_name, "bad name");
    EXPECT_EQ(TML_AFU_MANAGER_edit_record(1, rec.r, true, true), 3803504);
    EXPECT_TRUE(listener.Take().empty());
    EXPECT_EQ(modified, nullptr);
    EXPECT_EQ(YOf(f, 1)[0], 42.0f);

    // Create from the user interface: after success only.
    std::strcpy(rec->record_name, "r");
    // Record 1 already has the name r. This call reports 3803503 instead of choosing a numbered
    // name as an appending create_records does.
    EXPECT_EQ(TML_AFU_MANAGER_create_record_ui(0, 1, rec.r, &stamp), 3803503);
    EXPECT_TRUE(listener.Take().empty());
    std::strcpy(rec->record_name, "r2");
    ASSERT_EQ(TML_AFU_MANAGER_create_record_ui(0, 1, rec.r, &stamp), 0);
    SM_free(stamp);
    EXPECT_EQ(listener.Take(), (std::vector<std::string> {f}));
    // Index 2 is the record r2 that the call above created.
    ASSERT_EQ(TML_AFU_MANAGER_edit_record_ui(0, 1, 2, rec.r, &modified), 0);
    SM_free(modified);
    EXPECT_EQ(listener.Take(), (std::vector<std::string> {f}));
}

TEST(ManagerHandles, TheDataManagersOpenHandleIsUsedAndLeftOpen) {
    TempDir dir;
    const std::string f = dir / "h.afu";
    AddNamed(f, {"r"});
    int handle = -1;
    ASSERT_EQ(TML_AFU_Open(&handle, f.c_str()), 0);
    craka::testing::HoldFile(f, handle);
    // Cleans up even when an ASSERT leaves the test early. The file is released before its handle
    // is closed, so a closed handle is not left registered, and this runs before dir is destroyed
    // because release is declared later.
    struct Release {
        int h;
        std::string f;
        ~Release() {
            craka::testing::ReleaseAllFiles();
            TML_AFU_Close(h, f.c_str());
        }
    } release {handle, f};
    // Taken after the open, so it includes the held handle. An equal count after the three writes
    // means that this handle was not closed and no further connection was left behind.
    const int open = plova::testing::OpenConnectionCount();

    Plain p("s");
    ASSERT_EQ(TML_AFU_MANAGER_create_records(f.c_str(), true, false, 1, &p.d), 0);
    int gone[] = {1};
    ASSERT_EQ(TML_AFU_MANAGER_delete_record(f.c_str(), gone, 1), 0);
    ASSERT_EQ(TML_AFU_MANAGER_rename_record(f.c_str(), 2, "t"), 0);
    EXPECT_EQ(plova::testing::OpenConnectionCount(), open);
    EXPECT_EQ(Indexes(f), (std::vector<int> {2}));
    EXPECT_EQ(Name(f, 2), "t");
}
