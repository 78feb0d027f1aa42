// The steps of the journalled record building
// (src/tmlutil/pac/ind/pautl_afu_journalled_record.cpp).
#pragma once
#include "craka/xy_function_enums.h"
#include "tmlutil/tml_afu_record.h"

extern "C" {
// Each gives 3803501 for a null record or output, else 0: a record object
// with the record's abscissa type and axis definition; the object filled
// from the record (3520011 for a complex record without second ordinate
// values); a header object made from the record's part.
int PAUTL_AFU_DATA_create_journalled(const TML_AFU_table_func_s* record, TML_AFU_table_func_s** out);
void PAUTL_AFU_DATA_set_axis_definition_journalled(TML_AFU_table_func_s* object, PA_xy_function_unit x_unit,
                                                   int ordinate_type, PA_xy_function_unit y_unit,
                                                   PA_xy_function_unit y_denominator_unit);
int PAUTL_AFU_DATA_fill_journalled(const TML_AFU_table_func_s* record, TML_AFU_table_func_s* object);
int PAUTL_AFU_HEADER_ID_create_journalled(const TML_AFU_table_func_s* record, TML_AFU_record_id_s** out);
int PAUTL_AFU_ABSCISSA_HEADER_INFO_create_journalled(const TML_AFU_table_func_s* record, TML_AFU_record_abs_s** out);
int PAUTL_AFU_ORDINATE_HEADER_INFO_create_journalled(const TML_AFU_table_func_s* record, TML_AFU_record_ord_s** out);
int PAUTL_AFU_Z_HEADER_INFO_create_journalled(const TML_AFU_table_func_s* record, TML_AFU_record_z_s** out);
}
