// Allocators of the automation layer's header objects: each is a record part
// of the AFU store's record structure, allocated in the system services'
// persistent memory and initialised by the store's initialiser of that part.
// The receiver ends it with its class's Dispose (or frees it with SM_free).
// Each returns 0 (1000001 when memory is out); a null output creates
// nothing.
#pragma once
#include "plova/plova_types.h"
#include "tmlutil/tml_export.h"

extern "C" {
TMLUTIL_API int PAUTL_AFU_ABSCISSA_HEADER_INFO__new(TML_AFU_record_abs_s** out);
TMLUTIL_API int PAUTL_AFU_HEADER_ID__new(TML_AFU_record_id_s** out);
TMLUTIL_API int PAUTL_AFU_ORDINATE_HEADER_INFO__new(TML_AFU_record_ord_s** out);
TMLUTIL_API int PAUTL_AFU_Z_HEADER_INFO__new(TML_AFU_record_z_s** out);
}
