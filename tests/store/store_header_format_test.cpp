// Record headers in both formats of an AFU store: every field at its
// extremes comes back exactly, a stored header that is damaged is never
// read, files of format 1 keep their headers, journal and page size when
// written, and stores in folders or files that may not be written still read.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <random>

#include "plova/testing.h"
#include "store_test_util.h"

namespace {

using namespace storetest;
using plova::testing::QueryText;

constexpr std::size_t kHeaderBytes = sizeof(TML_plova_header_s);

// The fields of the header by place and kind: every word, every text.
enum class Kind { Int, Float, Text };
struct Field {
    const char* name;
    std::size_t offset;
    std::size_t bytes;  // the whole field (array)
    Kind kind;
    std::size_t element;  // bytes of one element (texts: one text)
};
#define TML_FIELD(member, kind, element) \
    Field { #member, offsetof(TML_plova_header_s, member), \
            sizeof(static_cast<TML_plova_header_s*>(nullptr)->member), kind, element }
const Field kFields[] = {
    TML_FIELD(version, Kind::Int, 4),
    TML_FIELD(load_case, Kind::Int, 4),
    TML_FIELD(coordinate, Kind::Int, 4),
    TML_FIELD(record_index, Kind::Int, 4),
    TML_FIELD(measure_word1, Kind::Int, 4),
    TML_FIELD(function_type, Kind::Int, 4),
    TML_FIELD(response_id, Kind::Int, 4),
    TML_FIELD(response_direction_code, Kind::Int, 4),
    TML_FIELD(reference_id, Kind::Int, 4),
    TML_FIELD(reference_direction_code, Kind::Int, 4),
    TML_FIELD(measure_word2, Kind::Int, 4),
    TML_FIELD(data_type, Kind::Int, 4),
    TML_FIELD(measure_word3, Kind::Int, 4),
    TML_FIELD(measure_word4, Kind::Int, 4),
    TML_FIELD(measure_word5, Kind::Int, 4),
    TML_FIELD(measure_word6, Kind::Int, 4),
    TML_FIELD(spacing, Kind::Int, 4),
    TML_FIELD(point_count, Kind::Int, 4),
    TML_FIELD(measure_word8, Kind::Int, 4),
    TML_FIELD(measure_word7, Kind::Int, 4),
    TML_FIELD(abscissa_group, Kind::Int, 4),
    TML_FIELD(ordinate_group, Kind::Int, 4),
    TML_FIELD(denominator_group, Kind::Int, 4),
    TML_FIELD(z_group, Kind::Int, 4),
    TML_FIELD(abscissa_unit, Kind::Int, 4),
    TML_FIELD(ordinate_unit, Kind::Int, 4),
    TML_FIELD(denominator_unit, Kind::Int, 4),
    TML_FIELD(z_unit, Kind::Int, 4),
    TML_FIELD(special_words, Kind::Int, 4),
    TML_FIELD(interpolation, Kind::Int, 4),
    TML_FIELD(extrapolation, Kind::Int, 4),
    TML_FIELD(store_word51, Kind::Int, 4),
    TML_FIELD(abscissa_start, Kind::Float, 4),
    TML_FIELD(abscissa_increment, Kind::Float, 4),
    TML_FIELD(abscissa_offset, Kind::Float, 4),
    TML_FIELD(z_general, Kind::Float, 4),
    TML_FIELD(z_rpm, Kind::Float, 4),
    TML_FIELD(z_time, Kind::Float, 4),
    TML_FIELD(z_order, Kind::Float, 4),
    TML_FIELD(store_words59, Kind::Int, 4),
    TML_FIELD(ordinate_real_offset, Kind::Float, 4),
    TML_FIELD(ordinate_imaginary_offset, Kind::Float, 4),
    TML_FIELD(ordinate_real_scale, Kind::Float, 4),
    TML_FIELD(ordinate_imaginary_scale, Kind::Float, 4),
    TML_FIELD(damping, Kind::Float, 4),
    TML_FIELD(measure_real1, Kind::Float, 4),
    TML_FIELD(user_values, Kind::Float, 4),
    TML_FIELD(measure_real3, Kind::Float, 4),
    TML_FIELD(measure_real2, Kind::Float, 4),
    TML_FIELD(special_reals, Kind::Float, 4),
    TML_FIELD(abscissa_scale, Kind::Float, 4),
    TML_FIELD(text_fields, Kind::Text, TML_PLOVA_TEXT_FIELD_SIZE),
    TML_FIELD(text_slots, Kind::Text, TML_PLOVA_TEXT_SLOT_SIZE),
    TML_FIELD(legacy.integer_words, Kind::Int, 4),
    TML_FIELD(legacy.real_words, Kind::Float, 4),
};
#undef TML_FIELD

std::uint32_t float_bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// The extreme values of each kind, as the 32 bits of a word.
const std::vector<std::uint32_t>& extremes(Kind kind) {
    static const std::vector<std::uint32_t> ints = {
        static_cast<std::uint32_t>(INT_MIN), static_cast<std::uint32_t>(INT_MAX), 0xffffffffu, 0u, 1u, 0x80u,
        0x01000000u};
    static const std::vector<std::uint32_t> floats = {
        float_bits(-0.0f),     float_bits(INFINITY), float_bits(-INFINITY), float_bits(NAN), 0x7fa00001u,
        0xffc00000u,           1u,                   float_bits(FLT_MIN),   float_bits(FLT_MAX),
        float_bits(-FLT_MAX),  float_bits(1e-30f),   float_bits(-123.456f)};
    return kind == Kind::Float ? floats : ints;
}

// A text of full length: every byte but NUL in turn from `first`, then
// its terminator.
void fill_text(unsigned char* text, std::size_t size, unsigned first) {
    for (std::size_t i = 0; i + 1 < size; ++i) text[i] = static_cast<unsigned char>(1 + (first + i) % 255);
    text[size - 1] = 0;
}

// Every header of the table: each field (each element of it) at each of its
// extremes, all fields at an extreme at once, and headers of random bytes.
std::vector<std::pair<std::string, TML_plova_header_s>> extreme_headers() {
    std::vector<std::pair<std::string, TML_plova_header_s>> out;
    auto blank = [] {
        TML_plova_header_s h;
        std::memset(&h, 0, sizeof h);
        return h;
    };
    for (const Field& f : kFields) {
        if (f.kind == Kind::Text) {
            for (std::size_t at = 0; at < f.bytes; at += f.element) {
                TML_plova_header_s h = blank();
                auto* bytes = reinterpret_cast<unsigned char*>(&h) + f.offset + at;
                fill_text(bytes, f.element, static_cast<unsigned>(at));
                out.emplace_back(std::string(f.name) + "[" + std::to_string(at / f.element) + "] full", h);
            }
            continue;
        }
        for (std::uint32_t v : extremes(f.kind)) {
            TML_plova_header_s h = blank();
            for (std::size_t at = 0; at < f.bytes; at += 4)
                std::memcpy(reinterpret_cast<unsigned char*>(&h) + f.offset + at, &v, 4);
            char value[16];
            std::snprintf(value, sizeof value, "%08x", v);
            out.emplace_back(std::string(f.name) + " = " + value, h);
        }
    }
    for (std::size_t k = 0; k < 4; ++k) {
        TML_plova_header_s h = blank();
        for (const Field& f : kFields) {
            auto* bytes = reinterpret_cast<unsigned char*>(&h) + f.offset;
            if (f.kind == Kind::Text) {
                for (std::size_t at = 0; at < f.bytes; at += f.element) fill_text(bytes + at, f.element, unsigned(k));
            } else {
                const auto& values = extremes(f.kind);
                for (std::size_t at = 0; at < f.bytes; at += 4)
                    std::memcpy(bytes + at, &values[(k + at / 4) % values.size()], 4);
            }
        }
        out.emplace_back("every field at an extreme, " + std::to_string(k), h);
    }
    std::mt19937 random(20261228);
    for (int k = 0; k < 64; ++k) {
        TML_plova_header_s h = blank();
        auto* bytes = reinterpret_cast<unsigned char*>(&h);
        // Sparse and dense: zero runs of every length between the bytes.
        const unsigned density = 1 + static_cast<unsigned>(k) % 8;
        for (std::size_t i = 0; i < kHeaderBytes; ++i)
            if (random() % density == 0) bytes[i] = static_cast<unsigned char>(random());
        out.emplace_back("random bytes " + std::to_string(k), h);
    }
    TML_plova_header_s ones;
    std::memset(&ones, 0xff, sizeof ones);
    out.emplace_back("every byte 0xff", ones);
    out.emplace_back("every byte 0", blank());
    return out;
}

bool same_bytes(const TML_plova_header_s& a, const TML_plova_header_s& b) {
    return std::memcmp(&a, &b, kHeaderBytes) == 0;
}

TEST(StoreHeaderEncoding, EveryFieldAtItsExtremesComesBackExactly) {
    for (const auto& [what, h] : extreme_headers()) {
        SCOPED_TRACE(what);
        for (int format : {1, 2}) {
            const std::string blob = plova::testing::EncodeHeader(format, h);
            TML_plova_header_s back;
            std::memset(&back, 0x5a, sizeof back);
            ASSERT_EQ(plova::testing::DecodeHeader(format, blob.data(), blob.size(), &back), 0) << format;
            EXPECT_TRUE(same_bytes(back, h)) << format;
            if (format == 1) {
                EXPECT_EQ(blob.size(), kHeaderBytes);
            }
        }
    }
    // An empty header takes a few bytes in the compact form.
    TML_plova_header_s empty;
    TML_AFU_InitializePlovaHeader(&empty);
    EXPECT_LE(plova::testing::EncodeHeader(2, empty).size(), 64u);
}

TEST(StoreHeaderEncoding, ADamagedBlobIsDamagedNeverRead) {
    TML_plova_header_s h = Header("acc_1");
    h.response_id = 77;
    const std::string good = plova::testing::EncodeHeader(2, h);
    const std::string raw = plova::testing::EncodeHeader(1, h);
    struct Case {
        const char* what;
        int format;
        std::string blob;
    } cases[] = {
        {"empty", 2, ""},
        {"the tag only", 2, good.substr(0, 1)},
        {"another tag", 2, "\x03" + good.substr(1)},
        {"cut inside a literal run", 2, "\x02\x7f" + std::string(10, 'a')},
        {"one run short", 2, good.substr(0, good.size() - 1)},
        {"a run past the header's end", 2, good + "\x80"},
        {"a literal past the header's end", 2, good + std::string("\x00\x41", 2)},
        {"zero runs only, one byte short", 2, "\x02" + std::string(kHeaderBytes / 128, '\xff') +
                                                   std::string(1, static_cast<char>(0x80 + kHeaderBytes % 128 - 2))},
        {"zero runs only, one byte over", 2, "\x02" + std::string(kHeaderBytes / 128, '\xff') +
                                                  std::string(1, static_cast<char>(0x80 + kHeaderBytes % 128))},
        {"the structure's bytes in a file of the compact form", 2, raw},
        {"format 1, one byte short", 1, raw.substr(1)},
        {"format 1, one byte over", 1, raw + "x"},
        {"format 1, the compact form", 1, good},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TML_plova_header_s back;
        std::memset(&back, 0x5a, sizeof back);
        EXPECT_EQ(plova::testing::DecodeHeader(c.format, c.blob.data(), c.blob.size(), &back), TML_PLOVA_Damaged);
    }
    TML_plova_header_s back;
    EXPECT_EQ(plova::testing::DecodeHeader(2, nullptr, 0, &back), TML_PLOVA_Damaged);
    // Zero runs only, exactly the header: a blank header.
    const std::string zeros = "\x02" + std::string(kHeaderBytes / 128, '\xff') +
                              std::string(1, static_cast<char>(0x80 + kHeaderBytes % 128 - 1));
    ASSERT_EQ(plova::testing::DecodeHeader(2, zeros.data(), zeros.size(), &back), 0);
    TML_plova_header_s blank;
    std::memset(&blank, 0, sizeof blank);
    EXPECT_TRUE(same_bytes(back, blank));
}

// A store of format 1 as the builds before format 2 made it.
void MakeFormatOneStore(const std::string& file) {
    const std::string sql =
        "PRAGMA page_size = 16384; BEGIN IMMEDIATE; PRAGMA application_id = " + std::to_string(0x41465553) +
        ";"
        "CREATE TABLE afu_store(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
        "INSERT INTO afu_store(key, value) VALUES('format', 1), ('highest_index', 0);"
        "CREATE TABLE afu_record(record_index INTEGER PRIMARY KEY, name TEXT NOT NULL, time_stamp TEXT NOT NULL,"
        " point_count INTEGER NOT NULL, data_format INTEGER NOT NULL, even INTEGER NOT NULL, header BLOB NOT NULL);"
        "CREATE INDEX afu_record_name ON afu_record(name, record_index);"
        "CREATE TABLE afu_values(record_index INTEGER PRIMARY KEY, x BLOB, y BLOB NOT NULL); COMMIT;";
    ASSERT_EQ(plova::testing::ExecuteSql(file, sql), "");
}

std::string Hex(const void* data, std::size_t bytes) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes; ++i) {
        const unsigned char c = static_cast<const unsigned char*>(data)[i];
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
    return out;
}

