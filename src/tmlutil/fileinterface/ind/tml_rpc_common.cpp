// RPC III: time-step snapping, number formatting, measure and unit tables.

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kestra/str.h"
#include "tmlutil/no/ind/tml_host_interfaces.h"
#include "tml_rpc_internal.h"
#include "tmlutil/tml_units.h"
#include "tmlutil/no/ind/tml_code_table.h"

namespace {

constexpr double kDefaultStep = 0.0048828125;  // 1 / 204.8

constexpr const char* kMeasureNames[14] = {
    "Unknown",      "Stress", "Strain",       "Temperature",      "Heat Flux", "Displacement", "Reaction Force",
    "Velocity",     "Acceleration", "Excitation Force", "Pressure", "Mass",   "Frequency",    "RPM"};

constexpr const char* kDatasetNames[20] = {
    "Unknown",  "Unknown",      "Stress", "Strain",           "",         "Temperature", "Heat Flux",
    "",         "Displacement", "Reaction Force", "",         "Velocity", "Acceleration", "Excitation Force",
    "",         "Pressure",     "Mass",   "",                 "Frequency", "RPM"};

constexpr const char* kDatasetNamesUpper[20] = {
    "UNKNOWN",  "UNKNOWN",      "STRESS", "STRAIN",           "",         "TEMPERATURE", "HEAT FLUX",
    "",         "DISPLACEMENT", "REACTION FORCE", "",         "VELOCITY", "ACCELERATION", "EXCITATION FORCE",
    "",         "PRESSURE",     "MASS",   "",                 "FREQUENCY", "RPM"};

// Unit-system prefixes of units texts, systems 1 to 10.
constexpr const char* kSystems[10] = {"SI", "BG", "MG", "BA", "MM", "CM", "IN", "GM", "US", "MN"};
constexpr int kUsSystem = 9;

// Measure, channel unit and file unit by system (SI BG MG BA MM CM IN GM MN)
// of the dataset-58 types that a units text can name.
struct UnitRow {
    int type;
    int measure;
    int channel_unit;
    int file_unit[9];
};
constexpr UnitRow kUnitRows[] = {
    {2, 14, 49, {49, 90, 143, 90, 47, 142, 50, 144, 48}},
    {3, 15, 146, {146, 52, 146, 52, 51, 147, 52, 51, 51}},
    {5, 3, 8, {8, 9, 8, 9, 8, 8, 9, 8, 8}},
    {8, 1, 1, {1, 4, 1, 4, 2, 126, 3, 2, 2}},
    {9, 2, 5, {5, 7, 128, 91, 6, 127, 7, 128, 5}},
    {13, 2, 5, {5, 7, 128, 91, 6, 127, 7, 128, 5}},
    {11, 7, 20, {20, 23, 20, 23, 21, 132, 22, 21, 21}},
    {12, 8, 24, {24, 27, 24, 27, 25, 133, 26, 25, 25}},
    {15, 13, 42, {42, 44, 140, 44, 40, 138, 43, 141, 41}},
    {16, 6, 15, {15, 89, 129, 17, 15, 131, 19, 130, 18}},
    {18, 5, 14, {14, 14, 14, 14, 14, 14, 14, 14, 14}},
};

// Column of a system in kUnitRows (the US system has none).
int system_column(int system) { return system < kUsSystem ? system - 1 : system - 2; }

}  // namespace

double TML_RPC_snap_delta_t(double delta_t) {
    if (std::fabs(delta_t - 0.004882813) <= 1e-10 || std::fabs(delta_t - kDefaultStep) <= 1e-10) return kDefaultStep;
    const double d = delta_t > 0 ? delta_t : kDefaultStep;
    for (int k = 1; k <= 32; ++k) {
        const double a = 1.0 / (k * 51.2);
        if (std::fabs(d - a) / a < 5e-6) return a;
        const double b = 1.0 / (k * 64.0);
        if (std::fabs(d - b) / b < 5e-6) return b;
    }
    return d;
}

std::string TML_RPC_format_number(double value) {
    char text[64];
    const bool whole = std::isfinite(value) && std::fabs(value) < 2147483648.0 && std::trunc(value) == value;
    if (!whole && value >= 0.1 && value < 10) {
        std::snprintf(text, sizeof text, "%.9f", value);
        std::size_t n = std::strlen(text);
        while (n > 0 && text[n - 1] == '0') text[--n] = '\0';
    } else if (!whole) {
        std::snprintf(text, sizeof text, "%.9e", value);
    } else {
        std::snprintf(text, sizeof text, "%lg", value);
    }
    // The decimal separator of the current locale becomes a point.
    char probe[64];
    std::snprintf(probe, sizeof probe, "%f", 3.1416);
    char separator = '.';
    for (const char* p = probe; *p; ++p)
        if (*p != ' ' && (*p < '0' || *p > '9')) {
            separator = *p;
            break;
        }
    if (separator != '.')
        for (char* p = text; *p; ++p)
            if (*p == separator) *p = '.';
    return text;
}

