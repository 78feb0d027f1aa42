// Truncated and corrupted copies of valid DAC files: every one gives a status
// and nothing crashes or reads out of bounds (the sanitizer build runs this
// too); a copy that still reads is consistent.
#include <gtest/gtest.h>

#include <random>

#include "dac_rpc_test_support.h"
#include "reader_statuses.h"
#include "tmlutil/fileinterface/ind/tml_dac_file.h"

using namespace dac_rpc_test;

namespace {

// Reads a copy through the C API and through the file object.
void ReadCopy(const std::string& path, const std::string& bytes, const std::string& what) {
    WriteBytes(path, bytes);
    DacData d;
    const int status = TML_AFU_DAC_read_dac_file(path.c_str(), d.get());
    EXPECT_TRUE(reader_statuses::Documented(status, reader_statuses::kDac)) << what;
    if (status == 0) {
        ASSERT_GE(d->point_count, 1) << what;
        ASSERT_NE(d->x_values, nullptr) << what;
        ASSERT_NE(d->y_values, nullptr) << what;
        ASSERT_LE(512 + 4 * static_cast<std::int64_t>(d->point_count), static_cast<std::int64_t>(bytes.size())) << what;
    }
    DacFile* f = TML_DAC_create_file();
    ASSERT_NE(f, nullptr);
    if (TML_DAC_open_file(f, path.c_str(), "rb") == 0) {
        float buffer[64];
        int n = 0;
        if (TML_DAC_set_read_range(f, 1, f->GetPointCount()) == 0)
            while (TML_DAC_read_samples(f, 64, buffer, &n) == 0 && n > 0) {
            }
        for (int i = 0; i < f->ExtraDetailCount(); ++i) {
            ASSERT_LE(std::strlen(f->ExtraDetailKey(i)), 8u);
            ASSERT_LE(std::strlen(f->ExtraDetailValue(i)), 120u);
        }
    }
    TML_DAC_close_file(f);
}

std::vector<std::string> Sources(const ScratchDir& dir) {
    std::vector<std::string> files = {Fixture("dac/kerb_lhfx.dac"), TestData("dac/be_200.dac"),
                                      TestData("dac/le_details.dac"), TestData("dac/le_form0.dac")};
    // One of ours with extra details after 129 samples.
    const std::string ours = dir.File("ours.dac");
    DacFile* f = TML_DAC_create_file();
    EXPECT_EQ(TML_DAC_open_file(f, ours.c_str(), "wb"), 0);
    std::vector<float> v(129, 2.5f);
    EXPECT_EQ(TML_DAC_write_samples(f, 129, v.data()), 0);
    for (int p = 0; p < 60; ++p) f->AddExtraDetail(("K" + std::to_string(p)).c_str(), "some value");
    EXPECT_EQ(TML_DAC_close_file(f), 0);
    files.push_back(ours);
    return files;
}

}  // namespace

TEST(DacDamage, TruncatedCopies) {
    ScratchDir dir;
    const std::string copy = dir.File("copy.dac");
    for (const std::string& source : Sources(dir)) {
        const std::string bytes = ReadBytes(source);
        ASSERT_FALSE(bytes.empty()) << source;
        for (std::size_t n = 0; n < bytes.size(); n += (n < 1024 ? 8 : 256))
            ReadCopy(copy, bytes.substr(0, n), source + " cut at " + std::to_string(n));
    }
}

TEST(DacDamage, CorruptedHeaderBytes) {
    ScratchDir dir;
    const std::string copy = dir.File("copy.dac");
    for (const std::string& source : {Fixture("dac/kerb_lhfx.dac"), TestData("dac/le_details.dac")}) {
        const std::string bytes = ReadBytes(source);
        for (std::size_t at = 0; at < 512 && at < bytes.size(); ++at)
            for (unsigned char value : {0x00, 0xFF}) {
                std::string b = bytes;
                b[at] = static_cast<char>(value);
                ReadCopy(copy, b, source + " byte " + std::to_string(at));
            }
    }
}

TEST(DacDamage, HostileHeaderNumbers) {
    // Every number field of the header set to values that no sane file has.
    ScratchDir dir;
    const std::string copy = dir.File("copy.dac");
    const std::string bytes = ReadBytes(TestData("dac/le_details.dac"));
    const float floats[] = {-1.0f, 0.0f, 1e30f, -1e30f, std::nanf(""), std::numeric_limits<float>::infinity(),
                            2147483647.0f, 4294967296.0f, 16777217.0f};
    const std::uint32_t words[] = {0, 1, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 1000000};
    for (std::size_t at : {0, 4, 8, 12, 64, 500, 504, 508}) {
        for (float f : floats) {
            std::string b = bytes;
            std::memcpy(&b[at], &f, 4);
            ReadCopy(copy, b, "float at " + std::to_string(at));
            b[190] = 0;  // counts in the floats
            ReadCopy(copy, b, "float at " + std::to_string(at) + " form 0");
        }
    }
    for (std::size_t at : {112, 116, 120, 124})
        for (std::uint32_t w : words) {
            std::string b = bytes;
            std::memcpy(&b[at], &w, 4);
            ReadCopy(copy, b, "word at " + std::to_string(at));
        }
}

TEST(DacDamage, RandomlyCorruptedCopies) {
    ScratchDir dir;
    const std::string copy = dir.File("copy.dac");
    std::mt19937 random(20250305);
    for (const std::string& source : Sources(dir)) {
        const std::string bytes = ReadBytes(source);
        for (int k = 0; k < 150; ++k) {
            std::string b = bytes;
            const int changes = 1 + static_cast<int>(random() % 16);
            for (int c = 0; c < changes; ++c) b[random() % b.size()] = static_cast<char>(random() & 0xFF);
            ReadCopy(copy, b, source + " variant " + std::to_string(k));
        }
    }
}
