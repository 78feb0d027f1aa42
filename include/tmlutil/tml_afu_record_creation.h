// Records written as new records of an AFU file, the information of one
// stored record, and the data manager's handle of a file.
#pragma once
#include "tmlutil/tml_afu_record.h"
#include "tmlutil/tml_export.h"

extern "C" {

// The data manager's handle of the file, -1 when it does not hold it open or
// is not loaded.
TMLUTIL_API int TML_AFU_ask_file_handle(const char* afu_file);

// Writes `count` records (null entries skipped) as new records of the file,
// creating a missing file. handle -1: the file is opened and closed here.
TMLUTIL_API int TML_AFU_create_record(const char* afu_file, int handle, int count, TML_AFU_record_data_s** records);
// Fills the information of one record (its texts are new strings).
TMLUTIL_API int TML_AFU_ask_record_info(const char* afu_file, int index, int handle, TML_plova_data_info_s* info);

}  // extern "C"
