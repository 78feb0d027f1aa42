// DAC files: the header, sample and extra-detail layout of written files
// (decoded here from the bytes), round trips, the statistics, the file
// object's checks, and the reader on files put together byte by byte from
// the layout (tests/data/dac/make_dac_fixtures.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "dac_rpc_test_support.h"
#include "tmlutil/fileinterface/ind/tml_dac_file.h"
#include "tmlutil/tml_error_codes.h"

using namespace dac_rpc_test;
using Velk::TmlUtil::DAC::RecordData;
using Velk::TmlUtil::DAC::Writer;

namespace {

std::string Data(const std::string& name) { return TestData("dac/" + name); }

// Sample i of the crafted files.
float Crafted(int i) { return static_cast<float>(100 * std::sin(0.1 * i) + i); }

double* NewDoubles(const std::vector<double>& v) {
    auto* p = static_cast<double*>(SM_alloc(v.size() * sizeof(double)));
    std::copy(v.begin(), v.end(), p);
    return p;
}

void Fill(TML_AFU_DAC_data_s* d, const std::vector<double>& x, const std::vector<double>& y, int xm, int xu, int ym,
          int yu) {
    d->function_type = 1;
    d->abscissa_measure = xm;
    d->abscissa_unit = xu;
    d->ordinate_measure = ym;
    d->ordinate_unit = yu;
    d->point_count = static_cast<int>(x.size());
    d->x_values = NewDoubles(x);
    d->y_values = NewDoubles(y);
}

RecordData Record(int n, int x_index = 1, int y_index = 4, double rate = 50.0, double start = 0.25) {
    RecordData r;
    r.abscissa_index = x_index;
    r.ordinate_index = y_index;
    r.sample_rate = rate;
    r.start_x = start;
    for (int i = 0; i < n; ++i) r.values.push_back(static_cast<float>(std::cos(0.05 * i) * 10 - i * 0.01));
    return r;
}

std::string Text(const std::string& b, std::size_t at, std::size_t n) { return b.substr(at, n); }

struct Handle {
    DacFile* f = TML_DAC_create_file();
    ~Handle() {
        if (f) TML_DAC_close_file(f);
    }
    int Close() {
        int s = TML_DAC_close_file(f);
        f = nullptr;
        return s;
    }
};

}  // namespace

TEST(DacText, PackingAndUnpacking) {
    unsigned char w[8];
    TML_DAC_pack_text_words(w, 4, "AB");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(w), 8), "AB      ");
    TML_DAC_pack_text_words(w, 4, "ABCDEFGHIJ");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(w), 8), "ABCDEFGH");
    char out[9];
    EXPECT_EQ(TML_DAC_unpack_text_words(w, 4, out), 8);
    EXPECT_STREQ(out, "ABCDEFGH");
    const unsigned char with_nul[8] = {'A', 'B', 0, 'x', 'y', ' ', ' ', ' '};
    EXPECT_EQ(TML_DAC_unpack_text_words(with_nul, 4, out), 2);
    EXPECT_STREQ(out, "AB");
    const unsigned char blanks[8] = {' ', 'A', ' ', 'B', ' ', ' ', ' ', ' '};
    EXPECT_EQ(TML_DAC_unpack_text_words(blanks, 4, out), 4);
    EXPECT_STREQ(out, " A B");
    TML_DAC_pack_text_words(w, 4, "");
    EXPECT_EQ(TML_DAC_unpack_text_words(w, 4, out), 0);
    EXPECT_STREQ(out, "");
}

TEST(DacStatistics, ExtremesMeanDeviationAndRms) {
    DacStatistics s;
    s.Reset();
    const float v[3] = {1, -3, 3};
    s.Add(v, 3);
    unsigned n, imax, imin, imag;
    double mx, mn, mean, dev, rms;
    s.Compute(&n, &mx, &mn, &mean, &dev, &rms, &imax, &imin, &imag);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(mx, 3);
    EXPECT_EQ(imax, 3u);
    EXPECT_EQ(mn, -3);
    EXPECT_EQ(imin, 2u);
    EXPECT_EQ(imag, 2u);  // equal magnitudes: the smaller index
    EXPECT_DOUBLE_EQ(mean, 1.0 / 3);
    EXPECT_DOUBLE_EQ(dev, std::sqrt(168.0 / 18.0));  // with n - 1
    EXPECT_DOUBLE_EQ(rms, std::sqrt(19.0 / 3));

    s.Reset();
    const float one = -2;
    s.Add(&one, 1);
    s.Compute(&n, &mx, &mn, &mean, &dev, &rms, &imax, &imin, &imag);
    EXPECT_EQ(dev, 0);
    EXPECT_EQ(rms, 2);
    EXPECT_EQ(imax, 1u);
    EXPECT_EQ(imin, 1u);

    s.Reset();
    s.Compute(&n, &mx, &mn, &mean, &dev, &rms, &imax, &imin, &imag);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(rms, 0);
    EXPECT_EQ(imag, 0u);
}

