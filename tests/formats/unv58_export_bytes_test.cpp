// A whole exported universal file byte for byte: records of every data type
// and spacing holding zeros of both signs, the extremes of float,
// subnormals, infinities, not-a-numbers, one point, exported with the clock
// fixed, must give the committed file tests/data/wrena/export_bytes.unv
// (the dates, times and release that the model header takes from the
// system are blanked before the comparison).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "plova/testing.h"
#include "tmlutil/tml_afu_manager_exchange.h"
#include "unv58_test_support.h"

using namespace unv58_test;

namespace {

// Blanks the fields that come from the system clock and the host's release
// (the first 20 columns of records 4 and 5 of every dataset 151, the first
// 25 of record 7).
std::string WithoutClockFields(std::string file) {
    std::size_t at = 0;
    while ((at = file.find("\n   151\n", at)) != std::string::npos) {
        std::size_t line = at + 8;
        for (int record = 1; record <= 7 && line < file.size(); ++record) {
            const std::size_t end = file.find('\n', line);
            if (end == std::string::npos) break;
            if (record == 4 || record == 5 || record == 7) {
                const std::size_t columns = record == 7 ? 25 : 20;
                for (std::size_t k = line; k < end && k < line + columns; ++k) file[k] = '#';
            }
            line = end + 1;
        }
        at = line;
    }
    return file;
}

TEST(Unv58ExportBytes, RecordsOfEveryKindGiveTheCommittedFile) {
    plova::testing::SetClockTime("27-Dec-2026 10:11:12");
    Scratch dir;
    const std::string afu = dir.File("records.afu");
    const std::string unv = dir.File("out.unv");
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> special = {0.0f, -0.0f, 1.0f, -1.0f, 0.1f, -2.5f, 1e-38f, 1.4e-45f, -1.4e-45f,
                                        3.4028235e38f, -3.4028235e38f, 1e30f, 123456.5f, 9.999995f, 273.15f,
                                        inf, -inf, nan, -nan, 6.25e-2f, 7.0e-10f, -3.3e12f, 1e-5f, 99999.95f};
    struct Case {
        const char* name;
        int data_type;
        int spacing;
        std::size_t points;
    } cases[] = {
        {"real_single_even", 2, 1, special.size()}, {"real_double_even", 4, 1, special.size()},
        {"real_single_uneven", 2, 0, special.size()}, {"real_double_uneven", 4, 0, special.size()},
        {"complex_single_even", 5, 1, special.size()}, {"complex_double_uneven", 6, 0, special.size()},
        {"magnitude_phase", 7, 1, 5}, {"one_point", 2, 1, 1}, {"one_point_double", 4, 0, 1},
    };
    for (const Case& c : cases) {
        TML_plova_header_s h = NewHeader(c.name);
        h.data_type = c.data_type;
        h.spacing = c.spacing;
        h.abscissa_start = -0.5f;
        h.abscissa_increment = 1e-3f;
        std::vector<float> x(c.points), y;
        for (std::size_t i = 0; i < c.points; ++i) {
            x[i] = c.spacing == 1 ? static_cast<float>(-0.5 + 1e-3 * static_cast<double>(i))
                                  : special[(i * 5) % special.size()];
        }
        const bool complex = c.data_type >= 5;
        for (std::size_t i = 0; i < c.points * (complex ? 2 : 1); ++i) {
            y.push_back(c.data_type == 7 ? static_cast<float>(1.5 + 0.25 * static_cast<double>(i))
                                         : special[(i * 7 + 3) % special.size()]);
        }
        AddRecord(afu, h, x, y, DataFormatOf(c.data_type));
    }
    ASSERT_EQ(TML_AFU_MANAGER_export_afu_to_unv58(afu.c_str(), unv.c_str()), 0);
    plova::testing::SetClockTime("");

    const std::string expected_path = std::string(TML_TEST_DATA_DIR) + "/wrena/export_bytes.unv";
    const std::string expected = wrena_test::ReadFile(expected_path);
    const std::string got = WithoutClockFields(wrena_test::ReadFile(unv));
    if (got != expected) wrena_test::WriteFile(wrena_test::ScratchFile("export_bytes.unv"), got);  // to look at
    ASSERT_FALSE(expected.empty()) << expected_path << " is missing";
    ASSERT_EQ(got.size(), expected.size());
    std::size_t at = 0;
    while (at < got.size() && got[at] == expected[at]) ++at;
    EXPECT_EQ(at, got.size()) << "first difference at byte " << at << ": got \""
                              << got.substr(at > 40 ? at - 40 : 0, 80) << "\"";
}

}  // namespace
