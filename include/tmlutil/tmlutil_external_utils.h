// File-name, directory and name-text utilities.
#pragma once
#include <vector>

#include "kestra/memory.h"
#include "tmlutil/tml_export.h"

extern "C" {
// 0 when the directory may be written; 1020006 for no name, 1020151 when not writable.
TMLUTIL_API int TMLUTIL_IsWritableDirectory(const char* directory);
// 0 when the file may be written (or created); 1020005 for no name,
// 1020042 when there is no directory to check, 1020151 when not writable.
TMLUTIL_API int TMLUTIL_IsWritableFile(const char* file);
// Creates a missing directory (its status), or checks an existing one's writability.
TMLUTIL_API int TMLUTIL_ValidateAndCreateDirectory(const char* directory);
// Adds the type's extension to *file_name (replaced); with truncate, a name
// too long for the user interface is cut to 129 characters first.
TMLUTIL_API void TMLUTIL_add_file_extension(int file_type, char** file_name, bool truncate);
// Completes *file_name (replaced) with the type's extension and, when it has
// no directory, the directory named by VRII_TMP_DIR.
TMLUTIL_API int TMLUTIL_ask_full_file_name(int file_type, char** file_name);
// New string of the text without its trailing digits; null for null or empty.
TMLUTIL_API char* TMLUTIL_ask_former_trunc_str(const char* text);
// New string of the text after `prefix`; null when the text does not start
// with it or has no more characters than it.
TMLUTIL_API char* TMLUTIL_ask_latter_trunc_str(const char* text, const char* prefix);
// New string of the text without blanks (spaces only); null for null.
TMLUTIL_API char* TMLUTIL_strip_spaces(const char* text);
}

namespace Velk::TmlUtil {

// Listing the files of a directory and comparing file names.
class TMLUTIL_API FileHandler {
public:
    using StringVector = std::vector<Velk::Memory::SMString, Velk::Memory::SMAlloc<Velk::Memory::SMString>>;
    // Full names of the files of `directory` that match `type_filter`, in the
    // order of the listing; directories are skipped.
    static void AskAllFilesOfDirectoryByType(const char* directory, const char* type_filter, StringVector& files);
    // Case-insensitive comparison of two file names.
    static int CompareFileNames(const char* a, const char* b);
    // Whether file names are taken as case-sensitive: false, as the
    // comparison above takes them.
    static bool IsFileNameCaseSensitive();
};

}  // namespace Velk::TmlUtil
