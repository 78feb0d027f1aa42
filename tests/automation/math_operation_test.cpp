// The math operation class through its exported entry points: each method
// against the direct call of the record math on a copy of the same file,
// the argument checks, the fast RMS fit with its output object, and a
// journalled math script replayed in a clean folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <functional>
#include <string>
#include <vector>

#include "common/keep_journal.h"
#include "kestra/memory.h"
#include "kestra/testing.h"
#include "kestra/testing_random.h"
#include "math/math_test_util.h"
#include "pavo/testing.h"
#include "plova/testing.h"
#include "tmlutil/pa_cae_afu_manager.h"
#include "tmlutil/pa_cae_afu_math_fast_rmsinfo.h"
#include "tmlutil/pa_cae_afu_math_fast_rmsoutput.h"
#include "tmlutil/pa_cae_afu_math_operation.h"
#include "tmlutil/pac/ind/pa_cae_afu_data_creator_pavo.h"
#include "tmlutil/pac/ind/pa_cae_afu_math_fast_rmsinfo_pavo.h"
#include "tmlutil/pac/ind/pa_cae_afu_math_operation_pavo.h"
#include "tmlutil/pa_fast_rms_objects.h"
#include "tmlutil/tml_fastrms_fit.h"
#include "tmlutil/tml_math_fft.h"
#include "tmlutil/tml_math_multi.h"
#include "tmlutil/tml_math_single.h"
#include "tmlutil/tml_srs.h"
#include "tmlutil/tml_srs_synthesis.h"

namespace {

namespace fs = std::filesystem;
using mathtest::Read;
using mathtest::Source;
using mathtest::Stored;
// The refusal status that the argument checks give for a null file name, array, settings object or
// result pointer, and also for a record count of 0. Only MissingNamesAndArraysAreRefused compares
// against it.
constexpr int kNull = 3520011;
// With kAppend the result lands behind the records already in the target file, so a source file of
// three records grows to four. kOtherFile goes with a separate output path and is used in the SRS
// to time test, where the output file does not exist beforehand.
constexpr int kAppend = 0, kOtherFile = 2;

// Captures the error log for the length of a scope, since several tests provoke failures on
// purpose. Being a destructor's work, the switch back also happens when a failed ASSERT leaves the
// test early. It has to be a named local: an unnamed temporary would end the capture at once.
struct Quiet {
    Quiet() { kestra::testing::CaptureErrorLog(true); }
    ~Quiet() {
        // Capture ends first and the collected entries are dropped after it, so the next test
        // starts with an empty log.
        kestra::testing::CaptureErrorLog(false);
        kestra::testing::ClearErrorLog();
    }
};

// Record 1: an even time history of 64 points; 2: the same shape; 3: a PSD
// over frequency.
void WriteSources(const std::string& file) {
    // The clears drop whatever samples a default Source brings along, so that the record holds
    // exactly the 64 points pushed below, at abscissas 0 to 0.63 in steps of 0.01.
    Source t;
    t.name = "acc";
    t.x.clear();
    t.a.clear();
    for (int i = 0; i < 64; ++i) {
        t.x.push_back(0.01f * i);
        t.a.push_back(static_cast<float>(std::sin(0.3 * i) + 0.2 * std::cos(1.7 * i)));
    }
    // The order of the three writes gives the records their indexes 1, 2 and 3, which the tests
    // below use as plain numbers. A new source record belongs at the end, and it would also change
    // the record counts the tests expect.
    mathtest::Write(file, t);
    t.name = "acc2";
    // The first record stays within -1.2 and 1.2, so this one stays within 0.4 and 1.6. Its values
    // are strictly positive, which is why the square root and the inverse are run on record 2 and
    // not on record 1, which changes sign.
    for (auto& v : t.a) v = 0.5f * v + 1.0f;
    mathtest::Write(file, t);
    Source p;
    p.name = "psd";
    p.function_type = 9;
    p.abscissa_measure = 18;
    p.denominator_measure = 18;
    p.x.clear();
    p.a.clear();
    for (int i = 0; i < 40; ++i) {
        // The abscissas run from 5 to 200 in steps of 5, so none is 0 and the record can be
        // handled on logarithmic axes.
        const double f = 5.0 + 5.0 * i;
        p.x.push_back(static_cast<float>(f));
        // A smooth roll-off: close to 0.01 at f = 5, 0.005 at f = 60, and about 0.00008 at f =
        // 200, where (200 / 60)^4 is about 123. All values are positive, as a logarithm of them
        // requires.
        p.a.push_back(static_cast<float>(1e-2 / (1.0 + std::pow(f / 60.0, 4))));
    }
    mathtest::Write(file, p);
}

// Compares two files record by record: the name, function type, format and both data arrays, all
// exactly and without a tolerance. Other header fields are outside the comparison, so a test that
// cares about one has to read it itself. A failed ASSERT leaves this helper alone; the calling
// test carries on.
void ExpectSameFiles(const std::string& a, const std::string& b) {
    const auto ia = mathtest::Indexes(a), ib = mathtest::Indexes(b);
    // The index lists have to agree before the loop, because the loop reads the second file by the
    // indexes of the first.
    ASSERT_EQ(ia, ib);
    for (int index : ia) {
        Stored ra = Read(a, index), rb = Read(b, index);
        ASSERT_EQ(ra.status, 0);
        ASSERT_EQ(rb.status, 0);
        EXPECT_EQ(ra.Name(), rb.Name()) << index;
        EXPECT_EQ(ra.h.function_type, rb.h.function_type) << index;
        EXPECT_EQ(ra.format, rb.format) << index;
        EXPECT_EQ(ra.x, rb.x) << index;
        EXPECT_EQ(ra.y, rb.y) << index;
    }
}

using Call = std::function<int(const char* file)>;

}  // namespace

// Adds nothing to the base fixture; it gives these tests their own suite name while sharing the
// set-up of the record math tests.
class MathOperationClass : public mathtest::MathRecords {};

