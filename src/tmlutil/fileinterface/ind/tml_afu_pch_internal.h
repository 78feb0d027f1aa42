// Internal parts of the punch-file reader (tml_afu_pch_read.cpp), open to
// the tests.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The 32-bit hash by which the reader knows the punch format's titles and
// keys: h = 5381, then from the last character to the first h = h * 33 xor
// c, with c the character as a signed byte widened to 32 bits.
std::uint32_t TML_PCH_hash_text(std::string_view text);

// Columns a to b (counted from 1, in characters) of a line, shorter when the
// line is shorter, trimmed of blanks at both ends.
std::string_view TML_PCH_columns(std::string_view line, int a, int b);

// The whole number at the start of a field (a leading "+" or "-" taken, the
// rest of the field ignored). Raises 3803106 when the field does not start
// with a number or the number is beyond the int range.
int TML_PCH_to_int(std::string_view field);
// The real number at the start of a field, also in the form without "E"
// that solvers write ("1.234567-101", "-2.5+03"). Raises 3803106 when the
// field does not start with a number or the value is beyond the float range.
double TML_PCH_to_double(std::string_view field);

// Data format of a data-format line: 0 "REAL OUTPUT", 1 "REAL-IMAGINARY",
// 2 "MAGNITUDE-PHASE" (searched in this order anywhere in the line); -1 for
// none.
int TML_PCH_ask_data_format(std::string_view line);

// Whether a character stays in a record name: letters, digits and
// [ ] ( ) , . _ : + -.
bool TML_PCH_is_name_character(char c);
// The record name as stored: every character outside letters, digits and
// [ ] ( ) , . _ : + - becomes "_", characters that are neither letters nor
// digits are removed from the end, and at most 128 characters are kept.
std::string TML_PCH_record_name(const std::string& text);
