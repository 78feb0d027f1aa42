// Punch-file reader.
//
// The whole file is read into memory as lines, then walked block by block.
// A block starts at a "$TITLE" line: title, subtitle, label and result-kind
// lines (panel kinds have two more header lines), a data-format line, a
// subcase line and a sort line, then its data lines up to the next line
// that starts with "$". Load tables ("$SUBCASE" followed by "$LOAD") are
// read wherever they stand between blocks. Every look at a following line
// is bounded by the end of the file: a block that the end cuts short gives
// the points that are whole.
//
// Result kinds, sort keys and point types are recognised by the hash of
// their text (TML_PCH_hash_text); the tables below name the texts.

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "craka/xy_function_enums.h"
#include "kestra/cfi.h"
#include "kestra/error.h"
#include "kestra/l10n.h"
#include "kestra/memory.h"
#include "kestra/ustring.h"
#include "marlo/info_window.h"
#include "plova/plova.h"
#include "tml_afu_pch_internal.h"
#include "tmlutil/no/ind/tml_store_codes.h"
#include "tmlutil/tml_afu_pch.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/no/ind/tml_guarded.h"
#include "tmlutil/tml_number_text.h"

namespace {

using std::string_view;

constexpr const char* kSource = "fileinterface/ind/tml_afu_pch_read";
constexpr const char* kContext = "TmlAfuPchFileInterface";

struct UnitPair {
    int unit;
    int measure;
};

constexpr UnitPair kNoUnit = {0, 0};
constexpr UnitPair kTimeSeconds = {PA_xy_function_unit_TimeSec, PA_xy_function_measure_Time};
constexpr UnitPair kFrequencyHz = {PA_xy_function_unit_FrequencyHz, PA_xy_function_measure_Frequency};
constexpr UnitPair kNumber = {PA_xy_function_unit_Number, PA_xy_function_measure_Number};
constexpr UnitPair kPressureKpa = {PA_xy_function_unit_PressureKpa, PA_xy_function_measure_Pressure};

enum class BlockForm { Point, Panel };

// The result kinds that are read, by the hash of the kind line.
struct ResultKind {
    std::uint32_t hash;
    int requested_type;  // PA_AFU_MANAGER_requested_measure_type
    BlockForm form;
    UnitPair ordinate;
    UnitPair rotational;
};

constexpr ResultKind kResultKinds[] = {
    // "DISPLACEMENTS"
    {0xd90ee8a1u, PA_AFU_MANAGER_requested_measure_type_Displacement, BlockForm::Point,
     {PA_xy_function_unit_DisplacementMm, PA_xy_function_measure_Displacement},
     {PA_xy_function_unit_AngularDisplacementRadian, PA_xy_function_measure_AngularDisplacement}},
    // "DISPLACEMENTS (SOLUTION SET)"
    {0x461cd05bu, PA_AFU_MANAGER_requested_measure_type_Displacement, BlockForm::Point,
     {PA_xy_function_unit_DisplacementMm, PA_xy_function_measure_Displacement},
     {PA_xy_function_unit_AngularDisplacementRadian, PA_xy_function_measure_AngularDisplacement}},
    // "VELOCITY"
    {0x0daccd52u, PA_AFU_MANAGER_requested_measure_type_Velocity, BlockForm::Point,
     {PA_xy_function_unit_VelocityMm, PA_xy_function_measure_Velocity},
     {PA_xy_function_unit_AngularVelocityRadian, PA_xy_function_measure_AngularVelocity}},
    // "ACCELERATION"
    {0xecdbb567u, PA_AFU_MANAGER_requested_measure_type_Acceleration, BlockForm::Point,
     {PA_xy_function_unit_AccelerationMm, PA_xy_function_measure_Acceleration},
     {PA_xy_function_unit_AngularAccelerationRadian, PA_xy_function_measure_AngularAcceleration}},
    // "PRESSURE"
    {0x703b81e0u, PA_AFU_MANAGER_requested_measure_type_Pressure, BlockForm::Point, kPressureKpa, kNoUnit},
    // "ABSOLUTE PANEL CONTRIBUTIONS"
    {0xbd476811u, PA_AFU_MANAGER_requested_measure_type_Pressure, BlockForm::Panel, kPressureKpa, kNoUnit},
    // "NORMALIZED PANEL CONTRIBUTIONS"
    {0x15d162a7u, PA_AFU_MANAGER_requested_measure_type_Pressure, BlockForm::Panel, kPressureKpa, kNoUnit},
};

// The sort key of the blocks that are read: "POINT ID".
constexpr std::uint32_t kPointIdHash = 0x7c2fb044u;

// Point types, by the hash of column 18 of a point block's first data line.
enum class PointType { SixComponents, TimeComponent, OneComponent, None };
struct PointTypeRow {
    std::uint32_t hash;
    PointType type;
};
constexpr PointTypeRow kPointTypes[] = {
    {0x2b5e2u, PointType::SixComponents},  // "G", grid point
    {0x2b5e8u, PointType::TimeComponent},  // "M"
    {0x2b5f6u, PointType::OneComponent},   // "S", scalar point
};

constexpr const char* kComponentSuffixes[6] = {"-X", "-Y", "-Z", "-RX", "-RY", "-RZ"};

struct DataFormatRow {
    const char* text;
    int format;
};
constexpr DataFormatRow kDataFormats[] = {{"REAL OUTPUT", 0}, {"REAL-IMAGINARY", 1}, {"MAGNITUDE-PHASE", 2}};

// Load tables: ordinate and table name by the table type.
struct LoadTableRow {
    int type;
    UnitPair ordinate;
    const char* name;
};
constexpr LoadTableRow kLoadTables[] = {
    {3, {PA_xy_function_unit_ForceN, PA_xy_function_measure_Force}, "Damping"},
    {4, kFrequencyHz, "Frequency"},
};
constexpr LoadTableRow kOtherLoadTable = {0, kNoUnit, "Load"};
constexpr UnitPair kLoadTableAbscissa = {PA_xy_function_unit_VelocityMm, PA_xy_function_measure_Velocity};

// Abscissa of real records by the value after "IDENTIFIED BY" on the sort line.
struct AbscissaRow {
    const char* text;
    UnitPair abscissa;
};
constexpr AbscissaRow kIdentifiedBy[] = {{"TIME", kTimeSeconds}, {"FREQUENCY", kFrequencyHz}};
constexpr string_view kIdentifiedByText = "IDENTIFIED BY";

struct Message {
    const char* key;
    const char* english;
};
constexpr Message kKindNotSupported = {"invalidDataTypeValueInPchFile", "*** %s Not Supported - Skipping ***"};
constexpr Message kFormatNotSupported = {"invalidDataValueInPchFile", "*** %s Format Not Supported - Skipping ***"};
constexpr Message kSortNotSupported = {"invalidSortTypeValueInPchFile",
                                       "*** Sort Type %s Value= %s Not Supported - Skipping ***"};
constexpr Message kTotalRead = {"TotalPchRecordsRead",
                                "*** Total number of records read for the opted selections:%d"};

constexpr int kNameCutChars = 126;

// ---- texts -------------------------------------------------------------------------

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

string_view trim(string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Byte length of the first `chars` characters of a text (all of it when shorter).
std::size_t byte_length_of_chars(string_view s, std::size_t chars) {
    std::size_t pos = 0;
    for (std::size_t k = 0; k < chars && pos < s.size(); ++k) {
        const auto lead = static_cast<unsigned char>(s[pos]);
        pos += lead < 0x80 ? 1 : Velk::Utf8SequenceLength(lead);
    }
    return pos < s.size() ? pos : s.size();
}

string_view first_chars(string_view s, std::size_t chars) { return s.substr(0, byte_length_of_chars(s, chars)); }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_i(string_view a, string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (upper(a[k]) != upper(b[k])) return false;
    return true;
}

bool starts_with_title(string_view line) { return line.substr(0, 6) == "$TITLE"; }
bool starts_with_dollar(string_view line) { return !line.empty() && line.front() == '$'; }

[[noreturn]] void raise_not_a_number() { ERROR_raise(ERROR_ORIGIN, TML_ERR_FailToReadDataFromPchFile); }

// ---- messages ----------------------------------------------------------------------

// The printf conversions of a format, in order ("%s%d" for "a %s b %5d").
std::string conversions(const char* format) {
    std::string out;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0123456789.*hlLqjzt", *p)) ++p;
        if (!*p) break;
        out += *p;
    }
    return out;
}

// The localised text of a message. It serves as a printf format, so a
// translation whose conversions differ from the English text's is not used.
const char* message_text(const Message& m) {
    const char* localised = Velk::System::L10N::Localize(kSource, m.key, m.english, kContext);
    if (!localised || conversions(localised) != conversions(m.english)) return m.english;
    return localised;
}

void show_message(const char* text) {
    const std::shared_ptr<Velk::Atrium::InfoDocument> document = Velk::Atrium::InfoWindow::GetDocument();
    if (document) {
        document->AddText(Velk::UString(text));  // the place it gives is not needed
        document->AddLineEnd();
    }
    Velk::Atrium::InfoWindow::Flush(1024);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
template <class... A>
void show(const Message& m, A... args) {
    Velk::Memory::ScopedSMArray<char> text(SM_sprintf(message_text(m), args...));
    if (text.get()) show_message(text.get());
}
#pragma GCC diagnostic pop

// ---- the file's lines ----------------------------------------------------------------

// The lines of an open punch file, read as the reader comes to them. Lines
// are numbered from 0; the reader looks a few lines ahead of where it is and
// never back, so lines before the one it is at are let go.
bool is_ascii(const std::string& text) {
    std::uint64_t high = 0;
    std::size_t k = 0;
    for (; k + 8 <= text.size(); k += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + k, 8);
        high |= word;
    }
    for (; k < text.size(); ++k) high |= static_cast<unsigned char>(text[k]);
    return (high & 0x8080808080808080ull) == 0;
}

class LineSource {
public:
    // Beyond every line of any file.
    static constexpr std::size_t kEnd = static_cast<std::size_t>(-1) / 2;

