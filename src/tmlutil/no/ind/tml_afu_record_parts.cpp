// The record parts through the store, the working record and the record
// information.
#include <cstring>

#include "kestra/memory.h"
#include "kestra/str.h"
#include "plova/plova.h"
#include "tml_afu_record_internal.h"
#include "tml_store_codes.h"
#include "tmlutil/tml_afu_record.h"

extern "C" {

void TML_AFU_init_record_data(TML_AFU_record_data_s* record) { TML_AFU_InitializeRecordData(record); }
void TML_AFU_copy_record_data(const TML_AFU_record_data_s* source, TML_AFU_record_data_s* target) {
    TML_AFU_CopyRecordData(source, target);
}
void TML_AFU_free_record_data(TML_AFU_record_data_s* record) { TML_AFU_FreeRecordData(record); }
void TML_AFU_init_record_header(TML_AFU_record_header_s* header) { TML_AFU_InitializeRecordHeader(header); }
void TML_AFU_copy_record_header(const TML_AFU_record_header_s* source, TML_AFU_record_header_s* target) {
    TML_AFU_CopyRecordHeader(source, target);
}
void TML_AFU_init_unit_type(TML_AFU_unit_type_s* unit) { TML_AFU_InitializeUnitType(unit); }
void TML_AFU_copy_unit_type(const TML_AFU_unit_type_s* source, TML_AFU_unit_type_s* target) {
    TML_AFU_CopyUnitType(source, target);
}
void TML_AFU_init_record_id_data(TML_AFU_record_id_s* id) { TML_AFU_InitializeRecordIdData(id); }
void TML_AFU_copy_record_id_data(const TML_AFU_record_id_s* source, TML_AFU_record_id_s* target) {
    TML_AFU_CopyRecordIdData(source, target);
}
void TML_AFU_init_record_abs_data(TML_AFU_record_abs_s* abscissa) { TML_AFU_InitializeRecordAbsData(abscissa); }
void TML_AFU_copy_record_abs_data(const TML_AFU_record_abs_s* source, TML_AFU_record_abs_s* target) {
    TML_AFU_CopyRecordAbsData(source, target);
}
void TML_AFU_init_record_ord_data(TML_AFU_record_ord_s* ordinate) { TML_AFU_InitializeRecordOrdData(ordinate); }
void TML_AFU_copy_record_ord_data(const TML_AFU_record_ord_s* source, TML_AFU_record_ord_s* target) {
    TML_AFU_CopyRecordOrdData(source, target);
}
void TML_AFU_init_record_z_data(TML_AFU_record_z_s* z) { TML_AFU_InitializeRecordZData(z); }
void TML_AFU_copy_record_z_data(const TML_AFU_record_z_s* source, TML_AFU_record_z_s* target) {
    TML_AFU_CopyRecordZData(source, target);
}
void TML_AFU_init_record_user_data(TML_AFU_record_user_s* user) { TML_AFU_InitializeRecordUserData(user); }
void TML_AFU_copy_record_user_data(const TML_AFU_record_user_s* source, TML_AFU_record_user_s* target) {
    TML_AFU_CopyRecordUserData(source, target);
}
void TML_AFU_init_record_measure_data(TML_AFU_record_measure_s* measure) {
    TML_AFU_InitializeRecordMeasureData(measure);
}
void TML_AFU_copy_record_measure_data(const TML_AFU_record_measure_s* source, TML_AFU_record_measure_s* target) {
    TML_AFU_CopyRecordMeasureData(source, target);
}
void TML_AFU_init_record_data_point(TML_AFU_record_data_point_s* points) {
    TML_AFU_InitializeRecordDataPoint(points);
}
void TML_AFU_copy_record_data_point(const TML_AFU_record_data_point_s* source, TML_AFU_record_data_point_s* target) {
    TML_AFU_CopyRecordDataPoint(source, target);
}
void TML_AFU_free_record_data_point(TML_AFU_record_data_point_s* points) { TML_AFU_FreeRecordDataPoint(points); }
void TML_AFU_init_plova_unit(TML_plova_data_unit_s* unit) { TML_AFU_InitializePlovaDataUnit(unit); }

void TML_AFU_init_even_data(TML_AFU_even_data_s* even) {
    if (!even) return;
    even->start = 0.0;
    even->increment = 0.01;
    even->count = 1024;
}

void TML_AFU_copy_even_data(const TML_AFU_even_data_s* source, TML_AFU_even_data_s* target) {
    if (source && target) *target = *source;
}

void TML_init_table_func_data(TML_AFU_table_func_s* record) {
    if (!record) return;
    record->afu_file[0] = '\0';
    record->record_name[0] = '\0';
    record->function_type = 0;
    TML_AFU_InitializeRecordDataPoint(&record->data_points);
    TML_AFU_InitializeUnitType(&record->unit);
    TML_AFU_InitializeRecordIdData(&record->id);
    TML_AFU_InitializeRecordAbsData(&record->abscissa);
    TML_AFU_InitializeRecordOrdData(&record->ordinate);
    TML_AFU_InitializeRecordZData(&record->z);
    TML_AFU_init_record_special_data(&record->special);
    TML_AFU_InitializeRecordDataOptions(&record->options);
    TML_AFU_init_even_data(&record->even);
}

void TML_copy_table_func_data(const TML_AFU_table_func_s* source, TML_AFU_table_func_s* target) {
    if (!source || !target || source == target) return;
    // The source's names may lack their terminators; copy no further than
    // their fields.
    char file[TML_AFU_FILE_NAME_SIZE];
    char name[TML_AFU_RECORD_NAME_SIZE];
    std::memcpy(file, source->afu_file, sizeof file);
    file[sizeof file - 1] = '\0';
    std::memcpy(name, source->record_name, sizeof name);
    name[sizeof name - 1] = '\0';
    STR_copy_nchars(file, TML_AFU_FILE_NAME_SIZE, TML_AFU_FILE_NAME_CHARS, target->afu_file);
    STR_copy(name, TML_AFU_RECORD_NAME_SIZE, target->record_name);
    target->function_type = source->function_type;
    TML_AFU_CopyUnitType(&source->unit, &target->unit);
    TML_AFU_copy_even_data(&source->even, &target->even);
    TML_AFU_CopyRecordIdData(&source->id, &target->id);
    TML_AFU_CopyRecordAbsData(&source->abscissa, &target->abscissa);
    TML_AFU_CopyRecordOrdData(&source->ordinate, &target->ordinate);
    TML_AFU_CopyRecordZData(&source->z, &target->z);
    TML_AFU_CopyRecordDataPoint(&source->data_points, &target->data_points);
}

void TML_free_table_func_data(TML_AFU_table_func_s* record) {
    if (record) TML_AFU_FreeRecordDataPoint(&record->data_points);
}

void TML_AFU_init_record_info(TML_plova_data_info_s* info) {
    if (!info) return;
    *info = TML_plova_data_info_s {};
    info->spacing = tml::store_codes::kSpacingEven;
    TML_AFU_InitializeRecordSpecialData(&info->special);
}

void TML_AFU_free_record_info(TML_plova_data_info_s* info) {
    if (!info) return;
    for (char* text : {info->record_name, info->time_stamp, info->abscissa_measure, info->abscissa_unit,
                       info->abscissa_axis_label, info->abscissa_unit_label, info->ordinate_measure,
                       info->ordinate_unit, info->ordinate_axis_label, info->ordinate_unit_label, info->id_line1,
                       info->id_line2, info->id_line3, info->id_line4})
        SM_free(text);
    TML_AFU_init_record_info(info);
}

}  // extern "C"

void TML_AFU_init_record_special_data(TML_AFU_record_special_s* special) {
    TML_AFU_InitializeRecordSpecialData(special);
}
