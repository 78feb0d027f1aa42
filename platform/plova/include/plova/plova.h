// The AFU store: files of function records.
//
// An AFU file is an SQLite database holding one row per record (its index,
// name, time stamp and header) and the record's values apart, so that no
// operation rewrites more than the records it touches. Every operation that
// changes a file is one transaction: a process that dies at any moment leaves
// the file as it was before or after that operation.
//
// Calls pass the file name and a handle. The handle of TML_AFU_Open is an
// open connection; with the handle -1 (or a handle that is not open on that
// file) the operation opens the file by name for the call.
//
// An int result is a status: 0 for success, else one of the codes below,
// which callers return unchanged. Indexes count from 1 and never change; an
// index is never given again after its record was deleted. Texts and arrays
// handed out are new allocations of the system allocator (SM_free).
//
// Record names. A valid record name has 1 to 80 characters, each an ASCII
// letter or digit or one of + _ - ( ) [ ] , . : (no blanks). Names are unique
// within a file whenever the writer asks the store to check them.
#pragma once
#include "kestra/ustring.h"
#include "plova/plova_start.h"
#include "plova/plova_types.h"

// Status codes of the store (module 3803500, 100 codes).
enum TML_plova_status_t : int {
    TML_PLOVA_NoFileName = 3803501,          // no file name, or a required pointer is null
    TML_PLOVA_FileNotFound = 3803502,        // the AFU file does not exist
    TML_PLOVA_NameExists = 3803503,          // a record of that name is in the file already
    TML_PLOVA_InvalidRecordName = 3803504,   // the record name breaks the naming rules above
    TML_PLOVA_NoValues = 3803505,            // abscissa or ordinate values missing, or a point count below 1
    TML_PLOVA_NotAfuFile = 3803506,          // not an AFU file (by type, or its content is not an AFU store)
    TML_PLOVA_OpenFailed = 3803507,          // the file could not be opened or created
    TML_PLOVA_FileExists = 3803508,          // a file of that name exists already
    TML_PLOVA_Damaged = 3803509,             // the AFU file is damaged
    TML_PLOVA_RecordNotFound = 3803510,      // no record of that index in the file
    TML_PLOVA_BadHandle = 3803511,           // the handle is not an open AFU file
    TML_PLOVA_IoError = 3803512,             // reading or writing the file failed
    TML_PLOVA_TooManyPoints = 3803513,       // more points than a record may hold (TML_PLOVA_MAX_POINTS)
    TML_PLOVA_NoCoefficients = 3803514,      // the record holds no valid fit coefficients
    TML_PLOVA_NegativeId = 3803515,          // version, response id or reference id below 0
    TML_PLOVA_Busy = 3803516,                // another process holds the file locked
    TML_PLOVA_DiskFull = 3803517,            // no space left for the file
    TML_PLOVA_NoMemory = 3803518,            // out of memory
    TML_PLOVA_InvalidArgument = 3803519,     // an argument is out of its range
    TML_PLOVA_InvalidIndex = 3803524,        // a record index below 1
    TML_PLOVA_IdLineTooLong = 3803525,       // an id line does not fit its 81 bytes
    TML_PLOVA_AxisLabelTooLong = 3803526,    // an axis label does not fit its 21 bytes
    TML_PLOVA_UnitLabelTooLong = 3803527,    // a unit label does not fit its 21 bytes
    TML_PLOVA_OwnerTooLong = 3803528,        // the owner does not fit its 17 bytes
    TML_PLOVA_InvalidResponse = 3803529,     // response direction: over 4 characters, or not letters, digits, + and -
    TML_PLOVA_InvalidReference = 3803530,    // reference direction: the same
    TML_PLOVA_NotWritable = 3803531,         // the file may not be written
    TML_PLOVA_InvalidExtrapolation = 3803535,  // the extrapolation is not allowed with the interpolation
    TML_PLOVA_PathTooLong = 3803536,         // the absolute path is longer than TML_PLOVA_MAX_PATH bytes, or
                                             // its last component longer than 251 bytes
};

// The longest absolute path of an AFU file, in bytes: the system's 4,095
// less the longest suffix of the names the store derives from it (31 bytes:
// the temporary name under which a new file is built, ".new-<process>-
// <count>", and the journal beside that). Its last component may have up to
// 251 bytes, so that the names of its log and shared-memory files ("-wal",
// "-shm") stay within a folder's 255.
#define TML_PLOVA_MAX_PATH 4064

