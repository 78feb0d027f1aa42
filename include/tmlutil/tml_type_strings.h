// Display texts (English and localised) of function types, abscissa
// spacings, ordinate data types and measures.
#pragma once
#include "kestra/ustring.h"
#include "tmlutil/tml_export.h"

namespace Velk::TmlUtil {

// Each text comes in four forms: English as a pointer and as a string, and
// localised (in the host's language) as a pointer and as a string. A code
// outside a table gives the table's row 0 ("General", "UnEven", "Real Only",
// "Unknown"). The Chars forms point into tables that stay valid while the
// library is loaded.
class TMLUTIL_API TypeStringConstructor {
public:
    // Function types 0 to 41.
    static const char* AskFuncTypeChars(int type);
    static Velk::UString AskFuncTypeString(int type);
    static const char* AskLocalizedFuncTypeChars(int type);
    static Velk::UString AskLocalizedFuncTypeString(int type);
    // Abscissa spacing in the store header's convention: 0 uneven, 1 even.
    static const char* AskAbsSpacingChars(int spacing);
    static Velk::UString AskAbsSpacingString(int spacing);
    static const char* AskLocalizedAbsSpacingChars(int spacing);
    static Velk::UString AskLocalizedAbsSpacingString(int spacing);
    // Ordinate data format: 0 real, 1 real and imaginary, 2 magnitude and phase.
    static const char* AskOrdDataTypeChars(int format);
    static Velk::UString AskOrdDataTypeString(int format);
    static const char* AskLocalizedOrdDataTypeChars(int format);
    static Velk::UString AskLocalizedOrdDataTypeString(int format);
    // Measures by the store header's measure code.
    static const char* AskMeasureChars(int measure);
    static Velk::UString AskMeasureString(int measure);
    static const char* AskLocalizedMeasureChars(int measure);
    static Velk::UString AskLocalizedMeasureString(int measure);

    // The first function type whose text equals `text` (0 when none does):
    // against the English texts, the localised texts, or English then localised.
    static int AskFuncTypeWithString(Velk::UString text);
    static int AskFuncTypeWithLocalizedString(Velk::UString text);
    static int AskFuncType(Velk::UString text);
};

}  // namespace Velk::TmlUtil