// Runs every case on two files with the same contents: the exported entry point on one, the direct
// call on the other. The two must agree in status, in the number of part file loads and in every
// record they leave behind. A new entry point is covered by adding a row with both calls and the
// same arguments.
TEST_F(MathOperationClass, EachMethodWritesWhatTheDirectCallWrites) {
    Quiet quiet;
    // Both calls take nothing but the file name, so one loop can drive functions with quite
    // different parameter lists. The name serves as the trace text and as part of the file names,
    // so it has to be unique and usable in a path.
    struct Case {
        const char* name;
        Call via, direct;
    } cases[] = {
        {"scale real", [](const char* f) { return XPA_AFU_MATH_OPERATION_calculate_single_math_scale_by_real(2.5, f, 1, kAppend, ""); },
         [](const char* f) { return TML_MATH_SINGLE_scale_record(0, 2.5, 0.0, f, 1, kAppend, "", true); }},
        {"scale complex", [](const char* f) { return XPA_AFU_MATH_OPERATION_calculate_single_math_scale_by_complex(1, -1, f, 1, kAppend, ""); },
         [](const char* f) { return TML_MATH_SINGLE_scale_record(1, 1, -1, f, 1, kAppend, "", true); }},
        {"offset real", [](const char* f) { return XPA_AFU_MATH_OPERATION_calculate_single_math_offset_by_real(3, f, 1, kAppend, ""); },
         [](const char* f) { return TML_MATH_SINGLE_offset_record(2, 3, 0.0, f, 1, kAppend, "", true); }},
        {"offset complex", [](const char* f) { return XPA_AFU_MATH_OPERATION_calculate_single_math_offset_by_complex(1, -1, f, 1, kAppend, ""); },
         [](const char* f) { return TML_MATH_SINGLE_offset_record(3, 1, -1, f, 1, kAppend, "", true); }},
        {"shift", [](const char* f) { return XPA_AFU_MATH_OPERATION_calculate_single_math_shift_abscissa(0.5, f, 1, kAppend, ""); },
         [](const char* f) { return TML_MATH_SINGLE_shift_record_abs(0.5, f, 1, kAppend, "", true); }},
        {"sign", [](const char* f) { return XPA_AFU_MATH_OPERATION_calculate_single_math_sign_value(f, 1, kAppend, ""); },
         [](const char* f) { return TML_MATH_SINGLE_sign_record(f, 1, kAppend, "", true); }},
        {"absolute", [](const char* f) { return XPA_AFU_MATH_OPERATION_calculate_single_math_absolute_value(f, 1, kAppend, ""); },
         [](const char* f) { return TML_MATH_SINGLE_absolute_record(f, 1, kAppend, "", true); }},
        {"conjugate of a real record", [](const char* f) { return XPA_AFU_MATH_OPERATION_calculate_single_math_complex_conjugate(f, 1, kAppend, ""); },
         [](const char* f) { return TML_MATH_SINGLE_complex_conjugate_record(f, 1, kAppend, "", true); }},
        {"fft", [](const char* f) { return XPA_AFU_MATH_OPERATION_calculate_single_math_fourier_transform(f, 1, kAppend, ""); },
         [](const char* f) { return TML_MATH_SINGLE_fft_record(f, 1, kAppend, "", true); }},
        {"linear interpolation", [](const char* f) { return XPA_AFU_MATH_OPERATION_calculate_single_math_linear_interpolation(1, 0.005, 0, 0.5, f, 1, kAppend, ""); },
         [](const char* f) { return TML_MATH_SINGLE_linear_interp_record(1, 0.005, 0, 0.5, f, 1, kAppend, "", true); }},
        {"lagrange interpolation", [](const char* f) { return XPA_AFU_MATH_OPERATION_calculate_single_math_lagrangian_interpolation(3, 0, 0.005, 0, 0.5, f, 1, kAppend, ""); },
         [](const char* f) { return TML_MATH_SINGLE_lagrang_interp_record(3, 0, 0.005, 0, 0.5, f, 1, kAppend, "", true); }},
        {"square root", [](const char* f) { return XPA_AFU_MATH_OPERATION_calculate_single_math_square_root(f, 2, kAppend, ""); },
         [](const char* f) { return TML_MATH_SINGLE_square_root_record(f, 2, kAppend, "", true); }},
        {"square magnitude", [](const char* f) { return XPA_AFU_MATH_OPERATION_calculate_single_math_square_magnitude(f, 1, kAppend, ""); },
         [](const char* f) { return TML_MATH_SINGLE_square_record_magnitude(f, 1, kAppend, "", true); }},
        {"moving average", [](const char* f) { return XPA_AFU_MATH_OPERATION_calculate_single_math_moving_average(5, f, 1, kAppend, ""); },
         [](const char* f) { return TML_MATH_SINGLE_moving_average_record(5, f, 1, kAppend, "", true); }},
        {"inverse", [](const char* f) { return XPA_AFU_MATH_OPERATION_calculate_single_math_inverse(f, 2, kAppend, ""); },
         [](const char* f) { return TML_MATH_SINGLE_inverse_record(f, 2, kAppend, "", true); }},
        {"independent integration, corrected", [](const char* f) { return X16PA_AFU_MATH_OPERATION_calculate_single_math_independent_integration(true, f, 1, kAppend, "", 1); },
         [](const char* f) { return TML_MATH_SINGLE_independ_integrate_record(true, f, 1, kAppend, "", 1, true, false); }},
        {"independent integration", [](const char* f) { return X15PA_AFU_MATH_OPERATION_calculate_single_math_independent_integration(false, f, 1, kAppend, ""); },
         [](const char* f) { return TML_MATH_SINGLE_independ_integrate_record(false, f, 1, kAppend, "", 0, true, false); }},
        {"independent differentiation", [](const char* f) { return XPA_AFU_MATH_OPERATION_calculate_single_math_independent_differentiation(f, 1, kAppend, ""); },
         [](const char* f) { return TML_MATH_SINGLE_independ_diff_record(f, 1, kAppend, "", true, false); }},
        {"frequency integration", [](const char* f) { return XPA_AFU_MATH_OPERATION_calculate_single_math_frequency_integration(false, f, 3, kAppend, ""); },
         [](const char* f) { return TML_MATH_SINGLE_freq_integrate_record(false, f, 3, kAppend, "", true, false); }},
        {"integration twice", [](const char* f) { return XPA_AFU_MATH_OPERATION_calculate_single_math_integration(false, f, 1, kAppend, "", 0, true); },
         [](const char* f) { return TML_MATH_SINGLE_integrate_record(false, f, 1, kAppend, "", 0, true, true); }},
        {"frequency differentiation", [](const char* f) { return XPA_AFU_MATH_OPERATION_calculate_single_math_frequency_differentiation(f, 3, kAppend, ""); },
         [](const char* f) { return TML_MATH_SINGLE_freq_diff_record(f, 3, kAppend, "", true, false); }},
        {"differentiation", [](const char* f) { return XPA_AFU_MATH_OPERATION_calculate_single_math_differentiation(f, 1, kAppend, "", false); },
         [](const char* f) { return TML_MATH_SINGLE_diff_record(f, 1, kAppend, "", true, false); }},
        {"multi", [](const char* f) { return XPA_AFU_MATH_OPERATION_calculate_multi_math_records(0, f, 1, f, 2, kAppend, ""); },
         [](const char* f) { return TML_MATH_MULTI_operate_records(0, f, 1, f, 2, kAppend, "", true); }},
        {"overall", [](const char* f) { const char* files[2] = {f, f}; const int idx[2] = {1, 2};
             // Both entries name the same file, so records 1 and 2 of one file are combined and
             // the result is appended to that file too.
             return XPA_AFU_MATH_OPERATION_calculate_overall_math_records(1, 2, files, idx, kAppend, ""); },
         [](const char* f) { const char* files[2] = {f, f}; int idx[2] = {1, 2};
             return TML_MATH_OVERALL_operate_records(1, 2, files, idx, kAppend, ""); }},
        {"synchronise", [](const char* f) { const char* files[2] = {f, f}; const int idx[2] = {1, 2};
             return XPA_AFU_MATH_OPERATION_synchronize_records(0.02, 0, false, 2, files, idx, kAppend, ""); },
         [](const char* f) { char* files[2] = {const_cast<char*>(f), const_cast<char*>(f)}; int idx[2] = {1, 2};
             // The direct call takes its names as plain char pointers, hence the casts; the class
             // call above accepts const ones.
             return TML_MATH_SYNCHRONIZE_records(0.02, 0, false, 2, files, idx, kAppend, "", true); }},
        {"time to srs", [](const char* f) { return X32PA_AFU_MATH_OPERATION_time_to_srs(f, 1, 0.05, 1, 1, 40, 1, 10, 3, true, f, "srs", kAppend); },
         [](const char* f) { int one = 1, idx = 1, axis = 1, ppd = 10, resp = 3, zero = 0, store = 0, status = 0;
             float d = 0.05f, fmin = 1, fmax = 40, df = 1;
             // This routine takes its inputs by address and reports through its last argument, so
             // the lambda returns that status to fit the common form. The damping here is the
             // float 0.05f, while the class call is given the double 0.05; the exact comparison of
             // the records therefore also covers the narrowing to single precision.
             duft2rsp(f, &one, &idx, &idx, &d, &axis, &fmin, &fmax, &df, &ppd, &resp, true, &zero, &store, f, "srs",
                      PA_AFU_MATH_OPERATION_output_type_Append, &status);
             return status; }},
        {"time to psd", [](const char* f) { return XPA_AFU_MATH_OPERATION_time_to_psd(f, 1, kAppend, ""); },
         [](const char* f) { return TML_MATH_SINGLE_time_to_psd(f, 1, kAppend, "", true); }},
        {"fft averaging", [](const char* f) { return XPA_AFU_MATH_OPERATION_fft_averaging(f, 1, kAppend, "", 0, 1, 1, 16, 50.0, 3); },
         [](const char* f) { return TML_MATH_SINGLE_fft_averaging(f, 1, kAppend, "", 0, 1, 1, 16, 50.0f, 3, true); }},
        {"envelope", [](const char* f) { return XPA_AFU_MATH_OPERATION_envelope_line(f, 1, kAppend, "", 0, 1); },
         [](const char* f) { return TML_MATH_SINGLE_envelope_line(f, 1, kAppend, "", 0, 1, true); }},
        {"interpolate data", [](const char* f) { return XPA_AFU_MATH_OPERATION_interpolate_data(f, 3, kAppend, "", 100, 1); },
         [](const char* f) { return TML_MATH_SINGLE_interpolate_data(f, 3, kAppend, "", 100, 1, true); }},
    };
    mathtest::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a pair of files of its own, so it starts from the three source records
        // and no result of an earlier case can shift the indexes.
        const std::string a = dir / (std::string("a-") + c.name + ".afu"), b = dir / (std::string("b-") + c.name + ".afu");
        WriteSources(a);
        WriteSources(b);
        // A fresh listener per case, created after the source files are written, so that its list
        // covers the two compared calls and nothing earlier.
        mathtest::LoadListener load;
        // Record names kept from earlier work could spare one of the two calls a load. Releasing
        // them before each call gives both the same starting point, without which the load counts
        // could not be compared.
        Velk::CaeUtils::Tml::MathOperRecNameUtils::ReleaseAfuRecordNames();
        const int via = c.via(a.c_str());
        // The listener keeps counting through the second call, so the count is noted in between.
        // If the first call loads 2 files and the list ends at 4, the direct call made 4 - 2 = 2
        // loads and the check holds.
        const auto via_loads = load.files.size();
        Velk::CaeUtils::Tml::MathOperRecNameUtils::ReleaseAfuRecordNames();
        const int direct = c.direct(b.c_str());
        EXPECT_EQ(via, direct);
        // A real record has no conjugate; everything else succeeds.
        EXPECT_EQ(via, std::strncmp(c.name, "conjugate", 9) == 0 ? 3802857 : 0);
        EXPECT_EQ(via_loads, load.files.size() - via_loads);
        // This also runs for the conjugate case, where both calls fail: the two files must then
        // still match each other.
        ExpectSameFiles(a, b);
    }
}