    explicit LineSource(int handle) : handle_(handle) {}
    LineSource(const LineSource&) = delete;
    LineSource& operator=(const LineSource&) = delete;

    // Whether line k exists (reading up to it).
    bool has(std::size_t k) {
        if (k < base_ + lines_.size()) return k >= base_;
        while (!at_end_ && base_ + lines_.size() <= k) read_one();
        return k < base_ + lines_.size() && k >= base_;
    }
    // Line k, which has(k) found.
    string_view at(std::size_t k) const { return lines_[k - base_].text.str(); }
    // Whether line k is plain ASCII (a character is a byte).
    bool ascii(std::size_t k) const { return lines_[k - base_].ascii; }
    // Lines before k are not looked at again.
    void release_before(std::size_t k) {
        while (base_ < k && !lines_.empty()) {
            lines_.pop_front();
            ++base_;
        }
    }
    // 0, or 3803106 when a line could not be read.
    int status() const { return status_; }

private:
    void read_one() {
        const int read = CFI_read_line(handle_, line_);
        if (read != 0) {
            at_end_ = true;
            // A line that could not be read must not pass for the end of the file.
            if (read != KESTRA_ERR_END_OF_FILE) status_ = TML_ERR_FailToReadDataFromPchFile;
            return;
        }
        const bool ascii = is_ascii(line_.str());
        lines_.push_back(Line{std::move(line_), ascii});
    }

