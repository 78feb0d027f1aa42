// Universal-file dataset 58: AFU records written as the dataset-58 and
// dataset-1858 records of a universal-file model, and the export of
// records to a universal file.
//
// Store header words used here (word n at byte 4n): 0 version, 1 load case,
// 3 record index, 4, 10, 12-15, 18, 19 measure words, 5 function type, 6 and
// 8 response and reference node, 11 ordinate data type, 16 spacing (1 even),
// 17 point count, 20-24, 25-29, 30-34, 35-39 the measure groups (data type,
// qualifier, length, force and temperature exponents) of the abscissa,
// numerator, denominator and z axis, 40-43 their unit codes, 52 and 53 the
// abscissa minimum and increment (first and last abscissa when uneven), 55
// the z value, 56-58, 67-74 the companion's reals. Text slots 0, 1, 3, 4 the
// identification lines, 2 the record name, 7-10 the abscissa and ordinate
// labels, 12 and 14 the response and reference direction, 13 and 15 the
// response and reference entity names.
#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "craka/xy_function_enums.h"
#include "kestra/cfi.h"
#include "kestra/clock.h"
#include "kestra/error.h"
#include "kestra/memory.h"
#include "kestra/str.h"
#include "kestra/system.h"
#include "marlo/marlo.h"
#include "plova/plova.h"
#include "tml_afu_unv58_internal.h"
#include "tmlutil/no/ind/tml_store_codes.h"
#include "tmlutil/tml_afu_header.h"
#include "tmlutil/tml_afu_record.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_units.h"
#include "wrena/wrena.h"
#include "tmlutil/no/ind/tml_guarded.h"

using Velk::CaeFem::DS151Header;
using Velk::CaeFem::DS164Units;
using Velk::CaeFem::DS1858Record;
using Velk::CaeFem::DS58DataCharacteristics;
using Velk::CaeFem::DS58Record;
using Velk::CaeFem::IUnvModel;
using Velk::Memory::ScopedSMArray;

namespace {

// Handed with __LINE__ to tml::Guarded to name the place of a guarded block.
constexpr const char* kSource = "src/tmlutil/fileinterface/ind/tml_afu_unv58";
constexpr const char* kProgram = "KZ: XY Tramelo";
constexpr const char* kNone = "NONE";
// Written only as the temperature offset of the units dataset; the values themselves are converted
// with the offsets of the unit factors.
constexpr double kCelsiusOffset = 273.15;

bool is_empty(const char* text) { return !text || !*text; }

// Fills one axis block of the record from a measure group. The group's variant has no field here
// and goes out in the companion record instead. The denominator and z axis pass null labels, so
// null must stay acceptable.
void set_characteristics(const TML_plova_measure_group_s& g, const char* label, const char* units,
                         DS58DataCharacteristics* c) {
    c->dataType = g.data_type;
    c->lengthUnitExponent = g.length_exponent;
    c->forceUnitExponent = g.force_exponent;
    c->temperatureUnitExponent = g.temperature_exponent;
    c->axisLabel = TML_AFU_UNV58_none_if_empty(label);
    c->axisUnitsLabel = TML_AFU_UNV58_none_if_empty(units);
}

// Copies the text, so the array may be freed afterwards. The test is needed because a std::string
// cannot be built from a null pointer.
std::string text_of(const ScopedSMArray<char>& text) { return text ? std::string(text.get()) : std::string(); }

// The host's release as the model header's integer field: its leading
// number ("1.0" is release 1).
int release_number() {
    const char* text = Velk::System::VersionInformation::GetReleaseVersion();
    if (!text) return 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // With no leading digits strtol leaves end at text, so "V12" gives 0, while "12.3" gives 12.
    // The upper bound also catches the LONG_MAX that strtol returns on overflow and keeps the cast
    // to int lossless.
    if (end == text || v < 0 || v > 99999) return 0;
    return static_cast<int>(v);
}

// The entry checks and the header read of the record and companion writers.
int read_export_header(const char* afu_file, int index, int id, const IUnvModel* model, int* handle,
                       TML_plova_header_s* header) {
    // On an early return the handle and header stay as the caller left them, so both callers must
    // return at once on a nonzero status.
    if (is_empty(afu_file) || index < 0 || id < 0 || !model) return TML_ERR_NullValue;
    if (CFI_get_file_type(afu_file) != CFI_TYPE_AFU) return TML_PLOVA_NotAfuFile;
    *handle = TML_AFU_ask_file_handle(afu_file);
    // The callers pass a header they have not filled, so it is initialised before ReadHeader works
    // on it.
    TML_AFU_InitializePlovaHeader(header);
    return TML_AFU_ReadHeader(afu_file, index, *handle, header);
}

}  // namespace

