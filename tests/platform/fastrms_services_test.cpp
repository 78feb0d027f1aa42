// The services the fast RMS fit uses of the stand-ins: the class of a
// double, integer fields of the older format's words by id, and the AFU file
// manager interface.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "common/temp_dir.h"
#include "kestra/mach.h"
#include "kestra/memory.h"
#include "pavo/afu_file_manager.h"
#include "plova/plova.h"
#include "plova/plova_legacy.h"

namespace {

TEST(MachClassifyDouble, EveryClass) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int expected;
    } cases[] = {
        {0.0, MACH_DOUBLE_ZERO},
        {-0.0, MACH_DOUBLE_ZERO},
        {std::numeric_limits<double>::quiet_NaN(), MACH_DOUBLE_NAN},
        {std::numeric_limits<double>::signaling_NaN(), MACH_DOUBLE_NAN},
        {1.5, MACH_DOUBLE_NORMAL},
        {-1e300, MACH_DOUBLE_NORMAL},
        {inf, MACH_DOUBLE_POSITIVE_INFINITY},
        {-inf, MACH_DOUBLE_NEGATIVE_INFINITY},
        {std::numeric_limits<double>::denorm_min(), MACH_DOUBLE_SUBNORMAL},
    };
    for (const Case& c : cases) EXPECT_EQ(MACH_classify_double(c.value), c.expected) << c.value;
}

