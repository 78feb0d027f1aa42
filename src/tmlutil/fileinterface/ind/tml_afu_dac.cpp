// DAC files through the exported C API and the writer class.

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "kestra/cfi.h"
#include "kestra/memory.h"
#include "tml_dac_file.h"
#include "tml_file_missing.h"
#include "tmlutil/no/ind/tml_store_codes.h"
#include "tmlutil/tml_afu_dac.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_units.h"
#include "tmlutil/no/ind/tml_guarded.h"

namespace {

// Moves sampled curves between DAC files and memory, where the file keeps a sample rate, a start
// value and float samples instead of abscissa values. The C functions check their input, create
// and open a DacFile, pass it to read_into or write_from and close it, and the first failure
// becomes the result. Reading rebuilds the abscissa as doubles from start and rate; writing
// derives both from the first two abscissa values and converts to SI units. The Writer class runs
// the same sequence but takes rate, start and float samples as given, without conversion.
constexpr const char* kSource = "src/tmlutil/fileinterface/ind/tml_afu_dac";

// Bound for a rate on reading and for a step on writing; at or below it the reciprocal is not
// taken.
constexpr double kTinyStep = 1e-10;

// Samples read per call (a megabyte: one large read rather than many small ones).
constexpr int kSamplesPerRead = 1 << 18;
// Samples narrowed and written per call (a megabyte).
constexpr int kSamplesPerWrite = 1 << 18;

// Sets the first failure only.
void keep_first(int* status, int value) {
    // Lets a close error count only if the work before it succeeded: status 0 takes the close
    // result, any other status stays.
    if (*status == 0) *status = value;
}

// Reads the open object into the structure.
int read_into(DacFile* file, std::int64_t file_size, TML_AFU_DAC_data_s* data) {
    char abscissa_short[DacFile::kNameSize], abscissa_long[DacFile::kNameSize];
    char ordinate_short[DacFile::kNameSize], ordinate_long[DacFile::kNameSize];
    double rate = 0, start = 0;
    int count = 0;
    int status = TML_DAC_ask_abscissa_short_name(file, abscissa_short);
    if (status == 0) status = TML_DAC_ask_abscissa_long_name(file, abscissa_long);
    if (status == 0) status = TML_DAC_ask_ordinate_short_name(file, ordinate_short);
    if (status == 0) status = TML_DAC_ask_ordinate_long_name(file, ordinate_long);
    if (status == 0) status = TML_DAC_ask_sample_rate(file, &rate);
    if (status == 0) status = TML_DAC_ask_start_x(file, &start);
    if (status == 0) status = TML_DAC_ask_point_count(file, &count);
    if (status != 0) return status;

    // Set to time for every file read, whatever measure the abscissa name yields.
    data->function_type = tml::store_codes::kFunctionTime;
    // Measure and unit follow from the short names alone.
    TML_DAC_ask_measure_and_unit(TML_DAC_ask_measure_index(abscissa_short), &data->abscissa_measure,
                                 &data->abscissa_unit);
    TML_DAC_ask_measure_and_unit(TML_DAC_ask_measure_index(ordinate_short), &data->ordinate_measure,
                                 &data->ordinate_unit);

    // The range refuses a count below 1; the samples the header promises
    // must be in the file before anything is allocated for them.
    if (int s = TML_DAC_set_read_range(file, 1, count); s != 0) return s;
    // Each sample takes 4 bytes after the first 512, so 1000 samples need a file of at least 4512
    // bytes. The 64-bit product keeps a huge count from overflowing and slipping past the check.
    if (512 + 4 * static_cast<std::int64_t>(count) > file_size) return TML_ERR_FailToReadDataFromDacFile;

    try {
        const auto n = static_cast<std::size_t>(count);
        // Both arrays belong to these scoped holders until release, so an exception from the later
        // buffer allocation leaks nothing.
        Velk::Memory::ScopedSMArray<double> x(n), y(n);
        // A rate of 200 gives a step of 0.005; a rate of 0 cannot be inverted and gives a step of
        // 1.
        const double step = std::fabs(rate) <= kTinyStep ? 1.0 : 1.0 / rate;
        double* xs = x.get();
        // Multiplying by the index, rather than adding the step repeatedly, keeps rounding errors
        // from piling up along the curve.
        for (int i = 0; i < count; ++i) xs[i] = start + i * step;
        // The samples in pieces through one small buffer, widened as they come.
        const int piece = count < kSamplesPerRead ? count : kSamplesPerRead;
        std::unique_ptr<float[]> samples(new float[static_cast<std::size_t>(piece)]);
        double* ys = y.get();
        // With 600000 samples the passes read 262144, 262144 and 75712.
        for (int done = 0; status == 0 && done < count;) {
            const int want = count - done < piece ? count - done : piece;
            int count_read = 0;
            status = TML_DAC_read_samples(file, want, samples.get(), &count_read);
            // A short read counts as a failure even when the call itself reports success, so done
            // advances by whole pieces only.
            if (status == 0 && count_read != want) status = TML_ERR_FailToReadDataFromDacFile;
            if (status != 0) break;
            const float* in = samples.get();
            double* out = ys + done;
            for (int i = 0; i < count_read; ++i) out[i] = in[i];
            done += count_read;
        }
        data->point_count = count;
        // From here the structure owns the arrays and TML_AFU_DAC_free_data releases them.
        // Pointers it held before are overwritten without being freed, so the caller must free old
        // contents first.
        data->x_values = x.release();
        data->y_values = y.release();
    } catch (...) {
        return tml::StatusOfCurrentException({kSource, __LINE__});
    }
    return status;
}

// Names, sample rate, start and samples of the C API's structure.
int write_from(DacFile* file, TML_AFU_DAC_data_s* data) {
    char* abscissa_short = nullptr;
    char* abscissa_long = nullptr;
    char* ordinate_short = nullptr;
    char* ordinate_long = nullptr;
    TML_DAC_ask_measure_names(data->abscissa_measure, &abscissa_short, &abscissa_long);
    TML_DAC_ask_measure_names(data->ordinate_measure, &ordinate_short, &ordinate_long);

    // The start converts with the unit's scale and offset, the step (a
    // difference) with its scale only.
    const TML_UNIT_factor_s f =
        TML_UNIT_ask_factor_by_id(data->abscissa_unit, TML_DAC_ask_si_unit(data->abscissa_measure));
    // With scale 0.001 and offset 0, abscissa values 100 and 105 give x0 = 0.1, dx = 0.005 and a
    // rate of 200. Later abscissa values are not looked at, so the curve is taken as evenly
    // spaced.
    const double x0 = static_cast<double>(f.scale) * data->x_values[0] + f.offset;
    const double dx = static_cast<double>(f.scale) * (data->x_values[1] - data->x_values[0]);
    // Equal first values give rate 0, which read_into turns into a step of 1.
    const double rate = std::fabs(dx) <= kTinyStep ? 0.0 : 1.0 / dx;

    int status = TML_DAC_set_abscissa_short_name(file, abscissa_short);
    if (status == 0) status = TML_DAC_set_abscissa_long_name(file, abscissa_long);
    if (status == 0) status = TML_DAC_set_ordinate_short_name(file, ordinate_short);
    if (status == 0) status = TML_DAC_set_ordinate_long_name(file, ordinate_long);
    // The names are freed before status is examined, so a failed setter does not leak them.
    SM_free(abscissa_short);
    SM_free(abscissa_long);
    SM_free(ordinate_short);
    SM_free(ordinate_long);
    if (status == 0) status = TML_DAC_set_sample_rate(file, rate);
    if (status == 0) status = TML_DAC_set_start_x(file, x0);
    if (status != 0) return status;

    // Works in place: after the call the caller's y_values hold the converted numbers, while
    // x_values are unchanged.
    TML_DAC_convert_values(data->ordinate_unit, TML_DAC_ask_si_unit(data->ordinate_measure), data->point_count,
                           data->y_values);
    try {
        // Narrowed in pieces through one small buffer, written as they come.
        const int count = data->point_count;
        const int piece = count < kSamplesPerWrite ? count : kSamplesPerWrite;
        std::unique_ptr<float[]> samples(new float[static_cast<std::size_t>(piece)]);
        for (int done = 0; done < count;) {
            const int n = count - done < piece ? count - done : piece;
            const double* in = data->y_values + done;
            float* out = samples.get();
            // Beyond the float range the nearest infinity (written as
            // selects, so that the loop vectorises).
            for (int i = 0; i < n; ++i) {
                // A value of 1e39 becomes infinity and -1e39 negative infinity. NaN fails both
                // comparisons and stays NaN.
                const double v = in[i];
                float f = static_cast<float>(v);
                f = v > FLT_MAX ? INFINITY : f;
                out[i] = v < -FLT_MAX ? -INFINITY : f;
            }
            if (int s = TML_DAC_write_samples(file, n, out); s != 0) return s;
            done += n;
        }
        return 0;
    } catch (...) {
        return tml::StatusOfCurrentException({kSource, __LINE__});
    }
}

}  // namespace

