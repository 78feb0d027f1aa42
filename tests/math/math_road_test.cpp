// The common road of the single-record operations: argument checks, output
// types, result names through the store or the registry, notifications, and
// the packing of real, complex and magnitude-and-phase records.
#include <sys/stat.h>

#include <cmath>
#include <stdexcept>

#include "kestra/error.h"

#include "craka/testing.h"
#include "math_test_util.h"
#include "tmlutil/tml_math_record_io.h"
#include "tmlutil/tml_pa_enums.h"
#include "tmlutil/tml_math_single.h"

using namespace mathtest;

namespace {

// Scale by 2: the operation the road tests run.
int Double(const std::string& file, int index, int output_type, const char* other, bool load) {
    return TML_MATH_SINGLE_scale_record(0, 2.0, 0.0, file.c_str(), index, output_type, other, load);
}

}  // namespace

TEST_F(MathRecords, ArgumentChecksComeFirst) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    Write(f, Source{});
    LoadListener listener;
    struct Case {
        const char* file;
        int index;
        int output_type;
        const char* other;
        int want;
    };
    const std::string missing = dir / "missing.afu";
    const Case cases[] = {
        {nullptr, 1, 0, nullptr, 3802501},         {f.c_str(), 0, 0, nullptr, 3802501},
        {f.c_str(), -3, 3, nullptr, 3802501},      {f.c_str(), 1, 3, nullptr, 3802875},
        {f.c_str(), 1, -1, nullptr, 3802875},      {f.c_str(), 1, 2, nullptr, 3802501},
        {missing.c_str(), 1, 7, nullptr, 3802875}, {missing.c_str(), 1, 0, nullptr, 3803502},
        {f.c_str(), 9, 0, nullptr, 3803510},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.file ? c.file : "null") << " " << c.index << " " << c.output_type);
        EXPECT_EQ(TML_MATH_SINGLE_scale_record(0, 2.0, 0.0, c.file, c.index, c.output_type, c.other, true), c.want);
        EXPECT_EQ(TML_MATH_SINGLE_moving_average_record(3, c.file, c.index, c.output_type, c.other, false), c.want);
    }
    EXPECT_EQ(Indexes(f), std::vector<int>{1});
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(listener.files.empty());
}

TEST_F(MathRecords, AppendWithTheLoadFlagNamesThroughTheStore) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    Write(f, Source{});
    LoadListener listener;
    ASSERT_EQ(Double(f, 1, 0, nullptr, true), 0);
    ASSERT_EQ(Double(f, 1, 0, nullptr, true), 0);
    EXPECT_EQ(Indexes(f), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Read(f, 2).Name(), "acc1");
    EXPECT_EQ(Read(f, 3).Name(), "acc2");
    Stored r = Read(f, 2);
    EXPECT_EQ(r.y, (std::vector<float>{2, -4, 6, 8}));
    EXPECT_EQ(r.h.record_index, 2);
    EXPECT_EQ(r.h.legacy.integer_words[0], 2);
    EXPECT_EQ(listener.files, (std::vector<std::string>{f, f}));
    // Nothing went into the registry.
    EXPECT_EQ(RegistryName(f, "acc"), "acc");
}

TEST_F(MathRecords, AppendWithoutTheLoadFlagNamesThroughTheRegistry) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    Write(f, Source{});
    LoadListener listener;
    ASSERT_EQ(Double(f, 1, 0, nullptr, false), 0);
    ASSERT_EQ(Double(f, 1, 0, nullptr, false), 0);
    // The registry knew no name of the file: the first result takes the
    // source's own name, the second that name numbered.
    EXPECT_EQ(Read(f, 2).Name(), "acc");
    EXPECT_EQ(Read(f, 3).Name(), "acc1");
    EXPECT_TRUE(listener.files.empty());
    EXPECT_EQ(RegistryName(f, "acc"), "acc2");
    // Names the host registers count too.
    const char* names[] = {"acc5"};
    Velk::CaeUtils::Tml::MathOperRecNameUtils::AddRecordNames(f.c_str(), 1, names);
    ASSERT_EQ(Double(f, 1, 0, nullptr, false), 0);
    EXPECT_EQ(Read(f, 4).Name(), "acc6");
}

