// CSV files of version 2.0 written from data blocks: the host collects
// records (a header and its values each) in a holder, which groups records
// of equal header codes and the same abscissa into one block, and an
// exporter writes the holder's blocks into one CSV file, each block's
// columns side by side. This is not the CSV template format
// (tml_afu_csv_template.h), whose reader refuses these files.
//
// Ownership: a holder owns its blocks, a block owns the values (CsvData) of
// its records, and a CsvData owns its two vectors; copies are deep (each
// copy owns vectors of its own). An object that something owns already is
// refused when it is handed over a second time: AddCsvRecordData, AddRecord
// and AddBlock answer false, and the constructors that take over a CsvData
// or its vectors raise the host's error exception with 3802613.
//
// The constructors that take a record or a store header raise the host's
// error exception with 3802613 for a null one; every other function returns
// its value, null or false, or (CsvFileExporter::Write) 0 or a status of the
// import/export module, and never throws.
//
// CsvFileReader and CsvRecordImportor do nothing: they give 0 or null.
#pragma once
#include <cstddef>
#include <fstream>
#include <utility>
#include <vector>

#include "kestra/memory.h"
#include "kestra/ustring.h"
#include "plova/plova_types.h"
#include "tmlutil/tml_export.h"

namespace Velk::CaeUtils::Tml {

using CsvValues = std::vector<double, Velk::Memory::SMAlloc<double>>;
using CsvColumns = std::vector<CsvValues, Velk::Memory::SMAlloc<CsvValues>>;
using CsvNames = std::vector<Velk::UString, Velk::Memory::SMAlloc<Velk::UString>>;
using CsvUnitNames = std::vector<std::pair<Velk::UString, int>, Velk::Memory::SMAlloc<std::pair<Velk::UString, int>>>;
using CsvUnitLists = std::vector<CsvUnitNames, Velk::Memory::SMAlloc<CsvUnitNames>>;

// The values of one record: the abscissa and the ordinate columns.
class TMLUTIL_API CsvData {
public:
    // Takes over both vectors (new'd by the caller; either may be null).
    // Vectors that another CsvData owns raise 3802613.
    CsvData(const CsvValues* abscissa, const CsvColumns* ordinate);
    // Deep copies; the destructor deletes both vectors.
    CsvData(const CsvData& other);
    CsvData& operator=(const CsvData& other);
    ~CsvData();
    // The abscissa values and the ordinate columns (null when absent).
    const CsvValues* GetAbscissaData() const { return abscissa_; }
    const CsvColumns* GetOrdinateData() const { return ordinate_; }

private:
    void Release();
    const CsvValues* abscissa_ = nullptr;
    const CsvColumns* ordinate_ = nullptr;
};

// The header codes of a record (exchange measure and unit codes) with the
// texts the file's comments list.
class TMLUTIL_API CsvDataHeader {
public:
    // An empty name, the nine codes 0 and empty lists.
    CsvDataHeader();
    // Copies of the name, the codes and the lists.
    CsvDataHeader(const CsvDataHeader& other);
    CsvDataHeader& operator=(const CsvDataHeader& other);
    ~CsvDataHeader();
    // From a store header: the name, or the header's record name when null;
    // spacing 0 for an even header, else 1; data format 1 for data type 5,
    // 2 for 7, else 0; measures through TML_AFU_convert_unit_type. A null
    // header raises 3802613.
    CsvDataHeader(TML_plova_header_s* header, const char* name, const CsvNames& measure_type_names,
                  const CsvUnitLists& unit_type_names);
    // The nine codes are equal (names and lists are not compared).
    bool operator==(const CsvDataHeader& other) const;
    // Appends ";" and the name.
    void AppendRecordName(Velk::UString name);
    // The record name (of a block: its records' names joined by ";"), and the
    // measure-type names (by measure code) and unit names (per measure type,
    // pairs of name and unit id) that the file's comments list.
    Velk::UString GetRecordName() const { return record_name_; }
    const CsvNames& GetMesaureTypeNames() const { return measure_type_names_; }
    const CsvUnitLists& GetUnitTypeNames() const { return unit_type_names_; }

