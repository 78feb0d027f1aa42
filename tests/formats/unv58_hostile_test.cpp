// Truncated, damaged and hostile universal files through the whole import
// road (reader, header and value mapping, store): each gives a status or
// records that hold what their headers say, never a fault. The inputs kept
// from fuzzing the mapping (tests/data/fuzz/unv58, replayed by
// scripts/run-fuzzers too) are replayed here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tmlutil/tml_error_codes.h"
#include "unv58_test_support.h"

using namespace Velk::CaeFem;
using unv58_test::Scratch;

namespace {

// Gives the regular files directly in `dir`, sorted because directory_iterator promises no order.
// A missing directory gives an empty list instead of the exception the iterator would throw, so
// callers must assert that the list isn't empty, or their loops would pass without testing
// anything.
std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
    std::vector<std::string> files;
    if (std::filesystem::is_directory(dir))
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.is_regular_file()) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

const std::filesystem::path kKept = std::filesystem::path(TML_TEST_DATA_DIR) / "fuzz" / "unv58";
const std::filesystem::path kSeeds = std::filesystem::path(TML_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "corpus" / "unv58";

// Every record of the AFU file holds the values its header announces.
void ExpectSoundStore(const std::string& afu, const std::string& what) {
    int count = 0;
    int* indexes = nullptr;
    // No indexes means nothing to check: ImportBytes removes the AFU file before each import, and
    // a rejected input need not store a record.
    if (TML_AFU_GetRecordIndexes(afu.c_str(), -1, &count, &indexes, nullptr) != 0) return;
    // Owned from here on, since a failing ASSERT in the loop returns from this function early.
    Velk::Memory::ScopedSMArray<int> owned(indexes);
    for (int i = 0; i < count; ++i) {
        TML_plova_header_s h;
        TML_AFU_InitializePlovaHeader(&h);
        ASSERT_EQ(TML_AFU_ReadHeader(afu.c_str(), indexes[i], -1, &h), 0) << what;
        float* x = nullptr;
        float* y = nullptr;
        int points = 0, format = 0;
        ASSERT_EQ(TML_AFU_ReadData(afu.c_str(), indexes[i], -1, &x, &y, &points, &format), 0) << what;
        Velk::Memory::ScopedSMArray<float> ox(x), oy(y);
        // The header and the data come from separate calls, so these two checks catch a record
        // whose stored values disagree with its own header in count or format.
        EXPECT_EQ(points, h.point_count) << what;
        EXPECT_EQ(format, unv58_test::DataFormatOf(h.data_type)) << what;
    }
}

// Reads `bytes` as a universal file and maps its records (the reader's
// status is 0 exactly when it gave a model); with `store`, writes them into
// an AFU file too.
void ImportBytes(const Scratch& dir, const std::string& bytes, const std::string& what, bool store = true) {
    // Each call on the same Scratch reuses these two paths, so inputs must run one after the
    // other.
    const std::string unv = dir.File("input.unv");
    const std::string afu = dir.File("input.afu");
    wrena_test::WriteFile(unv, bytes);
    {
        // The block ends the lifetime of the reader and its model before the store step goes
        // through the same path again.
        UnvReader reader(unv.c_str());
        std::unique_ptr<IUnvModel> model(UnvModelFactory::Get(reader));
        ASSERT_EQ(model != nullptr, reader.Status() == 0) << what;
        // Only done without `store`. The mapped result is dropped, because any status is
        // acceptable for a damaged record as long as the call returns.
        if (!store && model)
            for (const auto* r : model->DS58Records()) (void)unv58_test::Import(*model, *r);
    }
    if (!store) return;
    // Records left by the previous input would otherwise be checked as if they came from this one.
    std::filesystem::remove(afu);
    // The outcome isn't checked here, as a damaged input may well be refused; ExpectSoundStore
    // judges whatever was stored.
    unv58_test::ImportIntoAfu(unv, afu);
    ExpectSoundStore(afu, what);
}

// A file of this system's own making: three records and their companions.
std::string ExportedFile(const Scratch& dir) {
    const std::string afu = dir.File("source.afu");
    TML_plova_header_s h = unv58_test::NewHeader("even");
    h.abscissa_group.data_type = 17;
    h.ordinate_group.data_type = 12;
    // Start and increment agree with the abscissas given below: 0 + 3 * 0.5 = 1.5 for the last of
    // the four points.
    h.abscissa_start = 0.0f;
    h.abscissa_increment = 0.5f;
    unv58_test::AddRecord(afu, h, {0, 0.5f, 1, 1.5f}, {1, -1, 2, -2}, 0);
    h = unv58_test::NewHeader("complex");
    h.data_type = 6;
    h.spacing = 0;
    // Two abscissas with four ordinates, so each point takes two values; the third record is laid
    // out the same way.
    unv58_test::AddRecord(afu, h, {1, 2}, {1, 2, 3, 4}, 1);
    h = unv58_test::NewHeader("phase");
    h.data_type = 7;
    unv58_test::AddRecord(afu, h, {0, 1}, {1, 45, 2, -90}, 2);
    const std::string unv = dir.File("source.unv");
    // EXPECT rather than ASSERT, which can't be used in a function that returns a value.
    EXPECT_EQ(TML_AFU_UNV58_export_records({{1, afu}, {2, afu}, {3, afu}}, unv.c_str()), 0);
    return wrena_test::ReadFile(unv);
}

TEST(Unv58Hostile, TruncatedFilesGiveAStatusAndNoFault) {
    Scratch dir;
    std::vector<std::pair<std::string, std::string>> sources = {{"exported", ExportedFile(dir)}};
    const auto seeds = FilesIn(kSeeds);
    ASSERT_FALSE(seeds.empty()) << "no seed corpus at " << kSeeds;
    for (const std::string& seed : seeds) sources.push_back({seed, wrena_test::ReadFile(seed)});
    sources.push_back({"binary8byte.uff", wrena_test::ReadFile(unv58_test::UffFixture("binary8byte.uff"))});
    for (const auto& [name, bytes] : sources) {
        ASSERT_FALSE(bytes.empty()) << name;
        // Every cut in the first lines and through the values, then every 29th byte.
        for (std::size_t cut = 0; cut < bytes.size(); cut += cut < 700 ? 7 : 29)
            ImportBytes(dir, bytes.substr(0, cut), name + " cut at " + std::to_string(cut));
    }
}

TEST(Unv58Hostile, DamagedBytesGiveAStatusAndNoFault) {
    Scratch dir;
    const std::string bytes = ExportedFile(dir);
    const char replacements[] = {'9', '-', 'x', '\0', '\n', ' ', '\xff'};
    // One byte is replaced at a time and the length stays the same. Each position gets seven
    // imports, with `store` false so that they stop after the mapping. A replacement may equal the
    // byte already there; the expectation holds for that unchanged file too.
    for (std::size_t at = 0; at < bytes.size(); at += 11) {
        for (char c : replacements) {
            std::string damaged = bytes;
            damaged[at] = c;
            // The byte is named by its number because NUL and newline would garble the message;
            // '\xff' shows as -1 where char is signed.
            ImportBytes(dir, damaged, "byte " + std::to_string(at) + " -> " + std::to_string(int(c)), false);
        }
    }
}

TEST(Unv58Hostile, HandMadeInputsGiveTheirStatuses) {
    // Returns one entry per record, or none if the file gave no model. The size assertions after
    // each call therefore have to come before any use of element 0.
    auto import_one = [](const std::string& name) {
        auto read = wrena_test::ReadUnv((kKept / name).string());
        EXPECT_TRUE(read.model) << name << ": " << read.message;
        std::vector<unv58_test::Imported> out;
        if (read.model)
            for (const auto* r : read.model->DS58Records()) out.push_back(unv58_test::Import(*read.model, *r));
        return out;
    };
    auto huge = import_one("crafted_huge_point_count");
    ASSERT_EQ(huge.size(), 1u);
    EXPECT_EQ(huge[0].header_status, 0);
    // Header and values have separate statuses: this header maps, and only the values are refused.
    EXPECT_EQ(huge[0].values_status, TML_ERR_UnvImportRecordDataError);

    auto broken = import_one("crafted_zero_factors");
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_EQ(broken[0].header_status, TML_ERR_FailToReadRecordHeaderFromUnvFile);
    // With a header that fails, the values report the general read failure, not the record data
    // error seen above.
    EXPECT_EQ(broken[0].values_status, TML_ERR_FailToReadRecordDataFromUnvFile);

    auto exponents = import_one("crafted_unknown_code_exponents");
    ASSERT_EQ(exponents.size(), 1u);
    EXPECT_EQ(exponents[0].header_status, TML_ERR_FailToReadRecordHeaderFromUnvFile);

    auto short_values = import_one("crafted_companion_short_values");
    ASSERT_EQ(short_values.size(), 1u);
    // The companion itself is accepted, so the error below belongs to the values alone.
    EXPECT_EQ(short_values[0].companion_status, 0);
    EXPECT_EQ(short_values[0].values_status, TML_ERR_UnvImportRecordDataError);

    auto texts = import_one("crafted_texts");
    ASSERT_EQ(texts.size(), 1u);
    ASSERT_EQ(texts[0].header_status, 0);
    const TML_plova_header_s& h = texts[0].header;
    // A text that fills all 80 characters is kept whole.
    EXPECT_EQ(std::string(h.text_slots[0]), std::string(80, 'x'));
    EXPECT_STREQ(h.text_slots[1], "");
    EXPECT_STREQ(h.text_slots[2], "none of these");
    // 80 Latin-1 characters are 160 bytes of UTF-8: 40 of them fit.
    std::string a_tilde;
    for (int i = 0; i < 40; ++i) a_tilde += "\xC3\x83";
    EXPECT_EQ(std::string(h.text_slots[3]), a_tilde);
    EXPECT_STREQ(h.text_slots[4], "");
    EXPECT_STREQ(h.text_slots[7], "");
    std::string e_acute;
    // Ten two-byte characters make 20 bytes, well under the 80 that fit, so nothing is cut.
    for (int i = 0; i < 10; ++i) e_acute += "\xC3\xA9";
    EXPECT_EQ(std::string(h.text_slots[8]), e_acute);
    EXPECT_STREQ(h.text_slots[13], "rz-");
    EXPECT_EQ(texts[0].values_status, 0);
}

// Takes every file in the directory, including the crafted ones above, which thereby go through
// the store as well. A new input needs only to be put there.
TEST(Unv58Hostile, KeptFuzzInputs) {
    Scratch dir;
    const std::vector<std::string> inputs = FilesIn(kKept);
    ASSERT_FALSE(inputs.empty()) << "no inputs at " << kKept;
    for (const std::string& input : inputs) ImportBytes(dir, wrena_test::ReadFile(input), input);
}

}  // namespace
