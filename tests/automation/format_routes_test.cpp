// Which operation each exchange file type reaches: through the record
// manager's own imports and exports (their entry checks accept the types of
// their format and give the format's code for any other), and through the
// record manager class's ImportAfu, ExportAfu and ExportAfuFile, which route a
// type to one manager operation or refuse it with 3802601.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "kestra/memory.h"
#include "kestra/testing.h"
#include "tmlutil/pa_cae_afu_data.h"
#include "tmlutil/pa_cae_afu_manager.h"
#include "tmlutil/tml_afu_manager_exchange.h"

namespace {

namespace fs = std::filesystem;
using Rec = TML_AFU_table_func_s;
// The solver results import gives this same code for a wrong type, so the number alone does not
// tell which of the two layers refused.
constexpr int kRefused = 3802601;

// Every file type the system services know an extension of, and none.
struct FileType {
    // Never passed to an operation. It is the key that is looked up in the type lists and matched
    // with the routes; the operations see just a path with the extension.
    int type;
    const char* ext;
};
// The order matters: the routing test pairs this table with kRoutes by position.
const FileType kTypes[] = {{0, ".txt"},   {89, ".pch"},  {175, ".csv"}, {201, ".afu"}, {202, ".unv"},
                           {205, ".rsp"}, {206, ".dac"}, {222, ".mat"}, {228, ".uff"}, {299, ".frd"}};

using Import = int (*)(const char* source, const char* afu);
using RecordExport = int (*)(const char* afu, int index, const char* target);
using FileExport = int (*)(const char* afu, const char* target);

// Fixes the third argument, so that the function has the two-path shape the import tables call.
int unv58_import(const char* source, const char* afu) {
    return TML_AFU_MANAGER_import_afu_from_unv58(source, afu, true);
}
int solver_import(const char* source, const char* afu) {
    return TML_AFU_MANAGER_import_afu_from_kolbar(source, afu, true);
}

// The manager's operations: the types they take and the code for others.
template <class Call>
struct ManagerOperation {
    const char* name;
    Call call;
    // The types for which the call must succeed. Dataset 58 has two, 202 and 228, which is why
    // this is a list.
    std::vector<int> types;
    // The exact status expected for any type not in the list.
    int wrong_type;
};
const ManagerOperation<Import> kImports[] = {
    {"csv", TML_AFU_MANAGER_import_afu_from_csv, {175}, 3802605},
    {"dac", TML_AFU_MANAGER_import_afu_from_dac, {206}, 3802726},
    {"mat", TML_AFU_MANAGER_import_afu_from_mat, {222}, 3802660},
    {"rpc", TML_AFU_MANAGER_import_afu_from_rpc, {205}, 3802760},
    {"unv58", unv58_import, {202, 228}, 3802801},
    {"solver results", solver_import, {299}, 3802601},
};
// Exports of one record, chosen by its index. RPC is absent here and appears among the whole-file
// exports below.
const ManagerOperation<RecordExport> kRecordExports[] = {
    {"csv", TML_AFU_MANAGER_export_afu_record_to_csv, {175}, 3802605},
    {"dac", TML_AFU_MANAGER_export_afu_record_to_dac, {206}, 3802726},
    {"mat", TML_AFU_MANAGER_export_afu_record_to_mat, {222}, 3802660},
    {"unv58", TML_AFU_MANAGER_export_afu_record_to_unv58, {202, 228}, 3802801},
};
const ManagerOperation<FileExport> kFileExports[] = {
    {"rpc", TML_AFU_MANAGER_export_afu_to_rpc, {205}, 3802760},
    {"unv58", TML_AFU_MANAGER_export_afu_to_unv58, {202, 228}, 3802801},
};

// What the automation operations route each type to (null: refused).
struct AutomationRoute {
    // Repeats the type from kTypes so that the test can check that both tables are in step.
    int type;
    Import import_afu;
    RecordExport export_afu;
    FileExport export_afu_file;
};
// One row for each row of kTypes, in the same order. A row can be routed in part: 205 has an
// import and a file export but no record export, and 299 has an import alone.
const AutomationRoute kRoutes[] = {
    {0, nullptr, nullptr, nullptr},
    {89, nullptr, nullptr, nullptr},
    {175, TML_AFU_MANAGER_import_afu_from_csv, TML_AFU_MANAGER_export_afu_record_to_csv, nullptr},
    {201, nullptr, nullptr, nullptr},
    {202, unv58_import, TML_AFU_MANAGER_export_afu_record_to_unv58, TML_AFU_MANAGER_export_afu_to_unv58},
    {205, TML_AFU_MANAGER_import_afu_from_rpc, nullptr, TML_AFU_MANAGER_export_afu_to_rpc},
    {206, TML_AFU_MANAGER_import_afu_from_dac, TML_AFU_MANAGER_export_afu_record_to_dac, nullptr},
    {222, TML_AFU_MANAGER_import_afu_from_mat, TML_AFU_MANAGER_export_afu_record_to_mat, nullptr},
    // The dataset-58 operations take 228; the automation layer routes only 202.
    {228, nullptr, nullptr, nullptr},
    {299, solver_import, nullptr, nullptr},
};

bool takes(const std::vector<int>& types, int type) {
    for (int t : types)
        if (t == type) return true;
    return false;
}

// Reads in binary mode so that no line ending is translated. A file that cannot be opened gives an
// empty string, so callers check the status of the export as well.
std::string bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The record names of an AFU file, in the store's order.
std::vector<std::string> record_names(const std::string& afu) {
    std::vector<std::string> names;
    int count = 0;
    int* indexes = nullptr;
    // A store that cannot be read gives an empty list, which the tests tell apart from success by
    // asking for at least one name.
    if (XPA_AFU_MANAGER_get_record_indexes(afu.c_str(), &count, &indexes) != 0) return names;
    for (int k = 0; k < count; ++k) {
        Rec* r = nullptr;
        XPA_AFU_MANAGER_get_afu_data(afu.c_str(), indexes[k], &r, nullptr);
        char* name = nullptr;
        XPA_AFU_DATA_get_record_name(r, &name);
        // A null name becomes an empty string, so the record still counts in the list.
        names.emplace_back(name ? name : "");
        SM_free(name);
        XPA_AFU_DATA_dispose(r);
    }
    SM_free(indexes);
    return names;
}

class FormatRoutes : public ::testing::Test {
protected:
    void SetUp() override {
        // Most calls in these tests are refused on purpose, so the error log is captured while
        // they run.
        kestra::testing::CaptureErrorLog(true);
        // One real, evenly spaced time record: every export takes it.
        ASSERT_EQ(XPA_AFU_MANAGER_create_new_afu_file(afu_.c_str()), 0);
        Rec* r = nullptr;
        ASSERT_EQ(XPA_AFU_MANAGER_create_afu_data(0, &r), 0);
        // The file must be set on the record before it is stored, since the storing call below
        // receives no path.
        XPA_AFU_DATA_set_file_name(r, afu_.c_str());
        XPA_AFU_DATA_set_record_name(r, "accel");
        XPA_AFU_DATA_set_function_data_type(r, 1);
        XPA_AFU_DATA_set_abscissa_and_ordinate_axis_definition(
            r, PA_xy_function_unit_TimeSec, 0, PA_xy_function_unit_AccelerationGs, PA_xy_function_unit_Unknown);
        // These four values are exact in single precision, so storing them does not round. With a
        // start of 0 and a step of 0.5 they lie at 0, 0.5, 1 and 1.5.
        const double y[4] = {0.25, -1.5, 3.0, 0.5};
        ASSERT_EQ(X9PA_AFU_DATA_set_real_data(r, 4, 0.0, 0.5, y), 0);
        ASSERT_EQ(X16PA_AFU_MANAGER_create_record(r), 0);
        XPA_AFU_DATA_dispose(r);
        int count = 0;
        int* indexes = nullptr;
        ASSERT_EQ(XPA_AFU_MANAGER_get_record_indexes(afu_.c_str(), &count, &indexes), 0);
        // Fatal, so that indexes[0] is read only when it exists. The index is taken from the store
        // and not assumed.
        ASSERT_EQ(count, 1);
        index_ = indexes[0];
        SM_free(indexes);
        // A readable file of every type that an import takes.
        ASSERT_EQ(TML_AFU_MANAGER_export_afu_record_to_csv(afu_.c_str(), index_, source(".csv").c_str()), 0);
        ASSERT_EQ(TML_AFU_MANAGER_export_afu_record_to_dac(afu_.c_str(), index_, source(".dac").c_str()), 0);
        ASSERT_EQ(TML_AFU_MANAGER_export_afu_record_to_mat(afu_.c_str(), index_, source(".mat").c_str()), 0);
        ASSERT_EQ(TML_AFU_MANAGER_export_afu_to_rpc(afu_.c_str(), source(".rsp").c_str()), 0);
        ASSERT_EQ(TML_AFU_MANAGER_export_afu_to_unv58(afu_.c_str(), source(".unv").c_str()), 0);
        // The same export writes both dataset-58 extensions, as 202 and 228 share one format.
        ASSERT_EQ(TML_AFU_MANAGER_export_afu_to_unv58(afu_.c_str(), source(".uff").c_str()), 0);
        // The tables hold no export to this type, so its source comes from the test data.
        fs::copy_file(std::string(TML_TEST_DATA_DIR) + "/frd/transient.frd", source(".frd"));
    }
    void TearDown() override {
        kestra::testing::CaptureErrorLog(false);
        kestra::testing::ClearErrorLog();
    }