void TML_DAC_convert_values(int from_unit, int to_unit, int count, double* values) {
    // Equal units return early, leaving the values bit for bit as they were.
    if (from_unit == to_unit || !values) return;
    const TML_UNIT_factor_s f = TML_UNIT_ask_factor_by_id(from_unit, to_unit);
    for (int i = 0; i < count; ++i) values[i] = static_cast<double>(f.scale) * values[i] + f.offset;
}

extern "C" {

void TML_AFU_DAC_init_data(TML_AFU_DAC_data_s* data) {
    if (data) std::memset(data, 0, sizeof *data);
}

void TML_AFU_DAC_free_data(TML_AFU_DAC_data_s* data) {
    if (!data) return;
    SM_free(data->x_values);
    SM_free(data->y_values);
    // Clearing the pointers and the count leaves the structure as TML_AFU_DAC_init_data does,
    // ready for another read.
    std::memset(data, 0, sizeof *data);
}

int TML_AFU_DAC_read_dac_file(const char* file_name, TML_AFU_DAC_data_s* data) {
    if (!file_name || !*file_name || !data) return TML_ERR_NullValue;
    if (CFI_get_file_type(file_name) != CFI_TYPE_DAC)
        return TML_FILE_missing_or(file_name, TML_ERR_DacFileNotExist, TML_ERR_NotDacFile);

    DacFile* file = TML_DAC_create_file();
    if (!file) return TML_ERR_FailToOpenDacFile;
    if (TML_DAC_open_file(file, file_name, "rb") != 0) {
        // The object exists before the open, so it must go through TML_DAC_close_file even when
        // the open fails.
        TML_DAC_close_file(file);
        return TML_FILE_missing_or(file_name, TML_ERR_DacFileNotExist, TML_ERR_FailToOpenDacFile);
    }
    int status = read_into(file, file->FileSize(), data);
    int close_status = TML_DAC_close_file(file);
    keep_first(&status, close_status);
    return status;
}

int TML_AFU_DAC_write_dac_file(const char* file_name, TML_AFU_DAC_data_s* data) {
    if (!file_name || !*file_name || !data) return TML_ERR_NullValue;
    if (CFI_get_file_type(file_name) != CFI_TYPE_DAC) return TML_ERR_NotDacFile;
    // The step comes from the first two abscissa values.
    if (!data->x_values || !data->y_values) return TML_ERR_NullValue;
    // write_from reads x_values[0] and x_values[1], so two points are the minimum. This and the
    // checks above run before the file is opened for writing.
    if (data->point_count < 2) return TML_ERR_PointCountLessThan2;

    DacFile* file = TML_DAC_create_file();
    if (!file) return TML_ERR_FailToOpenDacFile;
    if (TML_DAC_open_file(file, file_name, "wb") != 0) {
        TML_DAC_close_file(file);
        return TML_ERR_FailToOpenDacFile;
    }
    int status = write_from(file, data);
    int close_status = TML_DAC_close_file(file);
    keep_first(&status, close_status);
    return status;
}

}  // extern "C"