    int handle_;
    Velk::UString line_;
    struct Line {
        Velk::UString text;
        bool ascii;
    };
    std::deque<Line> lines_;
    std::size_t base_ = 0;
    bool at_end_ = false;
    int status_ = 0;
};

// Closes the file when the read ends, however it ends; a failing close
// gives 3803103.
class OpenPunchFile {
public:
    explicit OpenPunchFile(int handle) : handle_(handle) {}
    OpenPunchFile(const OpenPunchFile&) = delete;
    OpenPunchFile& operator=(const OpenPunchFile&) = delete;
    ~OpenPunchFile() {
        if (handle_ >= 0) CFI_close_file(handle_, 0);
    }
    int Close() {
        const int status = CFI_close_file(handle_, 0);
        handle_ = -1;
        return status != 0 ? TML_ERR_FailToClosePchFile : 0;
    }

private:
    int handle_;
};

// The file checks and the open. Only a handle that was opened is closed.
int open_punch_file(const char* file_name, int* handle) {
    if (CFI_get_file_type(file_name) != CFI_TYPE_PUNCH) return TML_ERR_NotPchFile;
    if (CFI_ask_file_exist(file_name) != 0) return TML_ERR_PchFileNotExist;
    if (CFI_open_file(file_name, CFI_ACCESS_READ, CFI_TYPE_PUNCH, 2, handle) != 0) return TML_ERR_FailToOpenPchFile;
    return 0;
}

// ---- records -------------------------------------------------------------------------

// The records made so far; freed unless handed out.
class RecordList {
public:
    RecordList() = default;
    RecordList(const RecordList&) = delete;
    RecordList& operator=(const RecordList&) = delete;
    ~RecordList() {
        for (auto& r : records_) TML_AFU_FreeRecordData(&r);
    }
    TML_AFU_record_data_s& Add() {
        records_.emplace_back();
        TML_AFU_InitializeRecordData(&records_.back());
        return records_.back();
    }
    std::size_t size() const { return records_.size(); }
    // A new array (SM_alloc) that takes over the records.
    TML_AFU_record_data_s* Release() {
        auto* out = static_cast<TML_AFU_record_data_s*>(SM_alloc(records_.size() * sizeof(TML_AFU_record_data_s)));
        std::size_t k = 0;
        for (const auto& r : records_) std::memcpy(static_cast<void*>(&out[k++]), &r, sizeof r);
        records_.clear();
        return out;
    }

private:
    std::deque<TML_AFU_record_data_s> records_;
};

float* new_float_array(const std::vector<float>& values) {
    auto* out = static_cast<float*>(SM_alloc(values.size() * sizeof(float)));
    if (!values.empty()) std::memcpy(out, values.data(), values.size() * sizeof(float));
    return out;
}

// The data of the block being read.
struct BlockInfo {
    std::string title, subtitle, label, kind, point_type, panel_name;
    int subcase = 0;
    int entity_id = 0;
    UnitPair abscissa = kNoUnit;
    UnitPair ordinate = kNoUnit;
    UnitPair denominator = kNumber;
    int data_format = 0;
    const ResultKind* result = nullptr;
};

// The values of one point block, one array per value column.
struct PointValues {
    std::vector<float> x;
    std::vector<float> real[6];
    std::vector<float> imaginary[6];
};

float to_float(string_view field) { return static_cast<float>(TML_PCH_to_double(field)); }

class PunchReader {
public:
    PunchReader(LineSource& lines, const std::set<int>& types) : lines_(lines), types_(types) {}