    // The same extension gives the same path each time, so the files made in SetUp are found again
    // by the tests. There is none for .txt, .pch and .afu.
    std::string source(const char* ext) const { return dir_ / (std::string("source") + ext); }
    // A path not used before in this test.
    std::string fresh(const char* ext) { return dir_ / ("out" + std::to_string(++made_) + ext); }

    // Must stay above afu_, whose initializer uses it: members are initialized in the order of
    // their declaration.
    testsupport::TempDir dir_{"format-routes"};
    std::string afu_ = dir_ / "records.afu";
    int index_ = 0;
    // Counts up for each new path, so a file left by an earlier call cannot satisfy or spoil an
    // existence check.
    int made_ = 0;
};

}  // namespace

TEST_F(FormatRoutes, ManagerOperationsTakeTheTypesOfTheirFormatOnly) {
    for (const FileType& t : kTypes) {
        SCOPED_TRACE(t.ext);
        for (const auto& m : kImports) {
            SCOPED_TRACE(std::string("import ") + m.name);
            // An import is judged by the extension of its source, so the target is a plain .afu
            // file. The exports below vary the extension of the target instead.
            const std::string target = fresh(".afu");
            // For .txt, .pch and .afu no source file exists, and the code for a wrong type is
            // still expected. The type must therefore be checked before the file is opened.
            const int status = m.call(source(t.ext).c_str(), target.c_str());
            if (takes(m.types, t.type)) {
                EXPECT_EQ(status, 0);
                // A status of 0 is not enough; at least one record must have arrived.
                EXPECT_FALSE(record_names(target).empty());
            } else {
                EXPECT_EQ(status, m.wrong_type);
                EXPECT_FALSE(fs::exists(target));
            }
        }
        for (const auto& m : kRecordExports) {
            SCOPED_TRACE(std::string("record export ") + m.name);
            const std::string target = fresh(t.ext);
            const int status = m.call(afu_.c_str(), index_, target.c_str());
            EXPECT_EQ(status, takes(m.types, t.type) ? 0 : m.wrong_type);
            // Holds in both directions: a successful export leaves a file, and a refused one
            // creates none.
            EXPECT_EQ(fs::exists(target), status == 0);
        }
        for (const auto& m : kFileExports) {
            SCOPED_TRACE(std::string("file export ") + m.name);
            const std::string target = fresh(t.ext);
            const int status = m.call(afu_.c_str(), target.c_str());
            EXPECT_EQ(status, takes(m.types, t.type) ? 0 : m.wrong_type);
            EXPECT_EQ(fs::exists(target), status == 0);
        }
    }
}

