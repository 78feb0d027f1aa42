// Records and the store header: the record check, the mapping both ways and
// the measure and function-type codes.
#include <cfloat>
#include <climits>
#include <cstdint>
#include <set>
#include <utility>

#include "plova/plova.h"
#include "plova/testing.h"
#include "records_test_util.h"
#include "tmlutil/no/ind/tml_afu_header_fields.h"
#include "tmlutil/no/ind/tml_afu_header_texts.h"
#include "tmlutil/no/ind/tml_afu_record_internal.h"
#include "tmlutil/tml_afu_header.h"

using namespace recordtest;

namespace {

TML_plova_header_s HeaderOf(const TML_AFU_record_data_s& r, bool keep = false, int* status = nullptr) {
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    int st = TML_AFU_ask_afu_header(keep, &r, &h);
    if (status) *status = st;
    else EXPECT_EQ(st, 0);
    return h;
}

bool IsValidUtf8(const char* s) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p;) {
        int n = *p < 0x80 ? 1 : (*p >> 5) == 6 ? 2 : (*p >> 4) == 14 ? 3 : (*p >> 3) == 30 ? 4 : 0;
        if (n == 0) return false;
        for (int i = 1; i < n; ++i)
            if ((p[i] & 0xc0) != 0x80) return false;
        p += n;
    }
    return true;
}

}  // namespace

TEST(HeaderMapping, RecordCheckInItsOrder) {
    using Setter = void (*)(TML_AFU_record_data_s&);
    struct Case {
        const char* what;
        Setter set;
        int status;
    } cases[] = {
        {"negative version", [](TML_AFU_record_data_s& r) { r.id.version = -1; }, 3803515},
        {"negative response id", [](TML_AFU_record_data_s& r) { r.id.response_id = -2; }, 3803515},
        {"negative reference id", [](TML_AFU_record_data_s& r) { r.id.reference_id = -3; }, 3803515},
        {"name with blank", [](TML_AFU_record_data_s& r) { std::strcpy(r.header.record_name, "a b"); }, 3803504},
        {"empty name", [](TML_AFU_record_data_s& r) { r.header.record_name[0] = 0; }, 3803504},
        {"name of 81", [](TML_AFU_record_data_s& r) { std::memset(r.header.record_name, 'a', 81); }, 3803504},
        {"name without end", [](TML_AFU_record_data_s& r) { std::memset(r.header.record_name, 'a', 129); }, 3803504},
        {"id line", [](TML_AFU_record_data_s& r) { std::memset(r.id.id_line3, 'i', 81); }, 3803525},
        {"axis label", [](TML_AFU_record_data_s& r) { std::memset(r.ordinate.axis_label, 'l', 21); }, 3803526},
        {"unit label", [](TML_AFU_record_data_s& r) { std::memset(r.abscissa.unit_label, 'u', 21); }, 3803527},
        {"owner", [](TML_AFU_record_data_s& r) { std::memset(r.id.owner, 'o', 17); }, 3803528},
        {"response text", [](TML_AFU_record_data_s& r) { std::strcpy(r.id.response, "X#"); }, 3803529},
        {"response length", [](TML_AFU_record_data_s& r) { std::memset(r.id.response, 'X', 5); }, 3803529},
        {"reference text", [](TML_AFU_record_data_s& r) { std::strcpy(r.id.reference, "1 2"); }, 3803530},
        {"no x", [](TML_AFU_record_data_s& r) { r.data_points.x = nullptr; }, 3803505},
        {"no y", [](TML_AFU_record_data_s& r) { r.data_points.y = nullptr; }, 3803505},
        {"no points", [](TML_AFU_record_data_s& r) { r.data_points.count = 0; }, 3803505},
        // The first failing check wins.
        {"name and id line", [](TML_AFU_record_data_s& r) {
             std::strcpy(r.header.record_name, "a#");
             std::memset(r.id.id_line1, 'i', 81);
         }, 3803504},
        {"response and reference", [](TML_AFU_record_data_s& r) {
             std::strcpy(r.id.response, "?");
             std::strcpy(r.id.reference, "?");
         }, 3803529},
    };
    {
        Record ok("ok");
        std::strcpy(ok->id.response, "+X1");
        std::strcpy(ok->id.reference, "-z");
        EXPECT_EQ(TML_AFU_validate_record_data(&ok.data), 0);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Record r("ok");
        c.set(r.data);
        EXPECT_EQ(TML_AFU_validate_record_data(&r.data), c.status);
        int st = 0;
        HeaderOf(r.data, false, &st);
        EXPECT_EQ(st, c.status);
    }
    EXPECT_EQ(TML_AFU_validate_record_data(nullptr), 3803501);
    Record r("ok");
    EXPECT_EQ(TML_AFU_ask_afu_header(false, &r.data, nullptr), 3803501);
}

