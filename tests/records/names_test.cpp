// Record names: unique names, allowed characters, validity and the names of
// math results.
#include "plova/plova.h"
#include "records_test_util.h"
#include "tmlutil/no/ind/tml_afu_record_internal.h"
#include "tmlutil/tml_afu_header.h"
#include "tmlutil/tml_afu_store.h"

using namespace recordtest;

namespace {

TML_AFU_name_list Names(std::initializer_list<const char*> names) {
    TML_AFU_name_list out;
    for (const char* n : names) out.emplace_back(n);
    return out;
}

std::pair<std::string, bool> Unique(const TML_AFU_name_list& names, const char* name, bool append) {
    char* result = nullptr;
    bool changed = TML_AFU_ask_unique_record_name(names, name, append, &result);
    return {Take(result), changed};
}

}  // namespace

TEST(RecordNames, UniqueNames) {
    const TML_AFU_name_list file = Names({"acc", "acc3", "acc7", "xacc9", "accel12"});
    struct Case {
        const char* name;
        bool append;
        std::string result;
        bool changed;
    } cases[] = {
        {"acc 3", true, "acc8", true},       // taken after blanks are stripped
        {"acc2", true, "acc2", false},       // not taken
        {"acc", true, "acc8", true},
        {"   ", true, "record", true},
        {"", true, "record", true},
        {nullptr, true, "record", true},
        {"acc 3", false, "acc3", true},      // without append only the blanks go
        {"acc3", false, "acc3", false},
        {"new", true, "new", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "null");
        auto [result, changed] = Unique(file, c.name, c.append);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(changed, c.changed);
    }
    EXPECT_FALSE(TML_AFU_ask_unique_record_name(file, "acc", true, nullptr));

    // The number read back from a name is held so that the next never overflows.
    auto [big, changed] = Unique(Names({"r", "r99999999999999999999", "r2147483646"}), "r", true);
    EXPECT_EQ(big, "r2147483647");
    EXPECT_TRUE(changed);
    // A name of digits only has an empty stem: every name counts.
    EXPECT_EQ(Unique(Names({"12", "7", "abc"}), "12", true).first, "13");
    // Signs and blanks after the stem read as atoi reads them.
    EXPECT_EQ(Unique(Names({"a", "a-5", "a 20x"}), "a", true).first, "a21");
}

TEST(RecordNames, UniqueNamesOfEightyCharactersStayUnique) {
    // The number takes the room of the stem's last characters: a name cut
    // after numbering would be the taken name again.
    const std::string full(80, 'n');
    const std::string full_numbered = std::string(79, 'n') + "1";
    const std::string ninety(90, 'n');
    struct Case {
        const char* what;
        TML_AFU_name_list names;
        std::string name;
        std::string result;
    } cases[] = {
        {"taken 80", Names({full.c_str()}), full, full_numbered},
        {"taken 80 and its first number", Names({full.c_str(), full_numbered.c_str()}), full,
         std::string(79, 'n') + "2"},
        // Number 10 needs a shorter stem, under which no name is numbered yet.
        {"ten numbers", Names({full.c_str(), (std::string(79, 'n') + "9").c_str()}), full,
         std::string(78, 'n') + "1"},
        {"longer name cut to a taken one", Names({full.c_str()}), ninety, full_numbered},
        {"longer name cut to a free one", Names({"x"}), ninety, full},
        {"stem of digits", Names({(std::string(75, 'n') + "12345").c_str()}), std::string(75, 'n') + "12345",
         std::string(75, 'n') + "12346"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto [result, changed] = Unique(c.names, c.name.c_str(), true);
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(changed);
        EXPECT_LE(result.size(), 80u);
        for (const auto& other : c.names) EXPECT_NE(result, other.c_str());
    }
}

TEST(RecordNames, NamesOfAFile) {
    TempDir dir;
    std::string f = dir / "n.afu";
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
    for (const char* n : {"b", "a", "c"}) {
        TML_plova_header_s h;
        TML_AFU_InitializePlovaHeader(&h);
        std::strcpy(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], n);
        float v[] = {1};
        ASSERT_EQ(TML_AFU_AddRecord(f.c_str(), -1, 1, &h, v, v, 1, 0, 0, true), 0);
    }
    ASSERT_EQ(TML_AFU_DeleteRecord(f.c_str(), 2, -1), 0);
    TML_AFU_name_list names = Names({"stale"});
    ASSERT_EQ(TML_AFU_ask_record_names(f.c_str(), -1, names), 0);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "b");
    EXPECT_EQ(names[1], "c");
    EXPECT_EQ(TML_AFU_ask_record_names((dir / "none.afu").c_str(), -1, names), 3803502);
    EXPECT_TRUE(names.empty());
}