// ---- export -----------------------------------------------------------------------------

TML_AFU_UNV58_si_factors_s TML_AFU_UNV58_ask_si_factors(const TML_plova_header_s& h) {
    // Gives, for each axis, the scale and offset that take a value from the record's own unit to
    // the SI unit of its data type. The ordinate factor also depends on the function type, so
    // callers should use this result rather than ask for the unit factor of the ordinate directly.
    TML_AFU_UNV58_si_factors_s f;
    f.x = TML_UNIT_ask_factor_by_id(h.abscissa_unit, TML_AFU_UNV58_ask_si_unit(h.abscissa_group.data_type));
    f.y = TML_UNIT_ask_factor_by_id(h.ordinate_unit, TML_AFU_UNV58_ask_si_unit(h.ordinate_group.data_type));
    const int ft = h.function_type;
    if (ft == 3 || ft == 9) {
        // For these two types the unit factor enters twice: an ordinate scale of 0.001 becomes
        // 0.000001.
        f.y.scale = f.y.scale * f.y.scale;
    } else if (ft == 4 || ft == 5) {
        // For these types the ordinate is a quotient, so its factor is divided by the factor of
        // the denominator's unit.
        f.y = TML_UNIT_divide_factor(
            f.y, TML_UNIT_ask_factor_by_id(h.denominator_unit, TML_AFU_UNV58_ask_si_unit(h.denominator_group.data_type)));
    }
    f.z = TML_UNIT_ask_factor_by_id(h.z_unit, TML_AFU_UNV58_ask_si_unit(h.z_group.data_type));
    return f;
}

namespace {

// The values of a record as read (x; first and second the real and
// imaginary parts or magnitudes and phases, second null for a real record)
// in SI and in the layout of the dataset-58 value list, made in one pass
// straight into the list: y (or real, imaginary pairs) for an evenly spaced
// record, x and y (or x, real, imaginary) per point otherwise. A value v
// becomes scale * v + offset, an imaginary part scale * v; magnitude and
// phase (data format 2) are made real and imaginary parts first.
void fill_si_values(const TML_AFU_UNV58_si_factors_s& factors, int data_format, bool even, std::size_t n,
                    const float* x, const float* first, const float* second, std::vector<double>* values) {
    const double sx = factors.x.scale, ox = factors.x.offset;
    const double sy = factors.y.scale, oy = factors.y.offset;
    const std::size_t per_point = (even ? 0 : 1) + (data_format != 0 ? 2 : 1);
    std::vector<double>().swap(*values);
    values->reserve(per_point * n);
    // A large list is given large pages before it is first touched (fewer faults).
    SM_advise_large_pages(values->data(), per_point * n * sizeof(double));
    for (std::size_t i = 0; i < n; ++i) {
        if (!even) values->push_back(sx * x[i] + ox);
        if (data_format == 0) {
            values->push_back(sy * first[i] + oy);
            continue;
        }
        float re = first[i], im = second[i];
        if (data_format == 2) {
            re = TML_MATH_ask_complex_value_part(2, 0, first[i], second[i]);
            im = TML_MATH_ask_complex_value_part(2, 1, first[i], second[i]);
        }
        values->push_back(sy * re + oy);
        values->push_back(sy * im);
    }
}

}  // namespace

namespace {

// TML_AFU_UNV58_set_record_values for n points whose abscissas `x` (n values)
// an evenly spaced record does not use: it may then pass none.
int set_values(std::size_t n, const std::vector<double>* x, std::vector<double> y, DS58Record* record) {
    if (!record) return TML_ERR_FailToWriteRecordDataToUnvFile;
    std::vector<double>().swap(record->values);
    if (n == 0 || y.empty()) return TML_ERR_FailToWriteRecordDataToUnvFile;
    const auto& form = record->dataForm;
    if (form.abscissaSpacing != 0 && form.abscissaSpacing != 1) return TML_ERR_FailToWriteRecordDataToUnvFile;
    const bool real = DS58Record::IsRealType(form.ordinateDataType);
    if (form.numberOfPoints < 0 || static_cast<std::size_t>(form.numberOfPoints) != n ||
        y.size() != (real ? n : 2 * n))
        return TML_ERR_FailToWriteRecordDataToUnvFile;
    if (form.abscissaSpacing == 1) {
        record->values = std::move(y);
        return 0;
    }
    if (!x || x->size() != n) return TML_ERR_FailToWriteRecordDataToUnvFile;
    record->values.reserve(real ? 2 * n : 3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        record->values.push_back((*x)[i]);
        if (real) {
            record->values.push_back(y[i]);
        } else {
            record->values.push_back(y[2 * i]);
            record->values.push_back(y[2 * i + 1]);
        }
    }
    return 0;
}

}  // namespace

