// The status of a reader whose type check or open failed.
#pragma once
#include "kestra/cfi.h"

// A reader tells a missing file before a wrong type or a failed open; the
// open finds a missing file too, so the existence is asked only after the
// type check or the open has failed: `missing` when there is no such file
// (or it is a folder), else `otherwise`.
inline int TML_FILE_missing_or(const char* name, int missing, int otherwise) {
    return CFI_ask_file_exist(name) != 0 ? missing : otherwise;
}