// The statistics follow the samples one by one: the sums in order, the
// largest and smallest the first sample above (below) all before it, NaNs
// never; the same whatever pieces the samples come in. Checked against that
// rule written out, on mixes of both zeros, infinities, NaNs, repeats and
// values beyond the starting bounds.
TEST(DacStatistics, AddEqualsTheSampleBySampleRule) {
    struct Rule {
        double sum = 0, squares = 0;
        float maximum = -1e37f, minimum = 1e37f;
        unsigned maximum_position = 0, minimum_position = 0, count = 0;
        void Add(float v) {
            ++count;
            sum += v;
            squares += static_cast<double>(v) * v;
            if (v > maximum) maximum = v, maximum_position = count;
            if (v < minimum) minimum = v, minimum_position = count;
        }
    };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::vector<float>> cases = {
        {-0.0f, 0.0f, -0.0f, 0.0f},
        {0.0f, -0.0f},
        {nan, nan},
        {nan, -2e37f, 2e37f, nan, -3e37f},
        {-inf, 1, inf, inf, -inf},
        {5, 5, 5, -5, -5},
        {-1e38f, -2e38f},
        {1e38f, 2e38f},
    };
    std::vector<std::vector<float>> all = cases;
    std::vector<float> mixed;
    for (int i = 0; i < 5000; ++i)
        mixed.push_back(i % 97 == 0 ? nan : static_cast<float>(std::sin(0.37 * i) * std::pow(10.0, i % 9 - 4)));
    all.push_back(mixed);
    for (const auto& v : all) {
        for (int piece : {1, 3, 1024, 1 << 20}) {
            SCOPED_TRACE(::testing::Message() << v.size() << " samples in pieces of " << piece);
            Rule rule;
            for (float x : v) rule.Add(x);
            DacStatistics s;
            s.Reset();
            for (std::size_t at = 0; at < v.size(); at += static_cast<std::size_t>(piece))
                s.Add(v.data() + at, static_cast<int>(std::min<std::size_t>(piece, v.size() - at)));
            EXPECT_EQ(s.count, rule.count);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(s.sum), std::bit_cast<std::uint64_t>(rule.sum));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(s.sum_of_squares), std::bit_cast<std::uint64_t>(rule.squares));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(s.maximum), std::bit_cast<std::uint32_t>(rule.maximum));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(s.minimum), std::bit_cast<std::uint32_t>(rule.minimum));
            EXPECT_EQ(s.maximum_position, rule.maximum_position);
            EXPECT_EQ(s.minimum_position, rule.minimum_position);
        }
    }
}