    void Read() {
        while (has(i_)) {
            lines_.release_before(i_);
            info_ = BlockInfo();
            if (!find_next_title()) break;
            if (!read_block_header()) continue;
            // i_ is at the data-format line; the subcase and sort lines follow.
            if (!has(i_ + 2)) break;
            info_.subcase = TML_PCH_to_int(TML_PCH_columns(line(i_ + 1), 14, 72));
            i_ += 2;
            const string_view sort = TML_PCH_columns(line(i_), 2, 72);
            const std::size_t equals = sort.find('=');
            const std::string key(trim(sort.substr(0, equals)));
            const std::string value(equals == string_view::npos ? string_view() : trim(sort.substr(equals + 1)));
            if (TML_PCH_hash_text(key) != kPointIdHash) {
                show(kSortNotSupported, key.c_str(), value.c_str());
                continue;
            }
            read_block_data();
        }
    }

    RecordList& records() { return records_; }

private:
    bool has(std::size_t k) { return lines_.has(k); }
    string_view line(std::size_t k) const { return lines_.at(k); }

    // Columns a to b of line k, trimmed (TML_PCH_columns).
    string_view field(std::size_t k, int a, int b) const {
        if (!lines_.ascii(k)) return TML_PCH_columns(line(k), a, b);
        const string_view l = line(k);
        const std::size_t start = static_cast<std::size_t>(a - 1);
        return start < l.size() ? trim(l.substr(start, static_cast<std::size_t>(b - a + 1))) : string_view();
    }
    // A number of columns a to b of line k (what follows it is not looked at).
    float number(std::size_t k, int a, int b) const {
        if (!lines_.ascii(k)) return to_float(TML_PCH_columns(line(k), a, b));
        const string_view l = line(k);
        std::size_t start = static_cast<std::size_t>(a - 1);
        const std::size_t end = std::min(l.size(), static_cast<std::size_t>(b));
        while (start < end && is_blank(l[start])) ++start;
        return to_float(start < end ? l.substr(start, end - start) : string_view());
    }

