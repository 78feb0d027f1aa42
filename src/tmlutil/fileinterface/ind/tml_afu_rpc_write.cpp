// RPC III writers: the C API and the writer class.
//
// Header as written (n channels, p points): FORMAT BINARY, NUM_HEADER_BLOCKS
// ceil(7 (n + 3) / 4), NUM_PARAMS 7 (n + 3), FILE_TYPE, DATE, OPERATION,
// PARENT, BYPASS_FILTER, DATA_TYPE SHORT_INTEGER, INT_FULL_SCALE 32752,
// TIME_TYPE, CHANNELS, DELTA_T, FRAMES ceil(p / 256), HALF_FRAMES,
// PTS_PER_FRAME 256, PTS_PER_GROUP 2048, REPEATS, PART.CHAN_1, PART.NCHAN_1,
// PARTITIONS; then per channel k MAP.CHAN_k, COORDINATE.CHAN_k, DESC.CHAN_k,
// UNITS.CHAN_k, SCALE.CHAN_k, LOWER_LIMIT.CHAN_k, UPPER_LIMIT.CHAN_k; then zero
// entries to the end of the last header block.

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "kestra/cfi.h"
#include "kestra/error.h"
#include "kestra/memory.h"
#include "kestra/str.h"
#include "plova/plova.h"
#include "tml_rpc_internal.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/no/ind/tml_guarded.h"

using Velk::System::BinaryFile;
using Velk::System::ByteOrder;

namespace {

// Writes multichannel float records as RPC III time histories with 16-bit integers. The two entry
// points, a C function and a class method, check their input, open the file and build a linked
// list with one node per channel, holding its texts, largest magnitude and scale. Both then hand
// the handle and list to write_and_close, which writes the header first, because the header step
// reports the offset where the data step starts. The scale stored in the list is used twice, as
// header text and inverted for quantising, so it must be settled before either step. A failure
// after opening abandons the handle instead of closing it.
constexpr const char* kSource = "src/tmlutil/fileinterface/ind/tml_afu_rpc";

// Groups of every channel gathered per write (a megabyte: the file system
// pays per write call).
constexpr std::size_t kGroupsPerWrite = 256;

// The integers of one group: the values times the inverse of the scale.
void quantise_group(const float* values, int count, float inverse_scale, std::int16_t* out) {
    for (int i = 0; i < count; ++i) out[i] = TML_RPC_quantise(values[i], inverse_scale);
}

// The integers in the other byte order (only a big-endian machine needs it).
[[maybe_unused]] void swap_integers(std::int16_t* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // The shifts work on the unsigned pattern so that a negative value brings in no sign bits:
        // -2 is 0xFFFE and becomes 0xFEFF.
        const auto u = static_cast<std::uint16_t>(values[i]);
        values[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>((u >> 8) | (u << 8)));
    }
}

// The largest magnitude of the finite values (0 when there is none). The
// bits of a float's magnitude order as integers do, so the search is an
// integer maximum the compiler vectorises.
float largest_finite_magnitude(const float* values, std::int64_t count) {
    std::int32_t largest = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        std::uint32_t u;
        std::memcpy(&u, &values[i], sizeof u);
        std::int32_t magnitude = static_cast<std::int32_t>(u & 0x7FFFFFFFu);
        // Infinities and NaNs have magnitude bits of 0x7F800000 or more and count as 0 here, so
        // they can't win the maximum. With only such values, or with a count of 0, the result is
        // 0.0.
        magnitude = magnitude < 0x7F800000 ? magnitude : 0;
        largest = magnitude > largest ? magnitude : largest;
    }
    return std::bit_cast<float>(largest);
}