TEST(DacWriter, HeaderSamplesAndPadding) {
    ScratchDir dir;
    for (int n : {128, 129, 1}) {
        SCOPED_TRACE(n);
        const std::string path = dir.File("w.dac");
        RecordData r = Record(n);
        ASSERT_EQ(Writer::WriteToFile(path.c_str(), r), 0);
        const std::string b = ReadBytes(path);
        const std::size_t blocks = 1 + (static_cast<std::size_t>(n) + 127) / 128;
        ASSERT_EQ(b.size(), blocks * 512);
        EXPECT_EQ(U16(b, 128), 1);
        EXPECT_EQ(U16(b, 130), 3);
        EXPECT_EQ(U16(b, 134), 0xFFFE);
        EXPECT_EQ(U16(b, 148), 0xFFFE);
        EXPECT_EQ(U16(b, 176), 0);
        EXPECT_EQ(U16(b, 180), 1);
        EXPECT_EQ(U16(b, 190), 2);
        EXPECT_EQ(F32(b, 64), 0.0f);
        EXPECT_EQ(U32(b, 124), static_cast<std::uint32_t>(n));
        EXPECT_EQ(F32(b, 0), static_cast<float>(n));
        EXPECT_EQ(F32(b, 4), 50.0f);
        EXPECT_EQ(F32(b, 8), 0.25f);
        EXPECT_EQ(F32(b, 12), 0.02f);
        EXPECT_EQ(Text(b, 356, 24), "Acceleration            ");
        EXPECT_EQ(Text(b, 380, 24), "Time                    ");
        EXPECT_EQ(Text(b, 432, 16) + Text(b, 136, 12), "Acceleration (m/s^2)        ");
        EXPECT_EQ(Text(b, 448, 16) + Text(b, 150, 12), "Time (seconds)              ");
        // Samples in order, then zeros to the end of the block.
        double sum = 0, sum2 = 0;
        int imax = 0, imin = 0;
        for (int i = 0; i < n; ++i) {
            const float v = r.values[static_cast<std::size_t>(i)];
            ASSERT_EQ(F32(b, 512 + 4 * static_cast<std::size_t>(i)), v);
            sum += v;
            sum2 += static_cast<double>(v) * v;
            if (v > r.values[static_cast<std::size_t>(imax)]) imax = i;
            if (v < r.values[static_cast<std::size_t>(imin)]) imin = i;
        }
        for (std::size_t at = 512 + 4 * static_cast<std::size_t>(n); at < b.size(); ++at) ASSERT_EQ(b[at], '\0');
        // Statistics words.
        const double mean = sum / n;
        EXPECT_FLOAT_EQ(F32(b, 16), static_cast<float>(mean));
        EXPECT_FLOAT_EQ(F32(b, 20), n > 1 ? static_cast<float>(std::sqrt((sum2 - n * mean * mean) / (n - 1))) : 0.0f);
        EXPECT_FLOAT_EQ(F32(b, 68), static_cast<float>(std::sqrt(sum2 / n)));
        EXPECT_EQ(F32(b, 32), r.values[static_cast<std::size_t>(imax)]);
        EXPECT_EQ(F32(b, 36), r.values[static_cast<std::size_t>(imin)]);
        EXPECT_EQ(U32(b, 112), static_cast<std::uint32_t>(imax + 1));
        EXPECT_EQ(U32(b, 116), static_cast<std::uint32_t>(imin + 1));
        EXPECT_EQ(F32(b, 500), static_cast<float>(imax + 1));
        EXPECT_EQ(F32(b, 504), static_cast<float>(imin + 1));
        EXPECT_EQ(U32(b, 120), std::fabs(r.values[static_cast<std::size_t>(imax)]) >
                                       std::fabs(r.values[static_cast<std::size_t>(imin)])
                                   ? static_cast<std::uint32_t>(imax + 1)
                                   : static_cast<std::uint32_t>(imin + 1));

        // And back through the C API.
        DacData d;
        ASSERT_EQ(TML_AFU_DAC_read_dac_file(path.c_str(), d.get()), 0);
        ASSERT_EQ(d->point_count, n);
        EXPECT_EQ(d->abscissa_measure, 4);
        EXPECT_EQ(d->abscissa_unit, 11);
        EXPECT_EQ(d->ordinate_measure, 8);
        EXPECT_EQ(d->ordinate_unit, 24);
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(d->y_values[i], static_cast<double>(r.values[static_cast<std::size_t>(i)]));
            ASSERT_EQ(d->x_values[i], 0.25 + i * (1.0 / 50.0));
        }
    }
}

TEST(DacWriter, EveryMeasureRowRoundTrips) {
    ScratchDir dir;
    const std::string path = dir.File("rows.dac");
    for (int row = 0; row < TML_DAC_MEASURE_COUNT; ++row) {
        RecordData r = Record(3, row, row);
        ASSERT_EQ(Writer::WriteToFile(path.c_str(), r), 0) << row;
        DacData d;
        ASSERT_EQ(TML_AFU_DAC_read_dac_file(path.c_str(), d.get()), 0) << row;
        int measure = 0, unit = 0;
        TML_DAC_ask_measure_and_unit(row, &measure, &unit);
        EXPECT_EQ(d->abscissa_measure, measure) << row;
        EXPECT_EQ(d->ordinate_unit, unit) << row;
    }
}

