// Records exported and imported again, within what each format carries.
#include <gtest/gtest.h>

#include <cmath>

#include "exchange_test_support.h"
#include "formats/dac_rpc_test_support.h"

using namespace exchange_test;

namespace {

// A real time history in seconds and newtons.
Record Force(const std::string& name, int n, float step, double amplitude) {
    // The offset makes the signal lopsided: an amplitude of 250 starts at 25 and stays between
    // -225 and 275, so a lost sign or a lost mean would show in the comparison.
    Record r = EvenRecord(name, n, step, [&](int i) { return amplitude * std::sin(0.037 * i) + 0.1 * amplitude; });
    // The tests read back two of these six entries: the second is the abscissa unit (11) and the
    // fourth the ordinate unit (5).
    const int codes[6] = {4, 11, 2, 5, 0, 0};
    std::copy(codes, codes + 6, r.codes);
    return r;
}

// Largest absolute value, or 0 for an empty vector. It gives the peak that the RPC test measures
// the channel's step against.
double Magnitude(const std::vector<float>& v) {
    double m = 0;
    for (float f : v) m = std::max(m, std::fabs(static_cast<double>(f)));
    return m;
}

}  // namespace

TEST(RoundTrip, DacKeepsTheValuesExactly) {
    testsupport::TempDir dir("roundtrip");
    const std::string afu = dir / "a.afu", back = dir / "back.afu", dac = dir / "t.dac";
    const Record r = Force("force", 300, 0.002f, 250.0);
    ASSERT_EQ(r.AddTo(afu), 0);
    // Records are numbered from 1, here and in Read.
    ASSERT_EQ(TML_AFU_MANAGER_export_afu_record_to_dac(afu.c_str(), 1, dac.c_str()), 0);
    ASSERT_EQ(TML_AFU_MANAGER_import_afu_from_dac(dac.c_str(), back.c_str()), 0);
    Stored s = Read(back, 1);
    ASSERT_EQ(s.status, 0);
    // The record went in as "force", so its name does not survive this trip; the import supplies
    // its own.
    EXPECT_EQ(s.Name(), "import_dac");
    EXPECT_EQ(s.header.function_type, 1);
    EXPECT_EQ(s.header.abscissa_unit, 11);
    EXPECT_EQ(s.header.ordinate_unit, 5);
    // Whole vectors are compared with no tolerance, so a different length fails as well as a
    // single changed bit pattern that alters a value.
    EXPECT_EQ(s.y, r.y);
    ASSERT_EQ(s.x.size(), r.x.size());
    // The 1 in the bound keeps an absolute part for the first sample, where a purely relative
    // bound would be zero. At the last time, 0.598 s, about 1.6e-6 is allowed.
    for (std::size_t i = 0; i < r.x.size(); ++i) EXPECT_NEAR(s.x[i], r.x[i], 1e-6 * (1 + r.x[i])) << i;
}

