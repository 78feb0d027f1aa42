// CSV files of version 2.0 from a holder of data blocks: the banner, the
// version line, and per block its attribute lines (when asked for) and its
// columns side by side.
//
// The file is written beside the target under a temporary name and renamed
// over the target only after a successful close, so that a failed export
// leaves an existing file as it was.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

#include "kestra/cfi.h"
#include "kestra/memory.h"
#include "tmlutil/tml_csv_data_block.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tmlutil_external_utils.h"
#include "tml_guarded.h"
#include "tmlutil/fileinterface/ind/tml_afu_csv_template_internal.h"

namespace Velk::CaeUtils::Tml {

namespace {

constexpr const char* kSource = "no/ind/tml_csv_file_exporter";

constexpr const char* kBanner[] = {
    "!==============================================================================",
    "!",
    "! CSV data file of XY function records, written by libtmlutil.",
    "! Each data block below holds records of one header and one abscissa.",
    "!",
    "!==============================================================================",
    "!",
    "! This file contains all the needed data when it is converted to be an AFU record.",
    "!",
    "! You can just use this file in ZARQUE navigator by import from File. You also",
    "! have the right to edit this file.",
    "!",
    "! Please pay attention to the following rules when you edit this file. Any",
    "! syntax violation will cause failure to use this data file.",
    "!",
    "! The structure of this file CANNOT be CHANGED. Any Key word value is allowed",
    "! to be modified within a certain range.",
    "!",
    "! \"!\" is used as comment line syntax. Any words that are after \"!\" will be omitted.",
    "!",
    "! Any word that are embraced by \"%\", \"%\" is Key Word. You are not allowed to change",
    "! any of them!",
    "!",
    "! We will give you the allowed values for each key Word. Be careful when you",
    "! need to change them. Any invalid input will be omitted and a default value",
    "! will be set instead.",
    "",
};


constexpr const char* kDataComments[] = {
    "! Data can be seperated by \",\", tab or at least one blank. How many data in one",
    "! line is decided by column number. If the data is missing, the default value ",
    "! \"0.0\" will be given. If there are more data than the column numnber, those ",
    "! redundant will be omitted.",
    "! For phase data, the input data unit must be degree.",
};

// Column lines by data format.
constexpr const char* kColumnLines[] = {
    "# X_Value,    Real,",
    "# X_Value,    Real,    Imaginary",
    "# X_Value,    Magnitude,    Phase",
};

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// A name as it goes into an attribute or comment line: each control byte
// (0x00 to 0x1F and 0x7F) becomes the store's replacement character "_", so
// that no name can break its line or start one of its own; every other byte
// stays.
std::string line_safe(const Velk::UString& name) {
    std::string text = name.str();
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '_';
    }
    return text;
}

// A value with 16 digits after the point, a small e and a signed exponent of
// at least two digits: the double reads back exactly.
void append_value(std::string& out, double value) {
    char text[40];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 16);
    out.append(text, result.ptr);
    out += ',';
}

}  // namespace

CsvFileExporter::CsvFileExporter(const CsvDataHolder* holder, const char* file, bool write_header)
    : holder_(holder), file_(file), write_header_(write_header) {}

CsvFileExporter::~CsvFileExporter() {
    if (stream_.is_open()) {
        stream_.close();
        std::remove(temporary_.c_str());
    }
    holder_ = nullptr;
    file_ = nullptr;
}

int CsvFileExporter::Write() {
    if (!file_) return TML_ERR_InvalidCsvFileName;
    if (!holder_) return TML_ERR_InvalidDataForExportToCsv;
    try {
        if (const int status = CreateFile()) return status;
        WriteVersion();
        for (int n = 0; n < holder_->AskNumBlocks(); ++n) {
            if (const int status = WriteDataBlock(*holder_->GetNthBlock(n))) {
                stream_.close();
                std::remove(temporary_.c_str());
                return status;
            }
        }
        stream_.close();
        // A close that fails means the data may not have reached the disk.
        if (stream_.fail() || std::rename(temporary_.c_str(), target_.c_str()) != 0) {
            std::remove(temporary_.c_str());
            return TML_ERR_InvalidLineInCsv;
        }
        return 0;
    } catch (...) {
        if (stream_.is_open()) stream_.close();
        std::remove(temporary_.c_str());
        const int status = tml::StatusOfCurrentException({kSource, __LINE__});
        // Out of memory is reported as such; any other failure (a column out
        // of range, a stream error) is a line that could not be written.
        return status == KESTRA_ERR_NO_MEMORY ? status : TML_ERR_InvalidLineInCsv;
    }
}

