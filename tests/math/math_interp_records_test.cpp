// The interpolation and envelope record operations: what they write (header,
// values, names), their refusals, and how they meet the common road.
#include <cmath>
#include <cstring>

#include "math_test_util.h"
#include "tmlutil/tml_math_single.h"

using namespace mathtest;

namespace {

// An unevenly spaced real record of y = 2x + 1.
Source Line(std::string name = "line") { return Uneven(std::move(name), {0, 0.5f, 1.5f, 3}, {1, 2, 4, 7}); }

}  // namespace

// The grid is wider than the data on both sides, so one result shows the header, the values inside
// and the outer rule. The first argument 0 is the Zero rule; increment, start and end follow. The
// grid has (3.5 + 0.5) / 0.5 + 1 = 9 points, and only the first and last lie outside the data.
TEST_F(MathRecords, LinearInterpolationWritesAnEvenRecord) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    const int src = Write(f, Line());
    LoadListener listener;
    ASSERT_EQ(TML_MATH_SINGLE_linear_interp_record(0, 0.5, -0.5, 3.5, f.c_str(), src, 0, nullptr, true), 0);
    // Record indexes start at 1 in order of writing: the source took 1, so the appended result is
    // 2.
    const Stored r = Read(f, 2);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.h.spacing, 1);
    EXPECT_EQ(r.h.legacy.integer_words[12], 1);
    EXPECT_EQ(r.h.point_count, 9);
    EXPECT_EQ(r.h.abscissa_start, -0.5f);
    EXPECT_EQ(r.h.abscissa_increment, 0.5f);
    EXPECT_EQ(r.format, 0);
    EXPECT_NE(r.Name(), "line");  // made unique in the file by the store
    // Zero outside the data, the line inside.
    EXPECT_EQ(r.y, (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 0}));
    EXPECT_EQ(listener.files, (std::vector<std::string>{f}));
}

// Interpolation has to run on real and imaginary parts and turn the result back into magnitude and
// phase. Between 1 at 0 degrees and 2 at 90 degrees the parts give sqrt(1.25), about 1.118, at
// 63.4 degrees; averaging the magnitudes would give 1.5.
TEST_F(MathRecords, InterpolationKeepsTheDataFormat) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    Source s;
    s.name = "frf";
    s.data_format = 2;  // magnitude and phase in degrees
    s.x = {0, 1, 2};
    s.a = {1, 2, 2};
    s.b = {0, 90, 90};
    const int src = Write(f, s);
    // The record call takes the order first and the outer rule second, the reverse of the kernel
    // TML_MATH_data_point_lagrang_interp. Both are ints, so a swap still compiles.
    ASSERT_EQ(TML_MATH_SINGLE_lagrang_interp_record(1, 0, 0.5, 0, 2, f.c_str(), src, 0, nullptr, false), 0);
    const Stored r = Read(f, 2);
    ASSERT_EQ(r.format, 2);
    // Five grid points, 0 to 2 by 0.5, each stored as a magnitude and phase pair: point k sits at
    // y[2k] and y[2k + 1].
    ASSERT_EQ(r.y.size(), 10u);
    // The point at 0.5 lies between 1 and 2i: 0.5 + 1i.
    EXPECT_FLOAT_EQ(r.y[2], std::sqrt(1.25f));
    EXPECT_NEAR(r.y[3], std::atan2(1.0, 0.5) * 180 / M_PI, 1e-4);
    EXPECT_FLOAT_EQ(r.y[8], 2.0f);
    EXPECT_NEAR(r.y[9], 90.0f, 1e-4);
    EXPECT_EQ(r.Name(), "frf");  // no load flag, empty registry: the source's name
}

