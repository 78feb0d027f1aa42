// MAT files: the Level 4 writer and the Level 4 and Level 5 readers.
//
// Level 4: five 32-bit integers (type word, rows, columns, imaginary flag,
// name length), the name with its terminating zero, then rows x columns
// doubles column by column. Level 5: a 128-byte header whose bytes 126-127
// tell the byte order, then data elements, each a tag (type, byte count)
// followed by its data; a matrix element holds sub-elements for the array
// flags, the dimensions, the name and the real and imaginary parts.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <vector>

#include "kestra/binary_records.h"
#include "kestra/cfi.h"
#include "kestra/error.h"
#include "kestra/memory.h"
#include "kestra/str.h"
#include "tml_afu_mat_internal.h"
#include "tml_file_end.h"
#include "tml_file_missing.h"
#include "tmlutil/no/ind/tml_guarded.h"
#include "tmlutil/no/ind/tml_store_codes.h"
#include "tmlutil/tml_afu_mat.h"
#include "tmlutil/tml_error_codes.h"

namespace {

constexpr const char* kSource = "src/tmlutil/fileinterface/ind/tml_afu_mat";

constexpr int kMatFileType = CFI_TYPE_MAT;

// Level 5 data types and the array class that is read.
constexpr std::uint32_t kMiInt8 = 1;
constexpr std::uint32_t kMiInt32 = 5;
constexpr std::uint32_t kMiUint32 = 6;
constexpr std::uint32_t kMiDouble = 9;
constexpr std::uint32_t kMiMatrix = 14;
constexpr std::uint32_t kMxDoubleClass = 6;
constexpr std::uint32_t kComplexFlag = 0x800;

// Points written per call (a megabyte or more: the file system pays per
// write call), so that no buffer grows with the curve.
constexpr int kPointsPerChunk = 1 << 16;
// Columns read per call (one large read rather than many small ones).
constexpr std::size_t kColumnsPerRead = 1 << 16;

std::uint64_t file_size_of(int handle) {
    long long size = 0;
    if (CFI_ask_file_size(handle, &size) != 0 || size < 0) return 0;
    return static_cast<std::uint64_t>(size);
}

// A stream seeks with a system call even to where it stands (and drops what
// it has read ahead); the reader only reads, so a seek to the current
// position is left out.
int seek(int handle, std::int64_t position) {
    int status = 0;
    std::int64_t now = -1;
    fm1310a(handle, &now, &status);
    if (status == 0 && now == position) return 0;
    status = 0;
    fm1311a(handle, position, &status);
    return status;
}

// Cosine and sine of an angle in degrees; exact at multiples of 90 degrees,
// where a conversion to radians would leave rounding residue (cos 90 = 6e-17).
void cos_sin_degrees(double degrees, double* c, double* s) {
    double r = std::fmod(degrees, 360.0);
    if (r < 0) r += 360.0;
    if (r == 0.0) { *c = 1; *s = 0; return; }
    if (r == 90.0) { *c = 0; *s = 1; return; }
    if (r == 180.0) { *c = -1; *s = 0; return; }
    if (r == 270.0) { *c = 0; *s = -1; return; }
    double rad = degrees * (M_PI / 180.0);
    *c = std::cos(rad);
    *s = std::sin(rad);
}

// A new array of n doubles (never null, also for none).
Velk::Memory::ScopedSMArray<double> new_doubles(std::size_t n) {
    return Velk::Memory::ScopedSMArray<double>(static_cast<double*>(SM_alloc(n * sizeof(double))));
}

// A sub-element of a Level 5 matrix: its type, its byte count, where its data
// start and where the next sub-element starts.
struct SubElement {
    std::uint32_t type = 0;
    std::uint32_t bytes = 0;
    std::int64_t data = 0;
    std::int64_t next = 0;
};

// Reads the tag at `position`, which must lie with its data before `end`.
// The short form packs the byte count (at most 4) into the upper half of the
// first word and keeps the data in the second word.
bool read_sub_element(int handle, std::int64_t position, std::int64_t end, bool swap, SubElement* e) {
    if (position < 0 || position + 8 > end) return false;
    std::int32_t words[2];
    if (seek(handle, position) != 0 || TML_AFU_MAT_read_ints(handle, 2, words, swap) != 0) return false;
    auto first = static_cast<std::uint32_t>(words[0]);
    if ((first >> 16) != 0) {
        e->type = first & 0xFFFFu;
        e->bytes = first >> 16;
        if (e->bytes > 4) return false;
        e->data = position + 4;
        e->next = position + 8;
        return true;
    }
    e->type = first;
    e->bytes = static_cast<std::uint32_t>(words[1]);
    e->data = position + 8;
    if (static_cast<std::int64_t>(e->bytes) > end - e->data) return false;
    // Data are padded to a multiple of eight bytes.
    e->next = e->data + ((static_cast<std::int64_t>(e->bytes) + 7) & ~std::int64_t{7});
    return true;
}

}  // namespace

