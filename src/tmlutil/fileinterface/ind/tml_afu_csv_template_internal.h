// Internal parts of the CSV template reader, writer and listing dump.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tmlutil/tml_afu_csv_template.h"
#include "tmlutil/tml_number_text.h"

// Line tests on a line already trimmed of white space at both ends.
bool TML_AFU_CSV_is_comment_line(std::string_view line);
bool TML_AFU_CSV_is_attribute_line(std::string_view line);
bool TML_AFU_CSV_is_column_name_line(std::string_view line);

// Parsers of one trimmed line; 0 or a status.
int TML_AFU_CSV_read_attribute_line(std::string_view line, TML_AFU_CSV_template_data_s* t);
int TML_AFU_CSV_read_column_name_line(std::string_view line, TML_AFU_CSV_template_data_s* t);

// Values in file order (the reader keeps every row's values one row after
// the other).
struct TML_AFU_CSV_value_list_s {
    double* values = nullptr;
    std::size_t count = 0;
    std::size_t capacity = 0;
};

// Most columns a file may have (each becomes a record); a line with more is
// refused rather than allowed to make a name and a value list per field.
constexpr std::size_t TML_AFU_CSV_MAX_COLUMNS = std::size_t{1} << 20;

// The fields of a trimmed data line one after the other (views into the
// line). Separators are commas and runs of white space; white space around
// a comma belongs to it; two commas enclose an empty field (read as 0.0); a
// comma at the end closes the last field without opening another.
struct TML_AFU_CSV_field_cursor_s {
    explicit TML_AFU_CSV_field_cursor_s(std::string_view text);
    bool next(std::string_view* field);  // false when no field is left
    std::string_view line;
    std::size_t pos = 0;
    bool done = false;
};
// All fields of a trimmed data line.
void TML_AFU_CSV_split_data_line(std::string_view line, std::vector<std::string_view>& fields);
// Reads one data line. When the layout is not fixed yet (`*layout_fixed`
// false) the line fixes it: the column count and default names come from
// its fields. Appends exactly column-count values to `values` (missing
// fields as 0.0, extra fields dropped), or none on error. 0 or 3802611.
int TML_AFU_CSV_read_data_line(std::string_view line, TML_AFU_CSV_template_data_s* t, bool* layout_fixed,
                               TML_AFU_CSV_value_list_s* values);
// Converts one field to a number: the whole field must be a decimal number
// (an optional sign, digits with an optional point and exponent) or inf/nan;
// an empty field is 0.0. False when it is not a number.
bool TML_AFU_CSV_parse_value(std::string_view field, double* value);

// Value lists: append; split into `stride` new arrays (SM_alloc), column c
// holding every stride-th value from c on, in file order, in one pass over
// the list (columns[c] for c below stride receive the arrays); free.
void TML_AFU_CSV_push_value(TML_AFU_CSV_value_list_s* list, double value);
void TML_AFU_CSV_value_list_to_columns(const TML_AFU_CSV_value_list_s* list, std::size_t stride, double** columns);
void TML_AFU_CSV_free_value_list(TML_AFU_CSV_value_list_s* list);

// Adds a text to the listing window: as one line when shorter than 400
// characters, else in pieces of at most 399 characters and a line end.
void TML_AFU_CSV_print_long_text(const char* text);

// ---- the texts of a file (writer and listing dump) ----------------------------

namespace tml::csv_template {

// The eleven attribute keywords, in file order.
enum Keyword {
    kRecordName,
    kFunctionType,
    kSpacing,
    kDataFormat,
    kAbscissaType,
    kAbscissaUnit,
    kOrdinateType,
    kOrdinateUnit,
    kOrdinateDenominatorType,
    kOrdinateDenominatorUnit,
    kPointNumber,
    kKeywordCount
};
extern const char* const kKeywords[kKeywordCount];

// The comment lines before the column names; the CSV data-block exporter
// writes them too.
inline constexpr int kColumnLineCommentLines = 6;
extern const char* const kColumnLineComment[kColumnLineCommentLines];

// The banner lines of a file with a header.
std::span<const char* const> banner();
// The comment blocks before the column names and before the values.
std::string column_line_comment();
std::string data_comment();
// The attribute line of a keyword as the writer writes it (one text, several
// lines when its comment has several).
std::string attribute_text(const TML_AFU_CSV_template_data_s* t, int keyword);
// "# name0,    name1,    name2" of the names that are present.
std::string column_name_line(const TML_AFU_CSV_template_data_s* t);
// The "%E" form of a value (tmlutil/tml_number_text.h), which the writer
// writes every value in.
using tml::number_text::kMaxValueChars;
using tml::number_text::put_e;
// Appends one value in a "%E" form (with a prefix or suffix) to a row text.
void append_value(std::string& row, const char* fmt, double v);
// printf into a string.
std::string format(const char* fmt, ...) TMLUTIL_PRINTF_FORMAT(1, 2);

}  // namespace tml::csv_template
