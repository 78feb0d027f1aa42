// The information listings of AFU files and records.
#include "tml_record_infor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kestra/cfi.h"
#include "kestra/l10n.h"
#include "kestra/memory.h"
#include "marlo/marlo.h"
#include "plova/plova.h"
#include "tml_errors.h"
#include "tml_store_codes.h"
#include "tml_value_statistics.h"
#include "tmlutil/tml_afu_header.h"
#include "tmlutil/tml_afu_listing.h"
#include "tmlutil/tml_afu_manager.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_library.h"
#include "tmlutil/tml_type_strings.h"

namespace {

using Velk::Memory::ScopedSMArray;
using Velk::TmlUtil::TypeStringConstructor;

constexpr const char* kSource = "src/tmlutil/no/ind/tml_record_infor";
constexpr const char* kFileList = "Pelmira:XYFunctionNavigator->FunctionFileNode->MB3Menu->List";
constexpr const char* kInformation = "Pelmira:XYFunctionNavigator->FunctionRecordNode->MB3Menu->Information";
constexpr const char* kPointList = "Pelmira:XYFunctionNavigator->FunctionRecordNode->MB3Menu->List";
constexpr const char* kPsd = "Pelmira:XYFunctionNavigator->FunctionRecordNode-PSDFunction->MB3Menu->Information";
constexpr const char* kFittedPsd = "Pelmira:XYFunctionNavigator->FunctionRecordNode-FittedPSD->MB3Menu->Information";
constexpr const char* kTime = "Pelmira:XYFunctionNavigator->FunctionRecordNode-TimeFuncttion->MB3Menu->Information";

constexpr int kFittedPoints = 1000;

// The conversions of a printf format, in order (flags, widths and
// precisions left out; a '*' counts as a conversion of its own).
std::string conversions(const char* format) {
    std::string out;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0'", *p)) ++p;
        if (*p == '*') { out += '*'; ++p; }
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '.') {
            ++p;
            if (*p == '*') { out += '*'; ++p; }
            while (*p >= '0' && *p <= '9') ++p;
        }
        while (*p && std::strchr("hlLqjzt", *p)) out += *p++;
        if (!*p) { out += '?'; break; }
        out += *p;
    }
    return out;
}

// The localised text of a key. The text serves as a printf format, so a
// translation whose conversions differ from the English text's is not used.
const char* text(const char* key, const char* english, const char* context) {
    const char* localised = Velk::System::L10N::Localize(kSource, key, english, context, nullptr);
    if (!localised || conversions(localised) != conversions(english)) return english;
    return localised;
}

// printf into a string. The formats are this file's own texts or their
// checked translations.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
template <class... A>
std::string format(const char* f, A... args) {
    char* s = SM_sprintf(f, args...);
    ScopedSMArray<char> owned(s);
    return s ? std::string(s) : std::string();
}

template <class... A>
std::string localised(const char* key, const char* english, const char* context, A... args) {
    return format(text(key, english, context), args...);
}
#pragma GCC diagnostic pop

void print(const std::string& s, FILE* output) { TML_AFU_MANAGER_print_info_line(s.c_str(), output); }

// A text field as a string, read no further than the field.
template <std::size_t N>
std::string field_text(const char (&field)[N]) {
    const void* end = std::memchr(field, '\0', N);
    return std::string(field, end ? static_cast<const char*>(end) - field : N - 1);
}

const char* or_empty(const char* s) { return s ? s : ""; }

// The first index in [from, to) whose abscissa is not below `bound`, else
// the last index of the range.
int first_not_below(const float* x, int from, int to, float bound) {
    for (int i = from; i < to; ++i)
        if (!(x[i] < bound)) return i;
    return to - 1;
}

// Sorts ascending with NaNs last, so that a NaN cannot break the sort.
void sort_values(std::vector<float>& v) {
    std::sort(v.begin(), v.end(), [](float a, float b) {
        if (std::isnan(a)) return false;
        if (std::isnan(b)) return true;
        return a < b;
    });
}

// The output file of a listing: opened for the call, or null for the
// listing window.
class Output {
public:
    Output() = default;
    ~Output() {
        if (file_) std::fclose(file_);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    // 0, or 3802507 when the file cannot be opened.
    int Open(const char* name, int append) {
        if (!name) return 0;
        file_ = Velk::System::KESTRA_fopen(name, append ? "at" : "wt");
        return file_ ? 0 : TML_ERR_LogFileNotFound;
    }
    FILE* Get() const { return file_; }

private:
    FILE* file_ = nullptr;
};

}  // namespace