// The writer class's largest magnitude: the first finite magnitude, then
// each later one that exceeds it by more than 1e-10, value after value. A
// stretch whose largest finite magnitude does not exceed the current one by
// that much changes nothing (the difference rounds monotonically), so only
// the stretches that could change it are walked value by value.
double largest_by_steps(const float* y, int count) {
    constexpr int kStretch = 1024;
    double m = 0;
    int k = 0;
    // The first finite value sets the starting level even when it is tiny; the 1e-10 step applies
    // only after it. The loop leaves k just past that value, or at count when nothing is finite,
    // in which case the result stays 0.
    for (; k < count; ++k) {
        const double a = std::fabs(static_cast<double>(y[k]));
        if (std::isfinite(a)) {
            m = a;
            ++k;
            break;
        }
    }
    while (k < count) {
        const int end = count - k < kStretch ? count : k + kStretch;
        // The result can differ from the plain maximum: for 0 and then 8e-11 it stays 0, while
        // 2e-10 after that would replace it. Walking a stretch in order matters, since each
        // accepted value raises the level for the next.
        if (static_cast<double>(largest_finite_magnitude(y + k, end - k)) - m > 1e-10) {
            for (int i = k; i < end; ++i) {
                const double a = std::fabs(static_cast<double>(y[i]));
                if (std::isfinite(a) && a - m > 1e-10) m = a;
            }
        }
        k = end;
    }
    return m;
}

// The fixed entries equal three channels' worth (21 = 7 * 3), which is why the parameter count can
// be written as 7 (n + 3). Adding an entry of either kind must keep that formula in
// TML_RPC_write_header true.
constexpr int kFixedEntries = 21;
constexpr int kChannelEntries = 7;

// Puts one entry into `entry` (128 zeroed bytes): keyword and value, each
// cut to its field with a terminator.
void put_entry(unsigned char* entry, const std::string& keyword, const std::string& value) {
    STR_copy(keyword.c_str(), TML_RPC_KEYWORD_SIZE, reinterpret_cast<char*>(entry));
    STR_copy(value.c_str(), TML_RPC_VALUE_SIZE, reinterpret_cast<char*>(entry + TML_RPC_KEYWORD_SIZE));
}

std::string format_int(long long v) { return std::to_string(v); }

std::string format_e(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%e", v);
    return text;
}

// UNITS.CHAN of a channel's units text.
std::string units_entry(const char* units, TML_RPC_units_rule rule) {
    // A channel without units text still gets an entry. The "SI " prefix goes only to names that
    // the caller's rule accepts as measure names; other text is written unchanged.
    if (!units || !*units) return "Unknown";
    if (TML_RPC_is_measure_name(units, rule)) return std::string("SI ") + units;
    return units;
}

// The file type and the opening of the file, as both writers do it.
int open_for_writing(const char* file_name, int* handle) {
    // A zero answer selects rewrite access and any other answer write access. Whatever the reason
    // for a failed open, the caller sees the one open error code.
    const int access = CFI_ask_file_exist(file_name) != 0 ? CFI_ACCESS_WRITE : CFI_ACCESS_REWRITE;
    return CFI_open_file(file_name, access, CFI_TYPE_RPC, 1, handle) == 0 ? 0 : TML_ERR_FailToOpenRpcFile;
}

// Header and data through an open handle; then the list is freed and the
// file closed. The first failure wins.
int write_and_close(int handle, TML_RPC_channel_info_s* list, int n, int p, double delta_t,
                    TML_RPC_units_rule rule, const float* const* values) {
    int status = 0;
    {
        // The inner block ends the life of the BinaryFile before the handle it is attached to is
        // closed or abandoned. Exceptions from the writing steps become a status here, so the
        // cleanup below still runs.
        BinaryFile file;
        if (file.Attach(handle) != 0) status = TML_ERR_FailToWriteHeaderToRpcFile;
        try {
            std::int64_t data_start = 0;
            if (status == 0) status = TML_RPC_write_header(file, list, n, p, delta_t, rule, &data_start);
            if (status == 0) status = TML_RPC_write_data(file, list, n, p, values, data_start);
        } catch (...) {
            status = tml::StatusOfCurrentException({kSource, __LINE__});
        }
        // A failed close counts as a data error, but only when nothing failed earlier, so that the
        // first status is kept.
        if (file.Close() != 0 && status == 0) status = TML_ERR_FailToWriteDataToRpcFile;
    }
    TML_RPC_free_channel_list(list);
    // A failed write leaves the previous file as it was.
    if (status != 0) {
        CFI_abandon_file(handle);
        return status;
    }
    return CFI_close_file(handle, 0) != 0 ? TML_ERR_FailToCloseRpcFile : 0;
}

