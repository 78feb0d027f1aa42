// Journalled record building: host code creates or edits an AFU record from
// a working record so that the journal holds the automation calls a script
// would make for it (a record object made, filled and set through the record
// manager, record data and header classes, then created or edited and
// disposed). Each returns the status of the create or edit call (3520011 for
// a null record, which reaches that call as a null object, or for a complex
// record without second ordinate values, which is not written); a failure
// while the values are set raises the host's error.
#pragma once
#include "tmlutil/tml_afu_record.h"
#include "tmlutil/tml_export.h"
#include "tmlutil/tml_pa_enums.h"
#include "craka/xy_function_enums.h"

extern "C" {
// Creates the record as CreateRecord of the record manager class would,
// journalled; *create_time (when given) gets the new record's time stamp.
TMLUTIL_API int PAUTL_AFU_MANAGER_create_record(int macro_type, int data_type, TML_AFU_table_func_s* record,
                                                char** create_time);
// Replaces record `index` of the record's file as EditRecord of the record
// manager class would, journalled; *edit_time (when given) gets the
// modification time.
TMLUTIL_API int PAUTL_AFU_MANAGER_edit_record(int macro_type, int data_type, int index, TML_AFU_table_func_s* record,
                                              char** edit_time);

}
