// Journalled record building: the journal holds the script's calls, and the
// record written is the one a direct record manager call writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/temp_dir.h"
#include "kestra/memory.h"
#include "kestra/testing.h"
#include "pavo/testing.h"
#include "tmlutil/pa_cae_afu_data.h"
#include "tmlutil/pa_cae_afu_manager.h"
#include "tmlutil/pac/ind/pa_cae_afu_data_pavo.h"
#include "tmlutil/tml_afu_manager.h"
#include "tmlutil/tml_pa_journalled_record.h"
#include "tmlutil/tml_pa_objects.h"

namespace {

using Rec = TML_AFU_table_func_s;

// Builds a record on the heap, with real data for format 0 and complex data for any other. The
// caller releases the data with TML_free_table_func_data first and then the record itself with
// SM_free.
Rec* working_record(const std::string& file, int spacing, int format) {
    Rec* r = nullptr;
    PAUTL_AFU_DATA__new(&r);
    std::strcpy(r->afu_file, file.c_str());
    std::strcpy(r->record_name, "built");
    r->function_type = 1;
    r->abscissa.spacing = spacing;
    r->ordinate.data_format = format;
    std::strcpy(r->abscissa.axis_label, "Time");
    std::strcpy(r->id.reference, "x+");
    // Start, increment and count describe the same abscissa as the explicit values below: 0.0,
    // 0.25, 0.5. The record therefore means the same whichever spacing is asked for.
    r->even.start = 0.0;
    r->even.increment = 0.25;
    r->even.count = 3;
    const double xd[3] = {0.0, 0.25, 0.5}, yd[3] = {1.0, 2.0, 3.0};
    if (format == 0) PAX_AFU_DATA_set_real_data(r, 3, xd, yd);
    else PAX_AFU_DATA_set_complex_data(r, 3, xd, yd, yd);
    // Set again after the data call, so that the requested spacing stands whatever that call left
    // in the field.
    r->abscissa.spacing = spacing;
    return r;
}

// Scope guard for the global journal and error log. The destructor also runs when an ASSERT leaves
// the test early, so no captured state reaches the next test. Resetting the variables makes
// generated names such as afuDataP1 start from 1, which the expected lines depend on.
struct Capture {
    Capture() {
        kestra::testing::CaptureErrorLog(true);
        pavo::testing::ResetVariables();
        pavo::testing::ClearJournal();
        pavo::testing::CaptureJournal(true);
    }
    ~Capture() {
        pavo::testing::CaptureJournal(false);
        pavo::testing::ClearJournal();
        pavo::testing::ResetVariables();
        kestra::testing::CaptureErrorLog(false);
        kestra::testing::ClearErrorLog();
    }
};

bool has_line(const std::string& journal, const std::string& start) {
    // A match counts only at the start of a line: after a newline, or at position 0, which is the
    // one place rfind with 0 looks. Only the beginning is compared, so a line may go on after the
    // given text.
    return journal.find("\n" + start) != std::string::npos || journal.rfind(start, 0) == 0;
}

}  // namespace

