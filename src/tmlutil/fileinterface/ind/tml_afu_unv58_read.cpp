// Universal-file dataset 58: the dataset-58 and dataset-1858 records of a
// universal-file model read into store headers and values.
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
#include "tmlutil/tml_afu_header.h"
#include "tmlutil/no/ind/tml_store_codes.h"
#include "tmlutil/tml_afu_record.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_units.h"
#include "wrena/wrena.h"

using Velk::CaeFem::DS151Header;
using Velk::CaeFem::DS164Units;
using Velk::CaeFem::DS1858Record;
using Velk::CaeFem::DS58DataCharacteristics;
using Velk::CaeFem::DS58Record;
using Velk::CaeFem::IUnvModel;
using Velk::Memory::ScopedSMArray;

namespace {

constexpr double kCelsiusOffset = 273.15;
// Text slots of the entity names.
constexpr int kSlotResponseEntity = 13;
constexpr int kSlotReferenceEntity = 15;

// ---- conversion of a unit system without unit codes to SI ---------------------------

// v in the file's units is scale * v + offset in SI.
struct Affine {
    double scale = 1.0;
    double offset = 0.0;
    bool identity() const { return scale == 1.0 && offset == 0.0; }
    double value(double v) const { return identity() ? v : scale * v + offset; }
    double difference(double v) const { return scale == 1.0 ? v : scale * v; }
};

struct ImportFactors {
    Affine x;  // abscissa
    Affine y;  // ordinate: real parts; imaginary parts take the scale only
    Affine z;
};

bool usable_factor(double f) { return std::isfinite(f) && f > 0.0; }

// The factor of one axis, from the units dataset's factors: a value in the
// file's units divided by length^a force^b (temperature^c) is in SI, where
// a, b are the dimension of the axis' data type (the file's own exponents
// for a data type outside the unit table). A temperature in the file's units
// plus the dataset's offset, divided by its temperature factor, is in
// kelvin (whatever the dataset's temperature mode says: its offset is what
// makes its temperatures absolute), and the SI unit of temperatures here is
// degrees Celsius.
bool axis_factor(const DS164Units& u, const DS58DataCharacteristics& c, Affine* out) {
    *out = Affine{};
    if (c.dataType == 5) {
        if (!usable_factor(u.temperatureFactor) || !std::isfinite(u.temperatureOffset)) return false;
        out->scale = 1.0 / u.temperatureFactor;
        out->offset = u.temperatureOffset / u.temperatureFactor - kCelsiusOffset;
        return std::isfinite(out->scale) && std::isfinite(out->offset);
    }
    int length = 0, force = 0, temperature = 0;
    if (!TML_AFU_UNV58_ask_data_type_dimension(c.dataType, &length, &force)) {
        length = c.lengthUnitExponent;
        force = c.forceUnitExponent;
        temperature = c.temperatureUnitExponent;
    }
    double divisor = 1.0;
    const struct {
        int exponent;
        double factor;
    } parts[] = {{length, u.lengthFactor}, {force, u.forceFactor}, {temperature, u.temperatureFactor}};
    for (const auto& p : parts) {
        if (p.exponent == 0) continue;
        if (!usable_factor(p.factor)) return false;
        divisor *= std::pow(p.factor, static_cast<double>(p.exponent));
    }
    if (!usable_factor(divisor) || !usable_factor(1.0 / divisor)) return false;
    out->scale = 1.0 / divisor;
    return true;
}

// The factors of a record read in the given units; identity when the unit
// system has unit codes of its own (or there is no units dataset). False when
// the dataset's factors cannot convert the record's axes.
bool import_factors(const DS58Record& record, const DS164Units* units, ImportFactors* f) {
    *f = ImportFactors{};
    if (!units || TML_AFU_UNV58_is_mapped_unit_system(units->unitsCode)) return true;
    Affine numerator, denominator;
    if (!axis_factor(*units, record.abscissa, &f->x) || !axis_factor(*units, record.ordinateNumerator, &numerator) ||
        !axis_factor(*units, record.ordinateDenominator, &denominator) || !axis_factor(*units, record.zAxis, &f->z))
        return false;
    // Spectral densities hold squared ordinates, types 4 and 5 quotients; an
    // offset has no meaning for either.
    const int ft = record.dofIdentification.functionType;
    if (ft == 3 || ft == 9) {
        f->y.scale = numerator.scale * numerator.scale;
    } else if (ft == 4 || ft == 5) {
        f->y.scale = numerator.scale / denominator.scale;
    } else {
        f->y = numerator;
    }
    return usable_factor(f->y.scale);
}

// ---- texts ------------------------------------------------------------------------

// A text of the file into a header field of `size` bytes, cleaned before
// and after the cut so that blanks around it take no room.
void copy_clean(const std::string& source, int size, char* destination) {
    std::string cleaned(source);
    cleaned.push_back('\0');
    TML_AFU_UNV58_clean_text(cleaned.data());
    STR_copy(cleaned.c_str(), size, destination);
    TML_AFU_UNV58_clean_text(destination);
}

float narrow(double v) { return static_cast<float>(v); }

void fill_group(const DS58DataCharacteristics& c, TML_plova_measure_group_s* g) {
    g->data_type = c.dataType;
    g->length_exponent = c.lengthUnitExponent;
    g->force_exponent = c.forceUnitExponent;
    g->temperature_exponent = c.temperatureUnitExponent;
}

}  // namespace

