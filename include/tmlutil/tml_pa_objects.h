// Allocators of the automation layer's header objects: each is a record part
// of the AFU store's record structure, allocated in the system services'
// persistent memory and initialised by the store's initialiser of that part.
// The receiver ends it with its class's Dispose (or frees it with SM_free).
// Each returns 0 (1000001 when memory is out); a null output creates
// nothing.
#pragma once
#include "plova/plova_types.h"
#include "tmlutil/tml_afu_record.h"
#include "tmlutil/tml_pa_enums.h"
#include "tmlutil/tml_export.h"

extern "C" {
// A record data object: a working record initialised by
// TML_init_table_func_data (ended with its class's Dispose).
TMLUTIL_API int PAUTL_AFU_DATA__new(TML_AFU_table_func_s** out);
// An abscissa header object (an initialised abscissa part).
TMLUTIL_API int PAUTL_AFU_ABSCISSA_HEADER_INFO__new(TML_AFU_record_abs_s** out);
// An identification header object (an initialised identification part).
TMLUTIL_API int PAUTL_AFU_HEADER_ID__new(TML_AFU_record_id_s** out);
// An ordinate header object (an initialised ordinate part).
TMLUTIL_API int PAUTL_AFU_ORDINATE_HEADER_INFO__new(TML_AFU_record_ord_s** out);
// A z header object (an initialised z part).
TMLUTIL_API int PAUTL_AFU_Z_HEADER_INFO__new(TML_AFU_record_z_s** out);

// The store's interpolation and extrapolation codes and the automation ones
// have the same values: 0 to 3 (interpolation) and 0 and 1 (extrapolation)
// are kept, any other value gives 0. Each is one function under two names,
// one for each direction.
// The store's interpolation code as the automation layer's.
TMLUTIL_API PA_AFU_DATA_interpolation_type PAUTL_AFU_DATA_convert_to_pa_interpolation(TML_AFU_data_Interpolation_t code);
// The automation layer's interpolation as the store's code.
TMLUTIL_API TML_AFU_data_Interpolation_t PAUTL_AFU_DATA_convert_to_afu_interpolation(PA_AFU_DATA_interpolation_type code);
// The store's extrapolation code as the automation layer's.
TMLUTIL_API PA_AFU_DATA_extrapolation_type PAUTL_AFU_DATA_convert_to_pa_extrapolation(TML_AFU_data_Extrapolation_t code);
// The automation layer's extrapolation as the store's code.
TMLUTIL_API TML_AFU_data_Extrapolation_t PAUTL_AFU_DATA_convert_to_afu_extrapolation(PA_AFU_DATA_extrapolation_type code);
// 3803501 for a null record; 3803535 when the record's interpolation and
// extrapolation do not go together; else 0.
TMLUTIL_API int PAUTL_AFU_DATA_validate_afu_record(const TML_AFU_table_func_s* record);
}
