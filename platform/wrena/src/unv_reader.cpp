#include "wrena/unv_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "kestra/cfi.h"
#include "kestra/error.h"
#include "kestra/memory.h"
#include "unv_fields.h"
#include "unv_model_impl.h"
#include "wrena/wrena_errors.h"

namespace Velk::CaeFem {

namespace {

using namespace wrena::detail;

// Bytes of a record line that are looked at (the records are 80 columns
// wide; the rest of a longer line is read past and dropped).
constexpr std::size_t kRecordLineKeep = 1024;
// A line of data values may be longer than 80 columns, but not without bound.
constexpr std::size_t kDataLineMax = 1 << 16;
constexpr std::size_t kChunk = 1 << 16;

struct ReadError {
    int code;
    long long line;
    std::string what;
};

// Buffered bytes of the file, read as lines or as blocks of bytes.
class Source {
public:
    explicit Source(std::FILE* f) : f_(f), buf_(kChunk) {
        struct stat st {};
        if (::fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) size_ = static_cast<long long>(st.st_size);
    }

    long long LineNumber() const { return line_; }
    // Bytes not yet consumed, or -1 when the file's size is unknown.
    long long Remaining() const { return size_ < 0 ? -1 : size_ - static_cast<long long>(consumed_); }

    // The next line without its line end (LF, or CR LF). At most `keep`
    // bytes are kept; `longer` tells whether there were more. False at the
    // end of the file when no byte was left.
    bool NextLine(std::string& line, std::size_t keep, bool& longer) {
        line.clear();
        longer = false;
        std::size_t total = 0;
        char last = 0;
        bool any = false;
        for (;;) {
            if (pos_ == len_ && !Fill()) break;
            any = true;
            const char* start = buf_.data() + pos_;
            const std::size_t avail = len_ - pos_;
            const void* nl = std::memchr(start, '\n', avail);
            const std::size_t take = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - start) : avail;
            if (line.size() < keep + 1) line.append(start, std::min(take, keep + 1 - line.size()));
            total += take;
            if (take) last = start[take - 1];
            pos_ += take;
            consumed_ += take;
            if (nl) {
                ++pos_;
                ++consumed_;
                break;
            }
        }
        if (!any) return false;
        ++line_;
        if (last == '\r' && total > 0) {
            --total;
            if (line.size() > total) line.resize(total);
        }
        longer = total > keep;
        if (line.size() > keep) line.resize(keep);
        return true;
    }

    // NextLine's line as a view: into the buffer where the whole line lies
    // in it, else gathered into `scratch`. It holds until the next read.
    bool NextLineView(std::string_view& view, std::string& scratch, std::size_t keep, bool& longer) {
        if (pos_ < len_) {
            const char* start = buf_.data() + pos_;
            if (const void* nl = std::memchr(start, '\n', len_ - pos_)) {
                const std::size_t take = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
                pos_ += take + 1;
                consumed_ += take + 1;
                ++line_;
                const std::size_t total = take > 0 && start[take - 1] == '\r' ? take - 1 : take;
                longer = total > keep;
                view = std::string_view(start, std::min(total, keep));
                return true;
            }
        }
        if (!NextLine(scratch, keep, longer)) return false;
        view = scratch;
        return true;
    }

    // Appends the next n bytes to `out`, growing it as the bytes arrive;
    // false when the file ends first.
    bool ReadBytes(std::vector<unsigned char>& out, std::uint64_t n) {
        while (n > 0) {
            if (pos_ == len_ && !Fill()) return false;
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, len_ - pos_));
            out.insert(out.end(), buf_.data() + pos_, buf_.data() + pos_ + take);
            pos_ += take;
            consumed_ += take;
            n -= take;
        }
        return true;
    }

    bool SkipBytes(std::uint64_t n) {
        while (n > 0) {
            if (pos_ == len_ && !Fill()) return false;
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, len_ - pos_));
            pos_ += take;
            consumed_ += take;
            n -= take;
        }
        return true;
    }

private:
    bool Fill() {
        if (eof_) return false;
        pos_ = 0;
        len_ = std::fread(buf_.data(), 1, buf_.size(), f_);
        if (len_ == 0) {
            eof_ = true;
            if (std::ferror(f_)) throw ReadError{WRENA_ERR_READ_FAILED, line_, "the file could not be read"};
            return false;
        }
        return true;
    }

    std::FILE* f_;
    std::vector<char> buf_;
    std::size_t pos_ = 0, len_ = 0;
    bool eof_ = false;
    long long line_ = 0;
    std::uint64_t consumed_ = 0;
    long long size_ = -1;
};

