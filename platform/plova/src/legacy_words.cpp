// The older format's header words: field ids, the reads and writes by id,
// and the store's filling of the words from a header (plova/plova_legacy.h
// gives the layout).
#include <cctype>
#include <cstring>

#include "plova/plova_legacy.h"
#include "store_internal.h"

namespace plova::detail {

namespace {

constexpr int kWords = TML_LEGACY_WORDS;
constexpr int kLayoutVersion = 1;

// Integer field ids and their words.
struct IntegerField {
    int id;
    int word;
};
constexpr IntegerField kIntegerFields[] = {
    {5, TML_LEGACY_WORD_RECORD_INDEX},
    {2, TML_LEGACY_WORD_VERSION},
    {3, TML_LEGACY_WORD_LOAD_CASE},
    {51, TML_LEGACY_WORD_FUNCTION_TYPE},
    {52, TML_LEGACY_WORD_RESPONSE_ID},
    {53, TML_LEGACY_WORD_RESPONSE_DIRECTION},
    {4, TML_LEGACY_WORD_COORDINATE},
    {55, TML_LEGACY_WORD_REFERENCE_ID},
    {56, TML_LEGACY_WORD_REFERENCE_DIRECTION},
    {6, TML_LEGACY_WORD_MEASURE_PART1},
    {60, TML_LEGACY_WORD_KIND},
    {65, TML_LEGACY_WORD_SPACING},
    {66, TML_LEGACY_WORD_POINT_COUNT},
    {701, TML_LEGACY_WORD_ABSCISSA_GROUP},
    {702, TML_LEGACY_WORD_ABSCISSA_GROUP + 1},
    {703, TML_LEGACY_WORD_ABSCISSA_GROUP + 2},
    {704, TML_LEGACY_WORD_ABSCISSA_GROUP + 3},
    {705, TML_LEGACY_WORD_ABSCISSA_GROUP + 4},
    {751, TML_LEGACY_WORD_ORDINATE_GROUP},
    {752, TML_LEGACY_WORD_ORDINATE_GROUP + 1},
    {753, TML_LEGACY_WORD_ORDINATE_GROUP + 2},
    {754, TML_LEGACY_WORD_ORDINATE_GROUP + 3},
    {755, TML_LEGACY_WORD_ORDINATE_GROUP + 4},
    {801, TML_LEGACY_WORD_DENOMINATOR_GROUP},
    {802, TML_LEGACY_WORD_DENOMINATOR_GROUP + 1},
    {803, TML_LEGACY_WORD_DENOMINATOR_GROUP + 2},
    {804, TML_LEGACY_WORD_DENOMINATOR_GROUP + 3},
    {805, TML_LEGACY_WORD_DENOMINATOR_GROUP + 4},
    {851, TML_LEGACY_WORD_Z_GROUP},
    {852, TML_LEGACY_WORD_Z_GROUP + 1},
    {853, TML_LEGACY_WORD_Z_GROUP + 2},
    {854, TML_LEGACY_WORD_Z_GROUP + 3},
    {855, TML_LEGACY_WORD_Z_GROUP + 4},
    {59, TML_LEGACY_WORD_MEASURE_PART2},
    {61, TML_LEGACY_WORD_MEASURE_PART3},
    {62, TML_LEGACY_WORD_MEASURE_PART4},
    {63, TML_LEGACY_WORD_MEASURE_PART5},
    {64, TML_LEGACY_WORD_MEASURE_PART6},
    {68, TML_LEGACY_WORD_MEASURE_PART7},
    {67, TML_LEGACY_WORD_MEASURE_PART8},
    {69, TML_LEGACY_WORD_INTERPOLATION},
    {70, TML_LEGACY_WORD_EXTRAPOLATION},
    {501, TML_LEGACY_WORD_SPECIAL},
    {502, TML_LEGACY_WORD_SPECIAL + 1},
    {503, TML_LEGACY_WORD_SPECIAL + 2},
    {504, TML_LEGACY_WORD_SPECIAL + 3},
    {505, TML_LEGACY_WORD_SPECIAL + 4},
    {901, TML_LEGACY_WORD_ABSCISSA_UNIT},
    {902, TML_LEGACY_WORD_ORDINATE_UNIT},
    {903, TML_LEGACY_WORD_DENOMINATOR_UNIT},
    {904, TML_LEGACY_WORD_Z_UNIT},
};

constexpr int kNameWord = TML_LEGACY_WORD_RECORD_NAME;  // words 64 to 83: the record name
constexpr int kNameChars = 80;
constexpr int kLabelStampWord = TML_LEGACY_WORD_LABEL_STAMPS;  // 84, 85 abscissa; 86, 87 ordinate

// The word of a field id (integer fields and real items), or -1.
int field_word(int id) {
    for (const IntegerField& f : kIntegerFields)
        if (f.id == id) return f.word;
    return TML_legacy_item_word(id);
}

float real_of(int bits) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

int bits_of(float v) {
    int bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// Texts kept in the real words: byte offset and most characters.
struct TextField {
    int id;
    int offset;
    int chars;
};
constexpr TextField kTexts[] = {
    {2001, 8, 80},    {2002, 88, 80},   {2004, 168, 80},  {2005, 248, 80},  {2018, 328, 20},
    {2019, 348, 20},  {2025, 368, 20},  {2026, 388, 20},  {2032, 408, 16},  {2039, 424, 4},
    {2045, 428, 4},   {2040, 432, 24},  {2046, 456, 24},  {2050, 480, 32},
};
static_assert(480 + 32 <= kWords * 4, "the texts fit the real words");

const TextField* text_field(int id) {
    for (const TextField& t : kTexts)
        if (t.id == id) return &t;
    return nullptr;
}

// Texts that the words hold no place for but that are valid ids: they read
// as empty texts (the creation date and the modification time).
bool is_empty_text_id(int id) { return id == 2011 || id == 2012; }

// Reads `chars` bytes at most of a NUL-padded area; never past it.
int read_area(const unsigned char* area, int chars, int capacity, char* text) {
    int n = 0;
    const int limit = chars < capacity ? chars : capacity;
    while (n < limit && area[n] != '\0') {
        text[n] = static_cast<char>(area[n]);
        ++n;
    }
    // Do not leave half of a multi-byte character at the end.
    if (n == limit && n < chars && (area[n] & 0xC0) == 0x80) {
        while (n > 0 && (static_cast<unsigned char>(text[n - 1]) & 0xC0) == 0x80) --n;
        if (n > 0) --n;  // its lead byte
    }
    text[n] = '\0';
    return n;
}

// Writes a text into a NUL-padded area of `chars` bytes, cut so that no
// multi-byte character is split.
void write_area(const char* text, int chars, unsigned char* area) {
    std::memset(area, 0, static_cast<std::size_t>(chars));
    int n = 0;
    while (n < chars && text[n] != '\0') ++n;
    if (n == chars && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) {
        while (n > 0 && (static_cast<unsigned char>(text[n - 1]) & 0xC0) == 0x80) --n;
        if (n > 0) --n;  // its lead byte
    }
    std::memcpy(area, text, static_cast<std::size_t>(n));
}

struct Direction {
    int code;
    const char* text;
};
constexpr Direction kDirections[] = {{1, "X+"},   {-1, "X-"},  {2, "Y+"},   {-2, "Y-"},  {3, "Z+"},   {-3, "Z-"},
                                     {4, "RX+"},  {-4, "RX-"}, {5, "RY+"},  {-5, "RY-"}, {6, "RZ+"},  {-6, "RZ-"}};

bool same_ignoring_case(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// The header's 81 numbered words as 32-bit patterns (integers in words 0 to
// 51, reals in 52 to 80).
struct HeaderWords {
    int w[81];
    explicit HeaderWords(const TML_plova_header_s& h) { std::memcpy(w, &h, sizeof w); }
    int operator[](int n) const { return w[n]; }
};

}  // namespace

void WriteLegacyWords(TML_plova_header_s& h) {
    int* iw = h.legacy.integer_words;
    const HeaderWords hw(h);
    // The integer fields in the order of the header's words 0 to 51 (the
    // older format's own order of reading them back).
    for (int k = 0; k < 51; ++k) iw[field_word(TML_LEGACY_NUMBERED_INTEGER_IDS[k])] = hw[k];
    iw[TML_LEGACY_WORD_LAYOUT_VERSION] = kLayoutVersion;

    // Direction codes: the code of the direction text when it has one, else
    // the header's own code word.
    int response = TML_plova_direction_code(h.text_slots[TML_PLOVA_SLOT_RESPONSE_DIRECTION]);
    int reference = TML_plova_direction_code(h.text_slots[TML_PLOVA_SLOT_REFERENCE_DIRECTION]);
    iw[TML_LEGACY_WORD_RESPONSE_DIRECTION] = response != 0 ? response : h.response_direction_code;
    iw[TML_LEGACY_WORD_REFERENCE_DIRECTION] = reference != 0 ? reference : h.reference_direction_code;

    // The real fields of the header's words 52 to 80.
    for (int k = 0; k < 29; ++k) iw[TML_legacy_item_word(TML_LEGACY_NUMBERED_REAL_IDS[k])] = hw[52 + k];

    unsigned char name[kNameChars];
    write_area(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], kNameChars, name);
    std::memcpy(&iw[kNameWord], name, sizeof name);
    iw[kLabelStampWord] = h.abscissa_group.data_type;
    iw[kLabelStampWord + 1] = h.abscissa_unit;
    iw[kLabelStampWord + 2] = h.ordinate_group.data_type;
    iw[kLabelStampWord + 3] = h.ordinate_unit;

    // Texts: the slots that the older format keeps, in its real words (the
    // record name and the two time texts have no place there).
    unsigned char texts[kWords * 4];
    std::memcpy(texts, h.legacy.real_words, sizeof texts);
    for (int slot = 0; slot < 17; ++slot)
        if (const TextField* t = text_field(TML_LEGACY_SLOT_TEXT_IDS[slot]))
            write_area(h.text_slots[slot], t->chars, texts + t->offset);
    std::memcpy(h.legacy.real_words, texts, sizeof texts);
}

}  // namespace plova::detail

using namespace plova::detail;

extern "C" {

int agtfui(int count, const int* ids, const int* integer_words, int* out) {
    if (count < 1) return 0;
    if (!ids || !integer_words || !out) return TML_PLOVA_NoFileName;
    for (int k = 0; k < count; ++k) {
        int word = field_word(ids[k]);
        if (word < 0) return TML_PLOVA_InvalidArgument;
        out[k] = integer_words[word];
    }
    return 0;
}

int aptfui(int count, const int* ids, int* integer_words, const int* values) {
    if (count < 1) return 0;
    if (!ids || !integer_words || !values) return TML_PLOVA_NoFileName;
    for (int k = 0; k < count; ++k) {
        int word = field_word(ids[k]);
        if (word < 0) return TML_PLOVA_InvalidArgument;
        integer_words[word] = values[k];
    }
    return 0;
}

}  // extern "C"

namespace {

// Runs `op(k, word)` for the integer word of each real item in `ids`; the
// status is 0, or the first failure (null arrays, an unknown id).
template <class Op>
void for_each_real_item(int count, const int* ids, bool arrays_given, int* status, Op op) {
    int dummy = 0;
    int& st = status ? *status : dummy;
    st = 0;
    if (count < 1) return;
    if (!ids || !arrays_given) {
        st = TML_PLOVA_NoFileName;
        return;
    }
    for (int k = 0; k < count; ++k) {
        int word = TML_legacy_item_word(ids[k]);
        if (word < 0) {
            st = TML_PLOVA_InvalidArgument;
            return;
        }
        op(k, word);
    }
}

}  // namespace

extern "C" {

void agtfur(int count, const int* ids, const int* integer_words, float* values, int* status) {
    for_each_real_item(count, ids, integer_words && values, status,
                       [&](int k, int word) { values[k] = real_of(integer_words[word]); });
}

void agttir(int count, const int* ids, const int* integer_words, float* values, int* error) {
    agtfur(count, ids, integer_words, values, error);
}

void aptfur(int count, const int* ids, int* integer_words, const float* values, int* error) {
    for_each_real_item(count, ids, integer_words && values, error,
                       [&](int k, int word) { integer_words[word] = bits_of(values[k]); });
}

int agtfuc(int id, int capacity, const int* integer_words, const void* real_words, const void*, int* length,
           char* text) {
    if (length) *length = 0;
    if (!text) return TML_PLOVA_NoFileName;
    if (capacity < 0) capacity = 0;
    text[0] = '\0';
    if (!integer_words || !real_words) return TML_PLOVA_NoFileName;
    int n = 0;
    if (id == 2003) {
        unsigned char name[kNameChars];
        std::memcpy(name, &integer_words[kNameWord], sizeof name);
        n = read_area(name, kNameChars, capacity, text);
    } else if (const TextField* t = text_field(id)) {
        // Labels belong to the axis they were written for.
        bool abscissa = id == 2018 || id == 2019, ordinate = id == 2025 || id == 2026;
        bool stale = (abscissa && (integer_words[kLabelStampWord] != integer_words[TML_LEGACY_WORD_ABSCISSA_GROUP] ||
                                   integer_words[kLabelStampWord + 1] != integer_words[TML_LEGACY_WORD_ABSCISSA_UNIT])) ||
                     (ordinate && (integer_words[kLabelStampWord + 2] != integer_words[TML_LEGACY_WORD_ORDINATE_GROUP] ||
                                   integer_words[kLabelStampWord + 3] != integer_words[TML_LEGACY_WORD_ORDINATE_UNIT]));
        if (!stale) {
            unsigned char texts[kWords * 4];
            std::memcpy(texts, real_words, sizeof texts);
            n = read_area(texts + t->offset, t->chars, capacity, text);
        }
    } else if (!is_empty_text_id(id)) {
        return TML_PLOVA_InvalidArgument;
    }
    if (length) *length = n;
    return 0;
}

void ccvpts(int code, int mode, char* text) {
    if (!text || mode != 1) return;
    for (const Direction& d : kDirections) {
        if (d.code == code) {
            std::strcpy(text, d.text);
            return;
        }
    }
}

int TML_plova_direction_code(const char* text) {
    if (!text) return 0;
    for (const Direction& d : kDirections)
        if (same_ignoring_case(text, d.text)) return d.code;
    return 0;
}

int gdsexp(int data_type, int variant) {
    int translational = 0, rotational = 0;
    switch (data_type) {
        case 2:   // stress
        case 15:  // pressure
            translational = -2;
            rotational = -1;
            break;
        case 8:   // displacement
        case 11:  // velocity
        case 12:  // acceleration
        case 28:  // gravitational acceleration
            translational = 1;
            break;
        case 9:   // reaction force
        case 13:  // excitation force
        case 30:  // bending moment
            rotational = 1;
            break;
        case 16:  // mass
            translational = -1;
            rotational = 1;
            break;
        case 25:  // torque
        case 26:  // moment
            translational = 1;
            break;
        case 29:  // membrane force
            translational = -1;
            break;
        default:
            break;
    }
    switch (variant) {
        case 0: return translational;
        case 1: return rotational;
        case 2: return 2 * translational;
        case 3: return 2 * rotational;
        default: return 0;
    }
}

void rmov(const float* from, float* to, int count) {
    if (!from || !to || count < 1) return;
    std::memmove(to, from, static_cast<std::size_t>(count) * sizeof(float));
}

}  // extern "C"
