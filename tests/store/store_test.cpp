// The AFU store: files, handles, records, names, time stamps and the files
// that are not AFU stores.
#include <sys/stat.h>

#include <fstream>

#include "kestra/error.h"
#include "plova/testing.h"
#include "store_test_util.h"

using namespace storetest;

namespace {

std::vector<float> ReadY(const std::string& file, int index, int* format = nullptr, std::vector<float>* xs = nullptr) {
    float *x = nullptr, *y = nullptr;
    int n = 0, f = -1;
    EXPECT_EQ(TML_AFU_ReadData(file.c_str(), index, -1, &x, &y, &n, &f), 0);
    std::vector<float> out(y, y + static_cast<std::size_t>(n) * (f ? 2 : 1));
    if (xs) xs->assign(x, x + n);
    if (format) *format = f;
    SM_free(x);
    SM_free(y);
    return out;
}

std::string RecordName(const std::string& file, int index) {
    char* name = nullptr;
    int st = TML_AFU_AskRecordName(file.c_str(), -1, index, &name);
    if (st) return "status " + std::to_string(st);
    return Take(name);
}

}  // namespace

TEST(StoreFiles, CreateEmptyNeverReplacesAFile) {
    TempDir dir;
    std::string f = dir / "a.afu";
    EXPECT_EQ(TML_AFU_CreateEmptyAfu(nullptr), TML_PLOVA_NoFileName);
    EXPECT_EQ(TML_AFU_CreateEmptyAfu(""), TML_PLOVA_NoFileName);
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
    EXPECT_EQ(plova::testing::IntegrityCheck(f), "ok");
    EXPECT_TRUE(Indexes(f).empty());
    ASSERT_EQ(AddReal(f, "r"), 0);
    EXPECT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), TML_PLOVA_FileExists);
    EXPECT_EQ(Indexes(f), std::vector<int>{1});
    // No temporary file is left beside it.
    int entries = 0;
    for (auto& e : fs::directory_iterator(dir.path)) entries += e.path().filename() != "a.afu";
    EXPECT_EQ(entries, 0);

    // A file of 0 bytes holds nothing and becomes the empty store.
    std::string empty = dir / "empty.afu";
    std::ofstream(empty).close();
    EXPECT_EQ(TML_AFU_CreateEmptyAfu(empty.c_str()), 0);
    EXPECT_EQ(AddReal(empty, "r"), 0);

    EXPECT_EQ(TML_AFU_CreateEmptyAfu((dir / "missing/dir/a.afu").c_str()), TML_PLOVA_OpenFailed);
    int h = 0;
    EXPECT_EQ(TML_AFU_OpenNew(&h, f.c_str()), TML_PLOVA_FileExists);
    ASSERT_EQ(TML_AFU_OpenNew(&h, (dir / "new.afu").c_str()), 0);
    EXPECT_EQ(TML_AFU_Close(h, nullptr), 0);
}

TEST(StoreFiles, FilesThatAreNotStoresGiveStatuses) {
    TempDir dir;
    std::string text = dir / "text.afu";
    std::ofstream(text) << "index,name\n1,acc\n";
    std::string other_db = dir / "other.afu";
    ASSERT_EQ(plova::testing::ExecuteSql(other_db, "CREATE TABLE t(a); INSERT INTO t VALUES(1);"), "");
    std::string no_tables = dir / "notables.afu";
    ASSERT_EQ(plova::testing::ExecuteSql(no_tables, "PRAGMA application_id = 1095128403; CREATE TABLE t(a);"), "");
    std::string empty = dir / "empty.afu";
    std::ofstream(empty).close();

    struct Case {
        std::string file;
        int status;
    } cases[] = {{text, TML_PLOVA_NotAfuFile},     {other_db, TML_PLOVA_NotAfuFile},
                 {no_tables, TML_PLOVA_Damaged},   {empty, TML_PLOVA_NotAfuFile},
                 {dir / "missing.afu", TML_PLOVA_FileNotFound}, {dir.path.string(), TML_PLOVA_NotAfuFile}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        int h = -5, highest = -1, count = -1, *idx = nullptr;
        EXPECT_EQ(TML_AFU_Open(&h, c.file.c_str()), c.status);
        EXPECT_EQ(TML_AFU_GetHighestIndexOfAllRecords(c.file.c_str(), -1, &highest), c.status);
        EXPECT_EQ(TML_AFU_GetRecordIndexes(c.file.c_str(), -1, &count, &idx, nullptr), c.status);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(idx, nullptr);
        TML_plova_header_s header;
        EXPECT_EQ(TML_AFU_ReadHeader(c.file.c_str(), 1, -1, &header), c.status);
        if (c.status != TML_PLOVA_FileNotFound && c.file != dir.path.string()) {
            EXPECT_EQ(AddReal(c.file, "r"), c.status);
        }
    }
}