class Parser {
public:
    Parser(Source& src, UnvModelImpl& model) : src_(src), model_(model) {}

    void ReadAll() {
        std::string line;
        bool longer = false;
        bool after_delimiter = false;
        while (src_.NextLine(line, kRecordLineKeep, longer)) {
            if (!after_delimiter) {
                if (IsBlank(line) && !longer) continue;
                if (longer || !IsDelimiter(line)) Fail(WRENA_ERR_NOT_UNIVERSAL_FILE, "a line outside of a dataset");
                after_delimiter = true;
                continue;
            }
            if (!longer && IsDelimiter(line)) continue;  // a doubled delimiter
            after_delimiter = false;
            ReadDataset(line);
        }
        // A delimiter at the very end, with no dataset after it, is harmless.
    }

private:
    [[noreturn]] void Fail(int code, const std::string& what) { throw ReadError{code, src_.LineNumber(), what}; }

    void ReadDataset(const std::string& head) {
        // Standard form: the number in columns 1-6, "b" in column 7 for the
        // binary form, then the binary header's fields.
        int number = 0;
        bool binary = false;
        bool standard = false;
        if (head.size() >= 7 && (head[6] == 'b' || head[6] == 'B') &&
            ParseInt(std::string_view(head).substr(0, 6), number) == Field::Ok) {
            binary = true;
            standard = true;
        } else {
            std::string_view t = TrimBlanks(head);
            std::size_t end = 0;
            while (end < t.size() && t[end] != ' ' && t[end] != '\t') ++end;
            std::string_view token = t.substr(0, end);
            if (!token.empty() && (token.back() == 'b' || token.back() == 'B')) {
                binary = true;
                token.remove_suffix(1);
            }
            if (ParseInt(token, number) != Field::Ok) Fail(WRENA_ERR_BAD_FIELD, "the dataset number");
        }
        current_ = number;
        switch (number) {
            case 151:
                if (binary) break;
                Read151();
                return;
            case 164:
                if (binary) break;
                Read164();
                return;
            case 58:
                if (binary && !standard) Fail(WRENA_ERR_BAD_FIELD, "the header line of dataset 58b");
                Read58(binary ? &head : nullptr);
                return;
            case 1858:
                if (binary) break;
                Read1858();
                return;
            default:
                break;
        }
        Skip(binary && standard ? &head : nullptr);
    }

    // The next record line of the current dataset.
    std::string Record(int record) {
        std::string line;
        bool longer = false;
        if (!src_.NextLine(line, kRecordLineKeep, longer)) {
            Fail(WRENA_ERR_TRUNCATED, "the file ends inside dataset " + std::to_string(current_));
        }
        if (!longer && IsDelimiter(line)) {
            Fail(WRENA_ERR_DATASET_TOO_SHORT,
                 "dataset " + std::to_string(current_) + " ends before its record " + std::to_string(record));
        }
        return line;
    }

    int Int(const CharColumns& c, std::size_t first, std::size_t width, const char* name) {
        int v = 0;
        if (ParseInt(c.Slice(first, width), v) == Field::Bad) Fail(WRENA_ERR_BAD_FIELD, Name(name));
        return v;
    }
    long long Int64(const CharColumns& c, std::size_t first, std::size_t width, const char* name) {
        long long v = 0;
        if (ParseInt64(c.Slice(first, width), v) == Field::Bad) Fail(WRENA_ERR_BAD_FIELD, Name(name));
        return v;
    }
    double Real(const CharColumns& c, std::size_t first, std::size_t width, const char* name) {
        double v = 0.0;
        if (ParseReal(c.Slice(first, width), v) == Field::Bad) Fail(WRENA_ERR_BAD_FIELD, Name(name));
        return v;
    }
    std::string Name(const char* name) const { return std::string(name) + " of dataset " + std::to_string(current_); }

    // Reads to the dataset's delimiter, dropping what is before it.
    void ToEnd() {
        std::string line;
        bool longer = false;
        while (src_.NextLine(line, kRecordLineKeep, longer)) {
            if (!longer && IsDelimiter(line)) return;
        }
        Fail(WRENA_ERR_TRUNCATED, "the file ends inside dataset " + std::to_string(current_));
    }

