// Punch files (file type 89): text files of 80-column lines in which a
// finite-element solver writes its results. The reader turns the result
// blocks of the requested kinds into records; the record manager's punch
// import writes them into an AFU file.
//
// Three kinds of blocks are read: point blocks (displacements, velocities,
// accelerations and pressures; six value columns per grid point or one per
// scalar point, real or complex), panel blocks (pressure contributions of a
// panel) and load tables ($SUBCASE followed by $LOAD, read wherever they
// stand and whatever kinds were asked for). Blocks of other kinds, sort keys
// or data formats are skipped with a note in the host's info window; at the
// end of a successful read the window shows how many records were read.
//
// Every function returns 0 or a status code (module 3803100, or 3802501 for
// a missing argument). The reader never throws; the import chains the reader
// and record creation, which report their failures, and has no handler of
// its own.
#pragma once
#include "tmlutil/tml_afu_record.h"
#include "tmlutil/tml_export.h"
#include "tmlutil/tml_pa_enums.h"

// ---- the reader (fileinterface/ind/tml_afu_pch_read.cpp) --------------------------

// Reads a punch file into a new array of *records (SM_alloc) of `count`
// records, in file order; each record's value arrays come from SM_alloc. The
// caller frees each record with TML_AFU_FreeRecordData and then the array
// with SM_free. On failure neither output is set.
// 3802501 null file name or records, 3803108 no requested type (before the
// file is looked at) or no record made, 3803107 not a punch file name,
// 3803101 no such file, 3803102 open failed, 3803103 close failed, 3803106 a
// field that must be a number and is not (or a line that cannot be read).
TMLUTIL_API int TML_AFU_PCH_read_pch_data(const char* file_name, int& count,
                                          const PA_AFU_MANAGER_requested_measure_type* types, int type_count,
                                          TML_AFU_record_data_s** records);

// ---- the punch import (no/ind/tml_afu_manager_pch_import.cpp) ---------------------

extern "C" {
// Reads the punch file and appends its records to the AFU file (created when
// missing) under names made unique in the file; the file is reloaded once at
// the end. 3802501 null or empty AFU name, 3803506 an AFU name whose type is
// not 201; the reader's statuses; the statuses of record creation.
TMLUTIL_API int TML_AFU_MANAGER_create_records_from_pch_file(const char* pch_file, const char* afu_file,
                                                             const PA_AFU_MANAGER_requested_measure_type* measures,
                                                             int measure_count);
}
