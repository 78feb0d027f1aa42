// Records and the store header: the record check, the mapping both ways and
// the measure and function-type codes.
#include <cmath>
#include <cstring>

#include "kestra/memory.h"
#include "kestra/str.h"
#include "plova/plova.h"
#include "craka/xy_function_enums.h"
#include "tml_afu_header_fields.h"
#include "tml_afu_record_internal.h"
#include "tml_afu_header_texts.h"
#include "tml_store_codes.h"
#include "tmlutil/tml_afu_header.h"

namespace {

// Whether a text field holds its terminator.
template <std::size_t N>
bool fits(const char (&field)[N]) {
    // Looks at no more than the N bytes of the field, so a text that fills it to the last byte
    // without a terminator gives false and is not read past its end.
    return std::memchr(field, '\0', N) != nullptr;
}

// A direction text: at most 4 characters, each a letter, a digit, + or -.
template <std::size_t N>
bool is_direction(const char (&field)[N]) {
    // The loop below runs to the terminator, so this test has to come first. An unterminated field
    // is refused here, while an empty text passes both steps and counts as a valid direction.
    if (!fits(field)) return false;
    // The cast to unsigned char keeps characters above 127 from reaching the character test as
    // negative numbers. Texts such as "+X" or "12-" pass; a blank or a dot fails.
    for (const char* c = field; *c; ++c)
        if (!TEXT_isalnum(static_cast<unsigned char>(*c)) && *c != '+' && *c != '-') return false;
    return true;
}

// Copies a text field into another, cut to `chars` characters and to the
// target's capacity, never splitting a character; the source is read no
// further than its own field.
template <std::size_t N, std::size_t M>
void put_text(const char (&source)[N], char (&target)[M], int chars) {
    // The local copy is what makes an unterminated source usable: its last byte is overwritten
    // with a terminator. A 5-byte field holding "abcde" without one is therefore copied as "abcd",
    // and a field that has its terminator is copied whole.
    char bounded[N];
    std::memcpy(bounded, source, N);
    bounded[N - 1] = '\0';
    STR_copy_nchars(bounded, static_cast<int>(M), chars, target);
}

// The same from a terminated text of any length.
template <std::size_t M>
void put_string(const char* source, char (&target)[M], int chars) {
    STR_copy_nchars(source, static_cast<int>(M), chars, target);
}


template <class Part, std::size_t N, std::size_t K>
void texts_to_header(const Part& part, const tml::header_texts::SharedText<Part, N> (&table)[K], TML_plova_header_s& h) {
    // The table's member pointer picks the field and its slot number picks the place in the
    // header. N is deduced from the table's type, so a table whose entries have another field size
    // than the part does not compile.
    for (const auto& t : table) put_text(part.*(t.field), h.text_slots[t.slot], t.chars);
}

template <class Part, std::size_t N, std::size_t K>
void texts_from_header(const TML_plova_header_s& h, const tml::header_texts::SharedText<Part, N> (&table)[K], Part& part) {
    // Reads the same rows as texts_to_header with source and target exchanged, so a text added to
    // a table is carried in both directions at once. The limit t.chars applies here too.
    for (const auto& t : table) put_text(h.text_slots[t.slot], part.*(t.field), t.chars);
}

// The variant of a squared ordinate or denominator: rotational squared for
// the angular measures, else translational squared.
int squared_variant(int measure) {
    // Only these three measures select the rotational variant. Any other value, including 0 or an
    // unknown measure, falls to the translational one.
    const bool angular = measure == PA_xy_function_measure_AngularDisplacement ||
                         measure == PA_xy_function_measure_AngularVelocity ||
                         measure == PA_xy_function_measure_AngularAcceleration;
    return angular ? tml::store_codes::kVariantRotationalSquared : tml::store_codes::kVariantTranslationalSquared;
}

// Header to record, as far as the record has fields: the numbers of the
// field table for the parts given, then the words and texts that are
// converted on the way.
template <class Record>
void read_common(const TML_plova_header_s& h, const tml::header_fields::TargetParts& parts, Record& r,
                 char (&record_name)[TML_AFU_RECORD_NAME_SIZE]) {
    // Only the parts that the caller put into `parts` are written. The two record types served by
    // this template differ in the parts they have, and a part that is absent is skipped inside
    // NumbersFromHeader.
    tml::header_fields::NumbersFromHeader(h, parts);

    // Both precisions of the pair forms hold pairs.
    r.ordinate.data_format = tml::store_codes::DataFormatOfDataType(h.data_type);
    // The header and the record use separate codes for spacing, so the value is translated, not
    // copied. Whatever is not the header's even code becomes uneven in the record.
    r.abscissa.spacing = h.spacing == tml::store_codes::kSpacingEven ? tml::store_codes::kRecordSpacingEven
                                                                    : tml::store_codes::kRecordSpacingUneven;

    // The measures are rebuilt from pairs of data type and variant. A pair that the conversion
    // leaves undecided keeps the value already in the record, so the record should be initialised
    // before this runs.
    TML_AFU_convert_unit_type(h.abscissa_group.data_type, h.abscissa_group.variant, &r.unit.abscissa_measure);
    TML_AFU_convert_unit_type(h.ordinate_group.data_type, h.ordinate_group.variant, &r.unit.ordinate_measure);
    TML_AFU_convert_unit_type(h.denominator_group.data_type, h.denominator_group.variant,
                              &r.unit.denominator_measure);
    TML_AFU_convert_unit_type(h.z_group.data_type, h.z_group.variant, &r.z.measure);

    texts_from_header(h, tml::header_texts::kIdTexts, r.id);
    // The name is passed in apart from the record because the two record types keep it in
    // different places: one directly, the other inside its header part.
    put_text(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], record_name, TML_PLOVA_RECORD_NAME_CHARS);
    texts_from_header(h, tml::header_texts::kAbscissaTexts, r.abscissa);
    texts_from_header(h, tml::header_texts::kOrdinateTexts, r.ordinate);
    // The owner comes from the owner slot. The creation owner and last owner, which
    // TML_AFU_ask_afu_header writes into the header's text fields, are not read back.
    texts_from_header(h, tml::header_texts::kOwnerTexts, r.id);
    texts_from_header(h, tml::header_texts::kDirectionTexts, r.id);
}

}  // namespace

