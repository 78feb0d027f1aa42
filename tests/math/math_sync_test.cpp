// Synchronisation of records: the resampling against numpy.interp per mode
// (data/math_sync_refs.h, made by data/make_math_sync_refs.py), the ramps and
// zeros outside each record, shifts, units, names, the listing of rejected
// records and failed writes, notifications and refusals.
#include <sys/stat.h>

#include <cmath>
#include <cstring>

#include "data/math_sync_refs.h"
#include "kestra/error.h"
#include "marlo/testing.h"
#include "math_test_util.h"
#include "tmlutil/mathoperation/ind/tml_math_synchronize.h"
#include "tmlutil/tml_math_multi.h"

using namespace mathtest;

namespace {

// Captures the listing window while it lives.
struct Listing {
    Listing() {
        marlo::testing::Capture(true);
        marlo::testing::Clear();
    }
    ~Listing() {
        marlo::testing::Clear();
        marlo::testing::Capture(false);
    }
    std::vector<std::string> Lines() const { return marlo::testing::ListingLines(); }
};

int Sync(double d, int mode, bool shift, std::vector<std::string> files, std::vector<int> indexes, int output_type,
         const char* output_file, bool check) {
    std::vector<char*> names;
    for (std::string& f : files) names.push_back(f.data());
    return TML_MATH_SYNCHRONIZE_records(d, mode, shift, static_cast<int>(names.size()), names.data(), indexes.data(),
                                        output_type, output_file, check);
}

Stored Last(const std::string& file) { return Read(file, Indexes(file).back()); }

}  // namespace

TEST_F(MathRecords, SynchronisationMatchesNumpyInEveryMode) {
    using namespace sync_refs;
    TempDir dir;
    const std::string f = dir / "s.afu";
    std::vector<int> indexes;
    for (int r = 0; r < 3; ++r)
        indexes.push_back(Write(f, Uneven("r" + std::to_string(r), kRecords[r].x, kRecords[r].y)));
    for (int mode = 0; mode < 4; ++mode) {
        const std::string out = dir / ("mode" + std::to_string(mode) + ".afu");
        ASSERT_EQ(Sync(kD, mode, false, {f, f, f}, indexes, 2, out.c_str(), true), 0) << mode;
        ASSERT_EQ(Indexes(out).size(), 3u);
        for (int r = 0; r < 3; ++r) {
            const Stored s = Read(out, r + 1);
            ASSERT_EQ(static_cast<int>(s.x.size()), kGridCount);
            EXPECT_EQ(s.Name(), "r" + std::to_string(r) + "_sync");
            EXPECT_EQ(s.h.spacing, 1);
            EXPECT_EQ(s.h.abscissa_unit, 0);
            EXPECT_EQ(s.h.abscissa_increment, kD);
            for (int k = 0; k < kGridCount; ++k) EXPECT_EQ(s.x[k], kGrid[k]) << k;
            const Record& rec = kRecords[r];
            // Under a log abscissa the logarithms of the single-precision
            // abscissas carry about 1e-7 absolute error into segments whose
            // values differ by up to the record's largest value.
            float largest = 0;
            for (float v : rec.y) largest = std::max(largest, v);
            const double spread = mode == 1 || mode == 2 ? 1e-5 * largest : 0.0;
            for (std::size_t j = 0; j < rec.expected[mode].size(); ++j) {
                const int k = rec.first[mode] + static_cast<int>(j);
                const double e = rec.expected[mode][j];
                EXPECT_NEAR(s.y[k], e, 2e-5 * std::fabs(e) + spread + 1e-6)
                    << "mode " << mode << " record " << r << " point " << k;
            }
            // Zero before the ramp and after it.
            EXPECT_EQ(s.y[0] == 0.0f, rec.x[0] > kGrid[1]) << r;
            EXPECT_EQ(s.y[kGridCount - 1] == 0.0f, rec.x.back() < kGrid[kGridCount - 2]) << r;
        }
    }
}

