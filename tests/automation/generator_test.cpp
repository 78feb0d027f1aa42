// The committed drivers are what the generator makes of the table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary mode so that line ends and other bytes are compared unchanged. A file that
// cannot be opened gives an empty string, so callers check that it exists where that matters.
std::string read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

}  // namespace

TEST(AutomationGenerator, RegeneratedDriversEqualTheCommittedOnes) {
    // The project root is taken as two directories above the test data directory.
    const fs::path root = fs::path(TML_TEST_DATA_DIR).parent_path().parent_path();
    ASSERT_TRUE(fs::exists(root / "tools/generate_automation_drivers.py"));
    ASSERT_TRUE(fs::exists("/usr/bin/python3"));
    testsupport::TempDir tmp("generator");
    // The generator writes into a temporary directory, so the committed files are not touched. The
    // quotes keep paths with spaces whole in the shell.
    std::string cmd = "/usr/bin/python3 '" + (root / "tools/generate_automation_drivers.py").string() + "' --out '" +
                      tmp.path.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(tmp.path)) {
        if (!e.is_regular_file()) continue;
        // The output has the same layout as the project, so one relative path finds both versions
        // of a file.
        fs::path rel = fs::relative(e.path(), tmp.path);
        SCOPED_TRACE(rel.string());
        ASSERT_TRUE(fs::exists(root / rel)) << "not committed";
        EXPECT_EQ(read(e.path()), read(root / rel)) << "differs from the generator's output";
        ++files;
    }
    // Three files per generated class and the registrations.
    EXPECT_GE(files, 3 * 3 + 1);
    // Every committed driver is one the generator makes.
    for (const auto& e : fs::directory_iterator(root / "drv/tmlutil/pac/ind"))
        EXPECT_TRUE(fs::exists(tmp.path / "drv/tmlutil/pac/ind" / e.path().filename())) << e.path();
}

TEST(AutomationGenerator, TableDescribesEveryEntryPoint) {
    const fs::path root = fs::path(TML_TEST_DATA_DIR).parent_path().parent_path();
    testsupport::TempDir tmp("generator-count");
    fs::path out = tmp.path / "count.txt";
    // std::system returns only a status, so the shell redirects the output into a file that can be
    // read back.
    std::string cmd = "/usr/bin/python3 '" + (root / "tools/generate_automation_drivers.py").string() +
                      "' --count > '" + out.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // One line per class with its number of entry points, then their sum. The comparison is exact,
    // so adding an entry point means changing both its class line and the total.
    std::string expected =
        "KZOpen.CAE.AfuAbscissaHeaderInfo 11\n"
        "KZOpen.CAE.AfuDataConvertor 3\n"
        "KZOpen.CAE.AfuDataCreator 9\n"
        "KZOpen.CAE.AfuData 28\n"
        "KZOpen.CAE.AfuHeaderId 25\n"
        "KZOpen.CAE.AfuManager 24\n"
        "KZOpen.CAE.AfuMathFastRMSInfo 3\n"
        "KZOpen.CAE.AfuMathFastRMSOutput 7\n"
        "KZOpen.CAE.AfuMathOperation 38\n"
        "KZOpen.CAE.AfuOrdinateHeaderInfo 17\n"
        "KZOpen.CAE.AfuZHeaderInfo 11\n"
        "total 176\n";
    EXPECT_EQ(read(out), expected);
}