TEST(HeaderMapping, AbscissaWords) {
    Record even("e", {0, 0.5f, 1.0f});
    TML_plova_header_s h = HeaderOf(even.data);
    EXPECT_EQ(h.spacing, 1);
    EXPECT_EQ(h.abscissa_start, 0.0f);
    EXPECT_EQ(h.abscissa_increment, 0.5f);
    EXPECT_EQ(h.point_count, 3);

    Record falling("f", {4, 2, 0});
    h = HeaderOf(falling.data);
    EXPECT_EQ(h.abscissa_increment, 2.0f);  // the absolute value

    Record single("s", {2.5f}, {1});
    h = HeaderOf(single.data);
    EXPECT_EQ(h.abscissa_start, 2.5f);
    EXPECT_EQ(h.abscissa_increment, 2.5f);

    Record uneven("u", {1, 2, 7});
    uneven->abscissa.spacing = 1;
    h = HeaderOf(uneven.data);
    EXPECT_EQ(h.spacing, 0);
    EXPECT_EQ(h.abscissa_start, 1.0f);
    EXPECT_EQ(h.abscissa_increment, 7.0f);
    uneven->abscissa.spacing = 2;  // a sequence is stored as uneven
    EXPECT_EQ(HeaderOf(uneven.data).spacing, 0);
}

TEST(HeaderMapping, MeasureGroupsAndVariants) {
    Record r("psd");
    r->header.function_type = 9;
    r->unit = {5, 14, 10, 31, 5, 14};  // frequency; angular velocity per frequency
    r->z.measure = 16;
    TML_plova_header_s h = HeaderOf(r.data);
    EXPECT_EQ(h.abscissa_group.data_type, 18);
    EXPECT_EQ(h.ordinate_group.data_type, 11);
    EXPECT_EQ(h.ordinate_group.variant, 3);
    EXPECT_EQ(h.denominator_group.data_type, 18);
    EXPECT_EQ(h.denominator_group.variant, 2);
    EXPECT_EQ(h.z_group.data_type, 19);
    EXPECT_EQ(h.ordinate_unit, 31);
    EXPECT_EQ(h.denominator_unit, 14);
    r->header.function_type = 1;
    h = HeaderOf(r.data);
    EXPECT_EQ(h.ordinate_group.variant, 1);
    EXPECT_EQ(h.denominator_group.variant, 0);
    r->header.function_type = 37;
    r->unit.ordinate_measure = 8;
    h = HeaderOf(r.data);
    EXPECT_EQ(h.ordinate_group.data_type, 12);
    EXPECT_EQ(h.ordinate_group.variant, 2);
}

TEST(HeaderMapping, MeasureCodesBothWays) {
    // Every record measure of the table comes back from its header code.
    const int listed[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                          20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 35, 36, 37, 45, 46, 47};
    for (int m : listed) {
        int type = -1, variant = -1, back = -1;
        TML_AFU_ask_header_data_type(m, &type, &variant);
        EXPECT_NE(type, 0) << m;
        TML_AFU_convert_unit_type(type, variant, &back);
        EXPECT_EQ(back, m) << m;
    }
    for (int m : {0, 32, 33, 34, 38, 44, 48, -1}) {
        int type = -1, variant = -1;
        TML_AFU_ask_header_data_type(m, &type, &variant);
        EXPECT_EQ(type, 0) << m;
        EXPECT_EQ(variant, 0) << m;
    }
    int type = -1;
    TML_AFU_ask_header_data_type(9, &type, nullptr);
    EXPECT_EQ(type, 8);
    TML_AFU_ask_header_data_type(9, nullptr, nullptr);

    struct Back {
        int type, variant, start, measure;
    } back[] = {
        {8, 2, -1, 1}, {8, 3, -1, 9}, {8, 7, -1, -1}, {13, 0, -1, 2}, {13, 1, -1, 12}, {9, 3, -1, 12},
        {26, 5, -1, 12}, {12, 4, 77, 77}, {6, 0, 5, 0}, {21, 0, 5, 0}, {0, 0, 5, 0}, {99, 0, 5, 0},
    };
    for (const Back& b : back) {
        int m = b.start;
        TML_AFU_convert_unit_type(b.type, b.variant, &m);
        EXPECT_EQ(m, b.measure) << b.type << " " << b.variant;
    }
    TML_AFU_convert_unit_type(8, 0, nullptr);
}