// Checks the conversion by the record it produces and not against a direct call: the point count
// and the increment must be the ones passed in.
TEST_F(MathOperationClass, PsdToTimePassesItsArgumentsOn) {
    Quiet quiet;
    mathtest::TempDir dir;
    const std::string file = dir / "p.afu";
    WriteSources(file);
    ASSERT_EQ(XPA_AFU_MATH_OPERATION_psd_to_time(file.c_str(), 3, kAppend, "", 0.001, 256, 17, 1), 0);
    const auto indexes = mathtest::Indexes(file);
    // Three source records plus the one appended; the new record is therefore the last index.
    ASSERT_EQ(indexes.size(), 4u);
    Stored r = Read(file, indexes.back());
    EXPECT_EQ(r.x.size(), 256u);
    // The increment travels in single precision.
    EXPECT_EQ(r.x[1] - r.x[0], static_cast<float>(r.x[1]) - static_cast<float>(r.x[0]));
    // The nearest single precision value to 0.001 is off by less than 1e-10, so a tolerance of
    // 1e-7 leaves room for the rounding but would catch a wrong increment.
    EXPECT_NEAR(r.x[1] - r.x[0], 0.001, 1e-7);
    // A time record is not a PSD: the conversion's own code.
    EXPECT_EQ(XPA_AFU_MATH_OPERATION_psd_to_time(file.c_str(), 1, kAppend, "", 0.001, 256, 17, 1), 3802898);
}

