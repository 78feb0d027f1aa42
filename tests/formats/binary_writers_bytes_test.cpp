// The RPC III, DAC and MAT writers' files byte for byte against committed
// files (tests/data/binary_writers/) written by an earlier build of these
// writers: a table of records with negative, tiny, subnormal, huge, zero,
// negative-zero, infinite and NaN values, one point, several blocks and
// groups, and the refused empty records. Any change to what a writer puts in
// a file shows here.
//
// TML_WRITE_EXPECTED=<folder> writes the files there instead of comparing
// them (to make the committed files from a build whose output is trusted).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "dac_rpc_test_support.h"
#include "kestra/memory.h"
#include "plova/testing.h"
#include "tmlutil/tml_afu_mat.h"
#include "tmlutil/tml_error_codes.h"

using namespace dac_rpc_test;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNan = std::numeric_limits<float>::quiet_NaN();

// Values that every writer meets.
std::vector<float> Specials() {
    return {-1.5f, 1e-30f, 1e30f, 0.0f, -0.0f, kInf, -kInf, kNan, 3.25f, -1e-5f, 123456.7f, FLT_MIN / 2, FLT_MAX,
            -FLT_MAX, 7.0f};
}

std::vector<double> SpecialDoubles() {
    return {-1.5, 1e-300, 1e300, 0.0, -0.0, static_cast<double>(kInf), -static_cast<double>(kInf),
            static_cast<double>(kNan), 3.25, -1e-5, 123456.7, 4e-320, DBL_MAX, -1e39, 1e39, 2.5e-45, 7.0};
}

// n values of a curve with the specials at a few places.
std::vector<float> Curve(int n, int seed) {
    std::vector<float> v(static_cast<std::size_t>(n));
    const std::vector<float> s = Specials();
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(0.01 * i * (seed + 1)) * (50.0 + seed) - seed);
    for (std::size_t k = 0; k < s.size() && n > 0; ++k) v[(k * 997 + static_cast<std::size_t>(seed)) % v.size()] = s[k];
    return v;
}

std::vector<double> CurveDoubles(int n, int seed) {
    std::vector<double> v(static_cast<std::size_t>(n));
    const std::vector<double> s = SpecialDoubles();
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = std::cos(0.013 * i) * (10.0 + seed) + 0.001 * i;
    for (std::size_t k = 0; k < s.size() && n > 0; ++k) v[(k * 61 + static_cast<std::size_t>(seed)) % v.size()] = s[k];
    return v;
}

// ---- writers of the cases ------------------------------------------------------------

int RpcClass(const std::string& file, const std::vector<std::vector<float>>& channels, double dt,
             const std::vector<int>& indexes) {
    Velk::TmlUtil::RPC::RecordData r;
    r.time_step = dt;
    for (const auto& c : channels) r.values.emplace_back(c.begin(), c.end());
    r.measure_indexes.assign(indexes.begin(), indexes.end());
    return Velk::TmlUtil::RPC::Writer::WriteToFile(file.c_str(), r);
}

float* NewFloats(const std::vector<float>& v) {
    auto* p = static_cast<float*>(SM_alloc(std::max<std::size_t>(1, v.size()) * sizeof(float)));
    std::copy(v.begin(), v.end(), p);
    return p;
}

int RpcCApi(const std::string& file, const std::vector<std::vector<float>>& channels, float dt,
            const std::vector<int>& measures, const std::vector<int>& units) {
    RpcData d;
    const int n = static_cast<int>(channels.size());
    const int p = static_cast<int>(channels[0].size());
    d->channel_count = n;
    d->point_count = p;
    std::vector<float> x;
    for (int i = 0; i < p; ++i) x.push_back(static_cast<float>(i) * dt);
    d->x_values = NewFloats(x);
    d->y_values = static_cast<float**>(SM_alloc(static_cast<std::size_t>(n) * sizeof(float*)));
    d->measures = static_cast<int*>(SM_alloc(static_cast<std::size_t>(n) * sizeof(int)));
    d->units = static_cast<int*>(SM_alloc(static_cast<std::size_t>(n) * sizeof(int)));
    for (int c = 0; c < n; ++c) {
        d->y_values[c] = NewFloats(channels[static_cast<std::size_t>(c)]);
        d->measures[c] = measures[static_cast<std::size_t>(c)];
        d->units[c] = units[static_cast<std::size_t>(c)];
    }
    return TML_AFU_RPC_write_rpc_file(file.c_str(), d.get());
}