    // The nine codes: function type, spacing (0 even, 1 uneven, 2 sequence),
    // data format (0 real, 1 real and imaginary, 2 magnitude and phase), and
    // the exchange measure and unit codes of the abscissa, the ordinate and
    // the ordinate's denominator.
    int GetFunctionType() const { return function_type_; }
    int GetSpacing() const { return spacing_; }
    int GetDataFormat() const { return data_format_; }
    int GetAbscissaType() const { return abscissa_type_; }
    int GetAbscissaUnit() const { return abscissa_unit_; }
    int GetOrdinateType() const { return ordinate_type_; }
    int GetOrdinateUnit() const { return ordinate_unit_; }
    int GetOrdinateDenominatorType() const { return denominator_type_; }
    int GetOrdinateDenominatorUnit() const { return denominator_unit_; }

private:
    Velk::UString record_name_;
    int function_type_ = 0;
    int spacing_ = 0;
    int data_format_ = 0;
    int abscissa_type_ = 0;
    int abscissa_unit_ = 0;
    int ordinate_type_ = 0;
    int ordinate_unit_ = 0;
    int denominator_type_ = 0;
    int denominator_unit_ = 0;
    CsvNames measure_type_names_;
    CsvUnitLists unit_type_names_;
};

// A header and the values it describes, which the record does not own.
class TMLUTIL_API CsvRecord : public CsvDataHeader {
public:
    // A copy of the header and the values pointer.
    CsvRecord(const CsvDataHeader& header, const CsvData* data);
    // The header copied, the same values pointer.
    CsvRecord(const CsvRecord& other);
    CsvRecord& operator=(const CsvRecord& other);
    ~CsvRecord();
    // The header part and the values.
    const CsvDataHeader& GetCsvDataHeader() const { return *this; }
    const CsvData* GetCsvData() const { return data_; }

private:
    const CsvData* data_;
};

using CsvDataList = std::vector<const CsvData*, Velk::Memory::SMAlloc<const CsvData*>>;

// Records of equal header codes and the same abscissa; the block owns their
// values and its name joins the records' names with ";".
class TMLUTIL_API CsvDataBlock : public CsvDataHeader {
public:
    // The record's header and values. A null record raises 3802613, values
    // that a block owns already too.
    explicit CsvDataBlock(const CsvRecord* record);
    // Takes over the values (null entries are skipped); values that a block
    // owns already, or that come twice, raise 3802613 and nothing is taken.
    CsvDataBlock(const CsvDataHeader& header, const CsvDataList& datas);
    // Deep copies (the copy owns copies of the values); the destructor
    // deletes the values.
    CsvDataBlock(const CsvDataBlock& other);
    CsvDataBlock& operator=(const CsvDataBlock& other);
    ~CsvDataBlock();

