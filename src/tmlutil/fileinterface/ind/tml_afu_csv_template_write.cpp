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
    auto write = [&](const std::string& text) {
        if (status == 0) status = CFI_write_line(handle, text.c_str());
        return status == 0;
    };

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
        std::string row;
        for (int r = 0; r < t->row_count && status == 0; ++r) {
            row.clear();
            append_value(row, "%E", t->abscissa_values[r]);
            for (int c = 0; c < t->column_count - 1; ++c)
                if (t->ordinate_columns[c]) append_value(row, ",%E", t->ordinate_columns[c][r]);
            write(row);
        }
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
