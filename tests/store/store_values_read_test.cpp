// Reading a record's values back: every data format, even and uneven, one
// point and a million, bit for bit through every read path (the store's
// interleaved and two-part reads, the record manager's record, the math
// operations' source read); and value blobs that do not match their row.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "plova/testing.h"
#include "store_test_util.h"
#include "tmlutil/tml_afu_manager.h"
#include "tmlutil/tml_afu_record.h"
#include "tmlutil/tml_math_record_io.h"

namespace {

namespace fs = std::filesystem;
using namespace storetest;

constexpr float kStart = 0.25f;
constexpr float kIncrement = 0.5f;

// Values of every kind a float holds, cycled through the records.
float special(std::size_t i) {
    const float table[] = {0.0f,
                           -0.0f,
                           std::numeric_limits<float>::denorm_min(),
                           -FLT_MIN,
                           FLT_MAX,
                           -FLT_MAX,
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(),
                           1.5f,
                           -2.25e-20f,
                           3.0e30f};
    constexpr std::size_t n = sizeof table / sizeof table[0];
    if (i % 7 != 3) return table[i % n];
    // A NaN with a payload of its own.
    std::uint32_t bits = 0x7fc00000u | static_cast<std::uint32_t>(i & 0x3fffff);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

std::vector<float> values(std::size_t n, std::size_t shift) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = i % 3 == 0 ? special(i + shift) : static_cast<float>(i) * 0.37f - 5.0f;
    return v;
}

bool same_bits(const float* a, const float* b, std::size_t n) {
    if (n == 0) return true;
    return a && b && std::memcmp(a, b, n * sizeof(float)) == 0;
}

struct Record {
    int format = 0;
    int even = 0;
    int count = 0;
    std::vector<float> x;             // the abscissas a read gives
    std::vector<float> y;             // as stored: count values or count pairs
    std::vector<float> first, second;  // the pairs' parts
};

Record write_record(const std::string& file, int format, int even, int count) {
    Record r;
    r.format = format;
    r.even = even;
    r.count = count;
    const std::size_t n = static_cast<std::size_t>(count);
    r.y = values(n * (format ? 2 : 1), 11);
    if (even) {
        // start + i * increment is exact in float at these sizes.
        r.x.resize(n);
        for (std::size_t i = 0; i < n; ++i) r.x[i] = kStart + kIncrement * static_cast<float>(i);
    } else {
        r.x = values(n, 5);
    }
    if (format) {
        for (std::size_t i = 0; i < n; ++i) {
            r.first.push_back(r.y[2 * i]);
            r.second.push_back(r.y[2 * i + 1]);
        }
    } else {
        r.first = r.y;
    }
    TML_plova_header_s h = Header("values");
    h.spacing = even ? 1 : 0;
    h.abscissa_start = kStart;
    h.abscissa_increment = kIncrement;
    EXPECT_EQ(TML_AFU_CreateEmptyAfu(file.c_str()), 0);
    EXPECT_EQ(TML_AFU_AddRecord(file.c_str(), -1, 1, &h, even ? nullptr : r.x.data(), r.y.data(), count, even, format,
                                true),
              0);
    return r;
}

void expect_store_reads(const std::string& file, int handle, const Record& r) {
    const std::size_t n = static_cast<std::size_t>(r.count);
    {
        float *x = nullptr, *y = nullptr;
        int count = 0, format = -1;
        ASSERT_EQ(TML_AFU_ReadData(file.c_str(), 1, handle, &x, &y, &count, &format), 0);
        EXPECT_EQ(count, r.count);
        EXPECT_EQ(format, r.format);
        EXPECT_TRUE(same_bits(x, r.x.data(), n));
        EXPECT_TRUE(same_bits(y, r.y.data(), r.y.size()));
        SM_free(x);
        SM_free(y);
    }
    // The two-part reads; the one of uneven abscissas gives none for an even record.
    for (int read = 0; read < 4; ++read) {
        const bool uneven_only = read >= 2, with_header = read % 2 == 1;
        TML_plova_header_s h;
        TML_AFU_InitializePlovaHeader(&h);
        float *x = nullptr, *first = nullptr, *second = nullptr;
        int count = 0, format = -1;
        ASSERT_EQ((uneven_only ? TML_AFU_ReadDataPartsUnevenAbscissas : TML_AFU_ReadDataParts)(
                      file.c_str(), 1, handle, with_header ? &h : nullptr, &x, &first, &second, &count, &format),
                  0);
        EXPECT_EQ(count, r.count);
        EXPECT_EQ(format, r.format);
        if (uneven_only && r.even) EXPECT_EQ(x, nullptr);
        else EXPECT_TRUE(same_bits(x, r.x.data(), n));
        EXPECT_TRUE(same_bits(first, r.first.data(), n));
        if (r.format) EXPECT_TRUE(same_bits(second, r.second.data(), n));
        else EXPECT_EQ(second, nullptr);
        if (with_header) {
            EXPECT_EQ(h.point_count, r.count);
            EXPECT_STREQ(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], "values");
        }
        SM_free(x);
        SM_free(first);
        SM_free(second);
    }
}

