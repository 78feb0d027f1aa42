// The CSV data-block classes: records' values, headers, blocks of records
// that share header codes and abscissa, and the holder of the blocks.
//
// Each object that is handed over to an owner is entered in a table of owned
// objects while it is owned, so that handing it over a second time is
// refused instead of ending in two deletions.
#include <cmath>
#include <cstring>
#include <set>

#include "kestra/error.h"
#include "tmlutil/tml_afu_header_mapping.h"
#include "tmlutil/tml_csv_data_block.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/no/ind/tml_store_codes.h"

namespace Velk::CaeUtils::Tml {

namespace {

// Objects owned by something, one table per kind of owner. Built once and
// never destroyed, so that owners destroyed at exit still find them.
std::set<const void*>& owned_vectors() {
    static auto* s = new std::set<const void*>;
    return *s;
}
std::set<const void*>& owned_datas() {
    static auto* s = new std::set<const void*>;
    return *s;
}
std::set<const void*>& owned_blocks() {
    static auto* s = new std::set<const void*>;
    return *s;
}

bool is_in(std::set<const void*>& table, const void* p) { return p && table.count(p) != 0; }
void enter(std::set<const void*>& table, const void* p) {
    if (p) table.insert(p);
}
void remove(std::set<const void*>& table, const void* p) {
    if (p) table.erase(p);
}

[[noreturn]] void raise_invalid(const char* text) {
    Velk::Error::Exception e(TML_ERR_InvalidDataForExportToCsv, text ? text : "");
    e.AddLocation(ERROR_ORIGIN);
    throw e;
}

constexpr double kAbscissaTolerance = 1e-10;

}  // namespace

// ---- CsvData ------------------------------------------------------------------------

CsvData::CsvData(const CsvValues* abscissa, const CsvColumns* ordinate) {
    if (is_in(owned_vectors(), abscissa) || is_in(owned_vectors(), ordinate))
        raise_invalid("The input CSV values belong to other CSV data!");
    abscissa_ = abscissa;
    ordinate_ = ordinate;
    enter(owned_vectors(), abscissa_);
    enter(owned_vectors(), ordinate_);
}

CsvData::CsvData(const CsvData& other) {
    const CsvValues* a = other.abscissa_ ? new CsvValues(*other.abscissa_) : nullptr;
    const CsvColumns* o = nullptr;
    try {
        o = other.ordinate_ ? new CsvColumns(*other.ordinate_) : nullptr;
    } catch (...) {
        delete a;
        throw;
    }
    abscissa_ = a;
    ordinate_ = o;
    enter(owned_vectors(), abscissa_);
    enter(owned_vectors(), ordinate_);
}

CsvData& CsvData::operator=(const CsvData& other) {
    if (this == &other) return *this;
    CsvData copy(other);
    Release();
    abscissa_ = copy.abscissa_;
    ordinate_ = copy.ordinate_;
    copy.abscissa_ = nullptr;
    copy.ordinate_ = nullptr;
    return *this;
}

CsvData::~CsvData() { Release(); }

void CsvData::Release() {
    remove(owned_vectors(), abscissa_);
    remove(owned_vectors(), ordinate_);
    delete abscissa_;
    delete ordinate_;
    abscissa_ = nullptr;
    ordinate_ = nullptr;
}

// ---- CsvDataHeader ------------------------------------------------------------------

CsvDataHeader::CsvDataHeader() = default;
CsvDataHeader::CsvDataHeader(const CsvDataHeader& other) = default;
CsvDataHeader::~CsvDataHeader() = default;

CsvDataHeader& CsvDataHeader::operator=(const CsvDataHeader& other) {
    if (this != &other) {
        CsvDataHeader copy(other);
        std::swap(record_name_, copy.record_name_);
        function_type_ = copy.function_type_;
        spacing_ = copy.spacing_;
        data_format_ = copy.data_format_;
        abscissa_type_ = copy.abscissa_type_;
        abscissa_unit_ = copy.abscissa_unit_;
        ordinate_type_ = copy.ordinate_type_;
        ordinate_unit_ = copy.ordinate_unit_;
        denominator_type_ = copy.denominator_type_;
        denominator_unit_ = copy.denominator_unit_;
        std::swap(measure_type_names_, copy.measure_type_names_);
        std::swap(unit_type_names_, copy.unit_type_names_);
    }
    return *this;
}

CsvDataHeader::CsvDataHeader(TML_plova_header_s* header, const char* name, const CsvNames& measure_type_names,
                             const CsvUnitLists& unit_type_names)
    : measure_type_names_(measure_type_names), unit_type_names_(unit_type_names) {
    if (!header) raise_invalid("The input Afu record header cannot be NULL!");
    if (name) {
        record_name_ = Velk::UString(name);
    } else {
        const char* slot = header->text_slots[TML_PLOVA_SLOT_RECORD_NAME];
        record_name_ = Velk::UString(std::string(slot, strnlen(slot, TML_PLOVA_TEXT_SLOT_SIZE)));
    }
    function_type_ = header->function_type;
    spacing_ = header->spacing == tml::store_codes::kSpacingEven ? 0 : 1;
    data_format_ = tml::store_codes::DataFormatOfDataType(header->data_type);
    TML_AFU_convert_unit_type(header->abscissa_group.data_type, header->abscissa_group.variant, &abscissa_type_);
    TML_AFU_convert_unit_type(header->ordinate_group.data_type, header->ordinate_group.variant, &ordinate_type_);
    TML_AFU_convert_unit_type(header->denominator_group.data_type, header->denominator_group.variant,
                              &denominator_type_);
    abscissa_unit_ = header->abscissa_unit;
    ordinate_unit_ = header->ordinate_unit;
    denominator_unit_ = header->denominator_unit;
}

bool CsvDataHeader::operator==(const CsvDataHeader& o) const {
    return function_type_ == o.function_type_ && spacing_ == o.spacing_ && data_format_ == o.data_format_ &&
           abscissa_type_ == o.abscissa_type_ && abscissa_unit_ == o.abscissa_unit_ &&
           ordinate_type_ == o.ordinate_type_ && ordinate_unit_ == o.ordinate_unit_ &&
           denominator_type_ == o.denominator_type_ && denominator_unit_ == o.denominator_unit_;
}

void CsvDataHeader::AppendRecordName(Velk::UString name) {
    record_name_ += Velk::UString(";");
    record_name_ += name;
}

// ---- CsvRecord ----------------------------------------------------------------------

CsvRecord::CsvRecord(const CsvDataHeader& header, const CsvData* data) : CsvDataHeader(header), data_(data) {}
CsvRecord::CsvRecord(const CsvRecord& other) = default;
CsvRecord& CsvRecord::operator=(const CsvRecord& other) = default;
CsvRecord::~CsvRecord() { data_ = nullptr; }

// ---- CsvDataBlock -------------------------------------------------------------------

CsvDataBlock::CsvDataBlock(const CsvRecord* record)
    : CsvDataHeader(record ? record->GetCsvDataHeader() : CsvDataHeader()) {
    if (!record) raise_invalid("The input CSV record cannot be NULL!");
    const CsvData* data = record->GetCsvData();
    if (is_in(owned_datas(), data)) raise_invalid("The input CSV record's values belong to a data block!");
    if (data) {
        datas_.push_back(data);
        enter(owned_datas(), data);
    }
}

CsvDataBlock::CsvDataBlock(const CsvDataHeader& header, const CsvDataList& datas) : CsvDataHeader(header) {
    std::set<const void*> seen;
    for (const CsvData* d : datas) {
        if (!d) continue;
        if (is_in(owned_datas(), d) || !seen.insert(d).second)
            raise_invalid("The input CSV values belong to a data block!");
    }
    for (const CsvData* d : datas)
        if (d) datas_.push_back(d);
    for (const CsvData* d : datas_) enter(owned_datas(), d);
}

CsvDataBlock::CsvDataBlock(const CsvDataBlock& other) : CsvDataHeader(other) {
    datas_.reserve(other.datas_.size());
    try {
        for (const CsvData* d : other.datas_) {
            datas_.push_back(new CsvData(*d));
            enter(owned_datas(), datas_.back());
        }
    } catch (...) {
        Release();
        throw;
    }
}

CsvDataBlock& CsvDataBlock::operator=(const CsvDataBlock& other) {
    if (this == &other) return *this;
    CsvDataBlock copy(other);
    Release();
    CsvDataHeader::operator=(copy);
    std::swap(datas_, copy.datas_);
    return *this;
}

CsvDataBlock::~CsvDataBlock() { Release(); }

void CsvDataBlock::Release() {
    for (const CsvData* d : datas_) {
        remove(owned_datas(), d);
        delete d;
    }
    datas_.clear();
}

bool CsvDataBlock::AddCsvRecordData(const CsvRecord* record) {
    if (!record || !record->GetCsvData()) return false;
    const CsvData* data = record->GetCsvData();
    if (is_in(owned_datas(), data)) return false;
    datas_.push_back(data);
    enter(owned_datas(), data);
    return true;
}

bool CsvDataBlock::AppendRecordName(const CsvRecord* record) {
    if (!record) return false;
    CsvDataHeader::AppendRecordName(record->GetRecordName());
    return true;
}

int CsvDataBlock::AskRecordPointSize() const {
    if (datas_.empty() || !datas_.front()->GetAbscissaData()) return 0;
    return static_cast<int>(datas_.front()->GetAbscissaData()->size());
}

CsvRecord* CsvDataBlock::GetNthCsvRecord(int n) const {
    if (n < 0 || n >= GetNumCsvRecords()) return nullptr;
    return new CsvRecord(AskCsvDataHeader(), datas_[static_cast<std::size_t>(n)]);
}

bool CsvDataBlock::IsCompatibleCsvRecord(const CsvRecord* record) const {
    if (!record || !(AskCsvDataHeader() == record->GetCsvDataHeader())) return false;
    if (!record->GetCsvData() || datas_.empty()) return false;
    static const CsvValues kNone;
    const CsvValues* a = record->GetCsvData()->GetAbscissaData();
    const CsvValues* b = datas_.front()->GetAbscissaData();
    const CsvValues& x = a ? *a : kNone;
    const CsvValues& y = b ? *b : kNone;
    if (x.size() != y.size()) return false;
    for (std::size_t k = 0; k < x.size(); ++k)
        if (!(std::fabs(x[k] - y[k]) <= kAbscissaTolerance)) return false;
    return true;
}

// ---- CsvDataHolder ------------------------------------------------------------------

CsvDataHolder::CsvDataHolder() = default;

CsvDataHolder::CsvDataHolder(const CsvDataHolder& other) {
    blocks_.reserve(other.blocks_.size());
    try {
        for (const CsvDataBlock* b : other.blocks_) {
            blocks_.push_back(new CsvDataBlock(*b));
            enter(owned_blocks(), blocks_.back());
        }
    } catch (...) {
        Release();
        throw;
    }
}

CsvDataHolder& CsvDataHolder::operator=(const CsvDataHolder& other) {
    if (this == &other) return *this;
    CsvDataHolder copy(other);
    Release();
    std::swap(blocks_, copy.blocks_);
    return *this;
}

CsvDataHolder::~CsvDataHolder() { Release(); }

void CsvDataHolder::Release() {
    for (CsvDataBlock* b : blocks_) {
        remove(owned_blocks(), b);
        delete b;
    }
    blocks_.clear();
}

bool CsvDataHolder::AddBlock(const CsvDataBlock* block) {
    if (!block || is_in(owned_blocks(), block)) return false;
    blocks_.push_back(const_cast<CsvDataBlock*>(block));
    enter(owned_blocks(), block);
    return true;
}

bool CsvDataHolder::AddRecord(const CsvRecord* record) {
    if (!record || is_in(owned_datas(), record->GetCsvData())) return false;
    for (CsvDataBlock* b : blocks_) {
        if (b->IsCompatibleCsvRecord(record)) {
            b->AppendRecordName(record);
            return b->AddCsvRecordData(record);
        }
    }
    auto* block = new CsvDataBlock(record);
    blocks_.push_back(block);
    enter(owned_blocks(), block);
    return true;
}

int CsvDataHolder::AskNumRecords() const {
    int n = 0;
    for (const CsvDataBlock* b : blocks_) n += b->GetNumCsvRecords();
    return n;
}

CsvDataBlock* CsvDataHolder::GetNthBlock(int n) const {
    if (n < 0 || n >= AskNumBlocks()) return nullptr;
    return blocks_[static_cast<std::size_t>(n)];
}

CsvRecord* CsvDataHolder::GetNthRecord(int n) const {
    if (n < 0) return nullptr;
    for (const CsvDataBlock* b : blocks_) {
        if (n < b->GetNumCsvRecords()) return b->GetNthCsvRecord(n);
        n -= b->GetNumCsvRecords();
    }
    return nullptr;
}

// ---- the reader, the importer and the adapter ----------------------------------------

CsvFileReader::CsvFileReader(const char* file) : file_(file) {}
CsvFileReader::~CsvFileReader() = default;
CsvFileReader& CsvFileReader::operator=(const CsvFileReader& other) {
    file_ = other.file_;
    unused_ = nullptr;
    return *this;
}

CsvRecordImportor::CsvRecordImportor(const CsvDataHolder* holder) : holder_(holder) {}
CsvRecordImportor::~CsvRecordImportor() = default;
CsvRecordImportor& CsvRecordImportor::operator=(const CsvRecordImportor& other) {
    holder_ = other.holder_;
    return *this;
}

ICsvRecordAdapter::ICsvRecordAdapter() = default;
ICsvRecordAdapter::~ICsvRecordAdapter() = default;

void* ICsvRecordAdapter::operator new(std::size_t size) { return SM_alloc(size); }
void* ICsvRecordAdapter::operator new(std::size_t size, int) { return SM_alloc(size); }
void ICsvRecordAdapter::operator delete(void* block) { SM_free(block); }
void ICsvRecordAdapter::operator delete(void* block, int) { SM_free(block); }

CsvRecord* ICsvRecordAdapter::CreateCsvRecord(const char* record_name) const {
    const CsvDataHeader* header = AskCsvDataHeader(record_name);
    if (!header) return nullptr;
    return new CsvRecord(CsvDataHeader(*header), AskCsvData());
}

}  // namespace Velk::CaeUtils::Tml