void TML_AFU_MANAGER_print_info_line(const char* line, FILE* output) {
    if (!line) return;
    if (output) std::fprintf(output, "%s\n", line);
    else listUIprintf("%s\n", line);
}

void TML_AFU_MANAGER_find_max_value(int n, const float* x, const float* values, TML_AFU_max_value_s& result) {
    if (n < 1 || !x || !values) return;
    result = {x[0], values[0]};
    for (int i = 1; i < n; ++i) {
        if (static_cast<double>(values[i]) - 1e-10 > static_cast<double>(result.value)) result = {x[i], values[i]};
    }
}

TML_AFU_fitted_layout_s TML_AFU_MANAGER_fitted_layout(int count, const TML_AFU_record_special_s& special) {
    const std::int64_t claimed = std::llabs(static_cast<long long>(special.source_point_count));
    const int held = count > 0 ? count : 0;
    const int original = static_cast<int>(std::min<std::int64_t>(claimed, held));
    const int fitted = special.source_point_count > 0 ? std::min(kFittedPoints, held - original) : 0;
    return {original, fitted};
}

void TML_AFU_MANAGER_list_time_information(int data_format, const float* x, const float* y, const float*, int count,
                                           FILE* output) {
    if (!x || !y || count < 1) return;
    std::vector<float> v(static_cast<std::size_t>(count));
    TML_MATH_ask_complex_data(data_format, 0, count, y, nullptr, v.data());
    sort_values(v);
    const float rms = TML_MATH_ask_rms(count, v.data());
    const float mean = TML_MATH_ask_mean(count, v.data());
    const float deviation = TML_MATH_ask_standard_deviation(count, v.data());
    print(localised("TimeResponseInformation1", "    Min, Max = %g, %g\n    RMS      = %g", kTime,
                    static_cast<double>(v.front()), static_cast<double>(v.back()), static_cast<double>(rms)),
          output);
    print(localised("TimeResponseInformation2", "    Mean     = %g\n    %s = %g", kTime, static_cast<double>(mean),
                    text("TimeResponseInformation3", "Standard Deviation", kTime), static_cast<double>(deviation)),
          output);
}

void TML_AFU_MANAGER_list_amplitude_information(int data_format, const float* x, const float* y,
                                                const float* imaginary, int count, FILE* output) {
    if (!x || !y || count < 1) return;
    std::vector<float> magnitude(static_cast<std::size_t>(count));
    TML_MATH_ask_complex_data(data_format, 2, count, y, imaginary, magnitude.data());
    TML_AFU_max_value_s max {0.0f, 0.0f};
    TML_AFU_MANAGER_find_max_value(count, x, magnitude.data(), max);
    print(localised("FunctionMiscInformation1", "    Max Amplitude = %g @ Frequency = %g", kInformation,
                    static_cast<double>(max.value), static_cast<double>(max.x)),
          output);
}

void TML_AFU_MANAGER_list_psd_information(int, const float* x, const float* y, const float*, int count,
                                          FILE* output) {
    if (!x || !y || count < 1) return;
    TML_AFU_max_value_s max {0.0f, 0.0f};
    TML_AFU_MANAGER_find_max_value(count, x, y, max);
    const float rms = TML_MATH_ask_psd_rms(count, x, y);
    print(localised("PSDInformation1", "    Max      = %g  @ Frequency = %g Hz\n    RMS      = %g", kPsd,
                    static_cast<double>(max.value), static_cast<double>(max.x), static_cast<double>(rms)),
          output);
}

