// The automation layer's registrations with the framework at load and their
// end at unload, in order.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <iterator>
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

// The classes switched on, in the order of their registration.
const char* const kClasses[] = {"KZOpen.CAE.AfuAbscissaHeaderInfo", "KZOpen.CAE.AfuDataConvertor",
                                "KZOpen.CAE.AfuData",           "KZOpen.CAE.AfuHeaderId",
                                "KZOpen.CAE.AfuManager",
                                "KZOpen.CAE.AfuOrdinateHeaderInfo", "KZOpen.CAE.AfuZHeaderInfo"};

}  // namespace

TEST(AutomationRegistration, LoadRegistersInOrderAndUnloadEndsInReverse) {
    pavo::testing::ClearEvents();
    void* lib = dlopen(TML_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    std::vector<std::string> expected;
    for (const char* c : kClasses) {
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
    for (std::size_t i = std::size(kClasses); i-- > 0;) {
        unload.push_back(std::string("class unregistered: ") + kClasses[i]);
        unload.push_back(std::string("file unregistered: ") + kClasses[i]);
        unload.push_back(std::string("destroy class: ") + kClasses[i]);
    }
    EXPECT_EQ(automation_events(), unload);
    EXPECT_FALSE(pavo::testing::ClassExists("KZOpen.CAE.AfuZHeaderInfo"));
    EXPECT_EQ(Velk::PAVO::ClassInitializer::GetJournalledInterface("KZOpen.CAE.AfuZHeaderInfo"), nullptr);
}
