// Internal parts of the RPC III reader and writers.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "kestra/binary_file.h"
#include "tmlutil/tml_afu_rpc.h"

constexpr int TML_RPC_ENTRY_SIZE = 128;
constexpr int TML_RPC_KEYWORD_SIZE = 32;
constexpr int TML_RPC_VALUE_SIZE = 96;
constexpr int TML_RPC_BLOCK_SIZE = 512;
constexpr int TML_RPC_FULL_SCALE = 32752;
constexpr int TML_RPC_POINTS_PER_FRAME = 256;
constexpr int TML_RPC_POINTS_PER_GROUP = 2048;
// Largest magnitude times this, divided by the full scale, is the scale.
constexpr double TML_RPC_SCALE_FACTOR = 1.0099999997764826;

// ---- shared by the writers -----------------------------------------------------------

// Snaps a time step to 1 / (k * 51.2) or 1 / (k * 64) (k 1 to 32) when it is
// within a relative 5e-6 of one; a step that is not above 0 counts as
// 0.0048828125.
double TML_RPC_snap_delta_t(double delta_t);
// DELTA_T as written: "%.9f" without trailing zeros for a fraction in
// [0.1, 10), "%.9e" for other fractions, "%lg" for whole numbers; always with
// a decimal point.
std::string TML_RPC_format_number(double value);

// One channel as the writers lay it out.
struct TML_RPC_channel_info_s {
    int channel_number;
    char coordinate[15];
    char description[96];
    char units[96];
    float largest;  // largest magnitude of the values
    float scale;    // value of one integer step
    TML_RPC_channel_info_s* next;
};
void TML_RPC_free_channel_list(TML_RPC_channel_info_s* list);

// How a writer writes UNITS.CHAN.
enum class TML_RPC_units_rule { CApi, ClassWriter };
// The header of n channels of p points; *data_start is where the data begin.
// 0 or 3802758.
int TML_RPC_write_header(Velk::System::BinaryFile& file, const TML_RPC_channel_info_s* list, int channel_count,
                         int point_count, double delta_t, TML_RPC_units_rule rule, std::int64_t* data_start);
// The values of the channels (values[c] holds at least p floats), group
// after group. 0 or 3802759.
int TML_RPC_write_data(Velk::System::BinaryFile& file, const TML_RPC_channel_info_s* list, int channel_count,
                       int point_count, const float* const* values, std::int64_t data_start);
// The integer written for a value: value * (1 / scale) in single precision,
// truncated toward zero; NaN gives 0 and anything beyond the 16-bit range
// the nearest end of it.
inline std::int16_t TML_RPC_quantise(float value, float inverse_scale) {
    // Written without branches so that loops over many values vectorise.
    const float v = value * inverse_scale;
    const float held = v >= 32767.0f ? 32767.0f : v <= -32768.0f ? -32768.0f : v;
    return static_cast<std::int16_t>(static_cast<int>(v == v ? held : 0.0f));
}
// The inverse of a scale as the data writing uses it.
float TML_RPC_inverse_scale(float scale);
// Scale of a largest magnitude; 1 for one at which the integers could not
// hold the values (zero, tiny, not finite).
float TML_RPC_scale_of(double largest);

// The class writer's measure names (0 to 13; null outside).
const char* TML_RPC_ask_measure_name(int index);
// Whether a units text names a measure: the C API's rule compares its upper
// case with the upper-case dataset-58 names of types 0 to 18, the class
// writer's ignores case against its names of indexes 1 to 13.
bool TML_RPC_is_measure_name(const char* text, TML_RPC_units_rule rule);
// Dataset-58 names of types 0 to 19 (mixed or upper case); null outside.
const char* TML_RPC_ask_dataset_name(int type, bool upper_case);
int TML_RPC_ask_si_unit(int measure);
int TML_RPC_ask_dataset_type(int measure);
// Values in place from one unit to another, in single precision.
void TML_RPC_convert_values(int from_unit, int to_unit, int count, float* values);

// ---- the reader ----------------------------------------------------------------------

struct TML_RPC_read_channel_s {
    float scale;
    float upper_limit;
    float lower_limit;
    int map_number;
    char coordinate[15];
    char units[96];
    char description[96];
};

// Format codes.
enum : int {
    TML_RPC_FORMAT_OTHER = -1,
    TML_RPC_FORMAT_ASCII = 0,
    TML_RPC_FORMAT_BINARY = 1,
    TML_RPC_FORMAT_LITTLE_END = 2,
    TML_RPC_FORMAT_BIG_END = 3,
};
// Data-type codes.
enum : int {
    TML_RPC_DATA_SHORT_INTEGER = 0,  // also when the header names none
    TML_RPC_DATA_OTHER = 1,
};

// The reader's header state: one process-wide object, cleared at the start
// of every read.
struct TML_RPC_read_state_s {
    int format = TML_RPC_FORMAT_OTHER;
    int num_header_blocks = 0;
    int num_params = 0;
    bool has_num_header_blocks = false;
    bool has_num_params = false;
    int data_type = TML_RPC_DATA_SHORT_INTEGER;
    int channels = 0;
    bool has_channels = false;
    double delta_t = 0.0;
    int frames = 0;
    int points_per_frame = 0;
    int points_per_group = 0;
    char parent[96] = {};
    bool header_swapped = false;
    bool data_swapped = false;
    // Channel entries met in the header, by channel number (1 to CHANNELS);
    // the table is built from them once the header has been checked.
    std::map<int, TML_RPC_read_channel_s> pending;
    TML_RPC_read_channel_s* channel_table = nullptr;  // CHANNELS entries (SM_alloc)
};
TML_RPC_read_state_s& TML_RPC_ask_read_state();
// Frees the channel table and clears the state.
void TML_RPC_clear_read_state();

// Reads the header entries (the stream standing at the file's start) and
// checks the header against the file size; then builds the channel table.
// 0, 3802754, 3802755, 3802756 or 3802757.
int TML_RPC_read_header(Velk::System::BinaryFile& file);
int TML_RPC_read_header_entries(Velk::System::BinaryFile& file);
// Parses one entry into the state; false when it is not a keyword entry.
bool TML_RPC_parse_header_entry(const unsigned char* entry);
void TML_RPC_swap_entry_bytes(unsigned char* entry);
// Index of a keyword (0 to 27) or -1; *channel the number after its last
// "_" when a digit follows it, else 0.
int TML_RPC_find_keyword(const char* keyword, int* channel);
void TML_RPC_store_keyword_value(int keyword, int channel, const char* value);
// The p values of every channel into values[c] (arrays of p floats the
// caller made), read from the data area in large pieces. 0 or 3802757.
int TML_RPC_read_channels_data(Velk::System::BinaryFile& file, int point_count, float* const* values);
// Measure, channel unit and file unit of a units text.
void TML_RPC_map_channel_unit(const char* units_text, int* measure, int* channel_unit, int* file_unit);
