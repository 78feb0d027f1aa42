// Debug switches and debug output.
#pragma once
#include "kestra/ustring.h"
#include "tmlutil/tml_export.h"

namespace Velk::TmlUtil {

// The library's debug switches (host debug flags, or environment variables
// of the same names) and its debug lines to the error log.
class TMLUTIL_API Debug {
public:
    // Registers the debug token TMLUTIL_DebugReadOp2Dataset (at load).
    static void RegisterTokens();
    // Whether the OP2 reader lists every dataset.
    static bool IsDebuggingReadOp2Dataset();
    // Whether TMLUTIL_DebugAll is on (a set host debug flag, else the
    // environment variable of that name).
    static bool IsDebuggingAll();
    // Whether the switch `name` is on, TMLUTIL_DebugAll included.
    static bool IsDebugging(const char* name);
    // The environment-variable side of a switch (false for unknown names).
    static bool IsVariableEnabled(const char* name);

    // Lines to the error log, written whenever called. A message is cut to 4095 bytes.
    // A printf-formatted line.
    static void Print(const char* format, ...) TMLUTIL_PRINTF_FORMAT(1, 2);
    // A printf-formatted line with the source file and line it comes from.
    static void Print(const char* file, int line, const char* format, ...) TMLUTIL_PRINTF_FORMAT(3, 4);
    // A text as it is.
    static void Print(const Velk::UString& text);
    // A text with the source file and line it comes from.
    static void Print(const char* file, int line, const Velk::UString& text);
};

}  // namespace Velk::TmlUtil

extern "C" {
// One formatted line to the error log when the host debug flag CAE_Tessaro is on.
TMLUTIL_API void TML_UTIL_DEBUG_SYSLOG(const char* format, ...) TMLUTIL_PRINTF_FORMAT(1, 2);
// Copies *code into *error and logs "Error occurs in <routine>" through
// TML_UTIL_DEBUG_SYSLOG. The second argument is not read.
TMLUTIL_API void TML_feuerrf(char* routine, int* unused, int* code, int* error);
}
