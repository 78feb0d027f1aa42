// Writing a file without destroying the one it replaces: the new contents
// go to a temporary file in the target's folder, whose name keeps the
// target's extension; only a successful flush, sync and close renames it
// over the target. A failed or abandoned write removes the temporary file
// and leaves the old file as it was. The replaced file's permission bits
// are kept; a symbolic link is written through (the temporary file goes
// beside the file it names). Where the folder may not be written but the
// file may, the file is written in place as before.
#pragma once
#include <cstdio>
#include <string>

namespace Velk::System {

struct FileReplacement {
    std::string target;  // the file the contents are for (a link resolved)
    std::string temp;    // empty when writing in place
    bool keep_mode = false;
    unsigned mode = 0;
};

// Opens a stream for writing ("wb", "w", "w+b", "wt") the contents of
// `name`; null when that cannot be done.
std::FILE* KESTRA_open_replacement(const char* name, const char* mode, FileReplacement* replacement);
// Flushes, syncs and closes the stream, then puts the file in place: 0, or
// KESTRA_ERR_CLOSE_FAILED when anything failed (the old file is untouched).
int KESTRA_commit_replacement(std::FILE* stream, FileReplacement* replacement);
// Closes the stream and removes the temporary file (a write in place stays
// as far as it got).
void KESTRA_abandon_replacement(std::FILE* stream, FileReplacement* replacement);

// Sets the disk to work on what was written to [offset, offset + bytes) of
// the open file `fd` (bytes 0: to its end) without waiting for it, for a
// file that a later sync makes durable: the sync then has less left to wait
// for, and work done meanwhile runs beside the disk. Only a hint: nothing
// changes where the system has no such call, and a failure shows (if at
// all) at the sync.
void KESTRA_start_write_back(int fd, long long offset, long long bytes);

}  // namespace Velk::System