    void Skip(const std::string* binary_head) {
        // A binary dataset of another number: its header gives the number of
        // text lines and of bytes that follow; skip those before looking for
        // the delimiter, which the bytes may hold by chance.
        if (binary_head) {
            CharColumns c(*binary_head);
            long long lines = 0, bytes = 0;
            if (ParseInt64(c.Slice(19, 12), lines) == Field::Ok && ParseInt64(c.Slice(31, 12), bytes) == Field::Ok &&
                lines >= 0 && bytes >= 0) {
                std::string line;
                bool longer = false;
                for (long long i = 0; i < lines; ++i) {
                    if (!src_.NextLine(line, kRecordLineKeep, longer)) {
                        Fail(WRENA_ERR_TRUNCATED, "the file ends inside dataset " + std::to_string(current_));
                    }
                }
                const long long remaining = src_.Remaining();
                if ((remaining >= 0 && bytes > remaining) || !src_.SkipBytes(static_cast<std::uint64_t>(bytes))) {
                    Fail(WRENA_ERR_TRUNCATED, "the file ends inside the binary data of dataset " +
                                                  std::to_string(current_));
                }
            }
        }
        ToEnd();
    }

    void Read151() {
        auto d = std::make_unique<DS151Header>();
        {
            const std::string record_line = Record(1);
            CharColumns c(record_line);
            d->modelFileName = TextField(c, 0, 80);
        }
        {
            const std::string record_line = Record(2);
            CharColumns c(record_line);
            d->modelFileDescription = TextField(c, 0, 80);
        }
        {
            const std::string record_line = Record(3);
            CharColumns c(record_line);
            d->programWhichCreatedDatabase = TextField(c, 0, 80);
        }
        {
            const std::string record_line = Record(4);
            CharColumns c(record_line);
            d->dateDatabaseCreated = TextField(c, 0, 10);
            d->timeDatabaseCreated = TextField(c, 10, 10);
            d->versionFromDatabase1 = Int(c, 20, 10, "the first database version");
            d->versionFromDatabase2 = Int(c, 30, 10, "the second database version");
            d->fileType = Int(c, 40, 10, "the file type");
        }
        {
            const std::string record_line = Record(5);
            CharColumns c(record_line);
            d->dateDatabaseLastSaved = TextField(c, 0, 10);
            d->timeDatabaseLastSaved = TextField(c, 10, 10);
        }
        {
            const std::string record_line = Record(6);
            CharColumns c(record_line);
            d->programWhichCreatedUniversalFile = TextField(c, 0, 80);
        }
        {
            const std::string record_line = Record(7);
            CharColumns c(record_line);
            d->dateUniversalFileWritten = TextField(c, 0, 10);
            d->timeUniversalFileWritten = TextField(c, 10, 10);
            d->releaseWhichWroteUniversalFile = Int(c, 20, 5, "the release");
            d->versionNumber = Int(c, 25, 5, "the version number");
            d->hostId = Int(c, 30, 5, "the host id");
            d->testId = Int(c, 35, 5, "the test id");
            d->releaseCounterPerHost = Int(c, 40, 5, "the release counter");
        }
        ToEnd();
        model_.Add(std::move(d));
    }

    void Read164() {
        auto d = std::make_unique<DS164Units>();
        {
            const std::string record_line = Record(1);
            CharColumns c(record_line);
            d->unitsCode = Int(c, 0, 10, "the units code");
            d->unitsDescription = TextField(c, 10, 20);
            d->temperatureMode = Int(c, 30, 10, "the temperature mode");
        }
        {
            const std::string record_line = Record(2);
            CharColumns c(record_line);
            d->lengthFactor = Real(c, 0, 25, "the length factor");
            d->forceFactor = Real(c, 25, 25, "the force factor");
            d->temperatureFactor = Real(c, 50, 25, "the temperature factor");
        }
        {
            const std::string record_line = Record(3);
            CharColumns c(record_line);
            d->temperatureOffset = Real(c, 0, 25, "the temperature offset");
        }
        ToEnd();
        model_.Add(std::move(d));
    }

