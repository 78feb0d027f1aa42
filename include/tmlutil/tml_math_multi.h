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
// store) and is always announced with the load-file notification. Codes:
// 3802501 null arrays or OtherFile without a file; 3802875 an output type
// above 2; 3802874 an option outside 0 to 6; 3802881 fewer than 2 records;
// 3802852, 3802851, 3802853 as above; store statuses.
TMLUTIL_API int TML_MATH_OVERALL_operate_records(int option, int count, const char** files, int* records,
                                                 int outputType, const char* outputFile);

}  // extern "C"