// Each call leaves out one required argument, or gives a record count of 0, and keeps the others
// usable, so the refusal can be traced to that one argument.
TEST_F(MathOperationClass, MissingNamesAndArraysAreRefused) {
    const char* files[1] = {"x.afu"};
    const int idx[1] = {1};
    PA_AFU_MATH_fast_rms_info_s info{};
    PA_AFU_MATH_fast_rms_output_s* out = nullptr;
    // No x.afu is written by this test. Getting the refusal status and not one about the file
    // shows that the arguments are checked before the file is opened.
    const int statuses[] = {
        XPA_AFU_MATH_OPERATION_calculate_single_math_scale_by_real(1, nullptr, 1, 0, ""),
        XPA_AFU_MATH_OPERATION_calculate_single_math_inverse(nullptr, 1, 0, ""),
        XPA_AFU_MATH_OPERATION_time_to_psd(nullptr, 1, 0, ""),
        XPA_AFU_MATH_OPERATION_psd_to_time(nullptr, 1, 0, "", 0.1, 10, 1, 0),
        XPA_AFU_MATH_OPERATION_calculate_multi_math_records(0, "x.afu", 1, nullptr, 1, 0, ""),
        XPA_AFU_MATH_OPERATION_calculate_multi_math_records(0, nullptr, 1, "x.afu", 1, 0, ""),
        XPA_AFU_MATH_OPERATION_calculate_overall_math_records(0, 0, files, idx, 0, ""),
        XPA_AFU_MATH_OPERATION_calculate_overall_math_records(0, 1, nullptr, idx, 0, ""),
        XPA_AFU_MATH_OPERATION_synchronize_records(0.1, 0, false, 1, files, nullptr, 0, ""),
        XPA_AFU_MATH_OPERATION_synchronize_records(0.1, 0, false, 0, files, idx, 0, ""),
        X32PA_AFU_MATH_OPERATION_time_to_srs(nullptr, 1, 0.05, 0, 1, 40, 1, 10, 0, false, "o.afu", "s", 0),
        X30PA_AFU_MATH_OPERATION_time_to_srs("x.afu", 1, 0.05, 0, 1, 40, 1, 10, 0, nullptr, "s"),
        X29PA_AFU_MATH_OPERATION_srs_to_time(nullptr, 1, 1, 0.05, 100, 1, 1, 1, 0, false, "o.afu", "s", 0),
        X28PA_AFU_MATH_OPERATION_srs_to_time("x.afu", 1, 1, 0.05, 100, 1, 1, 1, 0, false, nullptr, "s"),
        XPA_AFU_MATH_OPERATION_new_fast_rms_info(nullptr),
        XPA_AFU_MATH_OPERATION_new_fast_rms_output(nullptr),
        XPA_AFU_MATH_OPERATION_calculate_and_store_fast_rms_psd_fit(nullptr, 1, 0, "", &info, &out),
        XPA_AFU_MATH_OPERATION_calculate_and_store_fast_rms_psd_fit("x.afu", 1, 0, "", nullptr, &out),
        XPA_AFU_MATH_OPERATION_calculate_and_store_fast_rms_psd_fit("x.afu", 1, 0, "", &info, nullptr),
    };
    // The streamed index tells which call failed, counted from 0 in the order of the list: 6, for
    // example, is the overall calculation with a count of 0.
    for (std::size_t i = 0; i < std::size(statuses); ++i) EXPECT_EQ(statuses[i], kNull) << i;
    // A refused fit hands out no output object. This differs from a fit that starts and then
    // fails, which does hand out an empty one that the caller has to dispose of.
    EXPECT_EQ(out, nullptr);
}