// A routed type gives what the manager operation gives on the same input:
// its status, the same records or the same bytes; a refused one 3802601 and
// no file.
TEST_F(FormatRoutes, AutomationOperationsRouteEachTypeToOneManagerOperationOrRefuseIt) {
    // Fatal, because kRoutes is indexed below with positions from kTypes.
    ASSERT_EQ(std::size(kRoutes), std::size(kTypes));
    for (std::size_t k = 0; k < std::size(kTypes); ++k) {
        const FileType& t = kTypes[k];
        const AutomationRoute& route = kRoutes[k];
        // Catches a row that was added to or moved in one table and not the other.
        ASSERT_EQ(route.type, t.type);
        SCOPED_TRACE(t.ext);

        const std::string imported = fresh(".afu");
        const int import_status = XPA_AFU_MANAGER_import_afu(source(t.ext).c_str(), imported.c_str());
        if (route.import_afu) {
            const std::string direct = fresh(".afu");
            // The manager operation runs on the same source into its own target, so the two
            // results can be compared without one overwriting the other.
            EXPECT_EQ(import_status, route.import_afu(source(t.ext).c_str(), direct.c_str()));
            EXPECT_EQ(import_status, 0);
            EXPECT_EQ(record_names(imported), record_names(direct));
            // Two empty lists would also be equal, so the content is checked separately.
            EXPECT_FALSE(record_names(imported).empty());
        } else {
            // For .uff this is where the layers differ: the dataset-58 import reads the same file
            // with status 0 in the test above, while ImportAfu refuses it.
            EXPECT_EQ(import_status, kRefused) << "ImportAfu";
            EXPECT_FALSE(fs::exists(imported));
        }

        const std::string exported = fresh(t.ext);
        const int export_status = XPA_AFU_MANAGER_export_afu(afu_.c_str(), index_, exported.c_str());
        if (route.export_afu) {
            const std::string direct = fresh(t.ext);
            EXPECT_EQ(export_status, route.export_afu(afu_.c_str(), index_, direct.c_str()));
            EXPECT_EQ(export_status, 0);
            // Both files come from the same record, so they must agree byte for byte.
            EXPECT_EQ(bytes(exported), bytes(direct)) << "ExportAfu";
        } else {
            EXPECT_EQ(export_status, kRefused) << "ExportAfu";
            EXPECT_FALSE(fs::exists(exported));
        }

        const std::string file_exported = fresh(t.ext);
        // Has its own routes: for .rsp this call succeeds although the record export above is
        // refused, and for .csv it is the other way round.
        const int file_status = XPA_AFU_MANAGER_export_afu_file(afu_.c_str(), file_exported.c_str());
        if (route.export_afu_file) {
            const std::string direct = fresh(t.ext);
            EXPECT_EQ(file_status, route.export_afu_file(afu_.c_str(), direct.c_str()));
            EXPECT_EQ(file_status, 0);
            EXPECT_EQ(bytes(file_exported), bytes(direct)) << "ExportAfuFile";
        } else {
            EXPECT_EQ(file_status, kRefused) << "ExportAfuFile";
            EXPECT_FALSE(fs::exists(file_exported));
        }
    }
}