TEST(JournalledRecord, CreateJournalsTheScriptAndWritesTheRecord) {
    testsupport::TempDir dir("journalled");
    const std::string file = (dir.path / "r.afu").string();
    Capture capture;
    ASSERT_EQ(XPA_AFU_MANAGER_create_new_afu_file(file.c_str()), 0);
    // Drops the line of the file creation, leaving only what the record creations journal.
    pavo::testing::ClearJournal();
    struct Case {
        int spacing, format;
        const char* data_line;
    } cases[] = {
        {0, 0, "afuDataP1.SetRealData1(0.0, 0.25, [1.0, 2.0, 3.0]);"},
        {1, 0, "afuDataP2.SetRealData([0.0, 0.25, 0.5], [1.0, 2.0, 3.0]);"},
        {0, 2, "afuDataP3.SetComplexData1(0.0, 0.25, [1.0, 2.0, 3.0], [1.0, 2.0, 3.0]);"},
        {2, 1, "afuDataP4.SetComplexData([0.0, 0.25, 0.5], [1.0, 2.0, 3.0], [1.0, 2.0, 3.0]);"},
    };
    // Spacing 0 is journalled as start and increment with a call ending in 1, the other spacings
    // as a full list of x values. Format 0 has one list of ordinates, formats 1 and 2 have two.
    // Each case makes one data object, hence P1 to P4 in the order of the table.
    int made = 0;
    for (const auto& c : cases) {
        Rec* r = working_record(file, c.spacing, c.format);
        // Gives each record its own name in the shared file, built0 to built3.
        std::snprintf(r->record_name, sizeof r->record_name, "built%d", made);
        char* time = nullptr;
        EXPECT_EQ(PAUTL_AFU_MANAGER_create_record(0, 1, r, &time), 0);
        SM_free(time);
        // Releases the arrays the record holds, so it has to come before the record itself is
        // freed.
        TML_free_table_func_data(r);
        SM_free(r);
        ++made;
        std::string journal = pavo::testing::JournalText();
        EXPECT_TRUE(has_line(journal, c.data_line)) << journal;
    }
    // The journal is not cleared between cases, so this text covers all four and the lines of the
    // first can still be found.
    std::string journal = pavo::testing::JournalText();
    EXPECT_TRUE(has_line(journal, "var afuDataP1 = KZOpen.CAE.AfuManager.CreateAfuData(KZOpen.CAE.AfuData.AbscissaType.Even);"))
        << journal;
    EXPECT_TRUE(has_line(journal, "afuHeaderIdP1.Reference = \"x+\";")) << journal;
    EXPECT_TRUE(has_line(journal, "afuHeaderIdP1.Dispose();")) << journal;
    EXPECT_TRUE(has_line(journal, "var createTime1 = KZOpen.CAE.AfuManager.CreateRecord(")) << journal;
    EXPECT_TRUE(has_line(journal, "afuDataP1.Dispose();")) << journal;

    // The record read back is the one built.
    int count = 0;
    int* indexes = nullptr;
    ASSERT_EQ(TML_AFU_MANAGER_ask_records_index(file.c_str(), &count, &indexes), 0);
    EXPECT_EQ(count, 4);
    Rec* back = nullptr;
    // The second record is the case with spacing 1 and real data, so its x values come from the
    // explicit list and not from a start and increment.
    ASSERT_EQ(XPA_AFU_MANAGER_get_afu_data(file.c_str(), indexes[1], &back, nullptr), 0);
    SM_free(indexes);
    EXPECT_STREQ(back->abscissa.axis_label, "Time");
    EXPECT_STREQ(back->id.reference, "x+");
    EXPECT_EQ(back->abscissa.spacing, 1);
    ASSERT_EQ(back->data_points.count, 3);
    EXPECT_EQ(back->data_points.x[2], 0.5f);
    XPA_AFU_DATA_dispose(back);
}

TEST(JournalledRecord, RefusalsDisposeWhatWasMade) {
    testsupport::TempDir dir("journalled-refused");
    const std::string file = (dir.path / "r.afu").string();
    Capture capture;
    ASSERT_EQ(XPA_AFU_MANAGER_create_new_afu_file(file.c_str()), 0);
    // The missing time output is not what is refused here: a null time pointer is allowed, and the
    // status is for the null record.
    EXPECT_EQ(PAUTL_AFU_MANAGER_create_record(0, 1, nullptr, nullptr), 3520011);
    // A complex record without second ordinate values is not written.
    Rec* r = working_record(file, 1, 0);
    // The record was filled with real data only, so changing the format alone leaves it claiming
    // second ordinate values that it does not have.
    r->ordinate.data_format = 1;
    EXPECT_EQ(PAUTL_AFU_MANAGER_create_record(0, 1, r, nullptr), 3520011);
    // An invalid interpolation and extrapolation pair ends the creation.
    r->ordinate.data_format = 0;
    r->options.interpolation = TML_AFU_data_Interpolation_Akima;
    r->options.extrapolation = TML_AFU_data_Extrapolation_Parabolic;
    char* time = nullptr;
    EXPECT_EQ(PAUTL_AFU_MANAGER_create_record(0, 1, r, &time), 3803535);
    // A refused creation leaves the time output as it was, so there is nothing to free.
    EXPECT_EQ(time, nullptr);
    std::string journal = pavo::testing::JournalText();
    // A failing call is still journalled, with its status as a trailing comment on the line.
    EXPECT_NE(journal.find("// status 3803535"), std::string::npos) << journal;
    // Every object made was disposed: the last line disposes the record object.
    auto lines = pavo::testing::JournalLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(".Dispose();"), std::string::npos);
    // Starts at -1 so that the 0 expected below must have been written by the call. It shows that
    // none of the three refusals left a record in the file.
    int count = -1;
    int* indexes = nullptr;
    EXPECT_EQ(TML_AFU_MANAGER_ask_records_index(file.c_str(), &count, &indexes), 0);
    EXPECT_EQ(count, 0);
    SM_free(indexes);
    TML_free_table_func_data(r);
    SM_free(r);
}
