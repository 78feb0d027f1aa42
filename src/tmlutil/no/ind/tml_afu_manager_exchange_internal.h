// Internal parts of the record manager's imports and exports:
//   tml_afu_manager_record_names.cpp  the record-name builders of the imports;
//   tml_afu_manager_import.cpp        the navigator's import options, the checks
//                                     and corrections of CSV and MAT data;
//   tml_afu_manager_export.cpp        the export options and the unit and
//                                     data-format conversion of CSV and MAT data;
//   tml_afu_manager_exchange.cpp      the notes in the listing window;
//   tml_exchange_formats.cpp          the table of the formats and the entry
//                                     checks of the imports and exports.
#pragma once
#include <exception>

#include "dunla/idunla.h"
#include "kestra/error.h"
#include "plova/plova.h"
#include "plova/plova_types.h"
#include "tml_exchange_formats.h"
#include "tmlutil/tml_afu_csv_template.h"
#include "tmlutil/tml_afu_dac.h"
#include "tmlutil/tml_afu_mat.h"
#include "tmlutil/tml_afu_record.h"
#include "tmlutil/tml_afu_rpc.h"
#include "tmlutil/tml_units.h"

namespace tml::exchange {

// A format's structure, initialised at once and freed on every way out.
template <class T, void (*Init)(T*), void (*Free)(T*)>
struct Owned {
    T data;
    Owned() { Init(&data); }
    ~Owned() { Free(&data); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T* get() { return &data; }
    T* operator->() { return &data; }
};
using CsvTemplate = Owned<TML_AFU_CSV_template_data_s, TML_AFU_CSV_init_template_data, TML_AFU_CSV_free_template_data>;
using MatData = Owned<TML_AFU_MAT_data_s, TML_AFU_MAT_init_data, TML_AFU_MAT_free_data>;
using DacData = Owned<TML_AFU_DAC_data_s, TML_AFU_DAC_init_data, TML_AFU_DAC_free_data>;
using RpcData = Owned<TML_AFU_RPC_data_s, TML_AFU_RPC_init_data, TML_AFU_RPC_free_data>;
using StoreRecord = Owned<TML_AFU_record_data_s, TML_AFU_InitializeRecordData, TML_AFU_FreeRecordData>;

}  // namespace tml::exchange

// ---- record names (each `out` is a new string, SM_free) ----------------------------
// The name without blanks ("record" when nothing is left), made valid and new
// in the AFU file by the store. A failed store call gives its status and
// leaves *out null.
int TML_AFU_MANAGER_ask_valid_record_name(const char* afu_file, int handle, const char* name, char** out);
// The name without blanks ("record" when nothing is left) when the store
// takes it as a record name, else "record_" and index + 1. Not made unique.
int TML_AFU_MANAGER_ask_numbered_record_name(const char* afu_file, int handle, int index, const char* text,
                                             char** out);
// "%d%s" of id and text for an id of 1 or more, else a copy of the text; no
// label (out untouched) for a missing or empty text.
void TML_AFU_MANAGER_ask_id_label(int id, const char* text, char** out);
// The numbered name of the text (records of a file that the solver wrote).
int TML_AFU_MANAGER_ask_kolbar_record_name(const char* afu_file, int handle, int index, const char* text,
                                           char** out);
// "n_(reference label,response label)" with n one above the file's highest
// record index, behind "prefix_" when a prefix is given, made valid and new.
int TML_AFU_MANAGER_ask_id_record_name(const char* afu_file, int handle, const TML_plova_header_s* header,
                                       const char* prefix, char** out);
// What an import names a record after: with a header, its id name behind
// `text` as a prefix (TML_AFU_MANAGER_ask_id_record_name); without, `text`
// (TML_AFU_MANAGER_ask_valid_record_name).
struct TML_AFU_MANAGER_import_name_s {
    const char* text;
    const TML_plova_header_s* header;
};
// The name of TML_AFU_MANAGER_ask_valid_record_name or of
// TML_AFU_MANAGER_ask_id_record_name, as the store's name chooser
// (TML_AFU_choose_name_f; `user` a TML_AFU_MANAGER_import_name_s): inside an
// add's write transaction, from the names and the highest index the file
// holds then. Null when a question failed (the add then reports it).
char* TML_AFU_MANAGER_choose_import_name(TML_AFU_file_names_s* names, const char* wanted, void* user);

// ---- imports -----------------------------------------------------------------------
// The navigator's interface; null when its library is not loaded.
Velk::CaeUI::Tml::IDUNLA_UtilityInterface* TML_AFU_MANAGER_ask_navigator_utility();
// Copies the navigator's header values into a CSV template (mode 0, with the
// re-sort flag) or into MAT data (mode 1, `target` a TML_AFU_MAT_data_s*).
void TML_AFU_MANAGER_apply_import_options(int mode, const TML_AFU_CSV_template_data_s* options, void* target);
// Checks and corrections of imported data, with their notes; 0 or a code.
int TML_AFU_MANAGER_check_csv_import_data(TML_AFU_CSV_template_data_s* t);
int TML_AFU_MANAGER_check_mat_import_data(TML_AFU_MAT_data_s* d);
// The note of magnitudes made positive (localised).
const char* TML_AFU_MANAGER_ask_negative_data_note();

// ---- exports -----------------------------------------------------------------------
// The export options into the header fields of `options` (presets where the
// options class gives nothing, or is not registered). Null does nothing.
void TML_AFU_MANAGER_ask_export_options(TML_AFU_CSV_template_data_s* options);
// The function type of an option number 1 to 16; 0 for any other.
int TML_AFU_MANAGER_option_to_func_type(int option);
// The unit description of one axis: the measure, the unit (the measure's
// default unit for unit 0) and, for the ordinate of a squared function type
// (3, 9, 37), the squared flag.
void TML_AFU_MANAGER_init_axis_unit(int function_type, int measure, int unit, bool abscissa, TML_UNIT_info_s* out);
// Values converted from the record's units and data format (`target`'s
// header) to the options', into `target`'s columns; see the export source.
void TML_AFU_MANAGER_convert_csv_export_data(int count, const float* x, const float* y,
                                             const TML_AFU_CSV_template_data_s* options,
                                             TML_AFU_CSV_template_data_s* target);
void TML_AFU_MANAGER_convert_mat_export_data(int count, const float* x, const float* y,
                                             const TML_AFU_CSV_template_data_s* options, TML_AFU_MAT_data_s* target);

// ---- shared ------------------------------------------------------------------------
namespace tml::exchange {

// Context of the notes and the source of the exception locations.
inline constexpr const char* kNoteSource = "no/ind/tml_afu_manager_exchange";
inline constexpr const char* kNoteContext = "Tramelo -> Import/Export AFU";

// A double narrowed to float; a finite value beyond the float range becomes
// the infinity of its sign.
float Narrow(double value);

// Prints a localised note to the listing window, opening its device first
// when the window is not open or its device is closed.
void WriteNote(const char* key, const char* english);
// Prints a text as it stands, the same way.
void WriteText(const char* text);

}  // namespace tml::exchange
