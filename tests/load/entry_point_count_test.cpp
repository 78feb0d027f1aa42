// Every entry point of the generator's table is exported by the shared
// library, and the library exports no other XPA_/X<n>PA_ name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The export names of the table: XPA_AFU_<CLASS>_<suffix>, or X<n>PA_... for
// an overload.
std::set<std::string> table_exports() {
    std::ifstream table(std::string(TML_TEST_DATA_DIR) + "/../../tools/automation_table.txt");
    EXPECT_TRUE(table.good()) << "the generator's table is missing";
    std::set<std::string> out;
    std::string token, line;
    while (std::getline(table, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
        if (w.empty()) continue;
        if (w[0] == "class" && w.size() == 8) {
            token = w[3];
        } else if (w[0] == "dispose") {
            out.insert("XPA_AFU_" + token + "_dispose");
        } else if ((w[0] == "set" || w[0] == "get") && w.size() >= 3) {
            out.insert("XPA_AFU_" + token + "_" + w[2]);
        } else if (w[0] == "method" && w.size() >= 3) {
            std::string prefix = "XPA_";
            for (std::size_t i = 3; i < w.size(); ++i)
                if (w[i].rfind("overload=", 0) == 0) prefix = "X" + w[i].substr(9) + "PA_";
            out.insert(prefix + "AFU_" + token + "_" + w[2]);
        }
    }
    return out;
}

std::set<std::string> library_exports() {
    std::set<std::string> out;
    const std::string command = std::string("nm -D --defined-only ") + TML_SHARED_LIBRARY;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return out;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::istringstream words(buffer);
        std::string address, kind, name;
        if (!(words >> address >> kind >> name)) continue;
        std::size_t i = 1;
        while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
        if (name[0] == 'X' && name.compare(i, 4, "PA_A") == 0) out.insert(name);
    }
    EXPECT_EQ(pclose(pipe), 0);
    return out;
}

}  // namespace

TEST(EntryPoints, All176OfTheTableAreExportedAndNoOthers) {
    const auto table = table_exports();
    EXPECT_EQ(table.size(), 176u);
    EXPECT_EQ(library_exports(), table);
    void* lib = dlopen(TML_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const auto& name : table) EXPECT_NE(dlsym(lib, name.c_str()), nullptr) << name;
    dlclose(lib);
}