TEST_F(MathRecords, OverwriteKeepsNameAndIndex) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    Write(f, Source{});
    Source second;
    second.name = "vel";
    Write(f, second);
    for (bool load : {true, false}) {
        SCOPED_TRACE(load);
        LoadListener listener;
        ASSERT_EQ(Double(f, 2, 1, "ignored.afu", load), 0);
        EXPECT_EQ(Indexes(f), (std::vector<int>{1, 2}));
        Stored r = Read(f, 2);
        EXPECT_EQ(r.Name(), "vel");
        EXPECT_EQ(r.h.record_index, 2);
        EXPECT_EQ(listener.files.size(), load ? 1u : 0u);
    }
    EXPECT_EQ(Read(f, 2).y, (std::vector<float>{4, -8, 12, 16}));
    EXPECT_EQ(Read(f, 1).y, (std::vector<float>{1, -2, 3, 4}));
    EXPECT_FALSE(fs::exists(dir / "ignored.afu"));
    // Without the load flag the overwritten record's name was registered.
    EXPECT_EQ(RegistryName(f, "vel"), "vel1");
}

TEST_F(MathRecords, OtherFileIsCreatedOrAppendedTo) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    Write(f, Source{});
    for (bool load : {true, false}) {
        SCOPED_TRACE(load);
        const std::string other = dir / (load ? "new-load.afu" : "new-registry.afu");
        LoadListener listener;
        ASSERT_EQ(Double(f, 1, 2, other.c_str(), load), 0);
        EXPECT_EQ(Indexes(other), std::vector<int>{1});
        EXPECT_EQ(Read(other, 1).Name(), "acc");
        EXPECT_EQ(Read(other, 1).y, (std::vector<float>{2, -4, 6, 8}));
        // A second result goes after the highest index, under a new name.
        ASSERT_EQ(Double(f, 1, 2, other.c_str(), load), 0);
        EXPECT_EQ(Indexes(other), (std::vector<int>{1, 2}));
        EXPECT_EQ(Read(other, 2).Name(), "acc1");
        EXPECT_EQ(listener.files.size(), load ? 2u : 0u);
        for (const std::string& file : listener.files) EXPECT_EQ(file, other);
    }
    EXPECT_EQ(Indexes(f), std::vector<int>{1});
    // An empty other-file name is not refused by the checks; the store refuses it.
    EXPECT_EQ(Double(f, 1, 2, "", false), 3803501);
}

TEST_F(MathRecords, OtherFileOfAnotherTypeIsRefused) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    Write(f, Source{});
    for (const char* name : {"x.csv", "x.unv", "x.afu.txt", "x"}) {
        SCOPED_TRACE(name);
        const std::string other = dir / name;
        EXPECT_EQ(Double(f, 1, 2, other.c_str(), false), 3803506);
        EXPECT_FALSE(fs::exists(other));
        // The same for a caller that writes a result itself.
        TML_plova_header_s h = Read(f, 1).h;
        float x[] = {0, 1}, y[] = {1, 2};
        EXPECT_EQ(TML_MATH_write_result_record(other.c_str(), &h, 1, 2, x, y, 0, 0,
                                               PA_AFU_MATH_OPERATION_output_type_OtherFile, false),
                  3803506);
        EXPECT_FALSE(fs::exists(other));
    }
    // The type goes by the extension in any case.
    EXPECT_EQ(Double(f, 1, 2, (dir / "upper.AFU").c_str(), false), 0);
    EXPECT_EQ(Indexes(dir / "upper.AFU"), std::vector<int>{1});
    EXPECT_EQ(Indexes(f), std::vector<int>{1});
}