    // Moves i_ to the next "$TITLE" line, reading the load tables on the
    // way; false at the end of the file.
    bool find_next_title() {
        while (has(i_)) {
            lines_.release_before(i_);
            const string_view l = line(i_);
            if (starts_with_title(l)) return true;
            if (equal_i(field(i_, 1, 8), "$SUBCASE") && has(i_ + 1) && equal_i(field(i_ + 1, 1, 5), "$LOAD")) {
                info_.subcase = TML_PCH_to_int(TML_PCH_columns(l, 9, 16));
                ++i_;
                read_load_table();
                // The table's units and names are not the next block's.
                info_ = BlockInfo();
                continue;
            }
            ++i_;
        }
        return false;
    }

    // i_ at the $LOAD line; ends at the line that ends the table.
    void read_load_table() {
        const string_view l = line(i_);
        info_.entity_id = TML_PCH_to_int(TML_PCH_columns(l, 17, 24));
        const int type = TML_PCH_to_int(TML_PCH_columns(l, 25, 32));
        const LoadTableRow* table = &kOtherLoadTable;
        for (const auto& row : kLoadTables)
            if (row.type == type) table = &row;
        info_.abscissa = kLoadTableAbscissa;
        info_.ordinate = table->ordinate;

        std::vector<float> x, y;
        for (++i_; has(i_) && !starts_with_dollar(line(i_)); ++i_) {
            lines_.release_before(i_);
            x.push_back(number(i_, 21, 40));
            y.push_back(number(i_, 41, 60));
        }
        const std::string name = cut_name(std::to_string(counter_) + "-Sub" + std::to_string(info_.subcase) +
                                          "-Point" + std::to_string(info_.entity_id) + "-" + table->name);
        ++counter_;
        add_record(name, x, y, nullptr, info_.abscissa, info_.ordinate, 0);
    }

    // i_ at the $TITLE line. On acceptance i_ ends at the data-format line.
    bool read_block_header() {
        if (!has(i_ + 3)) {
            i_ = LineSource::kEnd;
            return false;
        }
        info_.title = TML_PCH_columns(line(i_), 11, 72);
        info_.subtitle = TML_PCH_columns(line(i_ + 1), 11, 72);
        info_.label = TML_PCH_columns(line(i_ + 2), 11, 72);
        i_ += 3;
        info_.kind = TML_PCH_columns(line(i_), 2, 72);
        const ResultKind* kind = nullptr;
        if (!info_.kind.empty()) {
            const std::uint32_t hash = TML_PCH_hash_text(info_.kind);
            for (const auto& row : kResultKinds)
                if (row.hash == hash) kind = &row;
        }
        if (!kind) {
            show(kKindNotSupported, info_.kind.c_str());
            ++i_;
            return false;
        }
        if (kind->form == BlockForm::Panel) {
            if (!has(i_ + 2)) {
                i_ = LineSource::kEnd;
                return false;
            }
            i_ += 2;
        }
        if (types_.count(kind->requested_type) == 0) return false;
        if (!has(i_ + 1)) {
            i_ = LineSource::kEnd;
            return false;
        }
        ++i_;
        const std::string format_line(TML_PCH_columns(line(i_), 2, 72));
        const int format = TML_PCH_ask_data_format(format_line);
        if (format < 0) {
            show(kFormatNotSupported, format_line.c_str());
            return false;
        }
        info_.data_format = format;
        info_.result = kind;
        return true;
    }