// ---- numbers --------------------------------------------------------------------------

void TML_AFU_MAT_swap_ints(int count, std::int32_t* values) {
    for (int i = 0; values && i < count; ++i) {
        auto v = static_cast<std::uint32_t>(values[i]);
        v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
        values[i] = static_cast<std::int32_t>(v);
    }
}

void TML_AFU_MAT_swap_doubles(int count, double* values) {
    for (int i = 0; values && i < count; ++i) {
        unsigned char b[8];
        std::memcpy(b, &values[i], 8);
        for (int k = 0; k < 4; ++k) {
            unsigned char x = b[k];
            b[k] = b[7 - k];
            b[7 - k] = x;
        }
        std::memcpy(&values[i], b, 8);
    }
}

int TML_AFU_MAT_read_ints(int handle, int count, std::int32_t* values, bool swap) {
    int status = 0;
    fm1104(handle, count, values, &status);
    if (status != 0) return TML_ERR_FailToReadHeaderFromMatFile;
    if (swap) TML_AFU_MAT_swap_ints(count, values);
    return 0;
}

int TML_AFU_MAT_read_doubles(int handle, int count, double* values, bool swap) {
    int status = 0;
    fm1102(handle, count, values, &status);
    if (status != 0) return TML_ERR_FailToReadDataFromMatFile;
    if (swap) TML_AFU_MAT_swap_doubles(count, values);
    return 0;
}

int TML_AFU_MAT_write_ints(int handle, int count, const std::int32_t* values, bool swap) {
    int status = 0;
    if (swap && count > 0 && values) {
        std::vector<std::int32_t> copy(values, values + count);
        TML_AFU_MAT_swap_ints(count, copy.data());
        fm1204(handle, count, copy.data(), &status);
    } else {
        fm1204(handle, count, values, &status);
    }
    return status != 0 ? TML_ERR_FailToWriteHeaderToMatFile : 0;
}

int TML_AFU_MAT_write_doubles(int handle, int count, const double* values, bool swap) {
    int status = 0;
    if (swap && count > 0 && values) {
        std::vector<double> copy(values, values + count);
        TML_AFU_MAT_swap_doubles(count, copy.data());
        fm1202(handle, count, copy.data(), &status);
    } else {
        fm1202(handle, count, values, &status);
    }
    return status != 0 ? TML_ERR_FailToWriteDataToMatFile : 0;
}

// ---- writing ------------------------------------------------------------------------------

int TML_AFU_MAT_write_level4(int handle, const TML_AFU_MAT_data_s* d) {
    if (!d) return TML_ERR_NullValue;
    const bool complex = d->data_format != tml::store_codes::kFormatReal;
    if (d->point_count < 1 || d->column_count < 1 || !d->abscissa_values || !d->ordinate_columns ||
        !d->ordinate_columns[0] || (complex && (d->column_count < 2 || !d->ordinate_columns[1])))
        return TML_ERR_FailToWriteDataToMatFile;

    const int rows = complex ? 3 : 2;
    // Type word 0: little-endian IEEE doubles, a numeric full matrix.
    const std::int32_t header[5] = {0, rows, d->point_count, 0, 4};
    if (TML_AFU_MAT_write_ints(handle, 5, header, false) != 0) return TML_ERR_FailToWriteHeaderToMatFile;
    int status = 0;
    fm1203(handle, 4, "ans", &status);
    if (status != 0) return status;

    // Column by column: abscissa, first ordinate value and, with three rows,
    // the second. The file has no place for the data format, and a reader
    // takes the third row as imaginary parts: magnitude and phase (degrees)
    // are written as real and imaginary parts so that the file holds the
    // same complex values.
    std::vector<double> chunk(static_cast<std::size_t>(rows) * kPointsPerChunk);
    const double* x = d->abscissa_values;
    const double* a = d->ordinate_columns[0];
    const double* b = complex ? d->ordinate_columns[1] : nullptr;
    for (int start = 0; start < d->point_count; start += kPointsPerChunk) {
        int n = d->point_count - start < kPointsPerChunk ? d->point_count - start : kPointsPerChunk;
        double* out = chunk.data();
        if (!complex) {
            for (int i = 0; i < n; ++i) {
                out[2 * i] = x[start + i];
                out[2 * i + 1] = a[start + i];
            }
        } else if (d->data_format == tml::store_codes::kFormatMagnitudePhase) {
            for (int i = 0; i < n; ++i) {
                double c, s;
                cos_sin_degrees(b[start + i], &c, &s);
                out[3 * i] = x[start + i];
                out[3 * i + 1] = a[start + i] * c;
                out[3 * i + 2] = a[start + i] * s;
            }
        } else {
            for (int i = 0; i < n; ++i) {
                out[3 * i] = x[start + i];
                out[3 * i + 1] = a[start + i];
                out[3 * i + 2] = b[start + i];
            }
        }
        if (TML_AFU_MAT_write_doubles(handle, rows * n, chunk.data(), false) != 0)
            return TML_ERR_FailToWriteDataToMatFile;
    }
    return 0;
}

