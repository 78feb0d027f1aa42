// Damaged and hostile AFU files: a file cut short, content that contradicts
// itself, a schema with objects of its own. Each gives a store status and is
// never read as good data.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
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
        // Without a log, and with an empty one beside the file.
        for (const bool empty_log : {false, true}) {
            SCOPED_TRACE(std::to_string(cut) + (empty_log ? " with an empty log" : ""));
            const std::string copy = dir / "cut.afu";
            fs::copy_file(f, copy, fs::copy_options::overwrite_existing);
            fs::resize_file(copy, cut);
            if (empty_log) std::ofstream(copy + "-wal", std::ios::binary);
            int handle = -1;
            EXPECT_EQ(TML_AFU_Open(&handle, copy.c_str()), TML_PLOVA_Damaged);
            for (int i = 1; i <= 3; ++i) EXPECT_EQ(ReadRecord(copy, i), TML_PLOVA_Damaged);
            EXPECT_EQ(AddReal(copy, "late"), TML_PLOVA_Damaged);
            fs::remove(copy + "-wal");
        }
    }
}

std::uint32_t Be32(const std::string& b, std::size_t at) {
    return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint8_t(b[at + 3]);
}

// A merge of the log that stops for want of room writes the log's first
// page into the file (with the new page count) but not the pages after the
// file's end: the file is shorter than its header says, and the log holds
// the rest. Such a store is sound, by any name that leads to it; without
// its log it is a cut file.
TEST(StoreDamage, AFileShorterThanItsHeaderIsSoundWhileItsLogHoldsTheRest) {
    TempDir dir;
    const std::string f = MakeStore(dir, "merged.afu");
    const std::uintmax_t size = fs::file_size(f);
    // A writer that ends without closing leaves a large record in the log.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int handle = -1;
        if (TML_AFU_Open(&handle, f.c_str()) != 0 || AddReal(f, "logged", 20000, 9.0f, handle) != 0) ::_exit(1);
        ::_exit(0);
    }
    int wstatus = 0;
    ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
    std::string log;
    {
        std::ifstream in(f + "-wal", std::ios::binary);
        log.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t kFrame = 24 + 4096;
    std::size_t first_page_at = 0;
    for (std::size_t at = 32; at + kFrame <= log.size(); at += kFrame)
        if (Be32(log, at) == 1) first_page_at = at + 24;
    ASSERT_NE(first_page_at, 0u);
    {
        std::fstream main(f, std::ios::binary | std::ios::in | std::ios::out);
        main.write(log.data() + first_page_at, 4096);
    }
    ASSERT_EQ(fs::file_size(f), size);
    ASSERT_GT(std::uintmax_t(Be32(log, first_page_at + 28)) * 4096, size);
    const std::string alone = dir / "alone.afu";
    fs::copy_file(f, alone);
    EXPECT_EQ(ReadRecord(alone, 1), TML_PLOVA_Damaged);
    fs::create_symlink(f, dir / "link.afu");
    for (const std::string& name : {dir / "link.afu", f}) {
        SCOPED_TRACE(name);
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(ReadRecord(name, i), 0);
        char* got = nullptr;
        ASSERT_EQ(TML_AFU_AskRecordName(name.c_str(), -1, 4, &got), 0);
        EXPECT_EQ(Take(got), "logged");
    }
    // The reads merged the log at their close; the store is one file again.
    EXPECT_FALSE(fs::exists(f + "-wal"));
    EXPECT_EQ(plova::testing::IntegrityCheck(f), "ok");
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



void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

TEST(StoreFiles, NoStoreCallChangesAnotherProgramsFileOrTheFilesBesideIt) {
    TempDir dir;
    // A text file under an AFU name, with a log and a journal beside it.
    const std::string text = dir / "notes.afu";
    std::string lines;
    for (int i = 0; i < 200; ++i) lines += "line " + std::to_string(i) + " of a text that is no store\n";
    WriteFile(text, lines);
    WriteFile(text + "-wal", lines.substr(0, 5000));
    WriteFile(text + "-journal", lines.substr(100, 3000));
    // Another program's database in write-ahead-log mode, its last commit
    // still in its log (its writer was killed), and a journal beside it.
    const std::string other = dir / "other.afu";
    ASSERT_EQ(plova::testing::ExecuteSql(other, "PRAGMA journal_mode = WAL; CREATE TABLE t(a);"
                                                "INSERT INTO t VALUES (1)"),
              "");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        plova::testing::ExecuteSql(other, "INSERT INTO t VALUES (2); WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL"
                                          " SELECT x + 1 FROM c) SELECT count(*) FROM c");
        ::_exit(0);
    }
    // The log's header and the frame of the one changed page.
    const std::uintmax_t committed = 32 + 24 + 4096;
    for (int i = 0; i < 1000 && !(fs::exists(other + "-wal") && fs::file_size(other + "-wal") >= committed); ++i)
        ::usleep(10000);
    ::usleep(50000);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_GT(fs::file_size(other + "-wal"), 0u);
    WriteFile(other + "-journal", lines.substr(0, 2048));
    const auto before = FileDigests(dir.path.string());
    for (const std::string& f : {text, other}) {
        SCOPED_TRACE(f);
        int handle = -1;
        EXPECT_EQ(TML_AFU_Open(&handle, f.c_str()), TML_PLOVA_NotAfuFile);
        EXPECT_EQ(ReadRecord(f, 1), TML_PLOVA_NotAfuFile);
        EXPECT_EQ(TML_AFU_DeleteRecord(f.c_str(), 1, -1), TML_PLOVA_NotAfuFile);
        EXPECT_EQ(AddReal(f, "late"), TML_PLOVA_NotAfuFile);
        EXPECT_EQ(TML_AFU_RenameRecord(f.c_str(), -1, "renamed", 1), TML_PLOVA_NotAfuFile);
        EXPECT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), TML_PLOVA_FileExists);
        EXPECT_EQ(TML_AFU_CopyRecord(f.c_str(), 1, -1, (dir / "copy.afu").c_str(), -1), TML_PLOVA_NotAfuFile);
        EXPECT_FALSE(fs::exists(dir / "copy.afu"));
        EXPECT_EQ(FileDigests(dir.path.string()), before);
    }
    // The other program still finds its last commit.
    ASSERT_EQ(plova::testing::ExecuteSql(other, "CREATE TABLE seen AS SELECT group_concat(a) AS g FROM t"), "");
    EXPECT_EQ(plova::testing::QueryText(other, "SELECT g FROM seen"), "1,2");
}

