// The abscissa, ordinate and z header classes through their exported entry
// points: every getter and setter, null objects and outputs, labels, dispose.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kestra/memory.h"
#include "kestra/testing.h"
#include "tmlutil/pa_cae_afu_abscissa_header_info.h"
#include "tmlutil/pa_cae_afu_ordinate_header_info.h"
#include "tmlutil/pa_cae_afu_zheader_info.h"
#include "plova/plova.h"
#include "tmlutil/tml_pa_objects.h"

namespace {

constexpr int kNullObject = 3520011;

// Frees the object when the test ends, also when a failed ASSERT returns early. The tests pass the
// address of p to an allocator, which fills it in.
template <class Part>
struct Owned {
    Part* p = nullptr;
    ~Owned() { SM_free(p); }
};

// Number accessors of one class as (setter, getter) pairs on the part.
template <class Part, class V>
struct NumberCase {
    const char* name;
    int (*set)(Part*, V);
    int (*get)(Part*, V*);
    // A pointer to the member, so the check can read the stored value directly and does not depend
    // on the getter.
    V Part::*field;
    V value;
};

// The table is taken by reference so that its length is deduced and new rows need no count. Part
// and V are deduced too, which is why int and double accessors stand in separate tables.
template <class Part, class V, std::size_t N>
void check_numbers(Part* object, const NumberCase<Part, V> (&cases)[N]) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.set(object, c.value), 0);
        // The field is read before the getter is tried. A setter and getter that both used the
        // same wrong field would agree with each other, and only this line would show it.
        EXPECT_EQ(object->*c.field, c.value);
        V out{};
        EXPECT_EQ(c.get(object, &out), 0);
        EXPECT_EQ(out, c.value);
        // A null output on a real object is accepted with status 0, while a null object is refused
        // even when the output is valid.
        EXPECT_EQ(c.get(object, nullptr), 0);
        // No table uses 12345 as a value, so finding it unchanged proves that the refused getter
        // wrote nothing.
        V untouched = V(12345);
        EXPECT_EQ(c.set(nullptr, c.value), kNullObject);
        EXPECT_EQ(c.get(nullptr, &untouched), kNullObject);
        EXPECT_EQ(untouched, V(12345));
    }
}

template <class Part>
struct LabelCase {
    const char* name;
    int (*set)(Part*, const char*);
    int (*get)(Part*, char**);
    char (Part::*field)[TML_AFU_LABEL_SIZE];
    // The second label of the same record, watched while the first one is set.
    char (Part::*other)[TML_AFU_LABEL_SIZE];
};

// Runs every text through each label. The limit is 20 characters: the text of 25 loses its last
// five without an error status, and the text of exactly 20 stays whole.
template <class Part, std::size_t N>
void check_labels(Part* object, const LabelCase<Part> (&cases)[N]) {
    struct Text {
        const char* in;
        const char* kept;
    } texts[] = {
        {"Time", "Time"},
        {"abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrst"},  // 25 characters: the first 20 kept
        {"abcdefghijklmnopqrst", "abcdefghijklmnopqrst"},       // exactly 20: kept whole
        {"", ""},
        {nullptr, ""},  // null empties the label
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& t : texts) {
            // Written afresh for every text, so a copy that ran over into the other label, or a
            // setter that used the wrong one, shows at once.
            std::strcpy(object->*c.other, "other");
            EXPECT_EQ(c.set(object, t.in), 0);
            EXPECT_STREQ(object->*c.field, t.kept);
            EXPECT_STREQ(object->*c.other, "other");  // the labels are independent
            char* out = nullptr;
            EXPECT_EQ(c.get(object, &out), 0);
            // The assertion protects the string comparison below, which needs a real text. On
            // failure it returns only from this helper, and the calling test goes on.
            ASSERT_NE(out, nullptr);  // a new text, also when empty
            EXPECT_STREQ(out, t.kept);
            // Each get call allocates its own text, so it is freed once per round.
            SM_free(out);
        }
        EXPECT_EQ(c.get(object, nullptr), 0);
        char* untouched = nullptr;
        EXPECT_EQ(c.set(nullptr, "x"), kNullObject);
        EXPECT_EQ(c.get(nullptr, &untouched), kNullObject);
        EXPECT_EQ(untouched, nullptr);
    }
}

