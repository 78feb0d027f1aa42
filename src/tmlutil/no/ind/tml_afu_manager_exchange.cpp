// What the record manager's imports and exports share: the checks of their
// files and their notes in the listing window.
#include <cfloat>
#include <cmath>
#include <limits>

#include "kestra/cfi.h"
#include "kestra/l10n.h"
#include "marlo/marlo.h"
#include "tml_afu_manager_exchange_internal.h"

namespace tml::exchange {

int CheckExchangeFiles(const char* exchange_file, const char* afu_file, const ExchangeFormat& format,
                       int null_code) {
    if (!exchange_file || !*exchange_file || !afu_file || !*afu_file) return null_code;
    if (CFI_get_file_type(afu_file) != CFI_TYPE_AFU) return 3803506;
    const int type = CFI_get_file_type(exchange_file);
    if (type != format.type && (format.other_type == 0 || type != format.other_type)) return format.wrong_type_code;
    return 0;
}

float Narrow(double value) {
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX)
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

void WriteText(const char* text) {
    if (!LISTUI_ask_ux_lwin_open() || BASE_LISTWIN_is_listdev_closed()) BASE_LISTWIN_open_device();
    listUIprintf("%s", text ? text : "");
}

void WriteNote(const char* key, const char* english) {
    WriteText(Velk::System::L10N::Localize(kNoteSource, key, english, kNoteContext));
}

}  // namespace tml::exchange