// The most points one record may hold.
enum : int { TML_PLOVA_MAX_POINTS = 100000000 };

extern "C" {

// ---- files and handles ------------------------------------------------------
// Opens the file (which must be an AFU file) and gives its handle.
int TML_AFU_Open(int* handle, const char* file);
// Creates a new empty AFU file (TML_AFU_CreateEmptyAfu) and opens it.
int TML_AFU_OpenNew(int* handle, const char* file);
// Closes a handle of TML_AFU_Open; `file` is not needed.
int TML_AFU_Close(int handle, const char* file);
// Creates an empty AFU file. An existing file (other than an empty one of 0
// bytes) is left alone: TML_PLOVA_FileExists.
int TML_AFU_CreateEmptyAfu(const char* file);
// Whether the file may be written: an existing file that its permissions let
// be written (for the superuser: one with any write permission bit set), or
// a missing file in a writable directory.
bool TML_AFU_IsWritable(const char* file);

// ---- indexes and names ------------------------------------------------------
// The highest index the file ever gave; the next record gets highest + 1.
int TML_AFU_GetHighestIndexOfAllRecords(const char* file, int handle, int* highest);
// The indexes of all records, ascending (a new array, null when there are
// none), and optionally the highest index.
int TML_AFU_GetRecordIndexes(const char* file, int handle, int* count, int** indexes, int* highest);
int TML_AFU_AskRecordName(const char* file, int handle, int index, char** name);
// Whether a record of that name is in the file; *index (when given) gets the
// lowest index of such a record, else 0. *status gets 0 or a store code.
bool TML_AFU_AskRecordExisted(const char* file, int handle, const char* name, int* status, int* index);
// Whether a record of that index is in the file.
bool TML_AFU_AskRecordExistedByIndex(const char* file, int handle, int index, int* status);
// A valid record name, not yet in the file, made from `name`: every character
// that the rules forbid becomes "_", an empty name becomes "record", the name
// is cut to 80 characters, and a name that is taken gets the number after the
// largest number that follows its stem in the file's names. *changed (when
// given) says whether the result differs from `name`.
int TML_AFU_AskValidRecordName(const char* file, int handle, const char* name, char** valid, bool* changed);
// Whether a character may stand in a record name.
bool TML_AFU_IsValidCharacterForRecordName(char character);

// ---- headers and values -----------------------------------------------------
// Clears a header (every word 0, every text empty).
void TML_AFU_InitializePlovaHeader(TML_plova_header_s* header);
int TML_AFU_ReadHeader(const char* file, int index, int handle, TML_plova_header_s* header);
// The record's values: x and y (new arrays), the point count and the data
// format (0 real; 1 real and imaginary, 2 magnitude and phase: y then holds
// count interleaved pairs).
int TML_AFU_ReadData(const char* file, int index, int handle, float** x, float** y, int* count, int* data_format);
// As TML_AFU_ReadData, with the ordinates as two arrays of count values:
// *first the real parts (or magnitudes; of a real record its values) and
// *second the imaginary parts (or phases; null for a real record). With
// `header` given, the record's header (TML_AFU_ReadHeader) is read in the
// same read of the file.
int TML_AFU_ReadDataParts(const char* file, int index, int handle, TML_plova_header_s* header, float** x,
                          float** first, float** second, int* count, int* data_format);
// As TML_AFU_ReadDataParts, except that the abscissas of a record stored as
// evenly spaced are neither read nor made (*x null), for a caller that
// gives them by the header's start and increment.
int TML_AFU_ReadDataPartsUnevenAbscissas(const char* file, int index, int handle, TML_plova_header_s* header,
                                         float** x, float** first, float** second, int* count, int* data_format);
// As TML_AFU_ReadData; `kind` 0 asks for the record's values (no other kind
// is known: TML_PLOVA_InvalidArgument).
int TML_AFU_ReadFunctionData(int kind, const char* file, int index, int handle, float** x, float** y, int* count,
                             int* data_format);
// The state-space model of a fast RMS fitted PSD record (function type 37):
// its order q, the matrices A (q x q, column by column), B (q), C (q) and D,
// rebuilt from the coefficient points of the record. A record of another
// type, or without valid coefficients, gives TML_PLOVA_NoCoefficients.
int TML_AFU_ReadFunctionCoefficients(const char* file, int index, int handle, int* order, double** a, double** b,
                                     double** c, double* d);
// The measure groups and units of a record.
int TML_AFU_AskDataUnit(const char* file, int index, int handle, TML_plova_data_unit_s* unit);
// Names, indexes, point counts and units of every record, in index order.
int TML_AFU_ReadRecords(const char* file, int* count, char*** names, int** indexes, int** point_counts,
                        TMLUTIL_afu_unit_s** units);

// ---- writing records ----------------------------------------------------------
// Adds a record with the next index. The record name is the header's slot 2.
// x holds count abscissas (it may be null for an even record, whose
// abscissas are then start + i * increment of the header); y holds count
// values for data format 0, count (a, b) pairs for formats 1 and 2. `even` is
// 1 for an evenly spaced abscissa.
// `stamp` non-zero: the store puts its clock time into the header's
//   modification-time slot (and, when they are empty, into the creation
//   date slot and creation-time field).
// `check_name` true: the name must be valid and not yet in the file.
// On success the caller's header receives the header as stored (its record
// index word and the first older-format integer word are the new index).
int TML_AFU_AddRecord(const char* file, int handle, int stamp, TML_plova_header_s* header, const float* x,
                      const float* y, int count, int even, int data_format, bool check_name);
// The names of a file as a name chooser may ask about them (below). Each
// question costs a few index look-ups, however many records the file holds.
typedef struct TML_AFU_file_names_s TML_AFU_file_names_s;
// Whether a record of the file has the name: 0 or a store code.
int TML_AFU_FileNamesHave(TML_AFU_file_names_s* names, const char* name, bool* taken);
// The largest number that follows `stem` in the file's names: over every
// name that starts with the stem and is longer, what atoi reads of the rest
// (blanks, a sign, digits), held within [INT_MIN, INT_MAX - 1]; *largest is
// 0 when no such number is above 0. 0 or a store code.
int TML_AFU_FileNamesLargestNumber(TML_AFU_file_names_s* names, const char* stem, int* largest);
// The name TML_AFU_AskValidRecordName makes of `name` from the file's names
// (*valid a new string, SM_free): inside an add's write transaction it is
// not yet in the file when the record is added. 0 or a store code.
int TML_AFU_FileNamesValidName(TML_AFU_file_names_s* names, const char* name, char** valid);
// The highest index the file ever gave, as TML_AFU_GetHighestIndexOfAllRecords
// (inside an add's write transaction: the new record gets highest + 1).
int TML_AFU_FileNamesHighestIndex(TML_AFU_file_names_s* names, int* highest);
// Chooses the name of a record: gets the names of the file and the name
// wanted, and gives the name to use as a new string (SM_alloc), or null for
// none. A question about the names that failed makes the call that runs the
// chooser fail with its code.
typedef char* (*TML_AFU_choose_name_f)(TML_AFU_file_names_s* names, const char* wanted, void* user);
// TML_AFU_AddRecord with the name checked, under a name that `choose` makes
// from the names the file holds inside the add's write transaction: writers
// of one file that add at the same time each get a name that no other record
// has. The header's name slot receives the chosen name; a null choice fails
// with 3803504.
int TML_AFU_AddRecordUnderChosenName(const char* file, int handle, int stamp, TML_plova_header_s* header,
                                     const float* x, const float* y, int count, int even, int data_format,
                                     TML_AFU_choose_name_f choose, void* user);
// The name `choose` makes from the names the file holds now (outside any
// write: another writer may take it before it is used). *chosen gets the
// choice (SM_free), possibly null.
int TML_AFU_ChooseRecordName(const char* file, int handle, const char* wanted, TML_AFU_choose_name_f choose,
                             void* user, char** chosen);
// Replaces the header and values of the record at `index` (the arguments as
// for TML_AFU_AddRecord; with check_name the name may not be another
// record's).
int TML_AFU_SaveRecord(const char* file, int index, int handle, int stamp, TML_plova_header_s* header,
                       const float* x, const float* y, int count, int even, int data_format, bool check_name);
// Creates the file when it is missing and adds the record (stamped, name
// checked).
int TML_AFU_CreateAfuAndAddRecord(const char* file, TML_plova_header_s* header, const float* x, const float* y,
                                  int count, int even, int data_format);
// Appends a copy of a record to the target file (created when missing) under
// the next index of the target; a name that is taken there is made unique.
int TML_AFU_CopyRecord(const char* file, int index, int handle, const char* target, int target_handle);
int TML_AFU_DeleteRecord(const char* file, int index, int handle);
// Renames a record: the name must be valid and no other record's.
int TML_AFU_RenameRecord(const char* file, int handle, const char* name, int index);

// ---- time ---------------------------------------------------------------------
// The time of the record's last write, as a clock-time text.
int TML_AFU_GetTimeStamp(const char* file, int index, int handle, char** time_stamp);
// The current local time, "DD-Mon-YYYY HH:MM:SS" (20 characters).
int TML_AFU_AskClockTime(char** time_text);

// ---- record parts ---------------------------------------------------------------
// Initialisers give empty texts, zero numbers, scales of 1, even spacing,
// real data, linear interpolation and linear extrapolation, and no values.
// Copies are deep: a copied data-point part gets new arrays (the target's
// previous arrays are not freed; free them first when it owns any).
void TML_AFU_InitializeRecordData(TML_AFU_record_data_s* record);
void TML_AFU_CopyRecordData(const TML_AFU_record_data_s* source, TML_AFU_record_data_s* target);
// Frees the record's value arrays (the structure stays with its owner).
void TML_AFU_FreeRecordData(TML_AFU_record_data_s* record);
void TML_AFU_InitializeRecordHeader(TML_AFU_record_header_s* header);
void TML_AFU_CopyRecordHeader(const TML_AFU_record_header_s* source, TML_AFU_record_header_s* target);
void TML_AFU_InitializeUnitType(TML_AFU_unit_type_s* unit);
void TML_AFU_CopyUnitType(const TML_AFU_unit_type_s* source, TML_AFU_unit_type_s* target);
void TML_AFU_InitializeRecordIdData(TML_AFU_record_id_s* id);
void TML_AFU_CopyRecordIdData(const TML_AFU_record_id_s* source, TML_AFU_record_id_s* target);
void TML_AFU_InitializeRecordAbsData(TML_AFU_record_abs_s* abscissa);
void TML_AFU_CopyRecordAbsData(const TML_AFU_record_abs_s* source, TML_AFU_record_abs_s* target);
void TML_AFU_InitializeRecordOrdData(TML_AFU_record_ord_s* ordinate);
void TML_AFU_CopyRecordOrdData(const TML_AFU_record_ord_s* source, TML_AFU_record_ord_s* target);
void TML_AFU_InitializeRecordZData(TML_AFU_record_z_s* z);
void TML_AFU_CopyRecordZData(const TML_AFU_record_z_s* source, TML_AFU_record_z_s* target);
void TML_AFU_InitializeRecordUserData(TML_AFU_record_user_s* user);
void TML_AFU_CopyRecordUserData(const TML_AFU_record_user_s* source, TML_AFU_record_user_s* target);
void TML_AFU_InitializeRecordMeasureData(TML_AFU_record_measure_s* measure);
void TML_AFU_CopyRecordMeasureData(const TML_AFU_record_measure_s* source, TML_AFU_record_measure_s* target);
void TML_AFU_InitializeRecordSpecialData(TML_AFU_record_special_s* special);
void TML_AFU_CopyRecordSpecialData(const TML_AFU_record_special_s* source, TML_AFU_record_special_s* target);
void TML_AFU_InitializeRecordDataOptions(TML_AFU_record_data_options_t* options);
void TML_AFU_CopyRecordDataOptions(const TML_AFU_record_data_options_t* source,
                                   TML_AFU_record_data_options_t* target);
void TML_AFU_InitializeRecordDataPoint(TML_AFU_record_data_point_s* points);
void TML_AFU_CopyRecordDataPoint(const TML_AFU_record_data_point_s* source, TML_AFU_record_data_point_s* target);
// Frees the three arrays; the count becomes 0.
void TML_AFU_FreeRecordDataPoint(TML_AFU_record_data_point_s* points);
void TML_AFU_InitializePlovaDataUnit(TML_plova_data_unit_s* unit);
// Whether an extrapolation is allowed with an interpolation: Linear always,
// Parabolic only with Akima72.
bool TML_AFU_IsValidExtrapolation(int interpolation, int extrapolation);

}  // extern "C"

// 0 when the text is a valid record name, else TML_PLOVA_InvalidRecordName.
int TML_AFU_IsValidRecordName(const Velk::UString& name);
