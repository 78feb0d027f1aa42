// Record creation: records of the working form written as new records of an
// AFU file, and the data manager's handle of a file.
#include <cstring>

#include "craka/ilibcraka.h"
#include "kestra/cfi.h"
#include "kestra/memory.h"
#include "plova/plova.h"
#include "tml_afu_record_internal.h"
#include "tml_host_interfaces.h"
#include "tmlutil/tml_afu_header.h"
#include "tmlutil/tml_afu_store.h"

namespace {

// The values of a record as the store takes them: y for real data, (y,
// imaginary) pairs otherwise; a missing array gives zeros.
float* store_values(const TML_AFU_record_data_s& record) {
    const TML_AFU_record_data_point_s& p = record.data_points;
    const std::size_t n = static_cast<std::size_t>(p.count);
    if (record.ordinate.data_format == 1 || record.ordinate.data_format == 2) {
        float* out = static_cast<float*>(SM_alloc(2 * n * sizeof(float)));
        for (std::size_t i = 0; i < n; ++i) {
            out[2 * i] = p.y ? p.y[i] : 0.0f;
            out[2 * i + 1] = p.imaginary ? p.imaginary[i] : 0.0f;
        }
        return out;
    }
    float* out = static_cast<float*>(SM_alloc(n * sizeof(float)));
    if (p.y) std::memcpy(out, p.y, n * sizeof(float));
    return out;
}

float* store_abscissas(const TML_AFU_record_data_s& record) {
    const TML_AFU_record_data_point_s& p = record.data_points;
    const std::size_t n = static_cast<std::size_t>(p.count);
    float* out = static_cast<float*>(SM_alloc(n * sizeof(float)));
    if (p.x) std::memcpy(out, p.x, n * sizeof(float));
    return out;
}

}  // namespace

extern "C" {

int TML_AFU_ask_file_handle(const char* afu_file) {
    Velk::TmlUtil::ILibCraka* dm = tml::AskDataManager();
    if (!dm) return -1;
    return dm->AskFileHandle(afu_file);
}

int TML_AFU_create_record(const char* afu_file, int handle, int count, TML_AFU_record_data_s** records) {
    if (!afu_file || !records || count < 1) return TML_PLOVA_NoFileName;
    if (CFI_ask_file_exist(afu_file) != 0) {
        if (int status = TML_AFU_CreateEmptyAfu(afu_file)) return status;
    } else if (!TML_AFU_IsWritable(afu_file)) {
        return TML_PLOVA_NotWritable;
    }
    bool opened_here = false;
    if (handle < 0) {
        if (int status = TML_AFU_Open(&handle, afu_file)) return status;
        opened_here = true;
    }
    int status = 0;
    int highest = 0;
    status = TML_AFU_GetHighestIndexOfAllRecords(afu_file, handle, &highest);
    // Every name is checked before anything is written, so that a clash
    // writes nothing.
    for (int i = 0; status == 0 && i < count; ++i) {
        const TML_AFU_record_data_s* record = records[i];
        if (!record) continue;
        char name[TML_AFU_RECORD_NAME_SIZE];
        std::memcpy(name, record->header.record_name, sizeof name);
        name[sizeof name - 1] = '\0';
        int lookup = 0;
        if (TML_AFU_AskRecordExisted(afu_file, handle, name, &lookup, nullptr)) status = TML_PLOVA_NameExists;
        else status = lookup;
    }
    for (int i = 0; status == 0 && i < count; ++i) {
        const TML_AFU_record_data_s* record = records[i];
        if (!record) continue;
        TML_plova_header_s header;
        TML_AFU_InitializePlovaHeader(&header);
        if ((status = TML_AFU_ask_afu_header(false, record, &header))) break;
        Velk::Memory::ScopedSMArray<float> x(store_abscissas(*record));
        Velk::Memory::ScopedSMArray<float> y(store_values(*record));
        header.record_index = highest + 1 + i;
        header.legacy.integer_words[0] = highest + 1 + i;
        status = TML_AFU_AddRecord(afu_file, handle, 0, &header, x.get(), y.get(), record->data_points.count,
                                   record->abscissa.spacing == 0 ? 1 : 0, record->ordinate.data_format, false);
    }
    if (opened_here) {
        int close_status = TML_AFU_Close(handle, afu_file);
        if (status == 0) status = close_status;
    }
    return status;
}

}  // extern "C"
