#include "kestra/binary_file.h"

#include <sys/stat.h>

#include <bit>
#include <cstring>

#include "kestra/cfi.h"
#include "kestra/error.h"

namespace Velk::System {

namespace {

constexpr ByteOrder kNative = std::endian::native == std::endian::little ? ByteOrder::Little : ByteOrder::Big;

// Values converted per write call when the byte order must change.
constexpr std::size_t kChunk = 4096;

std::uint16_t swap16(std::uint16_t v) { return static_cast<std::uint16_t>((v >> 8) | (v << 8)); }
std::uint32_t swap32(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

template <class T>
void swap_all(T* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if constexpr (sizeof(T) == 2) {
            std::uint16_t u;
            std::memcpy(&u, &values[i], 2);
            u = swap16(u);
            std::memcpy(&values[i], &u, 2);
        } else {
            std::uint32_t u;
            std::memcpy(&u, &values[i], 4);
            u = swap32(u);
            std::memcpy(&values[i], &u, 4);
        }
    }
}

int read_items(std::FILE* f, void* buffer, std::size_t size, std::size_t count) {
    if (!f) return KESTRA_ERR_BAD_HANDLE;
    if (count == 0) return 0;
    if (!buffer) return KESTRA_ERR_BAD_ARGUMENT;
    std::size_t n = std::fread(buffer, size, count, f);
    if (n == count) return 0;
    int status = std::ferror(f) ? KESTRA_ERR_READ_FAILED : KESTRA_ERR_END_OF_FILE;
    std::clearerr(f);
    return status;
}

int write_items(std::FILE* f, const void* buffer, std::size_t size, std::size_t count) {
    if (!f) return KESTRA_ERR_BAD_HANDLE;
    if (count == 0) return 0;
    if (!buffer) return KESTRA_ERR_BAD_ARGUMENT;
    std::size_t n = std::fwrite(buffer, size, count, f);
    return n == count && !std::ferror(f) ? 0 : KESTRA_ERR_WRITE_FAILED;
}

template <class T>
int read_numbers(std::FILE* f, T* values, std::size_t count, ByteOrder order) {
    int status = read_items(f, values, sizeof(T), count);
    if (status == 0 && order != kNative) swap_all(values, count);
    return status;
}

template <class T>
int write_numbers(std::FILE* f, const T* values, std::size_t count, ByteOrder order) {
    if (order == kNative || count == 0 || !values) return write_items(f, values, sizeof(T), count);
    T chunk[kChunk];
    for (std::size_t done = 0; done < count;) {
        std::size_t n = count - done < kChunk ? count - done : kChunk;
        std::memcpy(chunk, values + done, n * sizeof(T));
        swap_all(chunk, n);
        if (int status = write_items(f, chunk, sizeof(T), n); status != 0) return status;
        done += n;
    }
    return 0;
}

}  // namespace

BinaryFile::~BinaryFile() {
    // Only a successful Close puts a new file in place.
    if (replacing_) Abandon();
    else Close();
}

int BinaryFile::Open(const char* name, const char* mode) {
    if (stream_) return KESTRA_ERR_OPEN_FAILED;
    if (!name || !*name) return KESTRA_ERR_NO_FILE_NAME;
    if (!mode) return KESTRA_ERR_BAD_ARGUMENT;
    replacing_ = mode[0] == 'w';
    stream_ = replacing_ ? KESTRA_open_replacement(name, mode, &replacement_) : std::fopen(name, mode);
    if (!stream_) {
        replacing_ = false;
        return KESTRA_ERR_OPEN_FAILED;
    }
    owned_ = true;
    return 0;
}

int BinaryFile::Attach(int cfi_handle) {
    if (stream_) return KESTRA_ERR_OPEN_FAILED;
    stream_ = CFI_ask_stream(cfi_handle);
    if (!stream_) return KESTRA_ERR_BAD_HANDLE;
    owned_ = false;
    return 0;
}

int BinaryFile::Close() {
    if (!stream_) return 0;
    std::FILE* f = stream_;
    stream_ = nullptr;
    if (!owned_) return std::fflush(f) == 0 && !std::ferror(f) ? 0 : KESTRA_ERR_WRITE_FAILED;
    owned_ = false;
    if (replacing_) {
        replacing_ = false;
        return KESTRA_commit_replacement(f, &replacement_);
    }
    bool bad = std::ferror(f) != 0;
    return std::fclose(f) != 0 || bad ? KESTRA_ERR_CLOSE_FAILED : 0;
}

void BinaryFile::StartWriteBack() {
    if (!stream_ || !replacing_ || std::fflush(stream_) != 0) return;
    KESTRA_start_write_back(::fileno(stream_), 0, 0);
}

void BinaryFile::Abandon() {
    if (!stream_) return;
    std::FILE* f = stream_;
    stream_ = nullptr;
    if (!owned_) return;
    owned_ = false;
    if (replacing_) {
        replacing_ = false;
        KESTRA_abandon_replacement(f, &replacement_);
        return;
    }
    std::fclose(f);
}

int BinaryFile::Seek(std::int64_t position) {
    if (!stream_) return KESTRA_ERR_BAD_HANDLE;
    if (position < 0) return KESTRA_ERR_SEEK_FAILED;
    return ::fseeko(stream_, static_cast<off_t>(position), SEEK_SET) == 0 ? 0 : KESTRA_ERR_SEEK_FAILED;
}

int BinaryFile::Tell(std::int64_t* position) {
    if (!stream_) return KESTRA_ERR_BAD_HANDLE;
    if (!position) return KESTRA_ERR_BAD_ARGUMENT;
    off_t p = ::ftello(stream_);
    if (p < 0) return KESTRA_ERR_SEEK_FAILED;
    *position = static_cast<std::int64_t>(p);
    return 0;
}

int BinaryFile::Size(std::int64_t* size) {
    if (!stream_) return KESTRA_ERR_BAD_HANDLE;
    if (!size) return KESTRA_ERR_BAD_ARGUMENT;
    if (std::fflush(stream_) != 0) return KESTRA_ERR_WRITE_FAILED;
    struct stat st;
    if (::fstat(::fileno(stream_), &st) != 0 || st.st_size < 0) return KESTRA_ERR_READ_FAILED;
    *size = static_cast<std::int64_t>(st.st_size);
    return 0;
}

int BinaryFile::Read(void* bytes, std::size_t count) { return read_items(stream_, bytes, 1, count); }

int BinaryFile::Write(const void* bytes, std::size_t count) { return write_items(stream_, bytes, 1, count); }

int BinaryFile::ReadInt16(std::int16_t* values, std::size_t count, ByteOrder order) {
    return read_numbers(stream_, values, count, order);
}

int BinaryFile::WriteInt16(const std::int16_t* values, std::size_t count, ByteOrder order) {
    return write_numbers(stream_, values, count, order);
}

int BinaryFile::ReadFloat32(float* values, std::size_t count, ByteOrder order) {
    return read_numbers(stream_, values, count, order);
}

int BinaryFile::WriteFloat32(const float* values, std::size_t count, ByteOrder order) {
    return write_numbers(stream_, values, count, order);
}

std::uint16_t BinaryFile::LoadU16(const void* bytes, ByteOrder order) {
    const auto* b = static_cast<const unsigned char*>(bytes);
    return order == ByteOrder::Little ? static_cast<std::uint16_t>(b[0] | (b[1] << 8))
                                      : static_cast<std::uint16_t>(b[1] | (b[0] << 8));
}

std::uint32_t BinaryFile::LoadU32(const void* bytes, ByteOrder order) {
    const auto* b = static_cast<const unsigned char*>(bytes);
    if (order == ByteOrder::Little)
        return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
               (std::uint32_t{b[3]} << 24);
    return std::uint32_t{b[3]} | (std::uint32_t{b[2]} << 8) | (std::uint32_t{b[1]} << 16) |
           (std::uint32_t{b[0]} << 24);
}

float BinaryFile::LoadF32(const void* bytes, ByteOrder order) { return std::bit_cast<float>(LoadU32(bytes, order)); }

void BinaryFile::StoreU16(void* bytes, std::uint16_t value, ByteOrder order) {
    auto* b = static_cast<unsigned char*>(bytes);
    unsigned char lo = static_cast<unsigned char>(value & 0xFF), hi = static_cast<unsigned char>(value >> 8);
    if (order == ByteOrder::Little) {
        b[0] = lo;
        b[1] = hi;
    } else {
        b[0] = hi;
        b[1] = lo;
    }
}

void BinaryFile::StoreU32(void* bytes, std::uint32_t value, ByteOrder order) {
    auto* b = static_cast<unsigned char*>(bytes);
    for (int i = 0; i < 4; ++i) {
        auto byte = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
        b[order == ByteOrder::Little ? i : 3 - i] = byte;
    }
}

void BinaryFile::StoreF32(void* bytes, float value, ByteOrder order) {
    StoreU32(bytes, std::bit_cast<std::uint32_t>(value), order);
}

}  // namespace Velk::System
