// The DAC file object: header, samples, statistics and extra details.
//
// Header offsets (bytes):
//   0 f32 point count            4 f32 sample rate       8 f32 first abscissa
//  12 f32 1 / sample rate       16 f32 mean             20 f32 standard deviation
//  32 f32 maximum               36 f32 minimum          64 f32 extra-detail blocks
//  68 f32 RMS                  112 u32 index of the maximum, 116 of the minimum,
// 120 u32 of the largest magnitude, 124 u32 point count
// 128 u16 1   130 u16 3   134 i16 -2   136 ordinate long name 17-28
// 148 i16 -2  150 abscissa long name 17-28   176 u16 0   180 u16 statistics flag
// 190 u16 2 (the u32 words hold the counts; 0 means the floats do)
// 356 ordinate short name   380 abscissa short name
// 432 ordinate long name 1-16   448 abscissa long name 1-16
// 500, 504, 508 f32 the three indexes as floats

#include "tml_dac_file.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "kestra/cpp_memory.h"
#include "kestra/memory.h"
#include "kestra/str.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/no/ind/tml_code_table.h"

using Velk::System::BinaryFile;
using Velk::System::ByteOrder;

namespace {

// The header offsets run up to byte 511 and the value slots up to four times 128 bytes, so a block
// has to hold at least 512 bytes. The worked numbers below take a block of 512.
constexpr int kBlock = DacFile::kBlockSize;
// Samples are 4-byte floats, so a 512-byte block holds 128 of them.
constexpr int kSamplesPerBlock = kBlock / 4;
// From this many samples in one write, the disk is set to work at once.
constexpr int kWriteBackSamples = 1 << 16;
// One index block has 48 entries of 10 bytes (four key words and one number word), which leaves
// the words from 240 on for other uses.
constexpr int kPairsPerGroup = 48;
// One index block and the 12 value blocks that 48 pairs need at four pairs a block. Reader and
// writer both step by this number, so it has to change together with kPairsPerGroup.
constexpr int kBlocksPerGroup = 13;
// Four words of two characters, the key width that the pack and unpack calls for extra details
// use.
constexpr int kKeyChars = 8;
// Sixty words of two characters. With the four key words they fill one 64-word slot of a value
// block.
constexpr int kValueChars = 120;

// Header offsets.
constexpr int kOffCountF = 0, kOffRate = 4, kOffStartX = 8, kOffStep = 12, kOffMean = 16, kOffDeviation = 20,
              kOffMaximum = 32, kOffMinimum = 36, kOffDetailBlocks = 64, kOffRms = 68, kOffMaxIndex = 112,
              kOffMinIndex = 116, kOffMagIndex = 120, kOffCount = 124, kOffOne = 128, kOffKind = 130,
              kOffMinus2a = 134, kOffOrdLong2 = 136, kOffMinus2b = 148, kOffAbsLong2 = 150, kOffZero = 176,
              kOffStatFlag = 180, kOffCountForm = 190, kOffOrdShort = 356, kOffAbsShort = 380,
              kOffOrdLong1 = 432, kOffAbsLong1 = 448, kOffMaxIndexF = 500, kOffMinIndexF = 504,
              kOffMagIndexF = 508;
// Counts of 2-byte words: a short name has 24 characters, a long name 28. The header has no single
// gap for the long name, so its first 16 characters and its last 12 lie apart, and kLong1Words +
// kLong2Words must stay equal to kLongWords.
constexpr int kShortWords = 12, kLongWords = 14, kLong1Words = 8, kLong2Words = 6;

// Values of the word at 130 that files carry: those of this library's
// writers (3) and of other tools (0, 1, 12, 101).
bool known_kind(unsigned v) { return v == 0 || v == 1 || v == 3 || v == 12 || v == 101; }

// A double as a float, saturating to an infinity beyond the float range.
float to_float(double v) {
    // Converting a double beyond the float range is undefined in C++, so such values are caught
    // before the cast. A NaN fails both comparisons and stays a NaN.
    if (v > FLT_MAX) return INFINITY;
    if (v < -FLT_MAX) return -INFINITY;
    return static_cast<float>(v);
}

// (value + 0.5) truncated toward zero, when that is an int.
bool round_to_int(double value, int* out) {
    // 2.7 becomes 3.2 and then 3. Truncation goes toward zero, so -2.7 becomes -2.2 and then -2.
    double r = std::trunc(value + 0.5);
    // The negated test also refuses a NaN, for which both comparisons are false. The range has to
    // be tested before the cast, which is undefined for values that no int can hold.
    if (!(r >= static_cast<double>(INT_MIN) && r <= static_cast<double>(INT_MAX))) return false;
    *out = static_cast<int>(r);
    return true;
}

// A u32 word as an int, when it is one.
bool u32_to_int(std::uint32_t v, int* out) {
    if (v > static_cast<std::uint32_t>(INT_MAX)) return false;
    *out = static_cast<int>(v);
    return true;
}

// A null text clears the name. The unpack calls in ReadHeader write up to 28 characters and a
// terminator into the same buffers, so kNameSize must be at least 29.
void copy_name(char* dest, const char* text) { STR_strncpy(dest, text ? text : "", DacFile::kNameSize); }

// `searched` is matched against a lower-cased name, so it has to be lower case itself. It is null
// in the row that serves as the fallback, and that row must stay out of kSearchOrder.
struct MeasureRow {
    const char* short_name;
    const char* long_name;
    const char* searched;
    int measure;
    int unit;
};

// The position of a row is the index that the TML_DAC_ask functions take and return, so reordering
// rows changes results for callers and also requires new numbers in kSearchOrder. Row 0 stands for
// everything not recognised.
constexpr MeasureRow kRows[TML_DAC_MEASURE_COUNT] = {
    {"General", "General", nullptr, 0, 0},
    {"Time", "Time (seconds)", "time", 4, 11},
    {"Displacement", "Displacement (m)", "displacement", 1, 1},
    {"Velocity", "Velocity (m/s)", "velocity", 7, 20},
    {"Acceleration", "Acceleration (m/s^2)", "acceleration", 8, 24},
    {"Angular displ", "Angular displ (radian)", "angular displ", 9, 29},
    {"Angular veloc", "Angular veloc (radian/s)", "angular veloc", 10, 31},
    {"Angular accel", "Angular accel (radian/s^2)", "angular accel", 11, 33},
    {"Reaction force", "Reaction force (N)", "force", 2, 5},
    {"Moment", "Moment (N-m)", "moment", 12, 37},
    {"Torque", "Torque (N-m)", "torque", 20, 58},
    {"Stress", "Stress (N/m^2)", "stress", 14, 49},
    {"Strain", "Strain", "strain", 15, 51},
    {"Pressure", "Pressure (N/m^2)", "pressure", 13, 42},
};

// The angular rows come before the linear ones, whose searched texts an
// angular name may contain ("angular displacement").
constexpr int kSearchOrder[] = {1, 5, 6, 7, 2, 3, 4, 8, 9, 10, 11, 12, 13};

}  // namespace

