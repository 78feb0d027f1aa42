// CSV template files: the texts that the writer and the listing dump write
// (banner, attribute lines with their comments, column names, values).
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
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

namespace tml::csv_template {

namespace {

// ---- texts of the file ------------------------------------------------------

const char* const kBannerLines[] = {
    "!==============================================================================",
    "!",
    "! XY function record template, written by the XY function utilities.",
    "! The utilities read it back with the import of CSV template files.",
    "!",
    "!==============================================================================",
    "!",
    "! This file contains all the needed data when it is converted to be an AFU record.",
    "!",
    "! You can just use this file in ZARQUE navigator by import from File. You also ",
    "! have the right to edit this file.",
    "!",
    "! Please pay attention to the following rules when you edit this file. Any ",
    "! syntax violation will cause failure to use this data file.",
    "!",
    "! The structure of this file CANNOT be CHANGED. Any Key word value is allowed",
    "! to be modifiey with a certain range.",
    "!",
    "! \"!\" is used as comment line syntax. Any words that are after \"!\" will be ",
    "! omitted.",
    "!",
    "! Any word that are embraced by % % is Key Word. You are not allowed to change",
    "! any of them!!",
    "!",
    "! We will give you the allowed values for each key Word. Be careful when you ",
    "! need to change them. Any invalid input will be omitted and a default value ",
    "! will be set instead.",
    "!",
    "",
};

// Each string in these attribute tables starts with "!", because the reader handles a continuation
// line as a line of its own: it trims the indent, sees "!" in front and skips it. A string without
// the mark would be read as a data line.
const char* const kFunctionTypeComment[] = {
    "! 0 - General, 1 - Time, 9 - PSD, 12 - Spectrum,",
    "! 24 - Shock Response Spectrum,31 - Temperature, ",
    "! 32 - Stress vs Strain, 33 - S-N Curve",
};

const char* const kDataFormatComment[] = {
    "! 0 - Real, 1 - Complex(real/imaginary), ",
    "! 2 - Complex(magnitude/phase)",
};

// The reader only stores this number in point_number. It takes row_count from the data lines it
// has counted, so 0 and a wrong count both read the same rows.
const char* const kPointNumberComment[] = {
    "! Show how many points will be used in the data list.",
    "! 0: Default Value. The data count will be determined by ",
    "! the line number in the data list.",
};

// Written out once, after the abscissa type; the ordinate and denominator types refer back to it.
// The reader stores whatever integer it finds without checking it against this list, so an edit
// here changes what the user is told, not what is accepted.
const char* const kMeasureComment[] = {
    "! 0 - Unknown, 1 - Displacement, 2 - Force, 3 - Temperature,",
    "! 4 - Time, 5 - Frequency, 6 - Mass, 7 - Velocity,",
    "! 8 - Acceleration, 9 - Angular Displacement, 10 - Angular Velocity,",
    "! 11 - Angular Acceleration, 12 - Moment, 13 - Pressure,",
    "! 14 - Stress, 15 - Strain, 16 - RPM, 17 - Order,",
    "! 18 - Cycles, 19 - Loadfactor, 20 - Torque, 21 - Gravitational Acceleration,",
    "! 22 - Curvature, only used for sort2 op2 record",
    "! 23 - Element Force, 24 - Element Moment, 25 - Motor Signal, 26 - Unitless Scalar,",
    "! 27 - Unitless Real, 28 - Unitless Integer, 29 - Voltage, 30 - Electric Current, 31 - Damping",
};

// Grouped by measure, not by number: 89, 90 and 91 stand with mass, stress and force. A new unit
// goes on the line of its measure with a number not yet taken; 0 is shared by the measures without
// a unit.
const char* const kUnitComment[] = {
    "! Unknown: 0 - unknown",
    "! Displacement: 1 - m, 2 - mm, 3 - in, 4 - ft",
    "! Force: 5 - N, 6 - mN, 7 - lbf, 91 - poundal",
    "! Temperature: 8 - C, 9 - F, 10 - K",
    "! Time: 11 - sec, 12 - min, 13 - hour",
    "! Frequency: 14 - Hz",
    "! Mass: 15 - Kg, 16 - g, 17 - lbm, 18 - ton, 19 - lbf-sec^2/in, 89 - slug(lbf-sec^2/ft)",
    "! Velocity:  20 - m/s, 21 - mm/s, 22 - in/s, 23 - ft/s",
    "! Acceleration: 24 - m/s^2, 25 - mm/s^2, 26 - in/s^2, 27 - ft/s^2, 28 - gs",
    "! Angular Displacement: 29 - radian, 30 - degree",
    "! Angular Velocity: 31 - radian/s, 32 - degree/s",
    "! Angular Acceleration: 33 - radian/s^2, 34 - degree/s^2",
    "! Moment: 35 - mN-mm, 36 - N-mm, 37 - N-m, 38 - lbf-in, 39 - lbf-ft",
    "! Pressure: 40 - kPa, 41 - MPa, 42 - Pa, 43 - psi, 44 - lbf/ft^2, 45 - bar, 46 - atm",
    "! Stress: 47 - kPa, 48 - MPa, 49 - Pa, 50 - psi, 90 - lbf/ft^2",
    "! Strain: 51 - mm/mm, 52 - in/in",
    "! RPM: 53 - rpm",
    "! Order: 54 - order",
    "! Cycles: 55 - Dutycycles",
    "! Loadfactor: 0 - unknown",
    "! Torque: 56 - mN-mm, 57 - N-mm, 58 - N-m, 59 - lbf-in, 60 - lbf-ft",
    "! Gravitational Acceleration: 61 - m/s^2, 62 - mm/s^2, 63 - in/s^2, 64 - ft/s^2, 65 - gs",
    "! Curvature: 66 - 1/m, 67 - 1/mm, 68 - 1/inch, 69 - 1/feet",
    "! Element Force: 70 - mN/mm, 71 - N/mm, 72 - N/m, 73 - lbf/in, 74 - lbf/ft",
    "! Element Moment: 75 - mN-mm/mm, 76 - N-mm/mm, 77 - N-m/m, 78 - lbf-in/in, 79 - lbf-ft/ft",
    "! Motor Signal: 0 - unknown",
    "! Unitless Scalar:  0 - unknown",
    "! Unitless Real: 0 - unknown",
    "! Unitless Integer:  0 - unknown",
    "! Voltage: 80 - V, 81 - mV",
    "! Electric Current: 82 - A, 83 - mA",
    "! Damping: 84 - mN-sec/mm, 85 - N-sec/mm, 86 - N-sec/m, 87 - lbf-sec/in",
};


// These promises describe what TML_AFU_CSV_read_data_line does, so the two must change together.
// With three columns, "1,2" reads as 1, 2, 0.0 and "1 2 3 4" as 1, 2, 3.
const char* const kDataComment[] = {
    "! Data can be seperated by \",\", tab or at least one blank. How many data in one",
    "! line is decided by column number. If the data is missing, the default value ",
    "! \"0.0\" will be given. If there are more data than the column numnber, those ",
    "! redundant will be omitted.",
    "! For phase data, the input data unit must be degree.",
};

// One-line comments share the line with the value. The reader cuts the line at the first "!"
// before it looks for percent signs and the value, so the leading "!" keeps this text out of the
// record name.
const char* const kRecordNameComment = "! The length should be no more than 40 characters.";
const char* const kSpacingComment = "! 0 - Even, 1 - Uneven, 2 - Sequence";
const char* const kSameAsAbscissaType = "! It is same as Abscissa Type";
const char* const kSameAsAbscissaUnit = "! It is same as Abscissa Unit";

// N is deduced from the array, so a table can gain or lose strings without a count to maintain.
// The first line gets no prefix, since for an attribute it continues the line that holds the
// value.
template <std::size_t N>
std::string join_lines(const char* const (&lines)[N], const char* further_prefix) {
    std::string s;
    for (std::size_t i = 0; i < N; ++i) {
        // The line break goes before every line but the first: three lines give two breaks and
        // none at the end, which leaves ending the last line to the caller.
        if (i) {
            s += '\n';
            s += further_prefix;
        }
        s += lines[i];
    }
    return s;
}

// A multi-line attribute comment: further lines indented by 29 blanks.
template <std::size_t N>
std::string attribute_comment(const char* const (&lines)[N]) {
    // The indent is for the eye only, since the reader trims each line before it tests the first
    // character.
    return join_lines(lines, "                             ");
}

template <std::size_t N>
std::string comment_block(const char* const (&lines)[N]) {
    return join_lines(lines, "");
}

}  // namespace

// The size comes from kColumnLineCommentLines, not from the list. With fewer strings than that,
// the remaining entries would be null pointers, which join_lines must not append.
const char* const kColumnLineComment[kColumnLineCommentLines] = {
    "! \"#\" is used as column name line syntax. Column name should be seperated by \",\". ",
    "! Column name will be used to create real record name.",
    "! Some column name is reserved and they will have a detailed meaning, like ",
    "! Real/Imaginary, Magnitude/Phase.",
    "!",
    "! Example: # X_Value, Real !Column name can only contain number, alpha and underscore.",
};

// The position in this table is the keyword number: the reader searches it and passes the index to
// int_field, and attribute_text indexes it to write. Reordering it without the constants would put
// values in the wrong fields. The reader ignores ASCII case but not blanks, so "%spacing%" matches
// and "% Spacing%" does not.
const char* const kKeywords[kKeywordCount] = {
    "Record Name",   "Function Type", "Spacing",
    "Data Format",   "Abscissa Type", "Abscissa Unit",
    "Ordinate Type", "Ordinate Unit", "Ordinate Denominator Type",
    "Ordinate Denominator Unit", "Point Number",
};

// The span refers to a static table, so it stays valid for the whole run. Its lines are empty or
// start with "!", which the reader skips alike.
std::span<const char* const> banner() { return kBannerLines; }

std::string column_line_comment() { return comment_block(kColumnLineComment); }
std::string data_comment() { return comment_block(kDataComment); }

// The arguments are not checked against fmt, so each conversion must match its argument's type.
// The text is copied out of the SM_vsprintf buffer before that is freed; a null result gives an
// empty string.
std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    char* p = SM_vsprintf(fmt, args);
    va_end(args);
    std::string s = p ? p : "";
    SM_free(p);
    return s;
}

