// A fresh directory for one test, under TML_TEST_TMP (or the system's
// temporary directory), removed with everything in it at the end.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

// Who must be able to enter the directory: its owner, or any user (a test
// that runs checks as another user, which may not enter the build tree of a
// clone in a private folder).
enum class Reach { Owner, AnyUser };

struct TempDir {
    std::filesystem::path path;
    // For Reach::AnyUser: empty, or why no directory any user may enter
    // could be made (a folder above it that others may not search).
    std::string unreachable;

    explicit TempDir(const std::string& prefix = "tml", Reach reach = Reach::Owner) {
        const char* base = std::getenv("TML_TEST_TMP");
        std::filesystem::path root = reach == Reach::Owner && base && *base ? std::filesystem::path(base)
                                                                            : std::filesystem::temp_directory_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = prefix + "-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" +
                           info->name();
        for (char& c : name)
            if (c == '/') c = '_';  // parameterised tests
        path = root / name;
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        if (reach == Reach::AnyUser) {
            ::chmod(path.c_str(), 0755);
            for (auto p = std::filesystem::absolute(path); !p.empty(); p = p.parent_path()) {
                struct stat st;
                if (::stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) {
                    unreachable = p.string() + " may not be searched by other users";
                    break;
                }
                if (p == p.root_path()) break;
            }
        }
    }
    ~TempDir() {
        std::error_code ec;
        // Tests may leave read-only files and folders behind.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ec);
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

}  // namespace testsupport