    // False for a null record or values, or values that a block owns already.
    bool AddCsvRecordData(const CsvRecord* record);
    // False for a null record; otherwise ";" and the record's name are appended.
    bool AppendRecordName(const CsvRecord* record);
    // The header part, the values of the records in the order of adding, and
    // their number.
    const CsvDataHeader& AskCsvDataHeader() const { return *this; }
    const CsvDataList& AskCsvDatas() const { return datas_; }
    int GetNumCsvRecords() const { return static_cast<int>(datas_.size()); }
    // The abscissa length of the first values, 0 without values.
    int AskRecordPointSize() const;
    // A new record (the caller deletes it) of the block's header and the
    // n-th values; null when n is out of range.
    CsvRecord* GetNthCsvRecord(int n) const;
    // Equal header codes, values on both sides, abscissas of equal length
    // whose values differ by at most 1e-10.
    bool IsCompatibleCsvRecord(const CsvRecord* record) const;

private:
    void Release();
    CsvDataList datas_;
};

using CsvBlockList = std::vector<CsvDataBlock*, Velk::Memory::SMAlloc<CsvDataBlock*>>;

// The blocks of one file, in the order of creation; the holder owns them.
class TMLUTIL_API CsvDataHolder {
public:
    // No blocks.
    CsvDataHolder();
    // Deep copies (the copy owns copies of the blocks); the destructor deletes
    // the blocks.
    CsvDataHolder(const CsvDataHolder& other);
    CsvDataHolder& operator=(const CsvDataHolder& other);
    ~CsvDataHolder();
    // False for a null block or one that a holder owns already.
    bool AddBlock(const CsvDataBlock* block);
    // Into the first compatible block, else a new block; false for a null
    // record or values that a block owns already.
    bool AddRecord(const CsvRecord* record);
    // The number of blocks, and of records in all blocks.
    int AskNumBlocks() const { return static_cast<int>(blocks_.size()); }
    int AskNumRecords() const;
    // The n-th block; null when n is out of range.
    CsvDataBlock* GetNthBlock(int n) const;
    // A new record (the caller deletes it), counting block after block.
    CsvRecord* GetNthRecord(int n) const;

private:
    void Release();
    CsvBlockList blocks_;
};

// Writes a holder as a CSV file of version 2.0.
class TMLUTIL_API CsvFileExporter {
public:
    // Keeps the pointers (the holder and the name must outlive the exporter).
    CsvFileExporter(const CsvDataHolder* holder, const char* file, bool write_header);
    // Removes the partly written file of a write that did not end.
    ~CsvFileExporter();
    CsvFileExporter(const CsvFileExporter&) = delete;
    CsvFileExporter& operator=(const CsvFileExporter&) = delete;
    // The file (".csv" added; the temporary directory when the name has
    // none): 0, or 3802606 no or an invalid file name, 3802613 no holder or
    // a block whose values do not fit it, 3802607 the file did not open,
    // 3802612 a write or the close failed. The file is written beside the
    // target first and takes its place only when it is whole. In the record,
    // measure-type and unit names it writes, each control byte (0x00 to 0x1F,
    // 0x7F) is written as "_", so that every name stays on its line.
    int Write();

protected:
    // The steps of Write: open the file beside the target, the banner and
    // version line, per block its attribute lines (with the write-header flag)
    // and its rows.
    int CreateFile();
    void WriteVersion();
    int WriteDataBlock(const CsvDataBlock& block);
    int WriteHeader(const CsvDataBlock& block);
    void WriteMeasureTypeInfo(const CsvDataHeader& header);
    void WriteUnitTypeInfo(const CsvDataHeader& header);
    int WriteData(const CsvDataBlock& block);

private:
    std::fstream stream_;
    const CsvDataHolder* holder_;
    const char* file_;
    bool write_header_;
    Velk::Memory::SMString target_;     // the completed file name
    Velk::Memory::SMString temporary_;  // written first, beside the target
};

// Reads nothing: every operation gives 0 or null.
class TMLUTIL_API CsvFileReader {
public:
    // Keeps the file name pointer.
    explicit CsvFileReader(const char* file);
    ~CsvFileReader();
    CsvFileReader& operator=(const CsvFileReader& other);
    int Read() { return 0; }
    int ReadVersion() { return 0; }
    CsvDataHolder* ReadHeader() { return nullptr; }
    CsvDataHolder* ReadDataBlock() { return nullptr; }
    CsvDataHolder* ReadData() { return nullptr; }
    CsvDataHolder* GetCsvDataHolder() { return nullptr; }

private:
    const char* file_;
    void* unused_ = nullptr;
};

class AfuRecord;

// Imports nothing: CreateAfuRecord gives null.
class TMLUTIL_API CsvRecordImportor {
public:
    // Keeps the holder pointer.
    explicit CsvRecordImportor(const CsvDataHolder* holder);
    ~CsvRecordImportor();
    CsvRecordImportor& operator=(const CsvRecordImportor& other);
    AfuRecord* CreateAfuRecord(CsvRecord* record) { (void)record; return nullptr; }

private:
    const CsvDataHolder* holder_;
};

// What a host implements to hand out records by name.
class TMLUTIL_API ICsvRecordAdapter {
public:
    ICsvRecordAdapter();
    virtual ~ICsvRecordAdapter();
    virtual const CsvDataHeader* AskCsvDataHeader(const char* record_name) const = 0;  // slot 1
    virtual const CsvData* AskCsvData() const = 0;                                    // slot 2

    // Allocation through the system allocator.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, int);
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* block);
    static void operator delete(void* block, int);

    // A new record (the caller deletes it) of a copy of the header of that
    // name and the values; null when the adapter has no header.
    CsvRecord* CreateCsvRecord(const char* record_name) const;
};

}  // namespace Velk::CaeUtils::Tml
