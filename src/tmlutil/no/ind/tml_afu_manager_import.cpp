// The record manager's imports: records of an AFU file made from CSV
// templates, DAC, MAT, RPC III and universal files, with the navigator's
// import options and the checks and corrections of what was read.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "kestra/cfi.h"
#include "kestra/l10n.h"
#include "kestra/memory.h"
#include "kestra/str.h"
#include "plova/plova.h"
#include "plova/plova_legacy.h"
#include "tml_afu_manager_exchange_internal.h"
#include "tml_afu_record_internal.h"
#include "tml_guarded.h"
#include "tml_host_interfaces.h"
#include "tml_store_codes.h"
#include "tmlutil/tml_afu_csv_template.h"
#include "tmlutil/tml_afu_dac.h"
#include "tmlutil/tml_afu_header.h"
#include "tmlutil/tml_afu_manager_exchange.h"
#include "tmlutil/tml_afu_mat.h"
#include "tmlutil/tml_afu_record.h"
#include "tmlutil/tml_afu_rpc.h"
#include "tmlutil/tml_afu_unv58.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_library.h"
#include "wrena/wrena.h"

namespace {

using tml::exchange::CheckExchangeFiles;
using tml::exchange::Narrow;
using Velk::Memory::ScopedSMArray;

// Source name that each Guarded call below passes together with its line number.
constexpr const char* kSource = "no/ind/tml_afu_manager_import";

using tml::exchange::CsvTemplate;
using tml::exchange::MatData;
using tml::exchange::DacData;
using tml::exchange::RpcData;
using tml::exchange::StoreRecord;

// New float arrays of n values (null for a missing source or n below 1).
float* float_copy(const double* values, int n) {
    // The count is tested before it is cast to an unsigned size, so a negative count cannot turn
    // into a huge allocation. A null result is a normal outcome and leaves the record field it is
    // assigned to empty.
    if (!values || n < 1) return nullptr;
    auto* out = static_cast<float*>(SM_alloc(static_cast<std::size_t>(n) * sizeof(float)));
    for (int i = 0; i < n; ++i) out[i] = Narrow(values[i]);
    return out;
}
float* float_copy(const float* values, int n) {
    if (!values || n < 1) return nullptr;
    auto* out = static_cast<float*>(SM_alloc(static_cast<std::size_t>(n) * sizeof(float)));
    std::copy(values, values + n, out);
    return out;
}

// A longer name is cut so that the terminator still fits; a null name gives an empty one.
void set_name(TML_AFU_record_data_s& r, const char* name) {
    STR_copy_nchars(name ? name : "", TML_AFU_RECORD_NAME_SIZE, TML_AFU_RECORD_NAME_SIZE - 1, r.header.record_name);
}

// Writes one record as a new record of the AFU file. The record holds the
// name it will most likely get (for the record's checks); the add chooses
// it again from `name` inside its write transaction, so that imports into
// one file from several processes never store a name twice.
int write_record(const char* afu_file, int handle, TML_AFU_record_data_s& r, const char* name,
                 const TML_plova_header_s* header = nullptr) {
    TML_AFU_MANAGER_import_name_s spec {name, header};
    return TML_AFU_create_record_under_chosen_name(afu_file, handle, &r, &TML_AFU_MANAGER_choose_import_name, &spec);
}

// The curves of a template-like source (a CSV template or MAT data): its
// header, its abscissa and its ordinate columns.
struct Curves {
    int function_type;
    int spacing;
    int data_format;
    // build_curve_record reads these by position, so both curves_of functions must fill them in
    // this same order.
    int codes[6];  // abscissa, ordinate and denominator type and unit
    int points;
    // Borrowed pointers into the template or the MAT data, which must outlive the Curves; nothing
    // here frees them.
    const double* x;
    double* const* columns;
    int column_count;  // ordinate columns
};

// The template's column_count includes the abscissa, hence the minus one: a CSV file of 5 columns
// has 4 ordinate columns.
Curves curves_of(const TML_AFU_CSV_template_data_s& t) {
    return {t.function_type,
            t.spacing,
            t.data_format,
            {t.abscissa_type, t.abscissa_unit, t.ordinate_type, t.ordinate_unit, t.ordinate_denominator_type,
             t.ordinate_denominator_unit},
            t.row_count,
            t.abscissa_values,
            t.ordinate_columns,
            t.column_count - 1};
}

// Here column_count already counts ordinates only, so it is taken over unchanged.
Curves curves_of(const TML_AFU_MAT_data_s& d) {
    return {d.function_type,
            d.spacing,
            d.data_format,
            {d.abscissa_type, d.abscissa_unit, d.ordinate_type, d.ordinate_unit, d.ordinate_denominator_type,
             d.ordinate_denominator_unit},
            d.point_count,
            d.abscissa_values,
            d.ordinate_columns,
            d.column_count};
}

int record_count(const Curves& c) {
    return c.data_format == tml::store_codes::kFormatReal ? c.column_count : c.column_count / 2;
}

// A missing column comes back as null, which float_copy passes on as a null array in the record.
// Only the upper bound is tested, so k must not be negative.
const double* column(const Curves& c, int k) { return c.columns && k < c.column_count ? c.columns[k] : nullptr; }

// Record i of the curves, named `name` (made valid and new here).
int build_curve_record(const char* afu_file, int handle, const Curves& c, int i, const char* name,
                       TML_AFU_record_data_s& r) {
    r.abscissa.spacing = c.spacing;
    r.ordinate.data_format = c.data_format;
    r.data_points.count = c.points;
    r.data_points.x = float_copy(c.x, c.points);
    if (c.data_format == tml::store_codes::kFormatReal) {
        r.data_points.y = float_copy(column(c, i), c.points);
    } else {
        r.data_points.y = float_copy(column(c, 2 * i), c.points);
        r.data_points.imaginary = float_copy(column(c, 2 * i + 1), c.points);
    }
    char* valid = nullptr;
    if (int status = TML_AFU_MANAGER_ask_valid_record_name(afu_file, handle, name, &valid)) return status;
    ScopedSMArray<char> owned(valid);
    set_name(r, valid);
    r.header.function_type = c.function_type;
    r.unit.abscissa_measure = c.codes[0];
    r.unit.abscissa_unit = c.codes[1];
    r.unit.ordinate_measure = c.codes[2];
    r.unit.ordinate_unit = c.codes[3];
    r.unit.denominator_measure = c.codes[4];
    r.unit.denominator_unit = c.codes[5];
    return 0;
}

// The write loop of the template-like imports: one record per curve, named
// by `name_of(i)`, stopping at the first failure. The views are told to
// reload the file afterwards, also when a write failed or an exception ended
// the loop.
template <class NameOf>
int write_curves(const char* afu_file, const Curves& c, NameOf name_of) {
    const int handle = TML_AFU_ask_file_handle(afu_file);
    const int count = record_count(c);
    const int status = tml::Guarded({kSource, __LINE__}, [&] {
        int st = 0;
        for (int i = 0; i < count && st == 0; ++i) {
            StoreRecord r;
            const std::string name = name_of(i);
            st = build_curve_record(afu_file, handle, c, i, name.c_str(), *r.get());
            if (st == 0) st = write_record(afu_file, handle, *r.get(), name.c_str());
        }
        return st;
    });
    TML_AFU_load_file(afu_file);
    return status;
}

// Negative magnitudes of every magnitude column (columns 0, 2, 4, ... of the
// ordinate columns) made positive, with one note when any was.
void correct_magnitudes(int points, double* const* columns, int column_count) {
    // Works in place on the source's own arrays, so it has to run before the records are built
    // from them.
    if (points < 1 || !columns) return;
    bool noted = false;
    // The step of 2 leaves the odd columns alone: they hold the second value of each pair, whose
    // sign carries meaning.
    for (int k = 0; k < column_count; k += 2) {
        double* m = columns[k];
        // A missing column, or one that already passes as magnitudes, is neither changed nor
        // mentioned in the note.
        if (!m || TML_AFU_data_is_magnitude(points, m)) continue;
        if (!noted) {
            tml::exchange::WriteText(TML_AFU_MANAGER_ask_negative_data_note());
            noted = true;
        }
        for (int i = 0; i < points; ++i) m[i] = std::fabs(m[i]);
    }
}

// Sorts the rows by ascending abscissa, keeping the file order of rows with
// equal abscissas (and putting NaN abscissas last).
void sort_rows(int rows, double* x, double* const* columns, int column_count) {
    // Fewer than two rows are already in order; this also keeps a negative count from becoming a
    // vector size.
    if (rows < 2 || !x) return;
    // Row numbers are sorted instead of values, so that one order can be applied to every column.
    // Abscissas 3, 1, 2 give the order 1, 2, 0, and an ordinate column 30, 10, 20 then becomes 10,
    // 20, 30.
    std::vector<int> order(static_cast<std::size_t>(rows));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [x](int a, int b) {
        const double xa = x[a], xb = x[b];
        // NaN compares false with everything, so a plain less-than would make it equal to all
        // other values and break the consistent ordering that std::stable_sort requires. Treating
        // it as larger than every number keeps the comparison valid.
        if (std::isnan(xa)) return false;
        return std::isnan(xb) || xa < xb;
    });
    std::vector<double> scratch(static_cast<std::size_t>(rows));
    // Goes through the scratch buffer because writing in place would overwrite values that later
    // rows still need.
    auto permute = [&](double* v) {
        if (!v) return;
        for (int i = 0; i < rows; ++i) scratch[static_cast<std::size_t>(i)] = v[order[static_cast<std::size_t>(i)]];
        std::copy(scratch.begin(), scratch.end(), v);
    };
    // The abscissa may be rearranged only now that the order is complete, since the comparison
    // above reads it.
    permute(x);
    for (int k = 0; k < column_count; ++k) permute(columns ? columns[k] : nullptr);
}

