// The fast RMS fit info and output classes through their exported entry points.
#include <gtest/gtest.h>

#include <vector>

#include "kestra/memory.h"
#include "tmlutil/pa_cae_afu_math_fast_rmsinfo.h"
#include "tmlutil/pa_cae_afu_math_fast_rmsoutput.h"
#include "tmlutil/pa_fast_rms_objects.h"

namespace {

// Every call on a null object in these tests returns this status, and the output setters also
// return it for a null array with a positive count and for a negative count.
constexpr int kNullObject = 3520011;
using Info = PA_AFU_MATH_fast_rms_info_s;
using Output = PA_AFU_MATH_fast_rms_output_s;

// Steps of 0.5 are exact in binary, so the tests can compare the copied values with EXPECT_EQ and
// need no tolerance. For example, ramp(3, 10.0) gives 10.0, 10.5 and 11.0.
std::vector<double> ramp(int n, double start) {
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) v[i] = start + 0.5 * i;
    return v;
}

}  // namespace

TEST(FastRmsInfoClass, SettingsRoundTripAndNullOutputsAreSkipped) {
    Info* o = nullptr;
    ASSERT_EQ(PAUTL_AFU_MATH_FAST_RMS_INFO__new(&o), 0);
    // The -1 start values differ from the initial values checked below, so an output that the
    // getter failed to write would show.
    int n = -1, order = -1, rel = -1, hp = -1, side = -1, interp = -1;
    double cut = -1, slope = -1;
    ASSERT_EQ(XPA_AFU_MATH_FAST_RMS_INFO_get_data(o, &n, &order, &rel, &hp, &cut, &side, &slope, &interp), 0);
    EXPECT_EQ(n, 0);  // a new record starts initialised
    EXPECT_EQ(slope, 0.0);
    ASSERT_EQ(XPA_AFU_MATH_FAST_RMS_INFO_set_data(o, 200, 4, 2, 1, 0.25, 1, 30.0, 1), 0);
    ASSERT_EQ(XPA_AFU_MATH_FAST_RMS_INFO_get_data(o, &n, &order, &rel, &hp, &cut, &side, &slope, &interp), 0);
    EXPECT_EQ(n, 200);
    EXPECT_EQ(order, 4);
    EXPECT_EQ(rel, 2);
    EXPECT_EQ(hp, 1);
    EXPECT_EQ(cut, 0.25);
    EXPECT_EQ(side, 1);
    EXPECT_EQ(slope, 30.0);
    EXPECT_EQ(interp, 1);
    int only = -1;
    // Each output is optional on its own: seven are null here and the eighth is still written, so
    // a caller can ask for a single setting.
    EXPECT_EQ(XPA_AFU_MATH_FAST_RMS_INFO_get_data(o, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                  &only),
              0);
    EXPECT_EQ(only, 1);
    // Dispose releases the record, so o must not be used or freed after this.
    EXPECT_EQ(XPA_AFU_MATH_FAST_RMS_INFO_dispose(o), 0);
}

TEST(FastRmsClasses, NullObjectIsRefusedEverywhere) {
    int i = 0;
    double d = 0, *a = nullptr, *b = nullptr, *c = nullptr;
    // The elements of a braced list are evaluated in order, so the ten calls run here from top to
    // bottom. A count of 0 with null arrays is valid for the original curve of a real object, as
    // the next test shows, so the refusal in that row comes from the null object.
    const int statuses[] = {
        XPA_AFU_MATH_FAST_RMS_INFO_dispose(nullptr),
        XPA_AFU_MATH_FAST_RMS_INFO_set_data(nullptr, 1, 1, 1, 1, 1, 1, 1, 1),
        XPA_AFU_MATH_FAST_RMS_INFO_get_data(nullptr, &i, &i, &i, &i, &d, &i, &d, &i),
        XPA_AFU_MATH_FAST_RMS_OUTPUT_dispose(nullptr),
        XPA_AFU_MATH_FAST_RMS_OUTPUT_get_rms_error(nullptr, &d),
        XPA_AFU_MATH_FAST_RMS_OUTPUT_set_rms_error(nullptr, 1.0),
        XPA_AFU_MATH_FAST_RMS_OUTPUT_set_psdfit_original_data(nullptr, 0, nullptr, nullptr),
        XPA_AFU_MATH_FAST_RMS_OUTPUT_get_psdfit_original_data(nullptr, &i, &a, &b),
        XPA_AFU_MATH_FAST_RMS_OUTPUT_set_psdfit_fitted_data(nullptr, 0, nullptr, nullptr, 0, nullptr, 1, 2),
        XPA_AFU_MATH_FAST_RMS_OUTPUT_get_psdfit_fitted_data(nullptr, &i, &a, &b, &i, &c, &d, &d),
    };
    for (int s : statuses) EXPECT_EQ(s, kNullObject);
}

