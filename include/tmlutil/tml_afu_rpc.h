// RPC III files (file type 205): several evenly sampled channels of one time
// history. A header of 128-byte keyword and value entries fills
// NUM_HEADER_BLOCKS blocks of 512 bytes; the channels' values follow as
// scaled signed 16-bit integers, in groups of PTS_PER_GROUP points, channel
// after channel within each group.
//
// Files are written little-endian ("BINARY"). The reader takes "BINARY" and
// "BINARY_IEEE_LITTLE_END" files as little-endian and "BINARY_IEEE_BIG_END"
// files as big-endian, and headers whose 16-bit words are byte-swapped; it
// refuses ASCII files and data that are not 16-bit integers (3802754).
//
// Every function returns 0 or a status code (module 3802750, or 3802501 for a
// missing argument) and never throws. Arrays of the structure come from the
// system services' allocator. The reader keeps its header state in one
// process-wide object: one read at a time.
#pragma once
#include "kestra/memory.h"
#include "kestra/ustring.h"
#include "tmlutil/tml_export.h"

#define TML_AFU_RPC_DESCRIPTION_SIZE 81

extern "C" {

typedef struct TML_AFU_RPC_data_s {
    int channel_count;   // n
    int* measures;       // exchange measure of each channel (KZOpen.CAE.XyFunctionMeasure)
    int* units;          // exchange unit of each channel's values (KZOpen.CAE.XyFunctionUnit)
    int* node_ids;       // response node of each channel
    char** units_texts;  // units text of each channel (at most 20 characters when read)
    char** directions;   // direction text after the node number (at most 4 characters)
    char** descriptions; // description (at most 80 characters when read)
    int point_count;     // p, the same for every channel
    float* x_values;     // p abscissa values
    float** y_values;    // n arrays of p values
    int* map_numbers;    // channel number written as MAP.CHAN (not filled by the reader)
    // PARENT on reading; on writing the description of channels without one.
    char default_description[TML_AFU_RPC_DESCRIPTION_SIZE];
} TML_AFU_RPC_data_t;

// Counts 0, arrays null, default description empty; null does nothing.
TMLUTIL_API void TML_AFU_RPC_init_data(TML_AFU_RPC_data_s* data);
// Frees every string and array (SM_free; null entries are ignored), then
// initialises; null does nothing.
TMLUTIL_API void TML_AFU_RPC_free_data(TML_AFU_RPC_data_s* data);
// Reads an RPC III file into the structure (initialised by the call). The
// values are in each channel's unit: the SI unit of its measure wherever the
// units text is understood. A file without channels or points gives 0 and an
// empty structure. After a failure the caller frees the structure.
// 3802501 missing argument, 3802751 no such file, 3802760 not an RPC III
// file name, 3802752 open failed, 3802754 a format or data type that is not
// read, 3802756 a header that cannot be read, 3802755 header values that do
// not fit together, 3802757 data that the file does not hold, 3802753 close
// failed.
TMLUTIL_API int TML_AFU_RPC_read_rpc_file(const char* file_name, TML_AFU_RPC_data_s* data);
// Writes the structure as an RPC III file, replacing the file. Each channel's
// values are converted in place to the SI unit of its measure. The time step
// is x[1] - x[0].
// 3802501 missing name, data, abscissa or values, 3802760 not an RPC III
// file name, 3802761 no channel or fewer than two points (nothing is
// written), 3802752 open failed, 3802758/3802759 header/data write failed,
// 3802753 close failed.
TMLUTIL_API int TML_AFU_RPC_write_rpc_file(const char* file_name, TML_AFU_RPC_data_s* data);
}

namespace Velk::TmlUtil::RPC {

// Channels for the writer class. The measure indexes select a name of the
// table 0 "Unknown", 1 "Stress", 2 "Strain", 3 "Temperature", 4 "Heat Flux",
// 5 "Displacement", 6 "Reaction Force", 7 "Velocity", 8 "Acceleration",
// 9 "Excitation Force", 10 "Pressure", 11 "Mass", 12 "Frequency", 13 "RPM"
// (another index counts as 0). The text vectors and the channel numbers may
// be shorter than the channel list.
struct RecordData {
    double time_step = 0.0;
    Velk::Memory::SMVector<int> channel_numbers;
    Velk::Memory::SMVector<int> measure_indexes;
    Velk::Memory::SMVector<Velk::UString> units;
    Velk::Memory::SMVector<Velk::UString> coordinates;
    Velk::Memory::SMVector<Velk::UString> descriptions;
    Velk::Memory::SMVector<Velk::Memory::SMVector<float>> values;
};

// The RPC III writer of the exchange formats.
class TMLUTIL_API Writer {
public:
    // Writes the first n channels (n the smaller of the numbers of value
    // vectors and measure indexes) and their first p values (p the shortest
    // of those vectors), unconverted, replacing the file.
    // 3802501 no file name, 3802761 no channel or no values, 3802760 not an
    // RPC III file name, 3802752 open failed, 3802758/3802759 header/data
    // write failed, 3802753 close failed.
    static int WriteToFile(const char* file_name, const RecordData& data);
};

}  // namespace Velk::TmlUtil::RPC