namespace tml::header_fields {

// Walks the numeric field table and writes each number to its word in the header. Integers keep
// their bytes; the other kind is a double in the record and a float in the header, so precision is
// lost on the way: 0.1 comes back from the header as about 0.1000000015.
void NumbersToHeader(const SourceParts& record, TML_plova_header_s& header) {
    // The header is addressed as a run of 4-byte words, so word 52 starts at byte 208. A change of
    // the header's layout has to be matched in the field table, because the compiler does not
    // connect the two.
    unsigned char* words = reinterpret_cast<unsigned char*>(&header);
    for (const NumericField& f : kNumericFields) {
        const unsigned char* from = record.at(f);
        // A null address means that the caller did not supply the part this field belongs to; its
        // header word keeps what it held before.
        if (!from) continue;
        unsigned char* to = words + 4 * f.word;
        if (f.kind == Kind::Int) {
            std::memcpy(to, from, sizeof(int));
        } else {
            // The bytes go through local variables because the addresses are plain byte pointers:
            // memcpy needs neither alignment nor a matching object type at either end.
            double value;
            std::memcpy(&value, from, sizeof value);
            const float narrowed = static_cast<float>(value);
            std::memcpy(to, &narrowed, sizeof narrowed);
        }
    }
}

// The reverse of NumbersToHeader over the same table. Fields of parts that are not supplied are
// left alone, which lets a caller take over just a few parts of a header.
void NumbersFromHeader(const TML_plova_header_s& header, const TargetParts& record) {
    const unsigned char* words = reinterpret_cast<const unsigned char*>(&header);
    for (const NumericField& f : kNumericFields) {
        unsigned char* to = record.at(f);
        if (!to) continue;
        const unsigned char* from = words + 4 * f.word;
        if (f.kind == Kind::Int) {
            std::memcpy(to, from, sizeof(int));
        } else {
            float stored;
            std::memcpy(&stored, from, sizeof stored);
            // Widening a float to a double is exact, so a number that has been through the header
            // once does not change on further round trips.
            const double widened = stored;
            std::memcpy(to, &widened, sizeof widened);
        }
    }
}

}  // namespace tml::header_fields

