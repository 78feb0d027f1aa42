// The information listings of AFU files and records: a header block per
// record with statistics chosen by its function type (time histories:
// minimum, maximum, RMS, mean and standard deviation; frequency responses,
// spectra and shock response spectra: the largest amplitude; PSDs: the
// largest value and the RMS; fitted PSDs: the fit's settings and the RMS of
// the original and the fitted curve), and optionally every data point.
//
// The text goes to the host's listing window, or, when an output file name
// is given, to that text file (appended to when `append` is non-zero, else
// written anew). An output file that cannot be opened gives 3802507 and
// nothing is listed. A point list asks the work-in-progress protocol before
// every point whether the user cancelled; a cancelled list prints the points
// collected until then. A fitted PSD record that holds fewer points than
// its fit settings claim lists, and counts, only the points it holds. An
// exception (out of memory) passes to the caller, the navigator.
#pragma once
#include "tmlutil/tml_export.h"

extern "C" {

// Lists every record of the file (a record that cannot be read is left
// out). Gives 0 once the output could be opened.
TMLUTIL_API int TML_AFU_MANAGER_list_file_information(const char* afu_file, bool list_points, const char* output_file,
                                                      int append);
// Lists one record; gives the status of reading it.
TMLUTIL_API int TML_AFU_MANAGER_list_record_information(const char* afu_file, int index, bool list_points,
                                                        const char* output_file, int append);

}  // extern "C"
