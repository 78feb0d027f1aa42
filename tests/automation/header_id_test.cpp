// The identification header class through its exported entry points.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kestra/memory.h"
#include "pavo/testing.h"
#include "tmlutil/pa_cae_afu_header_id.h"
#include "tmlutil/pac/ind/pa_cae_afu_header_id_pavo.h"
#include "tmlutil/tml_pa_objects.h"

namespace {

using Id = TML_AFU_record_id_s;
// Status the entry points give for a null object. The text setters return it for a null text as
// well.
constexpr int kNullObject = 3520011;

// One integer property. The member pointer lets the test read the stored value straight from the
// object, so a setter and getter that were wrong in the same way would still be caught.
struct NumberCase {
    const char* name;
    int (*set)(Id*, int);
    int (*get)(Id*, int*);
    int Id::*field;
};

struct TextCase {
    const char* name;
    int (*set)(Id*, const char*);
    int (*get)(Id*, char**);
    std::size_t kept;  // characters a field keeps
    // A function instead of a member pointer, because text arrays of different lengths have
    // different types. Each captureless lambda lets its array decay to char*, so all rows fit one
    // table type.
    char* (*field)(Id*);
};

}  // namespace

TEST(HeaderIdClass, NumbersAreStoredAsGiven) {
    const NumberCase cases[] = {
        {"ReferenceId", XPA_AFU_HEADER_ID_set_reference_id, XPA_AFU_HEADER_ID_get_reference_id, &Id::reference_id},
        {"ResponseId", XPA_AFU_HEADER_ID_set_response_id, XPA_AFU_HEADER_ID_get_response_id, &Id::response_id},
        {"LoadCase", XPA_AFU_HEADER_ID_set_load_case, XPA_AFU_HEADER_ID_get_load_case, &Id::load_case},
        {"Version", XPA_AFU_HEADER_ID_set_version, XPA_AFU_HEADER_ID_get_version, &Id::version},
        {"Coordinate", XPA_AFU_HEADER_ID_set_coordinate, XPA_AFU_HEADER_ID_get_coordinate, &Id::coordinate},
    };
    // One object serves all the cases, so it is disposed only after the loop.
    Id* o = nullptr;
    ASSERT_EQ(PAUTL_AFU_HEADER_ID__new(&o), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int v : {7, -3, 0}) {
            EXPECT_EQ(c.set(o, v), 0);
            EXPECT_EQ(o->*c.field, v);
            // 99 is none of the values stored, so a getter that returned 0 without writing its
            // output would fail the next check.
            int out = 99;
            EXPECT_EQ(c.get(o, &out), 0);
            EXPECT_EQ(out, v);
        }
        // A null output is not an error for a getter, unlike a null object: the status stays 0.
        EXPECT_EQ(c.get(o, nullptr), 0);
        int untouched = 99;
        EXPECT_EQ(c.set(nullptr, 1), kNullObject);
        EXPECT_EQ(c.get(nullptr, &untouched), kNullObject);
        EXPECT_EQ(untouched, 99);
    }
    EXPECT_EQ(XPA_AFU_HEADER_ID_dispose(o), 0);
    EXPECT_EQ(XPA_AFU_HEADER_ID_dispose(nullptr), kNullObject);
}