// Returns 0 or the code of the first check that fails, so the order of the tests decides which
// error is reported for a record with several. It does not test the imaginary values or the upper
// limit of the count; StoreValues deals with those.
int TML_AFU_validate_record_data(const TML_AFU_record_data_s* record) {
    if (!record) return TML_PLOVA_NoFileName;
    const TML_AFU_record_id_s& id = record->id;
    if (id.version < 0 || id.response_id < 0 || id.reference_id < 0) return TML_PLOVA_NegativeId;
    char name[TML_AFU_RECORD_NAME_SIZE];
    // The name check needs a terminated text, so it gets a bounded copy. The copy would hide a
    // missing terminator, which is why the original field is tested with fits as well.
    put_text(record->header.record_name, name, -1);
    if (TML_AFU_record_name_is_valid(name) != 0 || !fits(record->header.record_name)) return TML_PLOVA_InvalidRecordName;
    if (!fits(id.id_line1) || !fits(id.id_line2) || !fits(id.id_line3) || !fits(id.id_line4))
        return TML_PLOVA_IdLineTooLong;
    if (!fits(record->abscissa.axis_label) || !fits(record->ordinate.axis_label)) return TML_PLOVA_AxisLabelTooLong;
    if (!fits(record->abscissa.unit_label) || !fits(record->ordinate.unit_label)) return TML_PLOVA_UnitLabelTooLong;
    if (!fits(id.owner)) return TML_PLOVA_OwnerTooLong;
    if (!is_direction(id.response)) return TML_PLOVA_InvalidResponse;
    if (!is_direction(id.reference)) return TML_PLOVA_InvalidReference;
    const TML_AFU_record_data_point_s& p = record->data_points;
    // TML_AFU_ask_afu_header reads p.x[0] and p.x[n - 1] without further tests and relies on this
    // line for them.
    if (!p.x || !p.y || p.count < 1) return TML_PLOVA_NoValues;
    return 0;
}

