// The older format's header words of a record, addressed by field id.
//
// Every record of an AFU file carries, at the end of its header
// (TML_legacy_header_words), the 128 integer words and 128 real words of the
// older function-file format. The store keeps them in step with the header:
// each write (add, save, copy, rename) puts every header field into the
// words below, so that a reader of the older words sees the record as it is
// stored. Words that carry no header field keep what the writer gave.
//
// Integer words (counted from 0) and their field ids:
//
//   word     id         header field
//   0        5          record index
//   1        -          the store's own: the layout version of these words (1)
//   2        2          version
//   3        3          load case
//   4        51         function type
//   5        52         response id
//   6        53         response direction code (below)
//   7        4          coordinate
//   8        55         reference id
//   9        56         reference direction code
//   10       6          measure-part word 1
//   11       60         kind: the data type (2 real, 5 real and imaginary,
//                       7 magnitude and phase; above 4 complex)
//   12       65         spacing form (1 even, 0 uneven: values given as
//                       (x, value) groups)
//   13       66         point count
//   14-18    701-705    abscissa measure group (data type, variant, length,
//                       force and temperature exponents)
//   19-23    751-755    ordinate measure group
//   24-28    801-805    denominator measure group
//   29-33    851-855    z measure group
//   34       59         measure-part word 2
//   35-38    61-64      measure-part words 3 to 6
//   39       68         measure-part word 7
//   40       67         measure-part word 8
//   41       69         interpolation
//   42       70         extrapolation
//   44-48    501-505    special words 1 to 5
//   60-63    901-904    abscissa, ordinate, denominator and z unit codes
//   64-83    2003       record name (80 characters, NUL-padded)
//   84, 85   -          abscissa data type and unit that the abscissa labels
//                       describe
//   86, 87   -          ordinate data type and unit that the ordinate labels
//                       describe
//   88-95    1033-1040  real items (below)
//   96-127   1001-1032  real items
//
// Real items are single-precision values kept as their bit patterns in the
// integer words: item 1001 + k in word 96 + k (k = 0 to 31), item 1033 + k
// in word 88 + k (k = 0 to 7). Of the 40 items these 29 carry header fields:
//
//   1001 abscissa start (or first value)   1019-1022 ordinate real offset,
//   1002 abscissa increment (or last)                imaginary offset, real
//   1003 abscissa offset                             scale, imaginary scale
//   1009-1012 z general, rpm, time, order   1024 damping
//   1015-1018 the header's words 59 to 62   1025 measure-part real 1
//   1026 abscissa scale                     1030-1033 user values 1 to 4
//   1034 measure-part real 3                1035 measure-part real 2
//   1036-1040 special reals 1 to 5
//
// Real words: the older format's texts, NUL-padded at fixed places (byte
// offset within the 512 bytes of the real words, and the most characters):
//
//   2001 id line 1            8, 80       2018 abscissa axis label  328, 20
//   2002 id line 2           88, 80       2019 abscissa unit label  348, 20
//   2004 id line 3          168, 80       2025 ordinate axis label  368, 20
//   2005 id line 4          248, 80       2026 ordinate unit label  388, 20
//   2032 owner              408, 16       2039 response direction   424, 4
//   2045 reference direction 428, 4       2040 (text slot 13)       432, 24
//   2046 (text slot 15)     456, 24       2050 (text slot 16)       480, 32
//
// The creation date (2011) and the modification time (2012) are not kept in
// the words: they read as empty texts, so that a record written from older
// words gets the store's own time stamps. The axis labels read as empty
// texts when the axis's data type or unit words no longer match the ones
// they were written for (words 84 to 87), so that a record whose axis was
// changed in the words does not carry the labels of the old axis.
//
// Direction codes: 1 X+, 2 Y+, 3 Z+, 4 RX+, 5 RY+, 6 RZ+, and their
// negatives for the - directions. A direction text that is none of these
// (compared without regard to case) has the code 0.
#pragma once