TEST(HeaderMapping, NumbersAndTextsRoundTrip) {
    Record r("acc_1", {0, 0.25f, 0.5f}, {1, 2, 3}, {4, 5, 6});
    r->header.function_type = 4;
    r->ordinate.data_format = 2;
    r->id = {};
    std::strcpy(r->id.reference, "+X");
    r->id.reference_id = 11;
    std::strcpy(r->id.response, "-Z");
    r->id.response_id = 12;
    r->id.load_case = 13;
    r->id.version = 14;
    r->id.coordinate = 15;
    std::strcpy(r->id.owner, "owner");
    std::strcpy(r->id.id_line1, "line 1");
    std::strcpy(r->id.id_line2, "line 2");
    std::strcpy(r->id.id_line3, "line 3");
    std::strcpy(r->id.id_line4, "line 4");
    std::strcpy(r->abscissa.axis_label, "Frequency");
    std::strcpy(r->abscissa.unit_label, "Hz");
    std::strcpy(r->ordinate.axis_label, "FRF");
    std::strcpy(r->ordinate.unit_label, "g/N");
    r->abscissa.real_offset = 0.125;
    r->abscissa.real_scale = 2.5;
    r->ordinate.real_offset = 1;
    r->ordinate.imaginary_offset = 2;
    r->ordinate.real_scale = 3;
    r->ordinate.imaginary_scale = 4;
    r->ordinate.damping = 0.05;
    r->unit = {5, 14, 8, 28, 2, 5};
    r->z = {16, 53, 1.5, 3000, 0.25, 2};
    r->user = {{1.5, 2.5, 3.5, 4.5}};
    r->measure = {{1, 2, 3, 4, 5, 6, 7}, 8.5, 9, 10.5, 11.5};
    r->special = {1000, 4, 2, 146, 0.1, 6, 200, 0.01, 7, 8};
    r->options = {TML_AFU_data_Interpolation_Akima72, TML_AFU_data_Extrapolation_Parabolic};
    plova::testing::SetClockTime("01-Feb-2025 03:04:05");
    TML_plova_header_s h = HeaderOf(r.data);
    plova::testing::SetClockTime("");

    EXPECT_EQ(h.data_type, 7);
    EXPECT_EQ(h.version, 14);
    EXPECT_EQ(h.load_case, 13);
    EXPECT_EQ(h.response_id, 12);
    EXPECT_EQ(h.reference_id, 11);
    EXPECT_EQ(h.measure_word1, 1);
    EXPECT_EQ(h.measure_word2, 2);
    EXPECT_EQ(h.measure_word6, 6);
    EXPECT_EQ(h.measure_word7, 7);
    EXPECT_EQ(h.measure_word8, 9);
    EXPECT_EQ(h.measure_real1, 8.5f);
    EXPECT_EQ(h.measure_real2, 10.5f);
    EXPECT_EQ(h.measure_real3, 11.5f);
    EXPECT_EQ(h.special_words[3], 146);
    EXPECT_EQ(h.special_words[4], 200);
    EXPECT_EQ(h.special_reals[2], 0.01f);
    EXPECT_EQ(h.user_values[3], 4.5f);
    EXPECT_EQ(h.z_rpm, 3000.0f);
    EXPECT_EQ(h.damping, 0.05f);
    EXPECT_EQ(h.abscissa_scale, 2.5f);
    EXPECT_EQ(h.interpolation, 2);
    EXPECT_EQ(h.extrapolation, 1);
    EXPECT_STREQ(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], "acc_1");
    EXPECT_STREQ(h.text_slots[TML_PLOVA_SLOT_ID_LINE3], "line 3");
    EXPECT_STREQ(h.text_slots[TML_PLOVA_SLOT_CREATION_DATE], "01-Feb-2025 03:04:05");
    EXPECT_STREQ(h.text_slots[TML_PLOVA_SLOT_MODIFICATION_TIME], "01-Feb-2025 03:04:05");
    EXPECT_STREQ(h.text_fields[TML_PLOVA_FIELD_CREATION_TIME], "01-Feb-2025 03:04:05");
    EXPECT_STREQ(h.text_fields[TML_PLOVA_FIELD_CREATION_OWNER], "owner");
    EXPECT_STREQ(h.text_fields[TML_PLOVA_FIELD_LAST_OWNER], "owner");
    EXPECT_STREQ(h.text_slots[TML_PLOVA_SLOT_OWNER], "owner");
    EXPECT_STREQ(h.text_slots[TML_PLOVA_SLOT_ORDINATE_UNIT_LABEL], "g/N");
    EXPECT_STREQ(h.text_slots[TML_PLOVA_SLOT_RESPONSE_DIRECTION], "-Z");
    EXPECT_STREQ(h.text_slots[TML_PLOVA_SLOT_REFERENCE_DIRECTION], "+X");

    // An edit keeps the creation texts.
    std::strcpy(r->id.owner, "editor");
    TML_plova_header_s edited = h;
    plova::testing::SetClockTime("09-Feb-2025 00:00:00");
    ASSERT_EQ(TML_AFU_ask_afu_header(true, &r.data, &edited), 0);
    plova::testing::SetClockTime("");
    EXPECT_STREQ(edited.text_slots[TML_PLOVA_SLOT_CREATION_DATE], "01-Feb-2025 03:04:05");
    EXPECT_STREQ(edited.text_fields[TML_PLOVA_FIELD_CREATION_OWNER], "owner");
    EXPECT_STREQ(edited.text_fields[TML_PLOVA_FIELD_LAST_OWNER], "editor");
    EXPECT_STREQ(edited.text_slots[TML_PLOVA_SLOT_MODIFICATION_TIME], "09-Feb-2025 00:00:00");

    // Back into a store record.
    TML_AFU_record_data_s back;
    TML_AFU_init_record_data(&back);
    TML_AFU_set_record_header_data(back, h);
    EXPECT_EQ(back.header.function_type, 4);
    EXPECT_STREQ(back.header.record_name, "acc_1");
    EXPECT_EQ(back.ordinate.data_format, 2);
    EXPECT_EQ(back.abscissa.spacing, 0);
    EXPECT_EQ(back.id.coordinate, 15);
    EXPECT_STREQ(back.id.owner, "owner");
    EXPECT_STREQ(back.id.reference, "+X");
    EXPECT_STREQ(back.id.id_line4, "line 4");
    EXPECT_STREQ(back.abscissa.axis_label, "Frequency");
    EXPECT_EQ(back.unit.abscissa_measure, 5);
    EXPECT_EQ(back.unit.ordinate_measure, 8);
    EXPECT_EQ(back.unit.ordinate_unit, 28);
    EXPECT_EQ(back.unit.denominator_measure, 2);
    EXPECT_EQ(back.z.measure, 16);
    EXPECT_EQ(back.z.unit, 53);
    EXPECT_EQ(back.z.time_value, 0.25);
    EXPECT_EQ(back.ordinate.damping, static_cast<double>(0.05f));
    EXPECT_EQ(back.abscissa.real_offset, 0.125);
    EXPECT_EQ(back.special.flags, 146);
    EXPECT_EQ(back.special.slope, 6.0);
    EXPECT_EQ(back.special.real5, 8.0);
    EXPECT_EQ(back.options.extrapolation, TML_AFU_data_Extrapolation_Parabolic);
    EXPECT_EQ(back.data_points.count, 3);
    EXPECT_EQ(back.data_points.x, nullptr);
    // Not read back: user values, measure words, file name.
    EXPECT_EQ(back.user.values[0], 0.0);
    EXPECT_EQ(back.measure.words[0], 0);

    // Into a working record, with its even data.
    TML_AFU_table_func_s w;
    TML_init_table_func_data(&w);
    ASSERT_EQ(TML_AFU_set_afu_header(&h, &w), 0);
    EXPECT_EQ(w.even.count, 3);
    EXPECT_EQ(w.even.start, 0.0);
    EXPECT_EQ(w.even.increment, 0.25);
    EXPECT_EQ(w.abscissa.spacing, 0);
    EXPECT_STREQ(w.id.id_line2, "line 2");
    EXPECT_EQ(TML_AFU_set_afu_header(nullptr, &w), 3803501);
    EXPECT_EQ(TML_AFU_set_afu_header(&h, nullptr), 3803501);
}