TEST(StoreFiles, DamagedStoreGivesAStatusNeverACrash) {
    TempDir dir;
    std::string f = dir / "d.afu";
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(AddReal(f, "r" + std::to_string(i), 2000, float(i)), 0);
    auto size = fs::file_size(f);
    // Overwrite the middle of the file with garbage.
    {
        std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
        io.seekp(static_cast<std::streamoff>(size / 3));
        std::string junk(static_cast<std::size_t>(size / 3), '\xA5');
        io.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    // Every call gives 0 or a store status; none crashes.
    auto is_store_status = [](int st) { return st == 0 || (st > 3803500 && st < 3803600); };
    int count = 0, *idx = nullptr;
    EXPECT_TRUE(is_store_status(TML_AFU_GetRecordIndexes(f.c_str(), -1, &count, &idx, nullptr)));
    SM_free(idx);
    int bad = 0;
    for (int i = 1; i <= 20; ++i) {
        float *x = nullptr, *y = nullptr;
        int n = 0, fmt = 0;
        int st = TML_AFU_ReadData(f.c_str(), i, -1, &x, &y, &n, &fmt);
        EXPECT_TRUE(is_store_status(st)) << st;
        if (st) bad++;
        SM_free(x);
        SM_free(y);
        TML_plova_header_s h;
        EXPECT_TRUE(is_store_status(TML_AFU_ReadHeader(f.c_str(), i, -1, &h)));
    }
    EXPECT_GT(bad, 0);
    EXPECT_TRUE(is_store_status(AddReal(f, "late")));

    // A file cut short.
    std::string cut = dir / "cut.afu";
    fs::copy_file(f, cut);
    fs::resize_file(cut, size / 2);
    EXPECT_TRUE(is_store_status(TML_AFU_GetRecordIndexes(cut.c_str(), -1, &count, &idx, nullptr)));
    SM_free(idx);
}

TEST(StoreRecords, AddAndReadBack) {
    TempDir dir;
    std::string f = dir / "r.afu";
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
    plova::testing::SetClockTime("05-Mar-2024 10:11:12");

    TML_plova_header_s h = Header("acc_1", 9);
    h.version = 3;
    h.abscissa_group = {18, 0, 0, 0, 0};
    h.special_reals[2] = 0.25f;
    h.legacy.real_words[1] = 1.5f;  // a word that carries no header field
    std::strcpy(h.text_slots[TML_PLOVA_SLOT_ID_LINE1], "first id line");
    h.record_index = 77;  // the store gives the index
    std::vector<float> x = {1, 2, 4}, y = {10, -1, 11, -2, 12, -3};
    ASSERT_EQ(TML_AFU_AddRecord(f.c_str(), -1, 1, &h, x.data(), y.data(), 3, 0, 1, true), 0);
    EXPECT_EQ(h.record_index, 1);
    EXPECT_EQ(h.legacy.integer_words[0], 1);
    EXPECT_STREQ(h.text_slots[TML_PLOVA_SLOT_MODIFICATION_TIME], "05-Mar-2024 10:11:12");
    EXPECT_STREQ(h.text_slots[TML_PLOVA_SLOT_CREATION_DATE], "05-Mar-2024 10:11:12");

    TML_plova_header_s back;
    ASSERT_EQ(TML_AFU_ReadHeader(f.c_str(), 1, -1, &back), 0);
    EXPECT_EQ(std::memcmp(&back, &h, sizeof h), 0);
    EXPECT_EQ(back.version, 3);
    EXPECT_EQ(back.legacy.real_words[1], 1.5f);
    EXPECT_EQ(back.legacy.integer_words[4], 9);  // the older words follow the header

    int format = -1;
    std::vector<float> xs;
    EXPECT_EQ(ReadY(f, 1, &format, &xs), y);
    EXPECT_EQ(xs, x);
    EXPECT_EQ(format, 1);
    EXPECT_EQ(RecordName(f, 1), "acc_1");

    char* stamp = nullptr;
    ASSERT_EQ(TML_AFU_GetTimeStamp(f.c_str(), 1, -1, &stamp), 0);
    EXPECT_EQ(Take(stamp), "05-Mar-2024 10:11:12");
    char* clock = nullptr;
    ASSERT_EQ(TML_AFU_AskClockTime(&clock), 0);
    EXPECT_EQ(Take(clock), "05-Mar-2024 10:11:12");
    plova::testing::SetClockTime("");
    ASSERT_EQ(TML_AFU_AskClockTime(&clock), 0);
    std::string now = Take(clock);
    EXPECT_EQ(now.size(), 20u) << now;
    EXPECT_EQ(now[2], '-');
    EXPECT_EQ(now[6], '-');

    // An even record stored without abscissas gets start + i * increment.
    TML_plova_header_s e = Header("even");
    e.abscissa_start = 2.0f;
    e.abscissa_increment = 0.5f;
    std::vector<float> ey = {1, 2, 3, 4};
    ASSERT_EQ(TML_AFU_AddRecord(f.c_str(), -1, 0, &e, nullptr, ey.data(), 4, 1, 0, true), 0);
    EXPECT_EQ(ReadY(f, 2, &format, &xs), ey);
    EXPECT_EQ(xs, (std::vector<float>{2.0f, 2.5f, 3.0f, 3.5f}));
    EXPECT_EQ(format, 0);
    // Without stamping the header's texts are kept as given.
    ASSERT_EQ(TML_AFU_ReadHeader(f.c_str(), 2, -1, &back), 0);
    EXPECT_STREQ(back.text_slots[TML_PLOVA_SLOT_MODIFICATION_TIME], "");
}

TEST(StoreRecords, WriteArgumentsAreChecked) {
    TempDir dir;
    std::string f = dir / "w.afu";
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
    TML_plova_header_s h = Header("ok");
    std::vector<float> v = {1, 2, 3};
    struct Case {
        const char* what;
        TML_plova_header_s* header;
        const float* x;
        const float* y;
        int n, even, format;
        int status;
    } cases[] = {
        {"null header", nullptr, v.data(), v.data(), 3, 0, 0, TML_PLOVA_NoFileName},
        {"no y", &h, v.data(), nullptr, 3, 0, 0, TML_PLOVA_NoValues},
        {"no x, uneven", &h, nullptr, v.data(), 3, 0, 0, TML_PLOVA_NoValues},
        {"no points", &h, v.data(), v.data(), 0, 0, 0, TML_PLOVA_NoValues},
        {"negative count", &h, v.data(), v.data(), -4, 0, 0, TML_PLOVA_NoValues},
        {"too many points", &h, v.data(), v.data(), TML_PLOVA_MAX_POINTS + 1, 0, 0, TML_PLOVA_TooManyPoints},
        {"format 3", &h, v.data(), v.data(), 3, 0, 3, TML_PLOVA_InvalidArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TML_AFU_AddRecord(f.c_str(), -1, 1, c.header, c.x, c.y, c.n, c.even, c.format, true), c.status);
    }
    EXPECT_EQ(TML_AFU_AddRecord(nullptr, -1, 1, &h, v.data(), v.data(), 3, 0, 0, true), TML_PLOVA_NoFileName);
    EXPECT_EQ(TML_AFU_AddRecord((dir / "none.afu").c_str(), -1, 1, &h, v.data(), v.data(), 3, 0, 0, true),
              TML_PLOVA_FileNotFound);
    EXPECT_TRUE(Indexes(f).empty());
}

TEST(StoreRecords, IndexesAreStableAndNeverGivenAgain) {
    TempDir dir;
    std::string f = dir / "i.afu";
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
    for (const char* n : {"a", "b", "c"}) ASSERT_EQ(AddReal(f, n), 0);
    EXPECT_EQ(TML_AFU_DeleteRecord(f.c_str(), 3, -1), 0);
    EXPECT_EQ(TML_AFU_DeleteRecord(f.c_str(), 1, -1), 0);
    EXPECT_EQ(TML_AFU_DeleteRecord(f.c_str(), 1, -1), TML_PLOVA_RecordNotFound);
    EXPECT_EQ(TML_AFU_DeleteRecord(f.c_str(), 0, -1), TML_PLOVA_InvalidIndex);
    int highest = 0;
    ASSERT_EQ(TML_AFU_GetHighestIndexOfAllRecords(f.c_str(), -1, &highest), 0);
    EXPECT_EQ(highest, 3);
    ASSERT_EQ(AddReal(f, "d"), 0);
    EXPECT_EQ(Indexes(f), (std::vector<int>{2, 4}));
    EXPECT_EQ(RecordName(f, 2), "b");
    EXPECT_EQ(RecordName(f, 4), "d");
    EXPECT_EQ(RecordName(f, 3), "status " + std::to_string(TML_PLOVA_RecordNotFound));
    int count = 0, *idx = nullptr;
    ASSERT_EQ(TML_AFU_GetRecordIndexes(f.c_str(), -1, &count, &idx, &highest), 0);
    SM_free(idx);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(highest, 4);

    int status = -1;
    EXPECT_TRUE(TML_AFU_AskRecordExistedByIndex(f.c_str(), -1, 4, &status));
    EXPECT_FALSE(TML_AFU_AskRecordExistedByIndex(f.c_str(), -1, 3, &status));
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(TML_AFU_AskRecordExistedByIndex((dir / "x.afu").c_str(), -1, 1, &status));
    EXPECT_EQ(status, TML_PLOVA_FileNotFound);
}

TEST(StoreRecords, SaveReplacesInPlace) {
    TempDir dir;
    std::string f = dir / "s.afu";
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
    ASSERT_EQ(AddReal(f, "a", 4), 0);
    ASSERT_EQ(AddReal(f, "b", 4), 0);
    TML_plova_header_s h = Header("a2");
    std::vector<float> x = Ramp(6), y = Ramp(6, 100.0f);
    ASSERT_EQ(TML_AFU_SaveRecord(f.c_str(), 1, -1, 1, &h, x.data(), y.data(), 6, 0, 0, true), 0);
    EXPECT_EQ(h.record_index, 1);
    EXPECT_EQ(ReadY(f, 1), y);
    EXPECT_EQ(RecordName(f, 1), "a2");
    EXPECT_EQ(Indexes(f), (std::vector<int>{1, 2}));
    // Keeping its own name is allowed; another record's is not.
    EXPECT_EQ(TML_AFU_SaveRecord(f.c_str(), 1, -1, 1, &h, x.data(), y.data(), 6, 0, 0, true), 0);
    TML_plova_header_s clash = Header("b");
    EXPECT_EQ(TML_AFU_SaveRecord(f.c_str(), 1, -1, 1, &clash, x.data(), y.data(), 6, 0, 0, true),
              TML_PLOVA_NameExists);
    EXPECT_EQ(TML_AFU_SaveRecord(f.c_str(), 9, -1, 1, &h, x.data(), y.data(), 6, 0, 0, true),
              TML_PLOVA_RecordNotFound);
    EXPECT_EQ(TML_AFU_SaveRecord(f.c_str(), 0, -1, 1, &h, x.data(), y.data(), 6, 0, 0, true),
              TML_PLOVA_InvalidIndex);
    EXPECT_EQ(RecordName(f, 1), "a2");
}

TEST(StoreRecords, CopyAppendsWithAUniqueName) {
    TempDir dir;
    std::string a = dir / "a.afu", b = dir / "b.afu";
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(a.c_str()), 0);
    ASSERT_EQ(AddReal(a, "acc", 5, 7.0f), 0);
    // Into a missing file: created; then again: the name is taken there.
    ASSERT_EQ(TML_AFU_CopyRecord(a.c_str(), 1, -1, b.c_str(), -1), 0);
    ASSERT_EQ(TML_AFU_CopyRecord(a.c_str(), 1, -1, b.c_str(), -1), 0);
    EXPECT_EQ(Indexes(b), (std::vector<int>{1, 2}));
    EXPECT_EQ(RecordName(b, 1), "acc");
    EXPECT_EQ(RecordName(b, 2), "acc1");
    EXPECT_EQ(ReadY(b, 2), Ramp(5, 7.0f));
    TML_plova_header_s h;
    ASSERT_EQ(TML_AFU_ReadHeader(b.c_str(), 2, -1, &h), 0);
    EXPECT_STREQ(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], "acc1");
    EXPECT_EQ(h.record_index, 2);
    // Within one file.
    ASSERT_EQ(TML_AFU_CopyRecord(a.c_str(), 1, -1, a.c_str(), -1), 0);
    EXPECT_EQ(RecordName(a, 2), "acc1");
    EXPECT_EQ(TML_AFU_CopyRecord(a.c_str(), 5, -1, b.c_str(), -1), TML_PLOVA_RecordNotFound);
    EXPECT_EQ(TML_AFU_CopyRecord(a.c_str(), 1, -1, "", -1), TML_PLOVA_NoFileName);
}