// Covers the fit from the caller's side: unusable settings, a successful run compared with the
// direct fit and store, the getters of the output object, and a record of the wrong kind. Each
// output object is disposed of by the test.
TEST_F(MathOperationClass, FastRmsFitStoresTheFitAndHandsOutItsResults) {
    Quiet quiet;
    mathtest::TempDir dir;
    const std::string a = dir / "a.afu", b = dir / "b.afu";
    WriteSources(a);
    WriteSources(b);
    PA_AFU_MATH_fast_rms_info_s* info = nullptr;
    ASSERT_EQ(XPA_AFU_MATH_OPERATION_new_fast_rms_info(&info), 0);
    // The values follow the order of the settings structure: number of points, order, relative
    // order, high-pass switch, cutoff fraction, side lobe switch, slope, interpolation method. The
    // direct calls below repeat the same numbers, so a change here has to be made there too.
    ASSERT_EQ(XPA_AFU_MATH_FAST_RMS_INFO_set_data(info, 200, 4, 1, 0, 0.5, 0, 0.0, 1), 0);

    // Settings that no fit can use fail the fit with their own codes: an
    // empty output object all the same, and no record.
    struct Bad {
        // The rows show the accepted range: at least one point, an order above 0, and a relative
        // order from 0 up to the order. With order 4, a relative order of 5 is refused, and so is
        // -1.
        int points, order, relative;
        int status;
    } bad[] = {
        {0, 4, 1, 3802890}, {-5, 4, 1, 3802890}, {200, 0, 0, 3802891}, {200, 4, 5, 3802892}, {200, 4, -1, 3802892},
    };
    for (const auto& s : bad) {
        SCOPED_TRACE(s.status);
        // Built on the stack and filled directly, so unlike info it is not handed to the dispose
        // function.
        PA_AFU_MATH_fast_rms_info_s settings{s.points, s.order, s.relative, 0, 0.5, 0, 0.0, 1};
        const auto before = mathtest::Indexes(a);
        PA_AFU_MATH_fast_rms_output_s* empty = nullptr;
        EXPECT_EQ(XPA_AFU_MATH_OPERATION_calculate_and_store_fast_rms_psd_fit(a.c_str(), 3, kAppend, "", &settings, &empty),
                  s.status);
        EXPECT_EQ(mathtest::Indexes(a), before);
        // An ASSERT, because the checks after it read through the pointer.
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->rmsError, 0.0);
        // Counts are not negative, so a sum of 0 means that each of the three is 0.
        EXPECT_EQ(empty->originalCount + empty->fittedCount + empty->coefficientCount, 0);
        EXPECT_EQ(empty->psdfitOriginalX, nullptr);
        EXPECT_EQ(empty->psdfitFittedY, nullptr);
        EXPECT_EQ(empty->abcd, nullptr);
        EXPECT_EQ(XPA_AFU_MATH_FAST_RMS_OUTPUT_dispose(empty), 0);
    }

    PA_AFU_MATH_fast_rms_output_s* out = nullptr;
    const int via = XPA_AFU_MATH_OPERATION_calculate_and_store_fast_rms_psd_fit(a.c_str(), 3, kAppend, "", info, &out);
    ASSERT_NE(out, nullptr);
    // The direct calls: the fit, then the store of the fitted record.
    double rms = 0;
    int on = 0, fn = 0, cn = 0;
    double *ox = nullptr, *oy = nullptr, *fx = nullptr, *fy = nullptr, *c = nullptr;
    // The fit computes its arrays without storing a record; storing is the second call, which
    // needs the RMS error, the fitted points and the coefficients from this one. The class method
    // does both steps in one call.
    int direct = TML_MATH_SINGLE_fast_rms_psd_fit(b.c_str(), 3, 200, 4, 1, 0, 0.5, 0, 0.0, 1, kAppend, "", &rms, &on,
                                                  &ox, &oy, &fn, &fx, &fy, &cn, &c, true);
    if (direct == 0)
        direct = TML_MATH_SINGLE_fast_rms_psdfit_save_afu(b.c_str(), 3, kAppend, "", 200, 4, 1, 0, 0.5, 0, 0.0, 1, rms,
                                                          fn, fx, fy, cn, c, true);
    // Both routes have to agree before the next line asks for success, so a failure shows whether
    // the class differs from the direct calls or both fail alike.
    EXPECT_EQ(via, direct);
    EXPECT_EQ(via, 0);
    ExpectSameFiles(a, b);
    // Starts at a value an RMS error cannot have, so a getter that reports success without writing
    // the result would be noticed.
    double got_rms = -1;
    ASSERT_EQ(XPA_AFU_MATH_FAST_RMS_OUTPUT_get_rms_error(out, &got_rms), 0);
    EXPECT_EQ(got_rms, rms);
    int gn = 0, gm = 0;
    double *gx = nullptr, *gy = nullptr, *gc = nullptr, f1 = 0, f2 = 0;
    ASSERT_EQ(XPA_AFU_MATH_FAST_RMS_OUTPUT_get_psdfit_fitted_data(out, &gn, &gx, &gy, &gm, &gc, &f1, &f2), 0);
    // The counts are settled before the loops, which index the arrays of both sides up to the same
    // bound.
    ASSERT_EQ(gn, fn);
    ASSERT_EQ(gm, cn);
    for (int i = 0; i < gn; ++i) EXPECT_EQ(gy[i], fy[i]);
    for (int i = 0; i < gm; ++i) EXPECT_EQ(gc[i], c[i]);
    // The arrays of the direct fit and those handed out by the getter belong to the test. The
    // getter's arrays are released here while the output object is still alive, and that object is
    // disposed of separately on the next line.
    for (double* p : {ox, oy, fx, fy, c, gx, gy, gc}) SM_free(p);
    EXPECT_EQ(XPA_AFU_MATH_FAST_RMS_OUTPUT_dispose(out), 0);

    // A record over time: the fit's code, nothing stored, an empty output
    // object all the same.
    const auto before = mathtest::Indexes(a);
    // The old object is already gone. With the pointer reset, the check for a non-null result
    // shows that the failing call itself supplied an object.
    out = nullptr;
    EXPECT_EQ(XPA_AFU_MATH_OPERATION_calculate_and_store_fast_rms_psd_fit(a.c_str(), 1, kAppend, "", info, &out),
              3802887);
    EXPECT_EQ(mathtest::Indexes(a), before);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->rmsError, 0.0);
    EXPECT_EQ(out->originalCount, 0);
    EXPECT_EQ(out->abcd, nullptr);
    EXPECT_EQ(XPA_AFU_MATH_FAST_RMS_OUTPUT_dispose(out), 0);
    EXPECT_EQ(XPA_AFU_MATH_FAST_RMS_INFO_dispose(info), 0);
}

