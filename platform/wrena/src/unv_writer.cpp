/*
 * Turns dataset records into the fixed-column text of a universal file and writes them through a
 * replacement file that takes the old file's place only when Close commits it. Each Write checks
 * its record and builds the lines in a string before sending them with Put; dataset 58 sends its
 * header that way and its values in large blocks. A record refused by the checks throws and leaves
 * the writer usable. A failed write is also kept in status_, which stops later writes and makes
 * Close abandon the replacement.
 */
#include "wrena/unv_writer.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kestra/cfi.h"
#include "kestra/error.h"
#include "unv_fields.h"
#include "unv_real_format.h"
#include "wrena/wrena_errors.h"

namespace Velk::CaeFem {

namespace {

using namespace wrena::detail;

// Bytes of formatted values gathered per write (half a megabyte: the file
// system pays per write call).
constexpr std::size_t kFlushAt = 1 << 19;
// Room past kFlushAt: a last line of fields and the delimiter.
constexpr std::size_t kBlockSlack = 8 * kMaxRealWidth;

// Throws without touching status_, so an error raised here does not by itself end the writer's
// work. Fail is the variant that also records the code.
[[noreturn]] void Refuse(int code, const std::string& detail) {
    Velk::Error::Exception e(code, detail);
    e.AddLocation(__FILE__, __LINE__);
    throw e;
}

// One line of fixed-width fields.
class LineBuilder {
public:
    // Holds a reference to the caller's string, which must outlive the builder. The dataset number
    // serves the error texts only. The field methods return the builder, so one chained statement
    // makes one line.
    explicit LineBuilder(std::string& out, int dataset) : out_(out), dataset_(dataset) {}
    // A number that does not fit is refused rather than widened, since one extra character would
    // shift every later field of the line. For example, -12345 needs six columns and cannot go
    // into a field of five. The name appears only in the error text.
    LineBuilder& I(long long value, int width, const char* name) {
        if (!AppendInt(out_, value, width)) {
            Refuse(WRENA_ERR_FIELD_TOO_WIDE, std::string(name) + " of dataset " + std::to_string(dataset_) + " (" +
                                                 std::to_string(value) + ") does not fit " + std::to_string(width) +
                                                 " columns");
        }
        return *this;
    }
    LineBuilder& E(double value, int width, int decimals, char exponent = 'E') {
        AppendReal(out_, value, width, decimals, exponent);
        return *this;
    }
    // Callers pass pad as false only for a text that ends its line, where no later field depends
    // on its width.
    LineBuilder& A(const std::string& text, std::size_t width, bool pad = true) {
        AppendText(out_, text, width, pad);
        return *this;
    }
    LineBuilder& X(std::size_t blanks) {
        out_.append(blanks, ' ');
        return *this;
    }
    void End() { out_.push_back('\n'); }

private:
    std::string& out_;
    int dataset_;
};

// Opens a dataset with the delimiter, -1 right-justified in six columns, and then the dataset
// number in the same six columns.
void Begin(std::string& out, int number) {
    out += "    -1\n";
    LineBuilder(out, number).I(number, 6, "the dataset number").End();
}

void Finish(std::string& out) { out += "    -1\n"; }

void Characteristics(std::string& out, const DS58DataCharacteristics& c) {
    LineBuilder(out, 58)
        .I(c.dataType, 10, "a data type")
        .I(c.lengthUnitExponent, 5, "a length unit exponent")
        .I(c.forceUnitExponent, 5, "a force unit exponent")
        .I(c.temperatureUnitExponent, 5, "a temperature unit exponent")
        .X(1)
        .A(c.axisLabel, 20)
        .X(1)
        .A(c.axisUnitsLabel, 20)
        .End();
}

}  // namespace

// Does not throw for a missing name or a failed open: both leave file_ null and the reason in
// status_, and the first Put then throws with that code.
UnvWriter::UnvWriter(const char* file_name) : file_name_(file_name ? file_name : "") {
    wrena::detail::RegisterErrorTexts();
    if (file_name_.empty()) {
        status_ = WRENA_ERR_NO_FILE_NAME;
        return;
    }
    file_ = Velk::System::KESTRA_open_replacement(file_name_.c_str(), "wb", &replacement_);
    if (!file_) status_ = WRENA_ERR_OPEN_FAILED;
}

// The result of Close is lost here, so a caller who needs to know whether the commit succeeded
// must call Close before destruction.
UnvWriter::~UnvWriter() { Close(); }

int UnvWriter::Close() {
    if (!file_) return status_;
    std::FILE* f = file_;
    // Cleared before the commit or the abandonment, so a second Close, such as the destructor's,
    // only returns the stored status and cannot hand the same stream over twice.
    file_ = nullptr;
    // After a failed write the old file stays as it was.
    if (status_ != 0) {
        Velk::System::KESTRA_abandon_replacement(f, &replacement_);
        return status_;
    }
    const bool ok = Velk::System::KESTRA_commit_replacement(f, &replacement_) == 0;
    if (!ok) status_ = WRENA_ERR_WRITE_FAILED;
    return ok ? 0 : WRENA_ERR_WRITE_FAILED;
}

// Keeps the first failure in status_ and throws the code it is given, with the file name put
// before the detail.
void UnvWriter::Fail(int code, const std::string& detail) {
    if (status_ == 0) status_ = code;
    Refuse(code, file_name_ + ": " + detail);
}

void UnvWriter::Put(const std::string& text) { Put(text.data(), text.size()); }

void UnvWriter::Put(const char* bytes, std::size_t size) {
    // Once a write has failed, every later Put throws the first code again. A Put after a
    // successful Close has no code to repeat and reports a failed write.
    if (!file_ || status_ != 0) Fail(status_ ? status_ : WRENA_ERR_WRITE_FAILED, "the file is not open");
    if (size > 0 && std::fwrite(bytes, 1, size, file_) != size) {
        Fail(WRENA_ERR_WRITE_FAILED, "the file could not be written");
    }
}

void UnvWriter::Write(const DS151Header& h) {
    std::string out;
    Begin(out, 151);
    LineBuilder(out, 151).A(h.modelFileName, 80, false).End();
    LineBuilder(out, 151).A(h.modelFileDescription, 80, false).End();
    LineBuilder(out, 151).A(h.programWhichCreatedDatabase, 80, false).End();
    LineBuilder(out, 151)
        .A(h.dateDatabaseCreated, 10)
        .A(h.timeDatabaseCreated, 10)
        .I(h.versionFromDatabase1, 10, "the first database version")
        .I(h.versionFromDatabase2, 10, "the second database version")
        .I(h.fileType, 10, "the file type")
        .End();
    LineBuilder(out, 151).A(h.dateDatabaseLastSaved, 10).A(h.timeDatabaseLastSaved, 10, false).End();
    LineBuilder(out, 151).A(h.programWhichCreatedUniversalFile, 80, false).End();
    LineBuilder(out, 151)
        .A(h.dateUniversalFileWritten, 10)
        .A(h.timeUniversalFileWritten, 10)
        .I(h.releaseWhichWroteUniversalFile, 5, "the release")
        .I(h.versionNumber, 5, "the version number")
        .I(h.hostId, 5, "the host id")
        .I(h.testId, 5, "the test id")
        .I(h.releaseCounterPerHost, 5, "the release counter")
        .End();
    Finish(out);
    Put(out);
    // Put has returned, so file_ is not null here. Flushing after the dataset makes an error on
    // bytes still buffered by stdio show up in this call, while Close can still abandon the
    // replacement.
    if (std::fflush(file_) != 0) Fail(WRENA_ERR_WRITE_FAILED, "the file could not be written");
}

void UnvWriter::Write(const DS164Units& u) {
    std::string out;
    Begin(out, 164);
    LineBuilder(out, 164)
        .I(u.unitsCode, 10, "the units code")
        .A(u.unitsDescription, 20)
        .I(u.temperatureMode, 10, "the temperature mode")
        .End();
    // Seventeen decimals give 18 significant digits, more than the 17 that identify any double, so
    // the factors can be read back exactly.
    LineBuilder(out, 164)
        .E(u.lengthFactor, 25, 17, 'D')
        .E(u.forceFactor, 25, 17, 'D')
        .E(u.temperatureFactor, 25, 17, 'D')
        .End();
    LineBuilder(out, 164).E(u.temperatureOffset, 25, 17, 'D').End();
    Finish(out);
    Put(out);
    if (std::fflush(file_) != 0) Fail(WRENA_ERR_WRITE_FAILED, "the file could not be written");
}

void UnvWriter::Write(const DS58Record& r) {
    // Checked whole before anything goes to the file.
    if (r.idLines.size() > 5) Refuse(WRENA_ERR_BAD_RECORD, "dataset 58 has more than five ID lines");
    const long long expected = r.ExpectedValueCount();
    // A negative count marks a record whose layout is unknown, and is tested first so that the
    // comparison below works with a real count.
    if (expected < 0) {
        Refuse(WRENA_ERR_BAD_RECORD, "dataset 58 has an unknown ordinate data type or abscissa spacing, "
                                     "or a negative number of points");
    }
    if (static_cast<long long>(r.values.size()) != expected) {
        Refuse(WRENA_ERR_BAD_RECORD, "dataset 58 holds " + std::to_string(r.values.size()) + " values where its " +
                                         std::to_string(r.dataForm.numberOfPoints) + " points need " +
                                         std::to_string(expected));
    }
    std::string out;
    Begin(out, 58);
    // The header has five ID lines whatever the record holds; with two given, the last three read
    // NONE.
    for (std::size_t i = 0; i < 5; ++i) {
        LineBuilder(out, 58).A(i < r.idLines.size() ? r.idLines[i] : std::string("NONE"), 80, false).End();
    }
    const auto& id = r.dofIdentification;
    LineBuilder(out, 58)
        .I(id.functionType, 5, "the function type")
        .I(id.functionIdentificationNumber, 10, "the function identification number")
        .I(id.versionNumber, 5, "the version number")
        .I(id.loadCase, 10, "the load case")
        .X(1)
        .A(id.responseEntityName, 10)
        .I(id.responseNode, 10, "the response node")
        .I(id.responseDirection, 4, "the response direction")
        .X(1)
        .A(id.referenceEntityName, 10)
        .I(id.referenceNode, 10, "the reference node")
        .I(id.referenceDirection, 4, "the reference direction")
        .End();
    const auto& f = r.dataForm;
    LineBuilder(out, 58)
        .I(f.ordinateDataType, 10, "the ordinate data type")
        .I(f.numberOfPoints, 10, "the number of points")
        .I(f.abscissaSpacing, 10, "the abscissa spacing")
        .E(f.abscissaMinimum, 13, 5)
        .E(f.abscissaIncrement, 13, 5)
        .E(f.zAxisValue, 13, 5)
        .End();
    Characteristics(out, r.abscissa);
    Characteristics(out, r.ordinateNumerator);
    Characteristics(out, r.ordinateDenominator);
    Characteristics(out, r.zAxis);

    // Record 12: 6E13.5 in single precision; 4E20.12 in double precision,
    // 2(E13.5,E20.12) and E13.5,2E20.12 for unevenly spaced real and
    // complex data.
    const int type = f.ordinateDataType;
    const bool single = type == 2 || type == 5;
    const bool uneven = f.abscissaSpacing == 0;
    // A group is an abscissa with its ordinate values when the spacing is uneven. Real data gives
    // groups of 2 and two groups a line (13 + 20 + 13 + 20 = 66 columns); complex data gives
    // groups of 3 and one group a line (13 + 20 + 20 = 53). Since per_line is a multiple of the
    // group, each uneven line starts with an abscissa.
    const std::size_t group = uneven ? (DS58Record::IsRealType(type) ? 2 : 3) : 1;
    const std::size_t per_line = single ? 6 : (uneven && group == 3 ? 3 : 4);
    // All integer fields of the header have been checked by now, so one that is too wide is
    // refused before any byte of this dataset is written.
    Put(out.data(), out.size());
    // The values are formatted straight into a block that goes to the file
    // whenever it is full (left uninitialised: every byte sent is written).
    const std::unique_ptr<char[]> block(new char[kFlushAt + kBlockSlack]);
    std::size_t used = 0;
    const std::size_t count = r.values.size();
    const double* const values = r.values.data();
    auto flush_if_full = [&] {
        if (used >= kFlushAt) {
            Put(block.get(), used);
            used = 0;
        }
    };
    // Whole lines of fields of one width, up to a full block at a time (the
    // last line may reach into the slack).
    auto lines_of = [&](auto put_lines, std::size_t line_bytes) {
        const std::size_t lines = count / per_line;
        for (std::size_t line = 0; line < lines;) {
            // The added line guarantees progress and lets the block reach kFlushAt. With 79-byte
            // lines and an empty block, 524288 / 79 gives 6636, so 6637 lines are made, 524323
            // bytes, 35 past the mark. The excess never passes one line.
            const std::size_t room = (kFlushAt - used) / line_bytes + 1;
            const std::size_t n = lines - line < room ? lines - line : room;
            used = static_cast<std::size_t>(put_lines(block.get() + used, values + line * per_line, n) - block.get());
            line += n;
            flush_if_full();
        }
        // The number of values written, from which the loop for the rest carries on at the start
        // of a line.
        return lines * per_line;
    };
    std::size_t i = 0;
    if (single) {
        i = lines_of(PutFieldLines<13, 6>, 6 * 13 + 1);
    } else if (!uneven) {
        i = lines_of(PutFieldLines<20, 4>, 4 * 20 + 1);
    }
    // The rest (the last short line; every line of the mixed layouts).
    for (std::size_t column = 0; i < count; ++i) {
        // In single precision every field is E13.5, even with uneven spacing. Otherwise only the
        // abscissa that leads each uneven group is.
        if (single || (uneven && i % group == 0)) {
            PutField<13>(block.get() + used, values[i]);
            used += 13;
        } else {
            PutField<20>(block.get() + used, values[i]);
            used += 20;
        }
        // The second test ends a short last line. Eight single-precision values give one line of
        // six from lines_of and a line of two here; without any values no newline is written.
        if (++column == per_line || i + 1 == count) {
            block[used++] = '\n';
            column = 0;
        }
        // Testing after each field keeps used below kFlushAt between rounds, so a field, its
        // newline or the final delimiter always starts before the slack.
        flush_if_full();
    }
    static constexpr char kDelimiter[] = "    -1\n";
    // The size less one leaves out the terminating null character. The delimiter goes out with the
    // last values instead of through Finish, which saves a write call.
    std::memcpy(block.get() + used, kDelimiter, sizeof kDelimiter - 1);
    used += sizeof kDelimiter - 1;
    Put(block.get(), used);
    if (std::fflush(file_) != 0) Fail(WRENA_ERR_WRITE_FAILED, "the file could not be written");
}

void UnvWriter::Write(const DS1858Record& c) {
    if (c.part3.size() > 5 || c.part4.size() > 5 || c.part5.size() > 5) {
        Refuse(WRENA_ERR_BAD_RECORD, "a part of dataset 1858 holds more than five values");
    }
    if (c.part6.size() > 2) Refuse(WRENA_ERR_BAD_RECORD, "part 6 of dataset 1858 holds more than two texts");
    std::string out;
    Begin(out, 1858);
    {
        LineBuilder line(out, 1858);
        for (int v : c.part1) line.I(v, 12, "a field of record 1");
        // Three zero fields complete the record. Zero fits any width, so the empty names can never
        // reach an error text.
        line.I(0, 12, "").I(0, 12, "").I(0, 12, "").End();
    }
    {
        LineBuilder line(out, 1858);
        for (int v : c.part2) line.I(v, 6, "a field of record 2");
        line.I(0, 6, "").I(0, 6, "").End();
    }
    for (const auto* part : {&c.part3, &c.part4, &c.part5}) {
        LineBuilder line(out, 1858);
        // Each of the three parts becomes a line of five fields, with 0.0 in place of absent
        // values.
        for (std::size_t i = 0; i < 5; ++i) line.E(i < part->size() ? (*part)[i] : 0.0, 15, 7);
        line.End();
    }
    LineBuilder(out, 1858)
        .A(c.part6.size() > 0 ? c.part6[0] : std::string("NONE"), 4)
        .X(2)
        .A(c.part6.size() > 1 ? c.part6[1] : std::string("NONE"), 4, false)
        .End();
    LineBuilder(out, 1858).A(c.part7, 80, false).End();
    Finish(out);
    Put(out);
    if (std::fflush(file_) != 0) Fail(WRENA_ERR_WRITE_FAILED, "the file could not be written");
}

}  // namespace Velk::CaeFem