TEST(HeaderMapping, OddHeaderWordsReadBack) {
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    h.data_type = 6;
    h.spacing = 2;
    h.abscissa_start = 3;
    h.abscissa_increment = 9;
    TML_AFU_table_func_s w;
    TML_init_table_func_data(&w);
    ASSERT_EQ(TML_AFU_set_afu_header(&h, &w), 0);
    EXPECT_EQ(w.ordinate.data_format, 1);  // double-precision pairs are pairs
    EXPECT_EQ(w.abscissa.spacing, 1);
    EXPECT_EQ(w.even.start, 3.0);
    EXPECT_EQ(w.even.increment, 9.0);  // the spacing word is not 0
    h.spacing = 0;
    h.data_type = 5;
    TML_init_table_func_data(&w);
    ASSERT_EQ(TML_AFU_set_afu_header(&h, &w), 0);
    EXPECT_EQ(w.even.increment, 0.01);  // kept
    EXPECT_EQ(w.ordinate.data_format, 1);
    EXPECT_EQ(w.abscissa.spacing, 1);
}

TEST(HeaderMapping, DataTypesOfBothPrecisionsGiveTheirDataFormat) {
    // Real 2 and 4, real and imaginary 5 and 6, magnitude and phase 7 and 8;
    // any other word reads as real.
    const struct {
        int data_type, data_format;
    } cases[] = {{2, 0}, {4, 0}, {5, 1}, {6, 1}, {7, 2}, {8, 2}, {0, 0}, {3, 0}, {9, 0}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data_type);
        TML_plova_header_s h;
        TML_AFU_InitializePlovaHeader(&h);
        h.data_type = c.data_type;
        TML_AFU_table_func_s w;
        TML_init_table_func_data(&w);
        ASSERT_EQ(TML_AFU_set_afu_header(&h, &w), 0);
        EXPECT_EQ(w.ordinate.data_format, c.data_format);
        TML_AFU_record_data_s r;
        TML_AFU_InitializeRecordData(&r);
        TML_AFU_set_record_header_data(r, h);
        EXPECT_EQ(r.ordinate.data_format, c.data_format);
    }
}