// Links the new node at the end of the list before its fields are filled. If filling it throws,
// the node can already be reached from the head and is freed with the rest; the tail then points
// at the new node's next field, which keeps channel order.
TML_RPC_channel_info_s* new_channel(TML_RPC_channel_info_s**& tail) {
    auto* c = static_cast<TML_RPC_channel_info_s*>(SM_alloc(sizeof(TML_RPC_channel_info_s)));
    *tail = c;
    tail = &c->next;
    return c;
}

const char* text_at(char* const* texts, int c) { return texts && texts[c] ? texts[c] : ""; }

// The C API's channel list.
TML_RPC_channel_info_s* build_channel_list(const TML_AFU_RPC_data_s* d) {
    TML_RPC_channel_info_s* list = nullptr;
    TML_RPC_channel_info_s** tail = &list;
    try {
        for (int c = 0; c < d->channel_count; ++c) {
            TML_RPC_channel_info_s* info = new_channel(tail);
            info->channel_number = d->map_numbers ? d->map_numbers[c] : c + 1;
            const int node = d->node_ids ? d->node_ids[c] : 0;
            const char* direction = text_at(d->directions, c);
            char text[128];
            // Node 12 with direction "x+" gives "12x+", and node 12 alone gives "12". Without a
            // positive node the channel number is used and the direction is dropped.
            if (node > 0 && *direction)
                std::snprintf(text, sizeof text, "%d%s", node, direction);
            else
                std::snprintf(text, sizeof text, "%d", node > 0 ? node : info->channel_number);
            STR_copy(text, sizeof info->coordinate, info->coordinate);

            const char* description = text_at(d->descriptions, c);
            if (*description)
                STR_copy(description, sizeof info->description, info->description);
            else if (d->default_description[0])
                STR_copy(d->default_description, sizeof info->description, info->description);
            else
                std::snprintf(info->description, sizeof info->description, "Record %d", info->channel_number);

            // A measure with a dataset type supplies the units name and takes precedence over the
            // caller's text. When neither gives one the field is left empty, which the header
            // writes as "Unknown".
            const int type = TML_RPC_ask_dataset_type(d->measures ? d->measures[c] : 0);
            STR_copy(type != 0 ? TML_RPC_ask_dataset_name(type, false) : text_at(d->units_texts, c),
                     sizeof info->units, info->units);

            // The largest finite magnitude; 0 when there is none.
            info->largest = largest_finite_magnitude(d->y_values[c], d->point_count);
            // The magnitude is taken from the values as they stand now, so unit conversion must
            // already be done; otherwise the scale would not match the integers written later.
            info->scale = TML_RPC_scale_of(info->largest);
        }
    } catch (...) {
        TML_RPC_free_channel_list(list);
        throw;
    }
    return list;
}

// The writer class's channel list.
TML_RPC_channel_info_s* build_channel_list(const Velk::TmlUtil::RPC::RecordData& d, int n, int p) {
    TML_RPC_channel_info_s* list = nullptr;
    TML_RPC_channel_info_s** tail = &list;
    try {
        for (int c = 0; c < n; ++c) {
            const auto i = static_cast<std::size_t>(c);
            TML_RPC_channel_info_s* info = new_channel(tail);
            // The optional vectors may be shorter than the channel count; each missing or empty
            // item falls back for that channel alone. At index 2 the defaults are channel number
            // 3, coordinate "3" and description "Record 3".
            info->channel_number = i < d.channel_numbers.size() ? d.channel_numbers[i] : c + 1;
            if (i < d.coordinates.size() && !d.coordinates[i].empty())
                STR_copy(d.coordinates[i].utf8_str(), sizeof info->coordinate, info->coordinate);
            else
                std::snprintf(info->coordinate, sizeof info->coordinate, "%d", info->channel_number);
            if (i < d.descriptions.size() && !d.descriptions[i].empty())
                STR_copy(d.descriptions[i].utf8_str(), sizeof info->description, info->description);
            else
                std::snprintf(info->description, sizeof info->description, "Record %d", info->channel_number);
            if (i < d.units.size() && !d.units[i].empty()) {
                STR_copy(d.units[i].utf8_str(), sizeof info->units, info->units);
            } else {
                // Indexing without a size check is valid because n is at most the size of
                // measure_indexes. An index without a name takes the name of measure 0.
                const char* name = TML_RPC_ask_measure_name(d.measure_indexes[i]);
                STR_copy(name ? name : TML_RPC_ask_measure_name(0), sizeof info->units, info->units);
            }

            // Values that are not finite take no part in the scale.
            const double m = largest_by_steps(d.values[i].data(), p);
            info->largest = static_cast<float>(m);
            // A channel whose level does not exceed 1e-10, such as one of zeros or without finite
            // values, gets scale 1 instead of one derived from a vanishing magnitude.
            info->scale = m > 1e-10 ? TML_RPC_scale_of(info->largest) : 1.0f;
        }
    } catch (...) {
        TML_RPC_free_channel_list(list);
        throw;
    }
    return list;
}

}  // namespace

