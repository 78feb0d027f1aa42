// Record math over several records: the two-record operation, the overall
// operation and the synchronisation onto one common abscissa.
//
// Each returns 0 or a status and never throws; nothing is written when a
// check fails. Output types (PA_AFU_MATH_OPERATION_output_type): Append 0
// adds the result to the (first) source's file, Overwrite 1 replaces the
// (first) source record, OtherFile 2 adds it to `output_file`.
#pragma once
#include "tmlutil/tml_export.h"

extern "C" {

// first (op) second, point by point (operation, PA_AFU_MATH_OPERATION_multi_type:
// Add 0, Subtract 1, Multiple 2, Conjugate 3 = first times the conjugate of
// second, Divide 4). The second record's values are converted into the
// first's ordinate units; the abscissas must agree (after conversion of the
// unit) point by point. The result has the first record's abscissas and data
// format (a real first record takes the second's), and, for products and
// quotients, a measure composed from both (a response spectrum over a force
// spectrum becomes a frequency response). Its name is the first record's,
// made unique in the output file: by the store with `load` (which also sends
// the load-file notification), by the result-name registry without it.
// Codes: 3802501 a null file or an index below 1, or OtherFile without a
// file; 3802875 an output type above 2; 3802873 an operation outside 0 to 4;
// 3802880 Conjugate with a real second record; 3802852 point counts,
// spacings or abscissas that differ; 3802851 abscissa measures that differ;
// 3802853 (Add, Subtract) ordinate or denominator measures that differ;
// store statuses. A divisor of exactly 0 gives 0 at that point.
TMLUTIL_API int TML_MATH_MULTI_operate_records(int operation, const char* file1, int record1, const char* file2,
                                               int record2, int outputType, const char* outputFile, bool load);

// One record from `count` records (files[i], records[i]) point by point
// (option, PA_AFU_MATH_OPERATION_overall): MinimumValue 0 and MaximumValue 1
// (real records by value; with a complex record, the value of smallest or
// largest magnitude), MinimumMagnitude 2, MaximumMagnitude 3, MeanMagnitude
// 4 and SumMagnitude 5 of the magnitudes (a real record's |value|), and
// SumComplex 6. Values are converted into record 0's units; the result has
// record 0's abscissas, is named "min_value", "max_value", "min_amp",
// "max_amp", "mean_amp", "sum_amp" or "sum_complex" (made unique by the
// store; an output file that does not exist yet is created, the name as it
// is) and is always announced with the load-file notification. Codes:
// 3802501 null arrays or OtherFile without a file; 3802875 an output type
// above 2; 3802874 an option outside 0 to 6; 3802881 fewer than 2 records;
// 3802852, 3802851, 3802853 as above; store statuses.
TMLUTIL_API int TML_MATH_OVERALL_operate_records(int option, int count, const char** files, int* records,
                                                 int outputType, const char* outputFile);

// Resamples `count` records (files[i], indexes[i]) onto one evenly spaced
// abscissa of increment newIncrement from the smallest first to the largest
// last abscissa, after converting every record's abscissas into the first
// record's unit and, with shiftToStartPoint, moving each record to the common
// start. Values are interpolated segment by segment under interpolationMode
// (PA_AFU_MATH_OPERATION_interpolation_mode) on complex values, and are 0
// outside a record's own range with a ramp of one increment at its ends.
// Each result is written as "<name>_sync" (made unique against the target
// file's names and the other results; Overwrite keeps the name), evenly
// spaced, with abscissa unit code 0. With `check`, records that cannot be
// synchronised (fewer than 2 points, a sequence, negative values under a
// log axis, another abscissa measure, a missing file) are listed in the
// listing window and left out. A record whose write fails is listed (file,
// name, message) and the others are still written: such failures are not
// returned. Every written file gets the load-file notification (OtherFile:
// the output file); the result-name registry is emptied at the end. Codes:
// 3802501 null arrays, a count below 1 or OtherFile without a file; 3802876
// a mode above 3; 3802875 an output type above 2; 3802863 an increment below
// 1e-10; 3802871 no record left; 3802864 / 3802865 a range that takes no
// increment; 3802858, 3802879, 3802877 from the resampling; store statuses
// of the reads.
TMLUTIL_API int TML_MATH_SYNCHRONIZE_records(double newIncrement, int interpolationMode, bool shiftToStartPoint,
                                             int count, char** files, int* indexes, int outputType,
                                             const char* outputFile, bool check);

// The resampling of the synchronisation in double precision: each record's
// arrays ((*x)[r], (*re)[r], (*im)[r] of (*counts)[r] values, allocated with
// SM_alloc) are freed and replaced by grid arrays of the grid's size, which
// becomes its count. Codes as the synchronisation's resampling.
TMLUTIL_API int TML_MATH_ddata_point_synchronization(double d, double start, double end, int mode, int count,
                                                     int** counts, double*** x, double*** re, double*** im);

}  // extern "C"
