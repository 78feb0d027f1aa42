// libFuzzer harness of the record reads of the AFU store: each input is an AFU
// file (the seeds are small stores whose values fill several pages), whose
// records 1 to 3 are read by name and through an open handle: the header,
// the values interleaved and as two parts. A read either gives a status or
// values whose sizes agree with what it says.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input_file.h"
#include "kestra/memory.h"
#include "plova/plova.h"

namespace {

void read_records(const char* file, int handle) {
    for (int index = 1; index <= 3; ++index) {
        TML_plova_header_s header;
        TML_AFU_ReadHeader(file, index, handle, &header);

        float *x = nullptr, *y = nullptr;
        int count = 0, format = 0;
        if (TML_AFU_ReadData(file, index, handle, &x, &y, &count, &format) == 0) {
            if (count < 1 || !x || !y || format < 0 || format > 2) std::abort();
            // Every value handed back may be read.
            volatile float sum = x[count - 1] + y[(format ? 2 : 1) * static_cast<std::size_t>(count) - 1];
            (void)sum;
        } else if (x || y || count) {
            std::abort();
        }
        SM_free(x);
        SM_free(y);

        float *first = nullptr, *second = nullptr;
        x = nullptr;
        if (TML_AFU_ReadDataParts(file, index, handle, &header, &x, &first, &second, &count, &format) == 0) {
            if (count < 1 || !x || !first || (format != 0) != (second != nullptr)) std::abort();
            volatile float sum = x[count - 1] + first[count - 1] + (second ? second[count - 1] : 0.0f);
            (void)sum;
        } else if (x || first || second || count) {
            std::abort();
        }
        SM_free(x);
        SM_free(first);
        SM_free(second);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = tml_fuzz::InputPath(".afu");
    if (!tml_fuzz::WriteInput(path, data, size)) return 0;
    read_records(path.c_str(), -1);
    int handle = -1;
    if (TML_AFU_Open(&handle, path.c_str()) == 0) {
        read_records(path.c_str(), handle);
        TML_AFU_Close(handle, path.c_str());
    }
    return 0;
}
