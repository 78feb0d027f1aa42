// The common record input and output of the math operations: read a source
// record into real and imaginary parts, and write a result as a new record or
// over its source. The single-record operations and the fast RMS PSD fit use
// these routines; they belong to the library and are not exported (this
// header lies under src/, so it is no part of the installed headers; code of
// the library and its tests include it as "tmlutil/tml_math_record_io.h").
//
// Output types (PA_AFU_MATH_OPERATION_output_type): Append 0 adds the result
// to the source file, Overwrite 1 replaces the source record, OtherFile 2
// adds the result to the other file. The load flag chooses how results are
// announced: true tells the host to reload the output file after each write
// and lets the store make result names unique in the file; false enters each
// result name in the result-name registry (tml_math_rec_names.h), against
// which result names are then made unique.
#pragma once
#include "plova/plova_types.h"

// Reads record `index` of `afu_file` for a result that goes to `output_file`.
// `header` (initialised by the caller) receives the source's header; unless
// `make_name` is false or the output type is Overwrite, its record name is
// replaced by a valid result name unique in the output file (through the
// store with the load flag, through the registry without it). The ordinate
// comes back as two arrays of *count floats, real and imaginary parts,
// whatever the record's data format (a real record gives imaginary parts 0,
// a magnitude-and-phase record is converted); *data_format is the stored
// format (0 real, 1 real and imaginary, 2 magnitude and phase) and *spacing
// the header's spacing word (1 even, 0 uneven). With the load flag an existing
// output file that may not be written gives 3803531 before anything is read.
// Returns 0 or the first status; arrays already handed back on a failure
// belong to the caller (SM_free) like those of a success.
int TML_MATH_read_source_record(const char* afu_file, int index, const char* output_file, int output_type,
                                TML_plova_header_s* header, int* spacing, int* data_format, int* count,
                                float** abscissa, float** real_parts, float** imaginary_parts, bool load_flag,
                                bool make_name);

// Packs the two ordinate parts into `data_format` (0: the real parts; 1:
// (real, imaginary) pairs; 2: (magnitude, phase in degrees) pairs), sets the
// header's point count, first abscissa and, for an uneven record (spacing not
// 1), last abscissa, and writes the record with TML_MATH_write_result_record.
// Returns the status of the write.
int TML_MATH_save_result_record(const char* output_file, TML_plova_header_s* header, int index, int count,
                                float* abscissa, float* real_parts, float* imaginary_parts, int spacing,
                                int data_format, int output_type, bool load_flag);

// Writes values already in the store's layout (count values for data format
// 0, count pairs otherwise): Overwrite replaces record `index` of the output
// file; any other output type adds the record after the file's highest index,
// creating a missing file first. After a successful write the load flag sends
// the load-file notification for the output file; without it the header's
// record name is entered in the result-name registry. Returns the store's
// status.
int TML_MATH_write_result_record(const char* output_file, TML_plova_header_s* header, int index, int count,
                                 float* abscissa, float* values, int spacing, int data_format, int output_type,
                                 bool load_flag);