// Every text the header shares with the record parts, from the same tables
// the mapping uses: record to header lands in the table's slot, and header
// to record (both forms) brings it back.
template <class Part, std::size_t N, std::size_t K>
void CheckSharedTexts(const tml::header_texts::SharedText<Part, N> (&table)[K], Part& (*part)(TML_AFU_record_data_s&),
                      Part& (*working)(TML_AFU_table_func_s&)) {
    for (const auto& t : table) {
        SCOPED_TRACE(t.slot);
        Record r("texts");
        // Valid in every field (directions allow letters, digits, + and -).
        const std::string text =
            (std::string("T") + std::to_string(t.slot) + "abcdefgh").substr(0, static_cast<std::size_t>(std::min(t.chars, 8)));
        std::strcpy(part(r.data).*(t.field), text.c_str());
        TML_plova_header_s h;
        TML_AFU_InitializePlovaHeader(&h);
        ASSERT_EQ(TML_AFU_ask_afu_header(false, &r.data, &h), 0);
        EXPECT_STREQ(h.text_slots[t.slot], text.c_str());
        TML_AFU_record_data_s back;
        TML_AFU_InitializeRecordData(&back);
        TML_AFU_set_record_header_data(back, h);
        EXPECT_STREQ(part(back).*(t.field), text.c_str());
        TML_AFU_table_func_s w;
        TML_init_table_func_data(&w);
        ASSERT_EQ(TML_AFU_set_afu_header(&h, &w), 0);
        EXPECT_STREQ(working(w).*(t.field), text.c_str());
    }
}