TEST(StoreValuesRead, EveryFormatAndLayoutReadsBackBitForBit) {
    struct Case {
        int format, even, count;
    } cases[] = {
        {0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}, {2, 0, 1}, {2, 1, 1},
        {0, 0, 1000000}, {0, 1, 1000000}, {1, 0, 1000000}, {1, 1, 1000000}, {2, 0, 1000000}, {2, 1, 1000000},
        // A pair count that leaves a part-filled block and page.
        {1, 0, 8193},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format) + " even " + std::to_string(c.even) + " points " +
                     std::to_string(c.count));
        TempDir dir;
        const std::string f = dir / "values.afu";
        const Record r = write_record(f, c.format, c.even, c.count);
        expect_store_reads(f, -1, r);
        int handle = -1;
        ASSERT_EQ(TML_AFU_Open(&handle, f.c_str()), 0);
        expect_store_reads(f, handle, r);
        TML_AFU_Close(handle, f.c_str());

        // The record manager's record: the ordinate as its two parts.
        TML_AFU_table_func_s* record = nullptr;
        ASSERT_EQ(TML_AFU_MANAGER_ask_afu_record(f.c_str(), 1, &record), 0);
        const TML_AFU_record_data_point_s& p = record->data_points;
        const std::size_t n = static_cast<std::size_t>(c.count);
        EXPECT_EQ(p.count, c.count);
        EXPECT_TRUE(same_bits(p.x, r.x.data(), n));
        EXPECT_TRUE(same_bits(p.y, r.first.data(), n));
        if (c.format) EXPECT_TRUE(same_bits(p.imaginary, r.second.data(), n));
        else EXPECT_EQ(p.imaginary, nullptr);
        TML_free_table_func_data(record);
        SM_free(record);

        // The math operations' source: real and imaginary parts; a real
        // record's imaginary parts are zeros (magnitude and phase are
        // converted, which the math tests check).
        if (c.format != 2) {
            TML_plova_header_s h;
            TML_AFU_InitializePlovaHeader(&h);
            int spacing = -1, format = -1, count = 0;
            float *x = nullptr, *re = nullptr, *im = nullptr;
            ASSERT_EQ(TML_MATH_read_source_record(f.c_str(), 1, f.c_str(), 1, &h, &spacing, &format, &count, &x, &re,
                                                  &im, false, false),
                      0);
            EXPECT_EQ(count, c.count);
            EXPECT_EQ(spacing, c.even ? 1 : 0);
            EXPECT_TRUE(same_bits(x, r.x.data(), n));
            EXPECT_TRUE(same_bits(re, r.first.data(), n));
            const std::vector<float> zeros(n, 0.0f);
            EXPECT_TRUE(same_bits(im, c.format ? r.second.data() : zeros.data(), n));
            SM_free(x);
            SM_free(re);
            SM_free(im);
        }
    }
}

