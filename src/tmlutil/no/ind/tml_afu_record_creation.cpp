// Record creation: records of the working form written as new records of an
// AFU file, and the data manager's handle of a file.
#include <cstring>
#include <set>
#include <string>

#include "craka/ilibcraka.h"
#include "kestra/cfi.h"
#include "kestra/memory.h"
#include "kestra/str.h"
#include "plova/plova.h"
#include "plova/plova_legacy.h"
#include "tml_afu_record_internal.h"
#include "tml_host_interfaces.h"
#include "tml_store_codes.h"
#include "tmlutil/tml_afu_header.h"
#include "tmlutil/tml_afu_store.h"

namespace {

// The values of a record as the store takes them: y for real data, (y,
// imaginary) pairs otherwise; a missing array gives zeros.
float* store_values(const TML_AFU_record_data_s& record) {
    const TML_AFU_record_data_point_s& p = record.data_points;
    const std::size_t n = static_cast<std::size_t>(p.count);
    if (record.ordinate.data_format == tml::store_codes::kFormatComplex ||
        record.ordinate.data_format == tml::store_codes::kFormatMagnitudePhase) {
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

// The record's name, read no further than its field.
std::string record_name(const TML_AFU_record_data_s& record) {
    char name[TML_AFU_RECORD_NAME_SIZE];
    std::memcpy(name, record.header.record_name, sizeof name);
    name[sizeof name - 1] = '\0';
    return name;
}

// The records written one by one. With `choose`, each record's name is
// chosen inside its add's write transaction. Without, every name is looked
// up before anything is written, so that a clash writes nothing, and each
// add checks its name again inside its own transaction against names that
// other writers may have stored since; a name that an earlier record of this
// call took is not checked again, so that records of one call may share a
// name that was new to the file.
int create_records(const char* afu_file, int handle, int count, TML_AFU_record_data_s** records,
                   TML_AFU_choose_name_f choose, void* user) {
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
    for (int i = 0; !choose && status == 0 && i < count; ++i) {
        const TML_AFU_record_data_s* record = records[i];
        if (!record) continue;
        int lookup = 0;
        if (TML_AFU_AskRecordExisted(afu_file, handle, record_name(*record).c_str(), &lookup, nullptr))
            status = TML_PLOVA_NameExists;
        else status = lookup;
    }
    std::set<std::string> written;
    for (int i = 0; status == 0 && i < count; ++i) {
        TML_AFU_record_data_s* record = records[i];
        if (!record) continue;
        TML_plova_header_s header;
        TML_AFU_InitializePlovaHeader(&header);
        if ((status = TML_AFU_ask_afu_header(false, record, &header))) break;
        Velk::Memory::ScopedSMArray<float> x(store_abscissas(*record));
        Velk::Memory::ScopedSMArray<float> y(store_values(*record));
        header.record_index = highest + 1 + i;
        header.legacy.integer_words[TML_LEGACY_WORD_RECORD_INDEX] = highest + 1 + i;
        const int n = record->data_points.count;
        const int even = record->abscissa.spacing == tml::store_codes::kRecordSpacingEven ? 1 : 0;
        const int data_format = record->ordinate.data_format;
        if (choose) {
            status = TML_AFU_AddRecordUnderChosenName(afu_file, handle, 0, &header, x.get(), y.get(), n, even,
                                                      data_format, choose, user);
            if (status == 0)
                STR_copy_nchars(header.text_slots[TML_PLOVA_SLOT_RECORD_NAME], TML_AFU_RECORD_NAME_SIZE,
                                TML_PLOVA_RECORD_NAME_CHARS, record->header.record_name);
        } else {
            const std::string name = record_name(*record);
            const bool check_name = written.count(name) == 0;
            status = TML_AFU_AddRecord(afu_file, handle, 0, &header, x.get(), y.get(), n, even, data_format,
                                       check_name);
            if (status == 0) written.insert(name);
        }
    }
    if (opened_here) {
        int close_status = TML_AFU_Close(handle, afu_file);
        if (status == 0) status = close_status;
    }
    return status;
}

}  // namespace

extern "C" {

int TML_AFU_ask_file_handle(const char* afu_file) {
    Velk::TmlUtil::ILibCraka* dm = tml::AskDataManager();
    if (!dm) return -1;
    return dm->AskFileHandle(afu_file);
}

int TML_AFU_create_record(const char* afu_file, int handle, int count, TML_AFU_record_data_s** records) {
    return create_records(afu_file, handle, count, records, nullptr, nullptr);
}

}  // extern "C"

int TML_AFU_create_record_under_chosen_name(const char* afu_file, int handle, TML_AFU_record_data_s* record,
                                            TML_AFU_choose_name_f choose, void* user) {
    if (!choose) return TML_PLOVA_NoFileName;
    return create_records(afu_file, handle, 1, &record, choose, user);
}
