// Internal parts of the dataset-58 mapping.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "craka/ilibcraka.h"  // TML_UNIT_factor_s
#include "tmlutil/tml_afu_unv58.h"

namespace Velk::CaeFem {
class DS151Header;
}

// The ids given so far in one export, ascending.
using TML_AFU_UNV58_used_ids = std::set<int>;

// ---- export ---------------------------------------------------------------------

// The record at `index` of the AFU file as a dataset-58 record (and its
// companion) of the model, with function identification number `id`. 3802501
// for no file name, a negative index or id, or no model; 3803506 for a file
// that is not an AFU file; the store's status; 3802808 when the model gives
// no new record; 3802809 when the values do not fit the record (below).
// Exceptions of the universal-file library pass.
int TML_AFU_UNV58_write_record(const char* afu_file, int index, int id, Velk::CaeFem::IUnvModel* model);
int TML_AFU_UNV58_write_companion_record(const char* afu_file, int index, int id, Velk::CaeFem::IUnvModel* model);
// Both, from one read of the record (header and values); the companion is
// written only after the record was.
int TML_AFU_UNV58_write_record_and_companion(const char* afu_file, int index, int id,
                                             Velk::CaeFem::IUnvModel* model);
// Fill and write the model header and the units dataset (3802808 / 3802811
// when null). Never throw.
int TML_AFU_UNV58_write_model_header(Velk::CaeFem::DS151Header* header);
int TML_AFU_UNV58_write_units(Velk::CaeFem::DS164Units* units);
// `index`, or the next id above it that the list does not hold yet; the id is
// entered in the list. -1 for a negative index, or when no id is left.
int TML_AFU_UNV58_ask_unique_id(int index, TML_AFU_UNV58_used_ids& used);

// The value list of a new record from its x and y lists, as its data form
// asks: even spacing the y values; uneven spacing x and y per point (real
// data) or x, real and imaginary part (complex data). The lists must fit the
// data form: x one value per point, y one per point for real and two per
// point for complex data; otherwise, and for an empty list, no record or a
// spacing other than 0 and 1, 3802809 and the value list stays empty.
int TML_AFU_UNV58_set_record_values(const std::vector<double>& x, std::vector<double> y,
                                    Velk::CaeFem::DS58Record* record);

// The factors of an export from a record's units to the SI units of its
// axes' data types.
struct TML_AFU_UNV58_si_factors_s {
    TML_UNIT_factor_s x;  // abscissa
    TML_UNIT_factor_s y;  // ordinate: squared for spectral densities, a quotient for types 4 and 5
    TML_UNIT_factor_s z;  // z axis
};
TML_AFU_UNV58_si_factors_s TML_AFU_UNV58_ask_si_factors(const TML_plova_header_s& header);

// 1 to 6 for "x+" to "rz+", -1 to -6 for "x-" to "rz-" (the whole text, any
// case, blanks counting); 0 for any other text and for null.
int TML_AFU_UNV58_ask_direction_code(const char* text);

// The unit (KZOpen.CAE.XyFunctionUnit) of a dataset-58 data type in a
// universal-file unit system; 0 (Unknown) for a data type without one.
// Unit systems 1 and 9 and codes outside 2 to 10 give the SI unit.
int TML_AFU_UNV58_ask_unit_in_unit_system(int units_code, int data_type);
int TML_AFU_UNV58_ask_si_unit(int data_type);
// Whether the unit system of a units code has unit codes of its own (1 to 8
// and 10); the others (the user-defined system 9, unknown codes) are
// converted to SI with the factors of their units dataset.
bool TML_AFU_UNV58_is_mapped_unit_system(int units_code);

// The length and force exponents of the SI unit of a data type (stress is
// force^1 length^-2, mass force^1 length^-1 through F = m a); false for a
// data type not in the unit table and for temperature (data type 5), which
// converts with an offset.
bool TML_AFU_UNV58_ask_data_type_dimension(int data_type, int* length_exponent, int* force_exponent);

// Leading and trailing blanks removed; "none" in any case becomes empty.
void TML_AFU_UNV58_clean_text(char* text);
// "NONE" for an empty (or null) text, else the text.
std::string TML_AFU_UNV58_none_if_empty(const char* text);