// Headers written through the store come back as the write gave them, in
// both formats; each file keeps its format, journal and page size.
TEST(StoreFormats, HeadersThroughTheStoreComeBackExactlyAndFilesKeepTheirFormat) {
    struct Case {
        int format;
        const char* journal;
        const char* page_size;
    } cases[] = {{1, "delete", "16384"}, {2, "wal", "4096"}};
    const auto headers = extreme_headers();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        TempDir dir;
        const std::string f = dir / "formats.afu";
        if (c.format == 1) MakeFormatOneStore(f);
        else ASSERT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
        int handle = -1;
        ASSERT_EQ(TML_AFU_Open(&handle, f.c_str()), 0);
        const std::vector<float> x = Ramp(3), y = Ramp(3, 1);
        std::vector<TML_plova_header_s> written;
        for (std::size_t k = 0; k < headers.size(); k += 7) {
            TML_plova_header_s h = headers[k].second;
            ASSERT_EQ(TML_AFU_AddRecord(f.c_str(), handle, 1, &h, x.data(), y.data(), 3, 0, 0, false), 0)
                << headers[k].first;
            written.push_back(h);
        }
        // A save and a rename write the header again.
        TML_plova_header_s saved = headers[3].second;
        ASSERT_EQ(TML_AFU_SaveRecord(f.c_str(), 2, handle, 0, &saved, x.data(), y.data(), 3, 0, 0, false), 0);
        written[1] = saved;
        ASSERT_EQ(TML_AFU_RenameRecord(f.c_str(), handle, "renamed", 1), 0);
        ASSERT_EQ(TML_AFU_ReadHeader(f.c_str(), 1, handle, &written[0]), 0);
        EXPECT_STREQ(written[0].text_slots[TML_PLOVA_SLOT_RECORD_NAME], "renamed");
        ASSERT_EQ(TML_AFU_Close(handle, f.c_str()), 0);
        for (std::size_t i = 0; i < written.size(); ++i) {
            SCOPED_TRACE(i);
            TML_plova_header_s back;
            ASSERT_EQ(TML_AFU_ReadHeader(f.c_str(), static_cast<int>(i + 1), -1, &back), 0);
            EXPECT_TRUE(same_bytes(back, written[i]));
            const std::string stored =
                QueryText(f, "SELECT hex(header) FROM afu_record WHERE record_index = " + std::to_string(i + 1));
            if (c.format == 1) {
                EXPECT_EQ(stored, Hex(&written[i], kHeaderBytes));
            }
        }
        EXPECT_EQ(QueryText(f, "SELECT value FROM afu_store WHERE key = 'format'"), std::to_string(c.format));
        EXPECT_EQ(QueryText(f, "PRAGMA journal_mode"), c.journal);
        EXPECT_EQ(QueryText(f, "PRAGMA page_size"), c.page_size);
        EXPECT_EQ(plova::testing::IntegrityCheck(f), "ok");
        // A closed store is one file.
        EXPECT_FALSE(fs::exists(f + "-wal"));
        EXPECT_FALSE(fs::exists(f + "-journal"));
    }
}

