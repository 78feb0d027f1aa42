// Fitted PSD records: the fit of a stored PSD, the record of a fit and its
// read-back, the settings words, and the refusals.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "data/fastrms_refs.h"
#include "kestra/memory.h"
#include "math/math_test_util.h"
#include "plova/plova.h"
#include "plova/plova_legacy.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_fastrms_fit.h"

namespace {

using mathtest::Source;
using mathtest::Stored;

constexpr int kOrder = 4;

Source PsdSource(int format = 0) {
    Source s;
    s.name = "psd";
    s.function_type = 9;
    s.abscissa_measure = 18;
    s.ordinate_measure = 12;
    s.even = false;
    s.data_format = format;
    s.x.assign(std::begin(fastrms_refs::real_psd_f), std::end(fastrms_refs::real_psd_f));
    s.a.assign(std::begin(fastrms_refs::real_psd_y), std::end(fastrms_refs::real_psd_y));
    if (format) s.b.assign(s.x.size(), 0.0f);
    return s;
}

// The outputs of a fit; freed with it.
struct FitOut {
    double rms = -1;
    int oc = -1, fc = -1, cc = -1;
    double *ox = nullptr, *oy = nullptr, *fx = nullptr, *fy = nullptr, *co = nullptr;
    FitOut() = default;
    FitOut(const FitOut&) = delete;
    ~FitOut() {
        for (double* p : {ox, oy, fx, fy, co}) SM_free(p);
    }
};

int FitRecord(const std::string& file, int index, FitOut& f, int highpass = 1, int sidelobes = 0) {
    return TML_MATH_SINGLE_fast_rms_psd_fit(file.c_str(), index, 2000, kOrder, 1, highpass, 0.5, sidelobes, 6.0, 1,
                                            0, nullptr, &f.rms, &f.oc, &f.ox, &f.oy, &f.fc, &f.fx, &f.fy, &f.cc,
                                            &f.co, false);
}

int Save(const std::string& file, int index, int output_type, const FitOut& f, int highpass = 1, int sidelobes = 0,
         bool load = true) {
    return TML_MATH_SINGLE_fast_rms_psdfit_save_afu(file.c_str(), index, output_type, nullptr, 2000, kOrder, 1,
                                                    highpass, 0.5, sidelobes, 6.0, 1, f.rms, f.fc, f.fx, f.fy, f.cc,
                                                    f.co, load);
}

// What the read-back hands out; freed with it.
struct Back {
    int status = -1;
    int P = -1, order = -1, relative = -1, highpass = -1, sidelobes = -1, method = -1, oc = -1, fc = -1, cc = -1;
    int measure = -1, even = -1;
    double cutoff = -1, slope = -1, rms = -1, start = -1, increment = -1;
    double *ox = nullptr, *oy = nullptr, *fx = nullptr, *fy = nullptr, *co = nullptr;
    Velk::CaeUtils::Tml::BaseUnit first{-1, -1}, second{-1, -1};
    Back(const std::string& file, int index, const std::string& lookup) {
        status = TML_MATH_SINGLE_fast_rms_psdfit_get_afu(file.c_str(), index, lookup.c_str(), &P, &order, &relative,
                                                         &highpass, &cutoff, &sidelobes, &slope, &method, &rms, &oc,
                                                         &ox, &oy, &fc, &fx, &fy, &cc, &co, &first, &second,
                                                         &measure, &even, &start, &increment);
    }
    Back(const Back&) = delete;
    ~Back() {
        for (double* p : {ox, oy, fx, fy, co}) SM_free(p);
    }
};

// A coefficient as the layout keeps it: the quotient by 10000 exactly, the
// remainder in single precision.
double Kept(double v) {
    const double q = std::trunc(v / 10000.0);
    return q * 10000.0 + static_cast<double>(static_cast<float>(v - 10000.0 * q));
}

TEST(PsdFitRecord, SaveThenGetReturnsCurvesSettingsAndCoefficients) {
    for (int format : {0, 1}) {
        SCOPED_TRACE(format ? "complex source" : "real source");
        mathtest::TempDir dir;
        const std::string file = dir / "fit.afu";
        const Source src = PsdSource(format);
        const int index = mathtest::Write(file, src);
        FitOut f;
        ASSERT_EQ(FitRecord(file, index, f), 0);
        EXPECT_LT(f.rms, 0.05);
        ASSERT_EQ(f.cc, 7 * 5 + 1);
        ASSERT_EQ(Save(file, index, 0, f), 0);
        const std::vector<int> indexes = mathtest::Indexes(file);
        ASSERT_EQ(indexes.size(), 2u);
        const int fitted = indexes.back();
        const Stored stored = mathtest::Read(file, fitted);
        ASSERT_EQ(stored.status, 0);
        EXPECT_EQ(stored.h.function_type, 37);
        EXPECT_EQ(stored.h.spacing, 0);
        EXPECT_EQ(stored.x.size(), src.x.size() + 1000 + 1 + 2 * 36);

        Back b(file, fitted, stored.Name());
        ASSERT_EQ(b.status, 0);
        EXPECT_EQ(b.P, 2000);
        EXPECT_EQ(b.order, kOrder);
        EXPECT_EQ(b.relative, 1);
        EXPECT_EQ(b.highpass, 1);
        EXPECT_EQ(b.sidelobes, 0);
        EXPECT_EQ(b.method, 1);
        EXPECT_EQ(b.cutoff, 0.5);
        EXPECT_EQ(b.slope, 6.0);
        EXPECT_EQ(b.rms, static_cast<double>(static_cast<float>(f.rms)));
        EXPECT_EQ(b.measure, 12);
        EXPECT_EQ(b.even, 0);
        EXPECT_EQ(b.first.measure, 18);
        EXPECT_EQ(b.second.measure, 12);
        EXPECT_EQ(b.second.unit, src.ordinate_unit);
        ASSERT_EQ(b.oc, static_cast<int>(src.x.size()));
        for (int i = 0; i < b.oc; ++i) {
            EXPECT_EQ(b.ox[i], src.x[i]);
            EXPECT_EQ(b.oy[i], src.a[i]);
        }
        ASSERT_EQ(b.fc, 1000);
        for (int i = 0; i < 1000; ++i) {
            EXPECT_EQ(b.fx[i], static_cast<double>(static_cast<float>(f.fx[i])));
            EXPECT_EQ(b.fy[i], static_cast<double>(static_cast<float>(f.fy[i])));
        }
        ASSERT_EQ(b.cc, f.cc);
        for (int k = 0; k < b.cc; ++k) EXPECT_EQ(b.co[k], Kept(f.co[k])) << k;
    }
}

TEST(PsdFitRecord, CoefficientsKeepTheirSplitPrecision) {
    mathtest::TempDir dir;
    const std::string file = dir / "split.afu";
    const int index = mathtest::Write(file, PsdSource());
    // Order 1 without the high-pass: 4 coefficients.
    const double v[4] = {123456.789, -98765.4321, 0.5, -1.5e13};
    std::vector<double> x(1000), y(1000);
    for (int i = 0; i < 1000; ++i) {
        x[i] = 1.0 + 0.3 * i;
        y[i] = 1.0 / (1.0 + i);
    }
    ASSERT_EQ(TML_MATH_SINGLE_fast_rms_psdfit_save_afu(file.c_str(), index, 0, nullptr, 100, 1, 1, 0, 0.5, 1, 3.0, 2,
                                                       0.01, 1000, x.data(), y.data(), 4, v, false),
              0);
    const int fitted = mathtest::Indexes(file).back();
    const Stored stored = mathtest::Read(file, fitted);
    // The marker and the split of 123456.789: 12 and 3456.789.
    const std::size_t marker = PsdSource().x.size() + 1000;
    EXPECT_EQ(stored.y[marker], 10000.0f);
    EXPECT_EQ(stored.y[marker + 1], 12.0f);
    EXPECT_EQ(stored.y[marker + 2], static_cast<float>(123456.789 - 120000.0));
    EXPECT_EQ(stored.y[marker + 3], -9.0f);  // truncated toward zero
    EXPECT_EQ(stored.y[marker + 5], 0.0f);
    EXPECT_EQ(stored.y[marker + 6], 0.5f);

    Back b(file, fitted, stored.Name());
    ASSERT_EQ(b.status, 0);
    ASSERT_EQ(b.cc, 4);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(b.co[k], Kept(v[k])) << k;
    // With side lobes the original curve gains its two rebuilt points.
    const Source src = PsdSource();
    ASSERT_EQ(b.oc, static_cast<int>(src.x.size()) + 2);
    EXPECT_EQ(b.ox[0], 0.5 * src.x[0]);
    EXPECT_NEAR(b.oy[0], std::pow(10.0, -0.3) * src.a[0], 1e-12 * src.a[0]);
    EXPECT_EQ(b.method, 2);
}

TEST(PsdFitRecord, OverwriteAppendsForAPsdAndReplacesAFittedRecord) {
    mathtest::TempDir dir;
    const std::string file = dir / "over.afu";
    Source src = PsdSource();
    src.even = false;
    const int index = mathtest::Write(file, src);
    FitOut f;
    ASSERT_EQ(FitRecord(file, index, f), 0);
    // Overwrite of the PSD adds a record and leaves the PSD as it was.
    ASSERT_EQ(Save(file, index, 1, f), 0);
    std::vector<int> indexes = mathtest::Indexes(file);
    ASSERT_EQ(indexes.size(), 2u);
    const Stored psd = mathtest::Read(file, index);
    EXPECT_EQ(psd.h.function_type, 9);
    EXPECT_EQ(psd.x, src.x);
    const int fitted = indexes.back();
    const Stored first = mathtest::Read(file, fitted);
    EXPECT_NE(first.Name(), psd.Name());

    // A fitted record fits its source block only: the same fit as the PSD's.
    FitOut again;
    ASSERT_EQ(FitRecord(file, fitted, again, 0), 0);
    FitOut direct;
    ASSERT_EQ(FitRecord(file, index, direct, 0), 0);
    EXPECT_EQ(again.rms, direct.rms);
    // Overwrite replaces the fitted record in place with the original data.
    ASSERT_EQ(Save(file, fitted, 1, again, 0), 0);
    indexes = mathtest::Indexes(file);
    EXPECT_EQ(indexes.size(), 2u);
    const Stored replaced = mathtest::Read(file, fitted);
    EXPECT_EQ(replaced.h.function_type, 37);
    EXPECT_EQ(replaced.x.size(), src.x.size() + 1000 + 1 + 2 * 25);
    EXPECT_EQ(std::vector<float>(replaced.x.begin(), replaced.x.begin() + src.x.size()), src.x);
    Back b(file, fitted, replaced.Name());
    ASSERT_EQ(b.status, 0);
    EXPECT_EQ(b.highpass, 0);
    EXPECT_EQ(b.cc, 25);
}

TEST(PsdFitRecord, SettingsWords) {
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    h.spacing = 1;
    TML_MATH_put_fast_rms_info(&h, -200, 2000, 4, 1, 1, 0.25, 0, 12.0, 1, 0.03, 1, 5.0, 0.5);
    EXPECT_EQ(h.spacing, 0);
    EXPECT_EQ(h.special_words[3], 2 + 16 + 128);
    EXPECT_EQ(h.special_words[4], 200);
    const int ids[] = {501, 502, 503, 504, 505};
    int words[5];
    ASSERT_EQ(agtfui(5, ids, h.legacy.integer_words, words), 0);
    EXPECT_EQ(words[0], 2000);
    EXPECT_EQ(words[3], 146);
    EXPECT_EQ(words[4], 200);
    const int real_ids[] = {1036, 1038, 1040};
    float reals[3];
    int error = -1;
    agtfur(3, real_ids, h.legacy.integer_words, reals, &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(reals[0], 0.25f);
    EXPECT_EQ(reals[1], 0.03f);
    EXPECT_EQ(reals[2], 0.5f);

    int c, P, order, relative, hp, lobes, method, even;
    double cutoff, slope, rms, start, increment;
    TML_MATH_ask_fast_rms_info(&h, &c, &P, &order, &relative, &hp, &cutoff, &lobes, &slope, &method, &rms, &even,
                               &start, &increment);
    EXPECT_EQ(c, 200);
    EXPECT_EQ(hp, 1);
    EXPECT_EQ(lobes, 0);
    EXPECT_EQ(method, 1);
    EXPECT_EQ(even, 1);
    EXPECT_EQ(start, 5.0);
    EXPECT_EQ(slope, 12.0);
    // A method outside 0..3 stores no bit and reads back as 0.
    TML_MATH_put_fast_rms_info(&h, 10, 2000, 4, 1, 0, 0.5, 1, 1.0, 5, 0.0, 0, 0.0, 0.0);
    EXPECT_EQ(h.special_words[3], 4);
    TML_MATH_ask_fast_rms_info(&h, &c, &P, &order, &relative, &hp, &cutoff, &lobes, &slope, &method, &rms, &even,
                               &start, &increment);
    EXPECT_EQ(method, 0);
    EXPECT_EQ(lobes, 1);
}

TEST(PsdFitRecord, Refusals) {
    mathtest::TempDir dir;
    const std::string file = dir / "bad.afu";
    const int psd = mathtest::Write(file, PsdSource());
    Source time = PsdSource();
    time.name = "history";
    time.abscissa_measure = 17;
    const int history = mathtest::Write(file, time);
    FitOut f;
    ASSERT_EQ(FitRecord(file, psd, f), 0);
    ASSERT_EQ(Save(file, psd, 0, f), 0);
    const int fitted = mathtest::Indexes(file).back();
    const Stored good = mathtest::Read(file, fitted);
    const std::size_t marker = PsdSource().x.size() + 1000;

    // A copy of the fitted record with a damaged marker, and one short of a
    // point.
    auto add_copy = [&](const char* name, std::vector<float> x, std::vector<float> y,
                        void (*change)(TML_plova_header_s&) = nullptr) {
        TML_plova_header_s h = good.h;
        if (change) change(h);
        std::snprintf(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], TML_PLOVA_TEXT_SLOT_SIZE, "%s", name);
        h.point_count = static_cast<int>(x.size());
        EXPECT_EQ(TML_AFU_AddRecord(file.c_str(), -1, 0, &h, x.data(), y.data(), h.point_count, 0, 0, true), 0);
        return h.record_index;
    };
    std::vector<float> y = good.y;
    y[marker] = 9999.0f;
    const int damaged = add_copy("damaged", good.x, y);
    const int shortened = add_copy("short", std::vector<float>(good.x.begin(), good.x.end() - 1),
                                   std::vector<float>(good.y.begin(), good.y.end() - 1));

    // Settings words that do not describe the record.
    const int huge_order = add_copy("huge_order", good.x, good.y, [](TML_plova_header_s& h) {
        h.special_words[1] = 1 << 30;
    });
    const int no_order = add_copy("no_order", good.x, good.y, [](TML_plova_header_s& h) {
        h.special_words[1] = 0;
    });
    const int lowest_count = add_copy("lowest_count", good.x, good.y, [](TML_plova_header_s& h) {
        h.special_words[4] = INT_MIN;
    });
    const int all_points = add_copy("all_points", good.x, good.y, [](TML_plova_header_s& h) {
        h.special_words[4] = h.point_count;
    });
    const int no_highpass = add_copy("no_highpass", good.x, good.y, [](TML_plova_header_s& h) {
        h.special_words[3] &= ~2;
    });

    struct GetCase {
        const char* what;
        int index;
        std::string lookup;
        int expected;
    } gets[] = {
        {"plain PSD", psd, "psd", TML_ERR_TmlAfuFunctionMustBePSDorFitted},
        {"damaged marker", damaged, "damaged", TML_ERR_TmlAfuFunctionInvalidFastRMSFit},
        {"short record", shortened, "short", TML_ERR_TmlAfuFunctionInvalidFastRMSFit},
        {"order beyond any record", huge_order, "huge_order", TML_ERR_TmlAfuFunctionInvalidFastRMSFit},
        {"order 0", no_order, "no_order", TML_ERR_TmlAfuFunctionInvalidFastRMSFit},
        {"source count INT_MIN", lowest_count, "lowest_count", TML_ERR_TmlAfuFunctionInvalidFastRMSFit},
        {"source count of every point", all_points, "all_points", TML_ERR_TmlAfuFunctionInvalidFastRMSFit},
        {"coefficient count of another setting", no_highpass, "no_highpass",
         TML_ERR_TmlAfuFunctionInvalidFastRMSFit},
        {"missing record", 99, "psd", TML_PLOVA_RecordNotFound},
        {"unknown lookup", fitted, "nobody", TML_PLOVA_RecordNotFound},
        {"index 0", 0, "psd", TML_ERR_NullValue},
    };
    for (const GetCase& c : gets) {
        Back b(file, c.index, c.lookup);
        EXPECT_EQ(b.status, c.expected) << c.what;
        EXPECT_EQ(b.co, nullptr) << c.what;
        EXPECT_EQ(b.ox, nullptr) << c.what;
    }

    const std::size_t before = mathtest::Indexes(file).size();
    double huge[36];
    for (double& v : huge) v = 1.0;
    huge[3] = 1e20;
    double nan_coefficients[36];
    for (double& v : nan_coefficients) v = NAN;
    struct SaveCase {
        const char* what;
        int expected;
        int status;
    } saves[] = {
        {"quotient above 32 bits", TML_ERR_TmlAfuFunctionInvalidFastRMSFit,
         TML_MATH_SINGLE_fast_rms_psdfit_save_afu(file.c_str(), psd, 0, nullptr, 2000, kOrder, 1, 1, 0.5, 0, 6.0, 1,
                                                  0.01, f.fc, f.fx, f.fy, 36, huge, false)},
        {"coefficient not a number", TML_ERR_TmlAfuFunctionInvalidFastRMSFit,
         TML_MATH_SINGLE_fast_rms_psdfit_save_afu(file.c_str(), psd, 0, nullptr, 2000, kOrder, 1, 1, 0.5, 0, 6.0, 1,
                                                  0.01, f.fc, f.fx, f.fy, 36, nan_coefficients, false)},
        {"null coefficients", TML_ERR_NullValue,
         TML_MATH_SINGLE_fast_rms_psdfit_save_afu(file.c_str(), psd, 0, nullptr, 2000, kOrder, 1, 1, 0.5, 0, 6.0, 1,
                                                  0.01, f.fc, f.fx, f.fy, 36, nullptr, false)},
        {"output type 3", TML_ERR_InvalidOutputFileType, Save(file, psd, 3, f)},
        {"OtherFile without a file", TML_ERR_NullValue, Save(file, psd, 2, f)},
        {"null file", TML_ERR_NullValue,
         TML_MATH_SINGLE_fast_rms_psdfit_save_afu(nullptr, psd, 0, nullptr, 2000, kOrder, 1, 1, 0.5, 0, 6.0, 1,
                                                  0.01, f.fc, f.fx, f.fy, f.cc, f.co, false)},
    };
    for (const SaveCase& c : saves) EXPECT_EQ(c.status, c.expected) << c.what;
    EXPECT_EQ(mathtest::Indexes(file).size(), before);

    // A fitted source whose count word claims every point is fitted from
    // the points it holds, never past them.
    FitOut whole;
    EXPECT_NE(FitRecord(file, all_points, whole), -1);

    FitOut g;
    EXPECT_EQ(FitRecord(file, history, g), TML_ERR_AbscissaMeasureMustBeFrequency);
    EXPECT_EQ(TML_MATH_SINGLE_fast_rms_psd_fit(file.c_str(), psd, 2000, 0, 1, 0, 0.5, 0, 6.0, 1, 0, nullptr, &g.rms,
                                               &g.oc, &g.ox, &g.oy, &g.fc, &g.fx, &g.fy, &g.cc, &g.co, false),
              TML_ERR_TmlAfuFunctionOrder);
    EXPECT_EQ(TML_MATH_SINGLE_fast_rms_psd_fit(file.c_str(), psd, 1, kOrder, 1, 0, 0.5, 0, 6.0, 1, 0, nullptr,
                                               &g.rms, &g.oc, &g.ox, &g.oy, &g.fc, &g.fx, &g.fy, &g.cc, &g.co, false),
              TML_ERR_TmlAfuFunctionInvalidFastRMSFit);
    EXPECT_EQ(g.co, nullptr);
}

}  // namespace
