// Test prints of the identification, abscissa, ordinate and z header
// classes: each getter's value under the snake-case form of its journal name.
#include "tmlutil/pac/ind/pa_cae_afu_abscissa_header_info_pavo.h"
#include "tmlutil/pac/ind/pa_cae_afu_header_id_pavo.h"
#include "tmlutil/pac/ind/pa_cae_afu_ordinate_header_info_pavo.h"
#include "tmlutil/pac/ind/pa_cae_afu_zheader_info_pavo.h"
#include "tmlutil/pac/ind/pa_test_print.h"

namespace {

using tml::pa::PrintGetter;

template <class Part>
void print_int(const char* method, const char* printed, const char* source, Part* o, int (*get)(Part*, int*)) {
    PrintGetter(method, source, [&] {
        int v = 0;
        int status = get(o, &v);
        if (status == 0) PAVO_test_print_param_int(v, printed, 0);
        return status;
    });
}

template <class Part>
void print_double(const char* method, const char* printed, const char* source, Part* o,
                  int (*get)(Part*, double*)) {
    PrintGetter(method, source, [&] {
        double v = 0;
        int status = get(o, &v);
        if (status == 0) PAVO_test_print_param_double(v, printed, 0);
        return status;
    });
}

template <class Part>
void print_string(const char* method, const char* printed, const char* source, Part* o,
                  int (*get)(Part*, char**)) {
    PrintGetter(method, source, [&] {
        char* v = nullptr;
        int status = get(o, &v);
        if (status == 0) tml::pa::PrintOwnedString(v, printed, 0);
        return status;
    });
}

constexpr const char* kIdSource = "drv/tmlutil/pac/ind/pa_cae_afu_header_id_pavo";
constexpr const char* kAbsSource = "drv/tmlutil/pac/ind/pa_cae_afu_abscissa_header_info_pavo";
constexpr const char* kOrdSource = "drv/tmlutil/pac/ind/pa_cae_afu_ordinate_header_info_pavo";
constexpr const char* kZSource = "drv/tmlutil/pac/ind/pa_cae_afu_zheader_info_pavo";

}  // namespace

void CAE_AfuAbscissaHeaderInfo_TestPrint(void* object_reference, const char* name, int flag) {
    tml::pa::PrintObjectFrame(
        object_reference, name, flag, "KZOpen.CAE.AfuAbscissaHeaderInfo", "AfuAbscissaHeaderInfo", [](void* p) {
            auto* o = static_cast<TML_AFU_record_abs_s*>(p);
            print_int("GetSpacing", "spacing", kAbsSource, o, PAX_AFU_ABSCISSA_HEADER_INFO_get_spacing);
            print_string("GetAxisLabel", "axis_label", kAbsSource, o, PAX_AFU_ABSCISSA_HEADER_INFO_get_axis_label);
            print_string("GetUnitLabel", "unit_label", kAbsSource, o, PAX_AFU_ABSCISSA_HEADER_INFO_get_unit_label);
            print_double("GetRealOffset", "real_offset", kAbsSource, o,
                         PAX_AFU_ABSCISSA_HEADER_INFO_get_real_offset);
            print_double("GetRealScale", "real_scale", kAbsSource, o, PAX_AFU_ABSCISSA_HEADER_INFO_get_real_scale);
        });
}