TEST(StoreFormats, AFormatOneStoreOfRecordsFromBeforeReadsAndCopiesIntoANewStore) {
    TempDir dir;
    const std::string old_store = dir / "old.afu";
    MakeFormatOneStore(old_store);
    TML_plova_header_s h = Header("old_1");
    h.point_count = 2;
    h.record_index = 1;
    h.response_id = -5;
    std::strcpy(h.text_slots[TML_PLOVA_SLOT_ID_LINE1], "written before format 2");
    const float x[] = {1.0f, 2.0f}, y[] = {-0.0f, INFINITY};
    ASSERT_EQ(plova::testing::ExecuteSql(
                  old_store,
                  "INSERT INTO afu_record VALUES(1, 'old_1', '28-Dec-2026 01:00:00', 2, 0, 0, X'" +
                      Hex(&h, kHeaderBytes) + "'); INSERT INTO afu_values VALUES(1, X'" + Hex(x, sizeof x) + "', X'" +
                      Hex(y, sizeof y) + "'); UPDATE afu_store SET value = 1 WHERE key = 'highest_index'"),
              "");
    TML_plova_header_s back;
    ASSERT_EQ(TML_AFU_ReadHeader(old_store.c_str(), 1, -1, &back), 0);
    EXPECT_TRUE(same_bytes(back, h));
    const std::string new_store = dir / "new.afu";
    ASSERT_EQ(TML_AFU_CopyRecord(old_store.c_str(), 1, -1, new_store.c_str(), -1), 0);
    EXPECT_EQ(QueryText(new_store, "SELECT value FROM afu_store WHERE key = 'format'"), "2");
    TML_plova_header_s copied;
    ASSERT_EQ(TML_AFU_ReadHeader(new_store.c_str(), 1, -1, &copied), 0);
    EXPECT_EQ(std::memcmp(copied.text_slots, h.text_slots, sizeof h.text_slots), 0);
    EXPECT_EQ(copied.response_id, -5);
    float *rx = nullptr, *ry = nullptr;
    int n = 0, format = 0;
    ASSERT_EQ(TML_AFU_ReadData(new_store.c_str(), 1, -1, &rx, &ry, &n, &format), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(std::memcmp(ry, y, sizeof y), 0);
    SM_free(rx);
    SM_free(ry);
    // A format the build does not know is no store for it.
    ASSERT_EQ(plova::testing::ExecuteSql(old_store, "UPDATE afu_store SET value = 3 WHERE key = 'format'"), "");
    EXPECT_EQ(TML_AFU_ReadHeader(old_store.c_str(), 1, -1, &back), TML_PLOVA_NotAfuFile);
}

// Runs `body` in a child process that may not write what its owner may (a
// user without rights when the tests run as the superuser); its exit status
// is the number of failed checks.
int RunAsAnotherUser(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(250);
        ::_exit(std::min(body(), 249));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// A folder for checks run as another user: not under the build tree, which
// that user may not enter when the clone lies in a private folder.
struct AnotherUsersTempDir : testsupport::TempDir {
    AnotherUsersTempDir() : testsupport::TempDir("store-another-user", testsupport::Reach::AnyUser) {}
};

TEST(StoreFormats, AnotherUserEntersItsFolderWhereverTheTestsRun) {
    // The tests' own folder inside a folder only its owner may enter, as in
    // a clone made under mktemp -d.
    TempDir outer;
    const std::string private_folder = outer / "private";
    fs::create_directories(private_folder + "/test-tmp");
    ::chmod(private_folder.c_str(), 0700);
    struct Restore {
        std::string folder;
        const char* old = std::getenv("TML_TEST_TMP");
        std::string saved = old ? old : "";
        ~Restore() {
            ::chmod(folder.c_str(), 0755);
            if (old) ::setenv("TML_TEST_TMP", saved.c_str(), 1);
            else ::unsetenv("TML_TEST_TMP");
        }
    } restore{private_folder};
    ::setenv("TML_TEST_TMP", (private_folder + "/test-tmp").c_str(), 1);
    AnotherUsersTempDir dir;
    if (!dir.unreachable.empty()) GTEST_SKIP() << "no folder that another user may enter: " << dir.unreachable;
    const std::string f = dir / "seen";
    std::ofstream(f) << "x";
    EXPECT_EQ(RunAsAnotherUser([&] { return ::access(f.c_str(), R_OK) == 0 ? 0 : 1; }), 0) << f;
}

// What a reader checks in a store it may only read; the number of failures.
// Writes are refused as not writable, or (`any_refusal`) with some status.
int ReadOnlyChecks(const std::string& f, bool any_refusal) {
    int failures = 0;
    auto check = [&](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "%s: %s\n", f.c_str(), what);
            ++failures;
        }
    };
    int handle = -1;
    check(TML_AFU_Open(&handle, f.c_str()) == 0, "open");
    for (int h : {handle, -1}) {
        TML_plova_header_s back;
        TML_AFU_InitializePlovaHeader(&back);
        check(TML_AFU_ReadHeader(f.c_str(), 2, h, &back) == 0, "read header");
        check(std::strcmp(back.text_slots[TML_PLOVA_SLOT_RECORD_NAME], "r1") == 0, "name");
        float *x = nullptr, *y = nullptr;
        int n = 0, format = 0;
        check(TML_AFU_ReadData(f.c_str(), 2, h, &x, &y, &n, &format) == 0 && n == 40 && y && y[5] == 6.0f,
              "read data");
        SM_free(x);
        SM_free(y);
    }
    check(Indexes(f) == std::vector<int>({1, 2}), "indexes");
    auto refused = [&](int status) { return any_refusal ? status != 0 : status == TML_PLOVA_NotWritable; };
    check(refused(AddReal(f, "late", 4, 0.0f, handle)), "add through the handle refused");
    check(refused(AddReal(f, "late")), "add refused");
    if (handle >= 0) check(TML_AFU_Close(handle, f.c_str()) == 0, "close");
    return failures;
}