// The entry counts come from channel_count while the entries come from the list, so the list must
// hold at least that many nodes; with fewer, the header would end before the block count it
// announces.
int TML_RPC_write_header(BinaryFile& file, const TML_RPC_channel_info_s* list, int channel_count, int point_count,
                         double delta_t, TML_RPC_units_rule rule, std::int64_t* data_start) {
    const long long n = channel_count;
    const long long params = kChannelEntries * (n + 3);
    const long long blocks = (params + 3) / 4;
    // Rounds up, so a started frame counts: 3000 points give (3000 + 255) / 256 = 12 frames. The
    // sum is formed in long long, so a point count near INT_MAX does not overflow.
    const long long frames = (static_cast<long long>(point_count) + TML_RPC_POINTS_PER_FRAME - 1) /
                             TML_RPC_POINTS_PER_FRAME;

    char* date = nullptr;
    TML_AFU_AskClockTime(&date);
    // The text is copied before its buffer is released, and a null result gives an empty DATE.
    const std::string date_text = date ? date : "";
    SM_free(date);

    std::vector<unsigned char> fixed(static_cast<std::size_t>(kFixedEntries) * TML_RPC_ENTRY_SIZE, 0);
    const std::pair<const char*, std::string> entries[kFixedEntries] = {
        {"FORMAT", "BINARY"},
        {"NUM_HEADER_BLOCKS", format_int(blocks)},
        {"NUM_PARAMS", format_int(params)},
        {"FILE_TYPE", "TIME_HISTORY"},
        {"DATE", date_text},
        {"OPERATION", "Q-VERN Test"},
        {"PARENT", ""},
        {"BYPASS_FILTER", "0"},
        {"DATA_TYPE", "SHORT_INTEGER"},
        {"INT_FULL_SCALE", format_int(TML_RPC_FULL_SCALE)},
        {"TIME_TYPE", "RESPONSE"},
        {"CHANNELS", format_int(n)},
        {"DELTA_T", TML_RPC_format_number(delta_t)},
        {"FRAMES", format_int(frames)},
        {"HALF_FRAMES", "0"},
        {"PTS_PER_FRAME", format_int(TML_RPC_POINTS_PER_FRAME)},
        {"PTS_PER_GROUP", format_int(TML_RPC_POINTS_PER_GROUP)},
        {"REPEATS", "1"},
        {"PART.CHAN_1", "1"},
        {"PART.NCHAN_1", format_int(n)},
        {"PARTITIONS", "1"},
    };
    for (int i = 0; i < kFixedEntries; ++i)
        put_entry(&fixed[static_cast<std::size_t>(i) * TML_RPC_ENTRY_SIZE], entries[i].first, entries[i].second);
    if (file.Write(fixed.data(), fixed.size()) != 0) return TML_ERR_FailToWriteHeaderToRpcFile;

    unsigned char channel[kChannelEntries * TML_RPC_ENTRY_SIZE];
    int k = 1;
    // Keywords are numbered by position in the list, not by channel number: a second channel
    // numbered 17 is written as MAP.CHAN_2 with the value 17.
    for (const TML_RPC_channel_info_s* c = list; c && k <= channel_count; c = c->next, ++k) {
        std::memset(channel, 0, sizeof channel);
        const std::string suffix = "_" + std::to_string(k);
        put_entry(channel + 0 * TML_RPC_ENTRY_SIZE, "MAP.CHAN" + suffix, format_int(c->channel_number));
        put_entry(channel + 1 * TML_RPC_ENTRY_SIZE, "COORDINATE.CHAN" + suffix, c->coordinate);
        put_entry(channel + 2 * TML_RPC_ENTRY_SIZE, "DESC.CHAN" + suffix, c->description);
        put_entry(channel + 3 * TML_RPC_ENTRY_SIZE, "UNITS.CHAN" + suffix, units_entry(c->units, rule));
        put_entry(channel + 4 * TML_RPC_ENTRY_SIZE, "SCALE.CHAN" + suffix, format_e(c->scale));
        put_entry(channel + 5 * TML_RPC_ENTRY_SIZE, "LOWER_LIMIT.CHAN" + suffix, format_e(-1.0));
        put_entry(channel + 6 * TML_RPC_ENTRY_SIZE, "UPPER_LIMIT.CHAN" + suffix, format_e(1.0));
        if (file.Write(channel, sizeof channel) != 0) return TML_ERR_FailToWriteHeaderToRpcFile;
    }

    // Four entries fill a block. Two channels need 35 entries and 9 blocks, so one zero entry is
    // added; one channel needs 28, which fills 7 blocks exactly and adds none.
    if (blocks * 4 > params) {
        const std::vector<unsigned char> zeros(static_cast<std::size_t>(blocks * 4 - params) * TML_RPC_ENTRY_SIZE, 0);
        if (file.Write(zeros.data(), zeros.size()) != 0) return TML_ERR_FailToWriteHeaderToRpcFile;
    }
    if (file.Tell(data_start) != 0) return TML_ERR_FailToWriteHeaderToRpcFile;
    return 0;
}

