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

// Record measure to the header's data type and variant.
TMLUTIL_API void TML_AFU_ask_header_data_type(int record_measure, int* data_type, int* variant);
// The header's data type and variant to the record measure; a data type with
// a translational and a rotational measure and a variant of neither class,
// or an unknown data type, leaves *record_measure as it is.
TMLUTIL_API void TML_AFU_convert_unit_type(int data_type, int variant, int* record_measure);
// Function type from the automation layer's macro type and type within it
// (the macro type's fallback for a type it does not pair; 0 for an unknown
// macro type).
TMLUTIL_API void TML_AFU_ask_header_func_type(int macro_type, int type, int* function_type);
// The type within the macro type of a function type: a paired function type
// gives its type (unchanged when the macro type does not pair it), any other
// 4 for macro type 1 and 0 otherwise; an unknown macro type leaves *type.
TMLUTIL_API void TML_AFU_set_table_func_type(int function_type, int macro_type, int* type);

}  // extern "C"

// Header to record (as far as the record has fields).
TMLUTIL_API void TML_AFU_set_record_header_data(TML_AFU_record_data_s& record, const TML_plova_header_s& header);