void CAE_AfuOrdinateHeaderInfo_TestPrint(void* object_reference, const char* name, int flag) {
    tml::pa::PrintObjectFrame(
        object_reference, name, flag, "KZOpen.CAE.AfuOrdinateHeaderInfo", "AfuOrdinateHeaderInfo", [](void* p) {
            auto* o = static_cast<TML_AFU_record_ord_s*>(p);
            print_int("GetDataFormat", "data_format", kOrdSource, o, PAX_AFU_ORDINATE_HEADER_INFO_get_data_format);
            print_double("GetRealOffset", "real_offset", kOrdSource, o,
                         PAX_AFU_ORDINATE_HEADER_INFO_get_real_offset);
            print_double("GetImaginaryOffset", "imaginary_offset", kOrdSource, o,
                         PAX_AFU_ORDINATE_HEADER_INFO_get_imaginary_offset);
            print_double("GetRealScale", "real_scale", kOrdSource, o, PAX_AFU_ORDINATE_HEADER_INFO_get_real_scale);
            // The imaginary scale's journal name is that of the imaginary offset.
            print_double("GetImaginaryScale", "imaginary_offset", kOrdSource, o,
                         PAX_AFU_ORDINATE_HEADER_INFO_get_imaginary_scale);
            print_double("GetDamping", "damping", kOrdSource, o, PAX_AFU_ORDINATE_HEADER_INFO_get_damping);
            print_string("GetAxisLabel", "axis_label", kOrdSource, o, PAX_AFU_ORDINATE_HEADER_INFO_get_axis_label);
            print_string("GetUnitLabel", "unit_label", kOrdSource, o, PAX_AFU_ORDINATE_HEADER_INFO_get_unit_label);
        });
}

void CAE_AfuZHeaderInfo_TestPrint(void* object_reference, const char* name, int flag) {
    tml::pa::PrintObjectFrame(
        object_reference, name, flag, "KZOpen.CAE.AfuZHeaderInfo", "AfuZHeaderInfo", [](void* p) {
            auto* o = static_cast<TML_AFU_record_z_s*>(p);
            PrintGetter("GetUnit", kZSource, [&] {
                PA_xy_function_unit v = PA_xy_function_unit_Unknown;
                int status = PAX_AFU_Z_HEADER_INFO_get_unit(o, &v);
                if (status == 0) tml::pa::PrintEnum("KZOpen.CAE.XyFunctionUnit", v, "unit", 0);
                return status;
            });
            print_double("GetGeneralValue", "general_value", kZSource, o, PAX_AFU_Z_HEADER_INFO_get_general_value);
            print_double("GetRpmValue", "rpm_value", kZSource, o, PAX_AFU_Z_HEADER_INFO_get_rpm_value);
            print_double("GetTimeValue", "time_value", kZSource, o, PAX_AFU_Z_HEADER_INFO_get_time_value);
            print_double("GetOrderValue", "order_value", kZSource, o, PAX_AFU_Z_HEADER_INFO_get_order_value);
        });
}

void CAE_AfuHeaderId_TestPrint(void* object_reference, const char* name, int flag) {
    tml::pa::PrintObjectFrame(object_reference, name, flag, "KZOpen.CAE.AfuHeaderId", "AfuHeaderId", [](void* p) {
        auto* o = static_cast<TML_AFU_record_id_s*>(p);
        print_string("GetReference", "reference", kIdSource, o, PAX_AFU_HEADER_ID_get_reference);
        print_int("GetReferenceId", "reference_id", kIdSource, o, PAX_AFU_HEADER_ID_get_reference_id);
        print_string("GetResponse", "response", kIdSource, o, PAX_AFU_HEADER_ID_get_response);
        print_int("GetResponseId", "response_id", kIdSource, o, PAX_AFU_HEADER_ID_get_response_id);
        print_int("GetLoadCase", "load_case", kIdSource, o, PAX_AFU_HEADER_ID_get_load_case);
        print_int("GetVersion", "version", kIdSource, o, PAX_AFU_HEADER_ID_get_version);
        print_int("GetCoordinate", "coordinate", kIdSource, o, PAX_AFU_HEADER_ID_get_coordinate);
        print_string("GetOwner", "owner", kIdSource, o, PAX_AFU_HEADER_ID_get_owner);
        print_string("GetIdLine1", "id_line1", kIdSource, o, PAX_AFU_HEADER_ID_get_id_line1);
        print_string("GetIdLine2", "id_line2", kIdSource, o, PAX_AFU_HEADER_ID_get_id_line2);
        print_string("GetIdLine3", "id_line3", kIdSource, o, PAX_AFU_HEADER_ID_get_id_line3);
        print_string("GetIdLine4", "id_line4", kIdSource, o, PAX_AFU_HEADER_ID_get_id_line4);
    });
}