extern "C" int TML_AFU_MAT_write_mat_file(const char* file, TML_AFU_MAT_data_s* d) {
    if (!file || !*file || !d) return TML_ERR_NullValue;
    if (CFI_get_file_type(file) != kMatFileType) return TML_ERR_NotMatFile;
    const bool exists = CFI_ask_file_exist(file) == 0;
    int handle = 0;
    if (CFI_open_file(file, exists ? CFI_ACCESS_REWRITE : CFI_ACCESS_WRITE, kMatFileType, 1, &handle) != 0)
        return TML_ERR_FailToOpenMatFile;

    int status = 0;
    try {
        status = TML_AFU_MAT_write_level4(handle, d);
        // A file rewritten in place loses the tail of its older contents.
        if (status == 0 && exists && TML_FILE_cut_at_position(handle) != 0) status = TML_ERR_FailToWriteDataToMatFile;
    } catch (...) {
        status = tml::StatusOfCurrentException({kSource, __LINE__});
    }
    // A failed write leaves the previous file as it was.
    if (status != 0) {
        CFI_abandon_file(handle);
        return status;
    }
    return CFI_close_file(handle, 0) != 0 ? TML_ERR_FailToCloseMatFile : 0;
}

// ---- reading ------------------------------------------------------------------------------

int TML_AFU_MAT_read_level4(int handle, std::uint64_t file_size, TML_AFU_MAT_data_s* d) {
    if (!d) return TML_ERR_NullValue;
    if (file_size < 20) return TML_ERR_NotSupportMatFormat;
    std::int32_t header[5];
    if (seek(handle, 0) != 0 || TML_AFU_MAT_read_ints(handle, 5, header, false) != 0)
        return TML_ERR_NotSupportMatFormat;
    const std::int32_t type = header[0], rows = header[1], columns = header[2], imaginary = header[3],
                       name_length = header[4];
    // Only little-endian doubles of a real full matrix are read: any other
    // type word would be misread as such doubles.
    if (type != 0 || imaginary != 0) return TML_ERR_NotSupportMatFormat;
    if (rows != 2 && rows != 3) return TML_ERR_NotSupportMatFormat;
    if (columns < 0 || name_length < 1) return TML_ERR_NotSupportMatFormat;
    // The values follow the name, whose length the header declares.
    const std::uint64_t start = 20 + static_cast<std::uint64_t>(name_length);
    const std::uint64_t count = static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(columns);
    if (start > file_size || count > (file_size - start) / 8 || count > static_cast<std::uint64_t>(INT32_MAX))
        return TML_ERR_NotSupportMatFormat;

    const bool complex = rows == 3;
    const auto n = static_cast<std::size_t>(columns);
    Velk::Memory::ScopedSMArray<double> x = new_doubles(n), re = new_doubles(n), im;
    if (complex) im = new_doubles(n);
    Velk::Memory::ScopedSMArray<double*> ordinates(complex ? 2 : 1);
    // Column after column through one small buffer, split into the rows as
    // they come.
    if (columns > 0) {
        if (seek(handle, static_cast<std::int64_t>(start)) != 0) return TML_ERR_NotSupportMatFormat;
        const std::size_t piece = n < kColumnsPerRead ? n : kColumnsPerRead;
        std::unique_ptr<double[]> values(new double[piece * static_cast<std::size_t>(rows)]);
        const double* v = values.get();
        double* xs = x.get();
        double* res = re.get();
        double* ims = im.get();
        for (std::size_t done = 0; done < n;) {
            const std::size_t m = n - done < piece ? n - done : piece;
            if (TML_AFU_MAT_read_doubles(handle, static_cast<int>(m) * rows, values.get(), false) != 0)
                return TML_ERR_NotSupportMatFormat;
            if (complex) {
                for (std::size_t i = 0; i < m; ++i) {
                    xs[done + i] = v[3 * i];
                    res[done + i] = v[3 * i + 1];
                    ims[done + i] = v[3 * i + 2];
                }
            } else {
                for (std::size_t i = 0; i < m; ++i) {
                    xs[done + i] = v[2 * i];
                    res[done + i] = v[2 * i + 1];
                }
            }
            done += m;
        }
    }
    // Every allocation has succeeded: hand over.
    TML_AFU_MAT_init_data(d);
    d->point_count = columns;
    d->data_format = complex ? 1 : 0;
    d->column_count = complex ? 2 : 1;
    ordinates[0] = re.release();
    if (complex) ordinates[1] = im.release();
    d->ordinate_columns = ordinates.release();
    d->abscissa_values = x.release();
    return 0;
}