// Records from 0 to 1 and from 0.45 to 2 with increment 0.1: 21 points from
// 0 to 2; the second is 0 up to 0.3 and half its first value at 0.4; the
// first keeps its last value at 1.0 and is 0 from 1.1 on.
TEST_F(MathRecords, SynchronisationRampsAndZeros) {
    TempDir dir;
    const std::string f = dir / "s.afu";
    const int a = Write(f, Uneven("a", {0, 0.5f, 1}, {2, 4, 6}));
    const int b = Write(f, Uneven("b", {0.45f, 1, 2}, {8, 8, 8}));
    LoadListener listener;
    ASSERT_EQ(Sync(0.1, 0, false, {f, f}, {a, b}, 0, nullptr, true), 0);
    EXPECT_EQ(listener.files, (std::vector<std::string>{f}));
    const Stored ra = Read(f, 3), rb = Read(f, 4);
    ASSERT_EQ(ra.y.size(), 21u);
    EXPECT_FLOAT_EQ(ra.y[5], 4);
    EXPECT_FLOAT_EQ(ra.y[10], 6);
    for (int k = 11; k < 21; ++k) EXPECT_EQ(ra.y[k], 0.0f) << k;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(rb.y[k], 0.0f) << k;
    EXPECT_NEAR(rb.y[4], 4, 1e-4);
    EXPECT_FLOAT_EQ(rb.y[20], 8);  // the last grid point on the last abscissa
    // LogLog: a zero value stands for 1e-7.
    const int z = Write(f, Uneven("z", {1, 2, 3}, {1, 0, 1}));
    ASSERT_EQ(Sync(0.5, 1, false, {f}, {z}, 0, nullptr, false), 0);
    const Stored rz = Last(f);
    EXPECT_NEAR(rz.y[2], 1e-7, 1e-12);
    EXPECT_FLOAT_EQ(rz.y[0], 1);
}

TEST_F(MathRecords, SynchronisationShiftsUnitsAndNames) {
    TempDir dir;
    const std::string f = dir / "s.afu", g = dir / "t.afu", out = dir / "out.afu";
    // Shift: records from 10 to 11 and from 0 to 1 both start at 0.
    const int late = Write(f, Uneven("late", {10, 10.5f, 11}, {1, 2, 3}));
    const int early = Write(f, Uneven("early", {0, 0.5f, 1}, {4, 5, 6}));
    ASSERT_EQ(Sync(0.25, 0, true, {f, f}, {late, early}, 2, out.c_str(), true), 0);
    Stored r = Read(out, 1);
    EXPECT_EQ(r.x, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
    EXPECT_EQ(r.y, (std::vector<float>{1, 1.5f, 2, 2.5f, 3}));
    EXPECT_EQ(Read(out, 2).y, (std::vector<float>{4, 4.5f, 5, 5.5f, 6}));
    // Minutes converted into seconds before the grid is made.
    Source seconds = Uneven("sec", {0, 60, 120}, {1, 2, 3}), minutes = Uneven("min", {0, 1, 2}, {3, 2, 1});
    seconds.abscissa_unit = 11;
    minutes.abscissa_unit = 12;
    const int s = Write(f, seconds), m = Write(f, minutes);
    ASSERT_EQ(Sync(60, 0, false, {f, f}, {s, m}, 2, out.c_str(), true), 0);
    r = Last(out);
    EXPECT_EQ(r.x, (std::vector<float>{0, 60, 120}));
    EXPECT_EQ(r.y, (std::vector<float>{3, 2, 1}));
    EXPECT_EQ(r.h.abscissa_unit, 0);
    // Two records of one name from two files into one other file: the second
    // result gets a name of its own; the registry is empty afterwards.
    const int one = Write(f, Uneven("same", {0, 1}, {1, 1}));
    const int two = Write(g, Uneven("same", {0, 1}, {2, 2}));
    ASSERT_EQ(Sync(0.5, 0, false, {f, g}, {one, two}, 2, out.c_str(), true), 0);
    const std::vector<int> idx = Indexes(out);
    EXPECT_EQ(Read(out, idx[idx.size() - 2]).Name(), "same_sync");
    EXPECT_EQ(Read(out, idx.back()).Name(), "same_sync1");
    EXPECT_EQ(RegistryName(out, "same_sync"), "same_sync");
    // Overwrite keeps the name and the index.
    ASSERT_EQ(Sync(0.5, 0, false, {g}, {two}, 1, nullptr, true), 0);
    EXPECT_EQ(Read(g, two).Name(), "same");
    EXPECT_EQ(Read(g, two).y, (std::vector<float>{2, 2, 2}));
}

TEST_F(MathRecords, SynchronisationListsRejectedRecordsAndFailedWrites) {
    TempDir dir;
    const std::string f = dir / "s.afu", locked = dir / "locked.afu";
    const int good = Write(f, Uneven("good", {1, 2, 3}, {1, 2, 3}));
    const int single = Write(f, Uneven("single", {2}, {1}));
    const int negative = Write(f, Uneven("negx", {-1, 2, 3}, {1, 2, 3}));
    int sequence = 0;
    ASSERT_EQ(WriteSequence(f, &sequence), 0);
    {
        Listing listing;
        ASSERT_EQ(Sync(0.5, 1, false, {f, f, f, f}, {good, single, negative, sequence}, 0, nullptr, true), 0);
        const std::vector<std::string> lines = listing.Lines();
        const std::vector<std::string> expected = {
            "AFU File Name: " + f,
            "Record Name: single",
            "Number points of this record is less than 2 and it can not be synchronized",
            "AFU File Name: " + f,
            "Record Name: negx",
            "X data of this record has negative value and it can not be interpolated by log-log or log-linear",
            "AFU File Name: " + f,
            "Record Name: seq",
            "Spacing type of this record is not even or uneven, it can not be synchronized"};
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(Last(f).Name(), "good_sync");
        EXPECT_EQ(Indexes(f).size(), 5u);
    }
    {
        // All rejected: 3802871, nothing written.
        Listing listing;
        EXPECT_EQ(Sync(0.5, 1, false, {f, f}, {single, negative}, 0, nullptr, true), 3802871);
        EXPECT_EQ(Indexes(f).size(), 5u);
    }
    {
        // A file that may not be written: its record is listed with the
        // message, the other is written, the status is 0.
        const int other = Write(locked, Uneven("other", {1, 2, 3}, {3, 2, 1}));
        ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
        Listing listing;
        LoadListener listener;
        ASSERT_EQ(Sync(0.5, 0, false, {f, locked}, {good, other}, 0, nullptr, true), 0);
        const std::vector<std::string> lines = listing.Lines();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "AFU File Name: " + locked);
        EXPECT_EQ(lines[1], "Record Name: other");
        EXPECT_EQ(lines[2], ERROR_decode(3803531));
        EXPECT_EQ(listener.files, (std::vector<std::string>{f}));
        EXPECT_EQ(Indexes(f).size(), 6u);
        ::chmod(locked.c_str(), 0644);
    }
}