TEST(RoundTrip, RpcKeepsTheValuesWithinOneStep) {
    testsupport::TempDir dir("roundtrip");
    const std::string afu = dir / "a.afu", back = dir / "back.afu", rpc = dir / "t.rsp";
    // The amplitudes differ widely so that each channel needs a scale of its own. With the step of
    // the larger one, about 7700 / 32000 = 0.24, the smaller channel would miss its limit of about
    // 44 / 32000 = 0.0014.
    const Record a = Force("a", 1000, 0.001f, 40.0), b = Force("b", 1000, 0.001f, 7000.0);
    ASSERT_EQ(a.AddTo(afu), 0);
    ASSERT_EQ(b.AddTo(afu), 0);
    ASSERT_EQ(TML_AFU_MANAGER_export_afu_to_rpc(afu.c_str(), rpc.c_str()), 0);
    ASSERT_EQ(TML_AFU_MANAGER_import_afu_from_rpc(rpc.c_str(), back.c_str()), 0);
    // Channel numbers and empty point fields make up these names; "a" and "b" are not kept.
    EXPECT_EQ(Names(back), (std::vector<std::string> {"Rpc_1_(,)", "Rpc_2_(,)"}));
    // One step of each channel: its scale in the file.
    std::map<std::string, std::string> keys = dac_rpc_test::RpcKeywords(dac_rpc_test::ReadBytes(rpc));
    const Record* sources[] = {&a, &b};
    for (int k = 0; k < 2; ++k) {
        Stored s = Read(back, k + 1);
        ASSERT_EQ(s.status, 0);
        EXPECT_EQ(s.header.function_type, 1);
        EXPECT_EQ(s.header.ordinate_unit, 5);
        // The imported channel may be longer than the source, so only the source's samples are
        // compared below.
        ASSERT_GE(s.y.size(), sources[k]->y.size());
        // Channels count from 1 in the keywords, hence k + 1. A missing keyword yields an empty
        // string here, on which std::stod throws, so the test fails instead of using a step of
        // zero.
        const double step = std::stod(keys["SCALE.CHAN_" + std::to_string(k + 1)]);
        // The peak has to span at least 32000 steps. Without this check a coarse scale would pass,
        // because the tolerance below grows with the step.
        EXPECT_LE(step, Magnitude(sources[k]->y) / 32000);
        for (std::size_t i = 0; i < sources[k]->y.size(); ++i) {
            // (The scale is printed with seven digits.)
            ASSERT_NEAR(s.y[i], sources[k]->y[i], step + 1e-6 * std::fabs(sources[k]->y[i])) << k << " " << i;
            ASSERT_NEAR(s.x[i], sources[k]->x[i], 1e-6);
        }
    }
}

namespace {

// One record layout for the MAT and CSV test. Both numbers go into the record and into the export
// options, so the two agree. Spacing 0 is even and 1 uneven; data format 0 is real, 1 real and
// imaginary, 2 magnitude and phase.
struct Shape {
    const char* what;
    int spacing;
    int data_format;
};

const Shape kShapes[] = {
    {"real, even", 0, 0},
    {"real, uneven", 1, 0},
    {"real and imaginary, uneven", 1, 1},
    {"magnitude and phase, even", 0, 2},
};

// Builds a 40-point record of function type 12 whose imaginary vector stays empty for real data,
// so readers must check the data format before indexing it.
Record ShapedRecord(const Shape& shape) {
    Record r;
    r.name = "shaped";
    r.function_type = 12;
    const int codes[6] = {5, 14, 1, 2, 0, 0};  // Hz; mm
    std::copy(codes, codes + 6, r.codes);
    r.spacing = shape.spacing;
    r.data_format = shape.data_format;
    for (int i = 0; i < 40; ++i) {
        // Even abscissas run from 0 to 97.5. The uneven ones start 1, 1.1, 1.4, 1.9 with growing
        // gaps, so they increase strictly but cannot be rebuilt from a start and a step.
        r.x.push_back(shape.spacing == 0 ? 2.5f * i : 0.1f * i * i + 1.0f);
        // Magnitudes run from 1 to 20.5 and are never negative, as polar data needs; the other
        // formats change sign, between -4 and 2.
        r.y.push_back(static_cast<float>(shape.data_format == 2 ? 1.0 + 0.5 * i : 3.0 * std::cos(0.2 * i) - 1.0));
        // Phases are in degrees and run from -180 to 171 in steps of 9, which stays within one
        // turn, so no wrapping enters the comparison.
        if (shape.data_format != 0) r.imaginary.push_back(static_cast<float>(shape.data_format == 2 ? 9.0 * i - 180 : -0.7 * i));
    }
    return r;
}

}  // namespace