// Nested folders of 99 bytes each under `root`, and a last component, for
// an absolute path of `length` bytes whose last component has `last` bytes.
std::string LongPath(const std::string& root, std::size_t length, std::size_t last) {
    std::string p = root;
    while (p.size() + 1 + 99 + 1 + last <= length) {
        p += "/" + std::string(99, 'd');
        fs::create_directories(p);
    }
    const std::size_t rest = length - p.size() - 1 - last;
    if (rest > 0) {
        p += "/" + std::string(rest - 1, 'e');
        fs::create_directories(p);
    }
    return p + "/" + std::string(last - 4, 'f') + ".afu";
}

TEST(StoreFiles, LongPathsAndLongNamesWorkThroughEveryCall) {
    TempDir dir;
    const std::string deep = LongPath(dir.path.string(), 4000, 60);
    ASSERT_EQ(deep.size(), 4000u);
    const std::string wide = dir / (std::string(246, 'w') + ".afu");
    const std::string deep_and_wide = LongPath(dir.path.string() + "/x", 4000, 250);
    ASSERT_EQ(deep_and_wide.size(), 4000u);
    for (const std::string& f : {deep, wide, deep_and_wide}) {
        SCOPED_TRACE(f.size());
        ASSERT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
        EXPECT_EQ(AddReal(f, "a", 3000, 1.0f), 0);
        EXPECT_EQ(AddReal(f, "b", 10), 0);
        EXPECT_EQ(ReadRecord(f, 1), 0);
        EXPECT_EQ(TML_AFU_RenameRecord(f.c_str(), -1, "renamed", 1), 0);
        char* name = nullptr;
        ASSERT_EQ(TML_AFU_AskRecordName(f.c_str(), -1, 1, &name), 0);
        EXPECT_EQ(Take(name), "renamed");
        EXPECT_EQ(TML_AFU_DeleteRecord(f.c_str(), 2, -1), 0);
        // Through a handle, whose log stays while it is open.
        int handle = -1;
        ASSERT_EQ(TML_AFU_Open(&handle, f.c_str()), 0);
        EXPECT_EQ(AddReal(f, "c", 5000, 2.0f, handle), 0);
        EXPECT_EQ(AddReal(f, "d", 10), 0);
        EXPECT_EQ(TML_AFU_Close(handle, f.c_str()), 0);
        EXPECT_EQ(Indexes(f), (std::vector<int> {1, 3, 4}));
        // Two handles, the first closed first: the last close still
        // removes the log and the shared-memory file the first one made.
        int first = -1, second = -1;
        ASSERT_EQ(TML_AFU_Open(&first, f.c_str()), 0);
        ASSERT_EQ(TML_AFU_Open(&second, f.c_str()), 0);
        EXPECT_EQ(AddReal(f, "e", 10, 0.0f, second), 0);
        EXPECT_EQ(TML_AFU_Close(first, f.c_str()), 0);
        EXPECT_EQ(TML_AFU_Close(second, f.c_str()), 0);
        EXPECT_FALSE(fs::exists(f + "-shm"));
        EXPECT_EQ(TML_AFU_DeleteRecord(f.c_str(), 5, -1), 0);
        const std::string target = f.substr(0, f.size() - 4) + "2.afu";
        EXPECT_EQ(TML_AFU_CopyRecord(f.c_str(), 3, -1, target.c_str(), -1), 0);
        EXPECT_EQ(ReadRecord(target, 1), 0);
        // Every log was merged and removed at the last close.
        EXPECT_FALSE(fs::exists(f + "-wal"));
        EXPECT_FALSE(fs::exists(target + "-wal"));
    }
    // A last component the store's derived names cannot follow, and one
    // the system refuses: refused up front, also for a file that is there.
    for (std::size_t last : {std::size_t{252}, std::size_t{256}}) {
        SCOPED_TRACE(last);
        const std::string f = dir / (std::string(last - 4, 'n') + ".afu");
        EXPECT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), TML_PLOVA_PathTooLong);
        int handle = -1;
        EXPECT_EQ(TML_AFU_Open(&handle, f.c_str()), TML_PLOVA_PathTooLong);
        EXPECT_EQ(AddReal(f, "a"), TML_PLOVA_PathTooLong);
        if (last <= 255) {
            fs::copy_file(wide, f);
            EXPECT_EQ(TML_AFU_Open(&handle, f.c_str()), TML_PLOVA_PathTooLong);
            EXPECT_EQ(ReadRecord(f, 1), TML_PLOVA_PathTooLong);
        }
    }
}

}  // namespace