void TML_RPC_free_channel_list(TML_RPC_channel_info_s* list) {
    while (list) {
        TML_RPC_channel_info_s* next = list->next;
        SM_free(list);
        list = next;
    }
}

float TML_RPC_scale_of(double largest) {
    if (!(largest > 0) || !std::isfinite(largest)) return 1.0f;
    const double scale = largest * TML_RPC_SCALE_FACTOR / TML_RPC_FULL_SCALE;
    // A scale below the normal floats would make its inverse overflow.
    if (!(scale >= FLT_MIN) || scale > FLT_MAX) return 1.0f;
    return static_cast<float>(scale);
}

float TML_RPC_inverse_scale(float scale) {
    const double inverse = 1.0 / static_cast<double>(scale);
    if (!std::isfinite(inverse) || inverse > FLT_MAX) return 1.0f;
    return static_cast<float>(inverse);
}

const char* TML_RPC_ask_measure_name(int index) { return index >= 0 && index < 14 ? kMeasureNames[index] : nullptr; }

const char* TML_RPC_ask_dataset_name(int type, bool upper_case) {
    if (type < 0 || type >= 20) return nullptr;
    return upper_case ? kDatasetNamesUpper[type] : kDatasetNames[type];
}

bool TML_RPC_is_measure_name(const char* text, TML_RPC_units_rule rule) {
    if (!text) return false;
    if (rule == TML_RPC_units_rule::ClassWriter) {
        for (int i = 1; i < 14; ++i)
            if (STR_compare_i(text, kMeasureNames[i]) == 0) return true;
        return false;
    }
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (int t = 0; t <= 18; ++t)
        if (upper == kDatasetNamesUpper[t]) return true;
    return false;
}

// The SI unit of each measure an RPC III channel can have (others: 0).
constexpr tml::CodePair kSiUnitOfMeasure[] = {
    {1, 1}, {2, 5}, {3, 8}, {4, 11}, {5, 14}, {6, 15}, {7, 20}, {8, 24}, {13, 42}, {14, 49}, {15, 146},
    {16, 53}
};

int TML_RPC_ask_si_unit(int measure) { return tml::CodeOf(kSiUnitOfMeasure, measure); }

// The universal-file data type of each of those measures (others: 0).
constexpr tml::CodePair kDatasetTypeOfMeasure[] = {
    {1, 8}, {2, 9}, {3, 5}, {4, 17}, {5, 18}, {6, 16}, {7, 11}, {8, 12}, {13, 15}, {14, 2}, {15, 3},
    {16, 19}
};

int TML_RPC_ask_dataset_type(int measure) { return tml::CodeOf(kDatasetTypeOfMeasure, measure); }

void TML_RPC_convert_values(int from_unit, int to_unit, int count, float* values) {
    if (from_unit == to_unit || !values) return;
    const TML_UNIT_factor_s f = TML_UNIT_ask_factor_by_id(from_unit, to_unit);
    for (int i = 0; i < count; ++i) values[i] = f.scale * values[i] + f.offset;
}

void TML_RPC_map_channel_unit(const char* units_text, int* measure, int* channel_unit, int* file_unit) {
    const char* t = units_text ? units_text : "";
    int system = 0;
    for (int s = 0; s < 10; ++s)
        if (t[0] == kSystems[s][0] && t[0] != '\0' && t[1] == kSystems[s][1]) {
            system = s + 1;
            break;
        }
    int type = -1;
    if (system != 0) {
        const char* rest = std::strlen(t) >= 3 ? t + 3 : "";
        for (int k = 0; k <= 18 && type < 0; ++k)
            if (std::strcmp(rest, kDatasetNames[k]) == 0 || std::strcmp(rest, kDatasetNamesUpper[k]) == 0) type = k;
    }
    const UnitRow* row = nullptr;
    if (system != 0 && system != kUsSystem && type >= 0)
        for (const UnitRow& r : kUnitRows)
            if (r.type == type) row = &r;
    if (!row) {
        // The data manager knows the units texts outside the table.
        int unit = 0, m = 0;
        if (auto* dm = tml::AskDataManager()) {
            unit = dm->AskUnitOfText(t, 0);
            m = dm->AskMeasureOfUnit(unit);
        }
        *measure = m;
        *channel_unit = unit;
        *file_unit = unit;
        return;
    }
    *measure = row->measure;
    *channel_unit = row->channel_unit;
    *file_unit = row->file_unit[system_column(system)];
}