// ---- text fields ---------------------------------------------------------------------

void TML_DAC_pack_text_words(unsigned char* words, int word_count, const char* text) {
    // The field gets no terminator: it is filled up with blanks, and a longer text is cut at 2 *
    // word_count characters. With four words, "TEMP" is stored as TEMP and four blanks. Characters
    // are copied byte by byte, so the byte order of the file does not matter here.
    if (!words || word_count <= 0) return;
    const int n = 2 * word_count;
    bool ended = text == nullptr;
    for (int i = 0; i < n; ++i) {
        // Once the terminator is met the flag stays set, so nothing behind the end of `text` is
        // read.
        if (!ended && text[i] == '\0') ended = true;
        words[i] = ended ? ' ' : static_cast<unsigned char>(text[i]);
    }
}

// Reads a field up to its first zero byte or its full width, drops trailing blanks and returns the
// length left. `text` needs 2 * word_count + 1 bytes. A field of blanks or zeros gives 0, which
// ReadExtraDetails takes as the sign of an unused entry.
int TML_DAC_unpack_text_words(const unsigned char* words, int word_count, char* text) {
    if (!text) return 0;
    text[0] = '\0';
    if (!words || word_count <= 0) return 0;
    const int n = 2 * word_count;
    int end = 0;
    while (end < n && words[end] != 0) ++end;
    int length = end;
    while (length > 0 && words[length - 1] == ' ') --length;
    std::memcpy(text, words, static_cast<std::size_t>(length));
    text[length] = '\0';
    return length;
}

// ---- statistics -----------------------------------------------------------------------

void DacStatistics::Reset() { *this = DacStatistics(); }