// The integer words of the table above (counted from 0). A measure group
// takes five words from its first: data type, variant and the length, force
// and temperature exponents (TML_LEGACY_GROUP_*).
enum : int {
    TML_LEGACY_WORD_RECORD_INDEX = 0,
    TML_LEGACY_WORD_LAYOUT_VERSION = 1,
    TML_LEGACY_WORD_VERSION = 2,
    TML_LEGACY_WORD_LOAD_CASE = 3,
    TML_LEGACY_WORD_FUNCTION_TYPE = 4,
    TML_LEGACY_WORD_RESPONSE_ID = 5,
    TML_LEGACY_WORD_RESPONSE_DIRECTION = 6,
    TML_LEGACY_WORD_COORDINATE = 7,
    TML_LEGACY_WORD_REFERENCE_ID = 8,
    TML_LEGACY_WORD_REFERENCE_DIRECTION = 9,
    TML_LEGACY_WORD_MEASURE_PART1 = 10,
    TML_LEGACY_WORD_KIND = 11,
    TML_LEGACY_WORD_SPACING = 12,
    TML_LEGACY_WORD_POINT_COUNT = 13,
    TML_LEGACY_WORD_ABSCISSA_GROUP = 14,     // 14-18
    TML_LEGACY_WORD_ORDINATE_GROUP = 19,     // 19-23
    TML_LEGACY_WORD_DENOMINATOR_GROUP = 24,  // 24-28
    TML_LEGACY_WORD_Z_GROUP = 29,            // 29-33
    TML_LEGACY_WORD_MEASURE_PART2 = 34,
    TML_LEGACY_WORD_MEASURE_PART3 = 35,
    TML_LEGACY_WORD_MEASURE_PART4 = 36,
    TML_LEGACY_WORD_MEASURE_PART5 = 37,
    TML_LEGACY_WORD_MEASURE_PART6 = 38,
    TML_LEGACY_WORD_MEASURE_PART7 = 39,
    TML_LEGACY_WORD_MEASURE_PART8 = 40,
    TML_LEGACY_WORD_INTERPOLATION = 41,
    TML_LEGACY_WORD_EXTRAPOLATION = 42,
    TML_LEGACY_WORD_SPECIAL = 44,          // 44-48: special words 1 to 5
    TML_LEGACY_WORD_ABSCISSA_UNIT = 60,
    TML_LEGACY_WORD_ORDINATE_UNIT = 61,
    TML_LEGACY_WORD_DENOMINATOR_UNIT = 62,
    TML_LEGACY_WORD_Z_UNIT = 63,
    TML_LEGACY_WORD_RECORD_NAME = 64,      // 64-83
    TML_LEGACY_WORD_LABEL_STAMPS = 84,     // 84, 85 abscissa; 86, 87 ordinate
    TML_LEGACY_WORD_ITEM_1033 = 88,        // real items 1033 to 1040 in words 88-95
    TML_LEGACY_WORD_ITEM_1001 = 96,        // real items 1001 to 1032 in words 96-127
    TML_LEGACY_WORDS = 128,

    // Words within a measure group.
    TML_LEGACY_GROUP_DATA_TYPE = 0,
    TML_LEGACY_GROUP_VARIANT = 1,
    TML_LEGACY_GROUP_LENGTH_EXPONENT = 2,
    TML_LEGACY_GROUP_FORCE_EXPONENT = 3,
    TML_LEGACY_GROUP_TEMPERATURE_EXPONENT = 4,
};

// Field ids of the real items and texts that callers name (variables, so
// that a call taking an array of ids can be given one).
inline constexpr int TML_LEGACY_ITEM_ABSCISSA_START = 1001;      // start, or first value
inline constexpr int TML_LEGACY_ITEM_ABSCISSA_INCREMENT = 1002;  // increment, or last value
inline constexpr int TML_LEGACY_ITEM_Z_GENERAL = 1009;
inline constexpr int TML_LEGACY_ITEM_HEADER_WORD59 = 1015;  // 1015-1018: the header's words 59 to 62
inline constexpr int TML_LEGACY_TEXT_ORDINATE_AXIS_LABEL = 2025;

