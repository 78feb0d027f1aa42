// The error and warning dialogs of the error modules: each shows the text of
// a status code (nothing when the code has no text) and returns nothing.
#pragma once
#include "tmlutil/tml_export.h"

extern "C" {
// Shows the text of a code in the host's error dialog (nothing when the code has no text).
TMLUTIL_API void TML_display_error(int code);
// Shows the text of a code in the host's warning dialog.
TMLUTIL_API void TML_display_warning(int code);
}
