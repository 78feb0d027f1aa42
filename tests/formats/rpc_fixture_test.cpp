// An RPC III file that another tool wrote (tests/data/fixtures/rpc3/test1.rsp):
// every channel's values agree with the statistics that the tool kept in the
// file's own keywords NCODE_STAT1_CHAN_n (maximum, minimum, mean, standard
// deviation with n - 1, RMS) and NCODE_STAT2_CHAN_n (1-based indexes of the
// maximum and the minimum), to within the 16-bit quantisation. The keywords
// are read here from the bytes.
#include <gtest/gtest.h>

#include <sstream>

#include "dac_rpc_test_support.h"
#include "tmlutil/tml_error_codes.h"

using namespace dac_rpc_test;

namespace {

std::vector<double> Numbers(const std::string& text) {
    std::vector<double> v;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) v.push_back(std::stod(item));
    return v;
}

}  // namespace

TEST(RpcFixture, Test1ChannelsMatchTheirOwnStatistics) {
    const std::string file = Fixture("rpc3/test1.rsp");
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    std::map<std::string, std::string> keys = RpcKeywords(ReadBytes(file));
    ASSERT_EQ(keys["CHANNELS"], "5");

    RpcData d;
    ASSERT_EQ(TML_AFU_RPC_read_rpc_file(file.c_str(), d.get()), 0);
    ASSERT_EQ(d->channel_count, 5);
    ASSERT_EQ(d->point_count, std::stoi(keys["FRAMES"]) * std::stoi(keys["PTS_PER_FRAME"]));
    ASSERT_EQ(d->point_count, 2048);
    EXPECT_EQ(d->x_values[0], 0.0f);
    EXPECT_EQ(d->x_values[100], static_cast<float>(100 * 0.004));
    EXPECT_STREQ(d->default_description, "");
    EXPECT_EQ(d->map_numbers, nullptr);

    for (int c = 0; c < 5; ++c) {
        const std::string k = std::to_string(c + 1);
        SCOPED_TRACE("channel " + k);
        std::vector<double> stat = Numbers(keys["NCODE_STAT1_CHAN_" + k]);
        std::vector<double> where = Numbers(keys["NCODE_STAT2_CHAN_" + k]);
        ASSERT_EQ(stat.size(), 5u);
        ASSERT_GE(where.size(), 2u);
        const float* y = d->y_values[c];
        const int n = d->point_count;
        double sum = 0, sum2 = 0;
        int imax = 0, imin = 0;
        for (int i = 0; i < n; ++i) {
            sum += y[i];
            sum2 += static_cast<double>(y[i]) * y[i];
            if (y[i] > y[imax]) imax = i;
            if (y[i] < y[imin]) imin = i;
        }
        const double mean = sum / n;
        const double deviation = std::sqrt((sum2 - n * mean * mean) / (n - 1));
        const double rms = std::sqrt(sum2 / n);
        // The tool took its statistics of the values before they became
        // integers (its largest values lie one step above the largest
        // integer, 32767) and printed them with eight digits: they agree to
        // within one integer step (the scale) and the printing.
        const double step = std::stod(keys["SCALE.CHAN_" + k]);
        auto close = [step](double a, double b) { return std::fabs(a - b) <= step + 1e-7 * std::fabs(b); };
        EXPECT_PRED2(close, y[imax], stat[0]);
        EXPECT_PRED2(close, y[imin], stat[1]);
        EXPECT_PRED2(close, mean, stat[2]);
        EXPECT_PRED2(close, deviation, stat[3]);
        EXPECT_PRED2(close, rms, stat[4]);
        EXPECT_EQ(imax + 1, static_cast<int>(where[0]));
        EXPECT_EQ(imin + 1, static_cast<int>(where[1]));
        EXPECT_EQ(std::string(d->descriptions[c]), keys["DESC.CHAN_" + k]);
        EXPECT_EQ(std::string(d->units_texts[c]), keys["UNITS.CHAN_" + k]);
        // No coordinates in the file: the node is the channel's position.
        EXPECT_EQ(d->node_ids[c], c);
        EXPECT_STREQ(d->directions[c], "");
    }
    // Units texts without a system prefix go to the data manager, which
    // knows these spellings; the values stay as they are.
    EXPECT_EQ(d->measures[0], 2);   // N: Force
    EXPECT_EQ(d->units[0], 5);      // ForceN
    EXPECT_EQ(d->measures[1], 8);   // m/s^2: Acceleration
    EXPECT_EQ(d->units[1], 24);     // AccelerationM
    EXPECT_EQ(d->measures[4], 1);   // mm: Displacement
    EXPECT_EQ(d->units[4], 2);      // DisplacementMm
}