// The cases that name the missing file pin the order of the checks: order, increment and range are
// refused before the source is opened, since opening it would give 3803502, as the last case does.
TEST_F(MathRecords, InterpolationRefusalsWriteNothing) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    const std::string missing = dir / "missing.afu";
    const int line = Write(f, Line());
    Source one = Line("one");
    one.x = {1};
    one.a = {1};
    const int single = Write(f, one);
    // A polynomial of order n needs n + 1 points, so three points carry order 2 at most.
    Source three = Line("three");
    three.x = {0, 1, 2};
    three.a = {1, 2, 3};
    const int three_points = Write(f, three);
    // The large abscissas allow a range from 1e6 to 1e6 + 0.25. It is wide enough for the
    // increment 0.125, so the increment check passes and the refusal comes from the comparison
    // with the data.
    Source wide = Line("wide");
    wide.x = {0, 1e6f, 2e6f};
    wide.a = {1, 2, 3};
    const int far = Write(f, wide);
    int sequence = 0;
    EXPECT_EQ(WriteSequence(f, &sequence), 0);
    const char* F = f.c_str();
    const char* M = missing.c_str();
    struct Case {
        const char* what;
        int order;  // 0: the linear operation
        double d, s, e;
        const char* file;
        int index, output_type;
        const char* other;
        int status;
    } cases[] = {
        {"null file", 0, 0.1, 0, 1, nullptr, 1, 0, nullptr, 3802501},
        {"index 0", 0, 0.1, 0, 1, F, 0, 0, nullptr, 3802501},
        {"OtherFile without a file", 0, 0.1, 0, 1, F, line, 2, nullptr, 3802501},
        {"output type 3", 0, 0.1, 0, 1, F, line, 3, nullptr, 3802875},
        {"order 9, before any file access", 9, 0.1, 0, 1, M, 1, 0, nullptr, 3802861},
        {"order 0", -1, 0.1, 0, 1, M, 1, 0, nullptr, 3802861},
        {"increment below 1e-10", 0, 1e-11, 0, 1, M, 1, 0, nullptr, 3802863},
        {"end on start", 0, 0.1, 1, 1, M, 1, 0, nullptr, 3802864},
        {"increment beyond the range", 0, 2, 0, 1, M, 1, 0, nullptr, 3802865},
        {"a grid no record holds", 0, 1e-9, 0, 1, M, 1, 0, nullptr, 3803513},
        {"a sequence", 0, 0.1, 0, 1, F, sequence, 0, nullptr, 3802859},
        {"one point", 0, 0.1, 0, 1, F, single, 0, nullptr, 3802866},
        {"order 3 on three points", 3, 0.1, 0, 1, F, three_points, 0, nullptr, 3802862},
        {"a range within tolerance of a data point", 0, 0.125, 1e6, 1e6 + 0.25, F, far, 0, nullptr, 3802858},
        {"a missing source", 0, 0.1, 0, 1, M, 1, 0, nullptr, 3803502},
    };
    LoadListener listener;
    for (const Case& c : cases) {
        // Order 0 already selects the linear operation in the table, so a negative order stands
        // for calling the Lagrange operation with order 0.
        const int status =
            c.order == 0
                ? TML_MATH_SINGLE_linear_interp_record(0, c.d, c.s, c.e, c.file, c.index, c.output_type, c.other, true)
                : TML_MATH_SINGLE_lagrang_interp_record(c.order < 0 ? 0 : c.order, 0, c.d, c.s, c.e, c.file, c.index,
                                                        c.output_type, c.other, true);
        EXPECT_EQ(status, c.status) << c.what;
    }
    // Four sources and the sequence make five records; a sixth would mean that a refused call had
    // written.
    EXPECT_EQ(Indexes(f).size(), 5u);
    EXPECT_FALSE(fs::exists(missing));
    // All the calls ask for a load, so an empty list shows that a refusal announces none.
    EXPECT_TRUE(listener.files.empty());
}