using Abs = TML_AFU_record_abs_s;
using Ord = TML_AFU_record_ord_s;
using Z = TML_AFU_record_z_s;

}  // namespace

TEST(HeaderClasses, AbscissaAccessorsStoreWhatTheyAreGiven) {
    Owned<Abs> o;
    ASSERT_EQ(PAUTL_AFU_ABSCISSA_HEADER_INFO__new(&o.p), 0);
    // Spacing is set twice with different values, so the second row also proves that an existing
    // value is replaced.
    const NumberCase<Abs, int> ints[] = {
        {"Spacing 2", XPA_AFU_ABSCISSA_HEADER_INFO_set_spacing, XPA_AFU_ABSCISSA_HEADER_INFO_get_spacing,
         &Abs::spacing, 2},
        {"Spacing 7", XPA_AFU_ABSCISSA_HEADER_INFO_set_spacing, XPA_AFU_ABSCISSA_HEADER_INFO_get_spacing,
         &Abs::spacing, 7},
    };
    // 1e-300 is far below the range of a float, so a value passed through single precision would
    // come back as zero.
    const NumberCase<Abs, double> doubles[] = {
        {"RealOffset", XPA_AFU_ABSCISSA_HEADER_INFO_set_real_offset, XPA_AFU_ABSCISSA_HEADER_INFO_get_real_offset,
         &Abs::real_offset, -2.5},
        {"RealScale", XPA_AFU_ABSCISSA_HEADER_INFO_set_real_scale, XPA_AFU_ABSCISSA_HEADER_INFO_get_real_scale,
         &Abs::real_scale, 1e-300},
    };
    // The two rows mirror each other, with field and other exchanged, so each label is tested once
    // as the target and once as the bystander.
    const LabelCase<Abs> labels[] = {
        {"AxisLabel", XPA_AFU_ABSCISSA_HEADER_INFO_set_axis_label, XPA_AFU_ABSCISSA_HEADER_INFO_get_axis_label,
         &Abs::axis_label, &Abs::unit_label},
        {"UnitLabel", XPA_AFU_ABSCISSA_HEADER_INFO_set_unit_label, XPA_AFU_ABSCISSA_HEADER_INFO_get_unit_label,
         &Abs::unit_label, &Abs::axis_label},
    };
    check_numbers(o.p, ints);
    check_numbers(o.p, doubles);
    check_labels(o.p, labels);
}

TEST(HeaderClasses, OrdinateAccessorsStoreWhatTheyAreGiven) {
    Owned<Ord> o;
    ASSERT_EQ(PAUTL_AFU_ORDINATE_HEADER_INFO__new(&o.p), 0);
    // The -1 row shows that a negative format is stored and returned as given.
    const NumberCase<Ord, int> ints[] = {
        {"DataFormat 2", XPA_AFU_ORDINATE_HEADER_INFO_set_data_format, XPA_AFU_ORDINATE_HEADER_INFO_get_data_format,
         &Ord::data_format, 2},
        {"DataFormat -1", XPA_AFU_ORDINATE_HEADER_INFO_set_data_format,
         XPA_AFU_ORDINATE_HEADER_INFO_get_data_format, &Ord::data_format, -1},
    };
    // The values all differ. An accessor bound to a neighbouring field would leave its own field
    // without the expected number, for example imaginary_offset without its 3.5.
    const NumberCase<Ord, double> doubles[] = {
        {"RealOffset", XPA_AFU_ORDINATE_HEADER_INFO_set_real_offset, XPA_AFU_ORDINATE_HEADER_INFO_get_real_offset,
         &Ord::real_offset, 1.25},
        {"ImaginaryOffset", XPA_AFU_ORDINATE_HEADER_INFO_set_imaginary_offset,
         XPA_AFU_ORDINATE_HEADER_INFO_get_imaginary_offset, &Ord::imaginary_offset, 3.5},
        {"RealScale", XPA_AFU_ORDINATE_HEADER_INFO_set_real_scale, XPA_AFU_ORDINATE_HEADER_INFO_get_real_scale,
         &Ord::real_scale, 4.75},
        {"ImaginaryScale", XPA_AFU_ORDINATE_HEADER_INFO_set_imaginary_scale,
         XPA_AFU_ORDINATE_HEADER_INFO_get_imaginary_scale, &Ord::imaginary_scale, 6.0},
        {"Damping", XPA_AFU_ORDINATE_HEADER_INFO_set_damping, XPA_AFU_ORDINATE_HEADER_INFO_get_damping,
         &Ord::damping, -0.5},
    };
    const LabelCase<Ord> labels[] = {
        {"AxisLabel", XPA_AFU_ORDINATE_HEADER_INFO_set_axis_label, XPA_AFU_ORDINATE_HEADER_INFO_get_axis_label,
         &Ord::axis_label, &Ord::unit_label},
        {"UnitLabel", XPA_AFU_ORDINATE_HEADER_INFO_set_unit_label, XPA_AFU_ORDINATE_HEADER_INFO_get_unit_label,
         &Ord::unit_label, &Ord::axis_label},
    };
    check_numbers(o.p, ints);
    check_numbers(o.p, doubles);
    check_labels(o.p, labels);
}