// Data is interleaved by group: the first 2048 points of each channel in list order, then the next
// 2048 of each. Every values[k] must hold point_count floats and belong to the k-th list node,
// whose scale it is divided by.
int TML_RPC_write_data(BinaryFile& file, const TML_RPC_channel_info_s* list, int channel_count, int point_count,
                       const float* const* values, std::int64_t data_start) {
    if (file.Seek(data_start) != 0) return TML_ERR_FailToWriteDataToRpcFile;
    std::vector<float> inverse;
    for (const TML_RPC_channel_info_s* c = list; c && static_cast<int>(inverse.size()) < channel_count; c = c->next)
        inverse.push_back(TML_RPC_inverse_scale(c->scale));
    const int n = static_cast<int>(inverse.size());
    // Groups go into one buffer that is written whenever it is full.
    std::unique_ptr<std::int16_t[]> piece(new std::int16_t[kGroupsPerWrite * TML_RPC_POINTS_PER_GROUP]);
    std::size_t used = 0;
    // Swapping in place is fine because the buffer is refilled from the start afterwards. An empty
    // buffer counts as success, which covers the final call when the last group has just filled
    // and emptied it.
    auto flush = [&] {
        if constexpr (std::endian::native == std::endian::big) swap_integers(piece.get(), used);
        const bool ok = used == 0 || file.Write(piece.get(), used * sizeof(std::int16_t)) == 0;
        used = 0;
        return ok;
    };
    // The counter is wider than int on purpose: with INT_MAX points the last group starts at
    // 2147481600, and the next step gives 2147483648, which an int cannot hold.
    for (long long start = 0; start < point_count; start += TML_RPC_POINTS_PER_GROUP) {
        const long long left = point_count - start;
        const int count = left < TML_RPC_POINTS_PER_GROUP ? static_cast<int>(left) : TML_RPC_POINTS_PER_GROUP;
        for (int k = 0; k < n; ++k) {
            std::int16_t* group = piece.get() + used;
            quantise_group(values[k] + start, count, inverse[static_cast<std::size_t>(k)], group);
            // The last group is filled up with zeros, which also clears integers left from an
            // earlier flush. With 3000 points the second group has 952 values and 1096 zeros.
            std::fill(group + count, group + TML_RPC_POINTS_PER_GROUP, std::int16_t{0});
            used += TML_RPC_POINTS_PER_GROUP;
            // The equality test is enough because used grows by whole groups and the buffer holds
            // a whole number of them. A flush may fall between two channels of one round; the
            // order in the file is unaffected.
            if (used == kGroupsPerWrite * TML_RPC_POINTS_PER_GROUP && !flush()) return TML_ERR_FailToWriteDataToRpcFile;
        }
    }
    return flush() ? 0 : TML_ERR_FailToWriteDataToRpcFile;
}

