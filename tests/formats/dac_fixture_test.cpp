// DAC files that another tool wrote (tests/data/fixtures/dac, big-endian), read
// against their own headers and against an independent decode of their bytes
// (tests/data/dac/decode_dac.py).
#include <gtest/gtest.h>

#include <sstream>

#include "dac_rpc_test_support.h"
#include "tmlutil/fileinterface/ind/tml_dac_file.h"
#include "tmlutil/tml_error_codes.h"

using namespace dac_rpc_test;

namespace {

struct Decoded {
    std::map<std::string, std::string> fields;
    std::vector<float> values;
};

Decoded Decode(const std::string& file) {
    Decoded d;
    std::istringstream in(Run(std::string(kPython) + " " + TestData("dac/decode_dac.py") + " '" + file + "'"));
    std::string line;
    while (std::getline(in, line)) {
        std::size_t space = line.find(' ');
        std::string key = line.substr(0, space), value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "value")
            d.values.push_back(std::strtof(value.c_str(), nullptr));
        else
            d.fields[key] = value;
    }
    return d;
}

class DacFixture : public ::testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(DacFixture, ReadsAsTheBytesDecode) {
    if (!HavePython()) GTEST_SKIP() << kPython << " is not installed";
    const std::string file = Fixture(std::string("dac/") + GetParam());
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    Decoded ref = Decode(file);
    ASSERT_EQ(ref.fields["order"], "big");
    const int count = std::stoi(ref.fields["count"]);
    ASSERT_EQ(count, 4001);
    ASSERT_EQ(ref.values.size(), 4001u);

    DacData d;
    ASSERT_EQ(TML_AFU_DAC_read_dac_file(file.c_str(), d.get()), 0);
    EXPECT_EQ(d->function_type, 1);
    ASSERT_EQ(d->point_count, count);
    // "Time" on the abscissa; the ordinate's short name names no measure.
    EXPECT_EQ(d->abscissa_measure, 4);
    EXPECT_EQ(d->abscissa_unit, 11);
    EXPECT_EQ(d->ordinate_measure, 0);
    EXPECT_EQ(d->ordinate_unit, 0);
    const double rate = std::stod(ref.fields["rate"]);
    ASSERT_EQ(rate, 800.0);
    const double start = std::stod(ref.fields["start"]);
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(d->x_values[i], start + i * (1.0 / rate)) << i;
        ASSERT_EQ(d->y_values[i], static_cast<double>(ref.values[static_cast<std::size_t>(i)])) << i;
    }
    EXPECT_DOUBLE_EQ(d->x_values[1] - d->x_values[0], 0.00125);

    // The labels through the file object.
    DacFile* f = TML_DAC_create_file();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(TML_DAC_open_file(f, file.c_str(), "rb"), 0);
    char name[DacFile::kNameSize];
    ASSERT_EQ(TML_DAC_ask_ordinate_short_name(f, name), 0);
    EXPECT_EQ(std::string(name), ref.fields["ordinate_short"]);
    ASSERT_EQ(TML_DAC_ask_abscissa_short_name(f, name), 0);
    EXPECT_STREQ(name, "Time");
    ASSERT_EQ(TML_DAC_ask_ordinate_long_name(f, name), 0);
    EXPECT_STREQ(name, "N");
    ASSERT_EQ(TML_DAC_ask_abscissa_long_name(f, name), 0);
    EXPECT_STREQ(name, "seconds");
    int n = 0;
    ASSERT_EQ(TML_DAC_ask_point_count(f, &n), 0);
    EXPECT_EQ(n, 4001);
    double r = 0;
    ASSERT_EQ(TML_DAC_ask_sample_rate(f, &r), 0);
    EXPECT_EQ(r, 800.0);
    EXPECT_EQ(TML_DAC_close_file(f), 0);
}

INSTANTIATE_TEST_SUITE_P(Kerb, DacFixture, ::testing::Values("kerb_lhfx.dac", "kerb_lhfy.dac", "kerb_lhfz.dac"));

// The statistics the other tool put in the header agree with the samples
// (maximum and minimum exactly, with their indexes; mean, deviation with
// n - 1, RMS to float precision).
TEST(DacFixtureHeader, StatisticsWordsMatchTheSamples) {
    if (!HavePython()) GTEST_SKIP() << kPython << " is not installed";
    for (const char* name : {"kerb_lhfx.dac", "kerb_lhfy.dac", "kerb_lhfz.dac"}) {
        const std::string file = Fixture(std::string("dac/") + name);
        DacFile* f = TML_DAC_create_file();
        ASSERT_EQ(TML_DAC_open_file(f, file.c_str(), "rb"), 0) << name;
        ASSERT_TRUE(f->HasStatistics());
        DacData d;
        ASSERT_EQ(TML_AFU_DAC_read_dac_file(file.c_str(), d.get()), 0);
        double sum = 0, sum2 = 0;
        int imax = 0, imin = 0;
        for (int i = 0; i < d->point_count; ++i) {
            const double v = d->y_values[i];
            sum += v;
            sum2 += v * v;
            if (v > d->y_values[imax]) imax = i;
            if (v < d->y_values[imin]) imin = i;
        }
        const double n = d->point_count, mean = sum / n;
        const std::string h(reinterpret_cast<const char*>(f->HeaderImage()), 512);
        auto be = [&](int at) {
            std::uint32_t u = (std::uint32_t(static_cast<unsigned char>(h[at])) << 24) |
                              (std::uint32_t(static_cast<unsigned char>(h[at + 1])) << 16) |
                              (std::uint32_t(static_cast<unsigned char>(h[at + 2])) << 8) |
                              std::uint32_t(static_cast<unsigned char>(h[at + 3]));
            float x;
            std::memcpy(&x, &u, 4);
            return static_cast<double>(x);
        };
        EXPECT_EQ(be(32), d->y_values[imax]) << name;
        EXPECT_EQ(be(36), d->y_values[imin]) << name;
        EXPECT_EQ(f->MaximumIndex(), imax + 1) << name;
        EXPECT_EQ(f->MinimumIndex(), imin + 1) << name;
        EXPECT_NEAR(be(16), mean, 1e-5 * std::fabs(mean)) << name;
        EXPECT_NEAR(be(20), std::sqrt((sum2 - n * mean * mean) / (n - 1)), 1e-5 * be(20)) << name;
        EXPECT_NEAR(be(68), std::sqrt(sum2 / n), 1e-5 * be(68)) << name;
        TML_DAC_close_file(f);
    }
}