    // i_ at the sort line.
    void read_block_data() {
        if (info_.result->form == BlockForm::Point) {
            read_point_block();
            return;
        }
        if (!has(i_ + 1)) {
            i_ = LineSource::kEnd;
            return;
        }
        ++i_;
        string_view panel = TML_PCH_columns(line(i_), 2, 72);
        if (panel.substr(0, 8) == "PANEL = ") panel = trim(panel.substr(8));
        info_.panel_name = panel;
        info_.ordinate = kPressureKpa;
        read_panel_block();
    }

    // The entity id before "IDENTIFIED BY" in columns 12-72 of a line; the
    // abscissa that the text after it names.
    void read_entity_id(string_view l) {
        const string_view text = TML_PCH_columns(l, 12, 72);
        const std::size_t by = text.find(kIdentifiedByText);
        info_.entity_id = TML_PCH_to_int(trim(text.substr(0, by)));
        if (by == string_view::npos) return;
        string_view what = trim(text.substr(by + kIdentifiedByText.size()));
        what = what.substr(0, what.find_first_of(" \t"));
        for (const auto& row : kIdentifiedBy)
            if (equal_i(what, row.text)) info_.abscissa = row.abscissa;
    }

    // i_ at the sort line; ends at the line that ends the block.
    void read_point_block() {
        read_entity_id(line(i_));
        ++i_;
        const bool complex = info_.data_format != tml::store_codes::kFormatReal;
        const std::size_t lines_per_point = complex ? 4 : 2;
        if (has(i_) && !starts_with_dollar(line(i_))) info_.point_type = TML_PCH_columns(line(i_), 18, 18);

        PointValues v;
        while (has(i_) && !starts_with_dollar(line(i_))) {
            lines_.release_before(i_);
            if (!has(i_ + lines_per_point - 1)) {
                i_ = LineSource::kEnd;  // the last point is cut short
                break;
            }
            std::size_t broken = 0;
            for (std::size_t k = 1; k < lines_per_point && !broken; ++k)
                if (starts_with_dollar(line(i_ + k))) broken = k;
            if (broken) {
                i_ += broken;  // the next block or table starts inside the point
                break;
            }
            v.x.push_back(number(i_, 1, 16));
            for (std::size_t part = 0; part < lines_per_point; ++part) {
                const std::size_t k = i_ + part;
                std::vector<float>* columns = part < 2 ? v.real : v.imaginary;
                const std::size_t first = part % 2 == 0 ? 0 : 3;
                columns[first].push_back(number(k, 19, 36));
                columns[first + 1].push_back(number(k, 37, 54));
                columns[first + 2].push_back(number(k, 55, 72));
            }
            i_ += lines_per_point;
        }

        const std::string name = cut_name(std::to_string(counter_) + "-Sub" + std::to_string(info_.subcase) + "-" +
                                          std::to_string(info_.entity_id) + "-" +
                                          std::string(first_chars(info_.kind, 4)) + "-" +
                                          std::string(first_chars(info_.title, 20)));
        ++counter_;

        PointType type = PointType::None;
        const std::uint32_t hash = TML_PCH_hash_text(info_.point_type);
        for (const auto& row : kPointTypes)
            if (row.hash == hash) type = row.type;
        const UnitPair abscissa = complex ? kFrequencyHz : info_.abscissa;
        const ResultKind& kind = *info_.result;
        switch (type) {
            case PointType::SixComponents:
                for (int c = 0; c < 6; ++c)
                    add_record(name + kComponentSuffixes[c], v.x, v.real[c], complex ? &v.imaginary[c] : nullptr,
                               abscissa, c < 3 ? kind.ordinate : kind.rotational, info_.data_format);
                break;
            case PointType::TimeComponent:
                add_record(name, v.x, v.real[0], nullptr, kTimeSeconds, kind.ordinate, 0);
                break;
            case PointType::OneComponent:
                add_record(name, v.x, v.real[0], complex ? &v.imaginary[0] : nullptr, abscissa, kind.ordinate,
                           info_.data_format);
                break;
            case PointType::None: break;
        }
    }