void TML_AFU_MANAGER_list_fitted_psd_information(int, const float* x, const float* y, const float*, int count,
                                                 const TML_AFU_record_special_s& special, FILE* output) {
    if (!x || !y || count < 1) return;
    const TML_AFU_fitted_layout_s layout = TML_AFU_MANAGER_fitted_layout(count, special);
    const int m = layout.original;
    TML_AFU_max_value_s max {0.0f, 0.0f};
    TML_AFU_MANAGER_find_max_value(m, x, y, max);
    const float original_rms = TML_MATH_ask_psd_rms(m, x, y);
    float fitted_rms = 0.0f, fit_error = 0.0f;
    if (special.source_point_count > 0) {
        if (layout.fitted > 0) {
            const int end = m + layout.fitted;
            const int j = first_not_below(x, m, end, x[0]);
            const int k = first_not_below(x, j, end, x[m - 1]);
            fitted_rms = TML_MATH_ask_psd_rms(k - j + 1, x + j, y + j);
        }
        fit_error = static_cast<float>(special.rms_error);
    }

    std::string all;
    auto add = [&all](const std::string& s) { all += s + "\n"; };
    add(localised("PSDFit1",
                  "    Max      = %g  @ Frequency = %g Hz\n    Original Function RMS      = %g\n"
                  "    Fitted   Function RMS      = %g",
                  kFittedPsd, static_cast<double>(max.value), static_cast<double>(max.x),
                  static_cast<double>(original_rms), static_cast<double>(fitted_rms)));
    add(localised("PSDFit2",
                  "Fast RMS Fit Parameters:\n     Number of Points  = %1d\n     Order             = %1d\n"
                  "     Relative Order    = %1d",
                  kFittedPsd, special.number_of_points, special.order, special.relative_order));
    if (special.flags & tml::store_codes::kFitFlagHighpass)
        add(localised("PSDFit3", "     HighPass Filter Cutoff Frequency  = %g Hz", kFittedPsd,
                      special.cutoff_frequency));
    else
        add(text("PSDFit4", "     No HighPass Filter", kFittedPsd));
    if (special.flags & tml::store_codes::kFitFlagSidelobes)
        add(localised("PSDFit5", "     Add Side Lobes with Slope = %g dB/Hz", kFittedPsd, special.slope));
    else
        add(text("PSDFit6", "     No Side Lobes\n", kFittedPsd));
    if (special.source_point_count >= 1)
        add(localised("PSDFit7", "     PSD Fit RMS Error = %g", kFittedPsd, static_cast<double>(fit_error)));
    else
        add(text("PSDFit8", " ** Coefficients are Invalid and must be recalculated.\n", kFittedPsd));
    print(all, output);
}

void TML_AFU_MANAGER_list_record_header(int index, const TML_AFU_table_func_s* record, FILE* output) {
    if (!record) return;
    const std::string file = field_text(record->afu_file);
    TML_plova_data_info_s info;
    TML_AFU_init_record_info(&info);
    int status = TML_AFU_ask_record_info(file.c_str(), index, TML_AFU_ask_file_handle(file.c_str()), &info);
    if (status != 0) {
        TML_AFU_free_record_info(&info);
        TML_display_warning(status);
        return;
    }
    print(localised("FunctionHeader1", "\nAFU File Name: %s", kInformation, file.c_str()), output);
    print(localised("FunctionHeader2", "Record Number: %d\nRecord Name:   %s", kInformation, index,
                    or_empty(info.record_name)),
          output);
    print(localised("FunctionHeader3", "Function Type: %s", kInformation,
                    TypeStringConstructor::AskLocalizedFuncTypeChars(info.function_type)),
          output);

    const TML_AFU_record_data_point_s& p = record->data_points;
    const int data_format = record->ordinate.data_format;
    switch (info.function_type) {
        case 1: TML_AFU_MANAGER_list_time_information(data_format, p.x, p.y, p.imaginary, p.count, output); break;
        case 4:
        case 12:
        case 24: TML_AFU_MANAGER_list_amplitude_information(data_format, p.x, p.y, p.imaginary, p.count, output); break;
        case 9: TML_AFU_MANAGER_list_psd_information(data_format, p.x, p.y, p.imaginary, p.count, output); break;
        case 37:
            TML_AFU_MANAGER_list_fitted_psd_information(data_format, p.x, p.y, p.imaginary, p.count, record->special,
                                                        output);
            break;
        default: break;
    }
    if (info.function_type == tml::store_codes::kFunctionFittedPsd) {
        print(localised("PSDFitOriginalFunction1", "Original PSD Function Spacing: %s", kFittedPsd,
                        TypeStringConstructor::AskLocalizedAbsSpacingChars((record->special.flags & tml::store_codes::kFitFlagSourceEven) ? 1 : 0)),
              output);
    }
    print(localised("FunctionHeader4", "Spacing:       %s", kInformation,
                    TypeStringConstructor::AskLocalizedAbsSpacingChars(info.spacing)),
          output);
    print(localised("FunctionHeader5", "Data Format:   %s", kInformation,
                    TypeStringConstructor::AskLocalizedOrdDataTypeChars(info.data_format)),
          output);
    print(localised("FunctionHeader6", "Abscissa Type: %s %s\nOrdinate Type: %s %s\n", kInformation,
                    or_empty(info.abscissa_measure), or_empty(info.abscissa_unit), or_empty(info.ordinate_measure),
                    or_empty(info.ordinate_unit)),
          output);
    if (info.function_type == tml::store_codes::kFunctionFittedPsd) {
        print(format("%s: %1d\n", text("PSDFitOriginalPoints", "Number of original PSD data points", kFittedPsd),
                     TML_AFU_MANAGER_fitted_layout(p.count, record->special).original),
              output);
    } else {
        print(format("%s: %1d\n", text("TotalPointCount", "Total Point Count", kInformation), p.count), output);
    }
    TML_AFU_free_record_info(&info);
}

