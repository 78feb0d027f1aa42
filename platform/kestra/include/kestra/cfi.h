// File interface of the system services: file types, names, directories,
// directory listings and handle-based line and byte files.
#pragma once
#include <cstdio>

namespace Velk { class UString; }

enum : int {
    CFI_TYPE_UNKNOWN = 0,
    CFI_TYPE_PUNCH = 89,
    CFI_TYPE_DIRECTORY = 100,
    CFI_TYPE_CSV = 175,
    CFI_TYPE_AFU = 201,
    CFI_TYPE_UNV = 202,
    CFI_TYPE_RPC = 205,
    CFI_TYPE_DAC = 206,
    CFI_TYPE_MAT = 222,
    CFI_TYPE_UFF = 228,
    CFI_TYPE_SOLVER_RESULTS = 299,
};

// Access modes of CFI_open_file.
enum : int {
    CFI_ACCESS_READ = 1,     // an existing file, read
    CFI_ACCESS_WRITE = 2,    // a new file (an existing one is emptied), written
    CFI_ACCESS_REWRITE = 3,  // an existing file, emptied and written anew
    CFI_ACCESS_APPEND = 4,   // written at the end, created when missing
};

extern "C" {
typedef struct CFI_file_header_s {
    char* name;       // the entry's name, without directory
    char* directory;  // the directory that holds it
    int file_type;    // CFI type code; CFI_TYPE_DIRECTORY for a directory
} CFI_file_header_t;

// File type by extension, case-insensitively; CFI_TYPE_UNKNOWN otherwise.
int CFI_get_file_type(const char* name);
// Extension of a file type, with its point (".csv"), or null.
const char* CFI_ask_type_extension(int file_type);
// 0 when the file exists (and is not a directory), 1 when it does not.
int CFI_ask_file_exist(const char* name);
// 0 when the directory exists, 1 when it does not, another status on error.
int CFI_ask_directory_exist(const char* directory);
bool CFI_is_directory(const char* name);
bool CFI_ask_directory_writeable(const char* directory);
// Whether `file` may be accessed in `mode` (1 read, 2 write); *status 0 or a code.
bool CFI_is_access_permitted(const char* file, int mode, int* status);
int CFI_create_directory(const char* directory);
// Directory part of a file name ("" when it has none); flag unused.
int CFI_ask_directory(const char* file, int flag, char** directory);
// The working directory (the test interface can replace it).
int CFI_get_default_directory(int which, char** directory);
// The name with the type's extension added unless it ends with it already.
int CFI_add_extension(const char* name, int file_type, char** result);
// Splits into directory ("" when none) and base name (with its extension).
int CFI_split_filespec(const char* spec, int file_type, char** directory, char** base);
// Joins directory and base name, adding the type's extension when missing.
// An empty or null directory gives KESTRA_ERR_NO_DIRECTORY.
int CFI_merge_filespec(const char* directory, const char* base, int file_type, char** result);
// Whether a text is a valid wildcard specification (non-empty, no '/').
bool CFI_validate_wildcard_specification(const char* spec);

// Directory listing: entries whose names match the wildcard filter ("*" all),
// in name order. The handle is closed with CFI_close_file.
int CFI_open_directory(const char* directory, int mode, const char* filter, int* handle);
// 0 and a new header while entries remain; KESTRA_ERR_END_OF_FILE at the end.
int CFI_read_next_directory_entry(int handle, void* callback, CFI_file_header_t** header);
int CFI_read_fullspec(const CFI_file_header_t* header, char** full);
void CFI_free_file_header(CFI_file_header_t* header);

// Files by handle. `kind` is 1 for a binary file, 2 for a text file; both
// are read and written as bytes.
int CFI_open_file(const char* name, int access, int file_type, int kind, int* handle);
// A file opened for writing (CFI_ACCESS_WRITE, CFI_ACCESS_REWRITE) is
// written beside its target (kestra/replacement.h): closing it puts it in
// place, and a failed close leaves the old file as it was.
int CFI_close_file(int handle, int flag);
// Closes a file whose writing failed: a file opened for writing is dropped
// and the old file stays as it was. 0 or KESTRA_ERR_BAD_HANDLE.
int CFI_abandon_file(int handle);
// Next line without its line end (LF, CR LF or a lone CR), any length: 0
// while a line was read, KESTRA_ERR_END_OF_FILE at the end.
int CFI_read_line_(int handle, char** line);
// The next whole lines of a file, as they stand in the file (line ends
// included), for readers that split lines themselves: `*block` points into
// the handle's read buffer and stays valid until the next read, stream
// request or close on that handle; the caller does not free it. The block
// ends just past a line end (LF, CR LF or a lone CR; a CR LF is never split
// between two blocks) or at the end of the file, where the last line may have
// no line end. 0 while bytes were handed out (`*size` > 0),
// KESTRA_ERR_END_OF_FILE at the end, KESTRA_ERR_READ_FAILED /
// KESTRA_ERR_BAD_HANDLE / KESTRA_ERR_BAD_ARGUMENT.
int CFI_read_lines(int handle, const char** block, size_t* size);
// Writes the text and a line end; a failed write (a full disk) is reported.
int CFI_write_line(int handle, const char* text);
// The C stream behind a file handle, or null (for the byte-record functions).
// Bytes that the line functions read ahead go back to the stream first, so
// that it stands just after the last line handed out.
FILE* CFI_ask_stream(int handle);
// Size in bytes of the file open on `handle` (what is buffered for writing
// included): 0 or KESTRA_ERR_BAD_HANDLE / KESTRA_ERR_READ_FAILED.
int CFI_ask_file_size(int handle, long long* size);
// Cuts a regular file open on `handle` at its current position (after
// flushing what is buffered), so that a file rewritten in place does not keep
// the tail of its older, longer contents. 0, or KESTRA_ERR_WRITE_FAILED /
// KESTRA_ERR_SEEK_FAILED / KESTRA_ERR_BAD_HANDLE. Other kinds of files are
// only flushed.
int CFI_cut_file_at_position(int handle);
}

// Next line as a UString: 0 while a line was read.
int CFI_read_line(int handle, Velk::UString& line);

namespace Velk::System {
// fopen through the system services (names in UTF-8).
FILE* KESTRA_fopen(const char* name, const char* mode);
int KESTRA_fprintf(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
}  // namespace Velk::System