// The store refuses a file without write permission bits to every user,
// the superuser included.
TEST_F(MathRecords, NonWritableOutputFile) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    const std::string other = dir / "locked.afu";
    Write(f, Source{});
    Write(other, Source{});
    ASSERT_EQ(::chmod(other.c_str(), 0444), 0);
    LoadListener listener;
    // With the load flag the check comes before the source is read: a
    // missing source still gives the writability status.
    const std::string missing = dir / "missing.afu";
    EXPECT_EQ(Double(missing, 1, 2, other.c_str(), true), 3803531);
    EXPECT_EQ(Double(f, 1, 2, other.c_str(), true), 3803531);
    // Without it the store's write fails with its own status.
    EXPECT_EQ(Double(missing, 1, 2, other.c_str(), false), 3803502);
    EXPECT_EQ(Double(f, 1, 2, other.c_str(), false), 3803531);
    ASSERT_EQ(::chmod(other.c_str(), 0644), 0);
    EXPECT_EQ(Indexes(other), std::vector<int>{1});
    EXPECT_TRUE(listener.files.empty());
    EXPECT_EQ(RegistryName(other, "acc"), "acc");
    // A read-only source file cannot take an appended result either.
    ASSERT_EQ(::chmod(f.c_str(), 0444), 0);
    EXPECT_EQ(Double(f, 1, 0, nullptr, true), 3803531);
    EXPECT_EQ(Double(f, 1, 1, nullptr, false), 3803531);
    ASSERT_EQ(::chmod(f.c_str(), 0644), 0);
    EXPECT_EQ(Indexes(f), std::vector<int>{1});
}

TEST_F(MathRecords, LongSourceNamesGiveDistinctResults) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    Source s;
    s.name = std::string(80, 'n');
    Write(f, s);
    for (bool load : {true, false}) {
        SCOPED_TRACE(load);
        ASSERT_EQ(Double(f, 1, 0, nullptr, load), 0);
        ASSERT_EQ(Double(f, 1, 0, nullptr, load), 0);
    }
    std::vector<std::string> names;
    for (int i : Indexes(f)) names.push_back(Read(f, i).Name());
    ASSERT_EQ(names.size(), 5u);
    // Store: a name unique in the file. Registry (empty at first): the source's
    // name, then that name numbered within 80 characters.
    EXPECT_EQ(names[1], std::string(79, 'n') + "1");
    EXPECT_EQ(names[2], std::string(79, 'n') + "2");
    EXPECT_EQ(names[3], std::string(80, 'n'));
    EXPECT_EQ(names[4], std::string(79, 'n') + "1");
    for (const std::string& n : names) EXPECT_LE(n.size(), 80u);
}

TEST_F(MathRecords, RealSourcesSeeZeroImaginaryParts) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    Write(f, Source{});
    // A complex factor makes the record real and imaginary.
    ASSERT_EQ(TML_MATH_SINGLE_scale_record(1, 2.0, -1.0, f.c_str(), 1, 0, nullptr, true), 0);
    Stored r = Read(f, 2);
    EXPECT_EQ(r.format, 1);
    EXPECT_EQ(r.h.data_type, 5);
    EXPECT_EQ(r.y, (std::vector<float>{2, -1, -4, 2, 6, -3, 8, -4}));
    // A real mode with an imaginary factor keeps only the real parts.
    ASSERT_EQ(TML_MATH_SINGLE_scale_record(0, 2.0, -1.0, f.c_str(), 1, 0, nullptr, true), 0);
    r = Read(f, 3);
    EXPECT_EQ(r.format, 0);
    EXPECT_EQ(r.h.data_type, 2);
    EXPECT_EQ(r.y, (std::vector<float>{2, -4, 6, 8}));
    // Complex offset of a real record.
    ASSERT_EQ(TML_MATH_SINGLE_offset_record(3, 0.5, 1.5, f.c_str(), 1, 0, nullptr, true), 0);
    r = Read(f, 4);
    EXPECT_EQ(r.format, 1);
    EXPECT_EQ(r.h.data_type, 5);
    EXPECT_EQ(r.y, (std::vector<float>{1.5f, 1.5f, -1.5f, 1.5f, 3.5f, 1.5f, 4.5f, 1.5f}));
}

