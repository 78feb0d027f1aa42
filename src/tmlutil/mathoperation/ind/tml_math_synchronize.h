// Kernels and helpers of the synchronisation of records onto one common,
// evenly spaced abscissa (tml_math_synchronize.cpp).
#pragma once

// The values of the segment from (x1, re1 + i im1) to (x2, re2 + i im2) at
// the m abscissas `targets` under an interpolation mode (LinearLinear 0,
// LogLog 1, LogLinear 2, LinearLog 3; complex arithmetic). 0 with nothing
// written for m below 1 or a mode outside 0 to 3; 3802501 a null array;
// 3802864 an end not after the start; 3802879 a target outside the segment;
// 3802877 a negative end abscissa under a log abscissa.
int TML_MATH_interpolate_segment(int mode, float x1, float re1, float im1, float x2, float re2, float im2, int m,
                                 const float* targets, float* out_re, float* out_im);
int TML_MATH_interpolate_segment_double(int mode, double x1, double re1, double im1, double x2, double re2, double im2,
                                        int m, const double* targets, double* out_re, double* out_im);

// Resamples `count` records onto the grid start, start + d, ... up to end:
// each record's three arrays ((*x)[r], (*re)[r], (*im)[r], of (*counts)[r]
// values) are freed and replaced by grid arrays of n values and its count
// becomes n; a record is 0 outside its own range, with a ramp of one
// increment from and to 0 at its ends. 3802501 a null array, 3802871 no
// record, 3802863, 3802864, 3802865 a grid that cannot be made, 3803513 a
// grid of more points than a record may hold, 3802876 a mode above 3, or the
// status of a record's range check or segment (its count is then 0).
int TML_MATH_data_point_synchronization(float d, float start, float end, int mode, int count, int** counts, float*** x,
                                        float*** re, float*** im);

// The pre-check of the records to synchronise: *valid receives a new array
// (SM_free) with 1 for each record that can be synchronised and 0 for each
// rejected one, whose reasons are listed in the listing window. 0 when one
// record at least is valid, 3802871 when none is, 3802501 / 3802876 for the
// arguments.
int TML_MATH_check_synchronized_records(int mode, int count, const char* const* files, const int* indexes,
                                        bool** valid);

// Enters every record name of an AFU file into the result-name registry.
void TML_MATH_register_file_record_names(const char* file, int handle);

// Lists "AFU File Name: %s" and "Record Name: %s" in the listing window,
// opening it first when needed.
void TML_MATH_list_failed_record(const char* file, const char* record_name);
