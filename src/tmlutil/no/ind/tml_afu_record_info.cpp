// The record information of the listings: the texts, units and numbers of
// one stored record.
#include "craka/ilibcraka.h"
#include "kestra/memory.h"
#include "plova/plova.h"
#include "tml_afu_header_fields.h"
#include "tml_afu_record_internal.h"
#include "tml_host_interfaces.h"
#include "tml_store_codes.h"
#include "tmlutil/tml_afu_header.h"
#include "tmlutil/tml_afu_store.h"

namespace {

char* copy_slot(const char* slot) { return SM_string_copy(slot); }

}  // namespace

extern "C" {

int TML_AFU_ask_record_info(const char* afu_file, int index, int handle, TML_plova_data_info_s* info) {
    if (!afu_file || !info) return TML_PLOVA_NoFileName;
    if (index < 1) return TML_PLOVA_InvalidIndex;
    bool opened_here = false;
    if (handle < 0) {
        if (int status = TML_AFU_open(&handle, afu_file)) return status;
        opened_here = true;
    }
    TML_AFU_init_record_info(info);
    TML_plova_header_s header;
    TML_AFU_InitializePlovaHeader(&header);
    int status = TML_AFU_read_header(afu_file, index, handle, &header);
    if (status == 0) status = TML_AFU_get_record_name_from_file(afu_file, handle, index, &info->record_name);
    if (status == 0) status = TML_AFU_get_timestamp(afu_file, index, handle, &info->time_stamp);
    if (status == 0) {
        const auto& slot = header.text_slots;
        info->id_line1 = copy_slot(slot[TML_PLOVA_SLOT_ID_LINE1]);
        info->id_line2 = copy_slot(slot[TML_PLOVA_SLOT_ID_LINE2]);
        info->id_line3 = copy_slot(slot[TML_PLOVA_SLOT_ID_LINE3]);
        info->id_line4 = copy_slot(slot[TML_PLOVA_SLOT_ID_LINE4]);
        info->abscissa_axis_label = copy_slot(slot[TML_PLOVA_SLOT_ABSCISSA_AXIS_LABEL]);
        info->abscissa_unit_label = copy_slot(slot[TML_PLOVA_SLOT_ABSCISSA_UNIT_LABEL]);
        info->ordinate_axis_label = copy_slot(slot[TML_PLOVA_SLOT_ORDINATE_AXIS_LABEL]);
        info->ordinate_unit_label = copy_slot(slot[TML_PLOVA_SLOT_ORDINATE_UNIT_LABEL]);
        // The function type and the special part as the record mapping reads
        // them; the information's own fields apart.
        using tml::header_fields::Part;
        tml::header_fields::TargetParts parts;
        tml::header_fields::NumbersFromHeader(
            header, parts.with(Part::FunctionType, &info->function_type).with(Part::Special, &info->special));
        info->spacing = header.spacing;
        info->version = header.version;
        info->point_count = header.point_count;
        for (int i = 0; i < 4; ++i) info->user_values[i] = header.user_values[i];
        info->z_general = header.z_general;
        info->z_rpm = header.z_rpm;
        info->z_time = header.z_time;
        info->z_order = header.z_order;
        info->data_format = tml::store_codes::DataFormatOfDataType(header.data_type);

        // The data manager names the measures and units of the axes.
        int words[32] = {};
        const TML_plova_measure_group_s* groups[3] = {&header.abscissa_group, &header.ordinate_group,
                                                      &header.denominator_group};
        const int units[3] = {header.abscissa_unit, header.ordinate_unit, header.denominator_unit};
        for (int g = 0; g < 3; ++g) {
            words[6 * g] = groups[g]->data_type;
            words[6 * g + 1] = units[g];
            words[6 * g + 2] = groups[g]->variant;
            words[6 * g + 3] = groups[g]->length_exponent;
            words[6 * g + 4] = groups[g]->force_exponent;
            words[6 * g + 5] = groups[g]->temperature_exponent;
        }
        Velk::UString am, au, om, ou;
        if (Velk::TmlUtil::ILibCraka* dm = tml::AskDataManager())
            dm->AskRecordInformationTexts(header.function_type, words, &am, &au, &om, &ou, nullptr, nullptr);
        info->abscissa_measure = am.to_locale();
        info->abscissa_unit = au.to_locale();
        info->ordinate_measure = om.to_locale();
        info->ordinate_unit = ou.to_locale();
    }
    if (opened_here) {
        int close_status = TML_AFU_close(handle, afu_file);
        if (status == 0) status = close_status;
    }
    return status;
}

}  // extern "C"