// Builds what TML_AFU_CSV_read_attribute_line takes apart. Spacing 1 gives "%Spacing%        1
// ! 0 - Even, ...": the reader drops the text from "!", finds the keyword between the two percent
// signs and trims the rest to "1". The number of blanks is therefore free. No line end is added.
std::string attribute_text(const TML_AFU_CSV_template_data_s* t, int keyword) {
    const char* k = kKeywords[keyword];
    switch (keyword) {
        // An empty name leaves only blanks before the comment; the reader then returns success and
        // keeps the record name it already has.
        case kRecordName: return format("%%%s%%    %s %s", k, t->record_name, kRecordNameComment);
        case kFunctionType:
            // The temporary string behind c_str() lives until the end of the full expression, so
            // it outlasts the call to format.
            return format("%%%s%%  %d      %s", k, t->function_type, attribute_comment(kFunctionTypeComment).c_str());
        case kSpacing: return format("%%%s%%        %d      %s", k, t->spacing, kSpacingComment);
        case kDataFormat:
            return format("%%%s%%    %d      %s", k, t->data_format, attribute_comment(kDataFormatComment).c_str());
        case kAbscissaType:
            return format("%%%s%%  %d      %s", k, t->abscissa_type, attribute_comment(kMeasureComment).c_str());
        case kAbscissaUnit:
            return format("%%%s%%  %d      %s", k, t->abscissa_unit, attribute_comment(kUnitComment).c_str());
        case kOrdinateType: return format("%%%s%%  %d      %s", k, t->ordinate_type, kSameAsAbscissaType);
        case kOrdinateUnit: return format("%%%s%%  %d      %s", k, t->ordinate_unit, kSameAsAbscissaUnit);
        case kOrdinateDenominatorType:
            return format("%%%s%%  %d      %s", k, t->ordinate_denominator_type, kSameAsAbscissaType);
        case kOrdinateDenominatorUnit:
            return format("%%%s%%  %d      %s", k, t->ordinate_denominator_unit, kSameAsAbscissaUnit);
        case kPointNumber:
            return format("%%%s%%   %d      %s", k, t->point_number, attribute_comment(kPointNumberComment).c_str());
        default: return {};
    }
}