int TML_AFU_UNV58_set_record_values(const std::vector<double>& x, std::vector<double> y, DS58Record* record) {
    return set_values(x.size(), &x, std::move(y), record);
}

namespace {

// The record's values read with its header: x, first, second and count as
// TML_AFU_ReadDataPartsUnevenAbscissas gives them (no x for an evenly spaced
// record: the dataset gives its abscissas by minimum and increment).
struct ExportValues {
    ScopedSMArray<float> x, first, second;
    int count = 0;
    int data_format = 0;
};

// The entry checks and one read of the record's header and values; a
// second read, with the abscissas, for a record whose header says unevenly
// spaced though it was stored as an even one.
int read_export_record(const char* afu_file, int index, int id, const IUnvModel* model, TML_plova_header_s* header,
                       ExportValues* v) {
    if (is_empty(afu_file) || index < 0 || id < 0 || !model) return TML_ERR_NullValue;
    if (CFI_get_file_type(afu_file) != CFI_TYPE_AFU) return TML_PLOVA_NotAfuFile;
    const int handle = TML_AFU_ask_file_handle(afu_file);
    for (auto read : {TML_AFU_ReadDataPartsUnevenAbscissas, TML_AFU_ReadDataParts}) {
        TML_AFU_InitializePlovaHeader(header);
        float *x = nullptr, *first = nullptr, *second = nullptr;
        const int status = read(afu_file, index, handle, header, &x, &first, &second, &v->count, &v->data_format);
        v->x.reset(x);
        v->first.reset(first);
        v->second.reset(second);
        if (status != 0 || v->x || header->spacing == tml::store_codes::kSpacingEven) return status;
    }
    return 0;
}

// TML_AFU_UNV58_write_record for a record read.
int write_record(const TML_plova_header_s& h, ExportValues& v, int id, IUnvModel* model) {
    const int count = v.count, data_format = v.data_format;
    const bool even = h.spacing == tml::store_codes::kSpacingEven;
    if (count < 1 || (!even && !v.x) || !v.first || (data_format != 0 && !v.second))
        return TML_ERR_FailToWriteRecordDataToUnvFile;

    // Whether the record is complex is decided once, from the values read
    // (two parts for data formats 1 and 2); a header whose data type says
    // otherwise is refused rather than read past the values.
    if (!tml::store_codes::DataTypeAgreesWithFormat(data_format, h.data_type))
        return TML_ERR_FailToWriteRecordDataToUnvFile;

    DS58Record* record = model->NewDS58Record();
    if (!record) return TML_ERR_FailToWriteRecordHeaderToUnvFile;

    char* clock = nullptr;
    TML_AFU_AskClockTime(&clock);
    ScopedSMArray<char> owned_clock(clock);
    record->idLines.clear();
    record->idLines.push_back(TML_AFU_UNV58_none_if_empty(h.text_slots[TML_PLOVA_SLOT_ID_LINE1]));
    record->idLines.push_back(TML_AFU_UNV58_none_if_empty(h.text_slots[TML_PLOVA_SLOT_ID_LINE2]));
    record->idLines.push_back(TML_AFU_UNV58_none_if_empty(clock));
    record->idLines.push_back(TML_AFU_UNV58_none_if_empty(h.text_slots[TML_PLOVA_SLOT_ID_LINE3]));
    record->idLines.push_back(TML_AFU_UNV58_none_if_empty(h.text_slots[TML_PLOVA_SLOT_ID_LINE4]));

    auto& dof = record->dofIdentification;
    dof.functionType = h.function_type;
    dof.functionIdentificationNumber = id;
    dof.versionNumber = h.version;
    dof.loadCase = h.load_case;
    dof.responseEntityName = kNone;
    dof.responseNode = h.response_id;
    dof.responseDirection = TML_AFU_UNV58_ask_direction_code(h.text_slots[TML_PLOVA_SLOT_RESPONSE_DIRECTION]);
    dof.referenceEntityName = kNone;
    dof.referenceNode = h.reference_id;
    dof.referenceDirection = TML_AFU_UNV58_ask_direction_code(h.text_slots[TML_PLOVA_SLOT_REFERENCE_DIRECTION]);

    // Magnitude and phase go out as real and imaginary parts.
    int ordinate_type = h.data_type;
    if (data_format == 2) ordinate_type = ordinate_type == 7 ? 5 : 6;

    // The file declares SI: the values, the abscissa minimum and the z value
    // are converted with scale and offset, the increment (a difference) with
    // the scale only. An uneven record's minimum and increment are its first
    // and last abscissa, both values.
    const TML_AFU_UNV58_si_factors_s f = TML_AFU_UNV58_ask_si_factors(h);
    auto& form = record->dataForm;
    form.ordinateDataType = ordinate_type;
    form.numberOfPoints = count;
    form.abscissaSpacing = even ? 1 : 0;
    form.abscissaMinimum = static_cast<double>(f.x.scale) * h.abscissa_start + f.x.offset;
    form.abscissaIncrement = static_cast<double>(f.x.scale) * h.abscissa_increment + (even ? 0.0 : f.x.offset);
    form.zAxisValue = static_cast<double>(f.z.scale) * h.z_general + f.z.offset;

    const auto* s = h.text_slots;
    set_characteristics(h.abscissa_group, s[TML_PLOVA_SLOT_ABSCISSA_AXIS_LABEL], s[TML_PLOVA_SLOT_ABSCISSA_UNIT_LABEL],
                        &record->abscissa);
    set_characteristics(h.ordinate_group, s[TML_PLOVA_SLOT_ORDINATE_AXIS_LABEL], s[TML_PLOVA_SLOT_ORDINATE_UNIT_LABEL],
                        &record->ordinateNumerator);
    set_characteristics(h.denominator_group, nullptr, nullptr, &record->ordinateDenominator);
    set_characteristics(h.z_group, nullptr, nullptr, &record->zAxis);

    // An evenly spaced record keeps no abscissas.
    fill_si_values(f, data_format, even, static_cast<std::size_t>(count), v.x.get(), v.first.get(), v.second.get(),
                   &record->values);
    v = ExportValues();
    record->Write();
    return 0;
}

// TML_AFU_UNV58_write_companion_record for a header read.
int write_companion(const TML_plova_header_s& h, int id, IUnvModel* model) {
    DS1858Record* c = model->NewCompanionRecord(id);
    if (!c) return TML_ERR_FailToWriteRecordHeaderToUnvFile;
    c->part1 = {id, h.measure_word8, h.measure_word1};
    c->part2 = {h.measure_word3,
                h.measure_word4,
                h.measure_word5,
                h.measure_word6,
                h.abscissa_group.variant,
                h.ordinate_group.variant,
                h.denominator_group.variant,
                h.z_group.variant,
                h.measure_word2,
                h.measure_word7};
    c->part3 = {h.z_rpm, h.z_time, h.z_order, h.measure_real1};
    c->part4 = {h.user_values[0], h.user_values[1], h.user_values[2], h.user_values[3], h.damping};
    c->part5 = {h.measure_real3, h.measure_real2};
    c->part6 = {TML_AFU_UNV58_none_if_empty(h.text_slots[TML_PLOVA_SLOT_RESPONSE_DIRECTION]),
                TML_AFU_UNV58_none_if_empty(h.text_slots[TML_PLOVA_SLOT_REFERENCE_DIRECTION])};
    c->part7 = kNone;
    c->Write();
    return 0;
}

}  // namespace

