// The record manager's punch import: the punch reader's records appended to
// an AFU file by record creation.
#include "kestra/cfi.h"
#include "kestra/memory.h"
#include "plova/plova.h"
#include "tmlutil/tml_afu_manager.h"
#include "tmlutil/tml_afu_pch.h"
#include "tmlutil/tml_error_codes.h"

int TML_AFU_MANAGER_create_records_from_pch_file(const char* pch_file, const char* afu_file,
                                                 const PA_AFU_MANAGER_requested_measure_type* measures,
                                                 int measure_count) {
    if (!afu_file || !*afu_file) return TML_ERR_NullValue;
    if (CFI_get_file_type(afu_file) != CFI_TYPE_AFU) return TML_PLOVA_NotAfuFile;
    int count = 0;
    TML_AFU_record_data_s* records = nullptr;
    int status = TML_AFU_PCH_read_pch_data(pch_file, count, measures, measure_count, &records);
    if (status != 0) return status;
    // Record creation makes the names unique, writes copies of the values
    // and reloads the file once at the end.
    status = TML_AFU_MANAGER_create_records(afu_file, true, true, count, records);
    for (int k = 0; k < count; ++k) TML_AFU_FreeRecordData(&records[k]);
    SM_free(records);
    return status;
}
