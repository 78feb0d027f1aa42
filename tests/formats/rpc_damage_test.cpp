// Truncated and corrupted copies of valid RPC III files: every one gives a
// status and nothing crashes or reads out of bounds (the sanitizer build runs
// this too); a copy that still reads is consistent.
#include <gtest/gtest.h>

#include <random>

#include "dac_rpc_test_support.h"
#include "reader_statuses.h"

using namespace dac_rpc_test;

namespace {

void ReadCopy(const std::string& path, const std::string& bytes, const std::string& what) {
    WriteBytes(path, bytes);
    RpcData d;
    const int status = TML_AFU_RPC_read_rpc_file(path.c_str(), d.get());
    EXPECT_TRUE(reader_statuses::Documented(status, reader_statuses::kRpc)) << what;
    if (status == 0 && d->channel_count > 0) {
        ASSERT_GE(d->point_count, 1) << what;
        ASSERT_NE(d->x_values, nullptr) << what;
        // Every channel holds 2 bytes per point in the file.
        ASSERT_LE(2 * static_cast<std::int64_t>(d->channel_count) * d->point_count,
                  static_cast<std::int64_t>(bytes.size())) << what;
        for (int c = 0; c < d->channel_count; ++c) {
            ASSERT_NE(d->y_values[c], nullptr) << what;
            ASSERT_LE(std::strlen(d->units_texts[c]), 20u) << what;
            ASSERT_LE(std::strlen(d->descriptions[c]), 80u) << what;
            ASSERT_LE(std::strlen(d->directions[c]), 4u) << what;
            volatile float sink = d->y_values[c][d->point_count - 1];
            (void)sink;
        }
    } else if (status == 0) {
        ASSERT_EQ(d->point_count, 0) << what;
    }
}

std::vector<std::string> Sources(const ScratchDir& dir) {
    std::vector<std::string> files = {Fixture("rpc3/test1.rsp"), TestData("rpc/be_swapped.rsp"),
                                      TestData("rpc/group512.rsp"), TestData("rpc/units.rsp")};
    // One of ours: three channels of 2500 points.
    Velk::TmlUtil::RPC::RecordData r;
    r.time_step = 0.002;
    for (int c = 0; c < 3; ++c) {
        r.values.emplace_back();
        for (int i = 0; i < 2500; ++i) r.values.back().push_back(static_cast<float>((i * (c + 3)) % 101) - 50.0f);
        r.measure_indexes.push_back(c);
    }
    const std::string ours = dir.File("ours.rsp");
    EXPECT_EQ(Velk::TmlUtil::RPC::Writer::WriteToFile(ours.c_str(), r), 0);
    files.push_back(ours);
    return files;
}

}  // namespace

TEST(RpcDamage, TruncatedCopies) {
    ScratchDir dir;
    const std::string copy = dir.File("copy.rsp");
    for (const std::string& source : Sources(dir)) {
        const std::string bytes = ReadBytes(source);
        ASSERT_FALSE(bytes.empty()) << source;
        for (std::size_t n = 0; n < bytes.size(); n += (n < 4096 ? 32 : 1024))
            ReadCopy(copy, bytes.substr(0, n), source + " cut at " + std::to_string(n));
    }
}

TEST(RpcDamage, HostileKeywordValues) {
    // Each header entry's value replaced by numbers and texts that no sane
    // file has, and each keyword's first letter turned into something else.
    ScratchDir dir;
    const std::string copy = dir.File("copy.rsp");
    const char* values[] = {"-1", "0", "1", "2147483647", "99999999999999999999", "-2147483648", "nan", "1e308",
                            "", "ASCII", "FLOATING_POINT", "BINARY_IEEE_BIG_END"};
    for (const std::string& source : {Fixture("rpc3/test1.rsp"), TestData("rpc/group512.rsp")}) {
        const std::string bytes = ReadBytes(source);
        const std::size_t entries = RpcEntries(bytes).size();
        for (std::size_t e = 0; e < entries; ++e) {
            for (const char* v : values) {
                std::string b = bytes;
                std::memset(&b[e * 128 + 32], 0, 96);
                std::memcpy(&b[e * 128 + 32], v, std::strlen(v));
                ReadCopy(copy, b, source + " entry " + std::to_string(e) + " = " + v);
            }
            std::string b = bytes;
            b[e * 128] = '_';
            ReadCopy(copy, b, source + " entry " + std::to_string(e) + " not a keyword");
            b = bytes;
            std::memset(&b[e * 128], 'A', 128);  // no NUL in the entry
            ReadCopy(copy, b, source + " entry " + std::to_string(e) + " full");
        }
    }
}

TEST(RpcDamage, RandomlyCorruptedCopies) {
    ScratchDir dir;
    const std::string copy = dir.File("copy.rsp");
    std::mt19937 random(20250306);
    for (const std::string& source : Sources(dir)) {
        const std::string bytes = ReadBytes(source);
        const std::size_t header = 4096;
        for (int k = 0; k < 200; ++k) {
            std::string b = bytes;
            const int changes = 1 + static_cast<int>(random() % 8);
            // Mostly in the header, where the counts are.
            for (int c = 0; c < changes; ++c)
                b[random() % (k % 4 ? std::min(header, b.size()) : b.size())] = static_cast<char>(random() & 0xFF);
            ReadCopy(copy, b, source + " variant " + std::to_string(k));
        }
    }
}