TEST(HeaderClasses, ImaginaryScaleAndOffsetAreSeparateValues) {
    Owned<Ord> o;
    ASSERT_EQ(PAUTL_AFU_ORDINATE_HEADER_INFO__new(&o.p), 0);
    // Both values are set before either is read. If they shared one place, the offset would come
    // back as 2.0.
    EXPECT_EQ(XPA_AFU_ORDINATE_HEADER_INFO_set_imaginary_offset(o.p, 1.0), 0);
    EXPECT_EQ(XPA_AFU_ORDINATE_HEADER_INFO_set_imaginary_scale(o.p, 2.0), 0);
    double offset = 0, scale = 0;
    EXPECT_EQ(XPA_AFU_ORDINATE_HEADER_INFO_get_imaginary_offset(o.p, &offset), 0);
    EXPECT_EQ(XPA_AFU_ORDINATE_HEADER_INFO_get_imaginary_scale(o.p, &scale), 0);
    EXPECT_EQ(offset, 1.0);
    EXPECT_EQ(scale, 2.0);
}

TEST(HeaderClasses, ZValuesStoreWhatTheyAreGiven) {
    Owned<Z> o;
    ASSERT_EQ(PAUTL_AFU_Z_HEADER_INFO__new(&o.p), 0);
    // Each value has its own number, so storing one in the place of another would show.
    const NumberCase<Z, double> doubles[] = {
        {"GeneralValue", XPA_AFU_Z_HEADER_INFO_set_general_value, XPA_AFU_Z_HEADER_INFO_get_general_value,
         &Z::general_value, 1.5},
        {"RpmValue", XPA_AFU_Z_HEADER_INFO_set_rpm_value, XPA_AFU_Z_HEADER_INFO_get_rpm_value, &Z::rpm_value,
         3000.0},
        {"TimeValue", XPA_AFU_Z_HEADER_INFO_set_time_value, XPA_AFU_Z_HEADER_INFO_get_time_value, &Z::time_value,
         0.125},
        {"OrderValue", XPA_AFU_Z_HEADER_INFO_set_order_value, XPA_AFU_Z_HEADER_INFO_get_order_value,
         &Z::order_value, 2.0},
    };
    check_numbers(o.p, doubles);
}

