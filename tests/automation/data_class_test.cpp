// The record data class through its exported entry points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/keep_journal.h"
#include "kestra/memory.h"
#include "kestra/testing.h"
#include "pavo/testing.h"
#include "plova/plova.h"
#include "tmlutil/pa_cae_afu_abscissa_header_info.h"
#include "tmlutil/pa_cae_afu_data.h"
#include "tmlutil/pac/ind/pa_cae_afu_data_pavo.h"
#include "tmlutil/tml_pa_objects.h"

namespace {

using Rec = TML_AFU_table_func_s;
constexpr int kNull = 3520011;
constexpr int kNotEven = 3520022;

struct Object {
    Rec* p = nullptr;
    explicit Object(int spacing = 0) {
        PAUTL_AFU_DATA__new(&p);
        p->abscissa.spacing = spacing;
    }
    ~Object() {
        if (p) XPA_AFU_DATA_dispose(p);
    }
};

std::vector<double> real_x(Rec* o, std::vector<double>* y = nullptr) {
    int n = -1;
    double *x = nullptr, *yy = nullptr;
    EXPECT_EQ(XPA_AFU_DATA_get_real_data(o, &n, &x, &yy), 0);
    std::vector<double> out(x, x + (x ? n : 0));
    if (y) y->assign(yy, yy + (yy ? n : 0));
    SM_free(x);
    SM_free(yy);
    return out;
}

}  // namespace