// A response text that the store takes: the letters, digits, + and - of
// the text, at most four of them (the reader's text after the node number
// may hold blanks, as in "101 X").
void put_direction(const char* text, char (&target)[TML_AFU_DIRECTION_SIZE]) {
    std::size_t n = 0;
    // Stops one short of the array size to keep room for the terminator. Other characters are
    // skipped and do not end the copy, so " X+" gives "X+"; a null text gives an empty direction.
    for (const char* c = text ? text : ""; *c && n + 1 < sizeof target; ++c) {
        // std::isalnum is undefined for negative values, which a plain char above 127 can have.
        const unsigned char u = static_cast<unsigned char>(*c);
        if (std::isalnum(u) || u == '+' || u == '-') target[n++] = static_cast<char>(u);
    }
    target[n] = '\0';
}

// A store connection opened by the import and closed at its end.
class StoreConnection {
public:
    // Keeps only the pointer to the file name, so the text must outlive the connection. Nothing is
    // opened yet.
    explicit StoreConnection(const char* file) : file_(file) {}
    ~StoreConnection() {
        // Only a handle that Open obtained is closed; a connection that was never used does
        // nothing here.
        if (handle_ >= 0) TML_AFU_Close(handle_, file_);
    }
    // A copy would close the same handle a second time.
    StoreConnection(const StoreConnection&) = delete;
    StoreConnection& operator=(const StoreConnection&) = delete;
    // The connection's handle, or -1 when the file cannot be opened (each
    // call then opens it by name).
    int Open() {
        // Repeated calls return the same handle. After a failure the handle is reset to -1, so the
        // destructor has nothing to close and a later call tries again.
        if (handle_ < 0 && TML_AFU_Open(&handle_, file_) != 0) handle_ = -1;
        return handle_;
    }

private:
    const char* file_;
    int handle_ = -1;
};