// Input is checked before the file is opened, so a rejected call leaves an existing file alone.
// The ordinates are converted to SI in the caller's own arrays, so the caller must not expect the
// old values afterwards.
extern "C" int TML_AFU_RPC_write_rpc_file(const char* file_name, TML_AFU_RPC_data_s* data) {
    if (!file_name || !*file_name || !data) return TML_ERR_NullValue;
    if (CFI_get_file_type(file_name) != CFI_TYPE_RPC) return TML_ERR_NotRpcFile;
    // The time step comes from the first two abscissa values.
    if (data->channel_count < 1 || data->point_count < 2) return TML_ERR_NoOrdinateValuesForRpcFile;
    if (!data->x_values || !data->y_values) return TML_ERR_NullValue;
    for (int c = 0; c < data->channel_count; ++c)
        if (!data->y_values[c]) return TML_ERR_NullValue;

    int handle = 0;
    if (int status = open_for_writing(file_name, &handle); status != 0) return status;
    TML_RPC_channel_info_s* list = nullptr;
    try {
        for (int c = 0; c < data->channel_count; ++c) {
            const int measure = data->measures ? data->measures[c] : 0;
            const int unit = data->units ? data->units[c] : 0;
            const int target = TML_RPC_ask_si_unit(measure);
            if (target != unit) TML_RPC_convert_values(unit, target, data->point_count, data->y_values[c]);
        }
        list = build_channel_list(data);
    } catch (...) {
        // No list needs freeing here: build_channel_list frees its partial list before passing the
        // exception on, and nothing after it in the block can throw.
        const int status = tml::StatusOfCurrentException({kSource, __LINE__});
        CFI_abandon_file(handle);
        return status;
    }
    const float dx = data->x_values[1] - data->x_values[0];
    return write_and_close(handle, list, data->channel_count, data->point_count, TML_RPC_snap_delta_t(dx),
                           TML_RPC_units_rule::CApi, data->y_values);
}

namespace Velk::TmlUtil::RPC {

int Writer::WriteToFile(const char* file_name, const RecordData& data) {
    if (!file_name || !*file_name) return TML_ERR_NullValue;
    // Only channels with both values and a measure index are written, and all are cut to the
    // shortest: four value vectors with three measure indexes give three channels, and lengths of
    // 1000, 980 and 990 give 980 points. One point is enough here, since the time step is supplied
    // directly.
    const std::size_t channels = std::min(data.values.size(), data.measure_indexes.size());
    if (channels == 0 || channels > static_cast<std::size_t>(INT_MAX)) return TML_ERR_NoOrdinateValuesForRpcFile;
    std::size_t points = data.values[0].size();
    for (std::size_t c = 1; c < channels; ++c) points = std::min(points, data.values[c].size());
    if (points == 0 || points > static_cast<std::size_t>(INT_MAX)) return TML_ERR_NoOrdinateValuesForRpcFile;
    const int n = static_cast<int>(channels), p = static_cast<int>(points);
    if (CFI_get_file_type(file_name) != CFI_TYPE_RPC) return TML_ERR_NotRpcFile;

    int handle = 0;
    if (int status = open_for_writing(file_name, &handle); status != 0) return status;
    TML_RPC_channel_info_s* list = nullptr;
    std::vector<const float*> values;
    try {
        list = build_channel_list(data, n, p);
        // Only pointers are collected, so data must stay unchanged until the write ends. The
        // values are written without unit conversion.
        for (int c = 0; c < n; ++c) values.push_back(data.values[static_cast<std::size_t>(c)].data());
    } catch (...) {
        const int status = tml::StatusOfCurrentException({kSource, __LINE__});
        // The list is null if building it failed, and complete if collecting the pointers did;
        // only the second case leaves nodes to free.
        TML_RPC_free_channel_list(list);
        CFI_abandon_file(handle);
        return status;
    }
    return write_and_close(handle, list, n, p, TML_RPC_snap_delta_t(data.time_step), TML_RPC_units_rule::ClassWriter,
                           values.data());
}

}  // namespace Velk::TmlUtil::RPC
