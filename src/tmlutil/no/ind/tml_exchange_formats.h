// The exchange formats of the record manager's imports and exports, in one
// table: for every format the code for a file of another type and the
// operations that read and write it; for every exchange file type the format
// it belongs to and whether each of the automation layer's import and export
// operations routes it there. The manager's entry checks and the automation
// layer's dispatch both read it (tml_exchange_formats.cpp).
#pragma once

namespace tml::exchange {

// The operations of a format, as the automation layer calls them (the
// dataset-58 and solver-results imports notify the views). Null when the
// format has no such operation.
using ImportFn = int (*)(const char* source, const char* afu_file);
using RecordExportFn = int (*)(const char* afu_file, int index, const char* target);
using FileExportFn = int (*)(const char* afu_file, const char* target);

struct ExchangeFormat {
    int wrong_type_code;  // an exchange file of a type not of this format
    ImportFn import;
    RecordExportFn export_record;
    FileExportFn export_file;
};
extern const ExchangeFormat kCsvFormat;
extern const ExchangeFormat kDacFormat;
extern const ExchangeFormat kMatFormat;
extern const ExchangeFormat kRpcFormat;
extern const ExchangeFormat kUnvFormat;
extern const ExchangeFormat kSolverResultsFormat;

// The automation layer's operations that choose a format by the file type.
enum class AutomationOperation { ImportAfu, ExportAfu, ExportAfuFile };

// The entry checks of an import or export, in order: a null or empty name of
// either file gives `null_code`, an AFU name of another type 3803506, an
// exchange file of a type not of the format the format's code; else 0.
int CheckExchangeFiles(const char* exchange_file, const char* afu_file, const ExchangeFormat& format, int null_code);

// The format that an automation operation routes a file type to, or null
// when it routes it nowhere (the operation then gives 3802601).
const ExchangeFormat* RoutedFormat(AutomationOperation operation, int file_type);

}  // namespace tml::exchange
