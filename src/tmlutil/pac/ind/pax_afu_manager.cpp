// Implementations of the record manager class: each checks its arguments
// (3520001 to 3520004 by position, counts included; 3520011 for a null record
// object), then makes one call into the record manager, the exchange formats,
// the store or the record conversions and gives its status.
#include <cstring>

#include "kestra/cfi.h"
#include "kestra/error.h"
#include "kestra/memory.h"
#include "pavo/afu_file_manager.h"
#include "plova/plova.h"
#include "tmlutil/no/ind/tml_exchange_formats.h"
#include "tmlutil/pac/ind/pa_binding_frame.h"
#include "tmlutil/pac/ind/pa_cae_afu_manager_pavo.h"
#include "tmlutil/tml_afu_listing.h"
#include "tmlutil/tml_afu_manager.h"
#include "tmlutil/tml_afu_pch.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_pa_objects.h"
#include "tmlutil/tml_pa_units.h"

namespace {

using Rec = TML_AFU_table_func_s;
using tml::exchange::AutomationOperation;
using tml::exchange::ExchangeFormat;
constexpr int kInvalidFileType = TML_ERR_InvalidFileTypeForImportExport;

bool empty(const char* text) { return !text || !*text; }

// The format that the operation routes the file to by its type, or null.
const ExchangeFormat* routed(AutomationOperation operation, const char* file) {
    return tml::exchange::RoutedFormat(operation, CFI_get_file_type(file));
}

// Hands a time text to the caller's output, or frees it.
void hand_over(char* text, char** out) {
    if (out) *out = text;
    else SM_free(text);
}

}  // namespace

int PAX_AFU_MANAGER_create_record1(Rec* record) {
    if (!record) return PA_STATUS_NULL_OBJECT;
    if (int status = PAUTL_AFU_DATA_validate_afu_record(record)) return status;
    return TML_AFU_MANAGER_create_record(record);
}

int PAX_AFU_MANAGER_create_record(int macro_type, int data_type, Rec* record, char** time) {
    if (!record) return PA_STATUS_NULL_OBJECT;
    if (int status = PAUTL_AFU_DATA_validate_afu_record(record)) return status;
    char* text = nullptr;
    int status = TML_AFU_MANAGER_create_record_ui(macro_type, data_type, record, &text);
    hand_over(text, time);
    return status;
}

int PAX_AFU_MANAGER_create_records_from_punch_file(const char* source, const char* destination, const int* measures,
                                                   int count) {
    if (empty(source)) return PA_STATUS_MISSING_ARGUMENT_1;
    if (empty(destination)) return PA_STATUS_MISSING_ARGUMENT_2;
    // A null measure array is never read, whatever the count.
    if (!measures && count > 0) return PA_STATUS_MISSING_ARGUMENT_3;
    return TML_AFU_MANAGER_create_records_from_pch_file(
        source, destination, reinterpret_cast<const PA_AFU_MANAGER_requested_measure_type*>(measures), count);
}

int PAX_AFU_MANAGER_edit_record1(int index, Rec* record) {
    if (!record) return PA_STATUS_NULL_OBJECT;
    if (int status = PAUTL_AFU_DATA_validate_afu_record(record)) return status;
    return TML_AFU_MANAGER_edit_record(index, record, true, true);
}

int PAX_AFU_MANAGER_edit_record(int macro_type, int data_type, int index, Rec* record, char** time) {
    if (!record) return PA_STATUS_NULL_OBJECT;
    if (int status = PAUTL_AFU_DATA_validate_afu_record(record)) return status;
    char* text = nullptr;
    int status = TML_AFU_MANAGER_edit_record_ui(macro_type, data_type, index, record, &text);
    hand_over(text, time);
    return status;
}

int PAX_AFU_MANAGER_copy_records(const char* const* names, const int* indexes, int count, const char* destination) {
    if (!names) return PA_STATUS_MISSING_ARGUMENT_1;
    if (!indexes) return PA_STATUS_MISSING_ARGUMENT_2;
    if (empty(destination)) return PA_STATUS_MISSING_ARGUMENT_4;
    return TML_AFU_MANAGER_copy_record(const_cast<const char**>(names), const_cast<int*>(indexes), count, destination);
}

int PAX_AFU_MANAGER_delete_records(const char* file, const int* indexes, int count) {
    if (empty(file)) return PA_STATUS_MISSING_ARGUMENT_1;
    if (!indexes) return PA_STATUS_MISSING_ARGUMENT_2;
    return TML_AFU_MANAGER_delete_record(file, const_cast<int*>(indexes), count);
}

int PAX_AFU_MANAGER_get_afu_data(const char* file, int index, Rec** out, char** time_stamp) {
    if (empty(file)) return PA_STATUS_MISSING_ARGUMENT_1;
    if (!out) return PA_STATUS_MISSING_ARGUMENT_3;
    if (int status = PAUTL_AFU_DATA__new(out)) return status;
    Rec* read = nullptr;
    int function_type = 0;
    char* time = nullptr;
    int status = TML_AFU_MANAGER_ask_record_data(file, index, &read, &function_type, &time);
    if (read) {
        TML_copy_table_func_data(read, *out);
        // The stored interpolation and extrapolation come with the record.
        (*out)->options = read->options;
        TML_free_table_func_data(read);
        SM_free(read);
    }
    hand_over(time, time_stamp);
    return status;
}

