// The table of the exchange formats (tml_exchange_formats.h).
#include "tml_exchange_formats.h"

#include "kestra/cfi.h"
#include "plova/plova.h"
#include "tmlutil/tml_afu_manager_exchange.h"
#include "tmlutil/tml_error_codes.h"

namespace {

// The imports as the automation layer calls them: the views are told.
int import_unv58(const char* source, const char* afu) {
    return TML_AFU_MANAGER_import_afu_from_unv58(source, afu, true);
}
int import_solver_results(const char* source, const char* afu) {
    return TML_AFU_MANAGER_import_afu_from_kolbar(source, afu, true);
}

}  // namespace

namespace tml::exchange {

constexpr ExchangeFormat kCsvFormat{TML_ERR_NotCsvFile, TML_AFU_MANAGER_import_afu_from_csv,
                                    TML_AFU_MANAGER_export_afu_record_to_csv, nullptr};
constexpr ExchangeFormat kDacFormat{TML_ERR_NotDacFile, TML_AFU_MANAGER_import_afu_from_dac,
                                    TML_AFU_MANAGER_export_afu_record_to_dac, nullptr};
constexpr ExchangeFormat kMatFormat{TML_ERR_NotMatFile, TML_AFU_MANAGER_import_afu_from_mat,
                                    TML_AFU_MANAGER_export_afu_record_to_mat, nullptr};
// A single record is not exported to RPC III: the file export keeps the
// records that share one time axis.
constexpr ExchangeFormat kRpcFormat{TML_ERR_NotRpcFile, TML_AFU_MANAGER_import_afu_from_rpc, nullptr,
                                    TML_AFU_MANAGER_export_afu_to_rpc};
constexpr ExchangeFormat kUnvFormat{TML_ERR_NotUnvFile, import_unv58, TML_AFU_MANAGER_export_afu_record_to_unv58,
                                    TML_AFU_MANAGER_export_afu_to_unv58};
constexpr ExchangeFormat kSolverResultsFormat{TML_ERR_InvalidFileTypeForImportExport, import_solver_results,
                                              nullptr, nullptr};

namespace {

struct ExchangeFileType {
    int type;
    const ExchangeFormat* format;
    // Whether ImportAfu, ExportAfu and ExportAfuFile route the type to the
    // format's import, record export and file export.
    bool import_afu;
    bool export_afu;
    bool export_afu_file;
};

// Universal files of type 228 are read and written by the manager's
// dataset-58 operations, but the automation layer routes only 202.
constexpr ExchangeFileType kFileTypes[] = {
    // type                   format                 ImportAfu ExportAfu ExportAfuFile
    {CFI_TYPE_CSV,            &kCsvFormat,           true,     true,     false},
    {CFI_TYPE_UNV,            &kUnvFormat,           true,     true,     true},
    {CFI_TYPE_UFF,            &kUnvFormat,           false,    false,    false},
    {CFI_TYPE_RPC,            &kRpcFormat,           true,     false,    true},
    {CFI_TYPE_DAC,            &kDacFormat,           true,     true,     false},
    {CFI_TYPE_MAT,            &kMatFormat,           true,     true,     false},
    {CFI_TYPE_SOLVER_RESULTS, &kSolverResultsFormat, true,     false,    false},
};

// A type is routed only to an operation its format has.
constexpr bool RoutedOperationsExist() {
    for (const ExchangeFileType& row : kFileTypes)
        if ((row.import_afu && !row.format->import) || (row.export_afu && !row.format->export_record) ||
            (row.export_afu_file && !row.format->export_file))
            return false;
    return true;
}
// The address sanitizer makes function addresses unknown at compile time, so
// that build leaves the check to the others.
#ifndef __SANITIZE_ADDRESS__
static_assert(RoutedOperationsExist());
#endif

const ExchangeFileType* FileTypeRow(int type) {
    for (const ExchangeFileType& row : kFileTypes)
        if (row.type == type) return &row;
    return nullptr;
}

}  // namespace

int CheckExchangeFiles(const char* exchange_file, const char* afu_file, const ExchangeFormat& format, int null_code) {
    if (!exchange_file || !*exchange_file || !afu_file || !*afu_file) return null_code;
    if (CFI_get_file_type(afu_file) != CFI_TYPE_AFU) return TML_PLOVA_NotAfuFile;
    const ExchangeFileType* row = FileTypeRow(CFI_get_file_type(exchange_file));
    if (!row || row->format != &format) return format.wrong_type_code;
    return 0;
}

const ExchangeFormat* RoutedFormat(AutomationOperation operation, int file_type) {
    const ExchangeFileType* row = FileTypeRow(file_type);
    if (!row) return nullptr;
    const ExchangeFormat* f = row->format;
    switch (operation) {
    case AutomationOperation::ImportAfu: return row->import_afu ? f : nullptr;
    case AutomationOperation::ExportAfu: return row->export_afu ? f : nullptr;
    case AutomationOperation::ExportAfuFile: return row->export_afu_file ? f : nullptr;
    }
    return nullptr;
}

}  // namespace tml::exchange