// Reads a per-channel array that may be absent as a whole, giving 0 or null in that case. The
// index itself is not checked and must lie within the channel count.
template <class T>
T entry(T* array, int i) {
    return array ? array[i] : T {};
}

}  // namespace

// ---- internal functions ---------------------------------------------------------------

Velk::CaeUI::Tml::IDUNLA_UtilityInterface* TML_AFU_MANAGER_ask_navigator_utility() { return tml::AskNavigator(); }

// The mode alone decides how the untyped target is read: 0 means a CSV template, any other value
// MAT data. A mode that does not match the target would write through the wrong structure.
void TML_AFU_MANAGER_apply_import_options(int mode, const TML_AFU_CSV_template_data_s* o, void* target) {
    if (!o || !target) return;
    // Both targets have the same field names but different name sizes, so one generic lambda
    // serves both. The options replace what the reader found without any test of whether they were
    // set.
    auto copy = [o](auto& t, int name_size, int name_chars) {
        STR_copy_nchars(o->record_name, name_size, name_chars, t.record_name);
        t.function_type = o->function_type;
        t.spacing = o->spacing;
        t.data_format = o->data_format;
        t.abscissa_type = o->abscissa_type;
        t.abscissa_unit = o->abscissa_unit;
        t.ordinate_type = o->ordinate_type;
        t.ordinate_unit = o->ordinate_unit;
        t.ordinate_denominator_type = o->ordinate_denominator_type;
        t.ordinate_denominator_unit = o->ordinate_denominator_unit;
    };
    if (mode == 0) {
        auto& t = *static_cast<TML_AFU_CSV_template_data_s*>(target);
        copy(t, TML_AFU_CSV_RECORD_NAME_SIZE, TML_AFU_CSV_RECORD_NAME_CHARS);
        // The resort choice is passed on for CSV only; the MAT check does no sorting.
        t.resort = o->resort;
    } else {
        copy(*static_cast<TML_AFU_MAT_data_s*>(target), TML_AFU_MAT_RECORD_NAME_SIZE, TML_AFU_MAT_RECORD_NAME_CHARS);
    }
}