// Runs a script with the journal on, replays the recorded text in the same folder and compares the
// results: the journal of the replay, the records and the exported universal file. The script
// therefore has to produce the same output from the same starting state each time.
TEST_F(MathOperationClass, JournalledScriptReplaysToTheSameFile) {
    Quiet quiet;
    // The universal file and the records carry the time of their writing: a
    // fixed clock makes the replay's files the same bytes whenever it runs.
    struct FixedClock {
        // Two clocks are set because the two libraries each keep their own. The destructor hands
        // both back, also after a failed ASSERT, so later tests see the running time again.
        FixedClock() {
            kestra::testing::SetFixedClock(1798372800);
            plova::testing::SetClockTime("27-Dec-2026 12:00:00");
        }
        ~FixedClock() {
            kestra::testing::SetFixedClock(-1);
            plova::testing::SetClockTime("");
        }
    } fixed_clock;
    mathtest::TempDir dir;
    const std::string source = dir / "source.afu", in = dir / "in.unv", file = dir / "j.afu", out = dir / "out.unv";
    const std::string first = dir / "first.afu", first_out = dir / "first.unv";
    WriteSources(source);
    // Done before the journal is captured, so the recorded script begins with the import and finds
    // its input file already in place when it is replayed.
    ASSERT_EQ(XPA_AFU_MANAGER_export_afu_file(source.c_str(), in.c_str()), 0);
    // The calls ignore their statuses; a step that fails shows up later in the record count or in
    // the comparison. The steps build on each other: the import creates the three records, and
    // each later calculation adds one behind them, so their order settles the indexes.
    auto script = [&] {
        XPA_AFU_MANAGER_import_afu(in.c_str(), file.c_str());
        XPA_AFU_MATH_OPERATION_calculate_single_math_fourier_transform(file.c_str(), 1, kAppend, "");
        XPA_AFU_MATH_OPERATION_time_to_psd(file.c_str(), 1, kAppend, "");
        X31PA_AFU_MATH_OPERATION_time_to_srs(file.c_str(), 1, 0.05, 1, 1, 40, 1, 10, 3, true, file.c_str(), "srs");
        XPA_AFU_MATH_OPERATION_calculate_single_math_scale_by_real(2.0, file.c_str(), 2, kAppend, "");
        PA_AFU_MATH_fast_rms_info_s* info = nullptr;
        XPA_AFU_MATH_OPERATION_new_fast_rms_info(&info);
        XPA_AFU_MATH_FAST_RMS_INFO_set_data(info, 200, 4, 1, 0, 0.5, 0, 0.0, 1);
        PA_AFU_MATH_fast_rms_output_s* fit = nullptr;
        XPA_AFU_MATH_OPERATION_calculate_and_store_fast_rms_psd_fit(file.c_str(), 3, kAppend, "", info, &fit);
        XPA_AFU_MATH_FAST_RMS_OUTPUT_dispose(fit);
        XPA_AFU_MATH_FAST_RMS_INFO_dispose(info);
        XPA_AFU_MANAGER_export_afu(file.c_str(), 5, out.c_str());
    };
    // The same three steps come before the replay. Both runs need the same fresh variables and an
    // empty journal, or the two texts could differ although the calls are the same.
    pavo::testing::ResetVariables();
    pavo::testing::ClearJournal();
    pavo::testing::CaptureJournal(true);
    script();
    // The text is copied while it exists: the journal is cleared before the replay, and the copy
    // is both the script to replay and the text to compare with.
    const std::string journal = pavo::testing::JournalText();
    testsupport::KeepJournal("math_script", journal);
    pavo::testing::CaptureJournal(false);
    // The journal contains the original paths, so the results of the first run are moved aside
    // under new names. The replay then has to create both files itself, and the later check that
    // the export exists cannot be met by a leftover.
    fs::rename(file, first);
    fs::rename(out, first_out);
    EXPECT_NE(journal.find("CalculateAndStoreFastRmsPsdFit"), std::string::npos) << journal;
    EXPECT_NE(journal.find("TimeToSrs1"), std::string::npos) << journal;

    // The replay in the same folder, without the results of the first run.
    Velk::CaeUtils::Tml::MathOperRecNameUtils::ReleaseAfuRecordNames();
    pavo::testing::ResetVariables();
    pavo::testing::ClearJournal();
    pavo::testing::CaptureJournal(true);
    EXPECT_EQ(pavo::testing::ReplayText(journal), 0) << journal;
    // The replay is journalled as well. Equal texts mean that the replayed calls were recorded
    // with the same arguments and in the same order.
    EXPECT_EQ(pavo::testing::JournalText(), journal);
    pavo::testing::CaptureJournal(false);
    pavo::testing::ClearJournal();
    pavo::testing::ResetVariables();
    // Three imported records and five results (FFT, PSD, SRS, scaled, fit).
    EXPECT_EQ(mathtest::Indexes(first).size(), 3u + 5u);
    ExpectSameFiles(first, file);
    ASSERT_TRUE(fs::exists(out));
    // Opened in binary so that line ends are compared as they were written.
    std::ifstream x(first_out, std::ios::binary), y(out, std::ios::binary);
    // The export stamps the time of writing: the stamps are masked.
    const std::regex stamp(R"(\d\d-[A-Z][a-z][a-z]-\d{2,4} \d\d:\d\d:\d\d)");
    const std::string tx = std::regex_replace(std::string{std::istreambuf_iterator<char>(x), {}}, stamp, "<time>");
    const std::string ty = std::regex_replace(std::string{std::istreambuf_iterator<char>(y), {}}, stamp, "<time>");
    // Makes sure the pattern matched at least one stamp; if the format of the stamps changed, the
    // masking would otherwise stop working without notice.
    EXPECT_NE(tx.find("<time>"), std::string::npos);
    EXPECT_EQ(tx, ty);
}