int TML_AFU_UNV58_write_record(const char* afu_file, int index, int id, IUnvModel* model) {
    TML_plova_header_s h;
    ExportValues v;
    if (int status = read_export_record(afu_file, index, id, model, &h, &v)) return status;
    return write_record(h, v, id, model);
}

int TML_AFU_UNV58_write_companion_record(const char* afu_file, int index, int id, IUnvModel* model) {
    int handle = -1;
    TML_plova_header_s h;
    if (int status = read_export_header(afu_file, index, id, model, &handle, &h)) return status;
    return write_companion(h, id, model);
}

int TML_AFU_UNV58_write_record_and_companion(const char* afu_file, int index, int id, IUnvModel* model) {
    TML_plova_header_s h;
    ExportValues v;
    if (int status = read_export_record(afu_file, index, id, model, &h, &v)) return status;
    if (int status = write_record(h, v, id, model)) return status;
    return write_companion(h, id, model);
}

int TML_AFU_UNV58_write_model_header(DS151Header* header) {
    if (!header) return TML_ERR_FailToWriteRecordHeaderToUnvFile;
    return tml::Guarded({kSource, __LINE__}, [&]() -> int {
        CLOCK_vr_comp_time_t now{};
        CLOCK_date_t date{};
        CLOCK_ask_vr_comp_time(&now);
        CLOCK_vr_comp_to_date(&now, &date);
        // The arguments (0, 6) are used for the date text and (4, 0) for the time text.
        ScopedSMArray<char> date_text(CLOCK_format_date_time(&date, 0, 6));
        ScopedSMArray<char> created_time(CLOCK_format_date_time(&date, 4, 0));

        header->programWhichCreatedUniversalFile = kProgram;
        header->dateDatabaseCreated = text_of(date_text);
        header->timeDatabaseCreated = text_of(created_time);
        header->versionFromDatabase1 = 28;
        header->versionFromDatabase2 = 0;
        header->fileType = 0;
        header->dateDatabaseLastSaved = "Never";
        header->timeDatabaseLastSaved = "Never";
        header->programWhichCreatedDatabase = kProgram;

        // The clock is read again for the time of writing, while the date text of the first
        // reading serves both date fields.
        CLOCK_ask_vr_comp_time(&now);
        CLOCK_vr_comp_to_date(&now, &date);
        ScopedSMArray<char> written_time(CLOCK_format_date_time(&date, 4, 0));
        header->dateUniversalFileWritten = text_of(date_text);
        header->timeUniversalFileWritten = text_of(written_time);
        header->releaseWhichWroteUniversalFile = release_number();
        header->versionNumber = 0;
        header->hostId = 10;
        header->testId = 0;
        header->releaseCounterPerHost = 0;
        header->Write();
        return 0;
    });
}

