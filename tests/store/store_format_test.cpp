// Format versions of AFU stores: new files are written in format 2; files of
// format 1 (tests/data/afu/format1.afu, written by the store before format 2
// existed: records acc, acc1, acc12x, acc+5 and force, acc7 deleted) are
// read and written and stay format 1; a schema or version that does not
// belong to the file's format is refused.
#include <filesystem>
#include <string>

#include "common/fixtures.h"
#include "plova/testing.h"
#include "store_test_util.h"

namespace {

using namespace storetest;

std::string Format(const std::string& file) {
    return plova::testing::QueryText(file, "SELECT value FROM afu_store WHERE key = 'format'");
}

std::string Tables(const std::string& file) {
    return plova::testing::QueryText(
        file, "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_schema ORDER BY name)");
}

std::string CopyOfFormat1(const TempDir& dir) {
    const std::string f = dir / "old.afu";
    fs::copy_file(testsupport::TestDataPath("afu/format1.afu"), f);
    return f;
}

std::string NameAt(const std::string& file, int index) {
    char* name = nullptr;
    EXPECT_EQ(TML_AFU_AskRecordName(file.c_str(), -1, index, &name), 0);
    return Take(name);
}

}  // namespace

TEST(StoreFormat, NewFilesAreFormatTwoWithTheNameNumbers) {
    TempDir dir;
    const std::string f = dir / "new.afu";
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
    EXPECT_EQ(Format(f), "2");
    EXPECT_EQ(Tables(f),
              "afu_name_number afu_name_number_record afu_name_stem afu_record afu_record_name afu_store afu_values");
    ASSERT_EQ(AddReal(f, "a"), 0);
    EXPECT_EQ(NameAt(f, 1), "a");
}

TEST(StoreFormat, AFormatOneFileIsReadAndWrittenAndStaysFormatOne) {
    TempDir dir;
    const std::string f = CopyOfFormat1(dir);
    ASSERT_EQ(Format(f), "1");
    const std::string tables = Tables(f);
    EXPECT_EQ(tables, "afu_record afu_record_name afu_store afu_values");
    EXPECT_EQ(Indexes(f), (std::vector<int> {1, 2, 4, 5, 6}));
    EXPECT_EQ(NameAt(f, 4), "acc12x");
    float *x = nullptr, *y = nullptr;
    int n = 0, format = -1;
    ASSERT_EQ(TML_AFU_ReadData(f.c_str(), 5, -1, &x, &y, &n, &format), 0);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(y[1], -2.5f);
    SM_free(x);
    SM_free(y);

    ASSERT_EQ(AddReal(f, "late"), 0);
    EXPECT_EQ(Indexes(f).back(), 7);
    ASSERT_EQ(TML_AFU_RenameRecord(f.c_str(), -1, "acc30", 7), 0);
    char* valid = nullptr;
    ASSERT_EQ(TML_AFU_AskValidRecordName(f.c_str(), -1, "acc", &valid, nullptr), 0);
    EXPECT_EQ(Take(valid), "acc31");
    ASSERT_EQ(TML_AFU_CopyRecord(f.c_str(), 2, -1, f.c_str(), -1), 0);
    EXPECT_EQ(NameAt(f, 8), "acc31");
    ASSERT_EQ(TML_AFU_DeleteRecord(f.c_str(), 1, -1), 0);

    EXPECT_EQ(Format(f), "1");
    EXPECT_EQ(Tables(f), tables);
    EXPECT_EQ(plova::testing::IntegrityCheck(f), "ok");
}

TEST(StoreFormat, AVersionOrATableThatIsNotTheFormatsIsRefused) {
    struct Case {
        const char* what;
        bool format1;  // start from the format-1 file, else a new one
        const char* sql;
        int status;
    } cases[] = {
        {"an unknown version", false, "UPDATE afu_store SET value = 3 WHERE key = 'format'", TML_PLOVA_NotAfuFile},
        {"version 0", true, "UPDATE afu_store SET value = 0 WHERE key = 'format'", TML_PLOVA_NotAfuFile},
        {"format 1 with the stems table", true, "CREATE TABLE afu_name_stem(stem TEXT PRIMARY KEY)",
         TML_PLOVA_NotAfuFile},
        {"format 1 with the numbers table", true,
         "CREATE TABLE afu_name_number(kind, stem, number, record_index)", TML_PLOVA_NotAfuFile},
        {"format 2 without the numbers table", false, "DROP TABLE afu_name_number", TML_PLOVA_Damaged},
        {"format 2 without the stems table", false, "DROP TABLE afu_name_stem", TML_PLOVA_Damaged},
        {"format 2 with an index of its own on the numbers", false,
         "CREATE INDEX afu_name_number_other ON afu_name_number(number)", TML_PLOVA_NotAfuFile},
        {"format 2 with a trigger on the numbers", false,
         "CREATE TRIGGER t AFTER INSERT ON afu_name_number BEGIN DELETE FROM afu_values; END",
         TML_PLOVA_NotAfuFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string f;
        if (c.format1) {
            f = CopyOfFormat1(dir);
        } else {
            f = dir / "new.afu";
            ASSERT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
            ASSERT_EQ(AddReal(f, "r1"), 0);
        }
        ASSERT_EQ(plova::testing::ExecuteSql(f, c.sql), "");
        int handle = -1;
        EXPECT_EQ(TML_AFU_Open(&handle, f.c_str()), c.status);
        EXPECT_EQ(AddReal(f, "late"), c.status);
        char* name = nullptr;
        EXPECT_EQ(TML_AFU_AskRecordName(f.c_str(), -1, 1, &name), c.status);
        SM_free(name);
    }
}