TEST(StoreRecords, RenameChecksTheName) {
    TempDir dir;
    std::string f = dir / "n.afu";
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
    ASSERT_EQ(AddReal(f, "a"), 0);
    ASSERT_EQ(AddReal(f, "b"), 0);
    EXPECT_EQ(TML_AFU_RenameRecord(f.c_str(), -1, "c(1)", 1), 0);
    EXPECT_EQ(RecordName(f, 1), "c(1)");
    TML_plova_header_s h;
    ASSERT_EQ(TML_AFU_ReadHeader(f.c_str(), 1, -1, &h), 0);
    EXPECT_STREQ(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], "c(1)");
    EXPECT_EQ(TML_AFU_RenameRecord(f.c_str(), -1, "b", 1), TML_PLOVA_NameExists);
    EXPECT_EQ(TML_AFU_RenameRecord(f.c_str(), -1, "c(1)", 1), 0);
    EXPECT_EQ(TML_AFU_RenameRecord(f.c_str(), -1, "with blank", 1), TML_PLOVA_InvalidRecordName);
    EXPECT_EQ(TML_AFU_RenameRecord(f.c_str(), -1, "", 1), TML_PLOVA_InvalidRecordName);
    EXPECT_EQ(TML_AFU_RenameRecord(f.c_str(), -1, nullptr, 1), TML_PLOVA_NoFileName);
    EXPECT_EQ(TML_AFU_RenameRecord(f.c_str(), -1, "z", 7), TML_PLOVA_RecordNotFound);
    int index = 0, status = -1;
    EXPECT_TRUE(TML_AFU_AskRecordExisted(f.c_str(), -1, "b", &status, &index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(TML_AFU_AskRecordExisted(f.c_str(), -1, "a", &status, &index));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(status, 0);
}

TEST(StoreNames, ValidityRules) {
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {
        {"acc", true}, {"a+b_c-(1)[2],3.4:5", true}, {"", false}, {"a b", false}, {"a#b", false},
        {"a/b", false}, {"a'b", false}, {"\xc3\xa9t\xc3\xa9", false}, {"a\tb", false},
    };
    for (const Case& c : cases) EXPECT_EQ(TML_AFU_IsValidRecordName(c.name) == 0, c.valid) << c.name;
    EXPECT_EQ(TML_AFU_IsValidRecordName(std::string(80, 'a')), 0);
    EXPECT_EQ(TML_AFU_IsValidRecordName(std::string(81, 'a')), TML_PLOVA_InvalidRecordName);
    for (int c = 0; c < 256; ++c) {
        bool expected = std::isalnum(c) ? c < 128 : std::string("+_-()[],.:").find(char(c)) != std::string::npos;
        if (c == 0) expected = false;
        EXPECT_EQ(TML_AFU_IsValidCharacterForRecordName(static_cast<char>(c)), expected) << c;
    }
}

TEST(StoreNames, AskValidRecordName) {
    TempDir dir;
    std::string f = dir / "v.afu";
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
    for (const char* n : {"acc", "acc3", "acc7", "accx", "r99999999999999999999999", "9"})
        ASSERT_EQ(AddReal(f, n), 0);
    std::string long80(80, 'L');
    ASSERT_EQ(AddReal(f, long80), 0);
    ASSERT_EQ(AddReal(f, std::string(79, 'L') + "1"), 0);
    ASSERT_EQ(AddReal(f, std::string(79, 'L') + "2"), 0);

    struct Case {
        std::string name, valid;
        bool changed;
    } cases[] = {
        {"free", "free", false},
        {"acc", "acc8", true},
        {"acc3", "acc8", true},
        {"a b#c", "a_b_c", true},
        {"", "record", true},
        {"\xc3\xa9t\xc3\xa9", "_t_", true},
        {std::string(100, 'q'), std::string(80, 'q'), true},
        {"r99999999999999999999999", "r1000000000000000001", true},
        {"9", "10", true},
        {long80, std::string(79, 'L') + "3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char* valid = nullptr;
        bool changed = !c.changed;
        ASSERT_EQ(TML_AFU_AskValidRecordName(f.c_str(), -1, c.name.c_str(), &valid, &changed), 0);
        std::string got = Take(valid);
        EXPECT_EQ(got, c.valid);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(TML_AFU_IsValidRecordName(got), 0);
        int st = 0;
        EXPECT_FALSE(TML_AFU_AskRecordExisted(f.c_str(), -1, got.c_str(), &st, nullptr));
    }
    char* valid = nullptr;
    EXPECT_EQ(TML_AFU_AskValidRecordName(f.c_str(), -1, nullptr, &valid, nullptr), TML_PLOVA_NoFileName);
    EXPECT_EQ(TML_AFU_AskValidRecordName((dir / "none.afu").c_str(), -1, "a", &valid, nullptr),
              TML_PLOVA_FileNotFound);
}

TEST(StoreNames, NamesAreDataNeverSql) {
    TempDir dir;
    std::string f = dir / "q.afu";
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
    std::string hostile = "x'); DROP TABLE afu_record; --";
    EXPECT_EQ(AddReal(f, hostile), TML_PLOVA_InvalidRecordName);
    ASSERT_EQ(AddReal(f, hostile, 4, 0.0f, -1, false), 0);
    int st = -1, index = 0;
    EXPECT_TRUE(TML_AFU_AskRecordExisted(f.c_str(), -1, hostile.c_str(), &st, &index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(RecordName(f, 1), hostile);
    char* valid = nullptr;
    ASSERT_EQ(TML_AFU_AskValidRecordName(f.c_str(), -1, "%' OR 1=1 --", &valid, nullptr), 0);
    EXPECT_EQ(Take(valid), "___OR_1_1_--");
    EXPECT_EQ(Indexes(f), std::vector<int>{1});
    EXPECT_EQ(plova::testing::IntegrityCheck(f), "ok");
}

TEST(StoreHandles, OpenConnectionsAndTheirRelease) {
    TempDir dir;
    std::string f = dir / "h.afu", g = dir / "g.afu";
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(g.c_str()), 0);
    int before = plova::testing::OpenConnectionCount();
    int h = -1, k = -1;
    ASSERT_EQ(TML_AFU_Open(&h, f.c_str()), 0);
    ASSERT_EQ(TML_AFU_Open(&k, g.c_str()), 0);
    EXPECT_NE(h, k);
    EXPECT_GE(h, 0);
    EXPECT_EQ(plova::testing::OpenConnectionCount(), before + 2);
    ASSERT_EQ(AddReal(f, "a", 4, 0.0f, h), 0);
    // A handle of another file is not used for this one: the call works by name.
    ASSERT_EQ(AddReal(g, "b", 4, 0.0f, h), 0);
    EXPECT_EQ(Indexes(f), std::vector<int>{1});
    EXPECT_EQ(Indexes(g), std::vector<int>{1});
    EXPECT_EQ(RecordName(g, 1), "b");
    // Through a relative name of the same file the handle serves as well.
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(dir.path.c_str()), 0);
    EXPECT_EQ(AddReal("h.afu", "c", 4, 0.0f, h), 0);
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_EQ(Indexes(f), (std::vector<int>{1, 2}));

    EXPECT_EQ(TML_AFU_Close(h, f.c_str()), 0);
    EXPECT_EQ(TML_AFU_Close(h, f.c_str()), TML_PLOVA_BadHandle);
    EXPECT_EQ(TML_AFU_Close(-1, f.c_str()), TML_PLOVA_BadHandle);
    // A closed handle: the call works by name.
    EXPECT_EQ(AddReal(f, "d", 4, 0.0f, h), 0);
    // Releasing all memory closes what is still open.
    int what = -1, mode = 1, z = 0;
    autmem(&what, &mode, &z, &z, &z);
    EXPECT_EQ(plova::testing::OpenConnectionCount(), 0);
    EXPECT_EQ(TML_AFU_Close(k, g.c_str()), TML_PLOVA_BadHandle);
}

// Records of megabytes, by name and through a handle, under a short and a
// long name: they read back whole, the closed store is one file, and no
// descriptor stays open after the calls.
TEST(StoreRecords, LargeRecordsReadBackAndLeaveNoDescriptorOpen) {
    auto open_descriptors = [] {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
        return n;
    };
    TempDir dir;
    const std::string deep = (dir / std::string(200, 'd')) + "/" + std::string(200, 'e');
    fs::create_directories(deep);
    const int n = 400000;  // 1.6 MB of values in each array
    for (const std::string& f : {dir / "big.afu", deep + "/big.afu"}) {
        SCOPED_TRACE(f.size());
        ASSERT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
        const std::size_t before = open_descriptors();
        ASSERT_EQ(AddReal(f, "by_name", n, 0.5f), 0);
        int h = -1;
        ASSERT_EQ(TML_AFU_Open(&h, f.c_str()), 0);
        ASSERT_EQ(AddReal(f, "by_handle", n, 2.5f, h), 0);
        ASSERT_EQ(TML_AFU_Close(h, f.c_str()), 0);
        EXPECT_EQ(open_descriptors(), before);
        for (int index : {1, 2}) {
            float *x = nullptr, *y = nullptr;
            int count = 0, format = 0;
            ASSERT_EQ(TML_AFU_ReadData(f.c_str(), index, -1, &x, &y, &count, &format), 0);
            ASSERT_EQ(count, n);
            const float base = index == 1 ? 0.5f : 2.5f;
            int wrong = 0;
            for (int i = 0; i < n; ++i) wrong += x[i] != static_cast<float>(i) || y[i] != base + static_cast<float>(i);
            EXPECT_EQ(wrong, 0);
            SM_free(x);
            SM_free(y);
        }
        EXPECT_FALSE(fs::exists(f + "-wal"));
        EXPECT_FALSE(fs::exists(f + "-shm"));
        EXPECT_EQ(open_descriptors(), before);
    }
}

// A handle keeps its statements prepared between calls: each call still
// reads the file as it is then, and the closed store is one file.
TEST(StoreHandles, AHandleReadsWhatOthersWroteSinceItsLastCall) {
    TempDir dir;
    std::string f = dir / "a.afu";
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
    ASSERT_EQ(AddReal(f, "a", 4, 1.0f), 0);
    int h = -1;
    ASSERT_EQ(TML_AFU_Open(&h, f.c_str()), 0);
    auto read_through = [&](int index, float* first) {
        float *x = nullptr, *y = nullptr;
        int n = 0, format = 0;
        const int status = TML_AFU_ReadData(f.c_str(), index, h, &x, &y, &n, &format);
        if (status == 0) *first = y[0];
        SM_free(x);
        SM_free(y);
        return status;
    };
    float first = 0;
    for (int k = 0; k < 3; ++k) ASSERT_EQ(read_through(1, &first), 0);
    const float before = first;
    // Another connection saves, adds and deletes between the handle's reads.
    TML_plova_header_s hd;
    ASSERT_EQ(TML_AFU_ReadHeader(f.c_str(), 1, -1, &hd), 0);
    const std::vector<float> x = Ramp(4), y = Ramp(4, 7.0f);
    ASSERT_EQ(TML_AFU_SaveRecord(f.c_str(), 1, -1, 0, &hd, x.data(), y.data(), 4, 0, 0, true), 0);
    ASSERT_EQ(read_through(1, &first), 0);
    EXPECT_NE(first, before);
    EXPECT_EQ(first, y[0]);
    ASSERT_EQ(AddReal(f, "b", 4, 3.0f), 0);
    EXPECT_EQ(read_through(2, &first), 0);
    ASSERT_EQ(TML_AFU_DeleteRecord(f.c_str(), 2, -1), 0);
    EXPECT_EQ(read_through(2, &first), TML_PLOVA_RecordNotFound);
    // A failed call leaves no statement running on the handle: a write
    // through it and a read by name follow.
    ASSERT_EQ(AddReal(f, "c", 4, 5.0f, h), 0);
    EXPECT_EQ(read_through(3, &first), 0);
    ASSERT_EQ(TML_AFU_Close(h, f.c_str()), 0);
    EXPECT_EQ(Indexes(f), (std::vector<int>{1, 3}));
    EXPECT_FALSE(fs::exists(f + "-wal"));
    EXPECT_FALSE(fs::exists(f + "-shm"));
}

TEST(StoreFiles, WritabilityFollowsPermissions) {
    TempDir dir;
    std::string f = dir / "ro.afu";
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
    ASSERT_EQ(AddReal(f, "a"), 0);
    EXPECT_TRUE(TML_AFU_IsWritable(f.c_str()));
    EXPECT_TRUE(TML_AFU_IsWritable((dir / "new.afu").c_str()));
    EXPECT_FALSE(TML_AFU_IsWritable((dir / "no/such/dir.afu").c_str()));
    EXPECT_FALSE(TML_AFU_IsWritable(nullptr));
    EXPECT_FALSE(TML_AFU_IsWritable(dir.path.c_str()));
    ASSERT_EQ(::chmod(f.c_str(), 0444), 0);
    EXPECT_FALSE(TML_AFU_IsWritable(f.c_str()));
    EXPECT_EQ(AddReal(f, "b"), TML_PLOVA_NotWritable);
    EXPECT_EQ(TML_AFU_DeleteRecord(f.c_str(), 1, -1), TML_PLOVA_NotWritable);
    EXPECT_EQ(TML_AFU_RenameRecord(f.c_str(), -1, "c", 1), TML_PLOVA_NotWritable);
    // Reading still works.
    EXPECT_EQ(RecordName(f, 1), "a");
    ASSERT_EQ(::chmod(f.c_str(), 0644), 0);
}

TEST(StoreRecords, ReadRecordsAndDataUnits) {
    TempDir dir;
    std::string f = dir / "l.afu";
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
    TML_plova_header_s h = Header("acc", 9);
    h.data_type = 2;
    h.abscissa_group = {18, 0, 0, 0, 0};
    h.ordinate_group = {12, 2, 1, 0, 0};
    h.denominator_group = {18, 2, 0, 0, 0};
    h.abscissa_unit = 14;
    h.ordinate_unit = 24;
    std::vector<float> v = Ramp(7);
    ASSERT_EQ(TML_AFU_AddRecord(f.c_str(), -1, 1, &h, v.data(), v.data(), 7, 0, 0, true), 0);
    ASSERT_EQ(AddReal(f, "b", 3), 0);

    TML_plova_data_unit_s u;
    ASSERT_EQ(TML_AFU_AskDataUnit(f.c_str(), 1, -1, &u), 0);
    EXPECT_EQ(u.ordinate.data_type, 12);
    EXPECT_EQ(u.ordinate.variant, 2);
    EXPECT_EQ(u.ordinate.length_exponent, 1);
    EXPECT_EQ(u.ordinate_unit, 24);
    EXPECT_EQ(TML_AFU_AskDataUnit(f.c_str(), 5, -1, &u), TML_PLOVA_RecordNotFound);

    int count = 0, *idx = nullptr, *counts = nullptr;
    char** names = nullptr;
    TMLUTIL_afu_unit_s* units = nullptr;
    ASSERT_EQ(TML_AFU_ReadRecords(f.c_str(), &count, &names, &idx, &counts, &units), 0);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(names[0], "acc");
    EXPECT_STREQ(names[1], "b");
    EXPECT_EQ(idx[1], 2);
    EXPECT_EQ(counts[0], 7);
    EXPECT_EQ(counts[1], 3);
    EXPECT_EQ(units[0].function_type, 9);
    EXPECT_EQ(units[0].unit.abscissa_unit, 14);
    for (int i = 0; i < count; ++i) SM_free(names[i]);
    SM_free(names);
    SM_free(idx);
    SM_free(counts);
    SM_free(units);
}

TEST(StoreRecords, FunctionCoefficientsOfAFittedRecord) {
    TempDir dir;
    std::string f = dir / "fit.afu";
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
    // Order 1 with the high-pass: q = 2, m = (q + 2) q + 1 = 9 coefficients.
    const int c = 3, n = 4, q = 2, m = 9;
    std::vector<double> v = {120005.5, -3.25, 0.5, 7.0, -120000.0, 2.0, 3.0, 4.0, 9999.75};
    std::vector<float> x, y;
    for (int i = 0; i < c + n; ++i) {
        x.push_back(float(i + 1));
        y.push_back(float(i) * 0.1f);
    }
    x.push_back(float(c + n) + 0.5f);
    y.push_back(10000.0f);
    for (int k = 0; k < m; ++k) {
        int quotient = static_cast<int>(v[k] / 10000.0);
        x.push_back(float(k + 1));
        x.push_back(float(k + 1) + 0.5f);
        y.push_back(float(quotient));
        y.push_back(float(v[k] - 10000.0 * quotient));
    }
    TML_plova_header_s h = Header("fit", 37);
    h.special_words[1] = 1;  // order
    h.special_words[3] = 2;  // high-pass on
    h.special_words[4] = c;
    ASSERT_EQ(TML_AFU_AddRecord(f.c_str(), -1, 1, &h, x.data(), y.data(), int(x.size()), 0, 0, true), 0);
    int order = 0;
    double *a = nullptr, *b = nullptr, *cc = nullptr, d = 0;
    ASSERT_EQ(TML_AFU_ReadFunctionCoefficients(f.c_str(), 1, -1, &order, &a, &b, &cc, &d), 0);
    EXPECT_EQ(order, q);
    std::vector<double> got(a, a + 4);
    got.insert(got.end(), b, b + 2);
    got.insert(got.end(), cc, cc + 2);
    got.push_back(d);
    for (int k = 0; k < m; ++k) EXPECT_NEAR(got[k], v[k], 1e-3) << k;
    SM_free(a);
    SM_free(b);
    SM_free(cc);

    ASSERT_EQ(AddReal(f, "plain"), 0);
    EXPECT_EQ(TML_AFU_ReadFunctionCoefficients(f.c_str(), 2, -1, &order, &a, &b, &cc, &d), TML_PLOVA_NoCoefficients);
    EXPECT_EQ(a, nullptr);
    // A record too short for its stated coefficients.
    TML_plova_header_s s = Header("short", 37);
    s.special_words[1] = 50;
    s.special_words[4] = 2;
    ASSERT_EQ(TML_AFU_AddRecord(f.c_str(), -1, 1, &s, x.data(), y.data(), 10, 0, 0, true), 0);
    EXPECT_EQ(TML_AFU_ReadFunctionCoefficients(f.c_str(), 3, -1, &order, &a, &b, &cc, &d), TML_PLOVA_NoCoefficients);
}

TEST(StoreErrors, CodesHaveMessages) {
    for (int code : {TML_PLOVA_NoFileName, TML_PLOVA_NameExists, TML_PLOVA_NotAfuFile, TML_PLOVA_Damaged,
                     TML_PLOVA_InvalidIndex, TML_PLOVA_NotWritable, TML_PLOVA_InvalidExtrapolation,
                     TML_PLOVA_IdLineTooLong, TML_PLOVA_InvalidReference})
        EXPECT_NE(ERROR_decode(code), nullptr) << code;
    EXPECT_STREQ(ERROR_decode(TML_PLOVA_NotWritable), "The AFU file may not be written.");
    EXPECT_EQ(ERROR_decode(3803599), nullptr);
}

TEST(StoreParts, ExtrapolationPairs) {
    for (int interpolation = 0; interpolation < 4; ++interpolation) {
        EXPECT_TRUE(TML_AFU_IsValidExtrapolation(interpolation, 0));
        EXPECT_EQ(TML_AFU_IsValidExtrapolation(interpolation, 1), interpolation == 2);
        EXPECT_FALSE(TML_AFU_IsValidExtrapolation(interpolation, 2));
    }
}
