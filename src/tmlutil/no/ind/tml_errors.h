// Message callbacks of the error modules and the error dialogs.
#pragma once

#include "tmlutil/tml_error_display.h"
#include "tmlutil/tml_export.h"

extern "C" {
// Text of a code of the module 3802500..3802579, or null.
const char* TML_ask_afu_file_error_text(int code, void* user_data);
// Text of a code of the module 3802580..3802599, or null.
const char* TML_ask_navigator_error_text(int code, void* user_data);
// Text of a code of the module 3802600..3802649, or null.
const char* TML_ask_import_export_error_text(int code, void* user_data);
// Text of a code of the module 3802650..3802699, or null.
const char* TML_ask_mat_error_text(int code, void* user_data);
// Text of a code of the module 3802700..3802749, or null.
const char* TML_ask_dac_error_text(int code, void* user_data);
// Text of a code of the module 3802750..3802799, or null.
const char* TML_ask_rpc_error_text(int code, void* user_data);
// Text of a code of the module 3802800..3802849, or null.
const char* TML_ask_unv58_error_text(int code, void* user_data);
// Text of a code of the module 3802850..3802949, or null.
const char* TML_ask_math_error_text(int code, void* user_data);
// Text of a code of the module 3802950..3802999, or null.
const char* TML_ask_data_manager_error_text(int code, void* user_data);
// Text of a code of the module 3803000..3803049, or null.
const char* TML_ask_unit_manager_error_text(int code, void* user_data);
// Text of a code of the module 3803050..3803099, or null.
const char* TML_ask_excitation_error_text(int code, void* user_data);
// Text of a code of the module 3803100..3803149, or null.
const char* TML_ask_pch_error_text(int code, void* user_data);
}

namespace tml::detail {
// Releases the message tables (unload).
void ReleaseErrorTables();
}
