// CSV template files: the writer.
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
#include "tmlutil/no/ind/tml_guarded.h"

using namespace tml::csv_template;

namespace {

constexpr const char* kSource = "src/tmlutil/fileinterface/ind/tml_afu_csv_template";

constexpr int kCsvFileType = CFI_TYPE_CSV;

// Rows are written in blocks of about this many bytes.
constexpr std::size_t kBlockBytes = std::size_t{1} << 18;

// Most characters of one row: every value, its comma and the line end.
std::size_t max_row_chars(int columns) {
    return static_cast<std::size_t>(columns > 0 ? columns : 1) * (kMaxValueChars + 1) + 1;
}

}  // namespace

extern "C" {

int TML_AFU_CSV_create_template_csv(const char* file, TML_AFU_CSV_template_data_s* t) {
    if (!file || !*file || !t || !t->abscissa_values || !t->ordinate_columns) return TML_ERR_NullValue;
    if (t->column_count < 2) return TML_ERR_TmlCSVInvalidColumnNameCountError;

    bool exists = CFI_ask_file_exist(file) == 0;
    int handle = 0;
    int status = CFI_open_file(file, exists ? CFI_ACCESS_REWRITE : CFI_ACCESS_WRITE, kCsvFileType, 2, &handle);
    if (status != 0) return status;

    // Stops at the first line that cannot be written (a full disk): the
    // caller learns that the file is incomplete.
    auto write_text = [&](const char* text) {
        if (status == 0) status = CFI_write_line(handle, text);
        return status == 0;
    };
    auto write = [&](const std::string& text) { return write_text(text.c_str()); };

    try {
        if (t->write_header == 1) {
            for (const char* line : banner())
                if (!write(line)) break;
            for (int k = kRecordName; k < kKeywordCount && status == 0; ++k) write(attribute_text(t, k));
            write("");
            write(column_line_comment());
            write("");
        }
        if (t->column_line && t->column_names) {
            write(column_name_line(t));
            write("");
        }
        if (t->write_header == 1) {
            write(data_comment());
            write("");
        }
        // The rows go out in blocks of many lines (one write per block, the
        // last line end added by the write).
        std::string block;
        block.resize(kBlockBytes + max_row_chars(t->column_count));
        char* const begin = block.data();
        char* p = begin;
        auto flush = [&] {
            if (p == begin) return;
            p[-1] = '\0';  // the last line end is the write's
            write_text(begin);
            p = begin;
        };
        for (int r = 0; r < t->row_count && status == 0; ++r) {
            p = put_e(p, t->abscissa_values[r]);
            for (int c = 0; c < t->column_count - 1; ++c) {
                if (!t->ordinate_columns[c]) continue;
                *p++ = ',';
                p = put_e(p, t->ordinate_columns[c][r]);
            }
            *p++ = '\n';
            if (static_cast<std::size_t>(p - begin) >= kBlockBytes) flush();
        }
        if (status == 0) flush();
        if (status == 0 && exists) status = TML_FILE_cut_at_position(handle);
    } catch (...) {
        status = tml::StatusOfCurrentException({kSource, __LINE__});
    }

    // A failed write leaves the previous file as it was.
    if (status != 0) {
        CFI_abandon_file(handle);
        return status;
    }
    return CFI_close_file(handle, 0);
}

}  // extern "C"