int TML_AFU_MAT_read_level5_element(int handle, std::int64_t position, std::uint64_t file_size, bool swap,
                                    TML_AFU_MAT_level5_element_s* element) {
    constexpr int kBad = TML_ERR_NotSupportMatFormat;
    if (!element) return TML_ERR_NullValue;
    *element = TML_AFU_MAT_level5_element_s{};
    const auto size = static_cast<std::int64_t>(file_size);
    if (position < 0 || position + 8 > size) return kBad;

    // Tag: a matrix (a compressed element, type 15, is not read).
    std::int32_t tag[2];
    if (seek(handle, position) != 0 || TML_AFU_MAT_read_ints(handle, 2, tag, swap) != 0) return kBad;
    if (static_cast<std::uint32_t>(tag[0]) != kMiMatrix) return kBad;
    const auto bytes = static_cast<std::uint32_t>(tag[1]);
    const std::int64_t end = position + 8 + static_cast<std::int64_t>(bytes);
    if (end > size) return kBad;

    // Array flags: complex bit and class.
    SubElement flags;
    if (!read_sub_element(handle, position + 8, end, swap, &flags) || flags.type != kMiUint32 || flags.bytes < 4)
        return kBad;
    std::int32_t flag_word = 0;
    if (seek(handle, flags.data) != 0 || TML_AFU_MAT_read_ints(handle, 1, &flag_word, swap) != 0) return kBad;
    const bool complex = (static_cast<std::uint32_t>(flag_word) & kComplexFlag) != 0;
    if ((static_cast<std::uint32_t>(flag_word) & 0xFFu) != kMxDoubleClass) return kBad;

    // Dimensions: two. A 1 x N row vector holds N values, as an N x 1 column
    // vector does; of an N x d matrix the first column is read.
    SubElement dims;
    if (!read_sub_element(handle, flags.next, end, swap, &dims) || dims.type != kMiInt32 || dims.bytes != 8)
        return kBad;
    std::int32_t dim[2];
    if (seek(handle, dims.data) != 0 || TML_AFU_MAT_read_ints(handle, 2, dim, swap) != 0) return kBad;
    if (dim[0] < 0 || dim[1] < 0) return kBad;
    std::int32_t n = dim[0], d = dim[1];
    if (dim[0] == 1) {
        n = dim[1];
        d = 1;
    }

    // Name: as long as its tag declares, in the short or the long form.
    SubElement name;
    if (!read_sub_element(handle, dims.next, end, swap, &name) || name.type != kMiInt8 || name.bytes < 1 ||
        name.bytes > 64)
        return kBad;
    char text[65] = {};
    int status = 0;
    if (seek(handle, name.data) != 0) return kBad;
    fm1103(handle, static_cast<int>(name.bytes), text, &status);
    if (status != 0) return kBad;
    if (std::strlen(text) != 1) return kBad;
    bool is_y;
    if (text[0] == 'X' || text[0] == 'x') {
        is_y = false;
        if (complex || d > 1) return kBad;
    } else if (text[0] == 'Y' || text[0] == 'y') {
        is_y = true;
        if (d > 2) return kBad;
    } else {
        return kBad;
    }

    // Real part, then for a complex Y the imaginary part: n doubles each.
    const auto need = static_cast<std::int64_t>(n) * 8;
    SubElement real;
    if (!read_sub_element(handle, name.next, end, swap, &real) || real.type != kMiDouble || real.bytes < need)
        return kBad;
    SubElement imag;
    if (complex && (!read_sub_element(handle, real.next, end, swap, &imag) || imag.type != kMiDouble ||
                    imag.bytes < need))
        return kBad;
    const auto count = static_cast<std::size_t>(n);
    Velk::Memory::ScopedSMArray<double> values = new_doubles(complex ? 2 * count : count);
    if (n > 0) {
        if (seek(handle, real.data) != 0 || TML_AFU_MAT_read_doubles(handle, n, values.get(), swap) != 0) return kBad;
        if (complex &&
            (seek(handle, imag.data) != 0 || TML_AFU_MAT_read_doubles(handle, n, values.get() + n, swap) != 0))
            return kBad;
    }

    element->is_y = is_y;
    element->is_complex = complex;
    element->count = n;
    element->values = values.release();
    element->next = end;
    return 0;
}

