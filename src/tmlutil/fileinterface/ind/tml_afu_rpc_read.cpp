// RPC III reader.
//
// The header is read entry by entry until the first entry that is not a
// keyword entry or until as many entries as NUM_PARAMS declares (at most the
// entries of NUM_HEADER_BLOCKS blocks). Before anything is allocated for the
// data, the header's counts are checked against each other and against the
// size of the file. Channel k's values of group g begin at byte
// NUM_HEADER_BLOCKS * 512 + 2 * PTS_PER_GROUP * (g * CHANNELS + k - 1).

#include <bit>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "kestra/cfi.h"
#include "kestra/error.h"
#include "kestra/memory.h"
#include "kestra/str.h"
#include "tml_file_missing.h"
#include "tml_rpc_internal.h"
#include "tmlutil/no/ind/tml_checked_int.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/no/ind/tml_guarded.h"

using Velk::System::BinaryFile;
using Velk::System::ByteOrder;

namespace {

constexpr const char* kSource = "src/tmlutil/fileinterface/ind/tml_afu_rpc";

// The position of a keyword here is its number: TML_RPC_find_keyword returns the index, and the
// Keyword enumerators below are those same indexes. A keyword inserted in the middle shifts the
// later ones, so the enum and the count of 28 must change with the table. Keywords without an
// enumerator are recognised, but their values are not stored.
constexpr const char* kKeywords[28] = {
    "FORMAT",        "NUM_HEADER_BLOCKS", "NUM_PARAMS",       "FILE_TYPE",        "DATE",
    "OPERATION",     "BYPASS_FILTER",     "CHANNELS",         "DELTA_T",          "DESC.CHAN",
    "FRAMES",        "HALF_FRAMES",       "LOWER_LIMIT.CHAN", "MAP.CHAN",         "PARENT",
    "PART.CHAN",     "PART.NCHAN",        "PARTITIONS",       "PTS_PER_FRAME",    "PTS_PER_GROUP",
    "REPEATS",       "SCALE.CHAN",        "TIME_TYPE",        "UNITS.CHAN",       "UPPER_LIMIT.CHAN",
    "DATA_TYPE",     "INT_FULL_SCALE",    "COORDINATE.CHAN"};
enum Keyword {
    kFormat = 0, kNumHeaderBlocks = 1, kNumParams = 2, kChannels = 7, kDeltaT = 8, kDescChan = 9, kFrames = 10,
    kLowerLimitChan = 12, kMapChan = 13, kParent = 14, kPtsPerFrame = 18, kPtsPerGroup = 19, kScaleChan = 21,
    kUnitsChan = 23, kUpperLimitChan = 24, kDataType = 25, kCoordinateChan = 27,
};

// Values of the data area read per call (a megabyte: one large read rather
// than many small ones).
constexpr std::int64_t kReadChunk = 1 << 19;

// A whole number as atoi reads it, held to the int range.
int to_int(const char* text) {
    errno = 0;
    // strtoll stops at the first character that cannot continue the number and itself saturates on
    // overflow, so the two tests below cover input of every length. "12.5" gives 12, "3000000000"
    // gives INT_MAX, and a text without digits gives 0.
    long long v = std::strtoll(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// The range is tested while the value is still a double, because converting a double beyond the
// float range is undefined behaviour. "1e40" becomes infinity; a NaN passes both tests and stays a
// NaN.
float to_float(const char* text) {
    const double v = std::atof(text);
    if (v > FLT_MAX) return INFINITY;
    if (v < -FLT_MAX) return -INFINITY;
    return static_cast<float>(v);
}

// Plain range tests keep this and upper() independent of the C locale, and a byte above 127 is
// simply not a letter.
bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A value in upper case without trailing blanks, at most 31 characters.
std::string upper_value(const char* value) {
    std::string s(value, strnlen(value, 31));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    for (char& c : s) c = upper(c);
    return s;
}

// A new copy (SM_alloc) of at most `bytes` bytes of a text.
char* copy_cut(const char* text, int bytes) {
    // The extra byte holds the terminator. The block comes from SM_alloc, so its owner releases it
    // with SM_free, as TML_AFU_RPC_free_data does.
    auto* s = static_cast<char*>(SM_alloc(static_cast<std::size_t>(bytes) + 1));
    STR_copy(text, bytes + 1, s);
    return s;
}

// Drops only the per-channel part of the state. The header's counts and format stay readable until
// the next TML_RPC_clear_read_state.
void free_channel_table() {
    TML_RPC_read_state_s& st = TML_RPC_ask_read_state();
    SM_free(st.channel_table);
    st.channel_table = nullptr;
    st.pending.clear();
}

}  // namespace

// The one state shared by the header parser, the data reader and the public read function. Each
// file read overwrites it, so two reads must not overlap, and references to its fields are valid
// only for the file read last.
TML_RPC_read_state_s& TML_RPC_ask_read_state() {
    static TML_RPC_read_state_s state;
    return state;
}

void TML_RPC_clear_read_state() {
    // The table has to go first: assigning a fresh state overwrites the pointer, and the block it
    // pointed to could no longer be released.
    free_channel_table();
    TML_RPC_ask_read_state() = TML_RPC_read_state_s();
}

// Exchanges the two bytes of every 16-bit word in place, which turns "OFMRTA" back into "FORMAT".
// A second call undoes the first.
void TML_RPC_swap_entry_bytes(unsigned char* entry) {
    for (int i = 0; i < TML_RPC_ENTRY_SIZE; i += 2) {
        unsigned char t = entry[i];
        entry[i] = entry[i + 1];
        entry[i + 1] = t;
    }
}

// Splits a trailing channel number off the keyword before the lookup: "DESC.CHAN_12" gives the
// index of "DESC.CHAN" and channel 12. In "PTS_PER_FRAME" a letter follows the last underscore, so
// the name stays whole and the channel is 0. The comparison is exact, so the caller passes upper
// case; an unknown keyword gives -1.
int TML_RPC_find_keyword(const char* keyword, int* channel) {
    *channel = 0;
    char k[32];
    STR_strncpy(k, keyword ? keyword : "", sizeof k);
    char* underscore = std::strrchr(k, '_');
    if (underscore && underscore[1] >= '0' && underscore[1] <= '9') {
        *channel = to_int(underscore + 1);
        *underscore = '\0';
    }
    for (int i = 0; i < 28; ++i)
        if (std::strcmp(k, kKeywords[i]) == 0) return i;
    return -1;
}

void TML_RPC_store_keyword_value(int keyword, int channel, const char* value) {
    TML_RPC_read_state_s& st = TML_RPC_ask_read_state();
    switch (keyword) {
        case kFormat: {
            const std::string v = upper_value(value);
            // Overrides the format that TML_RPC_read_header_entries assumed from the first two
            // bytes. A text that matches none of these becomes TML_RPC_FORMAT_OTHER, which
            // TML_RPC_read_header rejects later.
            st.format = v == "ASCII"                    ? TML_RPC_FORMAT_ASCII
                        : v == "BINARY"                 ? TML_RPC_FORMAT_BINARY
                        : v == "BINARY_IEEE_LITTLE_END" ? TML_RPC_FORMAT_LITTLE_END
                        : v == "BINARY_IEEE_BIG_END"    ? TML_RPC_FORMAT_BIG_END
                                                        : TML_RPC_FORMAT_OTHER;
            return;
        }
        case kDataType:
            st.data_type = upper_value(value) == "SHORT_INTEGER" ? TML_RPC_DATA_SHORT_INTEGER : TML_RPC_DATA_OTHER;
            return;
        case kNumHeaderBlocks:
            st.num_header_blocks = to_int(value);
            st.has_num_header_blocks = true;
            return;
        case kNumParams:
            st.num_params = to_int(value);
            st.has_num_params = true;
            return;
        case kFrames: st.frames = to_int(value); return;
        case kPtsPerFrame: st.points_per_frame = to_int(value); return;
        case kPtsPerGroup: st.points_per_group = to_int(value); return;
        case kChannels:
            // A new channel count discards the channel entries before it.
            st.channels = to_int(value);
            // The flag tells an absent CHANNELS entry from a count of 0. Clearing the pending
            // entries also keeps every stored channel number within 1 to the current count, which
            // the copy into the channel table depends on.
            st.has_channels = true;
            st.pending.clear();
            return;
        case kDeltaT: st.delta_t = TML_RPC_snap_delta_t(std::atof(value)); return;
        case kParent: STR_strncpy(st.parent, value, sizeof st.parent); return;
        default: break;
    }
    const bool per_channel = keyword == kScaleChan || keyword == kUpperLimitChan || keyword == kLowerLimitChan ||
                             keyword == kMapChan || keyword == kCoordinateChan || keyword == kUnitsChan ||
                             keyword == kDescChan;
    // Entries for a channel are ignored until CHANNELS has been read, and so are numbers outside 1
    // to that count. With CHANNELS 4, "SCALE.CHAN_5" has no effect.
    if (!per_channel || !st.has_channels || channel < 1 || channel > st.channels) return;
    // The first entry for a channel creates its record and later ones fill in further fields; a
    // repeated keyword replaces the earlier value. Only channels that are mentioned take up space,
    // so a large CHANNELS value costs nothing before it has been checked against the file size.
    TML_RPC_read_channel_s& ch = st.pending[channel];
    switch (keyword) {
        case kScaleChan: ch.scale = to_float(value); break;
        case kUpperLimitChan: ch.upper_limit = to_float(value); break;
        case kLowerLimitChan: ch.lower_limit = to_float(value); break;
        case kMapChan: ch.map_number = to_int(value); break;
        case kCoordinateChan: STR_strncpy(ch.coordinate, value, sizeof ch.coordinate); break;
        case kUnitsChan: STR_strncpy(ch.units, value, sizeof ch.units); break;
        case kDescChan: STR_strncpy(ch.description, value, sizeof ch.description); break;
        default: break;
    }
}

// Returns false for an entry that does not look like a keyword, which ends the header. A keyword
// that is well formed but unknown is skipped and returns true, so the entries after it are still
// read.
bool TML_RPC_parse_header_entry(const unsigned char* entry) {
    const auto* text = reinterpret_cast<const char*>(entry);
    const std::size_t length = strnlen(text, TML_RPC_ENTRY_SIZE);
    // The entry must hold a terminator no later than the byte right after the keyword field, and
    // start with two letters. This also bounds the copy loop below, so the keyword and its
    // terminator fit the local array.
    if (length > TML_RPC_KEYWORD_SIZE || length < 2 || !is_letter(entry[0]) || !is_letter(entry[1])) return false;
    char keyword[TML_RPC_KEYWORD_SIZE + 1];
    std::size_t n = 0;
    while (n < length && text[n] != ' ' && text[n] != '\t') {
        keyword[n] = upper(text[n]);
        ++n;
    }
    keyword[n] = '\0';
    char value[TML_RPC_VALUE_SIZE];
    // The value field may be filled to its last byte without a terminator, so the length is
    // bounded and one byte is kept for the terminator added below.
    const std::size_t value_length = strnlen(text + TML_RPC_KEYWORD_SIZE, TML_RPC_VALUE_SIZE - 1);
    std::memcpy(value, text + TML_RPC_KEYWORD_SIZE, value_length);
    value[value_length] = '\0';

    int channel = 0;
    const int k = TML_RPC_find_keyword(keyword, &channel);
    if (k >= 0) TML_RPC_store_keyword_value(k, channel, value);
    return true;
}

// Expects a cleared state and a stream at the start of the file. It leaves the stream behind the
// last entry read, including one that was rejected as not being a keyword.
int TML_RPC_read_header_entries(BinaryFile& file) {
    TML_RPC_read_state_s& st = TML_RPC_ask_read_state();
    st.header_swapped = st.data_swapped = false;
    // The first entry: its first two bytes tell the byte order of the
    // header's words (read as they are, the rest of the entry after them,
    // without going back to the start).
    unsigned char entry[TML_RPC_ENTRY_SIZE];
    const unsigned char* first = entry;
    if (file.Read(entry, 2) != 0) return TML_ERR_FailToReadHeaderFromRpcFile;
    const char a = upper(static_cast<char>(first[0])), b = upper(static_cast<char>(first[1]));
    if (a == 'O' && b == 'F') {
        st.header_swapped = true;
        // Only a provisional format: the same entry is parsed in the loop below, and its value
        // then replaces this one.
        st.format = TML_RPC_FORMAT_BINARY;
    } else if (a == 'F' && b == 'O') {
        st.format = TML_RPC_FORMAT_BINARY;
    } else {
        return TML_ERR_InvalidFormatForRpcFile;
    }

    for (long long entries = 0;; ++entries) {
        // As many entries as the header declares, within its blocks; before
        // either is known, seven for each channel and three more.
        long long limit;
        // The limit is worked out anew for each entry, because the entries just parsed may have
        // supplied the counts. With NUM_PARAMS 10 and NUM_HEADER_BLOCKS 2 it is 8, since a block
        // holds four entries. The first entry counts too.
        if (st.has_num_params) {
            limit = st.num_params;
            if (st.has_num_header_blocks) limit = std::min<long long>(limit, 4LL * st.num_header_blocks);
        } else if (st.has_num_header_blocks) {
            limit = 4LL * st.num_header_blocks;
        } else {
            limit = 7LL * ((st.has_channels ? static_cast<long long>(st.channels) : 1) + 3);
        }
        if (entries >= limit) break;
        // The first entry's opening two bytes are already in the buffer in file order, so only the
        // rest is read. The swap then covers the whole entry, those two bytes included.
        const std::size_t have = entries == 0 ? 2 : 0;
        if (file.Read(entry + have, sizeof entry - have) != 0) return TML_ERR_FailToReadHeaderFromRpcFile;
        if (st.header_swapped) TML_RPC_swap_entry_bytes(entry);
        if (!TML_RPC_parse_header_entry(entry)) break;
    }
    // The order of the data follows from the FORMAT value alone, whatever order the header words
    // had. It is set after the loop because the FORMAT entry is parsed inside it.
    st.data_swapped = st.format == TML_RPC_FORMAT_BIG_END;
    return 0;
}

// Resets the shared state, parses the header and, if there is data, builds the channel table that
// TML_RPC_read_channels_data needs. A return of 0 does not promise a table: a header with no
// channels or no points also succeeds, without one.
int TML_RPC_read_header(BinaryFile& file) {
    TML_RPC_clear_read_state();
    TML_RPC_read_state_s& st = TML_RPC_ask_read_state();
    // The size before anything is read: asking it later would drop the
    // stream's buffer.
    std::int64_t size = 0;
    const int size_status = file.Size(&size);
    if (int status = TML_RPC_read_header_entries(file); status != 0) return status;

    // Only binary 16-bit integers are read.
    if (st.format == TML_RPC_FORMAT_ASCII || st.format == TML_RPC_FORMAT_OTHER ||
        st.data_type != TML_RPC_DATA_SHORT_INTEGER)
        return TML_ERR_InvalidFormatForRpcFile;

    if (!st.has_channels || st.channels == 0) return 0;
    if (st.channels < 0 || st.frames < 0 || st.points_per_frame < 0) return TML_ERR_InvalidHeaderForRpcFile;
    // Both factors are non-negative ints here, so the 64-bit product cannot overflow. The limit
    // below lets callers hold the point count in an int.
    const long long points = static_cast<long long>(st.frames) * st.points_per_frame;
    if (points > INT_MAX) return TML_ERR_InvalidHeaderForRpcFile;
    if (points == 0) return 0;
    // These two matter only when there are values to locate, so they are tested after the empty
    // cases. The points per group is also the divisor below and must not be zero.
    if (st.num_header_blocks < 1 || st.points_per_group < 1) return TML_ERR_InvalidHeaderForRpcFile;

    // Every channel's values must lie in the file: the last one ends in the
    // last group of the last channel.
    if (size_status != 0) return TML_ERR_FailToReadDataFromRpcFile;
    // Header counts can make the end larger than any file: an overflow means
    // the values cannot all be in the file.
    const std::int64_t group = st.points_per_group;
    // Rounds up to whole groups. 2500 points in groups of 1024 make 3 groups, with 452 points in
    // the last.
    const std::int64_t groups = (points + group - 1) / group;
    const std::int64_t in_last_group = points - (groups - 1) * group;
    std::int64_t groups_before = 0, value_bytes = 0, end = 0;
    // Continuing with 2 channels and 2 header blocks: 2 * 2 + 1 = 5 full channel groups lie before
    // the last one, which is 5 * 2048 = 10240 bytes. The last group adds 904 and the header 1024,
    // so the values end at byte 12168. Padding after the last channel's final point is not
    // required to be in the file.
    const bool fits = tml::CheckedMul(groups - 1, st.channels, &groups_before) &&
                      tml::CheckedAdd(groups_before, st.channels - 1, &groups_before) &&
                      tml::CheckedMul(groups_before, 2 * group, &value_bytes) &&
                      tml::CheckedAdd(value_bytes, 2 * in_last_group, &value_bytes) &&
                      tml::CheckedAdd(std::int64_t{st.num_header_blocks} * TML_RPC_BLOCK_SIZE, value_bytes, &end);
    if (!fits || end > size) return TML_ERR_FailToReadDataFromRpcFile;

    const auto n = static_cast<std::size_t>(st.channels);
    st.channel_table = static_cast<TML_RPC_read_channel_s*>(SM_alloc(n * sizeof(TML_RPC_read_channel_s)));
    // Channel numbers in the header start at 1, table indexes at 0.
    for (const auto& [k, ch] : st.pending) st.channel_table[k - 1] = ch;
    st.pending.clear();
    return 0;
}

namespace {

// n values of the file's data area to floats: each integer times the
// channel's scale, in single precision.
void scale_integers(const std::int16_t* in, std::int64_t n, float scale, bool swap, float* out) {
    if (swap) {
        for (std::int64_t i = 0; i < n; ++i) {
            // The bytes are exchanged as unsigned so that a negative value does not drag sign bits
            // along in the shift. The cast to 16 bits drops what the left shift pushed above them:
            // 0xFEFF becomes 0xFFFE, which is -2.
            const auto u = static_cast<std::uint16_t>(in[i]);
            const auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>((u >> 8) | (u << 8)));
            out[i] = static_cast<float>(v) * scale;
        }
    } else {
        for (std::int64_t i = 0; i < n; ++i) out[i] = static_cast<float>(in[i]) * scale;
    }
}

}  // namespace

// Needs the state left by a successful TML_RPC_read_header and the same point count that header
// check used, since the file bounds are not tested again. Each of the channel pointers in values
// must lead to room for point_count floats; they are tested for null before anything is read.
int TML_RPC_read_channels_data(BinaryFile& file, int point_count, float* const* values) {
    const TML_RPC_read_state_s& st = TML_RPC_ask_read_state();
    const std::int64_t n = st.channels, group = st.points_per_group, p = point_count;
    if (n < 1 || !st.channel_table || p < 1 || group < 1 || !values) return TML_ERR_FailToReadDataFromRpcFile;
    for (std::int64_t c = 0; c < n; ++c)
        if (!values[c]) return TML_ERR_FailToReadDataFromRpcFile;
    // The data area up to the last value of the last channel, which the
    // header check found inside the file: groups of all channels in turn.
    const std::int64_t groups = (p + group - 1) / group;
    const std::int64_t in_last_group = p - (groups - 1) * group;
    const std::int64_t row = n * group;
    // Counts values, not bytes. With 2500 points, groups of 1024 and 2 channels it is 2 * 2048 +
    // 1024 + 452 = 5572, or 11144 bytes, the same extent the header check arrived at.
    const std::int64_t total = (groups - 1) * row + (n - 1) * group + in_last_group;
    // True when the file's order differs from the machine's, so the same test serves little-endian
    // and big-endian hosts.
    const bool swap = (st.data_swapped ? ByteOrder::Big : ByteOrder::Little) !=
                      (std::endian::native == std::endian::little ? ByteOrder::Little : ByteOrder::Big);

    // The data area often begins where the header entries ended: no seek
    // then (a stream seeks with a system call even to where it stands).
    const std::int64_t data_start = static_cast<std::int64_t>(st.num_header_blocks) * TML_RPC_BLOCK_SIZE;
    std::int64_t now = -1;
    if ((file.Tell(&now) != 0 || now != data_start) && file.Seek(data_start) != 0)
        return TML_ERR_FailToReadDataFromRpcFile;
    const std::int64_t capacity = std::min<std::int64_t>(total, kReadChunk);
    std::unique_ptr<std::int16_t[]> buffer(new std::int16_t[static_cast<std::size_t>(capacity)]);
    for (std::int64_t done = 0; done < total;) {
        const std::int64_t m = std::min(capacity, total - done);
        if (file.Read(buffer.get(), 2 * static_cast<std::size_t>(m)) != 0) return TML_ERR_FailToReadDataFromRpcFile;
        // The piece holds runs of one channel's group; the last group of a
        // channel may run past the last point.
        for (std::int64_t k = 0; k < m;) {
            const std::int64_t at = done + k;
            const std::int64_t in_row = at % row;
            const std::int64_t c = in_row / group, i = in_row % group;
            // A run ends with the channel's group or with the buffer, whichever comes first; a
            // group cut by the buffer's end resumes in the next piece, because positions are
            // computed from the start of the data area. With groups of 1024 and 2 channels, value
            // 1500 is channel index 1, point 476, and up to 548 values follow in its run.
            const std::int64_t run = std::min(group - i, m - k);
            const std::int64_t point = (at / row) * group + i;
            // Padding in a last group is stepped over: with 2500 points the run starting at point
            // 2048 is cut to 452 values. A run that begins inside the padding, after a buffer
            // boundary, is skipped entirely.
            if (point < p)
                scale_integers(buffer.get() + k, std::min(run, p - point), st.channel_table[c].scale, swap,
                               values[c] + point);
            k += run;
        }
        done += m;
    }
    return 0;
}

extern "C" {

// Overwrites the pointers without releasing them, so a structure that still owns arrays goes
// through TML_AFU_RPC_free_data instead.
void TML_AFU_RPC_init_data(TML_AFU_RPC_data_s* data) {
    if (data) std::memset(data, 0, sizeof *data);
}

void TML_AFU_RPC_free_data(TML_AFU_RPC_data_s* data) {
    if (!data) return;
    // Each outer array is tested by itself, so a structure that was only partly built can be
    // released. The texts and values of each channel go before the arrays that point to them.
    for (int c = 0; c < data->channel_count; ++c) {
        if (data->units_texts) SM_free(data->units_texts[c]);
        if (data->directions) SM_free(data->directions[c]);
        if (data->descriptions) SM_free(data->descriptions[c]);
        if (data->y_values) SM_free(data->y_values[c]);
    }
    SM_free(data->measures);
    SM_free(data->units);
    SM_free(data->node_ids);
    SM_free(data->units_texts);
    SM_free(data->directions);
    SM_free(data->descriptions);
    SM_free(data->x_values);
    SM_free(data->y_values);
    SM_free(data->map_numbers);
    // Zeroes the pointers and counts, so a second call finds no channels and no old pointers.
    TML_AFU_RPC_init_data(data);
}

int TML_AFU_RPC_read_rpc_file(const char* file_name, TML_AFU_RPC_data_s* data) {
    if (!file_name || !*file_name || !data) return TML_ERR_NullValue;
    if (CFI_get_file_type(file_name) != CFI_TYPE_RPC)
        return TML_FILE_missing_or(file_name, TML_ERR_RpcFileNotExist, TML_ERR_NotRpcFile);
    int handle = 0;
    if (CFI_open_file(file_name, CFI_ACCESS_READ, CFI_TYPE_RPC, 1, &handle) != 0)
        return TML_FILE_missing_or(file_name, TML_ERR_RpcFileNotExist, TML_ERR_FailToOpenRpcFile);
    // Done only once the file is open: the error returns above leave data as the caller passed it.
    // Arrays from an earlier read are not released here, so the caller frees them beforehand.
    TML_AFU_RPC_init_data(data);

    int status = 0;
    BinaryFile file;
    try {
        if (file.Attach(handle) != 0) status = TML_ERR_FailToReadHeaderFromRpcFile;
        if (status == 0) status = TML_RPC_read_header(file);
        const TML_RPC_read_state_s& st = TML_RPC_ask_read_state();
        const int n = st.has_channels ? st.channels : 0;
        const long long points = static_cast<long long>(st.frames) * st.points_per_frame;
        // A file without channels or points is not an error; data then stays zeroed and the status
        // is 0.
        if (status == 0 && n >= 1 && points >= 1) {
            const int p = static_cast<int>(points);
            const auto un = static_cast<std::size_t>(n);
            data->measures = static_cast<int*>(SM_alloc(un * sizeof(int)));
            data->units = static_cast<int*>(SM_alloc(un * sizeof(int)));
            data->node_ids = static_cast<int*>(SM_alloc(un * sizeof(int)));
            data->units_texts = static_cast<char**>(SM_alloc(un * sizeof(char*)));
            data->directions = static_cast<char**>(SM_alloc(un * sizeof(char*)));
            data->descriptions = static_cast<char**>(SM_alloc(un * sizeof(char*)));
            data->y_values = static_cast<float**>(SM_alloc(un * sizeof(float*)));
            data->x_values = static_cast<float*>(SM_alloc(static_cast<std::size_t>(p) * sizeof(float)));
            data->channel_count = n;
            data->point_count = p;
            STR_copy(st.parent, TML_AFU_RPC_DESCRIPTION_SIZE, data->default_description);
            const double dt = st.delta_t;
            float* x = data->x_values;
            // Each time is computed from the index rather than by adding up steps, so rounding
            // errors do not accumulate over a long record.
            for (int i = 0; i < p; ++i) x[i] = static_cast<float>(i * dt);

            // The unit each channel's values have in the file, kept apart from data->units, the
            // unit they are delivered in. The conversion has to wait until all values have been
            // read.
            std::vector<int> file_units(un);
            for (int c = 0; c < n; ++c) {
                const TML_RPC_read_channel_s& ch = st.channel_table[c];
                char coordinate[sizeof ch.coordinate];
                STR_strncpy(coordinate, ch.coordinate, sizeof coordinate);
                char* rest = coordinate;
                errno = 0;
                const long node = std::strtol(coordinate, &rest, 0);
                // A coordinate such as "105+Z" gives node 105 and direction "+Z". Without a
                // positive number that fits an int, the node is the channel's index from 0 and the
                // direction is empty.
                if (node > 0 && node <= INT_MAX && errno == 0) {
                    data->node_ids[c] = static_cast<int>(node);
                    data->directions[c] = copy_cut(rest, 4);
                } else {
                    data->node_ids[c] = c;
                    data->directions[c] = copy_cut("", 4);
                }
                data->descriptions[c] = copy_cut(ch.description, 80);
                TML_RPC_map_channel_unit(ch.units, &data->measures[c], &data->units[c], &file_units[c]);
                data->units_texts[c] = copy_cut(ch.units, 20);
                data->y_values[c] = static_cast<float*>(SM_alloc(static_cast<std::size_t>(p) * sizeof(float)));
            }
            // Every channel's values in one pass over the data area.
            status = TML_RPC_read_channels_data(file, p, data->y_values);
            // Skipped when the read failed. The arrays then remain in data, because only the
            // exception path below releases them.
            for (int c = 0; c < n && status == 0; ++c)
                if (file_units[c] != data->units[c])
                    TML_RPC_convert_values(file_units[c], data->units[c], p, data->y_values[c]);
        }
    } catch (...) {
        // Turns the exception into a status code here, so that none leaves this C-linkage
        // function. Control then continues with the same closing steps as a normal return.
        status = tml::StatusOfCurrentException({kSource, __LINE__});
        TML_AFU_RPC_free_data(data);
    }
    file.Close();
    free_channel_table();
    const int close_status = CFI_close_file(handle, 0);
    // A failure to close is reported only if nothing failed earlier, so the first error is the one
    // the caller sees.
    if (status == 0 && close_status != 0) status = TML_ERR_FailToCloseRpcFile;
    return status;
}

}  // extern "C"
