// Damaged and hostile AFU files: a file cut short, content that contradicts
// itself, a schema with objects of its own. Each gives a store status and is
// never read as good data.
#include <cstddef>
#include <filesystem>
#include <string>

#include "plova/testing.h"
#include "store_test_util.h"

namespace {

namespace fs = std::filesystem;
using namespace storetest;

int ReadRecord(const std::string& file, int index) {
    float *x = nullptr, *y = nullptr;
    int n = 0, format = 0;
    const int status = TML_AFU_ReadData(file.c_str(), index, -1, &x, &y, &n, &format);
    SM_free(x);
    SM_free(y);
    if (status) return status;
    TML_plova_header_s h;
    return TML_AFU_ReadHeader(file.c_str(), index, -1, &h);
}

// A store of three records whose values fill several pages.
std::string MakeStore(const TempDir& dir, const std::string& name) {
    const std::string f = dir / name;
    EXPECT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(AddReal(f, "r" + std::to_string(i), 3000, float(i)), 0);
    return f;
}

TEST(StoreDamage, ACutFileIsDamagedAtEveryPageBoundaryAndInsideTheLastPage) {
    TempDir dir;
    const std::string f = MakeStore(dir, "whole.afu");
    const auto size = fs::file_size(f);
    const std::uintmax_t kPage = std::stoul(plova::testing::QueryText(f, "PRAGMA page_size"));
    ASSERT_EQ(size % kPage, 0u);
    ASSERT_GE(size / kPage, 3u);
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(ReadRecord(f, i), 0);
    std::vector<std::uintmax_t> cuts;
    for (std::uintmax_t p = 1; p < size / kPage; ++p) cuts.push_back(p * kPage);
    for (std::uintmax_t inside : {std::uintmax_t{1}, std::uintmax_t{3823}, kPage - 1}) cuts.push_back(size - inside);
    for (const std::uintmax_t cut : cuts) {
        SCOPED_TRACE(cut);
        const std::string copy = dir / "cut.afu";
        fs::copy_file(f, copy, fs::copy_options::overwrite_existing);
        fs::resize_file(copy, cut);
        int handle = -1;
        EXPECT_EQ(TML_AFU_Open(&handle, copy.c_str()), TML_PLOVA_Damaged);
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(ReadRecord(copy, i), TML_PLOVA_Damaged);
        EXPECT_EQ(AddReal(copy, "late"), TML_PLOVA_Damaged);
    }
}

// A header blob as an SQL literal.
std::string BlobLiteral(const std::string& bytes) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out = "X'";
    for (const unsigned char c : bytes) {
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
    return out + "'";
}

TEST(StoreDamage, ContentThatContradictsItselfIsDamaged) {
    // The stored header of record 1 ("r0", 3000 points) with another count.
    TML_plova_header_s other_count = Header("r0");
    other_count.point_count = 5;
    const std::string other_count_blob = BlobLiteral(plova::testing::EncodeHeader(2, other_count));
    struct Case {
        const char* what;
        std::string sql;
        bool reads_fail;  // reading record 1 fails (else adding fails)
    } cases[] = {
        {"no highest-index row", "DELETE FROM afu_store WHERE key = 'highest_index'", false},
        {"a highest index that is no number", "UPDATE afu_store SET value = 'x' WHERE key = 'highest_index'",
         false},
        {"an uneven record without abscissas", "UPDATE afu_values SET x = NULL WHERE record_index = 1", true},
        {"a header whose point count is not the stored one",
         "UPDATE afu_record SET header = " + other_count_blob + " WHERE record_index = 1", true},
        {"a header cut short", "UPDATE afu_record SET header = substr(header, 1, length(header) - 1)"
                               " WHERE record_index = 1", true},
        {"a header with bytes past its end",
         "UPDATE afu_record SET header = header || X'00' WHERE record_index = 1", true},
        {"a header of the structure's bytes in a file of the compact form",
         "UPDATE afu_record SET header = zeroblob(" + std::to_string(sizeof(TML_plova_header_s)) +
             ") WHERE record_index = 1",
         true},
        {"an empty header", "UPDATE afu_record SET header = X'' WHERE record_index = 1", true},
        {"a header that is text", "UPDATE afu_record SET header = 'r0' WHERE record_index = 1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string f = MakeStore(dir, "content.afu");
        ASSERT_EQ(plova::testing::ExecuteSql(f, c.sql), "");
        if (c.reads_fail) {
            EXPECT_EQ(ReadRecord(f, 1), TML_PLOVA_Damaged);
            EXPECT_EQ(ReadRecord(f, 2), 0);
        } else {
            EXPECT_EQ(AddReal(f, "late"), TML_PLOVA_Damaged);
            int count = 0, *indexes = nullptr, highest = 0;
            EXPECT_EQ(TML_AFU_GetRecordIndexes(f.c_str(), -1, &count, &indexes, &highest), TML_PLOVA_Damaged);
            SM_free(indexes);
            EXPECT_EQ(ReadRecord(f, 3), 0);  // the records stay readable
        }
    }
}

TEST(StoreDamage, ASchemaWithObjectsOfItsOwnIsNoStore) {
    const char* const objects[] = {
        "CREATE TRIGGER t AFTER INSERT ON afu_record BEGIN DELETE FROM afu_values; END",
        "CREATE VIEW v AS SELECT name FROM afu_record",
        "CREATE TABLE other(a)",
        "CREATE INDEX extra ON afu_values(y)",
    };
    for (const char* sql : objects) {
        SCOPED_TRACE(sql);
        TempDir dir;
        const std::string f = MakeStore(dir, "hostile.afu");
        ASSERT_EQ(plova::testing::ExecuteSql(f, sql), "");
        int handle = -1;
        EXPECT_EQ(TML_AFU_Open(&handle, f.c_str()), TML_PLOVA_NotAfuFile);
        EXPECT_EQ(AddReal(f, "late"), TML_PLOVA_NotAfuFile);
        EXPECT_EQ(ReadRecord(f, 1), TML_PLOVA_NotAfuFile);
        // Nothing of the file's own ran: its values are all there.
        ASSERT_EQ(plova::testing::ExecuteSql(f, "DROP TRIGGER IF EXISTS t; DROP VIEW IF EXISTS v;"
                                                "DROP TABLE IF EXISTS other; DROP INDEX IF EXISTS extra"),
                  "");
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(ReadRecord(f, i), 0);
    }
}

TEST(StoreFiles, PathsUpToTheLimitWorkAndLongerOnesAreRefusedUpFront) {
    TempDir dir;
    // Nested folders to reach an absolute path of a given length.
    auto path_of_length = [&](std::size_t length) {
        std::string p = dir.path.string();
        while (p.size() + 1 + 100 + 4 < length) {
            p += "/" + std::string(99, 'd');
            fs::create_directories(p);
        }
        const std::size_t rest = length - p.size() - 1 - 4;
        return p + "/" + std::string(rest, 'f') + ".afu";
    };
    const std::string fits = path_of_length(TML_PLOVA_MAX_PATH);
    ASSERT_EQ(fits.size(), static_cast<std::size_t>(TML_PLOVA_MAX_PATH));
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(fits.c_str()), 0);
    EXPECT_EQ(AddReal(fits, "r"), 0);
    EXPECT_EQ(ReadRecord(fits, 1), 0);
    for (std::size_t length : {std::size_t{TML_PLOVA_MAX_PATH + 1}, std::size_t{4095}}) {
        SCOPED_TRACE(length);
        const std::string too_long = path_of_length(length);
        EXPECT_EQ(TML_AFU_CreateEmptyAfu(too_long.c_str()), TML_PLOVA_PathTooLong);
        EXPECT_FALSE(fs::exists(too_long));
        int handle = -1;
        EXPECT_EQ(TML_AFU_Open(&handle, too_long.c_str()), TML_PLOVA_PathTooLong);
        // A file that is there: refused before SQLite sees the name.
        fs::copy_file(fits, too_long);
        EXPECT_EQ(TML_AFU_Open(&handle, too_long.c_str()), TML_PLOVA_PathTooLong);
    }
}

}  // namespace
