// The statuses each reader of an exchange file documents for a file that it
// cannot read: its own codes and the system-services codes it passes
// through. The damage and replay tests check every failure against them.
#pragma once
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kestra/error.h"

namespace reader_statuses {

inline const std::set<int> kDac = {3802501, 3802727, 3802726, 3802706, 3802719, 3802712};
inline const std::set<int> kRpc = {3802501, 3802751, 3802760, 3802752, 3802754,
                                   3802756, 3802755, 3802757, 3802753};
inline const std::set<int> kMat = {3802501, 3802651, 3802660, 3802652, 3802654, 3802653};
// The CSV template reader passes the open and read statuses of the system
// services on.
inline const std::set<int> kCsvTemplate = {3802501, 3802607, 3802608, 3802609, 3802610,
                                           3802611, 3802612, KESTRA_ERR_OPEN_FAILED, KESTRA_ERR_READ_FAILED};

// Success, or a status of the reader's documented set.
inline ::testing::AssertionResult Documented(int status, const std::set<int>& documented) {
    if (status == 0 || documented.count(status)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "status " << status << " is not one the reader documents";
}

}  // namespace reader_statuses