int TML_AFU_MAT_read_level5(int handle, std::uint64_t file_size, TML_AFU_MAT_data_s* d) {
    if (!d) return TML_ERR_NullValue;
    if (file_size < 128) return TML_ERR_NotSupportMatFormat;
    // The endian indicator reads "MI" when the file's byte order is not ours.
    char indicator[2] = {};
    int status = 0;
    if (seek(handle, 126) != 0) return TML_ERR_NotSupportMatFormat;
    fm1103(handle, 2, indicator, &status);
    if (status != 0) return TML_ERR_NotSupportMatFormat;
    const bool swap = indicator[0] == 'M' && indicator[1] == 'I';

    TML_AFU_MAT_level5_element_s first, second;
    status = TML_AFU_MAT_read_level5_element(handle, 128, file_size, swap, &first);
    if (status == 0) status = TML_AFU_MAT_read_level5_element(handle, first.next, file_size, swap, &second);
    Velk::Memory::ScopedSMArray<double> first_values(first.values), second_values(second.values);
    if (status != 0) return status;
    if (first.is_y == second.is_y || first.count != second.count) return TML_ERR_NotSupportMatFormat;

    const TML_AFU_MAT_level5_element_s& y = first.is_y ? first : second;
    Velk::Memory::ScopedSMArray<double>& x_values = first.is_y ? second_values : first_values;
    Velk::Memory::ScopedSMArray<double>& y_values = first.is_y ? first_values : second_values;

    const auto n = static_cast<std::size_t>(y.count);
    Velk::Memory::ScopedSMArray<double*> ordinates(y.is_complex ? 2 : 1);
    Velk::Memory::ScopedSMArray<double> imag;
    if (y.is_complex) {
        imag = new_doubles(n);
        for (std::size_t i = 0; i < n; ++i) imag[i] = y_values[n + i];
    }
    TML_AFU_MAT_init_data(d);
    d->point_count = y.count;
    d->data_format = y.is_complex ? 1 : 0;
    d->column_count = y.is_complex ? 2 : 1;
    // The real parts stay in the front of Y's array.
    ordinates[0] = y_values.release();
    if (y.is_complex) ordinates[1] = imag.release();
    d->ordinate_columns = ordinates.release();
    d->abscissa_values = x_values.release();
    return 0;
}

extern "C" {

void TML_AFU_MAT_init_data(TML_AFU_MAT_data_s* d) {
    if (!d) return;
    std::memset(d, 0, sizeof *d);
    d->spacing = 1;
}

void TML_AFU_MAT_free_data(TML_AFU_MAT_data_s* d) {
    if (!d) return;
    SM_free(d->abscissa_values);
    if (d->ordinate_columns) {
        for (int i = 0; i < d->column_count; ++i) SM_free(d->ordinate_columns[i]);
        SM_free(d->ordinate_columns);
    }
    TML_AFU_MAT_init_data(d);
}

int TML_AFU_MAT_read_mat_file(const char* file, TML_AFU_MAT_data_s* d) {
    if (!file || !*file || !d) return TML_ERR_NullValue;
    if (CFI_get_file_type(file) != kMatFileType)
        return TML_FILE_missing_or(file, TML_ERR_MatFileNotExist, TML_ERR_NotMatFile);
    int handle = 0;
    if (CFI_open_file(file, CFI_ACCESS_READ, kMatFileType, 1, &handle) != 0)
        return TML_FILE_missing_or(file, TML_ERR_MatFileNotExist, TML_ERR_FailToOpenMatFile);

    int status = 0;
    try {
        // The size first: asking it later would drop the stream's buffer.
        const std::uint64_t size = file_size_of(handle);
        char first = 0;  // the file was opened at its start
        fm1103(handle, 1, &first, &status);
        if (status == 0)
            status = first != 0 ? TML_AFU_MAT_read_level5(handle, size, d) : TML_AFU_MAT_read_level4(handle, size, d);
    } catch (...) {
        status = tml::StatusOfCurrentException({kSource, __LINE__});
    }
    // A failed write leaves the previous file as it was.
    if (status != 0) {
        CFI_abandon_file(handle);
        return status;
    }
    return CFI_close_file(handle, 0) != 0 ? TML_ERR_FailToCloseMatFile : 0;
}

}  // extern "C"