void TML_AFU_MANAGER_list_record_points(const TML_AFU_table_func_s* record, FILE* output) {
    if (!record) return;
    const TML_AFU_record_data_point_s& p = record->data_points;
    if (!p.x || !p.y || p.count < 1) return;
    std::string all;
    auto add = [&all](const std::string& s) {
        all += s;
        all += '\n';
    };
    // One point line; false when the user cancelled before it.
    auto point = [&](int number, int i, bool three) {
        if (TML_wip_ask_cancel()) return false;
        if (three) {
            const double im = p.imaginary ? p.imaginary[i] : 0.0;
            add(format("%6d.    %13.6E    %13.6E    %13.6E", number, static_cast<double>(p.x[i]),
                       static_cast<double>(p.y[i]), im));
        } else {
            add(format("%6d.    %13.6E    %13.6E", number, static_cast<double>(p.x[i]), static_cast<double>(p.y[i])));
        }
        return true;
    };

    if (record->function_type == tml::store_codes::kFunctionFittedPsd) {
        const TML_AFU_fitted_layout_s layout = TML_AFU_MANAGER_fitted_layout(p.count, record->special);
        add(text("FUNCList1", "Original PSD Data Values:", kPointList));
        add(text("FUNCList2", "            X Value          Y Value", kPointList));
        bool going = true;
        for (int i = 0; going && i < layout.original; ++i) going = point(i + 1, i, false);
        if (going) {
            add("");
            if (record->special.source_point_count > 0) {
                add(text("FUNCList3", "Fitted PSD Data Values:", kPointList));
                add(text("FUNCList4", "            X Value          Y Value", kPointList));
                for (int i = 0; going && i < layout.fitted; ++i) going = point(i + 1, layout.original + i, false);
            }
        }
    } else {
        const int format_code = record->ordinate.data_format;
        if (format_code == 0)
            add(text("FunctionList1", "            X Value          Y Value\n", kPointList));
        else if (format_code == 1)
            add(text("FunctionList2", "            X Value          Real             Imaginary\n", kPointList));
        else
            add(text("FunctionList3", "            X Value          Magnitude        Phase\n", kPointList));
        for (int i = 0; i < p.count; ++i)
            if (!point(i + 1, i, format_code != 0)) break;
    }
    print(all, output);
}

int TML_AFU_MANAGER_list_one_record(const char* afu_file, int index, bool list_points, FILE* output) {
    TML_AFU_table_func_s* record = nullptr;
    int function_type = 0;
    char* time_stamp = nullptr;
    int status = TML_AFU_MANAGER_ask_record_data(afu_file, index, &record, &function_type, &time_stamp);
    ScopedSMArray<char> owned_stamp(time_stamp);
    if (status == 0 && record) {
        TML_AFU_MANAGER_list_record_header(index, record, output);
        if (list_points) TML_AFU_MANAGER_list_record_points(record, output);
    }
    if (record) {
        TML_free_table_func_data(record);
        SM_free(record);
    }
    return status;
}

extern "C" {

int TML_AFU_MANAGER_list_file_information(const char* afu_file, bool list_points, const char* output_file,
                                          int append) {
    Output output;
    if (int status = output.Open(output_file, append)) return status;
    int count = 0;
    int* indexes = nullptr;
    if (TML_AFU_MANAGER_ask_records_index(afu_file, &count, &indexes) != 0) {
        SM_free(indexes);
        return 0;
    }
    ScopedSMArray<int> owned(indexes);
    print(localised("FileList1", "\nAFU File Name: %s\nRecord Count:  %d", kFileList, afu_file, count), output.Get());
    for (int i = 0; i < count; ++i) TML_AFU_MANAGER_list_one_record(afu_file, indexes[i], list_points, output.Get());
    return 0;
}

int TML_AFU_MANAGER_list_record_information(const char* afu_file, int index, bool list_points,
                                            const char* output_file, int append) {
    Output output;
    if (int status = output.Open(output_file, append)) return status;
    return TML_AFU_MANAGER_list_one_record(afu_file, index, list_points, output.Get());
}

}  // extern "C"
