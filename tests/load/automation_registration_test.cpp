// The automation layer's registrations with the framework at load and their
// end at unload, in order.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "pavo/pavo.h"
#include "pavo/testing.h"

namespace {

std::vector<std::string> automation_events() {
    std::vector<std::string> out;
    for (auto& e : pavo::testing::Events())
        if (e.find("KZOpen.") != std::string::npos) out.push_back(e);
    return out;
}

// The classes switched on in the generator's table, in its order: the order
// in which the generator writes the registrations.
std::vector<std::string> on_classes() {
    std::ifstream table(std::string(TML_TEST_DATA_DIR) + "/../../tools/automation_table.txt");
    EXPECT_TRUE(table.good()) << "the generator's table is missing";
    std::vector<std::string> out;
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
        if (w.size() == 8 && w[0] == "class" && w[7] == "on") out.push_back(w[1]);
    }
    EXPECT_GE(out.size(), 6u);
    return out;
}

}  // namespace

TEST(AutomationRegistration, LoadRegistersInOrderAndUnloadEndsInReverse) {
    pavo::testing::ClearEvents();
    void* lib = dlopen(TML_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const std::vector<std::string> classes = on_classes();
    std::vector<std::string> expected;
    for (const std::string& c : classes) {
        expected.push_back(std::string("file registered: ") + c);
        expected.push_back(std::string("class registered: ") + c);
    }
    expected.push_back("file registered: KZOpen.CAE_XYFunctionDataTypes");
    EXPECT_EQ(automation_events(), expected);
    // Nothing else ran at load: no class is created before its first call.
    EXPECT_FALSE(pavo::testing::ClassExists("KZOpen.CAE.AfuZHeaderInfo"));

    // A call on the z class initialises it (and the shared enumerations).
    using GetUnit = int (*)(void*, int*);
    auto get_unit = reinterpret_cast<GetUnit>(dlsym(lib, "XPA_AFU_Z_HEADER_INFO_get_unit"));
    ASSERT_NE(get_unit, nullptr);
    EXPECT_EQ(get_unit(nullptr, nullptr), 3520011);
    EXPECT_TRUE(pavo::testing::ClassExists("KZOpen.CAE.AfuZHeaderInfo"));

    pavo::testing::ClearEvents();
    ASSERT_EQ(dlclose(lib), 0);
    std::vector<std::string> unload = {"file unregistered: KZOpen.CAE_XYFunctionDataTypes"};
    for (auto c = classes.rbegin(); c != classes.rend(); ++c) {
        unload.push_back("class unregistered: " + *c);
        unload.push_back("file unregistered: " + *c);
        unload.push_back("destroy class: " + *c);
    }
    EXPECT_EQ(automation_events(), unload);
    EXPECT_FALSE(pavo::testing::ClassExists("KZOpen.CAE.AfuZHeaderInfo"));
    EXPECT_EQ(Velk::PAVO::ClassInitializer::GetJournalledInterface("KZOpen.CAE.AfuZHeaderInfo"), nullptr);
}
