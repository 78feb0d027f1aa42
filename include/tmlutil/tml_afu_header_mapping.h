// The mapping between records and the store header both ways, and the
// measure and function-type codes of the header.
#pragma once
#include "tmlutil/tml_afu_record.h"
#include "tmlutil/tml_export.h"

extern "C" {

// Record to header. keep_creation keeps the header's creation texts (an edit
// of a stored record); otherwise they get the current time and the owner.
TMLUTIL_API int TML_AFU_ask_afu_header(bool keep_creation, const TML_AFU_record_data_s* record,
                                       TML_plova_header_s* header);
// Header to working record (3803501 for a null argument).
TMLUTIL_API int TML_AFU_set_afu_header(const TML_plova_header_s* header, TML_AFU_table_func_s* record);

// Record measure to the header's data type and variant, and back.
TMLUTIL_API void TML_AFU_ask_header_data_type(int record_measure, int* data_type, int* variant);
TMLUTIL_API void TML_AFU_convert_unit_type(int data_type, int variant, int* record_measure);
// Function type from the automation layer's macro type and type within it,
// and back.
TMLUTIL_API void TML_AFU_ask_header_func_type(int macro_type, int type, int* function_type);
TMLUTIL_API void TML_AFU_set_table_func_type(int function_type, int macro_type, int* type);

}  // extern "C"

// Header to record (as far as the record has fields).
TMLUTIL_API void TML_AFU_set_record_header_data(TML_AFU_record_data_s& record, const TML_plova_header_s& header);
