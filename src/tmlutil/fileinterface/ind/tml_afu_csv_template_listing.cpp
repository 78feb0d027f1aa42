// CSV template data dumped into the listing window.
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

using namespace tml::csv_template;

// Prints a template to the listing window in the order of a CSV file: header, column names, then
// one line per row. The header mode selects the full attribute block (1), just the point number
// (2) or no header at all. Texts that may grow long go through the splitting printer, the others
// straight to the window.
void TML_AFU_CSV_print_long_text(const char* text) {
    if (!text) return;
    std::size_t n = std::strlen(text);
    if (n < 400) {
        base_ListWin_AddLine(text);
        return;
    }
    std::size_t pos = 0;
    while (pos < n) {
        // A plain ASCII text of 1000 characters leaves in pieces of 399, 399 and 202.
        std::size_t piece = n - pos < 399 ? n - pos : 399;
        // Never cut inside a UTF-8 character.
        while (piece > 1 && pos + piece < n && (static_cast<unsigned char>(text[pos + piece]) & 0xC0) == 0x80)
            --piece;
        // The precision ends the output at the piece, as the text itself runs on to its
        // terminator.
        listUIprintf("%.*s", static_cast<int>(piece), text + pos);
        pos += piece;
    }
    listUIprintf("\n");
}

extern "C" void TML_AFU_CSV_write_template_to_listwindow(TML_AFU_CSV_template_data_s* t) {
    // Without values nothing is printed, not even the header.
    if (!t || !t->abscissa_values || !t->ordinate_columns) return;
    try {
        if (t->write_header == 1) {
            for (const char* line : banner()) base_ListWin_AddLine(line);
            // Stops before the point number, which is printed only in mode 2.
            for (int k = kRecordName; k < kPointNumber; ++k) {
                std::string text = attribute_text(t, k);
                if (k == kFunctionType || k == kAbscissaType || k == kAbscissaUnit)
                    TML_AFU_CSV_print_long_text(text.c_str());
                else
                    base_ListWin_AddLine(text.c_str());
            }
            TML_AFU_CSV_print_long_text(column_line_comment().c_str());
            base_ListWin_AddLine(" ");
        } else if (t->write_header == 2) {
            // Each doubled percent sign prints as one, so the keyword appears between single
            // percent signs.
            base_ListWin_AddLine(format("%%%s%%  %d", kKeywords[kPointNumber], t->point_number).c_str());
        }
        if (t->column_names && t->column_count > 0) base_ListWin_AddLine(column_name_line(t).c_str());
        if (t->write_header == 1) {
            TML_AFU_CSV_print_long_text(data_comment().c_str());
            base_ListWin_AddLine("\n");
        }
        std::string row;
        for (int r = 0; r < t->row_count; ++r) {
            row.clear();
            append_value(row, "%E ", t->abscissa_values[r]);
            // Ordinate c belongs to file column c + 1; a null column is left out, so later values
            // move one place left.
            for (int c = 0; c < t->column_count - 1; ++c)
                if (t->ordinate_columns[c]) append_value(row, "%E ", t->ordinate_columns[c][r]);
            base_ListWin_AddLine(row.c_str());
        }
    } catch (...) {
        // Out of memory while formatting: the dump ends where it stood.
    }
}

