// The record manager's imports and exports: records of an AFU file made from
// CSV templates, DAC, MAT, RPC III and universal files (dataset 58), and
// records written into those formats.
//
// Every operation returns an int status: 0 on success, otherwise the first
// error code (the import/export modules 38026xx to 38028xx, or the store's
// 38035xx). None throws.
//
// Entry checks, in this order: a null or empty file name gives 3802501 (the
// RPC III export 3803501); the AFU name must be of the AFU type (201), else
// 3803506; the other file must be of its format's type (by its extension),
// else that format's code. A missing AFU file is created by the first record
// an import writes.
//
// Imports write one record per curve, one by one, each under a valid name
// that is new in the AFU file, and stop at the first failed write: the
// records written before it stay. When records were written (or a write was
// tried) the views of the AFU file are told to reload it (TML_AFU_load_file):
// the CSV, MAT and RPC III imports once after their loop, also when a write
// failed or an exception ended it; the DAC import after every successful
// read; the dataset-58 import when `notify` is set, and always when an
// exception ended it. A file that fails its read or its checks writes nothing
// and sends nothing.
//
// Exports change no AFU file and send nothing. The CSV and MAT exports take
// the user's export options (KZOpen.CAE.TML.OptionSetting): name, function
// type, spacing, data format, units and the comment header. Without that
// class, or for an option it gives no value for, the presets stand: function
// type 0, uneven spacing, data format 0 (real: a complex record keeps only
// its real part, and a record in magnitude and phase the real part of its
// values), units 0 (no conversion), no comment header.
#pragma once
#include "tmlutil/tml_export.h"

extern "C" {

// ---- imports (source file first, AFU file second) -------------------------------
// One record per ordinate column (per column pair for complex data) of a CSV
// template (type 175, else 3802605). The navigator's import options, when it
// is loaded, replace the template's header values. 3802602 to 3802604 from
// the checks of columns, types and order.
TMLUTIL_API int TML_AFU_MANAGER_import_afu_from_csv(const char* csv_file, const char* afu_file);
// The time history of a DAC file (type 206, else 3802726) as one record
// named from "import_dac".
TMLUTIL_API int TML_AFU_MANAGER_import_afu_from_dac(const char* dac_file, const char* afu_file);
// The curve of a MAT file (type 222, else 3802660): one record per ordinate
// column (per column pair for complex data), named from the file's record
// name or "import_mat".
TMLUTIL_API int TML_AFU_MANAGER_import_afu_from_mat(const char* mat_file, const char* afu_file);
// Each channel of an RPC III file (type 205, else 3802760) as a time-history
// record named "Rpc_n_(,node direction)". 3802602 for a file without
// channels.
TMLUTIL_API int TML_AFU_MANAGER_import_afu_from_rpc(const char* rpc_file, const char* afu_file);
// Each dataset-58 record of a universal file (type 202 or 228, else 3802801)
// as a record; 3802802 for a file without a model or without dataset-58
// records. Records of a file that the solver wrote are named from their
// first identification line.
TMLUTIL_API int TML_AFU_MANAGER_import_afu_from_unv58(const char* unv_file, const char* afu_file, bool notify);
// The results of the finite-element solver (a CalculiX result file, type
// 299, else 3802601) through the system services' converter into a
// universal file, imported as above (records named from their first
// identification line, "N<node>_<result>_<component>"); the converted file
// is removed afterwards. 3803507 when the converter cannot read the file,
// 3802807 when it has nothing to convert. An exception of the converter
// passes to the caller.
TMLUTIL_API int TML_AFU_MANAGER_import_afu_from_kolbar(const char* result_file, const char* afu_file, bool notify);

// ---- exports ---------------------------------------------------------------------
// Record `index` of the AFU file into a CSV template (type 175, else
// 3802605), converted to the export options' units and data format.
TMLUTIL_API int TML_AFU_MANAGER_export_afu_record_to_csv(const char* afu_file, int index, const char* csv_file);
// Record `index` into a DAC file (type 206, else 3802726): 3802724 for a
// record of fewer than two points, 3802725 for one that is not a real,
// evenly spaced time history (function type 1, time abscissa).
TMLUTIL_API int TML_AFU_MANAGER_export_afu_record_to_dac(const char* afu_file, int index, const char* dac_file);
// Record `index` into a MAT file (type 222, else 3802660), converted as the
// CSV export.
TMLUTIL_API int TML_AFU_MANAGER_export_afu_record_to_mat(const char* afu_file, int index, const char* mat_file);
// Record `index` into a universal file (type 202 or 228, else 3802801).
TMLUTIL_API int TML_AFU_MANAGER_export_afu_record_to_unv58(const char* afu_file, int index, const char* unv_file);
// The real, evenly spaced records of the AFU file that share the first such
// record's point count and time step (1e-10 s) as the channels of one RPC
// III file (type 205, else 3802760); a null or empty name gives 3803501. No
// such record: a note in the listing window, nothing written, 0.
TMLUTIL_API int TML_AFU_MANAGER_export_afu_to_rpc(const char* afu_file, const char* rpc_file);
// Every record of the AFU file into one universal file. An empty AFU file:
// a note in the listing window, nothing written, 0.
TMLUTIL_API int TML_AFU_MANAGER_export_afu_to_unv58(const char* afu_file, const char* unv_file);

}  // extern "C"