TEST(DacWriter, RefusalsOfTheWriterClass) {
    ScratchDir dir;
    const std::string path = dir.File("r.dac");
    EXPECT_EQ(Writer::WriteToFile(nullptr, Record(3)), TML_ERR_NullValue);
    EXPECT_EQ(Writer::WriteToFile("", Record(3)), TML_ERR_NullValue);
    EXPECT_EQ(Writer::WriteToFile(dir.File("r.rsp").c_str(), Record(3)), TML_ERR_NotDacFile);
    EXPECT_EQ(Writer::WriteToFile(path.c_str(), Record(3, 14, 0)), TML_ERR_InvalidInputForDac);
    EXPECT_EQ(Writer::WriteToFile(path.c_str(), Record(3, 0, -1)), TML_ERR_InvalidInputForDac);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(Writer::WriteToFile(path.c_str(), Record(3, 1, 1, -1.0)), TML_ERR_NegativeSampleRate);
    EXPECT_EQ(Writer::WriteToFile(path.c_str(), Record(3, 1, 1, std::nan(""))), TML_ERR_NegativeSampleRate);
    EXPECT_EQ(Writer::WriteToFile(path.c_str(), Record(0)), TML_ERR_NoDataToWriteToDacFile);
    EXPECT_EQ(Writer::WriteToFile(dir.File("no/such/dir.dac").c_str(), Record(3)), TML_ERR_FailToOpenDacFile);

    // A rate of 0: an infinite inverse; read back, the abscissa counts 0, 1, 2
    // from the start.
    ASSERT_EQ(Writer::WriteToFile(path.c_str(), Record(4, 1, 1, 0.0, 2.0)), 0);
    const std::string b = ReadBytes(path);
    EXPECT_EQ(F32(b, 4), 0.0f);
    EXPECT_EQ(F32(b, 12), std::numeric_limits<float>::infinity());
    DacData d;
    ASSERT_EQ(TML_AFU_DAC_read_dac_file(path.c_str(), d.get()), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d->x_values[i], 2.0 + i);
}

TEST(DacCApi, ConvertsToSiAndTakesTheStepWithTheScaleOnly) {
    ScratchDir dir;
    const std::string path = dir.File("c.dac");
    // Abscissa in degrees Fahrenheit from 32 by 18: the start is 0 degC, the
    // step 10 degC (a difference has no offset). Ordinate in mm, written in m.
    std::vector<double> x, y;
    for (int i = 0; i < 300; ++i) {
        x.push_back(32 + 18.0 * i);
        y.push_back(1000.0 * std::sin(0.02 * i));
    }
    DacData d;
    Fill(d.get(), x, y, 3, 9, 1, 2);
    ASSERT_EQ(TML_AFU_DAC_write_dac_file(path.c_str(), d.get()), 0);
    // The factor is a float.
    for (int i = 0; i < 300; ++i)
        EXPECT_DOUBLE_EQ(d->y_values[i], static_cast<double>(0.001f) * y[static_cast<std::size_t>(i)]) << i;
    const std::string b = ReadBytes(path);
    EXPECT_NEAR(F32(b, 8), 0.0, 1e-5);
    EXPECT_NEAR(F32(b, 4), 0.1, 1e-7);
    EXPECT_EQ(Text(b, 380, 24), "General                 ");
    EXPECT_EQ(Text(b, 356, 24), "Displacement            ");
    DacData back;
    ASSERT_EQ(TML_AFU_DAC_read_dac_file(path.c_str(), back.get()), 0);
    EXPECT_EQ(back->ordinate_measure, 1);
    EXPECT_EQ(back->ordinate_unit, 1);
    EXPECT_EQ(back->abscissa_measure, 0);
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(back->y_values[i], static_cast<double>(static_cast<float>(d->y_values[i])));
        EXPECT_NEAR(back->x_values[i], 10.0 * i, 1e-4 * (1 + i));
    }

    // Minutes to seconds: 1 min by 0.5 min is 60 s by 30 s.
    DacData m;
    Fill(m.get(), {1.0, 1.5, 2.0}, {1, 2, 3}, 4, 12, 0, 0);
    ASSERT_EQ(TML_AFU_DAC_write_dac_file(path.c_str(), m.get()), 0);
    DacData mb;
    ASSERT_EQ(TML_AFU_DAC_read_dac_file(path.c_str(), mb.get()), 0);
    EXPECT_EQ(mb->abscissa_measure, 4);
    EXPECT_FLOAT_EQ(static_cast<float>(mb->x_values[0]), 60.0f);
    EXPECT_NEAR(mb->x_values[2] - mb->x_values[1], 30.0, 1e-4);
}