TEST_F(MathRecords, SynchronisationRefusals) {
    TempDir dir;
    const std::string f = dir / "s.afu", missing = dir / "missing.afu";
    const int a = Write(f, Uneven("a", {0, 1, 2}, {1, 2, 3}));
    const int single = Write(f, Uneven("single", {1}, {1}));
    const int single2 = Write(f, Uneven("single2", {1}, {5}));
    struct Case {
        const char* what;
        double d;
        int mode;
        std::vector<std::string> files;
        std::vector<int> indexes;
        int output_type;
        const char* out;
        bool check;
        int status;
    } cases[] = {
        {"no records", 0.5, 0, {}, {}, 0, nullptr, true, 3802501},
        {"mode 4", 0.5, 4, {f}, {a}, 0, nullptr, true, 3802876},
        {"output type 3", 0.5, 0, {f}, {a}, 3, nullptr, true, 3802875},
        {"OtherFile without a file", 0.5, 0, {f}, {a}, 2, nullptr, true, 3802501},
        {"increment below 1e-10", 1e-11, 0, {f}, {a}, 0, nullptr, true, 3802863},
        {"a missing file only", 0.5, 0, {missing}, {1}, 0, nullptr, true, 3802871},
        {"a missing file unchecked: nothing read", 0.5, 0, {missing}, {1}, 0, nullptr, false, 3802871},
        {"a range of no width", 0.5, 0, {f, f}, {single, single2}, 0, nullptr, false, 3802864},
        {"an increment beyond the range", 5, 0, {f}, {a}, 0, nullptr, true, 3802865},
        {"a point inside the range, unchecked", 0.5, 0, {f, f}, {a, single}, 0, nullptr, false, 3802858},
    };
    for (const Case& c : cases) {
        Listing listing;
        EXPECT_EQ(Sync(c.d, c.mode, false, c.files, c.indexes, c.output_type, c.out, c.check), c.status) << c.what;
    }
    EXPECT_EQ(Indexes(f).size(), 3u);
    EXPECT_FALSE(fs::exists(missing));
}