// The fifth argument N counts intervals, not points: the result has N + 1 points from the first to
// the last data abscissa. N = 6 on 0..3 gives 7 points by 0.5. The sixth argument picks the axes:
// 0 linear, 1 both logarithmic, 3 logarithmic ordinate only.
TEST_F(MathRecords, ResamplingToNumberOfPoints) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    const int real = Write(f, Line());
    Source c = Line("complex");
    c.data_format = 1;
    c.b = {0, -1, -3, -6};  // -(y - 1)
    const int complex = Write(f, c);
    // Output type 7 writes as Append does.
    ASSERT_EQ(TML_MATH_SINGLE_interpolate_data(f.c_str(), real, 7, nullptr, 6, 0, true), 0);
    Stored r = Read(f, 3);
    EXPECT_EQ(r.format, 0);
    EXPECT_EQ(r.h.spacing, 1);
    EXPECT_EQ(r.h.point_count, 7);
    EXPECT_EQ(r.h.abscissa_start, 0.0f);
    EXPECT_EQ(r.h.abscissa_increment, 0.5f);
    EXPECT_EQ(r.y, (std::vector<float>{1, 2, 3, 4, 5, 6, 7}));
    ASSERT_EQ(TML_MATH_SINGLE_interpolate_data(f.c_str(), complex, 0, nullptr, 3, 0, true), 0);
    r = Read(f, 4);
    EXPECT_EQ(r.format, 1);
    // Real and imaginary parts alternate. On the grid 0, 1, 2, 3 the real part 2x + 1 gives 1, 3,
    // 5, 7 and the imaginary part -2x gives 0, -2, -4, -6.
    EXPECT_EQ(r.y, (std::vector<float>{1, 0, 3, -2, 5, -4, 7, -6}));
    EXPECT_EQ(r.h.abscissa_increment, 1.0f);
    // Linear-log: the points on data abscissas keep their values.
    ASSERT_EQ(TML_MATH_SINGLE_interpolate_data(f.c_str(), real, 0, nullptr, 2, 3, true), 0);
    r = Read(f, 5);
    ASSERT_EQ(r.y.size(), 3u);
    // The grid is 0, 1.5, 3, so this point falls on the source's 1.5. The value goes through a
    // logarithm and back, hence the comparison within rounding.
    EXPECT_FLOAT_EQ(r.y[1], 4.0f);
    EXPECT_FLOAT_EQ(r.y[2], 7.0f);
    // Refusals.
    EXPECT_EQ(TML_MATH_SINGLE_interpolate_data(f.c_str(), real, 0, nullptr, 0, 0, true), 3802501);
    EXPECT_EQ(TML_MATH_SINGLE_interpolate_data(f.c_str(), real, 0, nullptr, -5, 0, true), 3802501);
    // A positive count passes the argument check and is refused for its size instead, with the
    // status of a grid no record holds.
    EXPECT_EQ(TML_MATH_SINGLE_interpolate_data(f.c_str(), real, 0, nullptr, 2000000000, 0, true), 3803513);
    EXPECT_EQ(TML_MATH_SINGLE_interpolate_data(f.c_str(), real, 2, nullptr, 4, 0, true), 3802501);
    EXPECT_EQ(TML_MATH_SINGLE_interpolate_data(nullptr, real, 0, nullptr, 4, 0, true), 3802501);
    EXPECT_EQ(TML_MATH_SINGLE_interpolate_data(f.c_str(), 0, 0, nullptr, 4, 0, true), 3802501);
    Source negative = Line("negative");
    negative.a = {1, -2, 3, 4};
    const int neg = Write(f, negative);
    // The abscissa 0 does not stop the logarithm, as values within tolerance of zero are replaced
    // by 1e-12. The refusal comes from the ordinate -2.
    EXPECT_EQ(TML_MATH_SINGLE_interpolate_data(f.c_str(), neg, 0, nullptr, 4, 1, true), 3802878);
    // Three sources and three results; the refused calls added nothing.
    EXPECT_EQ(Indexes(f).size(), 6u);
}