TEST(DacCApi, Refusals) {
    ScratchDir dir;
    const std::string path = dir.File("c.dac");
    DacData empty;
    EXPECT_EQ(TML_AFU_DAC_write_dac_file(nullptr, empty.get()), TML_ERR_NullValue);
    EXPECT_EQ(TML_AFU_DAC_write_dac_file(path.c_str(), nullptr), TML_ERR_NullValue);
    EXPECT_EQ(TML_AFU_DAC_write_dac_file(dir.File("c.mat").c_str(), empty.get()), TML_ERR_NotDacFile);
    EXPECT_EQ(TML_AFU_DAC_write_dac_file(path.c_str(), empty.get()), TML_ERR_NullValue);  // no arrays
    DacData one;
    Fill(one.get(), {0.0}, {1.0}, 4, 11, 0, 0);
    EXPECT_EQ(TML_AFU_DAC_write_dac_file(path.c_str(), one.get()), TML_ERR_PointCountLessThan2);
    EXPECT_FALSE(std::filesystem::exists(path));

    // Equal first abscissas: a rate of 0 and an infinite inverse.
    DacData flat;
    Fill(flat.get(), {1.0, 1.0, 2.0}, {1, 2, 3}, 4, 11, 0, 0);
    ASSERT_EQ(TML_AFU_DAC_write_dac_file(path.c_str(), flat.get()), 0);
    std::string b = ReadBytes(path);
    EXPECT_EQ(F32(b, 4), 0.0f);
    EXPECT_EQ(F32(b, 12), std::numeric_limits<float>::infinity());

    // A decreasing abscissa: refused, and the previous file stays as it was.
    DacData down;
    Fill(down.get(), {2.0, 1.0}, {1, 2}, 4, 11, 0, 0);
    EXPECT_EQ(TML_AFU_DAC_write_dac_file(path.c_str(), down.get()), TML_ERR_NegativeSampleRate);
    EXPECT_EQ(ReadBytes(path), b);

    DacData r;
    EXPECT_EQ(TML_AFU_DAC_read_dac_file(nullptr, r.get()), TML_ERR_NullValue);
    EXPECT_EQ(TML_AFU_DAC_read_dac_file(path.c_str(), nullptr), TML_ERR_NullValue);
    EXPECT_EQ(TML_AFU_DAC_read_dac_file(dir.File("none.dac").c_str(), r.get()), TML_ERR_DacFileNotExist);
    WriteBytes(dir.File("x.csv"), "1,2\n");
    EXPECT_EQ(TML_AFU_DAC_read_dac_file(dir.File("x.csv").c_str(), r.get()), TML_ERR_NotDacFile);
}

TEST(DacExtraDetails, GroupsIndexBlocksAndSlots) {
    ScratchDir dir;
    for (int pairs : {48, 49}) {
        SCOPED_TRACE(pairs);
        const std::string path = dir.File("x.dac");
        {
            Handle h;
            ASSERT_EQ(TML_DAC_open_file(h.f, path.c_str(), "wb"), 0);
            std::vector<float> v(129, 1.5f);
            ASSERT_EQ(TML_DAC_write_samples(h.f, 129, v.data()), 0);
            EXPECT_EQ(h.f->AddExtraDetail("", "x"), TML_ERR_InvalidInputForDac);
            EXPECT_EQ(h.f->AddExtraDetail("K", ""), TML_ERR_InvalidInputForDac);
            ASSERT_EQ(h.f->AddExtraDetail("abcdefghi", std::string(130, 'v').c_str()), 0);
            for (int p = 1; p < pairs; ++p)
                ASSERT_EQ(h.f->AddExtraDetail(("k" + std::to_string(p)).c_str(), ("value " + std::to_string(p)).c_str()), 0);
            ASSERT_EQ(h.Close(), 0);
        }
        const std::string b = ReadBytes(path);
        const int blocks = pairs == 48 ? 13 : 15;
        EXPECT_EQ(F32(b, 64), static_cast<float>(blocks));
        // 129 samples: the details begin at block 4.
        ASSERT_EQ(b.size(), static_cast<std::size_t>(3 + blocks) * 512);
        const std::size_t index = 3 * 512;
        EXPECT_EQ(Text(b, index, 8), "ABCDEFGH");
        EXPECT_EQ(U16(b, index + 8), 1);
        EXPECT_EQ(Text(b, index + 10, 8), "K1      ");
        EXPECT_EQ(U16(b, index + 18), 2);
        EXPECT_EQ(U16(b, index + 2 * 252), 0xFFFF);
        EXPECT_EQ(U16(b, index + 2 * 250), pairs == 49 ? 17 : 0);
        EXPECT_EQ(U16(b, index + 2 * 251), 0);
        // The first value block: slot 0 is the key and the value (cut to 120).
        EXPECT_EQ(Text(b, 4 * 512, 8), "ABCDEFGH");
        EXPECT_EQ(Text(b, 4 * 512 + 8, 120), std::string(120, 'v'));
        EXPECT_EQ(Text(b, 4 * 512 + 128, 8), "K1      ");
        if (pairs == 49) {
            const std::size_t second = 16 * 512;
            EXPECT_EQ(Text(b, second, 8), "K48     ");
            EXPECT_EQ(U16(b, second + 8), 53);
            EXPECT_EQ(Text(b, second + 10, 8), "        ");
            EXPECT_EQ(U16(b, second + 18), 0);
            // The last value block is blank after its only slot.
            EXPECT_EQ(Text(b, 17 * 512 + 128, 384), std::string(384, ' '));
        }

        Handle r;
        ASSERT_EQ(TML_DAC_open_file(r.f, path.c_str(), "rb"), 0);
        ASSERT_EQ(r.f->ExtraDetailCount(), pairs);
        EXPECT_EQ(r.f->GetExtraDetailBlockCount(), blocks);
        EXPECT_STREQ(r.f->ExtraDetailKey(0), "ABCDEFGH");
        EXPECT_EQ(std::string(r.f->ExtraDetailValue(0)), std::string(120, 'v'));
        EXPECT_STREQ(r.f->ExtraDetailKey(pairs - 1), ("K" + std::to_string(pairs - 1)).c_str());
        EXPECT_STREQ(r.f->ExtraDetailValue(pairs - 1), ("value " + std::to_string(pairs - 1)).c_str());
    }
}