TEST(FastRmsOutputClass, ArraysAreCopiedInAndOutAndGettersReleaseTheirInput) {
    Output* o = nullptr;
    ASSERT_EQ(PAUTL_AFU_MATH_FAST_RMS_OUTPUT__new(&o), 0);
    double rms = -1;
    ASSERT_EQ(XPA_AFU_MATH_FAST_RMS_OUTPUT_get_rms_error(o, &rms), 0);
    EXPECT_EQ(rms, 0.0);
    EXPECT_EQ(XPA_AFU_MATH_FAST_RMS_OUTPUT_get_rms_error(o, nullptr), 0);
    ASSERT_EQ(XPA_AFU_MATH_FAST_RMS_OUTPUT_set_rms_error(o, 0.125), 0);
    ASSERT_EQ(XPA_AFU_MATH_FAST_RMS_OUTPUT_get_rms_error(o, &rms), 0);
    EXPECT_EQ(rms, 0.125);

    auto x = ramp(3, 1.0), y = ramp(3, 10.0);
    ASSERT_EQ(XPA_AFU_MATH_FAST_RMS_OUTPUT_set_psdfit_original_data(o, 3, x.data(), y.data()), 0);
    // The change is made after the set call, and the getter below must still deliver 1.0 as the
    // first x value.
    x[0] = 99;  // the object keeps its own copy
    // A null array with a count is refused and the old arrays stay.
    EXPECT_EQ(XPA_AFU_MATH_FAST_RMS_OUTPUT_set_psdfit_original_data(o, 3, x.data(), nullptr), kNullObject);
    // A negative count is refused even when both arrays are valid. The get call that follows still
    // finds the three points stored first.
    EXPECT_EQ(XPA_AFU_MATH_FAST_RMS_OUTPUT_set_psdfit_original_data(o, -1, x.data(), y.data()), kNullObject);
    int n = 0;
    // The getter releases whatever arrays these pointers hold on entry, so they must be null or
    // hold arrays from an earlier get call. An uninitialised pointer would be released as if it
    // were one.
    double *gx = nullptr, *gy = nullptr;
    ASSERT_EQ(XPA_AFU_MATH_FAST_RMS_OUTPUT_get_psdfit_original_data(o, &n, &gx, &gy), 0);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(gx[0], 1.0);
    EXPECT_EQ(gy[2], 11.0);
    // Second call with the first arrays in place: they are released (the
    // sanitizer build sees a leak otherwise) and new ones handed out.
    double* first = gx;
    ASSERT_EQ(XPA_AFU_MATH_FAST_RMS_OUTPUT_get_psdfit_original_data(o, &n, &gx, &gy), 0);
    // The new address is not compared with the old one, because an allocator may hand out a block
    // again that was just released.
    EXPECT_NE(gx, nullptr);
    (void)first;
    // The caller owns the arrays from the latest get call. The pair from the first call is already
    // gone, so only this pair is freed.
    SM_free(gx);
    SM_free(gy);
    // A null array output: nothing written.
    n = -5;
    double* keep = nullptr;
    EXPECT_EQ(XPA_AFU_MATH_FAST_RMS_OUTPUT_get_psdfit_original_data(o, &n, &keep, nullptr), 0);
    // The count keeps its -5 and the x pointer stays null, so one missing array output suppresses
    // all the others and leaves the caller nothing to free.
    EXPECT_EQ(n, -5);
    EXPECT_EQ(keep, nullptr);
    // n 0 with null arrays empties the original curve.
    ASSERT_EQ(XPA_AFU_MATH_FAST_RMS_OUTPUT_set_psdfit_original_data(o, 0, nullptr, nullptr), 0);
    // The arrays were freed above but the pointers still hold their addresses. Without this reset
    // the next get call would release them a second time.
    gx = gy = nullptr;
    ASSERT_EQ(XPA_AFU_MATH_FAST_RMS_OUTPUT_get_psdfit_original_data(o, &n, &gx, &gy), 0);
    EXPECT_EQ(n, 0);
    // An empty curve is delivered as a null pointer, not as an allocated array of length zero, so
    // there is nothing to free here.
    EXPECT_EQ(gx, nullptr);

    // The two counts differ, 1000 points against 25 coefficients, so exchanged counts could not go
    // unnoticed.
    auto fx = ramp(1000, 5.0), fy = ramp(1000, -3.0), abcd = ramp(25, 0.25);
    ASSERT_EQ(XPA_AFU_MATH_FAST_RMS_OUTPUT_set_psdfit_fitted_data(o, 1000, fx.data(), fy.data(), 25, abcd.data(),
                                                                  12.5, 2000.0),
              0);
    int m = 0;
    double *ga = nullptr, f1 = 0, f2 = 0;
    gx = gy = nullptr;
    // A null coefficient output writes neither counts nor frequencies.
    n = m = -7;
    EXPECT_EQ(XPA_AFU_MATH_FAST_RMS_OUTPUT_get_psdfit_fitted_data(o, &n, &gx, &gy, &m, nullptr, &f1, &f2), 0);
    // The refused request still returns status 0, so a caller cannot tell from the status that
    // nothing was written.
    EXPECT_EQ(n, -7);
    EXPECT_EQ(f1, 0.0);
    ASSERT_EQ(XPA_AFU_MATH_FAST_RMS_OUTPUT_get_psdfit_fitted_data(o, &n, &gx, &gy, &m, &ga, &f1, &f2), 0);
    EXPECT_EQ(n, 1000);
    EXPECT_EQ(m, 25);
    // The last elements are checked so that a copy cut short would fail: fx[999] is 5.0 + 499.5 =
    // 504.5 and abcd[24] is 0.25 + 12.0 = 12.25.
    EXPECT_EQ(gx[999], fx[999]);
    EXPECT_EQ(gy[500], fy[500]);
    EXPECT_EQ(ga[24], abcd[24]);
    EXPECT_EQ(f1, 12.5);
    EXPECT_EQ(f2, 2000.0);
    SM_free(gx);
    SM_free(gy);
    SM_free(ga);
    // Dispose frees the arrays and the record (checked by the sanitizer build).
    EXPECT_EQ(XPA_AFU_MATH_FAST_RMS_OUTPUT_dispose(o), 0);
}