int PAX_AFU_MANAGER_create_afu_data(int abscissa_type, Rec** out) {
    if (!out) return 0;
    if (int status = PAUTL_AFU_DATA__new(out)) return status;
    (*out)->abscissa.spacing = abscissa_type;
    return 0;
}

int PAX_AFU_MANAGER_create_new_afu_file(const char* file) {
    if (empty(file)) return PA_STATUS_NULL_OBJECT;
    return TML_AFU_CreateEmptyAfu(file);
}

int PAX_AFU_MANAGER_delete_afu_file(const char* file) {
    if (empty(file)) return PA_STATUS_MISSING_ARGUMENT_1;
    // The deletion belongs to the file manager class of another library,
    // reached unjournalled through the framework's registry; without it the
    // file is not deleted.
    auto* files = dynamic_cast<Velk::PAVO::IAfuFileManager*>(
        Velk::PAVO::ClassInitializer::GetUnjournalledInterface(Velk::PAVO::kAfuFileManagerClassPath));
    if (!files) return KESTRA_ERR_NOT_WRITABLE;
    return files->DeleteAfuFile(file);
}

int PAX_AFU_MANAGER_import_afu(const char* import_file, const char* afu_file) {
    if (empty(import_file)) return PA_STATUS_MISSING_ARGUMENT_1;
    if (empty(afu_file)) return PA_STATUS_MISSING_ARGUMENT_2;
    const ExchangeFormat* format = routed(AutomationOperation::ImportAfu, import_file);
    return format ? format->import(import_file, afu_file) : kInvalidFileType;
}

int PAX_AFU_MANAGER_export_afu(const char* afu_file, int index, const char* export_file) {
    if (empty(afu_file)) return PA_STATUS_MISSING_ARGUMENT_1;
    if (empty(export_file)) return PA_STATUS_MISSING_ARGUMENT_3;
    const ExchangeFormat* format = routed(AutomationOperation::ExportAfu, export_file);
    return format ? format->export_record(afu_file, index, export_file) : kInvalidFileType;
}

int PAX_AFU_MANAGER_rename_record(const char* file, int index, const char* name) {
    if (empty(file)) return PA_STATUS_MISSING_ARGUMENT_1;
    if (empty(name)) return PA_STATUS_MISSING_ARGUMENT_3;
    return TML_AFU_MANAGER_rename_record(file, index, name);
}

int PAX_AFU_MANAGER_get_record_indexes(const char* file, int* count, int** indexes) {
    if (empty(file)) return PA_STATUS_MISSING_ARGUMENT_1;
    if (!count) return PA_STATUS_MISSING_ARGUMENT_2;
    if (!indexes) return PA_STATUS_MISSING_ARGUMENT_3;
    return TML_AFU_MANAGER_ask_records_index(file, count, indexes);
}

int PAX_AFU_MANAGER_list_record_information(const char* file, int index, bool points, const char* output, int mode) {
    if (empty(file)) return PA_STATUS_MISSING_ARGUMENT_1;
    return TML_AFU_MANAGER_list_record_information(file, index, points, output, mode);
}

int PAX_AFU_MANAGER_list_file_information(const char* file, bool points, const char* output, int mode) {
    if (empty(file)) return PA_STATUS_MISSING_ARGUMENT_1;
    return TML_AFU_MANAGER_list_file_information(file, points, output, mode);
}

int PAX_AFU_MANAGER_export_afu_file(const char* afu_file, const char* export_file) {
    if (empty(afu_file)) return PA_STATUS_MISSING_ARGUMENT_1;
    if (empty(export_file)) return PA_STATUS_MISSING_ARGUMENT_2;
    const ExchangeFormat* format = routed(AutomationOperation::ExportAfuFile, export_file);
    return format ? format->export_file(afu_file, export_file) : kInvalidFileType;
}

int PAX_AFU_MANAGER_create_afu_header_id(TML_AFU_record_id_s** out) { return PAUTL_AFU_HEADER_ID__new(out); }

int PAX_AFU_MANAGER_get_afu_unit_type_text(PA_xy_function_unit unit, char** text) {
    if (!text) return PA_STATUS_MISSING_ARGUMENT_2;
    PAUTL_AFU_DATA_ask_pa_unit_type_text(unit, text);
    return 0;
}

int PAX_AFU_MANAGER_get_afu_unit_text(PA_xy_function_unit unit, char** text) {
    if (!text) return PA_STATUS_MISSING_ARGUMENT_2;
    PAUTL_AFU_DATA_ask_pa_unit_text(unit, text);
    return 0;
}

int PAX_AFU_MANAGER_create_afu_abscissa_header_info(TML_AFU_record_abs_s** out) {
    return PAUTL_AFU_ABSCISSA_HEADER_INFO__new(out);
}

int PAX_AFU_MANAGER_create_afu_ordinate_header_info(TML_AFU_record_ord_s** out) {
    return PAUTL_AFU_ORDINATE_HEADER_INFO__new(out);
}

int PAX_AFU_MANAGER_create_afu_z_header_info(TML_AFU_record_z_s** out) { return PAUTL_AFU_Z_HEADER_INFO__new(out); }