// An envelope keeps the first and last points and, between them, the peaks (type 0) or troughs
// (type 1) at their own abscissas. The argument after the type picks the values compared: 0
// magnitude, 1 real part, 2 imaginary part. All results go to one file, so each index read depends
// on the calls before it.
TEST_F(MathRecords, EnvelopeLines) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    // Peaks 3, 4, 5; a plateau of 1; a trough -2.
    const Source s = Uneven("sig", {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 3, 1, 1, 1, 4, -2, 5, 2});
    const int src = Write(f, s);
    ASSERT_EQ(TML_MATH_SINGLE_envelope_line(f.c_str(), src, 0, nullptr, 0, 1, true), 0);
    Stored r = Read(f, 2);
    EXPECT_EQ(r.Name(), "sig_max");
    EXPECT_EQ(r.x, (std::vector<float>{0, 1, 5, 7, 8}));
    EXPECT_EQ(r.y, (std::vector<float>{0, 3, 4, 5, 2}));
    EXPECT_EQ(r.h.spacing, 0);
    EXPECT_EQ(r.h.data_type, 2);
    EXPECT_EQ(r.h.abscissa_start, 0.0f);
    // In this uneven record the increment is not a step: the abscissas lie 1, 4, 2 and 1 apart.
    EXPECT_EQ(r.h.abscissa_increment, 8.0f);
    ASSERT_EQ(TML_MATH_SINGLE_envelope_line(f.c_str(), src, 0, nullptr, 1, 1, true), 0);
    r = Read(f, 3);
    EXPECT_EQ(r.Name(), "sig_min");
    // The plateau of 1 at 2, 3 and 4 lies below the peaks on both sides, yet adds no trough.
    EXPECT_EQ(r.x, (std::vector<float>{0, 6, 8}));
    EXPECT_EQ(r.y, (std::vector<float>{0, -2, 2}));
    // Magnitude of a real record: |y|, with a plateau of 1 and a trough 2.
    // The name is not made unique: without the load flag the store takes a
    // second "sig_min"; with it the store refuses a name the file holds.
    ASSERT_EQ(TML_MATH_SINGLE_envelope_line(f.c_str(), src, 0, nullptr, 1, 0, false), 0);
    r = Read(f, 4);
    EXPECT_EQ(r.y, (std::vector<float>{0, 2, 2}));
    EXPECT_EQ(r.Name(), "sig_min");
    // The first call already stored "sig_max", so with the load flag the name is refused.
    EXPECT_EQ(TML_MATH_SINGLE_envelope_line(f.c_str(), src, 9, nullptr, 0, 1, true), 3803503);
    ASSERT_EQ(TML_MATH_SINGLE_envelope_line(f.c_str(), src, 9, nullptr, 0, 1, false), 0);  // type 9: Append
    // Index 5 follows directly on 4, so the refused call left no record behind.
    EXPECT_EQ(Read(f, 5).Name(), "sig_max");

    // A complex record: magnitude and imaginary parts.
    Source c;
    c.name = "z";
    c.data_format = 1;
    c.x = {0, 1, 2};
    c.a = {3, 0, 2};
    c.b = {4, 1, 0};
    const int complex = Write(f, c);
    ASSERT_EQ(TML_MATH_SINGLE_envelope_line(f.c_str(), complex, 0, nullptr, 1, 0, true), 0);
    r = Read(f, 7);
    EXPECT_EQ(r.format, 0);
    // The magnitudes are sqrt(9 + 16) = 5, then 1 and 2; the middle one is a trough and stays.
    EXPECT_EQ(r.y, (std::vector<float>{5, 1, 2}));
    ASSERT_EQ(TML_MATH_SINGLE_envelope_line(f.c_str(), complex, 0, nullptr, 0, 2, true), 0);
    EXPECT_EQ(Read(f, 8).y, (std::vector<float>{4, 0}));  // monotonic: first and last only

    // One point: two points, both the source's.
    Source one;
    one.name = std::string(80, 'n');
    one.x = {2};
    one.a = {-1};
    const int single = Write(f, one);
    // The load flag is off because the result keeps the source's full name, which the file already
    // holds.
    ASSERT_EQ(TML_MATH_SINGLE_envelope_line(f.c_str(), single, 0, nullptr, 0, 1, false), 0);
    r = Read(f, 10);
    EXPECT_EQ(r.x, (std::vector<float>{2, 2}));
    EXPECT_EQ(r.y, (std::vector<float>{-1, -1}));
    EXPECT_EQ(r.Name(), std::string(80, 'n'));  // no room left for the suffix
}

// Bad arguments give 3802501, while a data format that is unknown or that the source lacks gives
// 3802908.
TEST_F(MathRecords, EnvelopeRefusals) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    const int real = Write(f, Line());
    struct Case {
        const char* file;
        int index, output_type, type, format, status;
    } cases[] = {
        {nullptr, 1, 0, 0, 1, 3802501},      {f.c_str(), 0, 0, 0, 1, 3802501},
        {f.c_str(), real, 2, 0, 1, 3802501},  // OtherFile without a file
        {f.c_str(), real, 0, 2, 1, 3802501},  // no such envelope type
        {f.c_str(), real, 0, 0, 3, 3802908},  // no such data format
        {f.c_str(), real, 0, 0, 2, 3802908},  // Imaginary of a real record
    };
    for (const Case& c : cases)
        EXPECT_EQ(TML_MATH_SINGLE_envelope_line(c.file, c.index, c.output_type, nullptr, c.type, c.format, true),
                  c.status);
    // Only the source is left, so no refusal wrote a record.
    EXPECT_EQ(Indexes(f).size(), 1u);
}