// ---- import -----------------------------------------------------------------------------

int TML_AFU_UNV58_fill_record_header(const DS58Record* record, const DS164Units* units, TML_plova_header_s* header) {
    if (!record || !header) return TML_ERR_NullValue;
    ImportFactors f;
    if (!import_factors(*record, units, &f)) return TML_ERR_FailToReadRecordHeaderFromUnvFile;
    TML_plova_header_s& h = *header;

    const std::size_t lines = std::min<std::size_t>(record->idLines.size(), 5);
    for (std::size_t k = 0; k < lines; ++k) copy_clean(record->idLines[k], TML_PLOVA_TEXT_SLOT_SIZE, h.text_slots[k]);

    const auto& dof = record->dofIdentification;
    h.function_type = dof.functionType;
    if (dof.functionType == tml::store_codes::kFunctionCrossSpectrum || dof.functionType == tml::store_codes::kFunctionPsd)
        h.ordinate_group.variant = tml::store_codes::kVariantTranslationalSquared;
    h.version = dof.versionNumber;
    h.load_case = dof.loadCase;
    copy_clean(dof.responseEntityName, TML_PLOVA_TEXT_SLOT_SIZE, h.text_slots[kSlotResponseEntity]);
    h.response_id = dof.responseNode;
    copy_clean(dof.referenceEntityName, TML_PLOVA_TEXT_SLOT_SIZE, h.text_slots[kSlotReferenceEntity]);
    h.reference_id = dof.referenceNode;

    const auto& form = record->dataForm;
    h.data_type = form.ordinateDataType;
    h.spacing = form.abscissaSpacing;
    h.point_count = form.numberOfPoints;
    h.abscissa_start = narrow(f.x.value(form.abscissaMinimum));
    h.abscissa_increment =
        narrow(form.abscissaSpacing == 1 ? f.x.difference(form.abscissaIncrement) : f.x.value(form.abscissaIncrement));
    h.z_general = narrow(f.z.value(form.zAxisValue));

    fill_group(record->abscissa, &h.abscissa_group);
    copy_clean(record->abscissa.axisLabel, TML_AFU_LABEL_SIZE, h.text_slots[TML_PLOVA_SLOT_ABSCISSA_AXIS_LABEL]);
    copy_clean(record->abscissa.axisUnitsLabel, TML_AFU_LABEL_SIZE, h.text_slots[TML_PLOVA_SLOT_ABSCISSA_UNIT_LABEL]);
    fill_group(record->ordinateNumerator, &h.ordinate_group);
    copy_clean(record->ordinateNumerator.axisLabel, TML_AFU_LABEL_SIZE,
               h.text_slots[TML_PLOVA_SLOT_ORDINATE_AXIS_LABEL]);
    copy_clean(record->ordinateNumerator.axisUnitsLabel, TML_AFU_LABEL_SIZE,
               h.text_slots[TML_PLOVA_SLOT_ORDINATE_UNIT_LABEL]);
    fill_group(record->ordinateDenominator, &h.denominator_group);
    fill_group(record->zAxis, &h.z_group);

    const int code = units ? units->unitsCode : 1;
    h.abscissa_unit = TML_AFU_UNV58_ask_unit_in_unit_system(code, h.abscissa_group.data_type);
    h.ordinate_unit = TML_AFU_UNV58_ask_unit_in_unit_system(code, h.ordinate_group.data_type);
    h.denominator_unit = TML_AFU_UNV58_ask_unit_in_unit_system(code, h.denominator_group.data_type);
    h.z_unit = TML_AFU_UNV58_ask_unit_in_unit_system(code, h.z_group.data_type);
    return 0;
}

const DS1858Record* TML_AFU_UNV58_find_companion_record(const IUnvModel* model, const DS58Record* record) {
    if (!model || !record) return nullptr;
    const auto& companions = model->CompanionRecords();
    const auto it = companions.find(record->dofIdentification.functionIdentificationNumber);
    return it == companions.end() ? nullptr : it->second;
}