// Needs column_names to hold at least one entry, as the first is looked at before column_count.
// X_column and Y_column_1 give "# X_column,    Y_column_1"; the reader trims the blanks around
// each name.
std::string column_name_line(const TML_AFU_CSV_template_data_s* t) {
    std::string s = "# ";
    if (t->column_names[0]) s += t->column_names[0];
    for (int i = 1; i < t->column_count; ++i) {
        // A null name is left out together with its comma, because the reader stops collecting
        // names at an empty field.
        if (!t->column_names[i]) continue;
        s += ",    ";
        s += t->column_names[i];
    }
    return s;
}

// Appends one value without a separator; fmt must hold exactly one conversion, for a double. With
// "%E", 1.5 becomes "1.500000E+00", the twelve-character form that the reader's fast path for two
// columns expects. Other forms go through its slower paths.
void append_value(std::string& row, const char* fmt, double v) {
    char buffer[64];
    int n = std::snprintf(buffer, sizeof buffer, fmt, v);
    // snprintf returns the length the full text needs, not what it stored, so the length is capped
    // at the 63 characters that fit before the terminator. A negative result, an encoding error,
    // appends nothing.
    if (n > 0) row.append(buffer, static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n)
                                                                                : sizeof buffer - 1);
}

}  // namespace tml::csv_template
