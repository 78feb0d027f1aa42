// Fixed-column fields of the universal-file text form: cutting a line into
// columns, reading Fortran-style integer and real fields, and formatting
// values into fields.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wrena::detail {

// The columns of one line, counted in characters: a UTF-8 sequence is one
// character and so is every byte that does not start one.
class CharColumns {
public:
    explicit CharColumns(std::string_view line);
    // Characters [first, first + count) (0-based), cut at the line's end.
    std::string_view Slice(std::size_t first, std::size_t count) const;

private:
    std::string_view line_;
    std::vector<std::size_t> starts_;  // byte offset of each character, then the line's length
};

std::string_view TrimBlanks(std::string_view text);
std::string_view TrimTrailingBlanks(std::string_view text);
bool IsBlank(std::string_view text);
// A dataset delimiter: "-1" with blanks around it.
bool IsDelimiter(std::string_view line);

// Text as UTF-8: valid UTF-8 sequences are kept, every other byte is taken
// as a Latin-1 character.
std::string ToUtf8(std::string_view bytes);
// A text field as read: trailing blanks dropped, then made UTF-8.
std::string TextField(const CharColumns& columns, std::size_t first, std::size_t count);

enum class Field { Ok, Empty, Bad };
// An integer field (I format): blanks around it, an optional sign, digits.
// A blank field is Empty (Fortran reads it as 0). A value beyond int is Bad.
Field ParseInt(std::string_view field, int& out);
Field ParseInt64(std::string_view field, long long& out);
// A real field (E, D or F format): an optional sign, digits with an
// optional point, and an optional exponent written with E, D or Q (either
// case) or with its sign alone ("1.5-05"); also NaN and Inf. A value below
// the smallest double reads as zero; one above the largest is Bad.
Field ParseReal(std::string_view field, double& out);

// Appends an integer right-justified in `width` columns; false (nothing
// appended) when it does not fit.
bool AppendInt(std::string& out, long long value, int width);
// Appends a real in the form d.ddddE+xx right-justified in `width` columns,
// always with at least one blank before it (fewer decimals when a
// three-digit exponent needs the room); `exponent` is 'E' or 'D'.
void AppendReal(std::string& out, double value, int width, int decimals, char exponent = 'E');
// The same field written at `out` (room for `width` bytes, width at most
// kMaxRealWidth, decimals at most 20); returns `width`.
constexpr int kMaxRealWidth = 40;
std::size_t FormatReal(char* out, double value, int width, int decimals, char exponent = 'E');
// Appends a text cut to `width` characters, control characters made blanks;
// padded with blanks to `width` characters when `pad`.
void AppendText(std::string& out, std::string_view text, std::size_t width, bool pad);

// Registers the texts of the WRENA_ERR_ codes with the error service (once).
void RegisterErrorTexts();

}  // namespace wrena::detail
