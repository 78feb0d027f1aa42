// The solver-results import: the system services' converter turns the
// solver's result file into a universal file, which the dataset-58 import
// takes; the converted file is removed afterwards, whatever the import gave.
#include "kestra/kolres.h"
#include "tml_afu_manager_exchange_internal.h"
#include "tmlutil/tml_afu_manager_exchange.h"
#include "tmlutil/tml_error_codes.h"

extern "C" {

int TML_AFU_MANAGER_import_afu_from_kolbar(const char* result_file, const char* afu_file, bool notify) {
    if (int status = tml::exchange::CheckExchangeFiles(result_file, afu_file, tml::exchange::kSolverResultsFormat,
                                                       TML_ERR_NullValue))
        return status;
    Velk::Kolbar::KolresAPI converter;
    int nodes = 0, blocks = 0;
    if (!converter.Init(result_file, "infer", 2, 0, &nodes, &blocks)) return 3803507;
    if (!converter.RequestKol2Unv("UNV58KZ")) return TML_ERR_FailToReadRecordDataFromUnvFile;
    Velk::UString path;
    converter.GetKolEnv("UNV58KZ", path);
    const int status = TML_AFU_MANAGER_import_afu_from_unv58(path.utf8_str(), afu_file, notify);
    converter.RequestKol2Unv("UNV58KZ_DELETE");
    return status;
}

}  // extern "C"