const char* TML_AFU_MANAGER_ask_negative_data_note() {
    return Velk::System::L10N::Localize(tml::exchange::kNoteSource, "ChangeNegativeDataToPositiveData",
                                        "Negative data has been changed into positive data.\n",
                                        tml::exchange::kNoteContext);
}

int TML_AFU_MANAGER_check_csv_import_data(TML_AFU_CSV_template_data_s* t) {
    if (!t) return TML_ERR_NullValue;
    // Function type 39 is what the CSV export writes for option 16.
    if (t->column_count < 2 || t->row_count < 0 || static_cast<unsigned>(t->data_format) > 2 ||
        static_cast<unsigned>(t->spacing) > 2 || static_cast<unsigned>(t->function_type) > 39)
        return TML_ERR_InvalidDataForExportToAfu;
    if (t->data_format != tml::store_codes::kFormatReal && (t->column_count < 3 || t->column_count % 2 == 0))
        return TML_ERR_InvalidComplexDataForExportToAfu;
    if (t->spacing == 1 && !TML_AFU_data_is_uneven(t->row_count, t->abscissa_values)) {
        if (t->data_format != tml::store_codes::kFormatReal) return TML_ERR_UnsortedComplexDataInCsv;
        if (t->resort) {
            tml::exchange::WriteNote("ReorderDataByAscending", "Data has been re-ordered by ascending abscissa values.\n");
            sort_rows(t->row_count, t->abscissa_values, t->ordinate_columns, t->column_count - 1);
        }
    }
    if (t->data_format == tml::store_codes::kFormatMagnitudePhase)
        correct_magnitudes(t->row_count, t->ordinate_columns, t->column_count - 1);
    return 0;
}