int TML_AFU_UNV58_fill_companion_header(const DS1858Record* companion, TML_plova_header_s* header) {
    if (!companion || !header) return TML_ERR_NullValue;
    TML_plova_header_s& h = *header;
    const DS1858Record& c = *companion;
    h.record_index = c.part1[0];
    h.measure_word1 = c.part1[0];
    h.measure_word8 = c.part1[1];
    h.measure_word3 = c.part2[0];
    h.measure_word4 = c.part2[1];
    h.measure_word5 = c.part2[2];
    h.measure_word6 = c.part2[3];
    h.abscissa_group.variant = c.part2[4];
    h.ordinate_group.variant = c.part2[5];
    h.denominator_group.variant = c.part2[6];
    h.z_group.variant = c.part2[7];
    h.measure_word2 = c.part2[8];
    h.measure_word7 = c.part2[9];

    if (c.part3.size() < 4) return TML_ERR_FailToReadRecordDataFromUnvFile;
    h.z_rpm = narrow(c.part3[0]);
    h.z_time = narrow(c.part3[1]);
    h.z_order = narrow(c.part3[2]);
    h.measure_real1 = narrow(c.part3[3]);
    if (c.part4.size() < 5) return TML_ERR_FailToReadRecordDataFromUnvFile;
    for (int k = 0; k < 4; ++k) h.user_values[k] = narrow(c.part4[static_cast<std::size_t>(k)]);
    h.damping = narrow(c.part4[4]);
    if (c.part5.size() < 2) return TML_ERR_FailToReadRecordDataFromUnvFile;
    h.measure_real3 = narrow(c.part5[0]);
    h.measure_real2 = narrow(c.part5[1]);
    if (c.part6.size() < 2) return TML_ERR_FailToReadRecordDataFromUnvFile;
    copy_clean(c.part6[0], TML_AFU_DIRECTION_SIZE, h.text_slots[TML_PLOVA_SLOT_RESPONSE_DIRECTION]);
    copy_clean(c.part6[1], TML_AFU_DIRECTION_SIZE, h.text_slots[TML_PLOVA_SLOT_REFERENCE_DIRECTION]);
    return 0;
}

int TML_AFU_UNV58_ask_record_values(const DS58Record* record, const DS164Units* units, float** x, float** y) {
    if (x) *x = nullptr;
    if (y) *y = nullptr;
    if (!record || !x || !y) return TML_PLOVA_NoFileName;
    const std::vector<double>& v = record->values;
    if (v.empty()) return TML_ERR_FailToReadRecordDataFromUnvFile;
    const auto& form = record->dataForm;
    const bool real = DS58Record::IsRealType(form.ordinateDataType);
    const long long n = form.numberOfPoints;
    long long per_point = 0;
    if (form.abscissaSpacing == 1) {
        per_point = real ? 1 : 2;
    } else if (form.abscissaSpacing == 0) {
        per_point = real ? 2 : 3;
    } else {
        return TML_ERR_FailToReadRecordDataFromUnvFile;
    }
    if (n < 1 || static_cast<unsigned long long>(n) * per_point != v.size()) return TML_ERR_UnvImportRecordDataError;
    ImportFactors f;
    if (!import_factors(*record, units, &f)) return TML_ERR_FailToReadRecordDataFromUnvFile;

    const std::size_t points = static_cast<std::size_t>(n);
    ScopedSMArray<float> xs(points), ys(real ? points : 2 * points);
    SM_advise_large_pages(xs.get(), points * sizeof(float));
    SM_advise_large_pages(ys.get(), (real ? points : 2 * points) * sizeof(float));
    if (form.abscissaSpacing == 1) {
        const double start = f.x.value(form.abscissaMinimum);
        const double increment = f.x.difference(form.abscissaIncrement);
        for (std::size_t i = 0; i < points; ++i) xs[i] = narrow(start + static_cast<double>(i) * increment);
        if (real) {
            for (std::size_t i = 0; i < points; ++i) ys[i] = narrow(f.y.value(v[i]));
        } else {
            for (std::size_t i = 0; i < points; ++i) {
                ys[2 * i] = narrow(f.y.value(v[2 * i]));
                ys[2 * i + 1] = narrow(f.y.difference(v[2 * i + 1]));
            }
        }
    } else if (real) {
        for (std::size_t i = 0; i < points; ++i) {
            xs[i] = narrow(f.x.value(v[2 * i]));
            ys[i] = narrow(f.y.value(v[2 * i + 1]));
        }
    } else {
        for (std::size_t i = 0; i < points; ++i) {
            xs[i] = narrow(f.x.value(v[3 * i]));
            ys[2 * i] = narrow(f.y.value(v[3 * i + 1]));
            ys[2 * i + 1] = narrow(f.y.difference(v[3 * i + 2]));
        }
    }
    *x = xs.release();
    *y = ys.release();
    return 0;
}

