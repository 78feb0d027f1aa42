// Allocators of the automation header objects.
#include <new>

#include "kestra/error.h"
#include "kestra/memory.h"
#include "plova/plova.h"
#include "tmlutil/tml_pa_objects.h"

namespace {

template <class Part>
int new_part(Part** out, void (*initialise)(Part*)) {
    if (!out) return 0;
    Part* part = nullptr;
    try {
        part = static_cast<Part*>(SM_alloc_persistent(sizeof(Part)));
    } catch (const std::bad_alloc&) {
        return KESTRA_ERR_NO_MEMORY;
    }
    initialise(part);
    *out = part;
    return 0;
}

}  // namespace

extern "C" int PAUTL_AFU_ABSCISSA_HEADER_INFO__new(TML_AFU_record_abs_s** out) {
    return new_part(out, TML_AFU_InitializeRecordAbsData);
}

extern "C" int PAUTL_AFU_HEADER_ID__new(TML_AFU_record_id_s** out) {
    return new_part(out, TML_AFU_InitializeRecordIdData);
}

extern "C" int PAUTL_AFU_ORDINATE_HEADER_INFO__new(TML_AFU_record_ord_s** out) {
    return new_part(out, TML_AFU_InitializeRecordOrdData);
}

extern "C" int PAUTL_AFU_Z_HEADER_INFO__new(TML_AFU_record_z_s** out) {
    return new_part(out, TML_AFU_InitializeRecordZData);
}
