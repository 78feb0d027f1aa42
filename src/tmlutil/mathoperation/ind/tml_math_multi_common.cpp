// What the two-record and the overall operations share: reading records,
// their values in value form, the conversion into another record's units,
// the compatibility checks, packing and writing the result.
#include <cmath>
#include <cstddef>

#include "kestra/cfi.h"
#include "ospra/tolerance.h"
#include "plova/plova.h"
#include "plova/plova_legacy.h"
#include "tml_math_multi_records.h"
#include "tmlutil/tml_afu_record.h"
#include "tmlutil/tml_afu_record_creation.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_library.h"
#include "tmlutil/tml_pa_enums.h"
#include "tmlutil/tml_units.h"
#include "tmlutil/no/ind/tml_store_codes.h"

TML_MATH_stored_record_s::TML_MATH_stored_record_s() { TML_AFU_InitializePlovaHeader(&header); }
TML_MATH_stored_record_s::~TML_MATH_stored_record_s() {
    SM_free(x);
    SM_free(y);
}

int TML_MATH_read_stored_header(const char* file, int index, TML_plova_header_s* header) {
    TML_AFU_InitializePlovaHeader(header);
    return TML_AFU_ReadHeader(file, index, TML_AFU_ask_file_handle(file), header);
}

int TML_MATH_read_stored_record(const char* file, int index, TML_MATH_stored_record_s* r) {
    if (int status = TML_MATH_read_stored_header(file, index, &r->header)) return status;
    return TML_AFU_ReadData(file, index, TML_AFU_ask_file_handle(file), &r->x, &r->y, &r->count, &r->format);
}

void TML_MATH_ask_value_form(const TML_MATH_stored_record_s& r, int n, TML_MATH_floats* re, TML_MATH_floats* im) {
    const std::size_t size = static_cast<std::size_t>(n > 0 ? n : 0);
    re->assign(size, 0.0f);
    im->assign(size, 0.0f);
    const int m = r.count < n ? r.count : n;
    for (int i = 0; i < m; ++i) {
        if (r.format == 2) {
            (*re)[i] = TML_MATH_ask_complex_value_part(2, 0, r.y[2 * i], r.y[2 * i + 1]);
            (*im)[i] = TML_MATH_ask_complex_value_part(2, 1, r.y[2 * i], r.y[2 * i + 1]);
        } else if (r.format == 1) {
            (*re)[i] = r.y[2 * i];
            (*im)[i] = r.y[2 * i + 1];
        } else {
            (*re)[i] = r.y[i];
        }
    }
}

namespace {

bool squared(int variant) { return variant == 2 || variant == 3; }

TML_UNIT_factor_s unit_factor(int from, int to, bool square) {
    TML_UNIT_factor_s f = TML_UNIT_ask_factor_by_id(from, to);
    if (square) f.scale *= f.scale;
    return f;
}

// |a - b| within the two-value tolerance of a and b.
bool matches(float a, float b) { return std::fabs(a - b) <= Velk::Math::GetULPTolerance(a, b); }

}  // namespace

TML_UNIT_factor_s TML_MATH_ordinate_factor(const TML_plova_header_s& from, const TML_plova_header_s& to) {
    const TML_UNIT_factor_s numerator =
        unit_factor(from.ordinate_unit, to.ordinate_unit, squared(to.ordinate_group.variant));
    const TML_UNIT_factor_s denominator =
        unit_factor(from.denominator_unit, to.denominator_unit, squared(to.denominator_group.variant));
    return TML_UNIT_divide_factor(numerator, denominator);
}

void TML_MATH_convert_to_units_of(const TML_plova_header_s& from, const TML_plova_header_s& to, TML_MATH_floats* re,
                                  TML_MATH_floats* im) {
    TML_MATH_convert_values(TML_MATH_ordinate_factor(from, to), re->size(), re->data(), im->data());
}

TML_MATH_floats TML_MATH_pack_values(int format, const TML_MATH_floats& re, const TML_MATH_floats& im) {
    const std::size_t n = re.size();
    TML_MATH_floats out(format == 1 || format == 2 ? 2 * n : n);
    for (std::size_t i = 0; i < n; ++i) {
        if (format == 2) {
            out[2 * i] = TML_MATH_ask_complex_value_part(1, 2, re[i], im[i]);
            out[2 * i + 1] = TML_MATH_ask_complex_value_part(1, 3, re[i], im[i]);
        } else if (format == 1) {
            out[2 * i] = re[i];
            out[2 * i + 1] = im[i];
        } else {
            out[i] = re[i];
        }
    }
    return out;
}

int TML_MATH_write_operation_result(const char* output_file, int index, int output_type, TML_plova_header_s* header,
                                    const float* x, const TML_MATH_floats& values, int count, int format, bool load) {
    return TML_MATH_write_operation_result(output_file, index, output_type, header, x, values.data(), count, format,
                                           load);
}

