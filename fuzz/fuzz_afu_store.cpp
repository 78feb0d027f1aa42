// Fuzzes the AFU store with files of any content: opens, lists and reads
// records, asks for unique names and writes (adds under names chosen as the
// record manager's appends and imports choose them, a copy, a rename, a
// delete). A file that is not a sound store must give a
// status; nothing may crash or read out of bounds.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_input_file.h"
#include "kestra/memory.h"
#include "plova/plova.h"
#include "tmlutil/no/ind/tml_afu_manager_exchange_internal.h"
#include "tmlutil/no/ind/tml_afu_record_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = tml_fuzz::InputPath(".afu");
    // No journal or log of an earlier input is read into this one.
    for (const char* beside : {"-journal", "-wal", "-shm"}) std::remove((path + beside).c_str());
    if (!tml_fuzz::WriteInput(path, data, size)) return 0;
    const char* f = path.c_str();

    int handle = -1;
    if (TML_AFU_Open(&handle, f) != 0) return 0;
    int count = 0, highest = 0;
    int* indexes = nullptr;
    if (TML_AFU_GetRecordIndexes(f, handle, &count, &indexes, &highest) == 0) {
        for (int k = 0; k < count && k < 4; ++k) {
            char* name = nullptr;
            TML_AFU_AskRecordName(f, handle, indexes[k], &name);
            SM_free(name);
            TML_plova_header_s h;
            TML_AFU_ReadHeader(f, indexes[k], handle, &h);
            float *x = nullptr, *y = nullptr;
            int n = 0, format = 0;
            TML_AFU_ReadData(f, indexes[k], handle, &x, &y, &n, &format);
            SM_free(x);
            SM_free(y);
        }
    }
    char* valid = nullptr;
    TML_AFU_AskValidRecordName(f, handle, "acc12", &valid, nullptr);
    SM_free(valid);

    float values[2] = {0.0f, 1.0f};
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    std::strcpy(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], "acc");
    TML_AFU_AddRecordUnderChosenName(f, handle, 0, &h, values, values, 2, 0, 0, &TML_AFU_choose_unique_record_name,
                                     nullptr);
    const TML_plova_header_s id_header = h;
    TML_AFU_MANAGER_import_name_s id_name {"Rpc", &id_header};
    TML_AFU_AddRecordUnderChosenName(f, handle, 0, &h, values, values, 2, 0, 0, &TML_AFU_MANAGER_choose_import_name,
                                     &id_name);
    if (count > 0) {
        TML_AFU_CopyRecord(f, indexes[0], handle, f, handle);
        TML_AFU_RenameRecord(f, handle, "acc7", indexes[0]);
        TML_AFU_DeleteRecord(f, indexes[count - 1], handle);
    }
    SM_free(indexes);
    TML_AFU_Close(handle, f);
    return 0;
}
