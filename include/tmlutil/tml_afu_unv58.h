// Universal-file dataset 58: AFU records to and from dataset-58 records
// (function at a nodal degree of freedom) and their companion records
// (dataset 1858), through the universal-file library's model (wrena).
//
// Export writes one universal file: the model header (151), the units (164,
// SI), then per record its dataset 58 and its dataset 1858. The values are
// converted to the SI unit of each axis' data type: values with scale and
// offset, increments with the scale only, imaginary parts with the scale
// only.
//
// Import, per dataset-58 record of a model read from a file:
//     TML_plova_header_s h;  TML_AFU_InitializePlovaHeader(&h);
//     TML_AFU_UNV58_fill_record_header(record, units, &h);
//     if (auto* c = TML_AFU_UNV58_find_companion_record(model, record))
//         TML_AFU_UNV58_fill_companion_header(c, &h);
//     ... the importer's own words and names ...
//     TML_AFU_UNV58_ask_record_values(record, units, &x, &y);
// with `units` the model's first units dataset (null when it has none). A
// record keeps the values of the file and gets the unit codes of the file's
// unit system; a file in a unit system that has no unit codes here (the
// user-defined system 9, an unknown code) is converted to SI with the
// factors its units dataset carries, and gets the SI unit codes. Both calls
// must be given the same units dataset. The import functions are steps of
// the manager's dataset-58 import, which catches: an exception of theirs
// (out of memory) passes to their caller, a header possibly partly filled.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "plova/plova_types.h"
#include "tmlutil/tml_export.h"

namespace Velk::CaeFem {
class DS58Record;
class DS164Units;
class DS1858Record;
class IUnvModel;
}  // namespace Velk::CaeFem

// One record to export: its index and its AFU file.
using TML_AFU_UNV58_record_list = std::vector<std::pair<int, std::string>>;

// Writes the records of the list, in list order, into one universal file
// (type 202 or 228). 3802501 for an empty list or no file name, 3802801 for
// a file of another type, 3802802 when the file cannot be written; the first
// failure of a record ends the export with its status (what was written
// before it stays in the file). Never throws.
TMLUTIL_API int TML_AFU_UNV58_export_records(const TML_AFU_UNV58_record_list& records, const char* unv_file);

// Header words and texts from a dataset-58 record, into a header initialised
// with TML_AFU_InitializePlovaHeader. 3802501 for a null record or header;
// 3802806 when the units dataset of a unit system that has no unit codes
// carries factors that cannot convert (zero, negative or not finite).
TMLUTIL_API int TML_AFU_UNV58_fill_record_header(const Velk::CaeFem::DS58Record* record,
                                                 const Velk::CaeFem::DS164Units* units, TML_plova_header_s* header);

// The model's companion record whose id is the record's function
// identification number; null when there is none or an argument is null.
TMLUTIL_API const Velk::CaeFem::DS1858Record* TML_AFU_UNV58_find_companion_record(
    const Velk::CaeFem::IUnvModel* model, const Velk::CaeFem::DS58Record* record);

// The companion's words and direction texts, into a header filled by
// TML_AFU_UNV58_fill_record_header (some of whose words it replaces).
// 3802501 for a null argument; 3802807 for a part shorter than its fields
// (the parts before it are already written).
TMLUTIL_API int TML_AFU_UNV58_fill_companion_header(const Velk::CaeFem::DS1858Record* companion,
                                                    TML_plova_header_s* header);

// The record's values as new arrays (SM_free both): x one value per point,
// y one value per point for real data and (real, imaginary) pairs for
// complex data. Both are set null first. 3803501 for a null argument,
// 3802807 for no values or a spacing other than 0 and 1 (or units that
// cannot convert, as above), 3802812 for a value count that does not fit
// the number of points.
TMLUTIL_API int TML_AFU_UNV58_ask_record_values(const Velk::CaeFem::DS58Record* record,
                                                const Velk::CaeFem::DS164Units* units, float** x, float** y);