TEST(HeaderClasses, ZUnitGoesThroughTheRecordsMeasureAndUnit) {
    Owned<Z> o;
    ASSERT_EQ(PAUTL_AFU_Z_HEADER_INFO__new(&o.p), 0);
    // Each row gives the unit to set, the measure and unit expected in the record, and the unit
    // read back. For most rows the last equals the first, but PowerW is stored as 0 and 0 and
    // comes back as Unknown.
    struct Case {
        PA_xy_function_unit set;
        int measure, unit;
        PA_xy_function_unit got;
    } cases[] = {
        {PA_xy_function_unit_FrequencyHz, PA_xy_function_measure_Frequency, PA_xy_function_unit_FrequencyHz,
         PA_xy_function_unit_FrequencyHz},
        {PA_xy_function_unit_DisplacementCm, PA_xy_function_measure_Displacement, PA_xy_function_unit_DisplacementCm,
         PA_xy_function_unit_DisplacementCm},
        {PA_xy_function_unit_RpmRpm, PA_xy_function_measure_Rpm, PA_xy_function_unit_RpmRpm,
         PA_xy_function_unit_RpmRpm},
        // A measure that AFU files cannot hold: general measure, unknown unit.
        {PA_xy_function_unit_PowerW, 0, 0, PA_xy_function_unit_Unknown},
        {PA_xy_function_unit_MessDensityKgM3, 0, 0, PA_xy_function_unit_Unknown},
    };
    // The error log is captured while the units are set and cleared afterwards, so no captured
    // line stays behind for a later test.
    kestra::testing::CaptureErrorLog(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        // The status is 0 even for units that the record cannot hold. A caller learns of the loss
        // only by reading the unit back.
        EXPECT_EQ(XPA_AFU_Z_HEADER_INFO_set_unit(o.p, c.set), 0);
        EXPECT_EQ(o.p->measure, c.measure);
        EXPECT_EQ(o.p->unit, c.unit);
        // No row expects this start value, so a getter that wrote nothing would fail the
        // comparison.
        PA_xy_function_unit got = PA_xy_function_unit_Number;
        EXPECT_EQ(XPA_AFU_Z_HEADER_INFO_get_unit(o.p, &got), 0);
        EXPECT_EQ(got, c.got);
    }
    kestra::testing::CaptureErrorLog(false);
    kestra::testing::ClearErrorLog();
    PA_xy_function_unit untouched = PA_xy_function_unit_Number;
    EXPECT_EQ(XPA_AFU_Z_HEADER_INFO_get_unit(o.p, nullptr), 0);
    EXPECT_EQ(XPA_AFU_Z_HEADER_INFO_set_unit(nullptr, PA_xy_function_unit_TimeSec), kNullObject);
    EXPECT_EQ(XPA_AFU_Z_HEADER_INFO_get_unit(nullptr, &untouched), kNullObject);
    EXPECT_EQ(untouched, PA_xy_function_unit_Number);
}

TEST(HeaderClasses, DisposeReleasesAndRefusesNull) {
    // Plain pointers are used here instead of Owned, because the dispose calls under test already
    // release the objects and Owned would free them a second time.
    Abs* a = nullptr;
    Ord* r = nullptr;
    Z* z = nullptr;
    ASSERT_EQ(PAUTL_AFU_ABSCISSA_HEADER_INFO__new(&a), 0);
    ASSERT_EQ(PAUTL_AFU_ORDINATE_HEADER_INFO__new(&r), 0);
    ASSERT_EQ(PAUTL_AFU_Z_HEADER_INFO__new(&z), 0);
    EXPECT_EQ(XPA_AFU_ABSCISSA_HEADER_INFO_dispose(a), 0);
    EXPECT_EQ(XPA_AFU_ORDINATE_HEADER_INFO_dispose(r), 0);
    EXPECT_EQ(XPA_AFU_Z_HEADER_INFO_dispose(z), 0);
    // Unlike free, dispose does not pass over a null pointer quietly but reports it as an error.
    EXPECT_EQ(XPA_AFU_ABSCISSA_HEADER_INFO_dispose(nullptr), kNullObject);
    EXPECT_EQ(XPA_AFU_ORDINATE_HEADER_INFO_dispose(nullptr), kNullObject);
    EXPECT_EQ(XPA_AFU_Z_HEADER_INFO_dispose(nullptr), kNullObject);
    // The allocators create nothing for a null output.
    EXPECT_EQ(PAUTL_AFU_ABSCISSA_HEADER_INFO__new(nullptr), 0);
}

TEST(HeaderClasses, NewObjectsStartAsTheStoreInitialisesTheirPart) {
    Owned<Abs> a;
    Owned<Ord> r;
    ASSERT_EQ(PAUTL_AFU_ABSCISSA_HEADER_INFO__new(&a.p), 0);
    ASSERT_EQ(PAUTL_AFU_ORDINATE_HEADER_INFO__new(&r.p), 0);
    // The expected records start with zeroed members and then go through the store's own
    // initialisers, so the test follows any change to the initial values without repeating them
    // here.
    Abs ea{};
    Ord er{};
    TML_AFU_InitializeRecordAbsData(&ea);
    TML_AFU_InitializeRecordOrdData(&er);
    // The comparison covers the whole record, including the label bytes after the terminator, so a
    // new object must match in more than its visible values.
    EXPECT_EQ(std::memcmp(a.p, &ea, sizeof ea), 0);
    EXPECT_EQ(std::memcmp(r.p, &er, sizeof er), 0);
}
