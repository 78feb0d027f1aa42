// Error service of the system services: error modules (code ranges with a
// message callback), the host's error exception, notes and the error log.
#pragma once
#include <exception>
#include <string>
#include <utility>
#include <vector>

// Codes of the system services themselves.
enum : int {
    KESTRA_ERR_NO_MEMORY = 1000001,       // "Out of memory."
    KESTRA_ERR_STD_EXCEPTION = 1000002,   // "Unexpected internal error."
    KESTRA_ERR_FILE_NOT_FOUND = 1020001,  // "The file does not exist."
    KESTRA_ERR_OPEN_FAILED = 1020002,     // "The file could not be opened."
    KESTRA_ERR_READ_FAILED = 1020003,     // "The file could not be read."
    KESTRA_ERR_WRITE_FAILED = 1020004,    // "The file could not be written."
    KESTRA_ERR_NO_FILE_NAME = 1020005,    // "No file name was given."
    KESTRA_ERR_NO_DIRECTORY = 1020006,    // "No directory name was given."
    KESTRA_ERR_END_OF_FILE = 1020007,     // "The end of the file was reached."
    KESTRA_ERR_BAD_HANDLE = 1020008,      // "The file handle is not valid."
    KESTRA_ERR_FILE_EXISTS = 1020009,     // "The file exists already."
    KESTRA_ERR_BAD_ARGUMENT = 1020010,    // "An argument is not valid."
    KESTRA_ERR_CLOSE_FAILED = 1020011,    // "The file could not be closed."
    KESTRA_ERR_SEEK_FAILED = 1020012,     // "The position could not be set."
    KESTRA_ERR_NO_DIR_TO_CHECK = 1020042, // "There is no directory to check."
    KESTRA_ERR_CREATE_DIR_FAILED = 1020043,  // "The directory could not be created."
    KESTRA_ERR_NOT_WRITABLE = 1020151,    // "The file or directory may not be written."
};

extern "C" {
// Raises the host's error exception (Velk::Error::Exception) with `code`,
// recording the source location. Does not return.
[[noreturn]] void ERROR_raise(const char* file, int line, int code);
// Writes a note (formatted with the arguments) to the error log with its
// source location.
void ERROR_note(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Text of a code through the module that owns its range, or null.
const char* ERROR_decode(int code);
// Formatted text to the error log.
void ERROR_lprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where the error log goes (standard error by default).
typedef void (*KESTRA_text_sink_fn)(const char* text, void* client_data);
// Sends the error log to a file (appending); null goes back to standard error.
int KESTRA_set_error_log_file(const char* path);
// Sends the error log to a function; null goes back to standard error.
void KESTRA_set_error_log_function(KESTRA_text_sink_fn fn, void* client_data);
}

#define ERROR_ORIGIN __FILE__, __LINE__

namespace Velk::Error {

// The host's error exception: a status code and the source locations it
// passed through.
class Exception : public std::exception {
public:
    explicit Exception(int code, std::string detail = {});
    int Code() const noexcept { return code_; }
    const std::string& Detail() const noexcept { return detail_; }
    void AddLocation(const char* file, int line);
    // The code, as the automation layer asks it.
    int askCode() const noexcept { return code_; }
    // Records where a catch site took the exception and the kind of that site
    // (0 library code, 2 a journalled automation routine).
    void SetSource(const char* file, int line, int kind);
    int Kind() const noexcept { return kind_; }
    // Throws a copy of this exception again.
    [[noreturn]] void Rethrow() const;
    // Reports the exception: writes its text and locations to the error log.
    void Handle();
    // Ends the handling at a catch site of the given kind; a handled
    // exception is closed once.
    void Close(int kind);
    bool Handled() const noexcept { return handled_; }
    bool Closed() const noexcept { return closed_; }
    const std::vector<std::pair<std::string, int>>& Locations() const noexcept { return locations_; }
    const char* what() const noexcept override;

private:
    int code_;
    int kind_ = 0;
    bool handled_ = false;
    bool closed_ = false;
    std::string detail_;
    std::vector<std::pair<std::string, int>> locations_;
    mutable std::string what_;
};

// Registers an error module for its lifetime: codes base .. base+count-1,
// whose texts `callback` gives (null when it has none).
class ErrorRegistrant {
public:
    using MessageCallback = const char* (*)(int code, void* user_data);
    ErrorRegistrant(int base, int count, MessageCallback callback, void* user_data);
    ~ErrorRegistrant();
    ErrorRegistrant(const ErrorRegistrant&) = delete;
    ErrorRegistrant& operator=(const ErrorRegistrant&) = delete;

private:
    int base_;
};

namespace Severe {
// The host's error exception for a standard exception: std::bad_alloc gives
// KESTRA_ERR_NO_MEMORY, any other KESTRA_ERR_STD_EXCEPTION with its what().
Exception Convert(const std::exception& e, const char* file = nullptr, int line = 0);
}  // namespace Severe

}  // namespace Velk::Error