    // i_ at the panel-name line; the id line follows, then one point a line.
    void read_panel_block() {
        if (!has(i_ + 1)) {
            i_ = LineSource::kEnd;
            return;
        }
        ++i_;
        read_entity_id(line(i_));
        const bool complex = info_.data_format != tml::store_codes::kFormatReal;
        std::vector<float> x, y, imaginary;
        for (++i_; has(i_) && !starts_with_dollar(line(i_)); ++i_) {
            lines_.release_before(i_);
            x.push_back(number(i_, 1, 18));
            y.push_back(number(i_, 19, 36));
            if (complex) imaginary.push_back(number(i_, 37, 54));
        }
        const std::string name = cut_name(std::to_string(counter_) + "-Sub" + std::to_string(info_.subcase) + "-" +
                                          std::to_string(info_.entity_id) + "-" +
                                          std::string(first_chars(info_.panel_name, 4)) + "_" +
                                          std::string(first_chars(info_.kind, 3)));
        ++counter_;
        add_record(name, x, y, complex ? &imaginary : nullptr, kFrequencyHz, info_.ordinate,
                   complex ? info_.data_format : 0);
    }

    static std::string cut_name(const std::string& name) { return std::string(first_chars(name, kNameCutChars)); }

    // One record of the values; none for a block without a whole point.
    void add_record(const std::string& name, const std::vector<float>& x, const std::vector<float>& y,
                    const std::vector<float>* imaginary, UnitPair abscissa, UnitPair ordinate, int data_format) {
        if (x.empty()) return;
        if (x.size() > static_cast<std::size_t>(INT32_MAX)) raise_not_a_number();
        TML_AFU_record_data_s& r = records_.Add();
        const std::string stored = TML_PCH_record_name(name);
        std::memcpy(r.header.record_name, stored.data(), stored.size());
        r.header.record_name[stored.size()] = '\0';
        r.abscissa.spacing = tml::store_codes::kRecordSpacingUneven;
        r.id.reference_id = 1;
        r.id.response_id = 1;
        std::memcpy(r.id.response, "x+", 3);
        r.unit.abscissa_unit = abscissa.unit;
        r.unit.abscissa_measure = abscissa.measure;
        r.unit.ordinate_unit = ordinate.unit;
        r.unit.ordinate_measure = ordinate.measure;
        r.unit.denominator_unit = info_.denominator.unit;
        r.unit.denominator_measure = info_.denominator.measure;
        r.ordinate.data_format = imaginary ? data_format : 0;
        r.data_points.count = static_cast<int>(x.size());
        r.data_points.x = new_float_array(x);
        r.data_points.y = new_float_array(y);
        if (imaginary) r.data_points.imaginary = new_float_array(*imaginary);
    }

    LineSource& lines_;
    const std::set<int>& types_;
    std::size_t i_ = 0;
    int counter_ = 1;
    BlockInfo info_;
    RecordList records_;
};

}  // namespace

// ---- the helpers open to the tests ------------------------------------------------------

