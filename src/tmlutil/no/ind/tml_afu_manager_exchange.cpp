// What the record manager's imports and exports share: the checks of their
// files and their notes in the listing window.
#include <cfloat>
#include <cmath>
#include <limits>

#include "kestra/l10n.h"
#include "marlo/marlo.h"
#include "tml_afu_manager_exchange_internal.h"

namespace tml::exchange {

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
