// Several processes writing one AFU file at once: appends under one name
// through create records all succeed with distinct names and indexes, record
// creation under names that other writers ask for at the same time writes
// each name once, and a writer that meets another's write transaction waits
// for it.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include "manager_test_util.h"
#include "tmlutil/tml_afu_record_creation.h"

using namespace managertest;

namespace {

constexpr int kProcesses = 4;
constexpr int kAppends = 50;

TEST(ManagerConcurrency, AppendsFromSeveralProcessesGetDistinctNames) {
    TempDir dir;
    const std::string f = dir / "shared.afu";
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
    const auto failures = RunInProcesses(kProcesses, [&](int) {
        int failed = 0;
        for (int i = 0; i < kAppends; ++i) {
            TML_AFU_record_data_s d = PlainRecord("acc");
            if (TML_AFU_MANAGER_create_records(f.c_str(), true, false, 1, &d) != 0) ++failed;
        }
        return failed;
    });
    for (int p = 0; p < kProcesses; ++p) EXPECT_EQ(failures[static_cast<std::size_t>(p)], 0) << "process " << p;

    const std::vector<int> indexes = Indexes(f);
    ASSERT_EQ(indexes.size(), static_cast<std::size_t>(kProcesses * kAppends));
    std::set<int> distinct_indexes(indexes.begin(), indexes.end());
    EXPECT_EQ(distinct_indexes.size(), indexes.size());
    std::set<std::string> names;
    for (int index : indexes) names.insert(Name(f, index));
    EXPECT_EQ(names.size(), indexes.size());
    EXPECT_TRUE(names.count("acc"));
    EXPECT_TRUE(names.count("acc" + std::to_string(kProcesses * kAppends - 1)));
}

TEST(ManagerConcurrency, RecordCreationUnderOneNameFromSeveralProcessesWritesItOnce) {
    TempDir dir;
    const std::string f = dir / "created.afu";
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
    // Every process asks for the same names in the same order; each name is
    // written by one of them, and the others are refused.
    const auto failures = RunInProcesses(kProcesses, [&](int) {
        int failed = 0;
        for (int i = 0; i < kAppends; ++i) {
            TML_AFU_record_data_s d = PlainRecord("n" + std::to_string(i));
            TML_AFU_record_data_s* one = &d;
            const int status = TML_AFU_create_record(f.c_str(), -1, 1, &one);
            if (status != 0 && status != TML_PLOVA_NameExists) ++failed;
        }
        return failed;
    });
    for (int p = 0; p < kProcesses; ++p) EXPECT_EQ(failures[static_cast<std::size_t>(p)], 0) << "process " << p;
    std::multiset<std::string> names, expected;
    for (int index : Indexes(f)) names.insert(Name(f, index));
    for (int i = 0; i < kAppends; ++i) expected.insert("n" + std::to_string(i));
    EXPECT_TRUE(names == expected) << names.size() << " records";
}

TEST(ManagerConcurrency, AWriterWaitsForAnotherWritersTransaction) {
    TempDir dir;
    const std::string f = dir / "busy.afu";
    AddNamed(f, {"first"});
    // A child holds the file's write lock for a while; the add of the parent
    // waits for it instead of failing as busy.
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string error = plova::testing::ExecuteSql(
            f, "BEGIN IMMEDIATE; WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 3000000)"
               " SELECT count(*) FROM c; UPDATE afu_store SET value = value WHERE key = 'format'; COMMIT;");
        ::_exit(error.empty() ? 0 : 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    AddNamed(f, {"second"});
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Indexes(f), (std::vector<int>{1, 2}));
}

}  // namespace