int CsvFileExporter::CreateFile() {
    Velk::Memory::ScopedSMArray<char> name(SM_string_copy(file_));
    char* text = name.release();
    // A name with a directory is taken as it is, with the extension added.
    if (TMLUTIL_ask_full_file_name(CFI_TYPE_CSV, &text) != 0) {
        char* with_extension = nullptr;
        if (CFI_add_extension(text, CFI_TYPE_CSV, &with_extension) == 0) {
            SM_free(text);
            text = with_extension;
        }
    }
    name.reset(text);
    if (!name.get()) return TML_ERR_InvalidCsvFileName;
    char* directory = nullptr;
    char* base = nullptr;
    const int split = CFI_split_filespec(name.get(), CFI_TYPE_CSV, &directory, &base);
    Velk::Memory::ScopedSMArray<char> owned_directory(directory), owned_base(base);
    if (split != 0 || !CFI_validate_wildcard_specification(base)) return TML_ERR_InvalidCsvFileName;
    target_ = name.get();
    temporary_ = target_ + "." + std::to_string(::getpid()).c_str() + ".part";
    stream_.open(temporary_.c_str(), std::ios::out | std::ios::trunc);
    if (!stream_.is_open()) return TML_ERR_CsvFileNotExist;
    return 0;
}

void CsvFileExporter::WriteVersion() {
    std::string text;
    for (const char* line : kBanner) (text += line) += '\n';
    text += "CSV FILE VERSION:2.0\n";
    stream_ << text;
}

int CsvFileExporter::WriteDataBlock(const CsvDataBlock& block) {
    if (write_header_)
        if (const int status = WriteHeader(block)) return status;
    return WriteData(block);
}

int CsvFileExporter::WriteHeader(const CsvDataBlock& block) {
    const CsvDataHeader& h = block.AskCsvDataHeader();
    auto line = [this](const std::string& text) { stream_ << text << '\n'; };
    auto number = [](int v) { return std::to_string(v); };
    line("%Record Count%" + blanks(3) + number(block.GetNumCsvRecords()) + " " +
         "! The count of records which have same header informations and ");
    line(blanks(19) + "! set of abscissa values are written into this data block");
    line("%Record Name%" + blanks(4) + line_safe(h.GetRecordName()) + "; ");
    line(blanks(17) + "! The length should be no more than 40 characters of a single record name");
    line("%Function Type%" + blanks(2) + number(h.GetFunctionType()) + blanks(6) +
         "! 0 - General, 1 - Time, 9 - PSD, 12 - Spectrum,");
    line(blanks(21) + "! 24 - Shock Response Spectrum,31 - Temperature, ");
    line(blanks(21) + "! 32 - Stress vs Strain, 33 - S-N Curve");
    line("%Spacing%" + blanks(8) + number(h.GetSpacing()) + blanks(6) + "! 0 - Even, 1 - Uneven, 2 - Sequence");
    line("%Data Format%" + blanks(4) + number(h.GetDataFormat()) + blanks(6) +
         "! 0 - Real, 1 - Complex(real/imaginary), 2 - Complex(magnitude/phase)");
    stream_ << "%Abscissa Type%" << blanks(2) << h.GetAbscissaType() << blanks(6);
    WriteMeasureTypeInfo(h);
    stream_ << "%Abscissa Unit%" << blanks(2) << h.GetAbscissaUnit() << blanks(5);
    WriteUnitTypeInfo(h);
    line("%Ordinate Type%" + blanks(2) + number(h.GetOrdinateType()) + blanks(6) + "! It is same as Abscissa Type");
    line("%Ordinate Unit%" + blanks(2) + number(h.GetOrdinateUnit()) + blanks(6) + "! It is same as Abscissa Unit");
    line("%Ordinate Denominator Type%" + blanks(2) + number(h.GetOrdinateDenominatorType()) + blanks(6) +
         "! It is same as Abscissa Type");
    line("%Ordinate Denominator Unit%" + blanks(2) + number(h.GetOrdinateDenominatorUnit()) + blanks(6) +
         "! It is same as Abscissa Unit");
    line("%Point Number%" + blanks(3) + number(block.AskRecordPointSize()) + " " +
         "! Show how many points will be used in the data list.");
    line(blanks(20) + "! 0: Default Value. The data count will be determined by ");
    line(blanks(20) + "! the line number in the data list.");
    for (const char* c : tml::csv_template::kColumnLineComment) line(c);
    line("");
    const int format = h.GetDataFormat();
    if (format >= 0 && format <= 2) {
        line(kColumnLines[format]);
        line("");
    }
    for (const char* c : kDataComments) line(c);
    line("");
    return stream_.fail() || stream_.bad() ? TML_ERR_InvalidLineInCsv : 0;
}

