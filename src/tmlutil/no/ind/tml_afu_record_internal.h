// Internal functions on records and record names.
#pragma once
#include <vector>

#include "kestra/memory.h"
#include "plova/plova.h"
#include "tmlutil/tml_afu_record.h"

// A list of record names.
using TML_AFU_name_list = std::vector<Velk::Memory::SMString, Velk::Memory::SMAlloc<Velk::Memory::SMString>>;

// The checks of a record before its header is built: 0 or the first failing
// check's code.
int TML_AFU_validate_record_data(const TML_AFU_record_data_s* record);

void TML_AFU_init_record_special_data(TML_AFU_record_special_s* special);

// The names of a file's records, index by index (the vector is cleared first).
int TML_AFU_ask_record_names(const char* afu_file, int handle, TML_AFU_name_list& names);

// A name for a new record: the name without blanks ("record" when nothing is
// left), and with `append` one that is not among `names`. *result is a new
// string; the result tells whether it differs from `name` (false and nothing
// for a null result pointer).
bool TML_AFU_ask_unique_record_name(const TML_AFU_name_list& names, const char* name, bool append, char** result);

// TML_AFU_ask_unique_record_name with append, over the names of a file as
// the store answers questions about them (a TML_AFU_choose_name_f): the same
// name as the rule gives over the list of every name of the file, for a few
// index look-ups. Null when a question failed (the store then reports it).
char* TML_AFU_choose_unique_record_name(TML_AFU_file_names_s* names, const char* wanted, void* user);

// TML_AFU_create_record of one record whose name `choose` makes inside the
// add's write transaction, from the names the file holds then (writers of
// the file that add at the same time never store one name twice). The
// record's name is only checked as the header's; on success it becomes the
// chosen name.
int TML_AFU_create_record_under_chosen_name(const char* afu_file, int handle, TML_AFU_record_data_s* record,
                                            TML_AFU_choose_name_f choose, void* user);