TEST(RoundTrip, MatAndCsvWithTheOptionsDecidingFormatAndUnits) {
    testsupport::TempDir dir("roundtrip");
    // Expected values are multiplied by this factor when the options ask for metres, and by 1 when
    // they keep the record's own mm.
    const double mm = UnitsFactor("mm", "m");
    for (const Shape& shape : kShapes) {
        for (bool to_metres : {false, true}) {
            SCOPED_TRACE(std::string(shape.what) + (to_metres ? ", in m" : ", in mm"));
            const std::string afu = dir / "a.afu";
            // The passes share one directory and the same file names, and AddTo appends. A file
            // left from the previous pass would keep the earlier shape as record 1, which is the
            // one exported.
            std::filesystem::remove(afu);
            const Record r = ShapedRecord(shape);
            ASSERT_EQ(r.AddTo(afu), 0);
            // Spectrum (option 2), the record's data format and spacing, Hz
            // and mm or m, with the comment header.
            Options options(OptionSet(2, shape.spacing, shape.data_format, 14, to_metres ? 1 : 2, 0, true));
            const double f = to_metres ? mm : 1.0;

            const std::string csv = dir / "t.csv", mat = dir / "t.mat";
            ASSERT_EQ(TML_AFU_MANAGER_export_afu_record_to_csv(afu.c_str(), 1, csv.c_str()), 0);
            ASSERT_EQ(TML_AFU_MANAGER_export_afu_record_to_mat(afu.c_str(), 1, mat.c_str()), 0);
            const std::string from_csv = dir / "csv.afu", from_mat = dir / "mat.afu";
            // The import targets are cleared for the same reason: record 1 is read back and must
            // belong to this pass.
            std::filesystem::remove(from_csv);
            std::filesystem::remove(from_mat);
            ASSERT_EQ(TML_AFU_MANAGER_import_afu_from_csv(csv.c_str(), from_csv.c_str()), 0);
            ASSERT_EQ(TML_AFU_MANAGER_import_afu_from_mat(mat.c_str(), from_mat.c_str()), 0);

            Stored c = Read(from_csv, 1);
            ASSERT_EQ(c.status, 0);
            EXPECT_EQ(c.Name(), "shaped");
            EXPECT_EQ(c.header.function_type, 12);
            // The stored header flag runs the other way from the record's spacing field: 1 means
            // even and 0 uneven.
            EXPECT_EQ(c.header.spacing, shape.spacing == 0 ? 1 : 0);
            EXPECT_EQ(c.data_format, shape.data_format);
            EXPECT_EQ(c.header.abscissa_unit, 14);
            EXPECT_EQ(c.header.ordinate_unit, to_metres ? 1 : 2);

            // The MAT file holds only the values: real and imaginary parts.
            Stored m = Read(from_mat, 1);
            ASSERT_EQ(m.status, 0);
            EXPECT_EQ(m.Name(), "import_mat");
            // Magnitude and phase data come back as format 1, since the export has already turned
            // them into real and imaginary parts.
            EXPECT_EQ(m.data_format, shape.data_format == 0 ? 0 : 1);

            // Complex ordinates are interleaved in y, so point i sits at 2i and 2i + 1; real data
            // use one value a point.
            const std::size_t per = shape.data_format == 0 ? 1 : 2;
            ASSERT_EQ(c.x.size(), r.x.size());
            ASSERT_EQ(m.x.size(), r.x.size());
            for (std::size_t i = 0; i < r.x.size(); ++i) {
                // The CSV bound is purely relative, so the even record's first abscissa, 0, must
                // return as exactly 0. The MAT abscissas must match exactly throughout.
                EXPECT_NEAR(c.x[i], r.x[i], 1e-6 * std::fabs(r.x[i]));
                EXPECT_EQ(m.x[i], r.x[i]);
                // Magnitudes convert with the factor; phases and imaginary
                // parts of real-and-imaginary data as the conversion does.
                const double a = r.y[i] * f;
                // A phase has no length unit and keeps its value: at i = 1 in metres, the
                // magnitude 1.5 becomes 0.0015 while the phase stays -171.
                const double b = shape.data_format == 1 ? r.imaginary[i] * f
                                 : shape.data_format == 2 ? r.imaginary[i] : 0.0;
                // The small absolute part covers expected values of zero, such as the phase at i =
                // 20 or the imaginary part at i = 0.
                EXPECT_NEAR(c.y[per * i], a, 1e-6 * std::fabs(a) + 1e-12);
                if (per == 2) {
                    EXPECT_NEAR(c.y[per * i + 1], b, 1e-6 * std::fabs(b) + 1e-12);
                }
                if (shape.data_format == 2) {
                    const double pi = std::acos(-1.0);
                    // The tolerance follows the magnitude, not the component, because a component
                    // can vanish: at i = 30 the phase is 90 degrees, so the real part is about 0
                    // and the imaginary part 16 in mm.
                    EXPECT_NEAR(m.y[2 * i], a * std::cos(b * pi / 180), 1e-6 * std::fabs(a));
                    EXPECT_NEAR(m.y[2 * i + 1], a * std::sin(b * pi / 180), 1e-6 * std::fabs(a));
                } else {
                    EXPECT_FLOAT_EQ(m.y[per * i], static_cast<float>(a));
                    if (per == 2) {
                        EXPECT_FLOAT_EQ(m.y[per * i + 1], static_cast<float>(b));
                    }
                }
            }
        }
    }
}

