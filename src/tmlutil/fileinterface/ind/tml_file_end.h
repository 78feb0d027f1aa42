// Ending a file that was written through a CFI file handle.
#pragma once
#include "kestra/cfi.h"

// Cuts a regular file open on `handle` at its current position (the system
// services' CFI_cut_file_at_position): 0, or the status of the failed flush,
// position query or cut.
inline int TML_FILE_cut_at_position(int handle) { return CFI_cut_file_at_position(handle); }