void CsvFileExporter::WriteMeasureTypeInfo(const CsvDataHeader& header) {
    const CsvNames& names = header.GetMesaureTypeNames();
    if (names.empty()) return;
    std::string text = "!";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0 && i % 4 == 0) text += "\n" + blanks(24) + "!";
        text += std::to_string(i) + "-" + line_safe(names[i]);
        if (i + 1 < names.size()) text += ",  ";
    }
    text += "\n";
    stream_ << text;
}

void CsvFileExporter::WriteUnitTypeInfo(const CsvDataHeader& header) {
    const CsvNames& names = header.GetMesaureTypeNames();
    const CsvUnitLists& units = header.GetUnitTypeNames();
    if (names.size() != units.size()) return;
    if (names.empty()) {
        stream_ << '\n';
        return;
    }
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += i == 0 ? std::string("!") : blanks(24) + "!";
        text += line_safe(names[i]) + ":  ";
        // By ascending id; of pairs with one id the first counts.
        CsvUnitNames sorted(units[i]);
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
        sorted.erase(std::unique(sorted.begin(), sorted.end(),
                                 [](const auto& a, const auto& b) { return a.second == b.second; }),
                     sorted.end());
        for (std::size_t k = 0; k < sorted.size(); ++k) {
            if (k > 0) text += ",  ";
            text += std::to_string(sorted[k].second) + "-" + line_safe(sorted[k].first);
        }
        text += "\n";
    }
    text += "\n";
    stream_ << text;
}

int CsvFileExporter::WriteData(const CsvDataBlock& block) {
    const CsvDataList& datas = block.AskCsvDatas();
    if (datas.empty() || !datas.front()->GetAbscissaData()) return TML_ERR_InvalidDataForExportToCsv;
    const CsvValues& x = *datas.front()->GetAbscissaData();
    // Every column must reach as far as the first abscissa; longer ones are
    // cut there.
    for (const CsvData* d : datas) {
        const CsvColumns* columns = d->GetOrdinateData();
        if (!columns || columns->empty()) return TML_ERR_InvalidDataForExportToCsv;
        for (const CsvValues& c : *columns)
            if (c.size() < x.size()) return TML_ERR_InvalidDataForExportToCsv;
    }
    std::string text;
    text.reserve(1 << 17);
    for (std::size_t row = 0; row < x.size(); ++row) {
        append_value(text, x[row]);
        for (const CsvData* d : datas)
            for (const CsvValues& c : *d->GetOrdinateData()) append_value(text, c[row]);
        text += '\n';
        if (text.size() >= (1 << 16)) {
            stream_.write(text.data(), static_cast<std::streamsize>(text.size()));
            text.clear();
        }
    }
    text += '\n';
    stream_.write(text.data(), static_cast<std::streamsize>(text.size()));
    return stream_.fail() || stream_.bad() ? TML_ERR_InvalidLineInCsv : 0;
}

}  // namespace Velk::CaeUtils::Tml