int TML_MATH_write_operation_result(const char* output_file, int index, int output_type, TML_plova_header_s* header,
                                    const float* x, const float* values, int count, int format, bool load) {
    const int handle = TML_AFU_ask_file_handle(output_file);
    int status = 0;
    if (output_type == PA_AFU_MATH_OPERATION_output_type_Overwrite) {
        status =
            TML_AFU_SaveRecord(output_file, index, handle, 1, header, x, values, count, header->spacing, format, load);
    } else {
        if (CFI_ask_file_exist(output_file) != 0 && (status = TML_AFU_CreateEmptyAfu(output_file))) return status;
        int highest = 0;
        if ((status = TML_AFU_GetHighestIndexOfAllRecords(output_file, handle, &highest))) return status;
        header->record_index = highest + 1;
        header->legacy.integer_words[TML_LEGACY_WORD_RECORD_INDEX] = highest + 1;
        status =
            TML_AFU_AddRecord(output_file, handle, 1, header, x, values, count, header->spacing, format, load);
    }
    if (status == 0 && load) TML_AFU_load_file(output_file);
    return status;
}

bool TML_MATH_is_same_measure(const TML_plova_measure_group_s& a, const TML_plova_measure_group_s& b) {
    if (a.data_type != b.data_type) return false;
    if (a.data_type == tml::store_codes::kMeasureGeneral)
        return a.length_exponent == b.length_exponent && a.force_exponent == b.force_exponent &&
               a.temperature_exponent == b.temperature_exponent;
    if (a.data_type > tml::store_codes::kMeasureGeneral) return a.variant == b.variant;
    return true;
}

int TML_MATH_check_abscissa_data_points(int count, const char* const* files, const int* records) {
    if (count < 2) return TML_ERR_TooLessAfuRecordCount;
    if (!files || !records) return TML_ERR_NullValue;
    TML_plova_header_s h0;
    if (int status = TML_MATH_read_stored_header(files[0], records[0], &h0)) return status;
    TML_MATH_stored_record_s r0;
    bool r0_read = false;
    for (int i = 1; i < count; ++i) {
        TML_plova_header_s hi;
        if (int status = TML_MATH_read_stored_header(files[i], records[i], &hi)) return status;
        if (hi.point_count != h0.point_count || hi.spacing != h0.spacing) return TML_ERR_IncompatibleAbscissaDataPoints;
        const TML_UNIT_factor_s f = unit_factor(hi.abscissa_unit, h0.abscissa_unit, squared(hi.abscissa_group.variant));
        if (h0.spacing == tml::store_codes::kSpacingEven) {
            if (!matches(f.scale * hi.abscissa_start + f.offset, h0.abscissa_start) ||
                !matches(f.scale * hi.abscissa_increment + f.offset, h0.abscissa_increment))
                return TML_ERR_IncompatibleAbscissaDataPoints;
            continue;
        }
        if (!r0_read) {
            if (int status = TML_MATH_read_stored_record(files[0], records[0], &r0)) return status;
            r0_read = true;
        }
        TML_MATH_stored_record_s ri;
        if (int status = TML_MATH_read_stored_record(files[i], records[i], &ri)) return status;
        if (ri.count != r0.count) return TML_ERR_IncompatibleAbscissaDataPoints;
        for (int j = 0; j < r0.count; ++j)
            if (!matches(f.scale * ri.x[j] + f.offset, r0.x[j])) return TML_ERR_IncompatibleAbscissaDataPoints;
    }
    return 0;
}

int TML_MATH_check_multi_records(int operation, const char* file1, int record1, const char* file2, int record2) {
    if (!file1 || !file2) return TML_ERR_TooLessAfuRecordCount;
    TML_plova_header_s h2, h1;
    if (int status = TML_MATH_read_stored_header(file2, record2, &h2)) return status;
    if (operation == PA_AFU_MATH_OPERATION_multi_type_Conjugate && h2.data_type < tml::store_codes::kComplexSingle)
        return TML_ERR_InvalidAfuRecordForMultiConjugate;
    if (int status = TML_MATH_read_stored_header(file1, record1, &h1)) return status;
    const char* files[] = {file1, file2};
    const int records[] = {record1, record2};
    if (int status = TML_MATH_check_abscissa_data_points(2, files, records)) return status;
    if (!TML_MATH_is_same_measure(h1.abscissa_group, h2.abscissa_group)) return TML_ERR_IncompatibleAbscissaMeasure;
    if (operation == PA_AFU_MATH_OPERATION_multi_type_Add || operation == PA_AFU_MATH_OPERATION_multi_type_Subtract) {
        if (!TML_MATH_is_same_measure(h1.ordinate_group, h2.ordinate_group) ||
            !TML_MATH_is_same_measure(h1.denominator_group, h2.denominator_group))
            return TML_ERR_IncompatibleOrdinateMeasure;
    }
    return 0;
}

int TML_MATH_check_overall_records(int count, const char* const* files, const int* records) {
    if (count < 2) return TML_ERR_TooLessAfuRecordCount;
    if (!files || !records) return TML_ERR_NullValue;
    if (int status = TML_MATH_check_abscissa_data_points(count, files, records)) return status;
    TML_plova_header_s h0;
    if (int status = TML_MATH_read_stored_header(files[0], records[0], &h0)) return status;
    for (int i = 1; i < count; ++i) {
        TML_plova_header_s hi;
        if (int status = TML_MATH_read_stored_header(files[i], records[i], &hi)) return status;
        if (!TML_MATH_is_same_measure(h0.abscissa_group, hi.abscissa_group)) return TML_ERR_IncompatibleAbscissaMeasure;
        if (!TML_MATH_is_same_measure(h0.ordinate_group, hi.ordinate_group) ||
            !TML_MATH_is_same_measure(h0.denominator_group, hi.denominator_group))
            return TML_ERR_IncompatibleOrdinateMeasure;
    }
    return 0;
}
