// Paths of the project's own test files: the files written by other tools
// (tests/data/fixtures, TML_FIXTURES_DIR) and the small files made by the
// scripts under tests/data (TML_TEST_DATA_DIR). A file the project keeps must
// be there: a missing one fails the running test instead of letting it skip.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testsupport {

inline std::string ExistingFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) ADD_FAILURE() << "missing test file " << path;
    return path;
}

// tests/data/fixtures/<relative>
inline std::string FixturePath(const std::string& relative) {
    return ExistingFile(std::string(TML_FIXTURES_DIR) + "/" + relative);
}

// tests/data/<relative>
inline std::string TestDataPath(const std::string& relative) {
    return ExistingFile(std::string(TML_TEST_DATA_DIR) + "/" + relative);
}

}  // namespace testsupport