// Every read path of a record whose row and value blobs disagree gives the
// damaged status and hands back nothing.
TEST(StoreValuesRead, ValueBlobsThatDoNotMatchTheirRowAreDamaged) {
    struct Case {
        const char* what;
        int format;
        const char* sql;
    } cases[] = {
        {"values one float short", 0, "UPDATE afu_values SET y = substr(y, 1, length(y) - 4)"},
        {"values one byte long", 1, "UPDATE afu_values SET y = y || X'00'"},
        {"values that are a short text", 0, "UPDATE afu_values SET y = 'abc'"},
        {"values that are a number", 1, "UPDATE afu_values SET y = 12345"},
        {"abscissas one float short", 0, "UPDATE afu_values SET x = substr(x, 1, length(x) - 4)"},
        {"abscissas that are a number", 2, "UPDATE afu_values SET x = 2.5"},
        {"more points than stored", 0, "UPDATE afu_record SET point_count = point_count + 1"},
        {"pairs where single values are stored", 0, "UPDATE afu_record SET data_format = 1"},
        {"no values row", 1, "DELETE FROM afu_values"},
        {"a huge point count", 0, "UPDATE afu_record SET point_count = 2000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string f = dir / "damaged.afu";
        write_record(f, c.format, 0, 5000);
        ASSERT_EQ(plova::testing::ExecuteSql(f, c.sql), "");
        {
            float *x = nullptr, *y = nullptr;
            int count = -1, format = -1;
            EXPECT_EQ(TML_AFU_ReadData(f.c_str(), 1, -1, &x, &y, &count, &format), TML_PLOVA_Damaged);
            EXPECT_EQ(x, nullptr);
            EXPECT_EQ(y, nullptr);
            EXPECT_EQ(count, 0);
        }
        {
            float *x = nullptr, *first = nullptr, *second = nullptr;
            int count = -1;
            EXPECT_EQ(TML_AFU_ReadDataParts(f.c_str(), 1, -1, nullptr, &x, &first, &second, &count, nullptr),
                      TML_PLOVA_Damaged);
            EXPECT_EQ(x, nullptr);
            EXPECT_EQ(first, nullptr);
            EXPECT_EQ(second, nullptr);
            EXPECT_EQ(count, 0);
        }
        TML_AFU_table_func_s* record = nullptr;
        EXPECT_EQ(TML_AFU_MANAGER_ask_afu_record(f.c_str(), 1, &record), 3803509);
        EXPECT_EQ(record, nullptr);
        TML_plova_header_s h;
        TML_AFU_InitializePlovaHeader(&h);
        int spacing = 0, format = 0, count = 0;
        float *x = nullptr, *re = nullptr, *im = nullptr;
        const int status = TML_MATH_read_source_record(f.c_str(), 1, f.c_str(), 1, &h, &spacing, &format, &count, &x,
                                                       &re, &im, false, false);
        EXPECT_EQ(status, 3803509);
        SM_free(x);
        SM_free(re);
        SM_free(im);
    }
}

// A file cut short under an open handle: the read gives a status, the part
// past the end is never touched.
TEST(StoreValuesRead, AFileCutUnderAnOpenHandleGivesAStatus) {
    TempDir dir;
    const std::string f = dir / "cut.afu";
    write_record(f, 1, 0, 1000000);
    int handle = -1;
    ASSERT_EQ(TML_AFU_Open(&handle, f.c_str()), 0);
    fs::resize_file(f, fs::file_size(f) / 2);
    float *x = nullptr, *y = nullptr, *first = nullptr, *second = nullptr;
    int count = 0, format = 0;
    EXPECT_NE(TML_AFU_ReadData(f.c_str(), 1, handle, &x, &y, &count, &format), 0);
    EXPECT_NE(TML_AFU_ReadDataParts(f.c_str(), 1, handle, nullptr, &x, &first, &second, &count, &format), 0);
    EXPECT_EQ(y, nullptr);
    EXPECT_EQ(first, nullptr);
    TML_AFU_Close(handle, f.c_str());
}

}  // namespace

// A handle reads a record from the log, which is then merged and started
// again from its beginning by other connections, whose next writes (a
// rename, then a record) take the same place in it: the handle reads the
// new record's values, never the old ones from an earlier read.
TEST(StoreValuesRead, AHandleReadsTheLogAsItIsAfterOthersStartItAgain) {
    TempDir dir;
    const std::string f = dir / "log.afu";
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
    int h = -1;
    ASSERT_EQ(TML_AFU_Open(&h, f.c_str()), 0);
    constexpr int kCount = 10000;  // twenty pages of the log, and the tables'
    const std::vector<float> x = Ramp(kCount);
    auto read_y = [&](int index) {
        float *rx = nullptr, *ry = nullptr;
        int n = 0, format = 0;
        EXPECT_EQ(TML_AFU_ReadData(f.c_str(), index, h, &rx, &ry, &n, &format), 0);
        std::vector<float> out(ry, ry + n);
        SM_free(rx);
        SM_free(ry);
        return out;
    };
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        TML_plova_header_s hd = Header("r" + std::to_string(k));
        const std::vector<float> y = Ramp(kCount, 1000.0f * static_cast<float>(k));
        // Written by name, while the handle keeps the log in place.
        ASSERT_EQ(TML_AFU_AddRecord(f.c_str(), -1, 1, &hd, x.data(), y.data(), kCount, 0, 0, true), 0);
        ASSERT_TRUE(fs::exists(f + "-wal"));
        EXPECT_EQ(read_y(k), y);
        EXPECT_EQ(read_y(k), y);
        // Another connection merges the log; the next write starts it again.
        ASSERT_EQ(plova::testing::ExecuteSql(f, "PRAGMA wal_checkpoint(PASSIVE)"), "");
        ASSERT_EQ(TML_AFU_RenameRecord(f.c_str(), -1, ("renamed" + std::to_string(k)).c_str(), k), 0);
    }
    ASSERT_EQ(TML_AFU_Close(h, f.c_str()), 0);
    EXPECT_FALSE(fs::exists(f + "-wal"));
    EXPECT_EQ(plova::testing::IntegrityCheck(f), "ok");
}