int DacClass(const std::string& file, const std::vector<float>& values, double rate, double start) {
    Velk::TmlUtil::DAC::RecordData r;
    r.abscissa_index = 1;
    r.ordinate_index = 4;
    r.sample_rate = rate;
    r.start_x = start;
    r.values.assign(values.begin(), values.end());
    return Velk::TmlUtil::DAC::Writer::WriteToFile(file.c_str(), r);
}

int DacCApi(const std::string& file, std::vector<double> y, double dx, int ordinate_unit) {
    std::vector<double> x(y.size());
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.5 + dx * static_cast<double>(i);
    TML_AFU_DAC_data_s d;
    TML_AFU_DAC_init_data(&d);
    d.function_type = 1;
    d.abscissa_measure = 4;
    d.abscissa_unit = 11;
    d.ordinate_measure = 8;
    d.ordinate_unit = ordinate_unit;
    d.point_count = static_cast<int>(y.size());
    d.x_values = x.data();
    d.y_values = y.data();
    return TML_AFU_DAC_write_dac_file(file.c_str(), &d);
}

int Mat(const std::string& file, int format, const std::vector<double>& x, std::vector<double> a,
        std::vector<double> b = {}) {
    double* columns[2] = {a.data(), b.data()};
    TML_AFU_MAT_data_s d;
    TML_AFU_MAT_init_data(&d);
    d.data_format = format;
    d.point_count = static_cast<int>(x.size());
    d.column_count = format == 0 ? 1 : 2;
    d.abscissa_values = const_cast<double*>(x.data());
    d.ordinate_columns = columns;
    return TML_AFU_MAT_write_mat_file(file.c_str(), &d);
}

std::vector<double> Ramp(int n, double step) {
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = step * i;
    return x;
}

std::vector<double> Phases(int n) {
    const double fixed[] = {0, 90, 180, 270, -90, 45, 360, 450, -180, 30.5, 1e-12, -720};
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i < 12 ? fixed[i] : 7.25 * i;
    return v;
}

struct Case {
    const char* name;  // file name of the written file and of the committed one
    int status;        // the writer's status; no file is left when it is not 0
    std::function<int(const std::string&)> write;
};

