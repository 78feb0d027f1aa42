// Binary files of fixed byte order: a byte stream opened by name, or the
// stream of a file handle from CFI_open_file, with reads and writes of bytes,
// 16-bit integers and 32-bit floats in little-endian or big-endian order
// whatever the machine's own, the byte position and the file size; and the
// matching loads and stores of numbers in memory buffers.
//
// Statuses are the system services' codes: 0, KESTRA_ERR_OPEN_FAILED,
// KESTRA_ERR_BAD_HANDLE (no open stream), KESTRA_ERR_BAD_ARGUMENT (a missing
// buffer), KESTRA_ERR_END_OF_FILE (the file ends before the count),
// KESTRA_ERR_READ_FAILED, KESTRA_ERR_WRITE_FAILED, KESTRA_ERR_SEEK_FAILED,
// KESTRA_ERR_CLOSE_FAILED. A failed read may have filled part of the buffer.
// Between reading and writing the same stream, set the position (Seek).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "kestra/replacement.h"

namespace Velk::System {

enum class ByteOrder { Little, Big };

class BinaryFile {
public:
    BinaryFile() = default;
    // Closes a stream it opened; a stream it borrowed stays open.
    ~BinaryFile();
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    // Opens by name with a C stream mode ("rb", "wb", "r+b", "w+b"). A file
    // opened to be written anew ("wb", "w+b") is written beside its target
    // (kestra/replacement.h) and put in place by Close; destroyed without a
    // successful Close, or abandoned, it leaves the old file as it was.
    int Open(const char* name, const char* mode);
    // Works on the stream of a CFI file handle; the handle keeps it and
    // closes it (CFI_close_file).
    int Attach(int cfi_handle);
    // Closes a stream it opened (flushing it), or forgets a borrowed one
    // after flushing it. 0 also when nothing was open.
    int Close();
    // Closes a stream it opened without putting a new file in place.
    void Abandon();
    bool IsOpen() const { return stream_ != nullptr; }

    int Seek(std::int64_t position);
    int Tell(std::int64_t* position);
    // The size of the file now, what is buffered included.
    int Size(std::int64_t* size);

    int Read(void* bytes, std::size_t count);
    int Write(const void* bytes, std::size_t count);
    int ReadInt16(std::int16_t* values, std::size_t count, ByteOrder order);
    int WriteInt16(const std::int16_t* values, std::size_t count, ByteOrder order);
    int ReadFloat32(float* values, std::size_t count, ByteOrder order);
    int WriteFloat32(const float* values, std::size_t count, ByteOrder order);

    // Starts writing what has been written so far out to the disk without
    // waiting for it, for a file that a successful Close will sync: the
    // sync then has less left to wait for, and work done meanwhile runs
    // beside the disk. Only a hint: nothing changes where the system has no
    // such call, and a failure shows (if at all) at the sync.
    void StartWriteBack();

    // Numbers in memory in the given byte order.
    static std::uint16_t LoadU16(const void* bytes, ByteOrder order);
    static std::uint32_t LoadU32(const void* bytes, ByteOrder order);
    static float LoadF32(const void* bytes, ByteOrder order);
    static void StoreU16(void* bytes, std::uint16_t value, ByteOrder order);
    static void StoreU32(void* bytes, std::uint32_t value, ByteOrder order);
    static void StoreF32(void* bytes, float value, ByteOrder order);

private:
    std::FILE* stream_ = nullptr;
    bool owned_ = false;
    bool replacing_ = false;
    FileReplacement replacement_;
};

}  // namespace Velk::System