TEST(RoundTrip, UniversalFilesKeepIdLinesTypesAndUnits) {
    testsupport::TempDir dir("roundtrip");
    const std::string afu = dir / "a.afu", back = dir / "back.afu", unv = dir / "t.unv";
    Record a = Force("a", 64, 0.01f, 3.0);
    a.id_line1 = "first record";
    // The response point appears again in the imported name, as "12X+" after the comma.
    a.response_id = 12;
    a.response = "X+";
    // The values run from 0.01 to 0.32 and avoid zero, for which the relative bound at the end
    // would allow no deviation.
    Record b = EvenRecord("b", 32, 2.0f, [](int i) { return 0.01 * (i + 1); });
    b.function_type = 9;
    const int psd[6] = {5, 14, 8, 24, 5, 14};
    std::copy(psd, psd + 6, b.codes);
    b.id_line1 = "second record";
    ASSERT_EQ(a.AddTo(afu), 0);
    ASSERT_EQ(b.AddTo(afu), 0);
    ASSERT_EQ(TML_AFU_MANAGER_export_afu_to_unv58(afu.c_str(), unv.c_str()), 0);
    ASSERT_EQ(TML_AFU_MANAGER_import_afu_from_unv58(unv.c_str(), back.c_str(), true), 0);
    ASSERT_EQ(TML_AFU_MANAGER_export_afu_record_to_unv58(afu.c_str(), 2, (dir / "one.uff").c_str()), 0);
    // This second import goes into the file that already holds two records, and must add a third
    // one instead of replacing them.
    ASSERT_EQ(TML_AFU_MANAGER_import_afu_from_unv58((dir / "one.uff").c_str(), back.c_str(), true), 0);

    const std::vector<std::string> names = Names(back);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "1_(,12X+)");
    EXPECT_EQ(names[1], "2_(,)");
    // The number follows the position in the target file: this record is the first in its
    // universal file but the third here.
    EXPECT_EQ(names[2], "3_(,)");
    // Record b is expected twice, once from the export of the whole file and once from its own
    // export.
    const Record* sources[] = {&a, &b, &b};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        Stored s = Read(back, k + 1);
        ASSERT_EQ(s.status, 0);
        const Record& r = *sources[k];
        EXPECT_EQ(s.Slot(TML_PLOVA_SLOT_ID_LINE1), r.id_line1);
        EXPECT_EQ(s.header.function_type, r.function_type);
        EXPECT_EQ(s.header.abscissa_unit, r.codes[1]);
        EXPECT_EQ(s.header.ordinate_unit, r.codes[3]);
        ASSERT_EQ(s.y.size(), r.y.size());
        for (std::size_t i = 0; i < r.y.size(); ++i) {
            EXPECT_NEAR(s.x[i], r.x[i], 1e-6 * (1 + std::fabs(r.x[i])));
            // Values of single precision are written with six digits.
            EXPECT_NEAR(s.y[i], r.y[i], 5e-6 * std::fabs(r.y[i]));
        }
    }
}