namespace Velk::TmlUtil::DAC {

int Writer::WriteToFile(const char* file_name, const RecordData& data) {
    if (!file_name || !*file_name) return TML_ERR_NullValue;
    if (CFI_get_file_type(file_name) != CFI_TYPE_DAC) return TML_ERR_NotDacFile;
    // Valid indices run from 0 to TML_DAC_MEASURE_COUNT - 1, checked before they are used to look
    // up names. The size limit protects the cast to int at the write below. An empty values list
    // passes, unlike in the C function, because the rate is supplied and not derived.
    if (data.abscissa_index < 0 || data.abscissa_index >= TML_DAC_MEASURE_COUNT || data.ordinate_index < 0 ||
        data.ordinate_index >= TML_DAC_MEASURE_COUNT || data.values.size() > static_cast<std::size_t>(INT_MAX))
        return TML_ERR_InvalidInputForDac;

    DacFile* file = TML_DAC_create_file();
    if (!file) return TML_ERR_FailToOpenDacFile;
    if (TML_DAC_open_file(file, file_name, "wb") != 0) {
        TML_DAC_close_file(file);
        return TML_ERR_FailToOpenDacFile;
    }
    // The names looked up by index are not freed here, unlike those write_from gets from
    // TML_DAC_ask_measure_names.
    int status = TML_DAC_set_abscissa_short_name(file, TML_DAC_ask_short_name(data.abscissa_index));
    if (status == 0) status = TML_DAC_set_abscissa_long_name(file, TML_DAC_ask_long_name(data.abscissa_index));
    if (status == 0) status = TML_DAC_set_ordinate_short_name(file, TML_DAC_ask_short_name(data.ordinate_index));
    if (status == 0) status = TML_DAC_set_ordinate_long_name(file, TML_DAC_ask_long_name(data.ordinate_index));
    if (status == 0) status = TML_DAC_set_sample_rate(file, data.sample_rate);
    if (status == 0) status = TML_DAC_set_start_x(file, data.start_x);
    // The samples are already floats, so they go out in one call with no narrowing buffer.
    if (status == 0) status = TML_DAC_write_samples(file, static_cast<int>(data.values.size()), data.values.data());
    int close_status = TML_DAC_close_file(file);
    // An error on close turns an otherwise successful write into a failure, so the caller must
    // check the result even if all samples were accepted.
    keep_first(&status, close_status);
    return status;
}

}  // namespace Velk::TmlUtil::DAC