TEST(HeaderMapping, SharedTextsRoundTripOverTheirTables) {
    using namespace tml::header_texts;
    auto id = +[](TML_AFU_record_data_s& r) -> TML_AFU_record_id_s& { return r.id; };
    auto wid = +[](TML_AFU_table_func_s& w) -> TML_AFU_record_id_s& { return w.id; };
    CheckSharedTexts(kIdTexts, id, wid);
    CheckSharedTexts(kOwnerTexts, id, wid);
    CheckSharedTexts(kDirectionTexts, id, wid);
    CheckSharedTexts(kAbscissaTexts, +[](TML_AFU_record_data_s& r) -> TML_AFU_record_abs_s& { return r.abscissa; },
                     +[](TML_AFU_table_func_s& w) -> TML_AFU_record_abs_s& { return w.abscissa; });
    CheckSharedTexts(kOrdinateTexts, +[](TML_AFU_record_data_s& r) -> TML_AFU_record_ord_s& { return r.ordinate; },
                     +[](TML_AFU_table_func_s& w) -> TML_AFU_record_ord_s& { return w.ordinate; });
}

TEST(HeaderMapping, TextsAreCutWithoutSplittingCharacters) {
    // Header slots hold 80 bytes of text: 40 two-byte characters.
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    std::string e40;
    for (int i = 0; i < 40; ++i) e40 += "\xc3\xa9";
    std::strcpy(h.text_slots[TML_PLOVA_SLOT_ABSCISSA_AXIS_LABEL], e40.c_str());
    std::strcpy(h.text_slots[TML_PLOVA_SLOT_OWNER], e40.c_str());
    std::strcpy(h.text_slots[TML_PLOVA_SLOT_RESPONSE_DIRECTION], "ABCDEFG");
    std::string a3e = "abc\xe2\x82\xac";  // 3 letters and a three-byte character
    std::strcpy(h.text_slots[TML_PLOVA_SLOT_REFERENCE_DIRECTION], a3e.c_str());
    // A slot without its terminator is read within the slot.
    std::memset(h.text_slots[TML_PLOVA_SLOT_ID_LINE1], 'k', 81);
    TML_AFU_table_func_s w;
    TML_init_table_func_data(&w);
    ASSERT_EQ(TML_AFU_set_afu_header(&h, &w), 0);
    EXPECT_EQ(std::strlen(w.abscissa.axis_label), 20u);
    EXPECT_TRUE(IsValidUtf8(w.abscissa.axis_label));
    EXPECT_EQ(std::strlen(w.id.owner), 16u);
    EXPECT_TRUE(IsValidUtf8(w.id.owner));
    EXPECT_STREQ(w.id.response, "ABCD");
    EXPECT_STREQ(w.id.reference, "abc");
    EXPECT_EQ(std::strlen(w.id.id_line1), 80u);

    // Record to header: a 20-character label of two-byte characters does not
    // fit its 21 bytes and is refused; 10 such characters fit and are kept.
    Record r("n");
    std::string e10;
    for (int i = 0; i < 10; ++i) e10 += "\xc3\xa9";
    std::strcpy(r->ordinate.unit_label, e10.c_str());
    TML_plova_header_s out = HeaderOf(r.data);
    EXPECT_EQ(std::string(out.text_slots[TML_PLOVA_SLOT_ORDINATE_UNIT_LABEL]), e10);
}