namespace {

// Samples read as their bits.
typedef std::int32_t __attribute__((may_alias)) sample_bits;

// An integer that orders as a float's value does (-0 just below +0) from its
// bits; the mapping is its own inverse.
inline std::int32_t order_key(std::int32_t bits) { return bits ^ ((bits >> 31) & 0x7FFFFFFF); }

// Applying order_key a second time restores the bits, so a key found by extreme_keys turns back
// into its float without a search. The copy through memcpy avoids reading an integer as a float
// through a pointer.
inline float key_value(std::int32_t key) {
    const std::int32_t b = order_key(key);
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// The highest and lowest keys of n samples; INT32_MIN and INT32_MAX when all
// are NaNs. The loop has no branches so that it vectorises: a NaN's key is
// the lowest (highest) integer, which no number has.
__attribute__((target_clones("avx2", "default"))) void extreme_keys(const float* samples, int n,
                                                                   std::int32_t* highest, std::int32_t* lowest) {
    // The may_alias type is what permits reading float storage as integers; with a plain int32_t
    // pointer the compiler could assume that the two never overlap.
    const auto* bits = reinterpret_cast<const sample_bits*>(samples);
    std::int32_t high = INT32_MIN, low = INT32_MAX;
    for (int i = 0; i < n; ++i) {
        const std::int32_t b = bits[i];
        const std::int32_t key = order_key(b);
        // An infinity has exactly the magnitude bits 0x7F800000 and gives 0, so it counts as a
        // number. A NaN has more, the difference is negative, and the shift spreads its sign over
        // the whole word.
        const std::int32_t nan = (0x7F800000 - (b & 0x7FFFFFFF)) >> 31;  // all ones for a NaN
        // A NaN is replaced by the neutral value of each search, the lowest integer for the
        // maximum and the highest for the minimum, so it can win neither.
        const std::int32_t h = (key & ~nan) | (INT32_MIN & nan), l = (key & ~nan) | (INT32_MAX & nan);
        high = h > high ? h : high;
        low = l < low ? l : low;
    }
    *highest = high;
    *lowest = low;
}

// The position of the first sample equal to `value` (one is).
int first_equal(const float* samples, int n, float value) {
    // The comparison is by value, so a search for +0 also stops at an earlier -0. The loop relies
    // on a match being present: without one it would return n, which is no valid position.
    int i = 0;
    while (i < n && !(samples[i] == value)) ++i;
    return i;
}

}  // namespace

// Takes the next n samples of a sequence and carries sums, extremes and count on from the calls
// before. Splitting the samples differently between calls gives the same result, as long as their
// order is kept.
void DacStatistics::Add(const float* samples, int n) {
    if (!samples || n <= 0) return;
    // The sums go sample after sample: the rounding of every step is part
    // of the result.
    double s = sum, q = sum_of_squares;
    for (int i = 0; i < n; ++i) {
        // Each sample is widened before it is squared, so the square of a large float does not
        // overflow. A NaN sample turns both sums into NaN for good, although it never becomes an
        // extreme.
        const double v = samples[i];
        s += v;
        q += v * v;
    }
    sum = s;
    sum_of_squares = q;
    // Sample by sample, a sample above the largest so far takes its place:
    // the largest is the first sample equal to the largest value, NaNs never
    // count. The largest value comes from an integer maximum, its first
    // sample from one more search (and likewise the smallest).
    std::int32_t high = INT32_MIN, low = INT32_MAX;
    extreme_keys(samples, n, &high, &low);
    const float largest = key_value(high), smallest = key_value(low);
    // The strict comparison keeps the earlier position when a later call brings an equal value.
    // The first test skips a batch made up of NaNs only, whose key belongs to no number.
    if (high != INT32_MIN && largest > maximum) {
        const int i = first_equal(samples, n, largest);
        maximum = samples[i];
        // Positions count from 1 over the whole sequence. `count` still holds the samples of the
        // earlier calls here: with 100 of them, index 4 of this batch is position 105.
        maximum_position = count + static_cast<unsigned int>(i) + 1;
    }
    if (low != INT32_MAX && smallest < minimum) {
        const int i = first_equal(samples, n, smallest);
        minimum = samples[i];
        minimum_position = count + static_cast<unsigned int>(i) + 1;
    }
    // This has to come last, since both positions above are derived from the old count.
    count += static_cast<unsigned int>(n);
}

// Derives the results from the running sums without changing them, so it may be called between two
// Add calls. All nine output pointers are written and must not be null.
void DacStatistics::Compute(unsigned int* n_out, double* max_out, double* min_out, double* mean_out,
                            double* deviation_out, double* rms_out, unsigned int* max_index,
                            unsigned int* min_index, unsigned int* magnitude_index) const {
    // Without samples the divisions below would be by zero, so every result is set to 0, including
    // the positions, which otherwise start at 1.
    if (count == 0) {
        *n_out = 0;
        *max_out = *min_out = *mean_out = *deviation_out = *rms_out = 0.0;
        *max_index = *min_index = *magnitude_index = 0;
        return;
    }
    const double n = count;
    const double mean = sum / n;
    // This is the variance over n; the factor n / (n - 1) below turns it into the sample variance.
    // For 1, 2, 3 the mean is 2, t is 14/3 - 4 = 0.667, and 1.5 * t gives a deviation of 1.
    // Rounding can leave t slightly below zero for constant samples, and the test for t > 0 then
    // yields 0 instead of a NaN.
    const double t = sum_of_squares / n - mean * mean;
    *n_out = count;
    *mean_out = mean;
    *deviation_out = t > 0 && count > 1 ? std::sqrt(n / (n - 1) * t) : 0.0;
    const double q = sum_of_squares / n;
    *rms_out = q > 0 ? std::sqrt(q) : 0.0;
    *max_out = maximum;
    *min_out = minimum;
    *max_index = maximum_position;
    *min_index = minimum_position;
    // The sample of largest magnitude is one of the two extremes, so no third search is needed. On
    // a tie the earlier one wins: a maximum of 5 at position 10 and a minimum of -5 at position 4
    // give 4.
    const float a = std::fabs(maximum), b = std::fabs(minimum);
    if (a > b)
        *magnitude_index = maximum_position;
    else if (b > a)
        *magnitude_index = minimum_position;
    else
        *magnitude_index = maximum_position < minimum_position ? maximum_position : minimum_position;
}

// ---- the file object ----------------------------------------------------------------------

DacFile::DacFile() { ResetHeader(); }

// Frees the detail pairs but finishes no file: padding, statistics and header are written by Close
// alone.
DacFile::~DacFile() { ClearExtraDetails(); }

// Brings the header block and the members that mirror it back to the state of a new file. The
// extra details and the running statistics are not touched.
void DacFile::ResetHeader() {
    std::memset(header_, 0, sizeof header_);
    abscissa_short_[0] = ordinate_short_[0] = abscissa_long_[0] = ordinate_long_[0] = '\0';
    point_count_ = 0;
    maximum_index_ = minimum_index_ = magnitude_index_ = 0;
    // The byte order has to be set before the two stores below, because PutF32 encodes with it.
    order_ = ByteOrder::Little;
    // Rate and step are kept as a reciprocal pair, as SetSampleRate does; the zeros left by memset
    // would not be one.
    PutF32(kOffRate, 1.0f);
    PutF32(kOffStep, 1.0f);
}

// header_ keeps the bytes as they stand in the file, and these accessors convert with order_ on
// every access. ReadHeader must therefore settle order_ before it calls any of them.
std::uint16_t DacFile::HeaderU16(int offset) const { return BinaryFile::LoadU16(header_ + offset, order_); }
std::uint32_t DacFile::HeaderU32(int offset) const { return BinaryFile::LoadU32(header_ + offset, order_); }
float DacFile::HeaderF32(int offset) const { return BinaryFile::LoadF32(header_ + offset, order_); }
void DacFile::PutU16(int offset, std::uint16_t v) { BinaryFile::StoreU16(header_ + offset, v, order_); }
void DacFile::PutU32(int offset, std::uint32_t v) { BinaryFile::StoreU32(header_ + offset, v, order_); }
void DacFile::PutF32(int offset, float v) { BinaryFile::StoreF32(header_ + offset, v, order_); }

// Blocks are numbered from 1: the header is block 1, the samples begin in block 2, and the details
// follow in the next block after the last sample. With 128 samples per block, 128 points give
// block 3 and 129 points give block 4. The result depends on point_count_, which must be final
// before details are read or written.
std::int64_t DacFile::FirstDetailBlock() const {
    return (static_cast<std::int64_t>(point_count_) - 1) / kSamplesPerBlock + 3;
}

// Accepts exactly "rb" and "wb". For writing, only the file is opened and the counters start anew;
// names, sample rate and details set beforehand are kept and reach the file in Close. For reading,
// header and details are loaded at once.
int DacFile::Open(const char* file_name, const char* mode) {
    if (stream_.IsOpen()) return TML_ERR_DacFileAlreadyOpened;
    if (!mode) return TML_ERR_InvalidInputForDac;
    if (std::strcmp(mode, "rb") == 0)
        write_ = 0;
    else if (std::strcmp(mode, "wb") == 0)
        write_ = 1;
    else
        return TML_ERR_InvalidInputForDac;
    if (write_) statistics_.Reset();
    // Sample positions start at 1, and ReadSamples and WriteSamples share this one position.
    position_ = 1;
    if (!file_name || !*file_name || stream_.Open(file_name, mode) != 0) return TML_ERR_FailToOpenDacFile;
    if (write_) return 0;

    // ReadExtraDetails checks the block count of the header against this size, so it has to be
    // known first.
    if (stream_.Size(&file_size_) != 0) return TML_ERR_FailToReadRecordHeaderFromDacFile;
    // The header comes before the details, because it supplies the byte order, the point count and
    // the detail block count that they depend on.
    if (int status = ReadHeader(); status != 0) return status;
    if (int status = ReadExtraDetails(); status != 0) return status;
    // Until SetReadRange narrows it, the range covers all samples.
    last_sample_ = point_count_;
    return 0;
}

// Does none of the work of Close: no padding, statistics, details or header are produced here.
void DacFile::Abandon() { stream_.Abandon(); }

// Loads the header block, settles the byte order, refuses words outside the known values, and then
// fills the names, the point count and the peak indexes from it.
int DacFile::ReadHeader() {
    if (stream_.Seek(0) != 0) return TML_ERR_FailToLocatePosition;
    if (stream_.Read(header_, kBlock) != 0) return TML_ERR_FailToReadRecordHeaderFromDacFile;

    // The word at 128 is 1: it tells the byte order of the file.
    if (BinaryFile::LoadU16(header_ + kOffOne, ByteOrder::Little) == 1)
        order_ = ByteOrder::Little;
    else if (BinaryFile::LoadU16(header_ + kOffOne, ByteOrder::Big) == 1)
        order_ = ByteOrder::Big;
    else
        return TML_ERR_InvalidDacFile;
    if (!known_kind(HeaderU16(kOffKind)) || HeaderU16(kOffStatFlag) > 1) return TML_ERR_InvalidDacFile;
    // Selects where counts are taken from: 2 means the u32 words, 0 the float words.
    const unsigned form = HeaderU16(kOffCountForm);
    if (form != 0 && form != 2) return TML_ERR_InvalidDacFile;

    unsigned char long_words[2 * kLongWords];
    TML_DAC_unpack_text_words(header_ + kOffOrdShort, kShortWords, ordinate_short_);
    TML_DAC_unpack_text_words(header_ + kOffAbsShort, kShortWords, abscissa_short_);
    // The two parts are joined before unpacking, so blanks at the end of the first 16 characters
    // survive when the name goes on. A name of 20 characters has 16 of them at 432 and the last 4
    // at 136.
    std::memcpy(long_words, header_ + kOffOrdLong1, 2 * kLong1Words);
    std::memcpy(long_words + 2 * kLong1Words, header_ + kOffOrdLong2, 2 * kLong2Words);
    TML_DAC_unpack_text_words(long_words, kLongWords, ordinate_long_);
    std::memcpy(long_words, header_ + kOffAbsLong1, 2 * kLong1Words);
    std::memcpy(long_words + 2 * kLong1Words, header_ + kOffAbsLong2, 2 * kLong2Words);
    TML_DAC_unpack_text_words(long_words, kLongWords, abscissa_long_);

    // A count that is no int makes the file invalid; an index that is none
    // (it is only kept) becomes 0.
    const bool statistics = HasStatistics();
    // These values remain when the header carries no statistics.
    int idx[3] = {1, 1, 1};
    if (form != 2) {
        // A float holds whole numbers exactly only up to 16777216, so larger counts in this form
        // may already be rounded in the file. The u32 form does not have this limit.
        if (!round_to_int(HeaderF32(kOffCountF), &point_count_)) return TML_ERR_InvalidDacFile;
        if (statistics) {
            const int offsets[3] = {kOffMaxIndexF, kOffMinIndexF, kOffMagIndexF};
            for (int i = 0; i < 3; ++i)
                if (!round_to_int(HeaderF32(offsets[i]), &idx[i])) idx[i] = 0;
        }
    } else {
        if (!u32_to_int(HeaderU32(kOffCount), &point_count_)) return TML_ERR_InvalidDacFile;
        if (statistics) {
            const int offsets[3] = {kOffMaxIndex, kOffMinIndex, kOffMagIndex};
            for (int i = 0; i < 3; ++i)
                if (!u32_to_int(HeaderU32(offsets[i]), &idx[i])) idx[i] = 0;
        }
    }
    maximum_index_ = idx[0];
    minimum_index_ = idx[1];
    magnitude_index_ = idx[2];
    return 0;
}

// Packs the members into header_ and writes the block. Statistics, sample rate, first abscissa and
// detail block count are not gathered here: their setters have already stored them in header_, so
// they must have run before.
int DacFile::WriteHeader() {
    unsigned char long_words[2 * kLongWords];
    TML_DAC_pack_text_words(header_ + kOffOrdShort, kShortWords, ordinate_short_);
    TML_DAC_pack_text_words(header_ + kOffAbsShort, kShortWords, abscissa_short_);
    TML_DAC_pack_text_words(long_words, kLongWords, ordinate_long_);
    std::memcpy(header_ + kOffOrdLong1, long_words, 2 * kLong1Words);
    std::memcpy(header_ + kOffOrdLong2, long_words + 2 * kLong1Words, 2 * kLong2Words);
    TML_DAC_pack_text_words(long_words, kLongWords, abscissa_long_);
    std::memcpy(header_ + kOffAbsLong1, long_words, 2 * kLong1Words);
    std::memcpy(header_ + kOffAbsLong2, long_words + 2 * kLong1Words, 2 * kLong2Words);

    // ReadHeader recognises the byte order by this word, so it has to be stored in the same order
    // as the rest of the header.
    PutU16(kOffOne, 1);
    PutU16(kOffKind, 3);
    PutU16(kOffMinus2a, 0xFFFE);
    PutU16(kOffMinus2b, 0xFFFE);
    PutU16(kOffCountForm, 2);
    PutU16(kOffZero, 0);
    // The count goes out in both forms, and the form word stored above makes ReadHeader take the
    // exact u32 one.
    PutU32(kOffCount, static_cast<std::uint32_t>(point_count_));
    PutF32(kOffCountF, static_cast<float>(point_count_));
    // Without the statistics flag the index words keep what header_ already holds, and ReadHeader
    // ignores them.
    if (HasStatistics()) {
        PutU32(kOffMaxIndex, static_cast<std::uint32_t>(maximum_index_));
        PutU32(kOffMinIndex, static_cast<std::uint32_t>(minimum_index_));
        PutU32(kOffMagIndex, static_cast<std::uint32_t>(magnitude_index_));
        PutF32(kOffMaxIndexF, static_cast<float>(maximum_index_));
        PutF32(kOffMinIndexF, static_cast<float>(minimum_index_));
        PutF32(kOffMagIndexF, static_cast<float>(magnitude_index_));
    }
    // Samples and details were written before the header, so the stream stands elsewhere by now.
    if (stream_.Seek(0) != 0) return TML_ERR_FailToLocatePosition;
    if (stream_.Write(header_, kBlock) != 0) return TML_ERR_FailToWriteRecordHeaderToDacFile;
    return 0;
}

// Block numbers start at 1, so block 3 begins at byte 1024. The upper limit keeps the
// multiplication within 64 bits, and `buffer` must have room for a whole block.
int DacFile::ReadBlock(std::int64_t block, unsigned char* buffer) {
    if (!buffer) return TML_ERR_NullValue;
    if (!stream_.IsOpen()) return TML_ERR_OpenCallNotMadeForDac;
    if (block < 1 || block > INT64_MAX / kBlock || stream_.Seek((block - 1) * kBlock) != 0)
        return TML_ERR_FailToLocatePosition;
    if (stream_.Read(buffer, kBlock) != 0) return TML_ERR_FailToReadExtraDetails;
    return 0;
}

// Uses the same numbering and limits as ReadBlock, and always writes a whole block, so the caller
// has to fill the buffer completely.
int DacFile::WriteBlock(std::int64_t block, const unsigned char* buffer) {
    if (!buffer) return TML_ERR_NullValue;
    if (!stream_.IsOpen()) return TML_ERR_OpenCallNotMadeForDac;
    if (block < 1 || block > INT64_MAX / kBlock || stream_.Seek((block - 1) * kBlock) != 0)
        return TML_ERR_FailToLocatePosition;
    if (stream_.Write(buffer, kBlock) != 0) return TML_ERR_FailToWriteExtraDetails;
    return 0;
}

// Replaces the current pairs with those of the file. The group positions are computed from the
// point count and the fixed group size; the link words of the index block are not consulted.
int DacFile::ReadExtraDetails() {
    ClearExtraDetails();
    std::int64_t b = FirstDetailBlock();
    int blocks = 0;
    if (!round_to_int(HeaderF32(kOffDetailBlocks), &blocks)) return TML_ERR_FailToReadExtraDetails;
    if (blocks == 0) return 0;
    // The blocks must lie in the file.
    if (blocks < 0 || blocks > file_size_ / kBlock) return TML_ERR_FailToReadExtraDetails;

    // Rounds up, because the last group may be short: 13 blocks are one group, 14 or 15 blocks are
    // two.
    const int groups = (blocks - 1) / kBlocksPerGroup + 1;
    unsigned char index_block[kBlock];
    unsigned char value_block[kBlock];
    char key[2 * 4 + 1];
    char value[2 * 60 + 1];
    for (int g = 0; g < groups; ++g) {
        if (int status = ReadBlock(b, index_block); status != 0) return status;
        bool value_read = false;
        for (int e = 0; e < kPairsPerGroup; ++e) {
            // Four entries share a value block. The step at entry 0 goes from the index block to
            // the first value block, and the last step, at entry 44, reaches the twelfth.
            if (e % 4 == 0) {
                ++b;
                value_read = false;
            }
            if (TML_DAC_unpack_text_words(index_block + 10 * e, 4, key) == 0) continue;
            // A value block is read when the first of its four entries with a key turns up. Blocks
            // that belong to unused entries only are never touched, which matters in the last
            // group, where they may not exist in the file.
            if (!value_read) {
                if (int status = ReadBlock(b, value_block); status != 0) return status;
                value_read = true;
            }
            // The offset skips whole slots of 64 words and then the 4 key words repeated at the
            // start of the slot: entry 6 is slot 2, so its value starts at byte 264. A pair with a
            // blank value is refused by AddExtraDetail and so left out.
            TML_DAC_unpack_text_words(value_block + 2 * ((e % 4) * 64 + 4), 60, value);
            AddExtraDetail(key, value);
        }
        // Twelve steps in the loop and this one add up to kBlocksPerGroup, so b now stands on the
        // next index block.
        ++b;
    }
    return 0;
}

// Stores its own copies of both texts, the key in upper case. Existing keys are not searched, so
// adding a key twice yields two pairs.
int DacFile::AddExtraDetail(const char* key, const char* value) {
    if (!key || !*key || !value || !*value) return TML_ERR_InvalidInputForDac;
    // The arrays grow by ten entries whenever the count reaches a multiple of ten. This includes
    // 0, which is why ClearExtraDetails must reset the pointers together with the count.
    if (detail_count_ % 10 == 0) {
        const std::size_t n = static_cast<std::size_t>(detail_count_) + 10;
        detail_keys_ = static_cast<char**>(SM_realloc(detail_keys_, n * sizeof(char*)));
        detail_values_ = static_cast<char**>(SM_realloc(detail_values_, n * sizeof(char*)));
    }
    char* k = static_cast<char*>(SM_alloc(kKeyChars + 1));
    STR_strncpy(k, key, kKeyChars + 1);
    STR_make_uc(k);
    char* v = static_cast<char*>(SM_alloc(kValueChars + 1));
    STR_strncpy(v, value, kValueChars + 1);
    detail_keys_[detail_count_] = k;
    detail_values_[detail_count_] = v;
    ++detail_count_;
    return 0;
}

// Releases the text copies before the arrays that hold them, and leaves the state from which
// AddExtraDetail can begin again.
void DacFile::ClearExtraDetails() {
    for (int i = 0; i < detail_count_; ++i) {
        SM_free(detail_keys_[i]);
        SM_free(detail_values_[i]);
    }
    SM_free(detail_keys_);
    SM_free(detail_values_);
    detail_keys_ = detail_values_ = nullptr;
    detail_count_ = 0;
}

// Writes the pairs behind the samples in groups of one index block and up to 12 value blocks. It
// must run before WriteHeader, because the number of blocks written ends up in the header.
int DacFile::WriteExtraDetails() {
    if (detail_count_ == 0) return 0;
    const std::int64_t first = FirstDetailBlock();
    // Rounds up: 48 pairs take one group, 49 take two.
    const int groups = (detail_count_ - 1) / kPairsPerGroup + 1;
    int written = 0;
    unsigned char index_block[kBlock];
    unsigned char value_block[kBlock];
    for (int g = 0; g < groups; ++g) {
        const std::int64_t base = first + static_cast<std::int64_t>(kBlocksPerGroup) * g;
        const int begin = g * kPairsPerGroup;
        const int end = begin + kPairsPerGroup < detail_count_ ? begin + kPairsPerGroup : detail_count_;
        std::memset(index_block, 0, sizeof index_block);
        for (int e = 0; e < kPairsPerGroup; ++e) {
            const int p = begin + e;
            const bool used = p < end;
            // Unused entries get a blank key, which ReadExtraDetails skips. The number behind the
            // key runs from 1 to 48 in the first group, from 53 to 100 in the second, and is 0 for
            // an unused entry.
            TML_DAC_pack_text_words(index_block + 10 * e, 4, used ? detail_keys_[p] : "");
            BinaryFile::StoreU16(index_block + 10 * e + 8,
                                 used ? static_cast<std::uint16_t>(52 * g + e + 1) : std::uint16_t{0},
                                 ByteOrder::Little);
        }
        BinaryFile::StoreU16(index_block + 2 * 252, 0xFFFF, ByteOrder::Little);
        if (g + 1 < groups) {
            // The block number of the next group is split into two 16-bit words, the low half
            // first: block 70000 is stored as 4464 and 1. In the last group both words stay 0 from
            // the memset.
            const auto next = static_cast<std::uint32_t>(base + kBlocksPerGroup);
            BinaryFile::StoreU16(index_block + 2 * 250, static_cast<std::uint16_t>(next & 0xFFFF),
                                 ByteOrder::Little);
            BinaryFile::StoreU16(index_block + 2 * 251, static_cast<std::uint16_t>(next >> 16), ByteOrder::Little);
        }
        // Value blocks: four slots of 64 words (key, value); the last one
        // blank after its last slot.
        for (int k = 0; begin + 4 * k < end; ++k) {
            // The buffer is reused, so without this the last block would carry slots of the block
            // before it.
            std::memset(value_block, ' ', sizeof value_block);
            for (int s = 0; s < 4 && begin + 4 * k + s < end; ++s) {
                const int p = begin + 4 * k + s;
                TML_DAC_pack_text_words(value_block + 128 * s, 4, detail_keys_[p]);
                TML_DAC_pack_text_words(value_block + 128 * s + 8, 60, detail_values_[p]);
            }
            if (int status = WriteBlock(base + 1 + k, value_block); status != 0) return status;
            ++written;
        }
        if (int status = WriteBlock(base, index_block); status != 0) return status;
        ++written;
    }
    // Counts the blocks really written. Fifty pairs give 12 + 1 blocks for the first group and 1 +
    // 1 for the second, 15 in all, from which the reader derives two groups again.
    SetExtraDetailBlockCount(written);
    return 0;
}

// Sets the first and last sample, counted from 1 and both included, for the ReadSamples calls that
// follow. A start below 1 becomes 1, and an end that is negative or past the data becomes the last
// sample: with 1000 points, 0 and 5000 select samples 1 to 1000, as do -1 and -1.
int DacFile::SetReadRange(int first, int last) {
    if (first > point_count_) return TML_ERR_InvalidStartPoint;
    if (last < first) return TML_ERR_InvalidEndPoint;
    position_ = first < 1 ? 1 : first;
    last_sample_ = last >= 0 && last <= point_count_ ? last : point_count_;
    return 0;
}

// Reads on from the current position and may deliver fewer samples than asked for. The end of the
// range is no error: the status is 0 and the count read is 0, which a reading loop has to test.
int DacFile::ReadSamples(int count, float* buffer, int* count_read) {
    if (write_) return TML_ERR_NoReadAccessForDacFile;
    if (!stream_.IsOpen()) return TML_ERR_OpenCallNotMadeForDac;
    if (count < 1) return TML_ERR_InvalidInputForDac;
    if (!buffer || !count_read) return TML_ERR_NullValue;
    *count_read = 0;
    if (position_ > last_sample_) return 0;
    const int available = last_sample_ - position_ + 1;
    const int n = count < available ? count : available;
    // Widened to 64 bits before the multiplication, since the byte offset of a large file exceeds
    // an int. Sample 129 lies at 512 + 4 * 128 = byte 1024.
    if (stream_.Seek(kBlock + 4 * (static_cast<std::int64_t>(position_) - 1)) != 0)
        return TML_ERR_FailToLocatePosition;
    if (stream_.ReadFloat32(buffer, static_cast<std::size_t>(n), order_) != 0) return TML_ERR_FailToReadDataFromDacFile;
    *count_read = n;
    // Moves on only after a successful read, so a failed call can be repeated from the same
    // sample.
    position_ += n;
    return 0;
}

// Appends samples at the current position and updates the running statistics and the point count.
// The header is not written until Close.
int DacFile::WriteSamples(int count, const float* buffer) {
    if (!write_) return TML_ERR_NoWriteAccessForDacFile;
    if (!stream_.IsOpen()) return TML_ERR_OpenCallNotMadeForDac;
    // Keeps position_ + count from exceeding INT_MAX in the additions below.
    if (count < 0 || count > INT_MAX - position_) return TML_ERR_InvalidInputForDac;
    // Tested before the buffer, so a null buffer is accepted when there is nothing to write.
    if (count == 0) return 0;
    if (!buffer) return TML_ERR_NullValue;
    if (stream_.Seek(kBlock + 4 * (static_cast<std::int64_t>(position_) - 1)) != 0)
        return TML_ERR_FailToLocatePosition;
    if (stream_.WriteFloat32(buffer, static_cast<std::size_t>(count), ByteOrder::Little) != 0)
        return TML_ERR_FailToWriteDataToDacFile;
    // The header's sums go sample after sample, bound by the latency of
    // each addition: for many samples they run while the disk takes the
    // samples just written.
    if (count >= kWriteBackSamples) stream_.StartWriteBack();
    // Runs only after the write has succeeded, so samples of a failed write do not enter the
    // statistics.
    statistics_.Add(buffer, count);
    position_ += count;
    // position_ is the next free sample, counted from 1, so one less is the number of samples.
    point_count_ = position_ - 1;
    return 0;
}

// For a file being written, this completes it in a fixed order: padding, statistics, details,
// header. An early error return leaves the stream open; TML_DAC_close_file deals with that by
// calling Abandon.
int DacFile::Close() {
    if (!stream_.IsOpen()) return TML_ERR_OpenCallNotMadeForDac;
    if (write_) {
        if (point_count_ == 0) return TML_ERR_NoDataToWriteToDacFile;
        // Detail blocks start on a block boundary, so the last sample block is filled up with
        // zeros. 100 points need 28 more samples, 128 need none and 129 need 127. The padding is
        // not included in the point count.
        const int pad = kSamplesPerBlock - 1 - (point_count_ - 1) % kSamplesPerBlock;
        if (pad > 0) {
            static const unsigned char zeros[kBlock] = {};
            if (stream_.Seek(kBlock + 4 * static_cast<std::int64_t>(point_count_)) != 0)
                return TML_ERR_FailToLocatePosition;
            if (stream_.Write(zeros, 4 * static_cast<std::size_t>(pad)) != 0) return TML_ERR_FailToWriteDataToDacFile;
        }
        // Statistics and details both store words in header_, so the header has to be written
        // after them.
        FinishStatistics();
        if (int status = WriteExtraDetails(); status != 0) return status;
        if (int status = WriteHeader(); status != 0) return status;
        // Buffered data reach the file only here: a failure is a failed write.
        if (stream_.Close() != 0) return TML_ERR_FailToWriteDataToDacFile;
        return 0;
    }
    stream_.Close();
    return 0;
}

// Moves the results of all samples written into the header fields. Values set earlier through
// SetStatistics are replaced when a written file is closed.
void DacFile::FinishStatistics() {
    unsigned int n = 0, max_index = 0, min_index = 0, magnitude_index = 0;
    double maximum = 0, minimum = 0, mean = 0, deviation = 0, rms = 0;
    statistics_.Compute(&n, &maximum, &minimum, &mean, &deviation, &rms, &max_index, &min_index, &magnitude_index);
    SetStatistics(maximum, minimum, mean, deviation, rms);
    // A position too large for an int becomes 0. SetPeakIndexes refuses 0, and the indexes then
    // keep their former values.
    auto as_int = [](unsigned int v) { return v > static_cast<unsigned int>(INT_MAX) ? 0 : static_cast<int>(v); };
    SetPeakIndexes(as_int(max_index), as_int(min_index), as_int(magnitude_index));
}

int DacFile::SetStatistics(double maximum, double minimum, double mean, double deviation, double rms) {
    // Both are square roots, so a negative value cannot be right. Nothing has been stored at this
    // point, and the header keeps its earlier statistics.
    if (deviation < 0 || rms < 0) return TML_ERR_InvalidStatistics;
    PutF32(kOffMaximum, to_float(maximum));
    PutF32(kOffMinimum, to_float(minimum));
    PutF32(kOffMean, to_float(mean));
    PutF32(kOffDeviation, to_float(deviation));
    PutF32(kOffRms, to_float(rms));
    // From here on HasStatistics holds, and WriteHeader also writes the peak indexes, which are
    // set separately.
    PutU16(kOffStatFlag, 1);
    return 0;
}

int DacFile::SetPeakIndexes(int maximum_index, int minimum_index, int magnitude_index) {
    // All three are tested before any is stored, so they change together or not at all. They count
    // from 1 up to point_count_, which must therefore be set first.
    for (int i : {maximum_index, minimum_index, magnitude_index})
        if (i < 1 || i > point_count_) return TML_ERR_InvalidStatistics;
    maximum_index_ = maximum_index;
    minimum_index_ = minimum_index;
    magnitude_index_ = magnitude_index;
    return 0;
}

// WriteSamples sets the count again from its own position, so a value given here lasts only until
// the next samples are written.
int DacFile::SetPointCount(int count) {
    if (count < 1) return TML_ERR_ZeroPointCount;
    point_count_ = count;
    return 0;
}

// A header value that does not fit an int is reported as 0, whereas ReadExtraDetails treats it as
// an error.
int DacFile::GetExtraDetailBlockCount() const {
    int blocks = 0;
    return round_to_int(HeaderF32(kOffDetailBlocks), &blocks) ? blocks : 0;
}

void DacFile::SetExtraDetailBlockCount(int count) { PutF32(kOffDetailBlocks, static_cast<float>(count)); }

bool DacFile::HasStatistics() const { return HeaderU16(kOffStatFlag) == 1; }

double DacFile::GetSampleRate() const { return HeaderF32(kOffRate); }

double DacFile::GetStartX() const { return HeaderF32(kOffStartX); }

int DacFile::SetSampleRate(double rate) {
    // Written as a negation so that a NaN is refused too.
    if (!(rate >= 0)) return TML_ERR_NegativeSampleRate;
    PutF32(kOffRate, to_float(rate));
    // The step is stored along with the rate so that the two agree: 200 gives 0.005. A rate of 0
    // is allowed and gives an infinite step.
    PutF32(kOffStep, rate == 0 ? INFINITY : to_float(1.0 / rate));
    return 0;
}

int DacFile::SetStartX(double x) {
    PutF32(kOffStartX, to_float(x));
    return 0;
}

// The text is only held in the object until WriteHeader packs it, where short names are cut at 24
// characters and long names at 28.
void DacFile::SetAbscissaShortName(const char* text) { copy_name(abscissa_short_, text); }
void DacFile::SetAbscissaLongName(const char* text) { copy_name(abscissa_long_, text); }
void DacFile::SetOrdinateShortName(const char* text) { copy_name(ordinate_short_, text); }
void DacFile::SetOrdinateLongName(const char* text) { copy_name(ordinate_long_, text); }

// ---- handle functions ---------------------------------------------------------------------

DacFile* TML_DAC_create_file() { return Velk::Memory::CppMemory::New<DacFile>(); }

int TML_DAC_open_file(DacFile* file, const char* file_name, const char* mode) {
    return file ? file->Open(file_name, mode) : TML_ERR_InvalidHandleForDac;
}

// Deletes the object whatever Close returns, so the handle must not be used again even after an
// error. The status is the only report of a write that failed at the end.
int TML_DAC_close_file(DacFile* file) {
    if (!file) return TML_ERR_InvalidHandleForDac;
    int status = file->Close();
    // After an early return from Close the stream is still open, and the object is about to go.
    file->Abandon();
    Velk::Memory::CppMemory::Delete(file);
    return status;
}

int TML_DAC_read_samples(DacFile* file, int count, float* buffer, int* count_read) {
    return file ? file->ReadSamples(count, buffer, count_read) : TML_ERR_InvalidHandleForDac;
}

int TML_DAC_set_read_range(DacFile* file, int first, int last) {
    return file ? file->SetReadRange(first, last) : TML_ERR_InvalidHandleForDac;
}

int TML_DAC_write_samples(DacFile* file, int count, const float* buffer) {
    return file ? file->WriteSamples(count, buffer) : TML_ERR_InvalidHandleForDac;
}

int TML_DAC_ask_point_count(DacFile* file, int* count) {
    if (!file) return TML_ERR_InvalidHandleForDac;
    if (!count) return TML_ERR_NullValue;
    *count = file->GetPointCount();
    return 0;
}

int TML_DAC_ask_sample_rate(DacFile* file, double* rate) {
    if (!file) return TML_ERR_InvalidHandleForDac;
    if (!rate) return TML_ERR_NullValue;
    *rate = file->GetSampleRate();
    return 0;
}

int TML_DAC_ask_start_x(DacFile* file, double* x) {
    if (!file) return TML_ERR_InvalidHandleForDac;
    if (!x) return TML_ERR_NullValue;
    *x = file->GetStartX();
    return 0;
}

namespace {
// Shared by the four name queries, which differ only in the getter passed. The copy has no length
// limit, so `name` must have room for DacFile::kNameSize bytes.
int ask_name(DacFile* file, char* name, const char* (DacFile::*get)() const) {
    if (!file) return TML_ERR_InvalidHandleForDac;
    if (!name) return TML_ERR_NullValue;
    std::strcpy(name, (file->*get)());
    return 0;
}
// A null name is passed on and clears the stored one through copy_name.
int set_name(DacFile* file, const char* name, void (DacFile::*set)(const char*)) {
    if (!file) return TML_ERR_InvalidHandleForDac;
    (file->*set)(name);
    return 0;
}
}  // namespace

int TML_DAC_ask_abscissa_short_name(DacFile* file, char* name) {
    return ask_name(file, name, &DacFile::GetAbscissaShortName);
}
int TML_DAC_ask_abscissa_long_name(DacFile* file, char* name) {
    return ask_name(file, name, &DacFile::GetAbscissaLongName);
}
int TML_DAC_ask_ordinate_short_name(DacFile* file, char* name) {
    return ask_name(file, name, &DacFile::GetOrdinateShortName);
}
int TML_DAC_ask_ordinate_long_name(DacFile* file, char* name) {
    return ask_name(file, name, &DacFile::GetOrdinateLongName);
}

// As with the other setters below, the value changes only the header in memory. For a file being
// written it has to be set before TML_DAC_close_file, which writes that header.
int TML_DAC_set_sample_rate(DacFile* file, double rate) {
    return file ? file->SetSampleRate(rate) : TML_ERR_InvalidHandleForDac;
}

int TML_DAC_set_start_x(DacFile* file, double x) { return file ? file->SetStartX(x) : TML_ERR_InvalidHandleForDac; }

int TML_DAC_set_abscissa_short_name(DacFile* file, const char* name) {
    return set_name(file, name, &DacFile::SetAbscissaShortName);
}
int TML_DAC_set_abscissa_long_name(DacFile* file, const char* name) {
    return set_name(file, name, &DacFile::SetAbscissaLongName);
}
int TML_DAC_set_ordinate_short_name(DacFile* file, const char* name) {
    return set_name(file, name, &DacFile::SetOrdinateShortName);
}
int TML_DAC_set_ordinate_long_name(DacFile* file, const char* name) {
    return set_name(file, name, &DacFile::SetOrdinateLongName);
}

// ---- measure tables ---------------------------------------------------------------------------

const char* TML_DAC_ask_short_name(int index) {
    // The returned text is a constant of the table and must not be freed, unlike the copies from
    // TML_DAC_ask_measure_names.
    return index >= 0 && index < TML_DAC_MEASURE_COUNT ? kRows[index].short_name : nullptr;
}

const char* TML_DAC_ask_long_name(int index) {
    return index >= 0 && index < TML_DAC_MEASURE_COUNT ? kRows[index].long_name : nullptr;
}

// Finds the row whose searched text occurs anywhere in the name, ignoring case. "Angular Velocity"
// contains both "angular veloc" and "velocity" and gives row 6, because kSearchOrder tries that
// row before row 3. A null or unknown name gives 0, the general row.
int TML_DAC_ask_measure_index(const char* short_name) {
    if (!short_name) return 0;
    char* lower = STR_copy_lc(short_name);
    int found = 0;
    for (int row : kSearchOrder) {
        if (lower && std::strstr(lower, kRows[row].searched)) {
            found = row;
            break;
        }
    }
    SM_free(lower);
    return found;
}

void TML_DAC_ask_measure_and_unit(int index, int* measure, int* unit) {
    // An index outside the table falls back to row 0, so both outputs become 0 and no error is
    // reported.
    const MeasureRow& r = kRows[index >= 0 && index < TML_DAC_MEASURE_COUNT ? index : 0];
    if (measure) *measure = r.measure;
    if (unit) *unit = r.unit;
}

// The reverse lookup, from a measure code to the names. The search starts at row 1 and a code
// without a row, such as 3, gives "General". Both texts are fresh copies that the caller has to
// free with SM_free, and either output may be null.
void TML_DAC_ask_measure_names(int measure, char** short_name, char** long_name) {
    int row = 0;
    for (int i = 1; i < TML_DAC_MEASURE_COUNT; ++i)
        if (kRows[i].measure == measure) {
            row = i;
            break;
        }
    if (short_name) *short_name = SM_string_copy(kRows[row].short_name);
    if (long_name) *long_name = SM_string_copy(kRows[row].long_name);
}

// The SI unit of each measure a DAC file names (others: 0).
constexpr tml::CodePair kSiUnitOfMeasure[] = {
    {1, 1}, {2, 5}, {3, 8}, {4, 11}, {5, 14}, {6, 15}, {7, 20}, {8, 24}, {9, 29}, {10, 31}, {11, 33},
    {12, 37}, {13, 42}, {14, 49}, {15, 51}, {16, 53}, {17, 54}, {18, 55}, {20, 58}, {21, 61}, {23, 72},
    {24, 77}, {29, 80}
};

// Uses its own table rather than kRows, because it covers more measures: 3 gives unit 8 here but
// has no row there. For a measure in both tables the two units must agree, as 4 and 11 do for
// time.
int TML_DAC_ask_si_unit(int measure) { return tml::CodeOf(kSiUnitOfMeasure, measure); }