namespace {

// Looks for a part of a line, so indentation and the values printed behind a label do not matter.
bool has_line(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST_F(MathOperationClass, PrintsOfTheToolAndFitClassesAndOfTheFit) {
    // Tool classes print their tag as a KZOpen.Object; fit objects only
    // their frame.
    std::uint32_t tag = 77;
    pavo::testing::ClearTestPrint();
    pavo::testing::CaptureTestPrint(true);
    // With a name the object line is wrapped in a named frame and indented by two blanks; with a
    // null name, as in the next call, the bare object line is printed.
    CAE_AfuMathOperation_TestPrint(&tag, "math", 0);
    CAE_AfuDataCreator_TestPrint(&tag, nullptr, 0);
    PA_AFU_MATH_fast_rms_info_s* info = nullptr;
    PAUTL_AFU_MATH_FAST_RMS_INFO__new(&info);
    CAE_AfuMathFastRMSInfo_TestPrint(&info, "info", 0);
    // The lines are taken and the buffer is cleared, but the capture stays on, because the fit
    // further down prints into it.
    auto lines = pavo::testing::TestPrintLines();
    pavo::testing::ClearTestPrint();
    const std::vector<std::string> expected = {"tag 77 math {", "  KZOpen.Object tag 77", "}",
                                               "KZOpen.Object tag 77", "AfuMathFastRMSInfo info {", "}"};
    EXPECT_EQ(lines, expected);

    // The fit's print: the cutoff only with the high-pass, the slope only
    // with side lobes.
    Quiet quiet;
    mathtest::TempDir dir;
    const std::string file = dir / "f.afu";
    WriteSources(file);
    // High-pass off and side lobes on with a slope of 30: the print must then show the slope and
    // must not show the cutoff fraction, although a fraction of 0.5 is set.
    XPA_AFU_MATH_FAST_RMS_INFO_set_data(info, 200, 4, 1, 0, 0.5, 1, 30.0, 1);
    PA_AFU_MATH_fast_rms_output_s* out = nullptr;
    ASSERT_EQ(XPA_AFU_MATH_OPERATION_calculate_and_store_fast_rms_psd_fit(file.c_str(), 3, kAppend, "", info, &out), 0);
    // Read before the capture is switched off and the buffer cleared. The empty buffer is also
    // what gives the last check its meaning: any line found there would come from the second fit.
    lines = pavo::testing::TestPrintLines();
    pavo::testing::CaptureTestPrint(false);
    pavo::testing::ClearTestPrint();
    EXPECT_TRUE(has_line(lines, "Fast RMS PSD Fit {"));
    EXPECT_TRUE(has_line(lines, "Slope"));
    EXPECT_TRUE(has_line(lines, "Coefficient Values(ABCD)"));
    EXPECT_FALSE(has_line(lines, "Cutoff Fraction"));
    XPA_AFU_MATH_FAST_RMS_OUTPUT_dispose(out);
    // Printing off: nothing.
    out = nullptr;
    // The same fit on the same record again, so the one difference from the run above is that the
    // capture is off.
    ASSERT_EQ(XPA_AFU_MATH_OPERATION_calculate_and_store_fast_rms_psd_fit(file.c_str(), 3, kAppend, "", info, &out), 0);
    EXPECT_TRUE(pavo::testing::TestPrintLines().empty());
    XPA_AFU_MATH_FAST_RMS_OUTPUT_dispose(out);
    XPA_AFU_MATH_FAST_RMS_INFO_dispose(info);
}

namespace {

// The fit of record 3 as the direct calls make it: the fit, then (on
// success) the store of the fitted record.
struct DirectFit {
    int status = 0;
    double rms = 0;
    std::vector<double> original_x, original_y, coefficients;
};

DirectFit FitDirectly(const std::string& file, const PA_AFU_MATH_fast_rms_info_s& s) {
    DirectFit d;
    int on = 0, fn = 0, cn = 0;
    double *ox = nullptr, *oy = nullptr, *fx = nullptr, *fy = nullptr, *c = nullptr;
    d.status = TML_MATH_SINGLE_fast_rms_psd_fit(file.c_str(), 3, s.numberOfPoints, s.order, s.relativeOrder,
                                                s.useHighpassFilter, s.cutoffFraction, s.addSidelobes, s.slope,
                                                s.interpolationMethod, kAppend, "", &d.rms, &on, &ox, &oy, &fn, &fx,
                                                &fy, &cn, &c, true);
    // The arrays and counts are used only after a successful fit. The store needs the fitted
    // points and coefficients, so it has to come before the arrays are released below.
    if (d.status == 0) {
        d.original_x.assign(ox, ox + on);
        d.original_y.assign(oy, oy + on);
        d.coefficients.assign(c, c + cn);
        d.status = TML_MATH_SINGLE_fast_rms_psdfit_save_afu(
            file.c_str(), 3, kAppend, "", s.numberOfPoints, s.order, s.relativeOrder, s.useHighpassFilter,
            s.cutoffFraction, s.addSidelobes, s.slope, s.interpolationMethod, d.rms, fn, fx, fy, cn, c, true);
    }
    for (double* p : {ox, oy, fx, fy, c}) SM_free(p);
    return d;
}

// Turns a null array into an empty vector, whatever the count, so arrays of the output object can
// be compared with the vectors of DirectFit without a separate null check.
std::vector<double> Values(const double* p, int n) { return p ? std::vector<double>(p, p + n) : std::vector<double>{}; }

// The class's fit with the test print captured.
struct ClassFit {
    int status = 0;
    PA_AFU_MATH_fast_rms_output_s* out = nullptr;
    std::vector<std::string> print;
    // The settings come by value because the entry point takes a pointer to non-const; the test's
    // constant settings can be passed and stay unchanged.
    ClassFit(const std::string& file, PA_AFU_MATH_fast_rms_info_s s) {
        // Clearing first keeps lines of an earlier fit out of this one's print. The lines are
        // copied before the capture ends, and the buffer is left empty for the next fit.
        pavo::testing::ClearTestPrint();
        pavo::testing::CaptureTestPrint(true);
        status = XPA_AFU_MATH_OPERATION_calculate_and_store_fast_rms_psd_fit(file.c_str(), 3, kAppend, "", &s, &out);
        print = pavo::testing::TestPrintLines();
        pavo::testing::CaptureTestPrint(false);
        pavo::testing::ClearTestPrint();
    }
    ~ClassFit() { XPA_AFU_MATH_FAST_RMS_OUTPUT_dispose(out); }
};

}  // namespace

// Checks how unusual settings travel through the class: which ones are replaced inside the fit,
// which ones fail it, and what the record and the print show in each case. The class and the
// direct calls must treat them alike.
TEST_F(MathOperationClass, FitSettingsGoToTheFitAsGiven) {
    Quiet quiet;
    mathtest::TempDir dir;
    using Info = PA_AFU_MATH_fast_rms_info_s;
    int n = 0;
    // Every call writes a new numbered file with the three source records, so a fit stored in it
    // is the last record and no earlier fit is in the way.
    auto fresh = [&] {
        const std::string f = dir / ("f" + std::to_string(++n) + ".afu");
        WriteSources(f);
        return f;
    };

    // A cutoff fraction that is not above 0 fits as 0.5; the record and the
    // print keep the fraction as given.
    const Info half{200, 4, 1, 1, 0.5, 0, 0.0, 1};
    // High-pass on with a fraction of 0.5, the value the fit falls back to. The four fits below
    // have to reproduce its RMS error, original values and coefficients exactly.
    const DirectFit reference = FitDirectly(fresh(), half);
    ASSERT_EQ(reference.status, 0);
    // The two arrays run in parallel: the text at a position is how the fraction at the same
    // position must be printed.
    const double cutoffs[] = {NAN, -INFINITY, 0.0, -1.0};
    const char* printed[] = {"NaN", "-Infinity", "0.0", "-1.0"};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(printed[k]);
        const std::string a = fresh(), b = fresh();
        Info s = half;
        s.cutoffFraction = cutoffs[k];
        ClassFit fit(a, s);
        ASSERT_EQ(fit.status, 0);
        ASSERT_NE(fit.out, nullptr);
        EXPECT_EQ(fit.out->rmsError, reference.rms);
        EXPECT_EQ(Values(fit.out->psdfitOriginalY, fit.out->originalCount), reference.original_y);
        EXPECT_EQ(Values(fit.out->abcd, fit.out->coefficientCount), reference.coefficients);
        // The direct calls get the same unusual fraction, not 0.5. Their success and the equal
        // files show that the replacement takes place in the fit itself and not in the class.
        EXPECT_EQ(FitDirectly(b, s).status, 0);
        ExpectSameFiles(a, b);
        const Stored r = Read(a, mathtest::Indexes(a).back());
        EXPECT_EQ(r.h.function_type, 37);
        // The fraction kept with the record, in single precision. For a given -1.0 it must be -1
        // and not the 0.5 that the fit worked with.
        const float kept = r.h.special_reals[0];
        // NaN is unequal to itself, so it needs a test of its own.
        if (std::isnan(cutoffs[k])) EXPECT_TRUE(std::isnan(kept));
        else EXPECT_EQ(kept, static_cast<float>(cutoffs[k]));
        // Without the flag a print that lacks the line would pass, because the comparison inside
        // the loop would not run at all.
        bool cutoff_line = false;
        for (const auto& l : fit.print)
            if (l.find("Cutoff Fraction") != std::string::npos) {
                cutoff_line = true;
                // Compares the end of the line with the expected text. The label is longer than
                // any of the four texts, so the subtraction cannot go below 0.
                EXPECT_EQ(l.substr(l.size() - std::strlen(printed[k])), printed[k]) << l;
            }
        EXPECT_TRUE(cutoff_line);
    }

    // A slope of 0: side lobes at the level of their neighbours, and the
    // record of the direct calls.
    {
        const Info flat{200, 4, 1, 0, 0.5, 1, 0.0, 1};
        const std::string a = fresh(), b = fresh();
        ClassFit fit(a, flat);
        ASSERT_EQ(fit.status, 0);
        const DirectFit direct = FitDirectly(b, flat);
        ASSERT_EQ(direct.status, 0);
        ExpectSameFiles(a, b);
        const int m = fit.out->originalCount;
        // The source record has 40 points and the side lobes add one at each end, so 42. This has
        // to hold before the first and last values are read.
        ASSERT_EQ(m, 42);
        const double* y = fit.out->psdfitOriginalY;
        // The first value is the added side lobe and the second the first source point; at a slope
        // of 0 they are equal. The next line asks the same at the other end, for positions 41 and
        // 40.
        EXPECT_EQ(y[0], y[1]);
        EXPECT_EQ(y[m - 1], y[m - 2]);
        EXPECT_EQ(Values(y, m), direct.original_y);
        EXPECT_EQ(fit.out->rmsError, direct.rms);
    }

    // Values the fit cannot fit with fail it: the fit's code, an empty output
    // object, the print, no record.
    const Info failing[] = {
        {200, 4, 1, 1, INFINITY, 0, 0.0, 1},  // an infinite corner
        {200, 4, 1, 0, 0.5, 1, NAN, 1},       // side lobes of no level
        {200, 4, 1, 0, 0.5, 1, INFINITY, 1},  // side lobes at 0 under log-log
        {200, 4, 1, 0, 0.5, 1, -INFINITY, 1},
    };
    for (const Info& s : failing) {
        SCOPED_TRACE(std::to_string(s.cutoffFraction) + " " + std::to_string(s.slope));
        const std::string a = fresh(), b = fresh();
        const auto before = mathtest::Indexes(a);
        ClassFit fit(a, s);
        EXPECT_EQ(fit.status, 3802896);
        // The direct fit fails with the same code, so the status comes from the fit and not from a
        // check of the class's own.
        EXPECT_EQ(FitDirectly(b, s).status, 3802896);
        EXPECT_EQ(mathtest::Indexes(a), before);
        ASSERT_NE(fit.out, nullptr);
        EXPECT_EQ(fit.out->rmsError, 0.0);
        EXPECT_EQ(fit.out->originalCount + fit.out->fittedCount + fit.out->coefficientCount, 0);
        EXPECT_EQ(fit.out->abcd, nullptr);
        EXPECT_TRUE(has_line(fit.print, "Fast RMS PSD Fit {"));
    }

    // The settings that no fit can use print the fit as well.
    ClassFit none(fresh(), Info{0, 4, 1, 0, 0.5, 0, 0.0, 1});
    // Unlike the failures above, this one is decided by the settings alone, yet the print still
    // has to appear.
    EXPECT_EQ(none.status, 3802890);
    EXPECT_TRUE(has_line(none.print, "Fast RMS PSD Fit {"));
    EXPECT_TRUE(has_line(none.print, "Nummber of Original PSD values"));
}

// Runs the conversion through the exported entry points and through the direct routine and
// compares the files. The long form names the output type; the short form has no such argument and
// has to give the same result as the direct call with a separate output file.
TEST_F(MathOperationClass, SrsToTimeWritesWhatTheDirectConversionWrites) {
    Quiet quiet;
    Source sp;
    sp.name = "target";
    // The abscissas are 100, 200, 500 and 1000, with gaps of 100, 300 and 500, so the record has
    // to be written with its own abscissa values.
    sp.even = false;
    sp.function_type = 24;
    sp.abscissa_measure = 18;
    sp.abscissa_unit = 14;
    sp.ordinate_unit = 28;
    sp.x = {100.0f, 200.0f, 500.0f, 1000.0f};
    sp.a = {10.0f, 20.0f, 50.0f, 50.0f};
    mathtest::TempDir dir;
    struct Case {
        const char* name;
        bool short_form;
        bool save;
    } cases[] = {{"full form, responses saved", false, true}, {"short form", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string src = dir / (std::string("src-") + c.name + ".afu");
        const std::string a = dir / (std::string("a-") + c.name + ".afu"), b = dir / (std::string("b-") + c.name + ".afu");
        mathtest::Write(src, sp);
        // The conversion draws random numbers. Both calls start from the same state, and it is set
        // again before the direct call because the first conversion has moved it on; otherwise the
        // two histories would differ.
        kestra::testing::SetRandomState(0x1234ABCD330Eull);
        const int via = c.short_form
                            ? X28PA_AFU_MATH_OPERATION_srs_to_time(src.c_str(), 1, 1, 0.05, 10, 10, 1, 3, 3, c.save,
                                                                   a.c_str(), "history")
                            : X29PA_AFU_MATH_OPERATION_srs_to_time(src.c_str(), 1, 1, 0.05, 10, 10, 1, 3, 3, c.save,
                                                                   a.c_str(), "history", kOtherFile);
        kestra::testing::SetRandomState(0x1234ABCD330Eull);
        // The routine takes its inputs by address, so each value needs a variable. The status
        // starts at -1, which means that a call that does not write it cannot pass for a success.
        int option = 1, one = 1, index = 1, n = 10, trials = 10, octave = 1, wavelets = 3, strategy = 3,
            save = c.save ? 1 : 0, no_store = 0, status = -1;
        float damping = 0.05f, zero = 0.0f;
        dufrsp2t(src.c_str(), &option, &one, &index, &index, &damping, &zero, &n, &one, &trials, &octave, &wavelets,
                 &strategy, &save, &no_store, b.c_str(), "history", PA_AFU_MATH_OPERATION_output_type_OtherFile,
                 &status);
        EXPECT_EQ(via, 0);
        EXPECT_EQ(via, status);
        // The output file holds nothing but results, as the source record is in a file of its own:
        // the time history alone, or the history and two more records when the responses are
        // saved.
        EXPECT_EQ(mathtest::Indexes(a).size(), c.save ? 3u : 1u);
        ExpectSameFiles(a, b);
    }
}
