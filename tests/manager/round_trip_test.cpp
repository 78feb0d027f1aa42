// Records through create, read and edit: every field that the store header
// carries comes back as it was written, for real, real-and-imaginary and
// magnitude-and-phase records.
#include <cfloat>
#include <climits>
#include <cstdint>

#include "dunla/testing.h"
#include "manager_test_util.h"
#include "tmlutil/no/ind/tml_afu_header_fields.h"
#include "tmlutil/tml_afu_header.h"
#include "tmlutil/tml_afu_record_creation.h"

using namespace managertest;

namespace {

// A store record with every part set to values that differ from the
// initial ones and are exact in single precision.
struct Full {
    TML_AFU_record_data_s d;
    std::vector<float> x, y, im;

    Full(const std::string& name, int format, int seed) {
        TML_AFU_InitializeRecordData(&d);
        Set(d.header.record_name, name);
        d.header.function_type = format == 0 ? 1 : 12;
        d.unit = {5, 14 + seed, 8, 24, 2, 40};
        Set(d.id.reference, "Y-");
        d.id.reference_id = 7 + seed;
        Set(d.id.response, "X+");
        d.id.response_id = 3 + seed;
        d.id.load_case = 4;
        d.id.version = 2 + seed;
        d.id.coordinate = 6;
        Set(d.id.owner, "tester" + std::to_string(seed));
        Set(d.id.id_line1, "line one " + std::to_string(seed));
        Set(d.id.id_line2, "line two");
        Set(d.id.id_line3, std::string(80, 'c'));
        Set(d.id.id_line4, "line four");
        d.abscissa.spacing = format == 1 ? 0 : 1;  // the real-and-imaginary record is even
        d.abscissa.real_offset = 0.5;
        d.abscissa.real_scale = 2.0;
        Set(d.abscissa.axis_label, "Frequency");
        Set(d.abscissa.unit_label, "Hz");
        d.ordinate.data_format = format;
        d.ordinate.real_offset = 0.25;
        d.ordinate.imaginary_offset = -0.75;
        d.ordinate.real_scale = 4.0;
        d.ordinate.imaginary_scale = 8.0;
        d.ordinate.damping = 0.03125;
        Set(d.ordinate.axis_label, std::string(20, 'o'));
        Set(d.ordinate.unit_label, "m/s^2");
        d.z = {16, 50, 1.5, 3000.0, 2.25, 4.0};
        d.user = {{1.0, -2.5, 3.75, 1e6}};
        d.measure = {{11, 12, 13, 14, 15, 16, 17}, 0.125, 18, 0.375, 0.625};
        d.special = {1000, 8, 2, 2 | 4, 12.5, -3.0, 40, 0.015625, 6.0, 7.0};
        d.options = {TML_AFU_data_Interpolation_Akima72, TML_AFU_data_Extrapolation_Parabolic};
        x = {1.0f, 1.5f, 2.0f, 2.5f};
        if (format != 1) x = {1.0f, 2.0f, 4.0f, 8.0f};
        y = {0.5f, -1.0f + static_cast<float>(seed), 3.0f, 1e-3f};
        if (format == 2) y = {0.5f, 1.0f, 3.0f, 1e-3f};  // magnitudes
        if (format == 1) im = {-2.0f, 0.0f, 7.5f, 1e5f};
        if (format == 2) im = {-90.0f, 0.0f, 45.0f, 180.0f};  // phases in degrees
        d.data_points = {4, x.data(), y.data(), im.empty() ? nullptr : im.data()};
    }
    Full(const Full&) = delete;
};

// Every field of a working record that the header carries, against the
// record written.
void ExpectCarried(const TML_AFU_table_func_s& got, const TML_AFU_record_data_s& want, const std::string& file) {
    EXPECT_STREQ(got.afu_file, file.c_str());
    EXPECT_STREQ(got.record_name, want.header.record_name);
    EXPECT_EQ(got.function_type, want.header.function_type);
    const TML_AFU_unit_type_s& gu = got.unit;
    const TML_AFU_unit_type_s& wu = want.unit;
    EXPECT_EQ(gu.abscissa_measure, wu.abscissa_measure);
    EXPECT_EQ(gu.abscissa_unit, wu.abscissa_unit);
    EXPECT_EQ(gu.ordinate_measure, wu.ordinate_measure);
    EXPECT_EQ(gu.ordinate_unit, wu.ordinate_unit);
    EXPECT_EQ(gu.denominator_measure, wu.denominator_measure);
    EXPECT_EQ(gu.denominator_unit, wu.denominator_unit);
    const TML_AFU_record_id_s& gi = got.id;
    const TML_AFU_record_id_s& wi = want.id;
    EXPECT_STREQ(gi.reference, wi.reference);
    EXPECT_EQ(gi.reference_id, wi.reference_id);
    EXPECT_STREQ(gi.response, wi.response);
    EXPECT_EQ(gi.response_id, wi.response_id);
    EXPECT_EQ(gi.load_case, wi.load_case);
    EXPECT_EQ(gi.version, wi.version);
    EXPECT_EQ(gi.coordinate, wi.coordinate);
    EXPECT_STREQ(gi.owner, wi.owner);
    EXPECT_STREQ(gi.id_line1, wi.id_line1);
    EXPECT_STREQ(gi.id_line2, wi.id_line2);
    EXPECT_STREQ(gi.id_line3, wi.id_line3);
    EXPECT_STREQ(gi.id_line4, wi.id_line4);
    EXPECT_EQ(got.abscissa.spacing, want.abscissa.spacing);
    EXPECT_EQ(got.abscissa.real_offset, want.abscissa.real_offset);
    EXPECT_EQ(got.abscissa.real_scale, want.abscissa.real_scale);
    EXPECT_STREQ(got.abscissa.axis_label, want.abscissa.axis_label);
    EXPECT_STREQ(got.abscissa.unit_label, want.abscissa.unit_label);
    const TML_AFU_record_ord_s& go = got.ordinate;
    const TML_AFU_record_ord_s& wo = want.ordinate;
    EXPECT_EQ(go.data_format, wo.data_format);
    EXPECT_EQ(go.real_offset, wo.real_offset);
    EXPECT_EQ(go.imaginary_offset, wo.imaginary_offset);
    EXPECT_EQ(go.real_scale, wo.real_scale);
    EXPECT_EQ(go.imaginary_scale, wo.imaginary_scale);
    EXPECT_EQ(go.damping, wo.damping);
    EXPECT_STREQ(go.axis_label, wo.axis_label);
    EXPECT_STREQ(go.unit_label, wo.unit_label);
    EXPECT_EQ(got.z.measure, want.z.measure);
    EXPECT_EQ(got.z.unit, want.z.unit);
    EXPECT_EQ(got.z.general_value, want.z.general_value);
    EXPECT_EQ(got.z.rpm_value, want.z.rpm_value);
    EXPECT_EQ(got.z.time_value, want.z.time_value);
    EXPECT_EQ(got.z.order_value, want.z.order_value);
    EXPECT_EQ(got.options.interpolation, want.options.interpolation);
    EXPECT_EQ(got.options.extrapolation, want.options.extrapolation);
    const TML_AFU_record_special_s& gs = got.special;
    const TML_AFU_record_special_s& ws = want.special;
    EXPECT_EQ(gs.number_of_points, ws.number_of_points);
    EXPECT_EQ(gs.order, ws.order);
    EXPECT_EQ(gs.relative_order, ws.relative_order);
    EXPECT_EQ(gs.flags, ws.flags);
    EXPECT_EQ(gs.cutoff_frequency, ws.cutoff_frequency);
    EXPECT_EQ(gs.slope, ws.slope);
    EXPECT_EQ(gs.source_point_count, ws.source_point_count);
    EXPECT_EQ(gs.rms_error, ws.rms_error);
    EXPECT_EQ(gs.real4, ws.real4);
    EXPECT_EQ(gs.real5, ws.real5);

    const TML_AFU_record_data_point_s& gp = got.data_points;
    const TML_AFU_record_data_point_s& wp = want.data_points;
    ASSERT_EQ(gp.count, wp.count);
    EXPECT_EQ(Floats(gp.x, gp.count), Floats(wp.x, wp.count));
    EXPECT_EQ(Floats(gp.y, gp.count), Floats(wp.y, wp.count));
    if (wo.data_format == 0) {
        EXPECT_EQ(gp.imaginary, nullptr);
    } else {
        EXPECT_EQ(Floats(gp.imaginary, gp.count), Floats(wp.imaginary, wp.count));
    }
    EXPECT_EQ(got.even.count, wp.count);
    EXPECT_EQ(got.even.start, wp.x[0]);
    if (want.abscissa.spacing == 0) {
        EXPECT_EQ(got.even.increment, (wp.x[wp.count - 1] - wp.x[0]) / (wp.count - 1));
    }
}

// The stored header's user values and measure part.
void ExpectUserAndMeasure(const std::string& file, int index, const TML_AFU_record_data_s& want) {
    TML_plova_header_s h;
    ASSERT_EQ(TML_AFU_ReadHeader(file.c_str(), index, -1, &h), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(h.user_values[i], static_cast<float>(want.user.values[i])) << i;
    const int words[8] = {h.measure_word1, h.measure_word2, h.measure_word3, h.measure_word4,
                          h.measure_word5, h.measure_word6, h.measure_word7, h.measure_word8};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(words[i], want.measure.words[i]) << i;
    EXPECT_EQ(words[7], want.measure.word8);
    EXPECT_EQ(h.measure_real1, want.measure.real1);
    EXPECT_EQ(h.measure_real2, want.measure.real2);
    EXPECT_EQ(h.measure_real3, want.measure.real3);
}

struct ClockGuard {
    explicit ClockGuard(const std::string& t) { plova::testing::SetClockTime(t); }
    ~ClockGuard() { plova::testing::SetClockTime(""); }
};

class RoundTrip : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(RoundTrip, CreateReadEditKeepsWhatTheHeaderCarries) {
    const int format = GetParam();
    TempDir dir;
    const std::string f = dir / "trip.afu";
    ClockGuard clock("01-Feb-2024 08:00:00");
    Full a("first", format, 0), b("second", format, 1);
    TML_AFU_record_data_s two[2];
    std::memcpy(&two[0], &a.d, sizeof a.d);
    std::memcpy(&two[1], &b.d, sizeof b.d);
    ASSERT_EQ(TML_AFU_MANAGER_create_records(f.c_str(), true, false, 2, two), 0);
    ASSERT_EQ(Indexes(f), (std::vector<int> {1, 2}));

    Given got;
    ASSERT_EQ(TML_AFU_MANAGER_ask_afu_record(f.c_str(), 2, &got.r), 0);
    ASSERT_NE(got.r, nullptr);
    ExpectCarried(*got.r, b.d, f);
    ExpectUserAndMeasure(f, 2, b.d);

    // The record with its function type and time stamp.
    Given again;
    int function_type = -1;
    char* stamp = nullptr;
    ASSERT_EQ(TML_AFU_MANAGER_ask_record_data(f.c_str(), 1, &again.r, &function_type, &stamp), 0);
    EXPECT_EQ(Take(stamp), "01-Feb-2024 08:00:00");
    EXPECT_EQ(function_type, a.d.header.function_type);
    ExpectCarried(*again.r, a.d, f);

    // Edit record 2: other values (and another count), other texts and
    // numbers; the creation texts, user values and measure part stay.
    plova::testing::SetClockTime("02-Feb-2024 09:30:00");
    Full changed("second_b", format, 5);
    changed.x = {10.0f, 12.0f, 14.0f};
    changed.y = {6.0f, 7.0f, 8.0f};
    if (format != 0) changed.im = {1.0f, -1.0f, 90.0f};
    changed.d.data_points = {3, changed.x.data(), changed.y.data(), format ? changed.im.data() : nullptr};
    changed.d.abscissa.spacing = 0;
    changed.d.special.order = 12;
    changed.d.options = {TML_AFU_data_Interpolation_Cubic, TML_AFU_data_Extrapolation_Linear};
    changed.d.user = b.d.user;        // what the stored record holds
    changed.d.measure = b.d.measure;

    TML_AFU_table_func_s* w = got.r;
    TML_free_table_func_data(w);
    TML_AFU_CopyUnitType(&changed.d.unit, &w->unit);
    TML_AFU_CopyRecordIdData(&changed.d.id, &w->id);
    TML_AFU_CopyRecordAbsData(&changed.d.abscissa, &w->abscissa);
    TML_AFU_CopyRecordOrdData(&changed.d.ordinate, &w->ordinate);
    TML_AFU_CopyRecordZData(&changed.d.z, &w->z);
    TML_AFU_CopyRecordSpecialData(&changed.d.special, &w->special);
    TML_AFU_CopyRecordDataOptions(&changed.d.options, &w->options);
    TML_AFU_CopyRecordDataPoint(&changed.d.data_points, &w->data_points);
    std::strcpy(w->record_name, "second_b");
    ASSERT_EQ(TML_AFU_MANAGER_edit_record(2, w, false, false), 0);

    Given edited;
    ASSERT_EQ(TML_AFU_MANAGER_ask_afu_record(f.c_str(), 2, &edited.r), 0);
    ExpectCarried(*edited.r, changed.d, f);
    ExpectUserAndMeasure(f, 2, b.d);
    TML_plova_header_s h;
    ASSERT_EQ(TML_AFU_ReadHeader(f.c_str(), 2, -1, &h), 0);
    EXPECT_STREQ(h.text_slots[TML_PLOVA_SLOT_CREATION_DATE], "01-Feb-2024 08:00:00");
    EXPECT_STREQ(h.text_fields[TML_PLOVA_FIELD_CREATION_TIME], "01-Feb-2024 08:00:00");
    EXPECT_STREQ(h.text_fields[TML_PLOVA_FIELD_CREATION_OWNER], "tester1");
    EXPECT_STREQ(h.text_fields[TML_PLOVA_FIELD_LAST_OWNER], "tester5");
    EXPECT_STREQ(h.text_slots[TML_PLOVA_SLOT_MODIFICATION_TIME], "02-Feb-2024 09:30:00");
    EXPECT_EQ(h.record_index, 2);
    EXPECT_EQ(Indexes(f), (std::vector<int> {1, 2}));
}

std::string FormatName(const ::testing::TestParamInfo<int>& info) {
    static const char* const names[] = {"Real", "RealImaginary", "MagnitudePhase"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip, ::testing::Values(0, 1, 2), FormatName);

TEST(RoundTripUi, CreateAndEditFromTheUserInterface) {
    TempDir dir;
    const std::string f = dir / "ui.afu";
    ClockGuard clock("03-Mar-2024 10:00:00");
    dunla::testing::SetPresent(true);
    dunla::testing::SetUserDataFiller([](TML_AFU_record_user_s* u) { *u = {{9.0, 8.0, 7.0, 6.0}}; });
    struct Reset {
        ~Reset() {
            dunla::testing::SetUserDataFiller(nullptr);
            dunla::testing::SetPresent(false);
        }
    } reset;

    Full want("psd", 1, 2);
    want.d.header.function_type = 9;  // what macro type 2 (Response), type 3 gives
    Working w;
    std::strcpy(w->afu_file, f.c_str());
    std::strcpy(w->record_name, "psd");
    w->function_type = 0;  // replaced by the macro type's
    TML_AFU_CopyUnitType(&want.d.unit, &w->unit);
    TML_AFU_CopyRecordIdData(&want.d.id, &w->id);
    TML_AFU_CopyRecordAbsData(&want.d.abscissa, &w->abscissa);
    TML_AFU_CopyRecordOrdData(&want.d.ordinate, &w->ordinate);
    TML_AFU_CopyRecordZData(&want.d.z, &w->z);
    TML_AFU_CopyRecordSpecialData(&want.d.special, &w->special);
    TML_AFU_CopyRecordDataOptions(&want.d.options, &w->options);
    w.SetPoints(want.x, want.y, want.im);

    char* stamp = nullptr;
    ASSERT_EQ(TML_AFU_MANAGER_create_record_ui(2, 3, &w.r, &stamp), 0);
    EXPECT_EQ(Take(stamp), "03-Mar-2024 10:00:00");
    Given got;
    ASSERT_EQ(TML_AFU_MANAGER_ask_afu_record(f.c_str(), 1, &got.r), 0);
    ExpectCarried(*got.r, want.d, f);
    TML_plova_header_s h;
    ASSERT_EQ(TML_AFU_ReadHeader(f.c_str(), 1, -1, &h), 0);
    EXPECT_EQ(h.ordinate_group.variant, 2);  // a spectral density holds squares
    EXPECT_EQ(h.user_values[0], 9.0f);
    EXPECT_EQ(h.user_values[3], 6.0f);
    EXPECT_EQ(h.measure_word1, 0);

    // A second record of the same name is refused.
    stamp = nullptr;
    EXPECT_EQ(TML_AFU_MANAGER_create_record_ui(2, 3, &w.r, &stamp), 3803503);
    EXPECT_EQ(stamp, nullptr);

    // Edit from the user interface: macro type 3 (Load), type 2 gives a
    // spectrum (12); the navigator's user data, the modification time out.
    plova::testing::SetClockTime("04-Mar-2024 11:00:00");
    dunla::testing::SetUserDataFiller([](TML_AFU_record_user_s* u) { *u = {{1.0, 2.0, 3.0, 4.0}}; });
    std::vector<float> y2 = {5.0f, 6.0f, 7.0f, 8.0f};
    w.SetPoints(want.x, y2, want.im);
    char* modified = nullptr;
    ASSERT_EQ(TML_AFU_MANAGER_edit_record_ui(3, 2, 1, &w.r, &modified), 0);
    EXPECT_EQ(Take(modified), "04-Mar-2024 11:00:00");
    Given edited;
    ASSERT_EQ(TML_AFU_MANAGER_ask_afu_record(f.c_str(), 1, &edited.r), 0);
    EXPECT_EQ(edited->function_type, 12);
    EXPECT_EQ(Floats(edited->data_points.y, 4), y2);
    EXPECT_EQ(Floats(edited->data_points.imaginary, 4), want.im);
    ASSERT_EQ(TML_AFU_ReadHeader(f.c_str(), 1, -1, &h), 0);
    EXPECT_EQ(h.user_values[1], 2.0f);
    EXPECT_STREQ(h.text_slots[TML_PLOVA_SLOT_CREATION_DATE], "03-Mar-2024 10:00:00");
}

TEST(RoundTripWorking, CreateRecordTakesTheWorkingRecordsPartsButNotItsOptionsAndSpecialPart) {
    TempDir dir;
    const std::string f = dir / "w.afu";
    Full want("acc", 2, 3);
    Working w;
    std::strcpy(w->afu_file, f.c_str());
    std::strcpy(w->record_name, "acc");
    w->function_type = want.d.header.function_type;
    TML_AFU_CopyUnitType(&want.d.unit, &w->unit);
    TML_AFU_CopyRecordIdData(&want.d.id, &w->id);
    TML_AFU_CopyRecordAbsData(&want.d.abscissa, &w->abscissa);
    TML_AFU_CopyRecordOrdData(&want.d.ordinate, &w->ordinate);
    TML_AFU_CopyRecordZData(&want.d.z, &w->z);
    TML_AFU_CopyRecordSpecialData(&want.d.special, &w->special);
    TML_AFU_CopyRecordDataOptions(&want.d.options, &w->options);
    w.SetPoints(want.x, want.y, want.im);
    ASSERT_EQ(TML_AFU_MANAGER_create_record(&w.r), 0);
    ASSERT_EQ(TML_AFU_MANAGER_create_record(&w.r), 0);  // appended under a unique name
    EXPECT_EQ(Name(f, 2), "acc1");
    EXPECT_STREQ(w->record_name, "acc");  // the caller's working record keeps its name

    Given got;
    ASSERT_EQ(TML_AFU_MANAGER_ask_afu_record(f.c_str(), 1, &got.r), 0);
    TML_AFU_InitializeRecordSpecialData(&want.d.special);
    TML_AFU_InitializeRecordDataOptions(&want.d.options);
    TML_AFU_InitializeRecordUserData(&want.d.user);
    TML_AFU_InitializeRecordMeasureData(&want.d.measure);
    ExpectCarried(*got.r, want.d, f);
    ExpectUserAndMeasure(f, 1, want.d);
}

namespace {

using tml::header_fields::Kind;
using tml::header_fields::kNumericFields;
using tml::header_fields::NumericField;
using tml::header_fields::Part;

// One set of extreme values for every number of the field table: the ends
// of the int range (ids that may not be negative go to 0), the ends of the
// float range, and values that single precision rounds or keeps only as a
// subnormal.
struct Extremes {
    int integer;
    int id;  // version, response id and reference id
    double real;
};
constexpr Extremes kExtremeSets[] = {
    {INT_MIN, 0, -static_cast<double>(FLT_MAX)},
    {INT_MAX, INT_MAX, static_cast<double>(FLT_MAX)},
    {-1, 1, 0.1},
    {1, 2, static_cast<double>(FLT_TRUE_MIN)},
};

bool IsNonNegativeId(const NumericField& f) {
    return f.part == Part::Id && (f.offset == offsetof(TML_AFU_record_id_s, version) ||
                                  f.offset == offsetof(TML_AFU_record_id_s, response_id) ||
                                  f.offset == offsetof(TML_AFU_record_id_s, reference_id));
}

// The value that a set gives a field, as the record holds it.
void Put(const NumericField& f, const Extremes& e, unsigned char* at) {
    if (f.kind == Kind::Int) {
        const int v = IsNonNegativeId(f) ? e.id : e.integer;
        std::memcpy(at, &v, sizeof v);
    } else {
        std::memcpy(at, &e.real, sizeof e.real);
    }
}

// What the header word of a field holds for a set, as its bits.
std::uint32_t WordOf(const NumericField& f, const Extremes& e) {
    std::uint32_t bits;
    if (f.kind == Kind::Int) {
        const int v = IsNonNegativeId(f) ? e.id : e.integer;
        std::memcpy(&bits, &v, sizeof bits);
    } else {
        const float v = static_cast<float>(e.real);
        std::memcpy(&bits, &v, sizeof bits);
    }
    return bits;
}

std::uint32_t HeaderWord(const TML_plova_header_s& h, int word) {
    std::uint32_t bits;
    std::memcpy(&bits, reinterpret_cast<const unsigned char*>(&h) + 4 * word, sizeof bits);
    return bits;
}

// A record field against the header word it came back from (an int as it
// is, a float widened to double).
void ExpectFieldFromWord(const NumericField& f, const unsigned char* at, std::uint32_t word) {
    if (f.kind == Kind::Int) {
        int got, want;
        std::memcpy(&got, at, sizeof got);
        std::memcpy(&want, &word, sizeof want);
        EXPECT_EQ(got, want);
    } else {
        double got;
        float stored;
        std::memcpy(&got, at, sizeof got);
        std::memcpy(&stored, &word, sizeof stored);
        EXPECT_EQ(got, static_cast<double>(stored));
    }
}

}  // namespace

// Every number of the one field table at its extremes, through the store
// both ways: create writes it into its header word; the working record,
// an edit (which keeps the stored user values and measure part) and the
// listings' information read it back as far as each has the field.
TEST(RoundTripFieldTable, EveryNumberAtItsExtremesBothWays) {
    TempDir dir;
    const std::string f = dir / "extremes.afu";
    ClockGuard clock("03-Mar-2024 10:00:00");
    int index = 0;
    for (const Extremes& e : kExtremeSets) {
        ++index;
        SCOPED_TRACE(index);
        Full rec("extreme" + std::to_string(index), 0, 0);
        const auto parts = tml::header_fields::PartsOf(rec.d);
        for (const NumericField& field : kNumericFields)
            if (field.part != Part::Points) Put(field, e, parts.at(field));  // the count stays the arrays'
        ASSERT_EQ(TML_AFU_MANAGER_create_records(f.c_str(), true, false, 1, &rec.d), 0);

        TML_plova_header_s h;
        ASSERT_EQ(TML_AFU_ReadHeader(f.c_str(), index, -1, &h), 0);
        for (const NumericField& field : kNumericFields) {
            SCOPED_TRACE(field.word);
            if (field.part == Part::Points) EXPECT_EQ(h.point_count, 4);
            else EXPECT_EQ(HeaderWord(h, field.word), WordOf(field, e));
        }

        // Back into a working record: every part it has.
        Given got;
        ASSERT_EQ(TML_AFU_MANAGER_ask_afu_record(f.c_str(), index, &got.r), 0);
        const auto working = tml::header_fields::PartsOf(*got.r);
        for (const NumericField& field : kNumericFields) {
            SCOPED_TRACE(field.word);
            const unsigned char* at = working.at(field);
            if (field.part == Part::User || field.part == Part::Measure) EXPECT_EQ(at, nullptr);
            else ExpectFieldFromWord(field, at, HeaderWord(h, field.word));
        }

        // An edit from the working record writes its numbers again and keeps
        // the stored user values and measure part.
        ASSERT_EQ(TML_AFU_MANAGER_edit_record(index, got.r, false, false), 0);
        TML_plova_header_s edited;
        ASSERT_EQ(TML_AFU_ReadHeader(f.c_str(), index, -1, &edited), 0);
        for (const NumericField& field : kNumericFields) {
            SCOPED_TRACE(field.word);
            EXPECT_EQ(HeaderWord(edited, field.word), HeaderWord(h, field.word));
        }

        // The listings' information: function type and special part.
        TML_plova_data_info_s info;
        ASSERT_EQ(TML_AFU_ask_record_info(f.c_str(), index, -1, &info), 0);
        tml::header_fields::TargetParts listed;
        listed.with(Part::FunctionType, &info.function_type).with(Part::Special, &info.special);
        for (const NumericField& field : kNumericFields)
            if (const unsigned char* at = listed.at(field)) {
                SCOPED_TRACE(field.word);
                ExpectFieldFromWord(field, at, HeaderWord(h, field.word));
            }
        TML_AFU_free_record_info(&info);
    }
}