extern "C" {

// Fills the header from a record. With keep_creation the creation date, time and owner already in
// the header stay, so the header must then hold the stored record's content beforehand, as the
// manager's edit arranges by reading it first.
int TML_AFU_ask_afu_header(bool keep_creation, const TML_AFU_record_data_s* record, TML_plova_header_s* header) {
    if (!record || !header) return TML_PLOVA_NoFileName;
    // Checking comes before the first write, so a refused record leaves the header as it was.
    if (int status = TML_AFU_validate_record_data(record)) return status;

    char* clock = nullptr;
    TML_AFU_AskClockTime(&clock);
    // Takes ownership of the clock text and frees it on return. time_text points into it, so this
    // object has to live until the last put_string below.
    Velk::Memory::ScopedSMArray<char> owned_clock(clock);
    const char* time_text = clock ? clock : "";

    TML_plova_header_s& h = *header;
    const TML_AFU_record_id_s& id = record->id;
    tml::header_fields::NumbersToHeader(tml::header_fields::PartsOf(*record), h);
    // The numbers are copied first and the derived words set afterwards, so that the values worked
    // out here are the ones that remain.
    h.data_type = tml::store_codes::DataTypeOfDataFormat(record->ordinate.data_format);

    const TML_AFU_record_data_point_s& p = record->data_points;
    const int n = p.count;
    if (record->abscissa.spacing == tml::store_codes::kRecordSpacingEven) {
        h.spacing = tml::store_codes::kSpacingEven;
        // Only the first and last abscissas are used; points between them are not compared with
        // the step. For x = 0, 0.5, 1.0 the start is 0 and the increment is 1.0 / 2 = 0.5.
        h.abscissa_start = p.x[0];
        if (n == 1) {
            // A single point has no span and n - 1 would be a zero divisor, so the point's own
            // abscissa is stored instead.
            h.abscissa_increment = p.x[0];
        } else {
            float span = p.x[n - 1] - p.x[0];
            h.abscissa_increment = std::fabs(span) / static_cast<float>(n - 1);
        }
    } else {
        h.spacing = tml::store_codes::kSpacingUneven;
        h.abscissa_start = p.x[0];
        // With uneven spacing this word holds the last abscissa, not a step. Readers must look at
        // the spacing before they use it, as TML_AFU_set_afu_header does.
        h.abscissa_increment = p.x[n - 1];
    }

    const TML_AFU_unit_type_s& u = record->unit;
    TML_AFU_ask_header_data_type(u.abscissa_measure, &h.abscissa_group.data_type, &h.abscissa_group.variant);
    TML_AFU_ask_header_data_type(u.ordinate_measure, &h.ordinate_group.data_type, &h.ordinate_group.variant);
    TML_AFU_ask_header_data_type(u.denominator_measure, &h.denominator_group.data_type,
                                 &h.denominator_group.variant);
    TML_AFU_ask_header_data_type(record->z.measure, &h.z_group.data_type, &h.z_group.variant);

    // Spectral densities hold squared ordinates.
    if (tml::store_codes::HoldsSquaredOrdinates(h.function_type)) {
        // Replaces the variants set just above and keeps the data types, so it has to follow the
        // calls to TML_AFU_ask_header_data_type. The abscissa and z groups are not squared and
        // keep theirs.
        h.ordinate_group.variant = squared_variant(u.ordinate_measure);
        h.denominator_group.variant = squared_variant(u.denominator_measure);
    }

    auto& slot = h.text_slots;
    auto& field = h.text_fields;
    // Creation and modification texts come from the same clock text, so a new record starts with
    // equal times. An edit skips this block and renews only the last owner and the modification
    // time.
    if (!keep_creation) {
        put_string(time_text, slot[TML_PLOVA_SLOT_CREATION_DATE], TML_PLOVA_TIME_TEXT_CHARS);
        put_string(time_text, field[TML_PLOVA_FIELD_CREATION_TIME], TML_PLOVA_TIME_TEXT_CHARS);
        put_text(id.owner, field[TML_PLOVA_FIELD_CREATION_OWNER], 16);
    }
    put_text(id.owner, field[TML_PLOVA_FIELD_LAST_OWNER], 16);
    texts_to_header(id, tml::header_texts::kOwnerTexts, h);
    texts_to_header(id, tml::header_texts::kIdTexts, h);
    put_text(record->header.record_name, slot[TML_PLOVA_SLOT_RECORD_NAME], TML_PLOVA_RECORD_NAME_CHARS);
    put_string(time_text, slot[TML_PLOVA_SLOT_MODIFICATION_TIME], TML_PLOVA_TIME_TEXT_CHARS);
    texts_to_header(record->abscissa, tml::header_texts::kAbscissaTexts, h);
    texts_to_header(record->ordinate, tml::header_texts::kOrdinateTexts, h);
    texts_to_header(id, tml::header_texts::kDirectionTexts, h);
    return 0;
}

int TML_AFU_set_afu_header(const TML_plova_header_s* header, TML_AFU_table_func_s* record) {
    if (!header || !record) return TML_PLOVA_NoFileName;
    TML_AFU_table_func_s& r = *record;
    // Works on a record that the caller has initialised: fields with no counterpart in the header
    // are not touched, and the value arrays are not filled here.
    read_common(*header, tml::header_fields::PartsOf(r), r, r.record_name);
    r.even.count = header->point_count;
    r.even.start = header->abscissa_start;
    // For uneven spacing the header word holds the last abscissa, so it is not taken as an
    // increment and the record keeps its earlier value.
    if (header->spacing != tml::store_codes::kSpacingUneven) r.even.increment = header->abscissa_increment;
    return 0;
}

// Measures that share a data type are told apart by the variant: 1 gives (8, 0) and 9 gives (8,
// 1). A measure that is not listed gives (0, 0), and either output pointer may be null.
void TML_AFU_ask_header_data_type(int measure, int* data_type, int* variant) {
    int type = 0, var = 0;
    switch (measure) {
        case 1: type = 8; break;
        case 2: type = 9; break;
        case 3: type = 5; break;
        case 4: type = 17; break;
        case 5: type = 18; break;
        case 6: type = 16; break;
        case 7: type = 11; break;
        case 8: type = 12; break;
        case 9: type = 8; var = 1; break;
        case 10: type = 11; var = 1; break;
        case 11: type = 12; var = 1; break;
        case 12: type = 26; break;
        case 13: type = 15; break;
        case 14: type = 2; break;
        case 15: type = 3; break;
        case 16: type = 19; break;
        case 17: type = 20; break;
        case 18: type = 24; break;
        case 19: type = 27; break;
        case 20: type = 25; break;
        case 21: type = 28; break;
        case 22: type = 43; break;
        case 23: type = 29; break;
        case 24: type = 30; break;
        case 25: type = 31; break;
        case 26: type = 32; break;
        case 27: type = 33; break;
        case 28: type = 34; break;
        case 29: type = 35; break;
        case 30: type = 36; break;
        case 31: type = 37; break;
        case 35: type = 38; break;
        case 36: type = 40; break;
        case 37: type = 44; break;
        case 45: type = 39; break;
        case 46: type = 41; break;
        case 47: type = 42; break;
        default: break;
    }
    if (data_type) *data_type = type;
    if (variant) *variant = var;
}

// Several pairs lead to one measure, so this is not a strict inverse: data types 9 and 13 with
// variant 0 both give measure 2, which is written back as 9. An unlisted data type gives 0.
void TML_AFU_convert_unit_type(int data_type, int variant, int* measure) {
    if (!measure) return;
    // Five data types have a translational and a rotational measure; for
    // them a variant of neither class leaves the output as it is.
    const bool translational = variant == 0 || variant == 2;
    // Variants 2 and 3 are read like 0 and 1, so a squared ordinate returns to its plain measure:
    // (8, 3) gives 9, just as (8, 1) does.
    const bool rotational = variant == 1 || variant == 3;
    auto by_class = [&](int t, int r) {
        if (translational) *measure = t;
        else if (rotational) *measure = r;
    };
    switch (data_type) {
        case 8: by_class(1, 9); return;
        case 11: by_class(7, 10); return;
        case 12: by_class(8, 11); return;
        case 9:
        case 13: by_class(2, 12); return;
        case 5: *measure = 3; return;
        case 17: *measure = 4; return;
        case 18: *measure = 5; return;
        case 16: *measure = 6; return;
        case 26: *measure = 12; return;
        case 15: *measure = 13; return;
        case 2: *measure = 14; return;
        case 3: *measure = 15; return;
        case 19: *measure = 16; return;
        case 20: *measure = 17; return;
        case 24: *measure = 18; return;
        case 27: *measure = 19; return;
        case 25: *measure = 20; return;
        case 28: *measure = 21; return;
        case 43: *measure = 22; return;
        case 29: *measure = 23; return;
        case 30: *measure = 24; return;
        case 31: *measure = 25; return;
        case 32: *measure = 26; return;
        case 33: *measure = 27; return;
        case 34: *measure = 28; return;
        case 35: *measure = 29; return;
        case 36: *measure = 30; return;
        case 37: *measure = 31; return;
        case 38: *measure = 35; return;
        case 40: *measure = 36; return;
        case 44: *measure = 37; return;
        case 39: *measure = 45; return;
        case 41: *measure = 46; return;
        case 42: *measure = 47; return;
        default: *measure = 0; return;
    }
}

}  // extern "C"

