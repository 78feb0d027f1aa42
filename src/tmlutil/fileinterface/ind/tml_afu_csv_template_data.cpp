// CSV template data: initialisation, release and copy.
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "kestra/cfi.h"
#include "kestra/error.h"
#include "kestra/memory.h"
#include "kestra/str.h"
#include "marlo/marlo.h"
#include "tml_afu_csv_template_internal.h"
#include "tml_file_end.h"
#include "tmlutil/tml_afu_csv_template.h"
#include "tmlutil/tml_error_codes.h"

namespace {

// Manages the memory behind a CSV template: it sets defaults, releases the arrays and makes deep
// copies. The name, abscissa and ordinate arrays belong to the template, and their lengths are
// held only in its column and row counts, so counts and arrays must change together. Copying first
// releases the target, then duplicates each array, and falls back to the release when an exception
// interrupts it. Releasing ends in initialisation, so a template can be filled again afterwards.
double* copy_doubles(const double* source, int count) {
    std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    auto* p = static_cast<double*>(SM_alloc(n * sizeof(double)));
    if (n) std::memcpy(p, source, n * sizeof(double));
    return p;
}

}  // namespace

extern "C" {

void TML_AFU_CSV_init_template_data(TML_AFU_CSV_template_data_s* t) {
    if (!t) return;
    // Clears the pointers without freeing them, so a template that still owns arrays must go
    // through the free function instead.
    std::memset(t, 0, sizeof *t);
    STR_copy("record", sizeof t->record_name, t->record_name);
    t->spacing = 1;
}

void TML_AFU_CSV_free_template_data(TML_AFU_CSV_template_data_s* t) {
    if (!t) return;
    SM_free(t->abscissa_values);
    if (t->ordinate_columns) {
        // The first column is the abscissa, kept in its own array, so a column count of 3 means
        // three names but only two ordinate arrays.
        for (int i = 0; i < t->column_count - 1; ++i) SM_free(t->ordinate_columns[i]);
        SM_free(t->ordinate_columns);
    }
    if (t->column_names) {
        for (int i = 0; i < t->column_count; ++i) SM_free(t->column_names[i]);
        SM_free(t->column_names);
    }
    // Resets pointers and counts, so a second release finds nothing left to free.
    TML_AFU_CSV_init_template_data(t);
}

void TML_AFU_CSV_copy_template_data(const TML_AFU_CSV_template_data_s* source, TML_AFU_CSV_template_data_s* target) {
    // Copying onto itself must stop here, because the release below would destroy the source's own
    // arrays.
    if (!source || !target || source == target) return;
    TML_AFU_CSV_free_template_data(target);
    try {
        STR_copy_nchars(source->record_name, sizeof target->record_name, TML_AFU_CSV_RECORD_NAME_CHARS,
                        target->record_name);
        target->function_type = source->function_type;
        target->spacing = source->spacing;
        target->data_format = source->data_format;
        target->abscissa_type = source->abscissa_type;
        target->abscissa_unit = source->abscissa_unit;
        target->ordinate_type = source->ordinate_type;
        target->ordinate_unit = source->ordinate_unit;
        target->ordinate_denominator_type = source->ordinate_denominator_type;
        target->ordinate_denominator_unit = source->ordinate_denominator_unit;
        target->point_number = source->point_number;
        target->resort = source->resort;
        target->write_header = source->write_header;
        target->column_line = source->column_line;
        // The counts are set before any array is allocated, since the release in the handler uses
        // them to find the entries already copied.
        target->column_count = source->column_count;
        target->row_count = source->row_count;
        // A negative count becomes 0, which keeps the conversion to size_t below from producing a
        // huge size.
        int columns = source->column_count > 0 ? source->column_count : 0;
        if (source->column_names) {
            target->column_names = static_cast<char**>(SM_alloc(static_cast<std::size_t>(columns) * sizeof(char*)));
            for (int i = 0; i < columns; ++i) target->column_names[i] = SM_string_copy(source->column_names[i]);
        }
        if (source->abscissa_values) target->abscissa_values = copy_doubles(source->abscissa_values, source->row_count);
        if (source->ordinate_columns && source->column_count >= 2) {
            target->ordinate_columns =
                static_cast<double**>(SM_alloc(static_cast<std::size_t>(columns - 1) * sizeof(double*)));
            for (int i = 0; i < columns - 1; ++i)
                if (source->ordinate_columns[i])
                    target->ordinate_columns[i] = copy_doubles(source->ordinate_columns[i], source->row_count);
        }
    } catch (...) {
        // Out of memory: the target is left empty rather than half copied.
        TML_AFU_CSV_free_template_data(target);
    }
}

}  // extern "C"