std::vector<Case> Cases() {
    return {
        {"rpc_class_specials.rsp", 0, [](const std::string& f) { return RpcClass(f, {Specials()}, 1.0 / 2048, {8}); }},
        {"rpc_class_one_point.rsp", 0, [](const std::string& f) { return RpcClass(f, {{-2.5f}}, 0.001, {0}); }},
        {"rpc_class_groups.rsp", 0,
         [](const std::string& f) {
             return RpcClass(f, {Curve(5000, 0), Curve(5000, 1), Curve(5000, 2)}, 1.0 / 512, {1, 8, 13});
         }},
        {"rpc_class_flat.rsp", 0,
         [](const std::string& f) {
             return RpcClass(f, {std::vector<float>(300, 0.0f), std::vector<float>(300, kNan),
                                 std::vector<float>(300, -0.0f), std::vector<float>(300, 1e-38f)},
                             0.0, {0, 1, 2, 3});
         }},
        {"rpc_class_empty.rsp", TML_ERR_NoOrdinateValuesForRpcFile,
         [](const std::string& f) { return RpcClass(f, {{}}, 0.001, {0}); }},
        {"rpc_capi_units.rsp", 0,
         [](const std::string& f) {
             return RpcCApi(f, {Curve(2100, 3), Curve(2100, 4)}, 1.0f / 1024, {8, 0}, {27, 0});
         }},
        {"rpc_capi_two_points.rsp", 0,
         [](const std::string& f) { return RpcCApi(f, {{1.0f, -1.0f}}, 0.25f, {0}, {0}); }},
        {"dac_class_specials.dac", 0, [](const std::string& f) { return DacClass(f, Specials(), 0.0, -3.5); }},
        {"dac_class_one_point.dac", 0, [](const std::string& f) { return DacClass(f, {42.0f}, 100.0, 0.0); }},
        {"dac_class_blocks.dac", 0, [](const std::string& f) { return DacClass(f, Curve(300, 5), 2048.0, 1.0); }},
        {"dac_class_full_blocks.dac", 0, [](const std::string& f) { return DacClass(f, Curve(256, 6), 64.0, 0.0); }},
        {"dac_class_empty.dac", TML_ERR_NoDataToWriteToDacFile,
         [](const std::string& f) { return DacClass(f, {}, 1.0, 0.0); }},
        {"dac_capi_specials.dac", 0, [](const std::string& f) { return DacCApi(f, SpecialDoubles(), 0.01, 24); }},
        {"dac_capi_units.dac", 0, [](const std::string& f) { return DacCApi(f, CurveDoubles(700, 1), 1e-3, 27); }},
        {"dac_capi_one_point.dac", TML_ERR_PointCountLessThan2,
         [](const std::string& f) { return DacCApi(f, {1.0}, 1.0, 24); }},
        {"mat_real_specials.mat", 0,
         [](const std::string& f) { return Mat(f, 0, Ramp(17, 0.5), SpecialDoubles()); }},
        {"mat_real_chunks.mat", 0, [](const std::string& f) { return Mat(f, 0, Ramp(4100, 1e-3), CurveDoubles(4100, 2)); }},
        {"mat_complex.mat", 0,
         [](const std::string& f) { return Mat(f, 1, Ramp(17, 2.0), SpecialDoubles(), CurveDoubles(17, 3)); }},
        {"mat_magnitude_phase.mat", 0,
         [](const std::string& f) { return Mat(f, 2, Ramp(300, 0.1), CurveDoubles(300, 4), Phases(300)); }},
        {"mat_one_point.mat", 0, [](const std::string& f) { return Mat(f, 0, {-0.0}, {-2.0}); }},
        {"mat_empty.mat", TML_ERR_FailToWriteDataToMatFile, [](const std::string& f) { return Mat(f, 0, {}, {}); }},
    };
}

class BinaryWriterBytes : public ::testing::Test {
protected:
    void SetUp() override { plova::testing::SetClockTime("05-Mar-2025 06:07:08"); }
    void TearDown() override { plova::testing::SetClockTime(""); }
};

TEST_F(BinaryWriterBytes, FilesMatchTheCommittedBytes) {
    const char* out = std::getenv("TML_WRITE_EXPECTED");
    testsupport::TempDir dir("binary-writers");
    int compared = 0;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::string file = out && *out ? std::string(out) + "/" + c.name : dir / c.name;
        EXPECT_EQ(c.write(file), c.status);
        if (c.status != 0) {
            EXPECT_FALSE(std::filesystem::exists(file));
            continue;
        }
        if (out && *out) continue;
        const std::string expected = TestData("binary_writers/" + std::string(c.name));
        ASSERT_TRUE(std::filesystem::exists(expected)) << expected;
        const std::string want = ReadBytes(expected), got = ReadBytes(file);
        EXPECT_EQ(got.size(), want.size());
        std::size_t first = 0;
        while (first < got.size() && first < want.size() && got[first] == want[first]) ++first;
        EXPECT_TRUE(got == want) << "first differing byte at " << first;
        ++compared;
    }
    if (!(out && *out)) {
        EXPECT_EQ(compared, 17);
    }
}

}  // namespace
