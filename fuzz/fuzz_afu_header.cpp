// Fuzzes the decoding of a record header as an AFU store keeps it. The first
// byte chooses the format (1 or 2), the rest is the stored blob. A blob that
// decodes encodes again to one that decodes to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plova/plova.h"
#include "plova/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int format = (data[0] & 1) ? 1 : 2;
    TML_plova_header_s h;
    std::memset(&h, 0xa5, sizeof h);
    const int status = plova::testing::DecodeHeader(format, data + 1, size - 1, &h);
    if (status != 0) {
        if (status != TML_PLOVA_Damaged) std::abort();
        return 0;
    }
    const std::string again = plova::testing::EncodeHeader(format, h);
    TML_plova_header_s back;
    if (plova::testing::DecodeHeader(format, again.data(), again.size(), &back) != 0) std::abort();
    if (std::memcmp(&back, &h, sizeof h) != 0) std::abort();
    return 0;
}
