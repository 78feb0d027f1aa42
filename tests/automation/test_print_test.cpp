// Test prints of the header classes: frames, getter blocks, printed names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestra/memory.h"
#include "pavo/pavo.h"
#include "pavo/testing.h"
#include "tmlutil/pac/ind/pa_cae_afu_abscissa_header_info_pavo.h"
#include "tmlutil/pac/ind/pa_cae_afu_ordinate_header_info_pavo.h"
#include "tmlutil/pac/ind/pa_cae_afu_zheader_info_pavo.h"
#include "tmlutil/tml_pa_objects.h"

namespace {

// Captures test prints for one scope. It clears before starting and after stopping, so lines pass
// neither into the scope nor out of it.
struct PrintCapture {
    PrintCapture() {
        pavo::testing::ClearTestPrint();
        pavo::testing::CaptureTestPrint(true);
    }
    ~PrintCapture() {
        pavo::testing::CaptureTestPrint(false);
        pavo::testing::ClearTestPrint();
    }
};

// A global because the custom print is a plain function and cannot carry state. A test that uses
// it sets it to 0 first.
int g_custom_calls = 0;
void custom(void*, const char*) { ++g_custom_calls; }

}  // namespace

TEST(AutomationTestPrint, HeaderObjectsPrintEveryGetter) {
    TML_AFU_record_abs_s* a = nullptr;
    TML_AFU_record_ord_s* o = nullptr;
    TML_AFU_record_z_s* z = nullptr;
    PAUTL_AFU_ABSCISSA_HEADER_INFO__new(&a);
    PAUTL_AFU_ORDINATE_HEADER_INFO__new(&o);
    PAUTL_AFU_Z_HEADER_INFO__new(&z);
    // Just the spacing and the axis label are set. The other three expected values are those of a
    // new object: empty unit label, offset 0.0 and scale 1.0.
    PAX_AFU_ABSCISSA_HEADER_INFO_set_spacing(a, 1);
    PAX_AFU_ABSCISSA_HEADER_INFO_set_axis_label(a, "Time");
    PAX_AFU_ORDINATE_HEADER_INFO_set_imaginary_offset(o, 1.5);
    PAX_AFU_ORDINATE_HEADER_INFO_set_imaginary_scale(o, 2.5);
    PAX_AFU_Z_HEADER_INFO_set_unit(z, PA_xy_function_unit_RpmRpm);
    PAX_AFU_Z_HEADER_INFO_set_rpm_value(z, 1200.0);

    PrintCapture capture;
    CAE_AfuAbscissaHeaderInfo_TestPrint(&a, "abscissa", 0);
    // The frame opens and closes around five getter blocks of three lines, 17 lines in total, so
    // an added getter or a changed order fails here.
    std::vector<std::string> expected = {
        "AfuAbscissaHeaderInfo abscissa {",
        "  GetSpacing {", "    spacing = 1", "  }",
        "  GetAxisLabel {", "    axis_label = \"Time\"", "  }",
        "  GetUnitLabel {", "    unit_label = \"\"", "  }",
        "  GetRealOffset {", "    real_offset = 0.0", "  }",
        "  GetRealScale {", "    real_scale = 1.0", "  }",
        "}",
    };
    EXPECT_EQ(pavo::testing::TestPrintLines(), expected);

    pavo::testing::ClearTestPrint();
    CAE_AfuOrdinateHeaderInfo_TestPrint(&o, "ordinate", 0);
    std::vector<std::string> names;
    // Keeps the lines indented by four spaces, which are the printed values. Frame lines have no
    // indentation and getter lines have two spaces, so both drop out.
    for (auto& l : pavo::testing::TestPrintLines())
        if (l.rfind("    ", 0) == 0) names.push_back(l.substr(4));
    std::vector<std::string> expected_ordinate = {
        "data_format = 0",         "real_offset = 0.0", "imaginary_offset = 1.5", "real_scale = 1.0",
        "imaginary_offset = 2.5",  "damping = 0.0",     "axis_label = \"\"",      "unit_label = \"\"",
    };
    EXPECT_EQ(names, expected_ordinate);

    pavo::testing::ClearTestPrint();
    CAE_AfuZHeaderInfo_TestPrint(&z, "z", 0);
    auto lines = pavo::testing::TestPrintLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "  GetUnit {");
    EXPECT_EQ(lines[2], "    unit = XyFunctionUnit.RpmRpm");

    // A z part whose measure no unit matches prints the measure's SI unit; a
    // null object prints each getter's error.
    pavo::testing::ClearTestPrint();
    // The address passed is valid but the object behind it is null. The frame says so, and the
    // error takes the place of the value inside the getter block.
    TML_AFU_record_z_s* none = nullptr;
    CAE_AfuZHeaderInfo_TestPrint(&none, "none", 0);
    lines = pavo::testing::TestPrintLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "AfuZHeaderInfo none (null) {");
    EXPECT_EQ(lines[2], "    error 3520011");
    SM_free(a);
    SM_free(o);
    SM_free(z);
}

TEST(AutomationTestPrint, NullNameAndDisabledPrint) {
    TML_AFU_record_abs_s* a = nullptr;
    PAUTL_AFU_ABSCISSA_HEADER_INFO__new(&a);
    // Registered by class name and not tied to an object, so it is removed at the end of the test.
    pavo::testing::SetCustomPrint("KZOpen.CAE.AfuAbscissaHeaderInfo", custom);
    g_custom_calls = 0;
    {
        PrintCapture capture;
        CAE_AfuAbscissaHeaderInfo_TestPrint(&a, nullptr, 0);
        auto lines = pavo::testing::TestPrintLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "GetSpacing {");  // no frame without a name
        // Five getters with three lines each, 15 lines, and no frame around them.
        EXPECT_EQ(lines.size(), 5u * 3u);
        EXPECT_EQ(g_custom_calls, 1);

        pavo::testing::ClearTestPrint();
        // Switching the class off removes the getter blocks but keeps the frame. The custom print
        // still runs, which takes the count from 1 to 2.
        pavo::testing::SetAPIPrintEnabled("KZOpen.CAE.AfuAbscissaHeaderInfo", false);
        CAE_AfuAbscissaHeaderInfo_TestPrint(&a, "abscissa", 0);
        std::vector<std::string> expected = {"AfuAbscissaHeaderInfo abscissa {", "}"};
        EXPECT_EQ(pavo::testing::TestPrintLines(), expected);
        EXPECT_EQ(g_custom_calls, 2);
        // The switch belongs to the class and would otherwise stay off for later tests.
        pavo::testing::SetAPIPrintEnabled("KZOpen.CAE.AfuAbscissaHeaderInfo", true);
    }
    pavo::testing::SetCustomPrint("KZOpen.CAE.AfuAbscissaHeaderInfo", nullptr);
    SM_free(a);
}

TEST(AutomationTestPrint, FrameworkPrintsThroughTheRegisteredFunction) {
    TML_AFU_record_ord_s* o = nullptr;
    PAUTL_AFU_ORDINATE_HEADER_INFO__new(&o);
    int v;
    XPA_AFU_ORDINATE_HEADER_INFO_get_data_format(o, &v);  // registers the class and its print
    PrintCapture capture;
    // Finds the print by class name, so the getter call above has to come first. The frame line
    // shows that the class's own print was reached.
    PAVO_test_print_object("KZOpen.CAE.AfuOrdinateHeaderInfo", &o, "ordinate");
    auto lines = pavo::testing::TestPrintLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "AfuOrdinateHeaderInfo ordinate {");
    SM_free(o);
}