TEST(StoreFormats, StoresInFoldersAndFilesThatMayNotBeWrittenStillRead) {
    struct Case {
        const char* what;
        int format;
        bool folder_read_only;
    } cases[] = {
        {"format 2 in a read-only folder", 2, true},
        {"format 2, a read-only file", 2, false},
        {"format 1 in a read-only folder", 1, true},
        {"format 1, a read-only file", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnotherUsersTempDir dir;
        if (!dir.unreachable.empty()) GTEST_SKIP() << "no folder that another user may enter: " << dir.unreachable;
        const std::string folder = dir / "place";
        fs::create_directories(folder);
        const std::string f = folder + "/ro.afu";
        if (c.format == 1) MakeFormatOneStore(f);
        else ASSERT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
        ASSERT_EQ(AddReal(f, "r0", 40), 0);
        ASSERT_EQ(AddReal(f, "r1", 40, 1.0f), 0);
        if (c.folder_read_only) {
            ::chmod(f.c_str(), 0644);
            ::chmod(folder.c_str(), 0555);
        } else {
            ::chmod(f.c_str(), 0444);
            ::chmod(folder.c_str(), 0777);
        }
        EXPECT_EQ(RunAsAnotherUser([&] { return ReadOnlyChecks(f, false); }), 0);
        ::chmod(folder.c_str(), 0755);
        ::chmod(f.c_str(), 0644);
        // The owner's store is as it was and may be written again.
        EXPECT_EQ(plova::testing::IntegrityCheck(f), "ok");
        EXPECT_EQ(AddReal(f, "after"), 0);
        EXPECT_EQ(Indexes(f), (std::vector<int>{1, 2, 3}));
    }
}

// A process that may not grow files (as on a full disk) cannot make the
// shared-memory file of a format-2 store; it still reads the store.
TEST(StoreFormats, AStoreReadsWhereFilesMayNotGrow) {
    TempDir dir;
    const std::string f = dir / "limited.afu";
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
    ASSERT_EQ(AddReal(f, "r0", 40), 0);
    ASSERT_EQ(AddReal(f, "r1", 40, 1.0f), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(std::min(ReadOnlyChecks(f, true), 249));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(plova::testing::IntegrityCheck(f), "ok");
    EXPECT_EQ(Indexes(f), (std::vector<int>{1, 2}));
}

}  // namespace
