// Writer of a universal file in the fixed-column text form. It creates (or
// empties) the file when it is made; each Write puts one dataset at the end
// of the file and hands it to the system, so that what was written stays in
// the file when a later write fails. A dataset is checked whole before any
// of it is written. Write failures throw Velk::Error::Exception with a
// WRENA_ERR_ code.
#pragma once
#include <cstdio>
#include <string>

#include "kestra/replacement.h"
#include "wrena/unv_datasets.h"

namespace Velk::CaeFem {

class UnvWriter {
public:
    explicit UnvWriter(const char* file_name);
    ~UnvWriter();  // closes the file
    UnvWriter(const UnvWriter&) = delete;
    UnvWriter& operator=(const UnvWriter&) = delete;

    const std::string& FileName() const { return file_name_; }
    bool IsOpen() const { return file_ != nullptr; }
    // 0, or the status of the open or of the first failed write.
    int Status() const { return status_; }

    void Write(const DS151Header& header);
    void Write(const DS164Units& units);
    // Throws WRENA_ERR_BAD_RECORD when the record cannot be written as it
    // is: more than five ID lines, an unknown ordinate data type or
    // spacing, a negative point count, or a value count other than the one
    // its data form asks for.
    void Write(const DS58Record& record);
    // Parts 3 to 5 may hold at most five values and part 6 at most two
    // texts (missing ones are written as zeros and "NONE").
    void Write(const DS1858Record& record);

    // Closes the file and puts it in place of the file of its name (written
    // beside it until then); after a failed write the old file stays as it
    // was and the status of that write is returned. 0 or a status; later
    // writes throw.
    int Close();

private:
    void Put(const std::string& text);
    void Put(const char* bytes, std::size_t size);
    [[noreturn]] void Fail(int code, const std::string& detail);

    std::string file_name_;
    std::FILE* file_ = nullptr;
    Velk::System::FileReplacement replacement_;  // the file is written beside its target
    int status_ = 0;
};

}  // namespace Velk::CaeFem