TEST(DataClass, NewObjectHasDefaultEvenDataAndNoPoints) {
    Object o;
    double x0 = -1, dx = -1;
    int n = -1;
    EXPECT_EQ(XPA_AFU_DATA_get_even_data(o.p, &x0, &dx, &n), 0);
    EXPECT_EQ(x0, 0.0);
    EXPECT_EQ(dx, 0.01);
    EXPECT_EQ(n, 1024);
    int count = -1;
    double *x = reinterpret_cast<double*>(1), *y = reinterpret_cast<double*>(1);
    EXPECT_EQ(XPA_AFU_DATA_get_real_data(o.p, &count, &x, &y), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(x, nullptr);
    EXPECT_EQ(y, nullptr);
}

TEST(DataClass, GeneratedAbscissaIsComputedInSinglePrecision) {
    Object o;
    const double y[4] = {1, 2, 3, 4};
    EXPECT_EQ(X9PA_AFU_DATA_set_real_data(o.p, 4, 0.0, 0.1, y), 0);
    std::vector<double> expected = {0.0, 0.10000000149011612, 0.20000000298023224, 0.30000001192092896};
    EXPECT_EQ(real_x(o.p), expected);
    double x0, dx;
    int n;
    EXPECT_EQ(XPA_AFU_DATA_get_even_data(o.p, &x0, &dx, &n), 0);
    EXPECT_EQ(dx, 0.1);
    EXPECT_EQ(n, 4);
    // 2^24 + i: the halfway sum rounds to even.
    const double two24 = 16777216.0;
    EXPECT_EQ(X9PA_AFU_DATA_set_real_data(o.p, 3, two24, 1.0, y), 0);
    expected = {two24, two24, two24 + 2};
    EXPECT_EQ(real_x(o.p), expected);
}

TEST(DataClass, DataSettersCheckTheirArguments) {
    const double v[2] = {1, 2};
    struct Case {
        const char* name;
        int spacing;
        int status;
        int (*call)(Rec*, const double*);
    } cases[] = {
        {"generating on Uneven", 1, kNotEven, [](Rec* o, const double* a) { return X9PA_AFU_DATA_set_real_data(o, 2, 0, 1, a); }},
        {"generating on Sequence", 2, kNotEven,
         [](Rec* o, const double* a) { return X12PA_AFU_DATA_set_complex_data(o, 2, 0, 1, a, a); }},
        {"null y on Uneven", 1, kNull, [](Rec* o, const double*) { return X9PA_AFU_DATA_set_real_data(o, 2, 0, 1, nullptr); }},
        {"null x", 0, kNull, [](Rec* o, const double* a) { return X8PA_AFU_DATA_set_real_data(o, 2, nullptr, a); }},
        {"null z", 0, kNull, [](Rec* o, const double* a) { return X11PA_AFU_DATA_set_complex_data(o, 2, a, a, nullptr); }},
        {"negative count", 0, kNull, [](Rec* o, const double* a) { return X8PA_AFU_DATA_set_real_data(o, -1, a, a); }},
        {"negative generated count", 0, kNull,
         [](Rec* o, const double* a) { return X12PA_AFU_DATA_set_complex_data(o, -2, 0, 1, a, a); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Object o(c.spacing);
        ASSERT_EQ(X8PA_AFU_DATA_set_real_data(o.p, 2, v, v), 0);
        Rec before = *o.p;
        EXPECT_EQ(c.call(o.p, v), c.status);
        EXPECT_EQ(std::memcmp(&before, o.p, sizeof before), 0);  // unchanged, arrays included
    }
    EXPECT_EQ(X8PA_AFU_DATA_set_real_data(nullptr, 2, v, v), kNull);
}

TEST(DataClass, RealDataAfterComplexDataKeepsNoStaleSecondArray) {
    Object o;
    std::vector<double> ten(10, 1.5), five(5, 2.5);
    ASSERT_EQ(X11PA_AFU_DATA_set_complex_data(o.p, 10, ten.data(), ten.data(), ten.data()), 0);
    // Same count: the second ordinate stays.
    ASSERT_EQ(X8PA_AFU_DATA_set_real_data(o.p, 10, ten.data(), ten.data()), 0);
    int n = 0;
    double *x = nullptr, *y = nullptr, *z = nullptr;
    EXPECT_EQ(XPA_AFU_DATA_get_complex_data(o.p, &n, &x, &y, &z), 0);
    EXPECT_EQ(n, 10);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z[9], 1.5);
    SM_free(x), SM_free(y), SM_free(z);
    // Another count: the second ordinate, of the old length, goes.
    ASSERT_EQ(X8PA_AFU_DATA_set_real_data(o.p, 5, five.data(), five.data()), 0);
    EXPECT_EQ(XPA_AFU_DATA_get_complex_data(o.p, &n, &x, &y, &z), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(z, nullptr);
    EXPECT_EQ(o.p->data_points.imaginary, nullptr);
    // An empty explicit set keeps the even-spacing data.
    ASSERT_EQ(X8PA_AFU_DATA_set_real_data(o.p, 0, five.data(), five.data()), 0);
    EXPECT_EQ(o.p->data_points.count, 0);
    EXPECT_EQ(o.p->data_points.x, nullptr);
    EXPECT_EQ(o.p->even.count, 1024);
}

TEST(DataClass, NamesAndEnumerationsAndHeaders) {
    Object o;
    EXPECT_EQ(XPA_AFU_DATA_set_record_name(o.p, std::string(200, 'r').c_str()), 0);
    char* text = nullptr;
    EXPECT_EQ(XPA_AFU_DATA_get_record_name(o.p, &text), 0);
    EXPECT_EQ(std::string(text), std::string(128, 'r'));
    SM_free(text);
    EXPECT_EQ(XPA_AFU_DATA_set_record_name(o.p, nullptr), kNull);
    EXPECT_EQ(XPA_AFU_DATA_set_file_name(o.p, nullptr), kNull);
    EXPECT_EQ(XPA_AFU_DATA_set_file_name(o.p, "/tmp/a.afu"), 0);
    EXPECT_STREQ(o.p->afu_file, "/tmp/a.afu");

    struct EnumCase {
        int (*set)(Rec*, int);
        int (*get)(Rec*, int*);
        int given, kept;
    } enums[] = {
        {XPA_AFU_DATA_set_interpolation, XPA_AFU_DATA_get_interpolation, 2, 2},
        {XPA_AFU_DATA_set_interpolation, XPA_AFU_DATA_get_interpolation, 7, 0},
        {XPA_AFU_DATA_set_extrapolation, XPA_AFU_DATA_get_extrapolation, 1, 1},
        {XPA_AFU_DATA_set_extrapolation, XPA_AFU_DATA_get_extrapolation, 5, 0},
        {XPA_AFU_DATA_set_function_data_type, XPA_AFU_DATA_get_function_data_type, 13, 13},
    };
    for (const auto& e : enums) {
        EXPECT_EQ(e.set(o.p, e.given), 0);
        int v = -1;
        EXPECT_EQ(e.get(o.p, &v), 0);
        EXPECT_EQ(v, e.kept);
        EXPECT_EQ(e.get(o.p, nullptr), 0);
    }

    EXPECT_EQ(XPA_AFU_DATA_get_afu_header_id(o.p, nullptr), kNull);
    EXPECT_EQ(XPA_AFU_DATA_get_afu_abscissa_header_info(o.p, nullptr), 0);
    EXPECT_EQ(XPA_AFU_DATA_set_afu_abscissa_header_info(o.p, nullptr), kNull);
    // A header got, changed and disposed leaves the record; set back, it
    // changes the abscissa type.
    TML_AFU_record_abs_s* a = nullptr;
    ASSERT_EQ(XPA_AFU_DATA_get_afu_abscissa_header_info(o.p, &a), 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(XPA_AFU_ABSCISSA_HEADER_INFO_set_spacing(a, 1), 0);
    EXPECT_EQ(o.p->abscissa.spacing, 0);
    EXPECT_EQ(XPA_AFU_DATA_set_afu_abscissa_header_info(o.p, a), 0);
    EXPECT_EQ(XPA_AFU_ABSCISSA_HEADER_INFO_dispose(a), 0);
    double x0;
    EXPECT_EQ(XPA_AFU_DATA_get_even_data(o.p, &x0, nullptr, nullptr), kNotEven);
}

TEST(DataClass, AxisDefinitionGoesThroughMeasuresAndUnits) {
    Object o;
    kestra::testing::CaptureErrorLog(true);
    EXPECT_EQ(XPA_AFU_DATA_set_abscissa_and_ordinate_axis_definition(o.p, PA_xy_function_unit_FrequencyHz, 1,
                                                                      PA_xy_function_unit_AccelerationGs,
                                                                      PA_xy_function_unit_PowerW),
              0);
    EXPECT_EQ(o.p->unit.abscissa_measure, PA_xy_function_measure_Frequency);
    EXPECT_EQ(o.p->unit.ordinate_unit, PA_xy_function_unit_AccelerationGs);
    EXPECT_EQ(o.p->unit.denominator_measure, 0);  // no form in AFU files
    EXPECT_EQ(o.p->unit.denominator_unit, 0);
    EXPECT_EQ(o.p->ordinate.data_format, 1);
    EXPECT_EQ(o.p->abscissa.spacing, 0);
    int abscissa = -1, ordinate = -1;
    PA_xy_function_unit x = PA_xy_function_unit_Number, y = x;
    EXPECT_EQ(XPA_AFU_DATA_get_abscissa_and_ordinate_axis_definition(o.p, &abscissa, &x, &ordinate, &y, nullptr), 0);
    EXPECT_EQ(abscissa, 0);
    EXPECT_EQ(x, PA_xy_function_unit_FrequencyHz);
    EXPECT_EQ(ordinate, 1);
    EXPECT_EQ(y, PA_xy_function_unit_AccelerationGs);
    kestra::testing::CaptureErrorLog(false);
    kestra::testing::ClearErrorLog();
}

TEST(DataClass, TestPrintShowsEveryGetter) {
    Object o(1);
    const double v[2] = {1, 2};
    X8PA_AFU_DATA_set_real_data(o.p, 2, v, v);
    XPA_AFU_DATA_set_function_data_type(o.p, 2);  // no member
    pavo::testing::ClearTestPrint();
    pavo::testing::CaptureTestPrint(true);
    CAE_AfuData_TestPrint(&o.p, "data", 0);
    pavo::testing::CaptureTestPrint(false);
    auto lines = pavo::testing::TestPrintLines();
    pavo::testing::ClearTestPrint();
    auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
    EXPECT_TRUE(has("    abscissa_type (output) = AbscissaType.Uneven"));
    EXPECT_TRUE(has("    error 3520022"));  // GetEvenData of an uneven record
    EXPECT_TRUE(has("    x_values (output) = [1.0, 2.0] (2 values, tolerance 0.01)"));
    EXPECT_TRUE(has("    y_values = [1.0, 2.0] (2 values, tolerance 0.01)"));
    EXPECT_TRUE(has("    z_values = [] (0 values, tolerance 0.01)"));
    EXPECT_TRUE(has("    function_data_type = invalid 2"));
    EXPECT_TRUE(has("    AfuAbscissaHeaderInfo abscissa_header_info {"));
    EXPECT_TRUE(has("    interpolation = InterpolationType.Linear"));
}

TEST(DataClass, JournalOfDataCallsReplaysToTheSameObject) {
    pavo::testing::ResetVariables();
    pavo::testing::ClearJournal();
    pavo::testing::CaptureJournal(true);
    Object a;
    pavo::testing::NameObject(a.p, "afuData", "KZOpen.CAE.AfuData");
    const double x[3] = {0.5, 1.0, 2.0}, y[3] = {1e-3, -2.0, 3.25};
    XPA_AFU_DATA_set_record_name(a.p, "psd");
    X8PA_AFU_DATA_set_real_data(a.p, 3, x, y);
    X9PA_AFU_DATA_set_real_data(a.p, 3, 1.0, 0.5, y);
    X12PA_AFU_DATA_set_complex_data(a.p, 3, 1.0, 0.5, y, x);
    XPA_AFU_DATA_set_interpolation(a.p, 3);
    XPA_AFU_DATA_set_abscissa_and_ordinate_axis_definition(a.p, PA_xy_function_unit_FrequencyHz, 1,
                                                           PA_xy_function_unit_AccelerationGs,
                                                           PA_xy_function_unit_Unknown);
    int n;
    double *gx, *gy;
    XPA_AFU_DATA_get_real_data(a.p, &n, &gx, &gy);
    SM_free(gx), SM_free(gy);
    TML_AFU_record_abs_s* abs = nullptr;
    XPA_AFU_DATA_get_afu_abscissa_header_info(a.p, &abs);
    XPA_AFU_ABSCISSA_HEADER_INFO_set_axis_label(abs, "Frequency");
    XPA_AFU_DATA_set_afu_abscissa_header_info(a.p, abs);
    XPA_AFU_ABSCISSA_HEADER_INFO_dispose(abs);
    std::string first = pavo::testing::JournalText();
    EXPECT_NE(first.find("afuData.SetComplexData1(1.0, 0.5, [0.001, -2.0, 3.25], [0.5, 1.0, 2.0]);"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("var abscissaHeaderInfo1 = afuData.AfuAbscissaHeaderInfo;"), std::string::npos) << first;
    testsupport::KeepJournal(
        "data_calls", "var afuData = KZOpen.CAE.AfuManager.CreateAfuData(KZOpen.CAE.AfuData.AbscissaType.Even);\n" + first);

    pavo::testing::ResetVariables();
    pavo::testing::ClearJournal();
    Object b;
    pavo::testing::NameObject(b.p, "afuData", "KZOpen.CAE.AfuData");
    EXPECT_EQ(pavo::testing::ReplayText(first), 0);
    EXPECT_EQ(pavo::testing::JournalText(), first);
    EXPECT_STREQ(b.p->record_name, "psd");
    EXPECT_STREQ(b.p->abscissa.axis_label, "Frequency");
    ASSERT_EQ(b.p->data_points.count, 3);
    EXPECT_EQ(std::memcmp(b.p->data_points.imaginary, a.p->data_points.imaginary, 3 * sizeof(float)), 0);
    EXPECT_EQ(b.p->options.interpolation, 3);
    pavo::testing::CaptureJournal(false);
    pavo::testing::ClearJournal();
    pavo::testing::ResetVariables();
}

TEST(RecordConversions, InterpolationExtrapolationAndValidation) {
    struct Case {
        int code, interpolation, extrapolation;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 0}, {3, 3, 0}, {4, 0, 0}, {-1, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(PAUTL_AFU_DATA_convert_to_pa_interpolation(static_cast<TML_AFU_data_Interpolation_t>(c.code)),
                  c.interpolation);
        EXPECT_EQ(PAUTL_AFU_DATA_convert_to_afu_interpolation(static_cast<PA_AFU_DATA_interpolation_type>(c.code)),
                  c.interpolation);
        EXPECT_EQ(PAUTL_AFU_DATA_convert_to_pa_extrapolation(static_cast<TML_AFU_data_Extrapolation_t>(c.code)),
                  c.extrapolation);
        EXPECT_EQ(PAUTL_AFU_DATA_convert_to_afu_extrapolation(static_cast<PA_AFU_DATA_extrapolation_type>(c.code)),
                  c.extrapolation);
    }
    EXPECT_EQ(PAUTL_AFU_DATA_validate_afu_record(nullptr), 3803501);
    Object o;
    for (int i = 0; i < 4; ++i)
        for (int e = 0; e < 2; ++e) {
            o.p->options.interpolation = static_cast<TML_AFU_data_Interpolation_t>(i);
            o.p->options.extrapolation = static_cast<TML_AFU_data_Extrapolation_t>(e);
            EXPECT_EQ(PAUTL_AFU_DATA_validate_afu_record(o.p), TML_AFU_IsValidExtrapolation(i, e) ? 0 : 3803535);
        }
    EXPECT_EQ(PAUTL_AFU_DATA__new(nullptr), 0);
}