TEST_F(MathRecords, ComplexSourcesStayComplex) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    Source s;
    s.data_format = 1;
    s.b = {0.5f, 0.0f, -1.0f, 2.0f};
    Write(f, s);
    ASSERT_EQ(TML_MATH_SINGLE_scale_record(1, 0.0, 1.0, f.c_str(), 1, 0, nullptr, true), 0);  // times i
    Stored r = Read(f, 2);
    EXPECT_EQ(r.format, 1);
    EXPECT_EQ(r.y, (std::vector<float>{-0.5f, 1, 0, -2, 1, 3, -2, 4}));
    ASSERT_EQ(TML_MATH_SINGLE_offset_record(2, 1.0, 0.0, f.c_str(), 1, 0, nullptr, true), 0);
    EXPECT_EQ(Read(f, 3).y, (std::vector<float>{2, 0.5f, -1, 0, 4, -1, 5, 2}));
}

// A magnitude-and-phase record is converted to real and imaginary parts for
// the kernel and back to magnitude and phase in degrees for the write.
TEST_F(MathRecords, MagnitudeAndPhaseRoundTrip) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    Source s;
    s.data_format = 2;
    s.a = {2.0f, 1.0f, 4.0f, 3.0f};
    s.b = {0.0f, 90.0f, 180.0f, -45.0f};
    Write(f, s);
    ASSERT_EQ(TML_MATH_SINGLE_offset_record(3, 1.0, 1.0, f.c_str(), 1, 0, nullptr, true), 0);
    Stored r = Read(f, 2);
    ASSERT_EQ(r.format, 2);
    ASSERT_EQ(r.h.data_type, 7);
    const double pi = std::acos(-1.0);
    for (int i = 0; i < 4; ++i) {
        const double re = s.a[i] * std::cos(s.b[i] * pi / 180) + 1, im = s.a[i] * std::sin(s.b[i] * pi / 180) + 1;
        EXPECT_NEAR(r.y[2 * i], std::hypot(re, im), 2e-6 * std::hypot(re, im)) << i;
        EXPECT_NEAR(r.y[2 * i + 1], std::atan2(im, re) * 180 / pi, 1e-4) << i;
    }
    // The absolute value keeps the format with phase 0.
    ASSERT_EQ(TML_MATH_SINGLE_absolute_record(f.c_str(), 1, 0, nullptr, true), 0);
    r = Read(f, 3);
    ASSERT_EQ(r.format, 2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(r.y[2 * i], s.a[i], 1e-6 * s.a[i]);
        EXPECT_EQ(r.y[2 * i + 1], 0.0f);
    }
}

TEST_F(MathRecords, ShiftRefreshesTheAbscissaWords) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    Source even;
    Write(f, even);
    Source uneven;
    uneven.name = "u";
    uneven.even = false;
    uneven.x = {0.0f, 0.1f, 0.5f, 2.0f};
    Write(f, uneven);
    ASSERT_EQ(TML_MATH_SINGLE_shift_record_abs(1.25, f.c_str(), 1, 0, nullptr, true), 0);
    ASSERT_EQ(TML_MATH_SINGLE_shift_record_abs(-0.5, f.c_str(), 2, 0, nullptr, true), 0);
    Stored e = Read(f, 3);
    EXPECT_EQ(e.h.spacing, 1);
    EXPECT_EQ(e.h.abscissa_start, 1.25f);
    EXPECT_EQ(e.h.abscissa_increment, 0.5f);
    EXPECT_EQ(e.x, (std::vector<float>{1.25f, 1.75f, 2.25f, 2.75f}));
    EXPECT_EQ(e.y, even.a);
    Stored u = Read(f, 4);
    EXPECT_EQ(u.h.spacing, 0);
    EXPECT_EQ(u.h.abscissa_start, -0.5f);
    EXPECT_EQ(u.h.abscissa_increment, 1.5f);  // the last abscissa
    EXPECT_EQ(u.x, (std::vector<float>{-0.5f, 0.1f - 0.5f, 0.0f, 1.5f}));
}

TEST_F(MathRecords, TheDataManagersHandleIsUsed) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    Write(f, Source{});
    int handle = -1;
    ASSERT_EQ(TML_AFU_Open(&handle, f.c_str()), 0);
    craka::testing::HoldFile(f, handle);
    EXPECT_EQ(Double(f, 1, 0, nullptr, true), 0);
    EXPECT_EQ(Double(f, 1, 1, nullptr, true), 0);
    craka::testing::ReleaseAllFiles();
    EXPECT_EQ(TML_AFU_Close(handle, f.c_str()), 0);
    EXPECT_EQ(Indexes(f), (std::vector<int>{1, 2}));
    EXPECT_EQ(Read(f, 1).y, (std::vector<float>{2, -4, 6, 8}));
}