TEST(RecordNames, AllowedCharacters) {
    struct Case {
        const char* in;
        const char* out;
        bool changed;
    } cases[] = {
        {"a#b", "a_b", true},
        {"az09AZ+_-()[],.:", "az09AZ+_-()[],.:", false},
        {"a b", "a_b", true},
        {"\xc3\xa9t\xc3\xa9", "_t_", true},  // one "_" per character, not per byte
        {"", "", false},
        {"a/b\\c'd\"e;f", "a_b_c_d_e_f", true},
    };
    for (const Case& c : cases) {
        Velk::UString name(c.in);
        EXPECT_EQ(TML_AFU_format_record_name(&name), c.changed) << c.in;
        EXPECT_EQ(name.str(), c.out) << c.in;
        if (name.length() > 0 && name.length() <= 80) {
            EXPECT_EQ(TML_AFU_record_name_is_valid(name), 0) << c.in;
        }
    }
    EXPECT_FALSE(TML_AFU_format_record_name(nullptr));

    // The store's rule and the allowed characters agree.
    for (int c = 1; c < 128; ++c) {
        char text[2] = {static_cast<char>(c), 0};
        Velk::UString name(text);
        bool changed = TML_AFU_format_record_name(&name);
        EXPECT_EQ(!changed, TML_AFU_record_name_is_valid(text) == 0) << c;
        EXPECT_EQ(!changed, TML_AFU_record_name_is_valid_character(static_cast<char>(c))) << c;
    }
    EXPECT_EQ(TML_AFU_record_name_is_valid(static_cast<const char*>(nullptr)), 3803501);
    EXPECT_EQ(TML_AFU_record_name_is_valid(""), 3803504);
    EXPECT_EQ(TML_AFU_record_name_is_valid(Velk::UString(std::string(81, 'a'))), 3803504);
}

TEST(RecordNames, ResultFileAndRecordNames) {
    TempDir dir;
    std::string src = dir / "src.afu";
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(src.c_str()), 0);
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    std::strcpy(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], "source_rec");
    float v[] = {1, 2};
    ASSERT_EQ(TML_AFU_AddRecord(src.c_str(), -1, 1, &h, v, v, 2, 0, 0, true), 0);
    const char* out = "/elsewhere/out.afu";

    auto names = TML_AFU_get_result_file_record_names(src.c_str(), 1, "result", out,
                                                      PA_AFU_MATH_OPERATION_output_type_OtherFile);
    EXPECT_STREQ(names.first.get(), out);
    EXPECT_STREQ(names.second.get(), "result");

    names = TML_AFU_get_result_file_record_names(src.c_str(), 1, "", out, PA_AFU_MATH_OPERATION_output_type_OtherFile);
    EXPECT_STREQ(names.first.get(), out);
    EXPECT_STREQ(names.second.get(), "source_rec");

    for (auto type : {PA_AFU_MATH_OPERATION_output_type_Append, PA_AFU_MATH_OPERATION_output_type_Overwrite}) {
        names = TML_AFU_get_result_file_record_names(src.c_str(), 1, "result", out, type);
        EXPECT_EQ(std::string(names.first.get()), src);
        EXPECT_STREQ(names.second.get(), "source_rec");
    }
    names = TML_AFU_get_result_file_record_names(src.c_str(), 5, nullptr, nullptr,
                                                 PA_AFU_MATH_OPERATION_output_type_Append);
    EXPECT_EQ(std::string(names.first.get()), src);
    EXPECT_EQ(names.second.get(), nullptr);
}
