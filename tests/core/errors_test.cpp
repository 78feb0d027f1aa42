#include <gtest/gtest.h>

#include <string>

#include "kestra/error.h"
#include "kestra/testing.h"
#include "marlo/testing.h"
#include "tmlutil/no/ind/tml_errors.h"
#include "tmlutil/tml_error_codes.h"

namespace {

const int kBases[] = {3802500, 3802580, 3802600, 3802650, 3802700, 3802750,
                      3802800, 3802850, 3802950, 3803000, 3803050, 3803100};
// Last defined code of each module.
const int kLast[] = {3802507, 3802581, 3802613, 3802660, 3802729, 3802764,
                     3802812, 3802908, 3802955, 3803006, 3803064, 3803108};

}  // namespace

TEST(ErrorModules, EveryDefinedCodeDecodesAndNothingElseDoes) {
    int defined = 0;
    for (int m = 0; m < 12; ++m) {
        int end = m + 1 < 12 ? kBases[m + 1] : 3803150;
        EXPECT_EQ(ERROR_decode(kBases[m]), nullptr) << kBases[m];
        for (int code = kBases[m] + 1; code < end; ++code) {
            const char* text = ERROR_decode(code);
            if (code <= kLast[m]) {
                ASSERT_NE(text, nullptr) << code;
                EXPECT_GT(std::string(text).size(), 3u) << code;
                ++defined;
            } else {
                EXPECT_EQ(text, nullptr) << code;
            }
        }
    }
    EXPECT_EQ(defined, 177);
}

TEST(ErrorModules, TextsAsGiven) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {3802507, "The specified log file is not writable."},
        {3802908, "Given Record is of type Real only"},
        {3802501, "A NULL value was encountered."},
        {3802610, "Invalid CSV Column Name\n\nPlease make sure column name is separated by \",\" and \ntotal column "
                  "number should not be less than 2."},
        {3803004, "The unit is not recognized by Tramelo module. \nPlease follow the steps to register the unit to "
                  "Tramelo Module."},
        {3802763, "RPCIII file only supports Even spacing, Real only, Time history data, same X data after unit "
                  "conversion."},
        {3803108, "Zero records found for the opted selections."},
        // The math operations' codes as the operations report them, and the
        // failed load of the result reader's kit.
        {3802860, "Moving average number must be positive."},
        {3802884, "Zero Y value was found for the specified operation."},
        {3802900, "Abscissa measure type must be Frequency or Time for the specified operation."},
        {3802887, "Abscissa measure type must be Frequency for the specified operation."},
        {3802866, "Not enough data points for specified operation."},
        {3802886, "All X values must be unique for the specified operation."},
        {3802901, "Invalid FFT Averaging Method."},
        {3802504, "Failed to load VKI."},
    };
    for (const Case& c : cases) {
        ASSERT_NE(ERROR_decode(c.code), nullptr) << c.code;
        EXPECT_STREQ(ERROR_decode(c.code), c.text) << c.code;
    }
    EXPECT_EQ(ERROR_decode(3802508), nullptr);
    EXPECT_EQ(ERROR_decode(3802909), nullptr);
    EXPECT_EQ(ERROR_decode(3803150), nullptr);
}

TEST(ErrorModules, TablesAreLocalisedOnFirstLookupOnly) {
    // Each test runs in a process of its own, so no table is built yet.
    kestra::testing::AddTranslation("xx", "LogFileNotFound", "Tramelo -> Read/Write AFU file", "XX log");
    kestra::testing::AddTranslation("xx", "MatFileNotExist", "Tramelo -> Read/Write MAT file", "XX mat");
    kestra::testing::AddTranslation("xx", "InvalidFileTypeForImportExport", "Tramelo -> Import/Export", "XX type");
    kestra::testing::AddTranslation("xx", "NotCsvFile", "Tramelo -> Read/Write CSV file", "XX csv");
    kestra::testing::SetLanguage("xx");
    EXPECT_STREQ(ERROR_decode(3802507), "XX log");
    // Codes of one module take the module's context, or their row's own.
    EXPECT_STREQ(ERROR_decode(3802601), "XX type");
    EXPECT_STREQ(ERROR_decode(3802605), "XX csv");
    kestra::testing::SetLanguage("");
    // Built before the change of language: unchanged.
    EXPECT_STREQ(ERROR_decode(3802507), "XX log");
    // Not built until now: localised in the language now in force.
    EXPECT_STREQ(ERROR_decode(3802651), "The MAT file does not exist.");
}

TEST(ErrorDialogs, ShowTheDecodedText) {
    marlo::testing::Capture(true);
    marlo::testing::Clear();
    TML_display_warning(TML_ERR_TmlAfuFunctionEndNonZero);
    TML_display_error(TML_ERR_TmlCSVInvalidColumnNameCountError);
    TML_display_error(3802508);  // no text: no dialog
    auto dialogs = marlo::testing::Dialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].kind, "warning");
    EXPECT_EQ(dialogs[0].title, "Warning");
    ASSERT_EQ(dialogs[0].lines.size(), 1u);
    EXPECT_EQ(dialogs[0].lines[0], ERROR_decode(3802897));
    EXPECT_EQ(dialogs[1].kind, "error");
    EXPECT_EQ(dialogs[1].title, "Error");
    ASSERT_EQ(dialogs[1].lines.size(), 1u);
    EXPECT_NE(dialogs[1].lines[0].find("\n\nPlease make sure"), std::string::npos);
    marlo::testing::Capture(false);
}
