// Fuzzes the punch-file reader with every result kind asked for, and checks
// what it hands out.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input_file.h"
#include "kestra/memory.h"
#include "marlo/testing.h"
#include "plova/plova.h"
#include "tmlutil/tml_afu_pch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        marlo::testing::Capture(true);  // the info window's notes are not needed
        return true;
    }();
    (void)quiet;
    const std::string& path = tml_fuzz::InputPath(".pch");
    if (!tml_fuzz::WriteInput(path, data, size)) return 0;

    const PA_AFU_MANAGER_requested_measure_type types[] = {
        PA_AFU_MANAGER_requested_measure_type_Displacement, PA_AFU_MANAGER_requested_measure_type_Velocity,
        PA_AFU_MANAGER_requested_measure_type_Acceleration, PA_AFU_MANAGER_requested_measure_type_Pressure};
    int count = -1;
    TML_AFU_record_data_s* records = nullptr;
    const int status = TML_AFU_PCH_read_pch_data(path.c_str(), count, types, 4, &records);
    if (status == 0) {
        // Every point takes at least one line of the file.
        if (!records || count < 1) std::abort();
        for (int k = 0; k < count; ++k) {
            const TML_AFU_record_data_s& r = records[k];
            const auto& p = r.data_points;
            if (p.count < 1 || static_cast<size_t>(p.count) > size || !p.x || !p.y) std::abort();
            if ((p.imaginary != nullptr) != (r.ordinate.data_format != 0)) std::abort();
            if (!std::memchr(r.header.record_name, '\0', sizeof r.header.record_name)) std::abort();
        }
        for (int k = 0; k < count; ++k) TML_AFU_FreeRecordData(&records[k]);
        SM_free(records);
    } else if (records || count != -1) {
        std::abort();
    }
    marlo::testing::Clear();
    return 0;
}
