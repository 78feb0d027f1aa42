// The record manager's punch import, end to end into AFU files.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "common/temp_dir.h"
#include "kestra/callback.h"
#include "marlo/testing.h"
#include "pch_test_support.h"
#include "plova/plova.h"
#include "tmlutil/tml_afu_manager.h"
#include "tmlutil/tml_library.h"

using namespace pchtest;

namespace {

class LoadListener {
public:
    LoadListener() { CALLBACK_add_to_list(TML_LoadAfuFileCBReason(), &LoadListener::Called, this); }
    ~LoadListener() { CALLBACK_remove_from_list(TML_LoadAfuFileCBReason(), &LoadListener::Called, this); }
    std::vector<std::string> files;

private:
    static void Called(int, void* data, void* self) {
        static_cast<LoadListener*>(self)->files.emplace_back(data ? static_cast<const char*>(data) : "<null>");
    }
};

std::vector<std::string> names_in(const std::string& afu) {
    int count = 0;
    int* indexes = nullptr;
    EXPECT_EQ(TML_AFU_GetRecordIndexes(afu.c_str(), -1, &count, &indexes, nullptr), 0);
    std::vector<std::string> names;
    for (int k = 0; k < count; ++k) {
        char* name = nullptr;
        EXPECT_EQ(TML_AFU_AskRecordName(afu.c_str(), -1, indexes[k], &name), 0);
        names.emplace_back(name ? name : "");
        SM_free(name);
    }
    SM_free(indexes);
    return names;
}

}  // namespace

TEST(PunchImport, RecordsGoIntoTheAfuFileUnderUniqueNamesWithOneNotification) {
    testsupport::TempDir dir("pch");
    const std::string afu = dir / "results.afu";
    const std::string pch = Fixture("n95_frequency_sort2.pch");
    marlo::testing::Capture(true);
    LoadListener listener;
    ASSERT_EQ(TML_AFU_MANAGER_create_records_from_pch_file(pch.c_str(), afu.c_str(), kAllTypes.data(), 4), 0);
    EXPECT_EQ(listener.files, std::vector<std::string>{afu});
    const ExpectedRead e = LoadExpected(Expected("n95_frequency_sort2.types0123.tsv"));
    std::vector<std::string> names = names_in(afu);
    ASSERT_EQ(names.size(), e.records.size());

    // A second import of the same file adds as many records under new names.
    ASSERT_EQ(TML_AFU_MANAGER_create_records_from_pch_file(pch.c_str(), afu.c_str(), kAllTypes.data(), 4), 0);
    EXPECT_EQ(listener.files.size(), 2u);
    names = names_in(afu);
    ASSERT_EQ(names.size(), 2 * e.records.size());
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());

    // The first record as stored: values and units of the punch file.
    TML_AFU_table_func_s* record = nullptr;
    int function_type = 0;
    char* stamp = nullptr;
    int count = 0;
    int* indexes = nullptr;
    ASSERT_EQ(TML_AFU_GetRecordIndexes(afu.c_str(), -1, &count, &indexes, nullptr), 0);
    ASSERT_EQ(TML_AFU_MANAGER_ask_record_data(afu.c_str(), indexes[0], &record, &function_type, &stamp), 0);
    const ExpectedRecord& first = e.records[0];
    EXPECT_EQ(record->data_points.count, first.count);
    EXPECT_EQ(record->data_points.x[0], static_cast<float>(first.x_first));
    EXPECT_EQ(record->data_points.y[first.count - 1], static_cast<float>(first.y_last));
    EXPECT_EQ(record->unit.ordinate_unit, first.ordinate_unit);
    EXPECT_EQ(record->unit.abscissa_unit, first.abscissa_unit);
    EXPECT_EQ(record->ordinate.data_format, first.data_format);
    TML_free_table_func_data(record);
    SM_free(record);
    SM_free(stamp);
    SM_free(indexes);
    marlo::testing::Capture(false);
    marlo::testing::Clear();
}

TEST(PunchImport, ChecksOfTheAfuNameComeFirstAndReaderStatusesPassThrough) {
    testsupport::TempDir dir("pch");
    const std::string afu = dir / "results.afu";
    const std::string missing = dir / "missing.pch";
    const std::string good = Fixture("synthetic_load_table.pch");
    const std::string dat = dir / "results.dat";
    const std::string empty = Fixture("pynastran_fsi.pch");
    struct Case {
        const char* what;
        const char* pch;
        const char* afu;
        int status;
    } cases[] = {
        {"null AFU name", good.c_str(), nullptr, 3802501},
        {"empty AFU name", good.c_str(), "", 3802501},
        {"AFU name of another type", missing.c_str(), dat.c_str(), 3803506},
        {"missing punch file", missing.c_str(), afu.c_str(), 3803101},
        {"null punch name", nullptr, afu.c_str(), 3802501},
        {"punch file without records", empty.c_str(), afu.c_str(), 3803108},
    };
    marlo::testing::Capture(true);
    LoadListener listener;
    for (const auto& c : cases) {
        EXPECT_EQ(TML_AFU_MANAGER_create_records_from_pch_file(c.pch, c.afu, kAllTypes.data(), 4), c.status) << c.what;
        EXPECT_FALSE(std::filesystem::exists(afu)) << c.what;
    }
    EXPECT_TRUE(listener.files.empty());
    marlo::testing::Capture(false);
    marlo::testing::Clear();
}