// Declares SI units with all factors 1. This holds because TML_AFU_UNV58_write_record converts its
// values to SI first; a change of units here needs the same change there.
int TML_AFU_UNV58_write_units(DS164Units* units) {
    if (!units) return TML_ERR_UnvExportUnitsError;
    return tml::Guarded({kSource, __LINE__}, [&]() -> int {
        units->unitsCode = 1;
        units->unitsDescription = "Meter (newton)";
        units->temperatureMode = 1;
        units->lengthFactor = 1.0;
        units->forceFactor = 1.0;
        units->temperatureFactor = 1.0;
        units->temperatureOffset = kCelsiusOffset;
        units->Write();
        return 0;
    });
}

int TML_AFU_UNV58_export_records(const TML_AFU_UNV58_record_list& records, const char* unv_file) {
    if (records.empty() || is_empty(unv_file)) return TML_ERR_NullValue;
    const int type = CFI_get_file_type(unv_file);
    if (type != CFI_TYPE_UNV && type != CFI_TYPE_UFF) return TML_ERR_NotUnvFile;
    return tml::Guarded({kSource, __LINE__}, [&]() -> int {
        Velk::CaeFem::UnvWriter writer(unv_file);
        std::unique_ptr<IUnvModel> model(
            Velk::CaeFem::UnvModelFactory::Get(Velk::CaeFem::UnvModelFactory::Default, writer));
        if (!model) return TML_ERR_NotContainUnvDataset58;
        if (int status = TML_AFU_UNV58_write_model_header(model->HeaderDataset())) return status;
        if (int status = TML_AFU_UNV58_write_units(model->UnitsDataset())) return status;

        TML_AFU_UNV58_used_ids used;
        int status = 0;
        for (const auto& [index, afu_file] : records) {
            const int id = TML_AFU_UNV58_ask_unique_id(index, used);
            status = TML_AFU_UNV58_write_record_and_companion(afu_file.c_str(), index, id, model.get());
            if (status != 0) break;
        }
        model.reset();
        // A file that cannot be closed may have lost what was written.
        if (writer.Close() != 0 && status == 0) status = TML_ERR_FailToCloseUnvFile;
        return status;
    });
}