    void Read1858() {
        std::array<int, 3> part1{};
        {
            const std::string record_line = Record(1);
            CharColumns c(record_line);
            for (std::size_t i = 0; i < 3; ++i) part1[i] = Int(c, 12 * i, 12, "a field of record 1");
        }
        auto d = std::make_unique<DS1858Record>(part1[0]);
        d->part1 = part1;
        {
            const std::string record_line = Record(2);
            CharColumns c(record_line);
            for (std::size_t i = 0; i < 10; ++i) d->part2[i] = Int(c, 6 * i, 6, "a field of record 2");
        }
        std::vector<double>* parts[] = {&d->part3, &d->part4, &d->part5};
        for (int r = 0; r < 3; ++r) {
            const std::string record_line = Record(3 + r);
            CharColumns c(record_line);
            for (std::size_t i = 0; i < 5; ++i) parts[r]->push_back(Real(c, 15 * i, 15, "a value of records 3 to 5"));
        }
        {
            const std::string record_line = Record(6);
            CharColumns c(record_line);
            d->part6.push_back(TextField(c, 0, 4));
            d->part6.push_back(TextField(c, 6, 4));
        }
        {
            const std::string record_line = Record(7);
            CharColumns c(record_line);
            d->part7 = TextField(c, 0, 80);
        }
        ToEnd();
        model_.Add(std::move(d));
    }

    static void ReadCharacteristics(Parser& p, DS58DataCharacteristics& ch, const std::string& line) {
        CharColumns c(line);
        ch.dataType = p.Int(c, 0, 10, "a data type");
        ch.lengthUnitExponent = p.Int(c, 10, 5, "a length unit exponent");
        ch.forceUnitExponent = p.Int(c, 15, 5, "a force unit exponent");
        ch.temperatureUnitExponent = p.Int(c, 20, 5, "a temperature unit exponent");
        ch.axisLabel = TextField(c, 26, 20);
        ch.axisUnitsLabel = TextField(c, 47, 20);
    }

    void Read58(const std::string* binary_head) {
        auto d = std::make_unique<DS58Record>();
        int byte_order = 0;
        long long byte_count = 0;
        if (binary_head) {
            CharColumns c(*binary_head);
            byte_order = Int(c, 7, 6, "the byte ordering method");
            const int float_format = Int(c, 13, 6, "the floating-point format");
            const long long ascii_lines = Int64(c, 19, 12, "the number of text lines");
            byte_count = Int64(c, 31, 12, "the number of bytes");
            if (byte_order != 1 && byte_order != 2) Fail(WRENA_ERR_BINARY_FORMAT, Name("the byte ordering method"));
            if (float_format != 2) Fail(WRENA_ERR_BINARY_FORMAT, Name("the floating-point format"));
            if (ascii_lines != 11) Fail(WRENA_ERR_BAD_VALUE, Name("the number of text lines"));
            if (byte_count < 0) Fail(WRENA_ERR_BAD_VALUE, Name("the number of bytes"));
            d->SetBinary(true);
        }
        for (int r = 1; r <= 5; ++r) {
            const std::string record_line = Record(r);
            CharColumns c(record_line);
            d->idLines.push_back(TextField(c, 0, 80));
        }
        {
            const std::string record_line = Record(6);
            CharColumns c(record_line);
            auto& id = d->dofIdentification;
            id.functionType = Int(c, 0, 5, "the function type");
            id.functionIdentificationNumber = Int(c, 5, 10, "the function identification number");
            id.versionNumber = Int(c, 15, 5, "the version number");
            id.loadCase = Int(c, 20, 10, "the load case");
            id.responseEntityName = TextField(c, 31, 10);
            id.responseNode = Int(c, 41, 10, "the response node");
            id.responseDirection = Int(c, 51, 4, "the response direction");
            id.referenceEntityName = TextField(c, 56, 10);
            id.referenceNode = Int(c, 66, 10, "the reference node");
            id.referenceDirection = Int(c, 76, 4, "the reference direction");
        }
        {
            const std::string record_line = Record(7);
            CharColumns c(record_line);
            auto& f = d->dataForm;
            f.ordinateDataType = Int(c, 0, 10, "the ordinate data type");
            f.numberOfPoints = Int(c, 10, 10, "the number of points");
            f.abscissaSpacing = Int(c, 20, 10, "the abscissa spacing");
            f.abscissaMinimum = Real(c, 30, 13, "the abscissa minimum");
            f.abscissaIncrement = Real(c, 43, 13, "the abscissa increment");
            f.zAxisValue = Real(c, 56, 13, "the z-axis value");
            if (!DS58Record::IsKnownType(f.ordinateDataType)) Fail(WRENA_ERR_BAD_VALUE, Name("the ordinate data type"));
            if (f.abscissaSpacing != 0 && f.abscissaSpacing != 1) Fail(WRENA_ERR_BAD_VALUE, Name("the abscissa spacing"));
            if (f.numberOfPoints < 0) Fail(WRENA_ERR_BAD_VALUE, Name("the number of points"));
        }
        ReadCharacteristics(*this, d->abscissa, Record(8));
        ReadCharacteristics(*this, d->ordinateNumerator, Record(9));
        ReadCharacteristics(*this, d->ordinateDenominator, Record(10));
        ReadCharacteristics(*this, d->zAxis, Record(11));
        if (binary_head) {
            ReadBinaryValues(*d, byte_order, byte_count);
        } else {
            ReadTextValues(*d);
        }
        model_.Add(std::move(d));
    }

