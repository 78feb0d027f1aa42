// The stored form of a record's header. A store of format 1 keeps the
// header structure's bytes as they are (5,612 bytes, most of them zero); a
// store of format 2 keeps them in runs: each run starts with one byte, below
// 0x80 a run of (byte + 1) bytes copied as they are, from 0x80 a run of
// ((byte & 0x7f) + 1) zero bytes. The blob starts with the byte 2. Every byte
// of the structure comes back as it went in, the bytes after a text's end
// included.
#include <cstring>
#include <string>

#include "plova/testing.h"
#include "store_internal.h"

namespace plova::detail {

namespace {

constexpr std::size_t kHeaderBytes = sizeof(TML_plova_header_s);
constexpr unsigned char kRunsTag = 2;
constexpr std::size_t kLongestRun = 128;
constexpr unsigned char kZeroRun = 0x80;
// A zero run shorter than this stays inside the literal run around it: it
// would cost as much as it saves.
constexpr std::size_t kShortestZeroRun = 3;

}  // namespace

std::string EncodeHeader(int format, const TML_plova_header_s& header) {
    const auto* in = reinterpret_cast<const unsigned char*>(&header);
    if (format == 1) return std::string(reinterpret_cast<const char*>(in), kHeaderBytes);
    std::string out;
    out.reserve(512);
    out.push_back(static_cast<char>(kRunsTag));
    std::size_t i = 0;
    while (i < kHeaderBytes) {
        std::size_t zeros = 0;
        while (i + zeros < kHeaderBytes && in[i + zeros] == 0) ++zeros;
        if (zeros >= kShortestZeroRun || (zeros > 0 && i + zeros == kHeaderBytes)) {
            for (std::size_t left = zeros; left > 0;) {
                const std::size_t run = left < kLongestRun ? left : kLongestRun;
                out.push_back(static_cast<char>(kZeroRun | (run - 1)));
                left -= run;
            }
            i += zeros;
            continue;
        }
        // A literal run up to the next zero run worth its own byte.
        std::size_t end = i;
        while (end < kHeaderBytes && end - i < kLongestRun) {
            std::size_t z = 0;
            while (end + z < kHeaderBytes && in[end + z] == 0 && z < kShortestZeroRun) ++z;
            if (z >= kShortestZeroRun || (z > 0 && end + z == kHeaderBytes)) break;
            end += z > 0 ? z : 1;
        }
        if (end - i > kLongestRun) end = i + kLongestRun;
        out.push_back(static_cast<char>(end - i - 1));
        out.append(reinterpret_cast<const char*>(in + i), end - i);
        i = end;
    }
    return out;
}

int DecodeHeader(int format, const void* blob, std::size_t bytes, TML_plova_header_s* header) {
    if (!blob) return TML_PLOVA_Damaged;
    if (format == 1) {
        if (bytes != kHeaderBytes) return TML_PLOVA_Damaged;
        std::memcpy(header, blob, kHeaderBytes);
        return 0;
    }
    const auto* in = static_cast<const unsigned char*>(blob);
    if (bytes < 1 || in[0] != kRunsTag) return TML_PLOVA_Damaged;
    unsigned char out[kHeaderBytes];
    std::size_t at = 0;
    for (std::size_t i = 1; i < bytes;) {
        const unsigned char run = in[i++];
        const std::size_t length = static_cast<std::size_t>(run & 0x7f) + 1;
        if (length > kHeaderBytes - at) return TML_PLOVA_Damaged;
        if (run & kZeroRun) {
            std::memset(out + at, 0, length);
        } else {
            if (length > bytes - i) return TML_PLOVA_Damaged;
            std::memcpy(out + at, in + i, length);
            i += length;
        }
        at += length;
    }
    if (at != kHeaderBytes) return TML_PLOVA_Damaged;
    std::memcpy(header, out, kHeaderBytes);
    return 0;
}

}  // namespace plova::detail

namespace plova::testing {

std::string EncodeHeader(int format, const TML_plova_header_s& header) {
    return detail::EncodeHeader(format, header);
}

int DecodeHeader(int format, const void* blob, std::size_t bytes, TML_plova_header_s* header) {
    return detail::DecodeHeader(format, blob, bytes, header);
}

}  // namespace plova::testing
