// DAC files (file type 206): one evenly sampled channel, a 512-byte header
// followed by the samples as 32-bit floats in 512-byte blocks, and an
// optional list of extra-detail key and value texts after the samples.
//
// Files are written little-endian. Files of the other byte order (as
// big-endian machines write them) are read too; the byte order is told from
// the header word at byte 128, which is 1.
//
// Every function returns 0 or a status code (module 3802700, or 3802501 for a
// missing argument) and never throws. Arrays of the structure come from the
// system services' allocator.
#pragma once
#include "kestra/memory.h"
#include "tmlutil/tml_export.h"

extern "C" {

typedef struct TML_AFU_DAC_data_s {
    int function_type;     // 1 (time response)
    int abscissa_measure;  // exchange measure (KZOpen.CAE.XyFunctionMeasure)
    int abscissa_unit;     // exchange unit (KZOpen.CAE.XyFunctionUnit)
    int ordinate_measure;
    int ordinate_unit;
    int point_count;       // values in each array
    double* x_values;      // abscissa values (SM_alloc)
    double* y_values;      // ordinate values (SM_alloc)
} TML_AFU_DAC_data_t;

// Zero-fills the structure; null does nothing.
TMLUTIL_API void TML_AFU_DAC_init_data(TML_AFU_DAC_data_s* data);
// Frees both arrays (SM_free) and zero-fills; null does nothing.
TMLUTIL_API void TML_AFU_DAC_free_data(TML_AFU_DAC_data_s* data);
// Reads a DAC file into an initialised structure: the measures and units of
// both axes from the short names, the abscissa values from the start and the
// sample rate, the samples as ordinate values. The caller frees the arrays
// with TML_AFU_DAC_free_data, also after a failure.
// 3802501 missing name or data, 3802727 no such file, 3802726 not a DAC file
// name, 3802706 the file could not be opened or its header is not valid,
// 3802719 no points, 3802712 fewer samples in the file than its header says.
TMLUTIL_API int TML_AFU_DAC_read_dac_file(const char* file_name, TML_AFU_DAC_data_s* data);
// Writes the structure's time history as a DAC file, replacing the file. The
// ordinate values are converted in place to the SI unit of the ordinate
// measure (after the call they hold what was written); the abscissa start
// and step are converted to the SI unit of the abscissa measure.
// 3802501 missing name, data or arrays, 3802726 not a DAC file name, 3802724
// fewer than two points (nothing is written), 3802706 open failed, 3802721 a
// decreasing abscissa, and the codes of writing and closing.
TMLUTIL_API int TML_AFU_DAC_write_dac_file(const char* file_name, TML_AFU_DAC_data_s* data);
}

namespace Velk::TmlUtil::DAC {

// One time history for the writer class. The measure indexes select a row of
// the DAC measure table (0 General, 1 Time, 2 Displacement, 3 Velocity,
// 4 Acceleration, 5 Angular displ, 6 Angular veloc, 7 Angular accel,
// 8 Reaction force, 9 Moment, 10 Torque, 11 Stress, 12 Strain, 13 Pressure).
struct RecordData {
    int abscissa_index = 0;
    int ordinate_index = 0;
    double start_x = 0.0;      // abscissa of the first sample
    double sample_rate = 1.0;  // samples per abscissa unit
    Velk::Memory::SMVector<float> values;
};

// The DAC writer of the exchange formats.
class TMLUTIL_API Writer {
public:
    // Writes the values unconverted as a DAC file, replacing the file.
    // 3802501 no file name, 3802726 not a DAC file name, 3802705 a measure
    // index outside 0 to 13 (nothing is written), 3802706 the object or the
    // file could not be made, 3802721 a negative or NaN sample rate, 3802710
    // no values, and the codes of writing and closing.
    static int WriteToFile(const char* file_name, const RecordData& data);
};

}  // namespace Velk::TmlUtil::DAC