TEST(DacFileObject, HandleChecksAndReadRanges) {
    // A null handle.
    char name[DacFile::kNameSize];
    int n = 0;
    double x = 0;
    float buffer[4];
    EXPECT_EQ(TML_DAC_open_file(nullptr, "a.dac", "rb"), TML_ERR_InvalidHandleForDac);
    EXPECT_EQ(TML_DAC_close_file(nullptr), TML_ERR_InvalidHandleForDac);
    EXPECT_EQ(TML_DAC_read_samples(nullptr, 1, buffer, &n), TML_ERR_InvalidHandleForDac);
    EXPECT_EQ(TML_DAC_set_read_range(nullptr, 1, 2), TML_ERR_InvalidHandleForDac);
    EXPECT_EQ(TML_DAC_write_samples(nullptr, 1, buffer), TML_ERR_InvalidHandleForDac);
    EXPECT_EQ(TML_DAC_ask_point_count(nullptr, &n), TML_ERR_InvalidHandleForDac);
    EXPECT_EQ(TML_DAC_ask_sample_rate(nullptr, &x), TML_ERR_InvalidHandleForDac);
    EXPECT_EQ(TML_DAC_ask_start_x(nullptr, &x), TML_ERR_InvalidHandleForDac);
    EXPECT_EQ(TML_DAC_ask_abscissa_short_name(nullptr, name), TML_ERR_InvalidHandleForDac);
    EXPECT_EQ(TML_DAC_ask_ordinate_long_name(nullptr, name), TML_ERR_InvalidHandleForDac);
    EXPECT_EQ(TML_DAC_set_sample_rate(nullptr, 1), TML_ERR_InvalidHandleForDac);
    EXPECT_EQ(TML_DAC_set_start_x(nullptr, 1), TML_ERR_InvalidHandleForDac);
    EXPECT_EQ(TML_DAC_set_abscissa_long_name(nullptr, "a"), TML_ERR_InvalidHandleForDac);
    EXPECT_EQ(TML_DAC_set_ordinate_short_name(nullptr, "a"), TML_ERR_InvalidHandleForDac);

    ScratchDir dir;
    const std::string path = dir.File("h.dac");
    {
        Handle h;
        EXPECT_EQ(TML_DAC_close_file(h.f), TML_ERR_OpenCallNotMadeForDac);
        h.f = TML_DAC_create_file();
        EXPECT_EQ(TML_DAC_read_samples(h.f, 1, buffer, &n), TML_ERR_OpenCallNotMadeForDac);
        EXPECT_EQ(TML_DAC_open_file(h.f, path.c_str(), "r"), TML_ERR_InvalidInputForDac);
        EXPECT_EQ(TML_DAC_open_file(h.f, path.c_str(), "wb+"), TML_ERR_InvalidInputForDac);
        ASSERT_EQ(TML_DAC_open_file(h.f, path.c_str(), "wb"), 0);
        EXPECT_EQ(TML_DAC_open_file(h.f, path.c_str(), "wb"), TML_ERR_DacFileAlreadyOpened);
        EXPECT_EQ(TML_DAC_read_samples(h.f, 1, buffer, &n), TML_ERR_NoReadAccessForDacFile);
        EXPECT_EQ(TML_DAC_write_samples(h.f, -1, buffer), TML_ERR_InvalidInputForDac);
        EXPECT_EQ(TML_DAC_write_samples(h.f, 0, buffer), 0);
        EXPECT_EQ(TML_DAC_set_sample_rate(h.f, -2), TML_ERR_NegativeSampleRate);
        EXPECT_EQ(h.f->SetPointCount(0), TML_ERR_ZeroPointCount);
        std::vector<float> v;
        for (int i = 0; i < 10; ++i) v.push_back(static_cast<float>(i));
        ASSERT_EQ(TML_DAC_write_samples(h.f, 4, v.data()), 0);
        ASSERT_EQ(TML_DAC_write_samples(h.f, 6, v.data() + 4), 0);
        EXPECT_EQ(h.f->SetStatistics(1, 0, 0, -1, 0), TML_ERR_InvalidStatistics);
        EXPECT_EQ(h.f->SetPeakIndexes(0, 1, 1), TML_ERR_InvalidStatistics);
        EXPECT_EQ(h.f->SetPeakIndexes(1, 11, 1), TML_ERR_InvalidStatistics);
        ASSERT_EQ(h.Close(), 0);
    }
    Handle r;
    ASSERT_EQ(TML_DAC_open_file(r.f, path.c_str(), "rb"), 0);
    EXPECT_EQ(TML_DAC_write_samples(r.f, 1, buffer), TML_ERR_NoWriteAccessForDacFile);
    EXPECT_EQ(TML_DAC_read_samples(r.f, 0, buffer, &n), TML_ERR_InvalidInputForDac);
    EXPECT_EQ(TML_DAC_set_read_range(r.f, 11, 12), TML_ERR_InvalidStartPoint);
    EXPECT_EQ(TML_DAC_set_read_range(r.f, 5, 4), TML_ERR_InvalidEndPoint);
    // A first sample below 1 starts at 1; a last one beyond the end stops there.
    ASSERT_EQ(TML_DAC_set_read_range(r.f, -3, 99), 0);
    std::vector<float> got;
    for (;;) {
        ASSERT_EQ(TML_DAC_read_samples(r.f, 4, buffer, &n), 0);
        if (n == 0) break;
        got.insert(got.end(), buffer, buffer + n);
    }
    ASSERT_EQ(got.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], static_cast<float>(i));
    ASSERT_EQ(TML_DAC_set_read_range(r.f, 3, 4), 0);
    ASSERT_EQ(TML_DAC_read_samples(r.f, 4, buffer, &n), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(buffer[0], 2.0f);
    EXPECT_EQ(buffer[1], 3.0f);
    EXPECT_EQ(r.f->MaximumIndex(), 10);
    EXPECT_EQ(r.f->MinimumIndex(), 1);
    EXPECT_EQ(r.f->MagnitudeIndex(), 10);
}