int TML_AFU_MANAGER_check_mat_import_data(TML_AFU_MAT_data_s* d) {
    if (!d) return TML_ERR_NullValue;
    if (d->column_count < 1 || d->point_count < 0 || static_cast<unsigned>(d->data_format) > 2 ||
        static_cast<unsigned>(d->spacing) > 2 || static_cast<unsigned>(d->function_type) > 39)
        return TML_ERR_InvalidDataForExportToAfu;
    if (d->data_format != tml::store_codes::kFormatReal && (d->column_count < 2 || d->column_count % 2 != 0))
        return TML_ERR_InvalidComplexDataForExportToAfu;
    if (d->data_format == tml::store_codes::kFormatMagnitudePhase)
        correct_magnitudes(d->point_count, d->ordinate_columns, d->column_count);
    return 0;
}

// ---- exported imports ---------------------------------------------------------------

extern "C" {

int TML_AFU_MANAGER_import_afu_from_csv(const char* csv_file, const char* afu_file) {
    if (int status = CheckExchangeFiles(csv_file, afu_file, tml::exchange::kCsvFormat, TML_ERR_NullValue))
        return status;
    return tml::Guarded({kSource, __LINE__}, [&] {
        CsvTemplate t;
        if (int status = TML_AFU_CSV_read_csv_data(csv_file, t.get())) return status;
        if (Velk::CaeUI::Tml::IDUNLA_UtilityInterface* navigator = TML_AFU_MANAGER_ask_navigator_utility()) {
            CsvTemplate options;
            navigator->AskImportOptions(options.get());
            TML_AFU_MANAGER_apply_import_options(0, options.get(), t.get());
        }
        if (int status = TML_AFU_MANAGER_check_csv_import_data(t.get())) return status;
        const Curves c = curves_of(t.data);
        const bool joined = t->data_format == tml::store_codes::kFormatReal && t->column_count > 2;
        return write_curves(afu_file, c, [&](int i) {
            std::string name = t->record_name;
            if (joined) {
                const char* column_name = t->column_names ? t->column_names[i + 1] : nullptr;
                name += "_";
                name += column_name ? column_name : "";
            }
            return name;
        });
    });
}

int TML_AFU_MANAGER_import_afu_from_mat(const char* mat_file, const char* afu_file) {
    if (int status = CheckExchangeFiles(mat_file, afu_file, tml::exchange::kMatFormat, TML_ERR_NullValue))
        return status;
    return tml::Guarded({kSource, __LINE__}, [&] {
        MatData d;
        if (int status = TML_AFU_MAT_read_mat_file(mat_file, d.get())) return status;
        if (Velk::CaeUI::Tml::IDUNLA_UtilityInterface* navigator = TML_AFU_MANAGER_ask_navigator_utility()) {
            CsvTemplate options;
            navigator->AskImportOptions(options.get());
            TML_AFU_MANAGER_apply_import_options(1, options.get(), d.get());
        }
        if (int status = TML_AFU_MANAGER_check_mat_import_data(d.get())) return status;
        if (!d->record_name[0]) STR_copy("import_mat", TML_AFU_MAT_RECORD_NAME_SIZE, d->record_name);
        const std::string name = d->record_name;
        return write_curves(afu_file, curves_of(d.data), [&](int) { return name; });
    });
}

int TML_AFU_MANAGER_import_afu_from_dac(const char* dac_file, const char* afu_file) {
    if (int status = CheckExchangeFiles(dac_file, afu_file, tml::exchange::kDacFormat, TML_ERR_NullValue))
        return status;
    const int handle = TML_AFU_ask_file_handle(afu_file);
    DacData d;
    if (int status = TML_AFU_DAC_read_dac_file(dac_file, d.get())) return status;
    const int status = tml::Guarded({kSource, __LINE__}, [&] {
        StoreRecord r;
        r->abscissa.spacing = tml::store_codes::kRecordSpacingEven;
        r->ordinate.data_format = tml::store_codes::kFormatReal;
        r->data_points.count = d->point_count;
        r->data_points.x = float_copy(d->x_values, d->point_count);
        r->data_points.y = float_copy(d->y_values, d->point_count);
        r->header.function_type = d->function_type;
        r->unit.abscissa_measure = d->abscissa_measure;
        r->unit.abscissa_unit = d->abscissa_unit;
        r->unit.ordinate_measure = d->ordinate_measure;
        r->unit.ordinate_unit = d->ordinate_unit;
        char* name = nullptr;
        if (int st = TML_AFU_MANAGER_ask_valid_record_name(afu_file, handle, "import_dac", &name)) return st;
        ScopedSMArray<char> owned(name);
        set_name(*r.get(), name);
        return write_record(afu_file, handle, *r.get(), "import_dac");
    });
    TML_AFU_load_file(afu_file);
    return status;
}

int TML_AFU_MANAGER_import_afu_from_rpc(const char* rpc_file, const char* afu_file) {
    if (int status = CheckExchangeFiles(rpc_file, afu_file, tml::exchange::kRpcFormat, TML_ERR_NullValue))
        return status;
    RpcData d;
    if (int status = TML_AFU_RPC_read_rpc_file(rpc_file, d.get())) return status;
    if (d->channel_count < 1 || d->point_count < 0) return TML_ERR_InvalidDataForExportToAfu;
    const int handle = TML_AFU_ask_file_handle(afu_file);
    const int status = tml::Guarded({kSource, __LINE__}, [&] {
        int st = 0;
        for (int c = 0; c < d->channel_count && st == 0; ++c) {
            StoreRecord r;
            r->abscissa.spacing = tml::store_codes::kRecordSpacingEven;
            r->ordinate.data_format = tml::store_codes::kFormatReal;
            r->data_points.count = d->point_count;
            // Every record owns its copy of the abscissa the channels share.
            r->data_points.x = float_copy(d->x_values, d->point_count);
            r->data_points.y = float_copy(entry(d->y_values, c), d->point_count);
            r->header.function_type = tml::store_codes::kFunctionTime;
            r->unit.abscissa_measure = PA_xy_function_measure_Time;
            r->unit.abscissa_unit = PA_xy_function_unit_TimeSec;
            r->unit.ordinate_measure = entry(d->measures, c);
            r->unit.ordinate_unit = entry(d->units, c);
            const char* units_text = entry(d->units_texts, c);
            STR_copy_nchars(units_text ? units_text : "", TML_AFU_LABEL_SIZE, TML_AFU_LABEL_SIZE - 1,
                            r->ordinate.unit_label);
            r->id.response_id = entry(d->node_ids, c);
            put_direction(entry(d->directions, c), r->id.response);
            const char* description = entry(d->descriptions, c);
            STR_copy_nchars(description ? description : "", TML_AFU_ID_LINE_SIZE, TML_AFU_ID_LINE_SIZE - 1,
                            r->id.id_line1);
            STR_copy_nchars(d->default_description, TML_AFU_ID_LINE_SIZE, TML_AFU_ID_LINE_SIZE - 1,
                            r->id.id_line4);

            // The header names the record after its response; the record
            // has no name yet, which the record check may refuse: the name
            // is then built from an empty header.
            TML_plova_header_s header;
            TML_AFU_InitializePlovaHeader(&header);
            TML_AFU_ask_afu_header(false, r.get(), &header);
            char* name = nullptr;
            st = TML_AFU_MANAGER_ask_id_record_name(afu_file, handle, &header, "Rpc", &name);
            ScopedSMArray<char> owned(name);
            if (st == 0) {
                set_name(*r.get(), name);
                st = write_record(afu_file, handle, *r.get(), "Rpc", &header);
            }
        }
        return st;
    });
    TML_AFU_load_file(afu_file);
    return status;
}

int TML_AFU_MANAGER_import_afu_from_unv58(const char* unv_file, const char* afu_file, bool notify) {
    if (int status = CheckExchangeFiles(unv_file, afu_file, tml::exchange::kUnvFormat, TML_ERR_NullValue))
        return status;
    // The views are told to reload the file once the records were reached
    // (when the caller asks for it), and after an exception.
    bool reached_records = false;
    bool failed_by_exception = false;
    const int status = tml::Guarded({kSource, __LINE__}, [&]() -> int {
        try {
            Velk::CaeFem::UnvReader reader(unv_file);
            std::unique_ptr<Velk::CaeFem::IUnvModel> model(Velk::CaeFem::UnvModelFactory::Get(reader));
            if (!model) return TML_ERR_NotContainUnvDataset58;
            const auto& records = model->DS58Records();
            const auto& headers = model->HeaderDatasets();
            const auto& units_list = model->UnitsDatasets();
            if (records.empty()) return TML_ERR_NotContainUnvDataset58;
            const bool solver = !headers.empty() && headers.front() &&
                                headers.front()->programWhichCreatedDatabase.find("Moravel KOLBAR") != std::string::npos;
            const Velk::CaeFem::DS164Units* units = units_list.empty() ? nullptr : units_list.front();
            reached_records = true;

            int handle = TML_AFU_ask_file_handle(afu_file);
            // When the data manager does not hold the file open, one
            // connection serves the whole import.
            StoreConnection own(afu_file);
            auto use_file = [&] {
                if (handle < 0) handle = own.Open();
            };
            int running = 0;
            bool present = false;
            if (CFI_ask_file_exist(afu_file) == 0) {
                use_file();
                if (TML_AFU_GetHighestIndexOfAllRecords(afu_file, handle, &running) != 0) running = 0;
                present = true;
            }
            int st = 0;
            for (const Velk::CaeFem::DS58Record* record : records) {
                if (!record) continue;
                TML_plova_header_s h;
                TML_AFU_InitializePlovaHeader(&h);
                if ((st = TML_AFU_UNV58_fill_record_header(record, units, &h))) break;
                if (const auto* companion = TML_AFU_UNV58_find_companion_record(model.get(), record))
                    if ((st = TML_AFU_UNV58_fill_companion_header(companion, &h))) break;
                char* clock = nullptr;
                TML_AFU_AskClockTime(&clock);
                ScopedSMArray<char> owned_clock(clock);
                STR_copy_nchars(clock ? clock : "", TML_PLOVA_TEXT_SLOT_SIZE, TML_PLOVA_TIME_TEXT_CHARS,
                                h.text_slots[TML_PLOVA_SLOT_CREATION_DATE]);

                char* name = nullptr;
                st = solver ? TML_AFU_MANAGER_ask_kolbar_record_name(afu_file, handle, running,
                                                                     h.text_slots[TML_PLOVA_SLOT_ID_LINE1], &name)
                            : TML_AFU_MANAGER_ask_id_record_name(afu_file, handle, &h, nullptr, &name);
                ScopedSMArray<char> owned_name(name);
                if (st) break;
                STR_copy_nchars(name ? name : "", TML_PLOVA_TEXT_SLOT_SIZE, TML_PLOVA_RECORD_NAME_CHARS,
                                h.text_slots[TML_PLOVA_SLOT_RECORD_NAME]);

                const int type = record->dataForm.ordinateDataType;
                const int data_format = type == 5 || type == 6 ? 1 : type == 7 || type == 8 ? 2 : 0;
                const int even = record->dataForm.abscissaSpacing == 1 ? 1 : 0;
                const int count = record->dataForm.numberOfPoints;
                float* x = nullptr;
                float* y = nullptr;
                st = TML_AFU_UNV58_ask_record_values(record, units, &x, &y);
                ScopedSMArray<float> owned_x(x), owned_y(y);
                if (st) break;

                // The first record creates the file; it is there for the rest.
                if (!present) {
                    if ((st = TML_AFU_CreateEmptyAfu(afu_file))) break;
                    present = true;
                    use_file();
                }
                ++running;
                h.record_index = running;
                h.legacy.integer_words[TML_LEGACY_WORD_RECORD_INDEX] = running;
                if ((st = TML_AFU_AddRecord(afu_file, handle, solver ? 1 : 0, &h, x, y, count, even, data_format,
                                            true)))
                    break;
            }
            return st;
        } catch (...) {
            failed_by_exception = true;
            throw;
        }
    });
    if ((notify && reached_records) || failed_by_exception) TML_AFU_load_file(afu_file);
    return status;
}

}  // extern "C"