TEST(HeaderMapping, FunctionTypesBothWays) {
    struct Pair {
        int macro, type, function_type;
    } pairs[] = {
        {0, 1, 1},  {0, 2, 12}, {0, 3, 9},  {0, 4, 24}, {0, 5, 4},  {0, 6, 31}, {0, 7, 32}, {0, 8, 33},
        {0, 9, 3},  {0, 10, 5}, {0, 11, 34}, {0, 12, 35}, {0, 13, 36}, {0, 14, 37}, {0, 15, 38}, {0, 16, 39},
        {1, 0, 1},  {1, 1, 35}, {1, 2, 36}, {1, 3, 38}, {1, 4, 39},
        {2, 1, 1},  {2, 2, 12}, {2, 3, 9},  {2, 4, 24}, {2, 5, 4},  {2, 6, 3},  {2, 7, 5},  {2, 8, 37},
        {3, 1, 1},  {3, 2, 12}, {3, 3, 9},  {3, 4, 24}, {3, 5, 37},
        {4, 1, 1},  {4, 2, 31}, {4, 3, 32}, {4, 4, 33},
    };
    for (const Pair& p : pairs) {
        int ft = -1, type = -1;
        TML_AFU_ask_header_func_type(p.macro, p.type, &ft);
        EXPECT_EQ(ft, p.function_type) << p.macro << " " << p.type;
        TML_AFU_set_table_func_type(p.function_type, p.macro, &type);
        EXPECT_EQ(type, p.type) << p.macro << " " << p.function_type;
    }
    struct Other {
        int macro, type, function_type;
    } others[] = {{0, 0, 0}, {0, 17, 0}, {1, 5, 1}, {1, -1, 1}, {2, 0, 0}, {3, 9, 0}, {4, 5, 0}, {5, 1, 0}, {-1, 1, 0}};
    for (const Other& o : others) {
        int ft = -1;
        TML_AFU_ask_header_func_type(o.macro, o.type, &ft);
        EXPECT_EQ(ft, o.function_type) << o.macro << " " << o.type;
    }
    TML_AFU_ask_header_func_type(0, 1, nullptr);

    struct Reverse {
        int function_type, macro, start, type;
    } reverse[] = {
        {37, 1, 99, 99},  // a listed type that this macro type does not pair: unchanged
        {3, 3, 99, 99},   {31, 2, 99, 99},
        {0, 0, 99, 0},    {0, 1, 99, 4},  {40, 2, 99, 0}, {41, 1, 99, 4}, {2, 4, 99, 0}, {-3, 3, 99, 0},
        {0, 5, 99, 99},   {9, 7, 99, 99},
    };
    for (const Reverse& r : reverse) {
        int type = r.start;
        TML_AFU_set_table_func_type(r.function_type, r.macro, &type);
        EXPECT_EQ(type, r.type) << r.function_type << " " << r.macro;
    }
    TML_AFU_set_table_func_type(1, 0, nullptr);
}

namespace {

std::uint32_t WordBits(const TML_plova_header_s& h, int word) {
    std::uint32_t bits;
    std::memcpy(&bits, reinterpret_cast<const unsigned char*>(&h) + 4 * word, sizeof bits);
    return bits;
}

void SetWordBits(TML_plova_header_s& h, int word, std::uint32_t bits) {
    std::memcpy(reinterpret_cast<unsigned char*>(&h) + 4 * word, &bits, sizeof bits);
}

}  // namespace

// The field table holds each number that the header and the record share
// once: the header words that carry a record number (the word table of the
// store header), ints below word 52 and floats from it on, each record field
// once.
TEST(HeaderFieldTable, HoldsEverySharedWordOnce) {
    using namespace tml::header_fields;
    std::set<int> want = {0, 1, 2, 4, 5, 6, 8, 10, 12, 13, 14, 15, 17, 18, 19, 40, 41, 42, 43, 49, 50, 54, 68, 73, 74, 80};
    for (int w = 44; w <= 48; ++w) want.insert(w);  // special words
    for (int w = 55; w <= 58; ++w) want.insert(w);  // z values
    for (int w = 63; w <= 67; ++w) want.insert(w);  // ordinate reals
    for (int w = 69; w <= 72; ++w) want.insert(w);  // user values
    for (int w = 75; w <= 79; ++w) want.insert(w);  // special reals
    std::set<int> words;
    std::set<std::pair<int, std::size_t>> fields;
    for (const NumericField& f : kNumericFields) {
        SCOPED_TRACE(f.word);
        EXPECT_TRUE(words.insert(f.word).second);
        EXPECT_TRUE(fields.insert({static_cast<int>(f.part), f.offset}).second);
        EXPECT_EQ(f.kind == Kind::Real, f.word >= 52);
    }
    EXPECT_EQ(words, want);
}