TEST_F(MathRecords, RoadRoutinesDirectly) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    Source s;
    s.data_format = 1;
    s.b = {1, 1, 1, 1};
    Write(f, s);
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    int spacing = -1, format = -1, count = -1;
    float *x = nullptr, *re = nullptr, *im = nullptr;
    // Without a new name the header keeps the source's.
    ASSERT_EQ(TML_MATH_read_source_record(f.c_str(), 1, f.c_str(), 0, &h, &spacing, &format, &count, &x, &re, &im,
                                          true, false),
              0);
    EXPECT_EQ(std::string(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME]), "acc");
    EXPECT_EQ(spacing, 1);
    EXPECT_EQ(format, 1);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(std::vector<float>(re, re + 4), s.a);
    EXPECT_EQ(std::vector<float>(im, im + 4), s.b);
    // Saved as real data: only the real parts are written.
    std::strcpy(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], "fit");
    h.data_type = 2;
    const std::string other = dir / "b.afu";
    LoadListener listener;
    ASSERT_EQ(TML_MATH_save_result_record(other.c_str(), &h, 1, count, x, re, im, spacing, 0, 5, true), 0);
    EXPECT_EQ(listener.files, std::vector<std::string>{other});
    Stored r = Read(other, 1);
    EXPECT_EQ(r.Name(), "fit");
    EXPECT_EQ(r.format, 0);
    EXPECT_EQ(r.y, s.a);
    SM_free(x);
    SM_free(re);
    SM_free(im);
    // A failing read hands back what it has (here nothing).
    x = re = im = nullptr;
    EXPECT_EQ(TML_MATH_read_source_record(f.c_str(), 7, f.c_str(), 0, &h, &spacing, &format, &count, &x, &re, &im,
                                          false, true),
              3803510);
    EXPECT_EQ(re, nullptr);
    SM_free(x);
}

// An exception inside an operation (here thrown by a host's listener of the
// notification) ends it with the exception's code; none leaves it.
TEST_F(MathRecords, ExceptionsBecomeStatuses) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    Write(f, Source{});
    struct Thrower {
        static void Host(int, void*, void*) { throw Velk::Error::Exception(3802884); }
        static void Standard(int, void*, void*) { throw std::runtime_error("listener failed"); }
    };
    const int reason = TML_LoadAfuFileCBReason();
    CALLBACK_add_to_list(reason, &Thrower::Host, nullptr);
    EXPECT_EQ(Double(f, 1, 0, nullptr, true), 3802884);
    CALLBACK_remove_from_list(reason, &Thrower::Host, nullptr);
    CALLBACK_add_to_list(reason, &Thrower::Standard, nullptr);
    EXPECT_EQ(TML_MATH_SINGLE_absolute_record(f.c_str(), 1, 1, nullptr, true), KESTRA_ERR_STD_EXCEPTION);
    CALLBACK_remove_from_list(reason, &Thrower::Standard, nullptr);
    // The writes themselves had been made.
    EXPECT_EQ(Indexes(f), (std::vector<int>{1, 2}));
}

TEST_F(MathRecords, SavingNoValuesWritesNothing) {
    TempDir dir;
    const std::string f = dir / "a.afu";
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    float x[1] = {0}, re[1] = {1}, im[1] = {0};
    EXPECT_EQ(TML_MATH_save_result_record(f.c_str(), &h, 1, 0, x, re, im, 1, 0, 0, true), 3803505);
    EXPECT_EQ(TML_MATH_save_result_record(f.c_str(), &h, 1, 1, nullptr, re, im, 1, 0, 0, true), 3803505);
    EXPECT_EQ(TML_MATH_save_result_record(nullptr, &h, 1, 1, x, re, im, 1, 0, 0, true), 3802501);
    EXPECT_FALSE(fs::exists(f));
}