TEST(SynchronisationKernels, SegmentsAndTheDoubleTwin) {
    // The segment from (1, 2) to (3, 6): linear, and log-log on y = 2 x.
    const float t[] = {1, 2, 3};
    float re[3], im[3];
    ASSERT_EQ(TML_MATH_interpolate_segment(0, 1, 2, 0, 3, 6, 2, 3, t, re, im), 0);
    EXPECT_FLOAT_EQ(re[1], 4);
    EXPECT_FLOAT_EQ(im[1], 1);
    ASSERT_EQ(TML_MATH_interpolate_segment(1, 1, 2, 0, 3, 6, 0, 3, t, re, im), 0);
    EXPECT_NEAR(re[1], 4, 1e-5);
    EXPECT_NEAR(re[2], 6, 1e-5);
    EXPECT_EQ(TML_MATH_interpolate_segment(0, 3, 0, 0, 1, 0, 0, 1, t, re, im), 3802864);
    const float outside[] = {4};
    EXPECT_EQ(TML_MATH_interpolate_segment(0, 1, 0, 0, 3, 0, 0, 1, outside, re, im), 3802879);
    EXPECT_EQ(TML_MATH_interpolate_segment(2, -1, 0, 0, 3, 0, 0, 1, t, re, im), 3802877);
    EXPECT_EQ(TML_MATH_interpolate_segment(0, 1, 0, 0, 3, 0, 0, 0, t, re, im), 0);
    EXPECT_EQ(TML_MATH_interpolate_segment(0, 1, 0, 0, 3, 0, 0, 1, t, nullptr, im), 3802501);

    // The segment in double precision: the same rules, and values a float
    // cannot hold (1 + 2^-40 lies between two floats).
    const double td[] = {1, 1 + 0x1p-40, 3};
    double red[3], imd[3];
    ASSERT_EQ(TML_MATH_interpolate_segment_double(0, 1, 2, 0, 3, 6, 2, 3, td, red, imd), 0);
    EXPECT_EQ(red[0], 2.0);
    EXPECT_DOUBLE_EQ(red[1], 2 + 2 * 0x1p-40);
    EXPECT_DOUBLE_EQ(imd[1], 0x1p-40);
    EXPECT_EQ(red[2], 6.0);
    ASSERT_EQ(TML_MATH_interpolate_segment_double(1, 1, 2, 0, 3, 6, 0, 3, td, red, imd), 0);
    EXPECT_NEAR(red[1], 2 + 2 * 0x1p-40, 1e-13);
    EXPECT_NEAR(red[2], 6, 1e-13);
    EXPECT_EQ(TML_MATH_interpolate_segment_double(0, 3, 0, 0, 1, 0, 0, 1, td, red, imd), 3802864);
    const double outside_d[] = {4};
    EXPECT_EQ(TML_MATH_interpolate_segment_double(0, 1, 0, 0, 3, 0, 0, 1, outside_d, red, imd), 3802879);
    EXPECT_EQ(TML_MATH_interpolate_segment_double(2, -1, 0, 0, 3, 0, 0, 1, td, red, imd), 3802877);
    EXPECT_EQ(TML_MATH_interpolate_segment_double(0, 1, 0, 0, 3, 0, 0, 0, td, red, imd), 0);
    EXPECT_EQ(TML_MATH_interpolate_segment_double(0, 1, 0, 0, 3, 0, 0, 1, td, nullptr, imd), 3802501);

    // The double twin on one record from 0 to 2 onto 0, 0.5, ..., 2.
    int* counts = static_cast<int*>(SM_alloc(sizeof(int)));
    double** x = static_cast<double**>(SM_alloc(sizeof(double*)));
    double** y = static_cast<double**>(SM_alloc(sizeof(double*)));
    double** i = static_cast<double**>(SM_alloc(sizeof(double*)));
    counts[0] = 3;
    x[0] = static_cast<double*>(SM_alloc(3 * sizeof(double)));
    y[0] = static_cast<double*>(SM_alloc(3 * sizeof(double)));
    i[0] = static_cast<double*>(SM_alloc(3 * sizeof(double)));
    for (int k = 0; k < 3; ++k) {
        x[0][k] = k;
        y[0][k] = 10.0 * k;
        i[0][k] = -k;
    }
    ASSERT_EQ(TML_MATH_ddata_point_synchronization(0.5, 0, 2, 0, 1, &counts, &x, &y, &i), 0);
    ASSERT_EQ(counts[0], 5);
    for (int k = 0; k < 5; ++k) {
        EXPECT_DOUBLE_EQ(x[0][k], 0.5 * k);
        EXPECT_DOUBLE_EQ(y[0][k], 5.0 * k);
        EXPECT_DOUBLE_EQ(i[0][k], -0.5 * k);
    }
    EXPECT_EQ(TML_MATH_ddata_point_synchronization(0.5, 0, 2, 7, 1, &counts, &x, &y, &i), 3802876);
    EXPECT_EQ(TML_MATH_ddata_point_synchronization(0.5, 0, 2, 0, 0, &counts, &x, &y, &i), 3802871);
    SM_free(x[0]);
    SM_free(y[0]);
    SM_free(i[0]);
    SM_free(counts);
    SM_free(x);
    SM_free(y);
    SM_free(i);
}