// Each number of the table at its extremes, on its own: record to header
// changes its word and no other word but those it steers (the function
// type the squared variants, the point count the abscissa words); header to
// record brings it back into the store record and the working record, but
// for the user values and the measure part, which neither reads back.
TEST(HeaderFieldTable, EachNumberAtItsExtremesBothWays) {
    using namespace tml::header_fields;
    plova::testing::SetClockTime("04-Apr-2024 04:04:04");
    Record base("extremes", {0, 1, 2}, {5, 6, 7});
    const TML_plova_header_s before = HeaderOf(base.data);
    const int int_values[] = {INT_MIN, -1, 1, INT_MAX};
    const double real_values[] = {-static_cast<double>(FLT_MAX), -0.1, static_cast<double>(FLT_TRUE_MIN),
                                  static_cast<double>(FLT_MAX)};
    for (const NumericField& f : kNumericFields) {
        SCOPED_TRACE(f.word);
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            // Record to header.
            Record r("extremes", {0, 1, 2}, {5, 6, 7});
            std::uint32_t want;
            if (f.part == Part::Points) {
                // The count is that of the arrays: 1 to 3.
                const int n = 1 + k % 3;
                std::memcpy(PartsOf(r.data).at(f), &n, sizeof n);
                std::memcpy(&want, &n, sizeof want);
            } else if (f.kind == Kind::Int) {
                // Ids that may not be negative take their positive extremes.
                const bool id = f.part == Part::Id && f.word != 1 && f.word != 2;
                const int v = id ? (int_values[k] < 0 ? 0 : int_values[k]) : int_values[k];
                std::memcpy(PartsOf(r.data).at(f), &v, sizeof v);
                std::memcpy(&want, &v, sizeof want);
            } else {
                std::memcpy(PartsOf(r.data).at(f), &real_values[k], sizeof(double));
                const float narrowed = static_cast<float>(real_values[k]);
                std::memcpy(&want, &narrowed, sizeof want);
            }
            const TML_plova_header_s h = HeaderOf(r.data);
            EXPECT_EQ(WordBits(h, f.word), want);
            for (int w = 0; w < 81; ++w) {
                if (w == f.word) continue;
                const bool steered = (f.part == Part::FunctionType && (w == 21 || w == 31)) ||
                                     (f.part == Part::Points && (w == 52 || w == 53));
                if (!steered) {
                    EXPECT_EQ(WordBits(h, w), WordBits(before, w)) << "word " << w;
                }
            }

            // Header to record, from the bare word.
            TML_plova_header_s stored = before;
            std::uint32_t bits = want;
            if (f.kind == Kind::Int) {
                std::memcpy(&bits, &int_values[k], sizeof bits);
            }
            SetWordBits(stored, f.word, bits);
            TML_AFU_record_data_s back;
            TML_AFU_InitializeRecordData(&back);
            TML_AFU_record_data_s initial = back;
            TML_AFU_set_record_header_data(back, stored);
            TML_AFU_table_func_s w;
            TML_init_table_func_data(&w);
            ASSERT_EQ(TML_AFU_set_afu_header(&stored, &w), 0);
            const unsigned char* in_record = PartsOf(back).at(f);
            const unsigned char* in_working = PartsOf(w).at(f);
            if (f.part == Part::User || f.part == Part::Measure) {
                EXPECT_EQ(std::memcmp(in_record, PartsOf(initial).at(f), f.kind == Kind::Int ? 4 : 8), 0);
                EXPECT_EQ(in_working, nullptr);
                continue;
            }
            for (const unsigned char* at : {in_record, in_working}) {
                if (f.kind == Kind::Int) {
                    int got;
                    std::memcpy(&got, at, sizeof got);
                    EXPECT_EQ(got, int_values[k]);
                } else {
                    float stored_value;
                    std::memcpy(&stored_value, &bits, sizeof stored_value);
                    double got;
                    std::memcpy(&got, at, sizeof got);
                    EXPECT_EQ(got, static_cast<double>(stored_value));
                }
            }
        }
    }
    plova::testing::SetClockTime("");
}
