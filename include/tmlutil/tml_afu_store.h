// The exported store API: each function passes its arguments to the AFU
// store's operation named in its comment (plova/plova.h) and returns what
// that returns. Statuses are the store's 38035xx codes. A handle is one that
// TML_AFU_open gave, or -1: the file is then opened by name for the call.
// Indexes count from 1 and are never given again. Texts and arrays handed
// out are new (SM_free). These are steps of their callers' operations: an
// exception of the store (out of memory) passes to the caller.
#pragma once
#include "plova/plova_types.h"
#include "tmlutil/tml_export.h"

extern "C" {

// Opens the AFU file and gives its handle in *handle (TML_AFU_Open).
TMLUTIL_API int TML_AFU_open(int* handle, const char* file);
// Creates a new empty AFU file and opens it (TML_AFU_OpenNew).
TMLUTIL_API int TML_AFU_opennew(int* handle, const char* file);
// Closes a handle of TML_AFU_open; `file` is not needed (TML_AFU_Close).
TMLUTIL_API int TML_AFU_close(int handle, const char* file);
// Creates an empty AFU file; an existing file (but an empty one of 0 bytes)
// gives 3803508 and is left alone (TML_AFU_CreateEmptyAfu).
TMLUTIL_API int TML_AFU_create_empty_afu(const char* file);
// Creates the file when it is missing and adds the record, stamped and with
// its name checked (TML_AFU_CreateAfuAndAddRecord).
TMLUTIL_API int TML_AFU_create_afu(const char* file, TML_plova_header_s* header, const float* x, const float* y,
                                   int count, int even, int data_format);
// Whether the file may be written: an existing file its permissions let be
// written, or a missing file in a writable directory (TML_AFU_IsWritable).
TMLUTIL_API bool TML_AFU_is_writable(const char* file);

// The highest index the file ever gave; the next record gets highest + 1
// (TML_AFU_GetHighestIndexOfAllRecords).
TMLUTIL_API int TML_AFU_get_records_high_index(const char* file, int handle, int* highest);
// The indexes of all records, ascending (null when none), and, when
// `highest` is given, the highest index (TML_AFU_GetRecordIndexes).
TMLUTIL_API int TML_AFU_get_record_indexes(const char* file, int handle, int* count, int** indexes, int* highest);
// The name of record `index` (TML_AFU_AskRecordName).
TMLUTIL_API int TML_AFU_get_record_name_from_file(const char* file, int handle, int index, char** name);
// Whether a record of that name is in the file; *index (when given) gets the
// lowest index of such a record, else 0; *status 0 or a store code
// (TML_AFU_AskRecordExisted).
TMLUTIL_API bool TML_AFU_ask_record_existed(const char* file, int handle, const char* name, int* status,
                                            int* index);
// Whether a record of that index is in the file; *status 0 or a store code
// (TML_AFU_AskRecordExistedByIndex).
TMLUTIL_API bool TML_AFU_ask_record_existed_by_index(const char* file, int handle, int index, int* status);
// A valid name not yet in the file, made from `name`: forbidden characters
// become "_", an empty name "record", the name is cut to 80 characters and a
// taken name gets a number; *changed (when given) says whether it differs
// from `name` (TML_AFU_AskValidRecordName).
TMLUTIL_API int TML_AFU_ask_valid_record_name(const char* file, int handle, const char* name, char** valid,
                                              bool* changed);
// Whether a character may stand in a record name: an ASCII letter or digit
// or one of + _ - ( ) [ ] , . : (TML_AFU_IsValidCharacterForRecordName).
TMLUTIL_API bool TML_AFU_record_name_is_valid_character(char character);

// Clears a store header: every word 0, every text empty
// (TML_AFU_InitializePlovaHeader).
TMLUTIL_API void TML_AFU_init_plova_header(TML_plova_header_s* header);
// Reads the header of record `index` (TML_AFU_ReadHeader).
TMLUTIL_API int TML_AFU_read_header(const char* file, int index, int handle, TML_plova_header_s* header);
// The record's values: x and y (new arrays), the point count and the data
// format (0 real; 1 real and imaginary and 2 magnitude and phase, y then
// holding count pairs) (TML_AFU_ReadData).
TMLUTIL_API int TML_AFU_read_data(const char* file, int index, int handle, float** x, float** y, int* count,
                                  int* data_format);
// As TML_AFU_read_data for `kind` 0; any other kind gives 3803519
// (TML_AFU_ReadFunctionData).
TMLUTIL_API int TML_AFU_read_function_data(int kind, const char* file, int index, int handle, float** x, float** y,
                                           int* count, int* data_format);
// The state-space model of a fitted PSD record (function type 37): its order
// q and A (q x q, column by column), B, C and D; 3803514 for a record without
// valid coefficients (TML_AFU_ReadFunctionCoefficients).
TMLUTIL_API int TML_AFU_read_function_coefficients(const char* file, int index, int handle, int* order, double** a,
                                                   double** b, double** c, double* d);
// The measure groups and units of a record (TML_AFU_AskDataUnit).
TMLUTIL_API int TML_AFU_get_data_unit(const char* file, int index, int handle, TML_plova_data_unit_s* unit);
// The names, indexes, point counts and units of every record, in index order
// (TML_AFU_ReadRecords).
TMLUTIL_API int TML_AFU_read_records(const char* file, int* count, char*** names, int** indexes, int** point_counts,
                                     TMLUTIL_afu_unit_s** units);

// Adds a record under the next index, named by the header's name slot: x
// holds count abscissas (null for an even record: start + i * increment), y
// count values or, for data formats 1 and 2, count pairs; `even` 1 for an
// evenly spaced abscissa; `stamp` non-zero stamps the modification time;
// `check_name` requires a valid name not yet in the file. The header
// receives the header as stored (TML_AFU_AddRecord).
TMLUTIL_API int TML_AFU_add_record(const char* file, int handle, int stamp, TML_plova_header_s* header,
                                   const float* x, const float* y, int count, int even, int data_format,
                                   bool check_name);
// Replaces the header and values of record `index`, the arguments as for
// TML_AFU_add_record; with `check_name` the name may not be another record's
// (TML_AFU_SaveRecord).
TMLUTIL_API int TML_AFU_save_record(const char* file, int index, int handle, int stamp, TML_plova_header_s* header,
                                    const float* x, const float* y, int count, int even, int data_format,
                                    bool check_name);
// Appends a copy of a record to the target file (created when missing) under
// its next index; a name taken there is made unique (TML_AFU_CopyRecord).
TMLUTIL_API int TML_AFU_copy_record(const char* file, int index, int handle, const char* target, int target_handle);
// Deletes record `index` (TML_AFU_DeleteRecord).
TMLUTIL_API int TML_AFU_delete_record(const char* file, int index, int handle);
// Renames record `index`: the name must be valid and no other record's
// (TML_AFU_RenameRecord).
TMLUTIL_API int TML_AFU_rename_afu_record(const char* file, int handle, const char* name, int index);

// The time of the record's last write, as a clock-time text
// (TML_AFU_GetTimeStamp).
TMLUTIL_API int TML_AFU_get_timestamp(const char* file, int index, int handle, char** time_stamp);
// The current local time, "DD-Mon-YYYY HH:MM:SS" (TML_AFU_AskClockTime).
TMLUTIL_API int TML_AFU_ask_clock_time(char** time_text);

}  // extern "C"