namespace {

// (macro type, type within it) -> function type, and the fallback of each
// macro type for a type that it does not list.
struct FuncTypePair {
    int type;
    int function_type;
};
// Within each table neither a type nor a function type occurs twice, so a search in either
// direction has at most one match. A new row has to keep this.
const FuncTypePair kGeneral[] = {{1, 1},   {2, 12},  {3, 9},   {4, 24},  {5, 4},   {6, 31},  {7, 32},  {8, 33},
                                 {9, 3},   {10, 5},  {11, 34}, {12, 35}, {13, 36}, {14, 37}, {15, 38}, {16, 39}};
const FuncTypePair kMotion[] = {{0, 1}, {1, 35}, {2, 36}, {3, 38}, {4, 39}};
const FuncTypePair kResponse[] = {{1, 1}, {2, 12}, {3, 9}, {4, 24}, {5, 4}, {6, 3}, {7, 5}, {8, 37}};
const FuncTypePair kLoad[] = {{1, 1}, {2, 12}, {3, 9}, {4, 24}, {5, 37}};
const FuncTypePair kMaterial[] = {{1, 1}, {2, 31}, {3, 32}, {4, 33}};

struct MacroTable {
    const FuncTypePair* pairs;
    int count;
    int fallback;
};

// The counts are written by hand and must equal the lengths of the arrays above. An unknown macro
// type returns false and leaves *table unset, so callers must test the result before they use it.
bool macro_table(int macro_type, MacroTable* table) {
    switch (macro_type) {
        case 0: *table = {kGeneral, 16, 0}; return true;
        case 1: *table = {kMotion, 5, 1}; return true;
        case 2: *table = {kResponse, 8, 0}; return true;
        case 3: *table = {kLoad, 5, 0}; return true;
        case 4: *table = {kMaterial, 4, 0}; return true;
        default: return false;
    }
}

// Lists each function type that occurs in at least one of the pair tables. A row with a new
// function type needs an entry here too, or TML_AFU_set_table_func_type gives its default without
// searching the table.
bool is_paired_function_type(int function_type) {
    switch (function_type) {
        case 1: case 3: case 4: case 5: case 9: case 12: case 24:
        case 31: case 32: case 33: case 34: case 35: case 36: case 37: case 38: case 39:
            return true;
        default: return false;
    }
}

}  // namespace

