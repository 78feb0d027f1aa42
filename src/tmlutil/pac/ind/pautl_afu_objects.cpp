// Allocators of the automation record and header objects; the conversions of
// interpolation and extrapolation codes; the check of a record before it is
// written.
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

extern "C" int PAUTL_AFU_DATA__new(TML_AFU_table_func_s** out) { return new_part(out, TML_init_table_func_data); }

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

namespace {
// One mapping for both directions: the two code sets have the same values.
int interpolation_code(int code) { return code >= 0 && code <= 3 ? code : 0; }
int extrapolation_code(int code) { return code == 0 || code == 1 ? code : 0; }
}  // namespace

extern "C" PA_AFU_DATA_interpolation_type PAUTL_AFU_DATA_convert_to_pa_interpolation(TML_AFU_data_Interpolation_t code) {
    return static_cast<PA_AFU_DATA_interpolation_type>(interpolation_code(code));
}

extern "C" TML_AFU_data_Interpolation_t PAUTL_AFU_DATA_convert_to_afu_interpolation(PA_AFU_DATA_interpolation_type code) {
    return static_cast<TML_AFU_data_Interpolation_t>(interpolation_code(code));
}

extern "C" PA_AFU_DATA_extrapolation_type PAUTL_AFU_DATA_convert_to_pa_extrapolation(TML_AFU_data_Extrapolation_t code) {
    return static_cast<PA_AFU_DATA_extrapolation_type>(extrapolation_code(code));
}

extern "C" TML_AFU_data_Extrapolation_t PAUTL_AFU_DATA_convert_to_afu_extrapolation(PA_AFU_DATA_extrapolation_type code) {
    return static_cast<TML_AFU_data_Extrapolation_t>(extrapolation_code(code));
}

extern "C" int PAUTL_AFU_DATA_validate_afu_record(const TML_AFU_table_func_s* record) {
    if (!record) return 3803501;
    if (!TML_AFU_IsValidExtrapolation(record->options.interpolation, record->options.extrapolation)) return 3803535;
    return 0;
}