// ---- the reader on files put together from the layout ---------------------------------

TEST(DacCrafted, BigEndianFile) {
    DacData d;
    ASSERT_EQ(TML_AFU_DAC_read_dac_file(Data("be_200.dac").c_str(), d.get()), 0);
    ASSERT_EQ(d->point_count, 200);
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(d->y_values[i], static_cast<double>(Crafted(i))) << i;
        ASSERT_EQ(d->x_values[i], -1.0 + i * (1.0 / 256)) << i;
    }
    EXPECT_EQ(d->ordinate_measure, 8);
    EXPECT_EQ(d->abscissa_measure, 4);
    Handle h;
    ASSERT_EQ(TML_DAC_open_file(h.f, Data("be_200.dac").c_str(), "rb"), 0);
    EXPECT_EQ(h.f->FileByteOrder(), Velk::System::ByteOrder::Big);
    EXPECT_EQ(h.f->MaximumIndex(), 5);
    EXPECT_EQ(h.f->MinimumIndex(), 7);
    EXPECT_STREQ(h.f->GetOrdinateLongName(), "Acceleration (m/s^2)");
}

TEST(DacCrafted, CountInTheFloatRoundsHalfUp) {
    Handle h;
    ASSERT_EQ(TML_DAC_open_file(h.f, Data("le_form0.dac").c_str(), "rb"), 0);
    EXPECT_EQ(h.f->GetPointCount(), 150);
    EXPECT_EQ(h.f->MaximumIndex(), 1);  // no statistics: the indexes are 1
    EXPECT_EQ(h.f->MagnitudeIndex(), 1);
    DacData d;
    ASSERT_EQ(TML_AFU_DAC_read_dac_file(Data("le_form0.dac").c_str(), d.get()), 0);
    ASSERT_EQ(d->point_count, 150);
    EXPECT_EQ(d->y_values[149], static_cast<double>(Crafted(149)));
}

