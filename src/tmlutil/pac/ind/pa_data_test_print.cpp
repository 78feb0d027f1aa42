// Test print of the record data class: the values of its twelve getters under
// the snake-case forms of their journal names. What the getters hand out
// (texts, arrays, header objects) is released after it is printed.
#include "kestra/memory.h"
#include "tmlutil/pac/ind/pa_cae_afu_data_pavo.h"
#include "tmlutil/pac/ind/pa_test_print.h"

namespace {

using tml::pa::PrintEnum;
using tml::pa::PrintGetter;

constexpr const char* kSource = "drv/tmlutil/pac/ind/pa_cae_afu_data_pavo";
constexpr int kResult = 0;
constexpr int kOutput = 1;

void print_array(double* values, int count, const char* name, int type) {
    PAVO_test_print_param_double_array(values, count, name, type, "0.01", false);
    SM_free(values);
}

// A header object: in detail when the settings ask for it, else as a pointer.
template <class Part>
void print_header(Part* object, const char* name, const char* class_path) {
    if (Velk::PAVO::Autotest::m_objectDetails == 1)
        PAVO_test_print_param_object_ptr(object, name, class_path, kResult);
    else
        PAVO_test_print_param_ptr(object, name, class_path, kResult);
    SM_free(object);
}

template <class Part>
void header_block(const char* method, TML_AFU_table_func_s* o, int (*get)(TML_AFU_table_func_s*, Part**),
                  const char* name, const char* class_path) {
    PrintGetter(method, kSource, [&] {
        Part* part = nullptr;
        int status = get(o, &part);
        if (status == 0) print_header(part, name, class_path);
        return status;
    });
}

template <class Get>
void enum_block(const char* method, const char* enumeration, const char* name, TML_AFU_table_func_s* o, Get get) {
    PrintGetter(method, kSource, [&] {
        int v = 0;
        int status = get(o, &v);
        if (status == 0) PrintEnum(enumeration, v, name, kResult);
        return status;
    });
}

}  // namespace

void CAE_AfuData_TestPrint(void* object_reference, const char* name, int flag) {
    tml::pa::PrintObjectFrame(object_reference, name, flag, "KZOpen.CAE.AfuData", "AfuData", [](void* p) {
        auto* o = static_cast<TML_AFU_table_func_s*>(p);
        PrintGetter("GetRecordName", kSource, [&] {
            char* text = nullptr;
            int status = PAX_AFU_DATA_get_record_name(o, &text);
            if (status == 0) tml::pa::PrintOwnedString(text, "afu_record_name", kResult);
            return status;
        });
        PrintGetter("GetAbscissaAndOrdinateAxisDefinition", kSource, [&] {
            int abscissa = 0, ordinate = 0;
            PA_xy_function_unit x = PA_xy_function_unit_Unknown, y = x, d = x;
            int status = PAX_AFU_DATA_get_abscissa_and_ordinate_axis_definition(o, &abscissa, &x, &ordinate, &y, &d);
            if (status == 0) {
                PrintEnum("KZOpen.CAE.AfuData.AbscissaType", abscissa, "abscissa_type", kOutput);
                PrintEnum("KZOpen.CAE.XyFunctionUnit", x, "x_unit", kOutput);
                PrintEnum("KZOpen.CAE.AfuData.OrdinateType", ordinate, "ordinate_type", kOutput);
                PrintEnum("KZOpen.CAE.XyFunctionUnit", y, "y_unit", kOutput);
                PrintEnum("KZOpen.CAE.XyFunctionUnit", d, "y_denominator_unit", kOutput);
            }
            return status;
        });
        PrintGetter("GetEvenData", kSource, [&] {
            double start = 0, increment = 0;
            int count = 0;
            int status = PAX_AFU_DATA_get_even_data(o, &start, &increment, &count);
            if (status == 0) {
                PAVO_test_print_param_double(start, "x_minimum", kOutput);
                PAVO_test_print_param_double(increment, "x_increment", kOutput);
                PAVO_test_print_param_int(count, "number_of_points", kOutput);
            }
            return status;
        });
        PrintGetter("GetRealData", kSource, [&] {
            int count = 0;
            double *x = nullptr, *y = nullptr;
            int status = PAX_AFU_DATA_get_real_data(o, &count, &x, &y);
            if (status == 0) {
                print_array(x, count, "x_values", kOutput);
                print_array(y, count, "y_values", kResult);
            }
            return status;
        });
        PrintGetter("GetComplexData", kSource, [&] {
            int count = 0;
            double *x = nullptr, *y = nullptr, *z = nullptr;
            int status = PAX_AFU_DATA_get_complex_data(o, &count, &x, &y, &z);
            if (status == 0) {
                print_array(x, count, "x_values", kOutput);
                print_array(y, count, "y_values", kOutput);
                print_array(z, count, "z_values", kResult);
            }
            return status;
        });
        enum_block("GetFunctionDataType", "KZOpen.CAE.XyFunctionDataType", "function_data_type", o,
                   PAX_AFU_DATA_get_function_data_type);
        header_block("GetAfuHeaderId", o, PAX_AFU_DATA_get_afu_header_id, "afu_header_id", "KZOpen.CAE.AfuHeaderId");
        header_block("GetAfuAbscissaHeaderInfo", o, PAX_AFU_DATA_get_afu_abscissa_header_info,
                     "abscissa_header_info", "KZOpen.CAE.AfuAbscissaHeaderInfo");
        header_block("GetAfuOrdinateHeaderInfo", o, PAX_AFU_DATA_get_afu_ordinate_header_info,
                     "ordinate_header_info", "KZOpen.CAE.AfuOrdinateHeaderInfo");
        header_block("GetAfuZHeaderInfo", o, PAX_AFU_DATA_get_afu_z_header_info, "z_header_info_p",
                     "KZOpen.CAE.AfuZHeaderInfo");
        enum_block("GetInterpolation", "KZOpen.CAE.AfuData.InterpolationType", "interpolation", o,
                   PAX_AFU_DATA_get_interpolation);
        enum_block("GetExtrapolation", "KZOpen.CAE.AfuData.ExtrapolationType", "extrapolation", o,
                   PAX_AFU_DATA_get_extrapolation);
    });
}