std::uint32_t TML_PCH_hash_text(string_view text) {
    std::uint32_t h = 5381;
    for (std::size_t k = text.size(); k-- > 0;)
        h = (h * 33u) ^ static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(text[k])));
    return h;
}

string_view TML_PCH_columns(string_view line, int a, int b) {
    if (a < 1 || b < a) return {};
    // Lines of the format are plain ASCII: there a character is a byte.
    const std::size_t reach = std::min(line.size(), static_cast<std::size_t>(b));
    unsigned char high = 0;
    for (std::size_t k = 0; k < reach; ++k) high |= static_cast<unsigned char>(line[k]);
    if (high < 0x80) {
        const std::size_t start = static_cast<std::size_t>(a - 1);
        if (start >= line.size()) return {};
        return trim(line.substr(start, static_cast<std::size_t>(b - a + 1)));
    }
    const std::size_t start = byte_length_of_chars(line, static_cast<std::size_t>(a - 1));
    const std::size_t end = byte_length_of_chars(line, static_cast<std::size_t>(b));
    return trim(line.substr(start, end - start));
}

int TML_PCH_to_int(string_view field) {
    const char* begin = field.data();
    const char* end = begin + field.size();
    if (!tml::number_text::skip_plus_sign(&begin, end)) raise_not_a_number();
    int value = 0;
    const auto result = std::from_chars(begin, end, value, 10);
    if (result.ec != std::errc()) raise_not_a_number();
    return value;
}

double TML_PCH_to_double(string_view field) {
    const char* begin = field.data();
    const char* end = begin + field.size();
    double value = 0.0;
    const auto result = tml::number_text::read_decimal(begin, end, &value, tml::number_text::ExponentForm::UnmarkedToo);
    if (result.ec != std::errc()) raise_not_a_number();
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX) raise_not_a_number();
    return value;
}

int TML_PCH_ask_data_format(string_view line) {
    for (const auto& row : kDataFormats)
        if (line.find(row.text) != string_view::npos) return row.format;
    return -1;
}

bool TML_PCH_is_name_character(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::strchr("[](),._:+-", c) != nullptr && c != '\0';
}

std::string TML_PCH_record_name(const std::string& text) {
    // The replacement of every character outside [^A-Za-z0-9[\](),._:+-]
    // by "_", byte by byte as the regular expression does it, without
    // compiling the expression for every record.
    std::string name(text);
    for (char& c : name)
        if (!TML_PCH_is_name_character(c)) c = '_';
    auto is_alnum = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    while (!name.empty() && !is_alnum(name.back())) name.pop_back();
    if (name.size() > TML_AFU_RECORD_NAME_SIZE - 1) name.resize(TML_AFU_RECORD_NAME_SIZE - 1);
    return name;
}

// ---- the reader ----------------------------------------------------------------------------

int TML_AFU_PCH_read_pch_data(const char* file_name, int& count, const PA_AFU_MANAGER_requested_measure_type* types,
                              int type_count, TML_AFU_record_data_s** records) {
    return tml::Guarded({kSource, __LINE__}, [&]() -> int {
        std::set<int> requested;
        for (int k = 0; types && k < type_count; ++k) requested.insert(types[k]);
        if (!file_name || !records) return TML_ERR_NullValue;
        if (requested.empty()) return TML_ERR_zeroRecordsPchFile;

        int handle = -1;
        if (const int status = open_punch_file(file_name, &handle)) return status;
        OpenPunchFile file(handle);
        LineSource lines(handle);
        PunchReader reader(lines, requested);
        reader.Read();
        if (lines.status() != 0) return lines.status();
        if (const int status = file.Close()) return status;
        RecordList& made = reader.records();
        if (made.size() == 0) return TML_ERR_zeroRecordsPchFile;
        if (made.size() > static_cast<std::size_t>(INT32_MAX)) return TML_ERR_FailToReadDataFromPchFile;
        const int n = static_cast<int>(made.size());
        show(kTotalRead, n);
        *records = made.Release();
        count = n;
        return 0;
    });
}
