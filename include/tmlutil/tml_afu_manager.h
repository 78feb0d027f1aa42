// The record manager: reads, lists, copies, creates, edits, deletes and
// renames records of AFU files; the legacy store that writes a record given
// in the older format's header words is in tml_afu_legacy_store.h.
//
// Every operation returns an int status: 0 on success, else a code of the
// store (38035xx) or of the record check. Each asks the data manager for the
// handle of the file it holds open (-1 when it holds none) and works through
// the AFU store. After a change to a file the operation tells the host's
// views to reload it (TML_AFU_load_file), where its description says so.
//
// The AFU check of a file argument: a null or empty name gives 3803501, a
// name whose type is not AFU (CFI_get_file_type 201) 3803506.
//
// Texts and working records handed out are new allocations: time texts are
// freed with SM_free, a working record with TML_free_table_func_data and
// then SM_free.
//
// The operations are steps of their callers' tasks and have no exception
// handler: an exception of the store, or out of memory, passes to the
// caller. Only the record-data form of TML_AFU_MANAGER_create_records owns
// its task and returns the code of what it catches.
#pragma once
#include "tmlutil/tml_afu_legacy_store.h"
#include "tmlutil/tml_afu_record.h"
#include "tmlutil/tml_export.h"
#include "tmlutil/tml_pa_enums.h"

extern "C" {

// ---- reading -------------------------------------------------------------------
// Reads record `index` into a new working record (*record; null when the
// store fails). Complex values come back as separate real and imaginary (or
// magnitude and phase) arrays. Null record pointer or a failed AFU check: the
// code, and *record is untouched.
TMLUTIL_API int TML_AFU_MANAGER_ask_afu_record(const char* file, int index, TML_AFU_table_func_s** record);
// The record, its function type and its time stamp. The time text is given
// out first and stays given out when the record read fails.
TMLUTIL_API int TML_AFU_MANAGER_ask_record_data(const char* file, int index, TML_AFU_table_func_s** record,
                                                int* function_type, char** time_stamp);
// The indexes of the file's records, ascending (*indexes null when none).
TMLUTIL_API int TML_AFU_MANAGER_ask_records_index(const char* file, int* count, int** indexes);

// ---- copying -------------------------------------------------------------------
// Appends copies of records (source file and index per entry, in array
// order) to the target file, which is created when missing; a name taken in
// the target is made unique. The first failure ends the call with its status:
// the copies made before it stay, and no notification goes out; after all
// copies the target is reloaded.
TMLUTIL_API int TML_AFU_MANAGER_copy_record(const char** source_files, int* indexes, int count,
                                            const char* target_file);

// ---- creating ------------------------------------------------------------------
// Appends the working record to its own file (create records with append
// and load, count 1).
TMLUTIL_API int TML_AFU_MANAGER_create_record(TML_AFU_table_func_s* record);
// Creates a record from the user interface: the function type from the
// macro type and the type within it, the user data from the navigator when
// it is loaded. A name already in the file gives 3803503. On success the
// file is reloaded and *time_stamp gets the new record's time stamp.
TMLUTIL_API int TML_AFU_MANAGER_create_record_ui(int macro_type, int type, TML_AFU_table_func_s* record,
                                                 char** time_stamp);
// ---- editing -------------------------------------------------------------------
// Replaces record `index` of the record's own file by the working record.
// The creation texts, the user values and the measure part of the stored
// record stay. keep_flag false has the store stamp the modification time.
// With load the file is reloaded after a successful save.
TMLUTIL_API int TML_AFU_MANAGER_edit_record(int index, TML_AFU_table_func_s* record, bool load, bool keep_flag);
// Edits from the user interface: the function type from the macro type and
// the type within it, the user data from the navigator when it is loaded.
// On success the file is reloaded and *modification_time gets the record's
// modification time.
TMLUTIL_API int TML_AFU_MANAGER_edit_record_ui(int macro_type, int type, int index, TML_AFU_table_func_s* record,
                                               char** modification_time);

// ---- deleting and renaming ------------------------------------------------------
// Deletes the records of the indexes in array order. The first failure ends
// the call with its status: the deletions before it stay, and no
// notification goes out; after all deletions the file is reloaded.
TMLUTIL_API int TML_AFU_MANAGER_delete_record(const char* file, int* indexes, int count);
// Renames record `index`: the name must be valid and no other record's.
TMLUTIL_API int TML_AFU_MANAGER_rename_record(const char* file, int index, const char* new_name);

}  // extern "C"

// Create records (two overloads, so with C++ linkage).
// Writes `count` records into the file, created when missing (an existing
// file that may not be written gives 3803531). A null or empty file name
// gives 3803501; then count 0 or a null array gives 0 and touches nothing;
// then a name whose type is not AFU gives 3803506.
// With append, each record is added under a name made unique against the
// file and against the records of the call written before it; the unique
// name (at most 80 characters) replaces the name in the caller's array.
// Without append, each record replaces the record of the file that has its
// name; a record whose name is in no record of the file is appended as a new
// record under that name.
// The first failure ends the loop; the records written before it stay. With
// load, the file is reloaded at the end, also after a failure.
TMLUTIL_API int TML_AFU_MANAGER_create_records(const char* file, bool append, bool load, int count,
                                               TML_AFU_record_data_s* records);
// The same for working records; their options and special part are not
// written (they stay as initialised), and the names of the caller's records
// stay as they are.
TMLUTIL_API int TML_AFU_MANAGER_create_records(const char* file, bool append, bool load, int count,
                                               TML_AFU_table_func_s* records);