// The header's fields as the older format's field ids, for both directions
// between the words and a header: the ids of the header's numbered words 0
// to 51 and 52 to 80, and the text ids of its text slots 0 to 16.
inline constexpr int TML_LEGACY_NUMBERED_INTEGER_IDS[52] = {
    2,   3,   4,   5,   6,   51,  52,  53,  55,  56,  59,  60,  61,  62,  63,  64,  65,  66,
    67,  68,  701, 702, 703, 704, 705, 751, 752, 753, 754, 755, 801, 802, 803, 804, 805, 851,
    852, 853, 854, 855, 901, 902, 903, 904, 501, 502, 503, 504, 505, 69,  70,  1001};
inline constexpr int TML_LEGACY_NUMBERED_REAL_IDS[29] = {1001, 1002, 1003, 1009, 1010, 1011, 1012, 1015, 1016, 1017,
                                                         1018, 1019, 1020, 1021, 1022, 1024, 1025, 1030, 1031, 1032,
                                                         1033, 1034, 1035, 1036, 1037, 1038, 1039, 1040, 1026};
inline constexpr int TML_LEGACY_SLOT_TEXT_IDS[17] = {2001, 2002, 2003, 2004, 2005, 2011, 2012, 2018, 2019,
                                                     2025, 2026, 2032, 2039, 2040, 2045, 2046, 2050};

// The integer word that holds real item `id` (1001 to 1040) as its bit
// pattern, or -1 for an id that is not a real item.
constexpr int TML_legacy_item_word(int id) {
    return id >= 1001 && id <= 1032   ? TML_LEGACY_WORD_ITEM_1001 + (id - 1001)
           : id >= 1033 && id <= 1040 ? TML_LEGACY_WORD_ITEM_1033 + (id - 1033)
                                      : -1;
}

extern "C" {

// Integer fields: out[k] = the field `ids[k]` of the integer words, for k
// below count. A real item read as an integer gives its bit pattern. 0, or
// TML_PLOVA_InvalidArgument for an unknown id (out is filled up to it) and
// TML_PLOVA_NoFileName for a null array.
int agtfui(int count, const int* ids, const int* integer_words, int* out);
// Sets integer fields: the field `ids[k]` of the integer words = values[k],
// for k below count (a real item set this way receives the bit pattern).
// 0, or TML_PLOVA_InvalidArgument for an unknown id (the fields before it
// are set) and TML_PLOVA_NoFileName for a null array.
int aptfui(int count, const int* ids, int* integer_words, const int* values);

// Real items: values[k] = item `ids[k]` (1001 to 1040); *status 0, or
// TML_PLOVA_InvalidArgument for an id that is not a real item (the values
// are filled up to it) and TML_PLOVA_NoFileName for a null array.
void agtfur(int count, const int* ids, const int* integer_words, float* values, int* status);
// The same read, as the time-history routines call it.
void agttir(int count, const int* ids, const int* integer_words, float* values, int* error);
// Sets real items: item `ids[k]` = values[k]; *error as for agtfur.
void aptfur(int count, const int* ids, int* integer_words, const float* values, int* error);

// A text field: writes at most `capacity` characters of text `id` and a
// terminator into `text` (capacity + 1 bytes) and its length into *length.
// The real words may be given as ints or floats. `reserved` is not used
// (pass null). 0, TML_PLOVA_InvalidArgument for an
// unknown id (the text is then empty) or TML_PLOVA_NoFileName for a null
// array or output.
int agtfuc(int id, int capacity, const int* integer_words, const void* real_words, const void* reserved,
           int* length, char* text);

// Direction code to text: with mode 1 writes the text of a code 1 to 6 or
// -1 to -6 into `text` (at least 5 bytes); any other code, or another mode,
// leaves the text as it is.
void ccvpts(int code, int mode, char* text);
// The code of a direction text (0 when it is none of the table's).
int TML_plova_direction_code(const char* text);

// Length exponent of a header measure code and variant in the older
// format's units (length, force, temperature): 1 for a translational
// displacement, velocity or acceleration, -2 for stress and pressure, and so
// on; doubled for the squared variants 2 and 3; 0 for a measure without
// length.
int gdsexp(int data_type, int variant);

// Copies count floats (nothing for a count below 1 or a null array).
void rmov(const float* from, float* to, int count);

}  // extern "C"