TEST(DacCrafted, ExtraDetailsOfAnotherWriter) {
    Handle h;
    ASSERT_EQ(TML_DAC_open_file(h.f, Data("le_details.dac").c_str(), "rb"), 0);
    // 49 pairs less one without a key and one without a value.
    ASSERT_EQ(h.f->ExtraDetailCount(), 47);
    std::vector<std::pair<std::string, std::string>> want;
    for (int i = 0; i < 49; ++i) {
        if (i == 10 || i == 20) continue;
        char key[16];
        std::snprintf(key, sizeof key, "KEY%02d", i);
        want.emplace_back(i == 3 ? "LOWERCAS" : key, i == 3 ? "lower-case key" : "value number " + std::to_string(i));
    }
    for (int i = 0; i < 47; ++i) {
        EXPECT_EQ(h.f->ExtraDetailKey(i), want[static_cast<std::size_t>(i)].first);
        EXPECT_EQ(h.f->ExtraDetailValue(i), want[static_cast<std::size_t>(i)].second);
    }
    DacData d;
    ASSERT_EQ(TML_AFU_DAC_read_dac_file(Data("le_details.dac").c_str(), d.get()), 0);
    EXPECT_EQ(d->point_count, 129);
}

TEST(DacCrafted, AngularNamesBeforeLinearOnes) {
    DacData d;
    ASSERT_EQ(TML_AFU_DAC_read_dac_file(Data("angular_names.dac").c_str(), d.get()), 0);
    EXPECT_EQ(d->ordinate_measure, 9);  // "Angular displacement"
    EXPECT_EQ(d->ordinate_unit, 29);
    EXPECT_EQ(d->abscissa_measure, 4);  // "time [s]"
    EXPECT_EQ(TML_DAC_ask_measure_index("Angular velocity (rad/s)"), 6);
    EXPECT_EQ(TML_DAC_ask_measure_index("ANGULAR ACCELERATION"), 7);
    EXPECT_EQ(TML_DAC_ask_measure_index("Velocity"), 3);
    EXPECT_EQ(TML_DAC_ask_measure_index("Wheel force"), 8);
    EXPECT_EQ(TML_DAC_ask_measure_index("something"), 0);
}

TEST(DacCrafted, Refusals) {
    const std::pair<const char*, int> cases[] = {
        {"bad_word128.dac", TML_ERR_FailToOpenDacFile},
        {"bad_word130.dac", TML_ERR_FailToOpenDacFile},
        {"bad_word180.dac", TML_ERR_FailToOpenDacFile},
        {"bad_word190.dac", TML_ERR_FailToOpenDacFile},
        {"zero_points.dac", TML_ERR_InvalidStartPoint},
        {"count_beyond_file.dac", TML_ERR_FailToReadDataFromDacFile},
        {"count_not_a_number.dac", TML_ERR_FailToOpenDacFile},
        {"count_too_large.dac", TML_ERR_FailToOpenDacFile},
        {"details_beyond_file.dac", TML_ERR_FailToOpenDacFile},
        {"details_negative.dac", TML_ERR_FailToOpenDacFile},
        {"details_truncated.dac", TML_ERR_FailToOpenDacFile},
        {"header_only_part.dac", TML_ERR_FailToOpenDacFile},
    };
    for (const auto& [name, status] : cases) {
        DacData d;
        EXPECT_EQ(TML_AFU_DAC_read_dac_file(Data(name).c_str(), d.get()), status) << name;
        EXPECT_EQ(d->y_values, nullptr) << name;
    }
    // The object itself tells the header's fault.
    Handle h;
    EXPECT_EQ(TML_DAC_open_file(h.f, Data("bad_word130.dac").c_str(), "rb"), TML_ERR_InvalidDacFile);
    Handle g;
    EXPECT_EQ(TML_DAC_open_file(g.f, Data("header_only_part.dac").c_str(), "rb"),
              TML_ERR_FailToReadRecordHeaderFromDacFile);
    Handle e;
    EXPECT_EQ(TML_DAC_open_file(e.f, Data("details_truncated.dac").c_str(), "rb"), TML_ERR_FailToReadExtraDetails);
}
