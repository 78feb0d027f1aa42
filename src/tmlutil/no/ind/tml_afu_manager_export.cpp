// The record manager's exports: records of an AFU file written into CSV
// templates, DAC, MAT, RPC III and universal files, with the user's export
// options and the unit and data-format conversion they ask for.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kestra/memory.h"
#include "kestra/str.h"
#include "pavo/option_setting.h"
#include "plova/plova.h"
#include "tml_afu_manager_exchange_internal.h"
#include "tml_guarded.h"
#include "tml_store_codes.h"
#include "tmlutil/tml_afu_csv_template.h"
#include "tmlutil/tml_afu_dac.h"
#include "tmlutil/tml_afu_header.h"
#include "tmlutil/tml_afu_manager_exchange.h"
#include "tmlutil/tml_afu_mat.h"
#include "tmlutil/tml_afu_record.h"
#include "tmlutil/tml_afu_rpc.h"
#include "tmlutil/tml_afu_unv58.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_pa_units.h"

namespace {

using tml::exchange::CheckExchangeFiles;
using Velk::Memory::ScopedSMArray;

constexpr const char* kSource = "no/ind/tml_afu_manager_export";

// Function type of each export option number 1 to 16.
constexpr int kOptionFunctionTypes[16] = {1, 12, 9, 24, 4, 31, 32, 33, 3, 5, 34, 35, 36, 37, 38, 39};

// The unit an axis of an exchange measure takes when its unit is 0.
struct DefaultUnit {
    int measure;
    int unit;
};
constexpr DefaultUnit kDefaultUnits[] = {
    {1, 1},    {2, 5},    {3, 8},    {4, 11},   {5, 14},   {6, 15},   {7, 20},   {8, 24},
    {9, 29},   {10, 31},  {11, 33},  {12, 37},  {13, 42},  {14, 49},  {15, 51},  {16, 53},
    {17, 54},  {18, 55},  {20, 58},  {21, 61},  {22, 66},  {23, 72},  {24, 77},  {29, 80},
    {30, 82},  {31, 94},  {35, 122}, {36, 177}, {37, 183}, {45, 268}, {46, 303}, {47, 307},
};

int default_unit(int measure) {
    for (const DefaultUnit& d : kDefaultUnits)
        if (d.measure == measure) return d.unit;
    return 0;
}


int measure_of(const TML_plova_measure_group_s& group) {
    int measure = 0;
    TML_AFU_convert_unit_type(group.data_type, group.variant, &measure);
    return measure;
}

using tml::exchange::CsvTemplate;
using tml::exchange::MatData;
using tml::exchange::DacData;
using tml::exchange::RpcData;

// A record's values read from the store; the arrays are freed at the end.
struct RecordValues {
    float* x = nullptr;
    float* y = nullptr;
    int count = 0;
    int data_format = 0;
    RecordValues() = default;
    RecordValues(const RecordValues&) = delete;
    RecordValues& operator=(const RecordValues&) = delete;
    ~RecordValues() {
        SM_free(x);
        SM_free(y);
    }
    int Read(const char* afu_file, int index, int handle) {
        return TML_AFU_ReadData(afu_file, index, handle, &x, &y, &count, &data_format);
    }
};

template <class T>
T* new_array(std::size_t n) {
    return static_cast<T*>(SM_alloc((n ? n : 1) * sizeof(T)));
}

double* doubles_of(const float* values, int n, int stride, int offset) {
    auto* out = new_array<double>(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out[i] = values[static_cast<std::size_t>(stride) * i + offset];
    return out;
}

// The converted values of one record: x' and y' (y' in pairs for the
// options' data formats 1 and 2).
struct Converted {
    ScopedSMArray<float> x, y;
};

// The record's values in the options' units and data format. `record` holds
// the record's function type, data format and exchange codes.
Converted convert(int count, const float* x, const float* y, int record_function_type, int record_format,
                  const int record_codes[6], const TML_AFU_CSV_template_data_s& o) {
    const int option_codes[6] = {o.abscissa_type, o.abscissa_unit,           o.ordinate_type,
                                 o.ordinate_unit, o.ordinate_denominator_type, o.ordinate_denominator_unit};
    TML_UNIT_info_s from[3], to[3];
    for (int axis = 0; axis < 3; ++axis) {
        TML_AFU_MANAGER_init_axis_unit(record_function_type, record_codes[2 * axis], record_codes[2 * axis + 1],
                                       axis == 0, &from[axis]);
        TML_AFU_MANAGER_init_axis_unit(o.function_type, option_codes[2 * axis], option_codes[2 * axis + 1],
                                       axis == 0, &to[axis]);
    }
    // The squared unit of a spectral density is the numerator's: its
    // denominator (per hertz) converts with the plain factor.
    from[2].numerator.squared = to[2].numerator.squared = false;
    const TML_UNIT_factor_s xf = TML_UNIT_ask_conversion_factor(&from[0], &to[0]);
    const TML_UNIT_factor_s yf = TML_UNIT_divide_factor(TML_UNIT_ask_conversion_factor(&from[1], &to[1]),
                                                        TML_UNIT_ask_conversion_factor(&from[2], &to[2]));
    for (TML_UNIT_info_s& info : from) TML_UNIT_FreeData(&info);
    for (TML_UNIT_info_s& info : to) TML_UNIT_FreeData(&info);
    Converted c;
    c.x = ScopedSMArray<float>(TML_AFU_convert_abscissa_unit_data(&xf, count, x));
    c.y = ScopedSMArray<float>(TML_AFU_convert_ordinate_unit_data(&yf, record_format, o.data_format, count, y));
    return c;
}

char** column_names(std::initializer_list<const char*> names) {
    char** out = new_array<char*>(names.size());
    std::size_t i = 0;
    for (const char* n : names) out[i++] = SM_string_copy(n);
    return out;
}

// The ordinate columns of converted values: one column, or the first and
// second member of each pair.
double** ordinate_columns(const float* y, int count, bool pairs) {
    double** out = new_array<double*>(pairs ? 2 : 1);
    if (pairs) {
        out[0] = doubles_of(y, count, 2, 0);
        out[1] = doubles_of(y, count, 2, 1);
    } else {
        out[0] = doubles_of(y, count, 1, 0);
    }
    return out;
}

// Reads the header and the values of a record for the CSV and MAT exports.
int read_record(const char* afu_file, int index, int handle, TML_plova_header_s& header, RecordValues& values) {
    if (int status = values.Read(afu_file, index, handle)) return status;
    return TML_AFU_ReadHeader(afu_file, index, handle, &header);
}

void header_codes(const TML_plova_header_s& h, int codes[6]) {
    codes[0] = measure_of(h.abscissa_group);
    codes[1] = h.abscissa_unit;
    codes[2] = measure_of(h.ordinate_group);
    codes[3] = h.ordinate_unit;
    codes[4] = measure_of(h.denominator_group);
    codes[5] = h.denominator_unit;
}

template <class T>
void set_codes(T& t, const int codes[6]) {
    t.abscissa_type = codes[0];
    t.abscissa_unit = codes[1];
    t.ordinate_type = codes[2];
    t.ordinate_unit = codes[3];
    t.ordinate_denominator_type = codes[4];
    t.ordinate_denominator_unit = codes[5];
}

template <class T>
void codes_of(const T& t, int codes[6]) {
    codes[0] = t.abscissa_type;
    codes[1] = t.abscissa_unit;
    codes[2] = t.ordinate_type;
    codes[3] = t.ordinate_unit;
    codes[4] = t.ordinate_denominator_type;
    codes[5] = t.ordinate_denominator_unit;
}

// A text slot of a header, read no further than the slot.
std::string slot_text(const char (&slot)[TML_PLOVA_TEXT_SLOT_SIZE]) {
    std::size_t n = 0;
    while (n < sizeof slot && slot[n]) ++n;
    return std::string(slot, n);
}

// Seconds per unit of a time abscissa: minutes and hours.
double seconds_per_unit(int unit) {
    return unit == tml::store_codes::kUnitMinute ? 60.0 : unit == tml::store_codes::kUnitHour ? 3600.0 : 1.0;
}

}  // namespace

// ---- internal functions ---------------------------------------------------------------

int TML_AFU_MANAGER_option_to_func_type(int option) {
    return option >= 1 && option <= 16 ? kOptionFunctionTypes[option - 1] : 0;
}

void TML_AFU_MANAGER_init_axis_unit(int function_type, int measure, int unit, bool abscissa, TML_UNIT_info_s* out) {
    if (!out) return;
    TML_UNIT_InitData(out);
    out->numerator.measure = measure;
    out->numerator.unit = unit != 0 ? unit : default_unit(measure);
    if (!abscissa) out->numerator.squared = tml::store_codes::HoldsSquaredOrdinates(function_type);
}

void TML_AFU_MANAGER_ask_export_options(TML_AFU_CSV_template_data_s* options) {
    if (!options) return;
    char* name = nullptr;
    int option = 0, spacing = 1, abscissa_unit = 0, data_format = 0, ordinate_unit = 0, denominator_unit = 0;
    bool header = false;
    if (Velk::PAVO::IOptionSettingInterface* settings = Velk::PAVO::GetOptionSettingInterface())
        settings->AskExportOptions(&name, &option, &spacing, &abscissa_unit, &data_format, &ordinate_unit,
                                   &denominator_unit, &options->resort);
    if (Velk::PAVO::IOptionSettingInterface* settings = Velk::PAVO::GetOptionSettingInterface())
        settings->AskWriteHeader(&header);
    ScopedSMArray<char> owned_name(name);

    options->write_header = header ? 1 : 0;
    options->column_line = header;
    STR_copy_nchars(name ? name : "", TML_AFU_CSV_RECORD_NAME_SIZE, TML_AFU_CSV_RECORD_NAME_CHARS,
                    options->record_name);
    options->function_type = TML_AFU_MANAGER_option_to_func_type(option);
    options->spacing = spacing;
    options->data_format = data_format;
    PAUTL_AFU_DATA_convert_from_pa_unit(static_cast<PA_xy_function_unit>(abscissa_unit), &options->abscissa_type,
                                        &options->abscissa_unit);
    PAUTL_AFU_DATA_convert_from_pa_unit(static_cast<PA_xy_function_unit>(ordinate_unit), &options->ordinate_type,
                                        &options->ordinate_unit);
    PAUTL_AFU_DATA_convert_from_pa_unit(static_cast<PA_xy_function_unit>(denominator_unit),
                                        &options->ordinate_denominator_type, &options->ordinate_denominator_unit);
}

void TML_AFU_MANAGER_convert_csv_export_data(int count, const float* x, const float* y,
                                             const TML_AFU_CSV_template_data_s* options,
                                             TML_AFU_CSV_template_data_s* target) {
    if (!options || !target) return;
    int codes[6];
    codes_of(*target, codes);
    Converted c = convert(count, x, y, target->function_type, target->data_format, codes, *options);

    int option_codes[6];
    codes_of(*options, option_codes);
    target->function_type = options->function_type;
    set_codes(*target, option_codes);
    target->data_format = options->data_format;
    target->write_header = options->write_header;
    target->column_line = options->column_line;
    if (!c.x.get() || !c.y.get()) {
        target->column_count = 0;
        target->row_count = 0;
        return;
    }
    const bool pairs = options->data_format == tml::store_codes::kFormatComplex ||
                       options->data_format == tml::store_codes::kFormatMagnitudePhase;
    target->abscissa_values = doubles_of(c.x.get(), count, 1, 0);
    target->ordinate_columns = ordinate_columns(c.y.get(), count, pairs);
    if (pairs) {
        target->column_count = 3;
        target->column_names = options->data_format == tml::store_codes::kFormatComplex
                                   ? column_names({"X_Value", "Real", "Imaginary"})
                                   : column_names({"X_Value", "Magnitude", "Phase"});
    } else {
        target->column_count = 2;
        target->column_names = column_names({"X_Value", "Real"});
    }
    target->row_count = count;
}

void TML_AFU_MANAGER_convert_mat_export_data(int count, const float* x, const float* y,
                                             const TML_AFU_CSV_template_data_s* options, TML_AFU_MAT_data_s* target) {
    if (!options || !target) return;
    int codes[6];
    codes_of(*target, codes);
    Converted c = convert(count, x, y, target->function_type, target->data_format, codes, *options);

    STR_copy_nchars(options->record_name, TML_AFU_MAT_RECORD_NAME_SIZE, TML_AFU_MAT_RECORD_NAME_CHARS,
                    target->record_name);
    int option_codes[6];
    codes_of(*options, option_codes);
    target->function_type = options->function_type;
    target->spacing = options->spacing;
    target->data_format = options->data_format;
    set_codes(*target, option_codes);
    if (!c.x.get() || !c.y.get()) {
        target->column_count = 0;
        target->point_count = 0;
        return;
    }
    const bool pairs = options->data_format == tml::store_codes::kFormatComplex ||
                       options->data_format == tml::store_codes::kFormatMagnitudePhase;
    target->abscissa_values = doubles_of(c.x.get(), count, 1, 0);
    target->ordinate_columns = ordinate_columns(c.y.get(), count, pairs);
    target->column_count = pairs ? 2 : 1;
    target->point_count = count;
}

// ---- exported exports -----------------------------------------------------------------

extern "C" {

int TML_AFU_MANAGER_export_afu_record_to_csv(const char* afu_file, int index, const char* csv_file) {
    if (int status = CheckExchangeFiles(csv_file, afu_file, tml::exchange::kCsvFormat, TML_ERR_NullValue))
        return status;
    return tml::Guarded({kSource, __LINE__}, [&] {
        TML_plova_header_s header;
        TML_AFU_InitializePlovaHeader(&header);
        CsvTemplate t;
        const int handle = TML_AFU_ask_file_handle(afu_file);
        RecordValues v;
        if (int status = read_record(afu_file, index, handle, header, v)) return status;

        t->row_count = v.count;
        t->function_type = header.function_type;
        t->spacing = header.spacing == tml::store_codes::kSpacingEven ? 0 : 1;
        t->data_format = tml::store_codes::DataFormatOfDataType(header.data_type);
        STR_copy_nchars(header.text_slots[TML_PLOVA_SLOT_RECORD_NAME], TML_AFU_CSV_RECORD_NAME_SIZE,
                        TML_AFU_CSV_RECORD_NAME_CHARS, t->record_name);
        int codes[6];
        header_codes(header, codes);
        set_codes(t.data, codes);

        CsvTemplate options;
        TML_AFU_MANAGER_ask_export_options(options.get());
        TML_AFU_MANAGER_convert_csv_export_data(v.count, v.x, v.y, options.get(), t.get());
        return TML_AFU_CSV_create_template_csv(csv_file, t.get());
    });
}

int TML_AFU_MANAGER_export_afu_record_to_mat(const char* afu_file, int index, const char* mat_file) {
    if (int status = CheckExchangeFiles(mat_file, afu_file, tml::exchange::kMatFormat, TML_ERR_NullValue))
        return status;
    return tml::Guarded({kSource, __LINE__}, [&] {
        TML_plova_header_s header;
        TML_AFU_InitializePlovaHeader(&header);
        MatData d;
        const int handle = TML_AFU_ask_file_handle(afu_file);
        RecordValues v;
        if (int status = read_record(afu_file, index, handle, header, v)) return status;

        d->point_count = v.count;
        d->function_type = header.function_type;
        d->data_format = tml::store_codes::DataFormatOfDataType(header.data_type);
        int codes[6];
        header_codes(header, codes);
        set_codes(d.data, codes);

        CsvTemplate options;
        TML_AFU_MANAGER_ask_export_options(options.get());
        TML_AFU_MANAGER_convert_mat_export_data(v.count, v.x, v.y, options.get(), d.get());
        return TML_AFU_MAT_write_mat_file(mat_file, d.get());
    });
}

int TML_AFU_MANAGER_export_afu_record_to_dac(const char* afu_file, int index, const char* dac_file) {
    if (int status = CheckExchangeFiles(dac_file, afu_file, tml::exchange::kDacFormat, TML_ERR_NullValue))
        return status;
    return tml::Guarded({kSource, __LINE__}, [&] {
        TML_plova_header_s header;
        TML_AFU_InitializePlovaHeader(&header);
        DacData d;
        const int handle = TML_AFU_ask_file_handle(afu_file);
        if (int status = TML_AFU_ReadHeader(afu_file, index, handle, &header)) return status;
        if (header.point_count < 2) return static_cast<int>(TML_ERR_PointCountLessThan2);
        using namespace tml::store_codes;
        if (header.function_type != kFunctionTime || header.abscissa_group.data_type != kMeasureTime ||
            header.data_type != kRealSingle || header.spacing != kSpacingEven)
            return static_cast<int>(TML_ERR_InvalidDataForExportToDacFile);
        RecordValues v;
        if (int status = v.Read(afu_file, index, handle)) return status;

        d->function_type = header.function_type;
        d->abscissa_measure = measure_of(header.abscissa_group);
        d->abscissa_unit = header.abscissa_unit;
        d->ordinate_measure = measure_of(header.ordinate_group);
        d->ordinate_unit = header.ordinate_unit;
        d->point_count = v.count;
        d->x_values = doubles_of(v.x, v.count, 1, 0);
        d->y_values = doubles_of(v.y, v.count, 1, 0);
        return TML_AFU_DAC_write_dac_file(dac_file, d.get());
    });
}

int TML_AFU_MANAGER_export_afu_record_to_unv58(const char* afu_file, int index, const char* unv_file) {
    if (int status = CheckExchangeFiles(unv_file, afu_file, tml::exchange::kUnvFormat, TML_ERR_NullValue))
        return status;
    return tml::Guarded({kSource, __LINE__}, [&] {
        const TML_AFU_UNV58_record_list list {{index, std::string(afu_file)}};
        return TML_AFU_UNV58_export_records(list, unv_file);
    });
}

int TML_AFU_MANAGER_export_afu_to_unv58(const char* afu_file, const char* unv_file) {
    if (int status = CheckExchangeFiles(unv_file, afu_file, tml::exchange::kUnvFormat, TML_ERR_NullValue))
        return status;
    return tml::Guarded({kSource, __LINE__}, [&] {
        const int handle = TML_AFU_ask_file_handle(afu_file);
        int count = 0;
        int* indexes = nullptr;
        const int status = TML_AFU_GetRecordIndexes(afu_file, handle, &count, &indexes, nullptr);
        ScopedSMArray<int> owned(indexes);
        if (status != 0) return status;
        if (count < 1 || !indexes) {
            tml::exchange::WriteNote("NoValidRecordForExportToUNV", "No AFU record in the file, nothing is exported.\n");
            return 0;
        }
        TML_AFU_UNV58_record_list list;
        list.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) list.emplace_back(indexes[i], std::string(afu_file));
        return TML_AFU_UNV58_export_records(list, unv_file);
    });
}

int TML_AFU_MANAGER_export_afu_to_rpc(const char* afu_file, const char* rpc_file) {
    if (int status = CheckExchangeFiles(rpc_file, afu_file, tml::exchange::kRpcFormat, TML_PLOVA_NoFileName))
        return status;
    return tml::Guarded({kSource, __LINE__}, [&] {
        const int handle = TML_AFU_ask_file_handle(afu_file);
        int count = 0;
        int* indexes = nullptr;
        int status = TML_AFU_GetRecordIndexes(afu_file, handle, &count, &indexes, nullptr);
        ScopedSMArray<int> owned(indexes);
        if (status != 0) return status;

        // The channels, gathered before the file's structure is built.
        struct Channel {
            int index, measure, unit, node;
            std::string unit_label, direction, description;
            ScopedSMArray<float> values;
        };
        std::vector<Channel> channels;
        int points = 0;
        double step = 0.0;  // the first kept record's increment in seconds
        ScopedSMArray<float> abscissa;

        for (int i = 0; i < count && indexes; ++i) {
            TML_plova_header_s h;
            TML_AFU_InitializePlovaHeader(&h);
            if ((status = TML_AFU_ReadHeader(afu_file, indexes[i], handle, &h))) return status;
            if (h.data_type != tml::store_codes::kRealSingle || h.spacing != tml::store_codes::kSpacingEven) continue;
            const double factor = seconds_per_unit(h.abscissa_unit);
            const double increment = static_cast<double>(h.abscissa_increment) * factor;
            if (!channels.empty() && (h.point_count != points || !(std::fabs(increment - step) <= 1e-10))) continue;
            RecordValues v;
            if ((status = v.Read(afu_file, indexes[i], handle))) return status;
            if (channels.empty()) {
                step = increment;
                points = v.count;
                abscissa = ScopedSMArray<float>(static_cast<std::size_t>(std::max(points, 1)));
                for (int k = 0; k < points; ++k)
                    abscissa[static_cast<std::size_t>(k)] = static_cast<float>(static_cast<double>(v.x[k]) * factor);
            } else if (v.count != points) {
                continue;  // the values do not hold what the header says
            }
            Channel c;
            c.index = indexes[i];
            c.measure = measure_of(h.ordinate_group);
            c.unit = h.ordinate_unit;
            c.node = h.response_id;
            c.unit_label = slot_text(h.text_slots[TML_PLOVA_SLOT_ORDINATE_UNIT_LABEL]);
            c.direction = slot_text(h.text_slots[TML_PLOVA_SLOT_RESPONSE_DIRECTION]);
            c.description = slot_text(h.text_slots[TML_PLOVA_SLOT_ID_LINE1]);
            c.values = ScopedSMArray<float>(static_cast<std::size_t>(std::max(points, 1)));
            std::copy(v.y, v.y + points, c.values.get());
            channels.push_back(std::move(c));
        }
        if (channels.empty()) {
            tml::exchange::WriteNote("NoValidRecordForExportToRPC", "No valid record can be exported to RPCIII file.\n");
            return 0;
        }

        RpcData d;
        const std::size_t n = channels.size();
        d->measures = new_array<int>(n);
        d->units = new_array<int>(n);
        d->node_ids = new_array<int>(n);
        d->map_numbers = new_array<int>(n);
        d->units_texts = new_array<char*>(n);
        d->directions = new_array<char*>(n);
        d->descriptions = new_array<char*>(n);
        d->y_values = new_array<float*>(n);
        for (std::size_t c = 0; c < n; ++c) {
            d->units_texts[c] = d->directions[c] = d->descriptions[c] = nullptr;
            d->y_values[c] = nullptr;
        }
        d->channel_count = static_cast<int>(n);
        d->point_count = points;
        d->x_values = abscissa.release();
        for (std::size_t c = 0; c < n; ++c) {
            Channel& ch = channels[c];
            d->measures[c] = ch.measure;
            d->units[c] = ch.unit;
            d->node_ids[c] = ch.node;
            d->map_numbers[c] = ch.index;
            d->units_texts[c] = SM_string_copy(ch.unit_label.c_str());
            d->directions[c] = SM_string_copy(ch.direction.c_str());
            d->descriptions[c] = SM_string_copy(ch.description.c_str());
            d->y_values[c] = ch.values.release();
        }
        return TML_AFU_RPC_write_rpc_file(rpc_file, d.get());
    });
}

}  // extern "C"
