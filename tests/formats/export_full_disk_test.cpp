// Exports that fail part way (a file system that runs full) leave the file
// they were to replace as it was and no temporary file behind; a successful
// export replaces the file and keeps its permission bits.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "csv_mat_test_support.h"
#include "kestra/memory.h"
#include "tmlutil/tml_afu_csv_template.h"
#include "tmlutil/tml_afu_dac.h"
#include "tmlutil/tml_afu_mat.h"
#include "tmlutil/tml_afu_rpc.h"
#include "tmlutil/tml_afu_unv58.h"
#include "unv58_test_support.h"

namespace {

using csv_mat_test::ReadBytes;
using csv_mat_test::ScratchDir;
using csv_mat_test::WriteBytes;

constexpr int kPoints = 20000;  // every format's file is far larger than the limit below
constexpr rlim_t kFileSizeLimit = 4096;

double* Doubles(int n, double scale) {
    auto* p = static_cast<double*>(SM_alloc(static_cast<std::size_t>(n) * sizeof(double)));
    for (int i = 0; i < n; ++i) p[i] = scale * i;
    return p;
}
float* Floats(int n, float scale) {
    auto* p = static_cast<float*>(SM_alloc(static_cast<std::size_t>(n) * sizeof(float)));
    for (int i = 0; i < n; ++i) p[i] = scale * static_cast<float>(std::sin(0.01 * i));
    return p;
}

int WriteCsv(const std::string& path) {
    TML_AFU_CSV_template_data_s t;
    TML_AFU_CSV_init_template_data(&t);
    t.column_count = 2;
    t.column_names = static_cast<char**>(SM_alloc(2 * sizeof(char*)));
    t.column_names[0] = SM_string_copy("t");
    t.column_names[1] = SM_string_copy("a");
    t.row_count = kPoints;
    t.abscissa_values = Doubles(kPoints, 0.001);
    t.ordinate_columns = static_cast<double**>(SM_alloc(sizeof(double*)));
    t.ordinate_columns[0] = Doubles(kPoints, 0.5);
    const int status = TML_AFU_CSV_create_template_csv(path.c_str(), &t);
    TML_AFU_CSV_free_template_data(&t);
    return status;
}

int WriteMat(const std::string& path) {
    TML_AFU_MAT_data_s d;
    TML_AFU_MAT_init_data(&d);
    d.point_count = kPoints;
    d.column_count = 1;
    d.abscissa_values = Doubles(kPoints, 0.001);
    d.ordinate_columns = static_cast<double**>(SM_alloc(2 * sizeof(double*)));
    d.ordinate_columns[0] = Doubles(kPoints, 0.5);
    d.ordinate_columns[1] = nullptr;
    const int status = TML_AFU_MAT_write_mat_file(path.c_str(), &d);
    TML_AFU_MAT_free_data(&d);
    return status;
}

int WriteDac(const std::string& path) {
    TML_AFU_DAC_data_s d;
    TML_AFU_DAC_init_data(&d);
    d.function_type = 1;
    d.abscissa_measure = 4;
    d.abscissa_unit = 11;
    d.point_count = kPoints;
    d.x_values = Doubles(kPoints, 0.001);
    d.y_values = Doubles(kPoints, 0.5);
    const int status = TML_AFU_DAC_write_dac_file(path.c_str(), &d);
    TML_AFU_DAC_free_data(&d);
    return status;
}

int WriteRpc(const std::string& path) {
    TML_AFU_RPC_data_s d;
    TML_AFU_RPC_init_data(&d);
    d.channel_count = 1;
    d.point_count = kPoints;
    d.x_values = Floats(kPoints, 0.0f);
    for (int i = 0; i < kPoints; ++i) d.x_values[i] = 0.001f * static_cast<float>(i);
    d.y_values = static_cast<float**>(SM_alloc(sizeof(float*)));
    d.y_values[0] = Floats(kPoints, 3.0f);
    d.measures = static_cast<int*>(SM_alloc(sizeof(int)));
    d.units = static_cast<int*>(SM_alloc(sizeof(int)));
    d.units_texts = static_cast<char**>(SM_alloc(sizeof(char*)));
    d.units_texts[0] = nullptr;
    const int status = TML_AFU_RPC_write_rpc_file(path.c_str(), &d);
    TML_AFU_RPC_free_data(&d);
    return status;
}

// The dataset-58 export reads its records from an AFU file, made beforehand
// beside the target (the export then runs under the size limit).
std::string SourceAfu(const std::string& path) { return path + ".source.afu"; }

void PrepareUnv(const std::string& path) {
    std::vector<float> x(kPoints), y(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        x[static_cast<std::size_t>(i)] = 0.001f * static_cast<float>(i);
        y[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(0.01 * i));
    }
    TML_plova_header_s h = unv58_test::NewHeader("history");
    h.abscissa_group.data_type = 17;
    h.ordinate_group.data_type = 12;
    h.abscissa_start = 0.0f;
    h.abscissa_increment = 0.001f;
    unv58_test::AddRecord(SourceAfu(path), h, x, y, 0);
}

int WriteUnv(const std::string& path) {
    return TML_AFU_UNV58_export_records({{1, SourceAfu(path)}}, path.c_str());
}

struct Writer {
    const char* name;
    const char* file;
    int (*write)(const std::string& path);
    void (*prepare)(const std::string& path) = nullptr;
};

const Writer kWriters[] = {
    {"csv_template", "out.csv", WriteCsv},
    {"mat", "out.mat", WriteMat},
    {"dac", "out.dac", WriteDac},
    {"rpc", "out.rsp", WriteRpc},
    {"unv58", "out.unv", WriteUnv, PrepareUnv},
};

// The status of `write` in a child process whose files may grow to
// kFileSizeLimit bytes only (writes beyond fail as on a full disk).
int StatusWithFullDisk(const Writer& w, const std::string& path) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{kFileSizeLimit, kFileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const int status = w.write(path);
        const ssize_t n = ::write(pipe_fds[1], &status, sizeof status);
        ::_exit(n == sizeof status ? 0 : 1);
    }
    ::close(pipe_fds[1]);
    int status = -1;
    if (::read(pipe_fds[0], &status, sizeof status) != sizeof status) status = -1;
    ::close(pipe_fds[0]);
    int exit_status = 0;
    ::waitpid(child, &exit_status, 0);
    return status;
}