extern "C" {

// The result depends on both codes: type 6 is function type 31 under macro type 0 but 3 under
// macro type 2. An unlisted type gives the table's fallback, which is 1 for macro type 1 and 0 for
// the others.
void TML_AFU_ask_header_func_type(int macro_type, int type, int* function_type) {
    if (!function_type) return;
    MacroTable table;
    if (!macro_table(macro_type, &table)) {
        *function_type = 0;
        return;
    }
    *function_type = table.fallback;
    for (int i = 0; i < table.count; ++i)
        if (table.pairs[i].type == type) *function_type = table.pairs[i].function_type;
}

// Searches the same tables from the other side: function type 3 gives type 9 under macro type 0
// and type 6 under macro type 2. An unknown macro type leaves *type unchanged.
void TML_AFU_set_table_func_type(int function_type, int macro_type, int* type) {
    if (!type) return;
    MacroTable table;
    if (!macro_table(macro_type, &table)) return;
    // Separates two kinds of miss. A function type known to some table but not to this one keeps
    // the caller's value, while one known to no table gets the default at the end.
    if (is_paired_function_type(function_type)) {
        for (int i = 0; i < table.count; ++i)
            if (table.pairs[i].function_type == function_type) {
                *type = table.pairs[i].type;
                return;
            }
        return;  // a pairing that this macro type does not have: unchanged
    }
    *type = macro_type == 1 ? 4 : 0;
}

}  // extern "C"

void TML_AFU_set_record_header_data(TML_AFU_record_data_s& record, const TML_plova_header_s& header) {
    // ReadBackParts chooses which parts of the record receive numbers. Unlike
    // TML_AFU_set_afu_header, this takes references and has no null check or status to give.
    read_common(header, tml::header_fields::ReadBackParts(record), record, record.header.record_name);
}