    // Record 12 in text form. The width of a value's field follows from its
    // place: single precision 13 columns (6E13.5); double precision 20
    // (4E20.12), except the abscissa of unevenly spaced data, 13
    // (2(E13.5,E20.12) real, E13.5,2E20.12 complex). Values are taken as
    // the file holds them, up to the delimiter; whether their count fits the
    // number of points is for the caller to judge.
    void ReadTextValues(DS58Record& d) {
        const int type = d.dataForm.ordinateDataType;
        const bool single = type == 2 || type == 5;
        const bool uneven = d.dataForm.abscissaSpacing == 0;
        const std::size_t group = uneven ? (DS58Record::IsRealType(type) ? 2 : 3) : 1;
        auto width = [&](std::size_t index) -> std::size_t {
            if (single) return 13;
            if (uneven && index % group == 0) return 13;
            return 20;
        };
        const long long expected = d.ExpectedValueCount();
        const long long remaining = src_.Remaining();
        // Room for what the file can hold at most (a value needs two bytes
        // at least), never more than the data form asks for.
        if (expected > 0) {
            long long room = remaining >= 0 ? remaining / 2 + 1 : 0;
            d.values.reserve(static_cast<std::size_t>(std::min(expected, room)));
            SM_advise_large_pages(d.values.data(), d.values.capacity() * sizeof(double));
        }
        std::string scratch;
        std::string_view line;
        bool longer = false;
        for (;;) {
            if (!src_.NextLineView(line, scratch, kDataLineMax, longer)) {
                Fail(WRENA_ERR_TRUNCATED, "the file ends inside the values of dataset 58");
            }
            if (longer) Fail(WRENA_ERR_LINE_TOO_LONG, "a line of values of dataset 58");
            if (IsDelimiter(line)) break;
            const std::string_view text = TrimTrailingBlanks(line);
            std::size_t pos = 0;
            while (pos < text.size()) {
                const std::size_t w = width(d.values.size());
                double v = 0.0;
                const std::string_view field = text.substr(pos, w);
                const bool laid_out = field.size() == w && (w == 20 ? ParseLaidOutReal<12>(field.data(), v)
                                                                    : ParseLaidOutReal<5>(field.data(), v));
                if (!laid_out) {
                    const Field r = ParseRealField(field, v);
                    if (r == Field::Bad) Fail(WRENA_ERR_BAD_FIELD, "a value of dataset 58");
                    if (r == Field::Empty) Fail(WRENA_ERR_BAD_FIELD, "an empty value field of dataset 58");
                }
                d.values.push_back(v);
                pos += w;
            }
        }
    }