// The files of the folder but the source of the dataset-58 export.
std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.find(".source.afu") == std::string::npos) out.push_back(name);
    }
    return out;
}

// Test names and messages show the name, not the bytes.
void PrintTo(const Writer& v, std::ostream* os) { *os << v.name; }

class ExportReplacement : public ::testing::TestWithParam<Writer> {};

TEST_P(ExportReplacement, AFailedExportLeavesThePreviousFile) {
    const Writer& w = GetParam();
    ScratchDir dir;
    const std::string path = dir.File(w.file);
    if (w.prepare) w.prepare(path);
    const std::string old_contents(10000, 'o');  // larger than the limit: the old file is not cut either
    WriteBytes(path, old_contents);
    const int status = StatusWithFullDisk(w, path);
    EXPECT_NE(status, 0);
    EXPECT_NE(status, -1) << "the writer did not report";
    EXPECT_EQ(ReadBytes(path), old_contents);
    EXPECT_EQ(FilesIn(dir.path.string()), std::vector<std::string>{w.file});
}

TEST_P(ExportReplacement, ASuccessfulExportReplacesTheFileAndKeepsItsPermissions) {
    const Writer& w = GetParam();
    ScratchDir dir;
    const std::string path = dir.File(w.file);
    if (w.prepare) w.prepare(path);
    WriteBytes(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(w.write(path), 0);
    EXPECT_GT(ReadBytes(path).size(), kFileSizeLimit);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(FilesIn(dir.path.string()), std::vector<std::string>{w.file});

    // Through a symbolic link: the file it names is replaced, the link stays.
    const std::string link = dir.File(std::string("link-") + w.file);
    std::filesystem::create_symlink(path, link);
    if (w.prepare) w.prepare(link);
    WriteBytes(path, "old");
    ASSERT_EQ(w.write(link), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_GT(ReadBytes(path).size(), kFileSizeLimit);
}

INSTANTIATE_TEST_SUITE_P(Writers, ExportReplacement, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<Writer>& info) { return std::string(info.param.name); });

}  // namespace
