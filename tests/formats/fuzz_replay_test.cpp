// Every input kept from fuzzing a reader (tests/data/fuzz/<reader>/) and
// every seed of its fuzzer (fuzz/corpus/<reader>/): each is read without a
// crash (the sanitizer build runs this too), a failure is a status the reader
// documents, and what a successful read gives is consistent and can be
// written again.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/fixtures.h"
#include "dac_rpc_test_support.h"
#include "reader_statuses.h"
#include "tmlutil/tml_afu_csv_template.h"
#include "tmlutil/tml_afu_mat.h"

namespace {

using namespace dac_rpc_test;
using reader_statuses::Documented;

// Reads the copy at `path` (named as the reader expects) and checks what it
// gives; `again` is a name for a file written from the result.
using Check = void (*)(const std::string& path, const std::string& again, const std::string& input);

void CheckCsvTemplate(const std::string& path, const std::string& again, const std::string& input) {
    TML_AFU_CSV_template_data_s t;
    const int status = TML_AFU_CSV_read_csv_data(path.c_str(), &t);
    EXPECT_TRUE(Documented(status, reader_statuses::kCsvTemplate)) << input;
    if (status == 0 && t.abscissa_values) {
        EXPECT_GE(t.column_count, 2) << input;
        EXPECT_GT(t.row_count, 0) << input;
        ASSERT_NE(t.ordinate_columns, nullptr) << input;
        for (int c = 0; c < t.column_count - 1; ++c) EXPECT_NE(t.ordinate_columns[c], nullptr) << input;
        EXPECT_EQ(TML_AFU_CSV_create_template_csv(again.c_str(), &t), 0) << input;
    } else if (status != 0) {
        EXPECT_EQ(t.abscissa_values, nullptr) << input;
    }
    TML_AFU_CSV_free_template_data(&t);
}

void CheckMat(const std::string& path, const std::string& again, const std::string& input) {
    TML_AFU_MAT_data_s d;
    TML_AFU_MAT_init_data(&d);
    const int status = TML_AFU_MAT_read_mat_file(path.c_str(), &d);
    EXPECT_TRUE(Documented(status, reader_statuses::kMat)) << input;
    if (status == 0) {
        EXPECT_GE(d.point_count, 0) << input;
        EXPECT_TRUE(d.column_count == 1 || d.column_count == 2) << input;
        ASSERT_NE(d.abscissa_values, nullptr) << input;
        if (d.point_count > 0) {
            EXPECT_EQ(TML_AFU_MAT_write_mat_file(again.c_str(), &d), 0) << input;
        }
    } else {
        EXPECT_EQ(d.abscissa_values, nullptr) << input;
    }
    TML_AFU_MAT_free_data(&d);
}

void CheckDac(const std::string& path, const std::string&, const std::string& input) {
    DacData d;
    const int status = TML_AFU_DAC_read_dac_file(path.c_str(), d.get());
    EXPECT_TRUE(Documented(status, reader_statuses::kDac)) << input;
    if (status == 0) {
        EXPECT_GE(d->point_count, 1) << input;
        EXPECT_LE(512 + 4 * static_cast<std::int64_t>(d->point_count),
                  static_cast<std::int64_t>(std::filesystem::file_size(path)))
            << input;
    }
}

void CheckRpc(const std::string& path, const std::string& again, const std::string& input) {
    RpcData d;
    const int status = TML_AFU_RPC_read_rpc_file(path.c_str(), d.get());
    EXPECT_TRUE(Documented(status, reader_statuses::kRpc)) << input;
    if (status == 0 && d->channel_count > 0) {
        EXPECT_LE(2 * static_cast<std::int64_t>(d->channel_count) * d->point_count,
                  static_cast<std::int64_t>(std::filesystem::file_size(path)))
            << input;
        if (d->point_count >= 2) {
            EXPECT_EQ(TML_AFU_RPC_write_rpc_file(again.c_str(), d.get()), 0) << input;
        }
    }
}

struct Reader {
    const char* folder;     // under tests/data/fuzz/ and fuzz/corpus/
    const char* extension;  // the readers choose by the name's extension
    Check check;
};

const Reader kReaders[] = {
    {"csv_template", ".csv", CheckCsvTemplate},
    {"mat", ".mat", CheckMat},
    {"dac", ".dac", CheckDac},
    {"rpc", ".rsp", CheckRpc},
};

// Test names and messages show the name, not the bytes.
void PrintTo(const Reader& v, std::ostream* os) { *os << v.folder; }

class FuzzReplay : public ::testing::TestWithParam<Reader> {};

TEST_P(FuzzReplay, KeptInputsAndSeeds) {
    const Reader& r = GetParam();
    const std::string kept = std::string(TML_TEST_DATA_DIR) + "/fuzz/" + r.folder;
    const std::string seeds = std::string(TML_TEST_DATA_DIR) + "/../../fuzz/corpus/" + r.folder;
    std::vector<std::string> inputs = FilesIn(kept);
    ASSERT_FALSE(inputs.empty()) << "no kept inputs in " << kept;
    const std::vector<std::string> seed_files = FilesIn(seeds);
    ASSERT_FALSE(seed_files.empty()) << "no seeds in " << seeds;
    inputs.insert(inputs.end(), seed_files.begin(), seed_files.end());
    ScratchDir dir;
    const std::string path = dir.File(std::string("input") + r.extension);
    const std::string again = dir.File(std::string("again") + r.extension);
    for (const std::string& input : inputs) {
        std::filesystem::copy_file(input, path, std::filesystem::copy_options::overwrite_existing);
        r.check(path, again, input);
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, FuzzReplay, ::testing::ValuesIn(kReaders),
                         [](const ::testing::TestParamInfo<Reader>& info) { return std::string(info.param.folder); });

}  // namespace