    // Record 12 in binary form: IEEE values of 4 bytes (single precision)
    // or 8 (double), in the header's byte order, in the order of the text
    // form. For unevenly spaced double-precision data the abscissa takes 4
    // or 8 bytes; the byte count tells which.
    void ReadBinaryValues(DS58Record& d, int byte_order, long long byte_count) {
        const int type = d.dataForm.ordinateDataType;
        const bool single = type == 2 || type == 5;
        const bool uneven = d.dataForm.abscissaSpacing == 0;
        const long long group = uneven ? (DS58Record::IsRealType(type) ? 2 : 3) : 1;
        const long long n = d.dataForm.numberOfPoints;
        std::size_t x_size = single ? 4 : 8;
        const std::size_t y_size = single ? 4 : 8;
        if (!single && uneven) {
            if (byte_count == n * (4 + (group - 1) * 8)) {
                x_size = 4;
            } else if (byte_count != n * group * 8) {
                Fail(WRENA_ERR_BINARY_SIZE, "the number of bytes of dataset 58b");
            }
        } else if (byte_count % static_cast<long long>(y_size) != 0) {
            Fail(WRENA_ERR_BINARY_SIZE, "the number of bytes of dataset 58b");
        }
        const long long remaining = src_.Remaining();
        if (remaining >= 0 && byte_count > remaining) {
            Fail(WRENA_ERR_TRUNCATED, "the binary data of dataset 58b reach beyond the end of the file");
        }
        std::vector<unsigned char> bytes;
        if (remaining >= 0) bytes.reserve(static_cast<std::size_t>(byte_count));
        if (!src_.ReadBytes(bytes, static_cast<std::uint64_t>(byte_count))) {
            Fail(WRENA_ERR_TRUNCATED, "the binary data of dataset 58b reach beyond the end of the file");
        }
        const bool little = byte_order == 1;
        auto word = [&](std::size_t at, std::size_t size) {
            std::uint64_t u = 0;
            for (std::size_t k = 0; k < size; ++k) {
                const std::uint64_t b = bytes[at + k];
                u |= little ? b << (8 * k) : b << (8 * (size - 1 - k));
            }
            return u;
        };
        std::size_t at = 0;
        std::size_t index = 0;
        d.values.reserve(bytes.size() / 4);
        while (at < bytes.size()) {
            const std::size_t size = (uneven && index % static_cast<std::size_t>(group) == 0) ? x_size : y_size;
            if (at + size > bytes.size()) Fail(WRENA_ERR_BINARY_SIZE, "the number of bytes of dataset 58b");
            if (size == 4) {
                const auto u = static_cast<std::uint32_t>(word(at, 4));
                float f;
                std::memcpy(&f, &u, 4);
                d.values.push_back(f);
            } else {
                const std::uint64_t u = word(at, 8);
                double v;
                std::memcpy(&v, &u, 8);
                d.values.push_back(v);
            }
            at += size;
            ++index;
        }
        // The delimiter follows the bytes, on the same line or after a line end.
        std::string line;
        bool longer = false;
        for (;;) {
            if (!src_.NextLine(line, kRecordLineKeep, longer)) {
                Fail(WRENA_ERR_TRUNCATED, "the file ends after the binary data of dataset 58b");
            }
            if (longer) break;
            if (IsBlank(line)) continue;
            if (IsDelimiter(line)) return;
            break;
        }
        Fail(WRENA_ERR_BINARY_SIZE, "the binary data of dataset 58b are not followed by the end of the dataset");
    }

    Source& src_;
    UnvModelImpl& model_;
    int current_ = 0;
};

}  // namespace

UnvReader::UnvReader(const char* file_name) : file_name_(file_name ? file_name : "") {
    wrena::detail::RegisterErrorTexts();
    if (file_name_.empty()) {
        status_ = WRENA_ERR_NO_FILE_NAME;
        message_ = "no universal file name was given";
        return;
    }
    file_ = Velk::System::KESTRA_fopen(file_name_.c_str(), "rb");
    if (!file_) {
        status_ = WRENA_ERR_OPEN_FAILED;
        message_ = file_name_ + ": the file could not be opened";
    }
}

UnvReader::~UnvReader() {
    if (file_) std::fclose(file_);
}

int UnvReader::Read(UnvModelImpl& model) {
    if (!file_) return status_;
    status_ = 0;
    message_.clear();
    error_line_ = 0;
    std::rewind(file_);
    try {
        Source src(file_);
        Parser parser(src, model);
        parser.ReadAll();
    } catch (const ReadError& e) {
        status_ = e.code;
        error_line_ = e.line;
        message_ = file_name_ + ": line " + std::to_string(e.line) + ": " + e.what;
    } catch (const std::bad_alloc&) {
        status_ = KESTRA_ERR_NO_MEMORY;
        message_ = file_name_ + ": out of memory";
    } catch (const std::exception& e) {
        status_ = WRENA_ERR_READ_FAILED;
        message_ = file_name_ + ": " + e.what();
    }
    return status_;
}

}  // namespace Velk::CaeFem