TEST(PlovaLegacyFields, IntegerFieldsSetById) {
    int words[128] = {};
    const int ids[] = {501, 505, 65, 1038};
    const int values[] = {2000, 200, 0, 0x3f800000};
    words[12] = 1;
    ASSERT_EQ(aptfui(4, ids, words, values), 0);
    int back[4];
    ASSERT_EQ(agtfui(4, ids, words, back), 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(back[k], values[k]);
    EXPECT_EQ(words[44], 2000);
    EXPECT_EQ(words[48], 200);
    EXPECT_EQ(words[12], 0);
    float real = 0;
    const int real_id = 1038;
    int error = -1;
    agtfur(1, &real_id, words, &real, &error);
    EXPECT_EQ(real, 1.0f);  // a real item set as its bit pattern

    const int bad[] = {502, 9999, 503};
    const int three[] = {1, 2, 3};
    EXPECT_EQ(aptfui(3, bad, words, three), TML_PLOVA_InvalidArgument);
    EXPECT_EQ(words[45], 1);  // set before the unknown id
    EXPECT_EQ(words[46], 0);
    EXPECT_EQ(aptfui(1, ids, nullptr, values), TML_PLOVA_NoFileName);
    EXPECT_EQ(aptfui(0, nullptr, nullptr, nullptr), 0);
}

// Every integer field and real item lands on the word of the documented
// layout (word numbers as the layout's table gives them), and the named word
// constants are those words.
TEST(PlovaLegacyFields, EveryFieldIdOnItsDocumentedWord) {
    struct Field {
        int id, word;
    };
    std::vector<Field> fields = {{5, 0},   {2, 2},   {3, 3},   {51, 4},  {52, 5},  {53, 6},  {4, 7},   {55, 8},
                                 {56, 9},  {6, 10},  {60, 11}, {65, 12}, {66, 13}, {59, 34}, {61, 35}, {62, 36},
                                 {63, 37}, {64, 38}, {68, 39}, {67, 40}, {69, 41}, {70, 42}};
    for (int k = 0; k < 5; ++k) {
        fields.push_back({701 + k, 14 + k});
        fields.push_back({751 + k, 19 + k});
        fields.push_back({801 + k, 24 + k});
        fields.push_back({851 + k, 29 + k});
        fields.push_back({501 + k, 44 + k});
    }
    for (int k = 0; k < 4; ++k) fields.push_back({901 + k, 60 + k});
    for (int k = 0; k < 32; ++k) fields.push_back({1001 + k, 96 + k});
    for (int k = 0; k < 8; ++k) fields.push_back({1033 + k, 88 + k});
    for (const Field& f : fields) {
        SCOPED_TRACE(f.id);
        int words[128] = {};
        const int marker = 1000 + f.word;
        ASSERT_EQ(aptfui(1, &f.id, words, &marker), 0);
        for (int w = 0; w < 128; ++w) EXPECT_EQ(words[w], w == f.word ? marker : 0) << w;
        if (f.id > 1000) {
            EXPECT_EQ(TML_legacy_item_word(f.id), f.word);
        }
    }
    EXPECT_EQ(TML_legacy_item_word(1000), -1);
    EXPECT_EQ(TML_legacy_item_word(1041), -1);

    // (constant, word)
    const Field named[] = {{TML_LEGACY_WORD_FUNCTION_TYPE, 4}, {TML_LEGACY_WORD_KIND, 11},
                           {TML_LEGACY_WORD_SPACING, 12},       {TML_LEGACY_WORD_POINT_COUNT, 13},
                           {TML_LEGACY_WORD_ORDINATE_GROUP, 19}, {TML_LEGACY_WORD_Z_GROUP, 29},
                           {TML_LEGACY_WORD_MEASURE_PART7, 39}, {TML_LEGACY_WORD_ORDINATE_UNIT, 61},
                           {TML_LEGACY_WORD_RECORD_NAME, 64},   {TML_LEGACY_WORD_LABEL_STAMPS, 84}};
    for (const Field& n : named) EXPECT_EQ(n.id, n.word);
}

TEST(PavoAfuFileManager, FindsRecordsAndDeletesAfuFiles) {
    testsupport::TempDir dir("pavo");
    const std::string file = dir / "units.afu";
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    std::strcpy(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], "psd");
    h.function_type = 9;
    h.data_type = 2;
    h.abscissa_group.data_type = 18;
    h.abscissa_unit = 5;
    h.ordinate_group.data_type = 12;
    h.ordinate_unit = 24;
    const float x[] = {1, 2, 3}, y[] = {4, 5, 6};
    ASSERT_EQ(TML_AFU_CreateAfuAndAddRecord(file.c_str(), &h, x, y, 3, 0, 0), 0);

    Velk::PAVO::IAfuFileManager* manager = Velk::PAVO::AskAfuFileManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager, Velk::PAVO::AskAfuFileManager());
    Velk::PAVO::IAfuRecordObject* record = nullptr;
    ASSERT_EQ(manager->FindRecord(file.c_str(), "psd", &record), 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->AskFirstUnit()->measure, 18);
    EXPECT_EQ(record->AskFirstUnit()->unit, 5);
    EXPECT_EQ(record->AskSecondUnit()->measure, 12);
    EXPECT_EQ(record->AskSecondUnit()->unit, 24);
    record->Release();

    struct Case {
        const char* what;
        const char* file;
        const char* lookup;
        int expected;
    } lookups[] = {
        {"unknown name", file.c_str(), "nobody", TML_PLOVA_RecordNotFound},
        {"null name", file.c_str(), nullptr, TML_PLOVA_NoFileName},
        {"null file", nullptr, "psd", TML_PLOVA_NoFileName},
    };
    for (const Case& c : lookups) {
        record = reinterpret_cast<Velk::PAVO::IAfuRecordObject*>(1);
        EXPECT_EQ(manager->FindRecord(c.file, c.lookup, &record), c.expected) << c.what;
        EXPECT_EQ(record, nullptr) << c.what;
    }

    const std::string text = dir / "not.afu";
    std::ofstream(text) << "not a store";
    EXPECT_NE(manager->DeleteAfuFile(text.c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(text));
    EXPECT_EQ(manager->DeleteAfuFile((dir / "missing.afu").c_str()), TML_PLOVA_FileNotFound);
    EXPECT_EQ(manager->DeleteAfuFile(""), TML_PLOVA_NoFileName);
    EXPECT_EQ(manager->DeleteAfuFile(file.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
}

// A store deleted while another handle still holds it open leaves nothing
// beside it that a new store of the same name would take for its own log.
TEST(PavoAfuFileManager, DeletedStoreLeavesNoLogForANewStoreOfItsName) {
    testsupport::TempDir dir("pavo-log");
    const std::string file = dir / "held.afu";
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    std::strcpy(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], "old");
    const float x[] = {1, 2, 3}, y[] = {4, 5, 6};
    ASSERT_EQ(TML_AFU_CreateAfuAndAddRecord(file.c_str(), &h, x, y, 3, 0, 0), 0);
    int held = -1;
    ASSERT_EQ(TML_AFU_Open(&held, file.c_str()), 0);
    std::strcpy(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], "older");
    ASSERT_EQ(TML_AFU_AddRecord(file.c_str(), held, 0, &h, x, y, 3, 0, 0, true), 0);

    ASSERT_EQ(Velk::PAVO::AskAfuFileManager()->DeleteAfuFile(file.c_str()), 0);
    for (const char* beside : {"", "-wal", "-shm", "-journal"})
        EXPECT_FALSE(std::filesystem::exists(file + beside)) << beside;

    ASSERT_EQ(TML_AFU_CreateEmptyAfu(file.c_str()), 0);
    auto records_of_new_store = [&] {
        int count = -1, highest = -1, *indexes = nullptr;
        EXPECT_EQ(TML_AFU_GetRecordIndexes(file.c_str(), -1, &count, &indexes, &highest), 0);
        SM_free(indexes);
        return count;
    };
    EXPECT_EQ(records_of_new_store(), 0);
    // The old handle closing does not reach into the new store either.
    TML_AFU_Close(held, file.c_str());
    EXPECT_EQ(records_of_new_store(), 0);
}

}  // namespace