TEST(HeaderIdClass, TextsAreCutAtTheirFieldAndNullIsRefused) {
    const TextCase cases[] = {
        {"Reference", XPA_AFU_HEADER_ID_set_reference, XPA_AFU_HEADER_ID_get_reference, 4,
         [](Id* o) { return o->reference; }},
        {"Response", XPA_AFU_HEADER_ID_set_response, XPA_AFU_HEADER_ID_get_response, 4,
         [](Id* o) { return o->response; }},
        {"Owner", XPA_AFU_HEADER_ID_set_owner, XPA_AFU_HEADER_ID_get_owner, 16, [](Id* o) { return o->owner; }},
        {"IdLine1", XPA_AFU_HEADER_ID_set_id_line1, XPA_AFU_HEADER_ID_get_id_line1, 80,
         [](Id* o) { return o->id_line1; }},
        {"IdLine2", XPA_AFU_HEADER_ID_set_id_line2, XPA_AFU_HEADER_ID_get_id_line2, 80,
         [](Id* o) { return o->id_line2; }},
        {"IdLine3", XPA_AFU_HEADER_ID_set_id_line3, XPA_AFU_HEADER_ID_get_id_line3, 80,
         [](Id* o) { return o->id_line3; }},
        {"IdLine4", XPA_AFU_HEADER_ID_set_id_line4, XPA_AFU_HEADER_ID_get_id_line4, 80,
         [](Id* o) { return o->id_line4; }},
    };
    Id* o = nullptr;
    ASSERT_EQ(PAUTL_AFU_HEADER_ID__new(&o), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exact(c.kept, 'a');
        const std::string longer = std::string(c.kept, 'b') + "cdefghijklmnopqrstuvwxyz";
        // The three inputs are shorter than the field, exactly as long, and longer. For Reference,
        // which keeps 4, these are "x+", "aaaa" and "bbbbcdef...", and the last must come back as
        // "bbbb" with status 0, so a cut is not reported.
        for (const std::string& in : {std::string("x+"), exact, longer}) {
            EXPECT_EQ(c.set(o, in.c_str()), 0);
            std::string kept = in.substr(0, c.kept);
            // Reading the field as a C string also checks the terminator: with a text of exactly
            // the kept length it has to sit right after the last kept character.
            EXPECT_EQ(std::string(c.field(o)), kept);
            char* out = nullptr;
            EXPECT_EQ(c.get(o, &out), 0);
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(std::string(out), kept);
            // The getter hands out allocated text that the caller must release with SM_free.
            SM_free(out);
        }
        // A null text is refused and the field keeps its value.
        EXPECT_EQ(c.set(o, "x-"), 0);
        EXPECT_EQ(c.set(o, nullptr), kNullObject);
        EXPECT_STREQ(c.field(o), "x-");
        EXPECT_EQ(c.get(o, nullptr), 0);
        char* untouched = nullptr;
        EXPECT_EQ(c.set(nullptr, "x"), kNullObject);
        EXPECT_EQ(c.get(nullptr, &untouched), kNullObject);
        EXPECT_EQ(untouched, nullptr);
    }
    // A cut never splits a character: "é" is two bytes.
    EXPECT_EQ(XPA_AFU_HEADER_ID_set_reference(o, "abc\xc3\xa9"), 0);
    // The three letters and the two bytes of "é" make five, one more than the four kept. Cutting
    // at four would leave half a character, so the whole character goes and three bytes remain.
    EXPECT_STREQ(o->reference, "abc");
    SM_free(o);
}

TEST(HeaderIdClass, TestPrintShowsTwelveGetters) {
    Id* o = nullptr;
    ASSERT_EQ(PAUTL_AFU_HEADER_ID__new(&o), 0);
    PAX_AFU_HEADER_ID_set_reference(o, "x+");
    PAX_AFU_HEADER_ID_set_load_case(o, 3);
    // Cleared before capture starts, so the line numbers checked below count from this print
    // alone.
    pavo::testing::ClearTestPrint();
    pavo::testing::CaptureTestPrint(true);
    CAE_AfuHeaderId_TestPrint(&o, "id", 0);
    pavo::testing::CaptureTestPrint(false);
    // The lines are copied out before the buffer is cleared, and the checks work on the copy.
    auto lines = pavo::testing::TestPrintLines();
    pavo::testing::ClearTestPrint();
    ASSERT_EQ(lines.size(), 2u + 12u * 3u);
    EXPECT_EQ(lines[0], "AfuHeaderId id {");
    EXPECT_EQ(lines[1], "  GetReference {");
    EXPECT_EQ(lines[2], "    reference = \"x+\"");
    EXPECT_EQ(lines[14], "    load_case = 3");
    EXPECT_EQ(lines[35], "    id_line4 = \"\"");
    SM_free(o);
}
