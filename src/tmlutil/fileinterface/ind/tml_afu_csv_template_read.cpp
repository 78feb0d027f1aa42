// CSV template files: the reader (attribute lines, column names, data lines).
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
#include "tmlutil/tml_number_text.h"
#include "tmlutil/no/ind/tml_guarded.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace tml::csv_template;

namespace {

constexpr const char* kSource = "src/tmlutil/fileinterface/ind/tml_afu_csv_template";

constexpr int kCsvFileType = CFI_TYPE_CSV;
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

int* int_field(TML_AFU_CSV_template_data_s* t, int keyword) {
    switch (keyword) {
        case kFunctionType: return &t->function_type;
        case kSpacing: return &t->spacing;
        case kDataFormat: return &t->data_format;
        case kAbscissaType: return &t->abscissa_type;
        case kAbscissaUnit: return &t->abscissa_unit;
        case kOrdinateType: return &t->ordinate_type;
        case kOrdinateUnit: return &t->ordinate_unit;
        case kOrdinateDenominatorType: return &t->ordinate_denominator_type;
        case kOrdinateDenominatorUnit: return &t->ordinate_denominator_unit;
        case kPointNumber: return &t->point_number;
        default: return nullptr;
    }
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && is_space(s[b])) ++b;
    while (e > b && is_space(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string_view cut_comment(std::string_view s) {
    std::size_t p = s.find('!');
    return p == std::string_view::npos ? s : s.substr(0, p);
}

bool equal_i(std::string_view a, const char* b) {
    std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The leading integer of a text, as atoi reads it (0 when there is none);
// values beyond the range of int are clamped instead of overflowing.
int leading_int(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && is_space(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1) {
            v = static_cast<long long>(INT_MAX) + 1;
            break;
        }
    }
    if (negative) return v > INT_MAX ? INT_MIN : static_cast<int>(-v);
    return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

char* copy_view(std::string_view s) {
    char* p = static_cast<char*>(SM_alloc(s.size() + 1));
    std::memcpy(p, s.data(), s.size());
    p[s.size()] = '\0';
    return p;
}

// Splits the first line off a block of whole lines: CR LF, LF and a lone CR
// each end a line (files from other systems end their lines in any of the
// three). A line ends for the reader at a NUL byte, should it hold one.
// `plain` says that the block holds neither CR nor NUL.
std::string_view next_line(std::string_view* rest, bool plain) {
    const char* from = rest->data();
    const std::size_t n = rest->size();
    const auto* lf = static_cast<const char*>(std::memchr(from, '\n', n));
    std::size_t end = lf ? static_cast<std::size_t>(lf - from) : n;
    std::size_t next = lf ? end + 1 : n;
    if (!plain) {
        if (const auto* cr = static_cast<const char*>(std::memchr(from, '\r', end))) {
            end = static_cast<std::size_t>(cr - from);
            next = end + 1 < n && from[end + 1] == '\n' ? end + 2 : end + 1;
        }
        if (const auto* nul = static_cast<const char*>(std::memchr(from, '\0', end)))
            end = static_cast<std::size_t>(nul - from);
    }
    rest->remove_prefix(next);
    return std::string_view(from, end);
}

// Sane bound on the values a file may make the reader keep: a short data
// line still gets a value for every column, so without a bound a long first
// line followed by many short ones could ask for far more memory than the
// file's size suggests. A sensible file keeps well below four values per
// byte of file.
std::uint64_t value_bound(std::uint64_t file_size) { return 4 * file_size + (std::uint64_t{1} << 20); }

std::uint64_t file_size_of(int handle) {
    long long size = 0;
    if (CFI_ask_file_size(handle, &size) != 0 || size < 0) return 0;
    return static_cast<std::uint64_t>(size);
}

// Room in the list for `more` values after those it holds (at least
// doubling it when it grows).
void make_room(TML_AFU_CSV_value_list_s* list, std::size_t more) {
    if (list->capacity - list->count >= more) return;
    const std::size_t capacity = std::max(list->capacity * 2, list->count + more + 256);
    list->values = static_cast<double*>(SM_realloc(list->values, capacity * sizeof(double)));
    list->capacity = capacity;
}

}  // namespace

bool TML_AFU_CSV_is_comment_line(std::string_view line) { return line.empty() || line.front() == '!'; }
bool TML_AFU_CSV_is_attribute_line(std::string_view line) { return !line.empty() && line.front() == '%'; }
bool TML_AFU_CSV_is_column_name_line(std::string_view line) { return !line.empty() && line.front() == '#'; }

int TML_AFU_CSV_read_attribute_line(std::string_view line, TML_AFU_CSV_template_data_s* t) {
    if (!t) return TML_ERR_NullValue;
    std::string_view text = cut_comment(line);
    std::size_t first = text.find('%');
    if (first == std::string_view::npos) return TML_ERR_InvalidCsvAttributeName;
    std::size_t second = text.find('%', first + 1);
    if (second == std::string_view::npos || text.find('%', second + 1) != std::string_view::npos)
        return TML_ERR_InvalidCsvAttributeName;

    std::string_view keyword = text.substr(first + 1, second - first - 1);
    int which = -1;
    for (int k = 0; k < kKeywordCount; ++k)
        if (equal_i(keyword, kKeywords[k])) which = k;
    if (which < 0) return TML_ERR_InvalidCsvAttributeName;

    std::string_view value = trim(text.substr(second + 1));
    if (value.empty()) return 0;
    if (which == kRecordName) {
        std::string name(value);
        STR_copy_nchars(name.c_str(), sizeof t->record_name, TML_AFU_CSV_RECORD_NAME_CHARS, t->record_name);
    } else {
        *int_field(t, which) = leading_int(value);
    }
    return 0;
}

int TML_AFU_CSV_read_column_name_line(std::string_view line, TML_AFU_CSV_template_data_s* t) {
    if (!t) return TML_ERR_NullValue;
    std::string_view text = cut_comment(line);
    if (text.size() < 2) return TML_ERR_InvalidCsvColumnName;
    std::string_view names = trim(text.substr(text.find('#') + 1));

    std::size_t commas = 0;
    for (char c : names) commas += c == ',';
    std::size_t fields = commas + ((names.empty() || names.back() != ',') ? 1 : 0);
    if (fields < 2) return TML_ERR_TmlCSVInvalidColumnNameCountError;
    if (fields > TML_AFU_CSV_MAX_COLUMNS) return TML_ERR_InvalidCsvColumnName;

    std::vector<std::string_view> list;
    std::size_t start = 0;
    while (start <= names.size()) {
        std::size_t end = names.find(',', start);
        if (end == std::string_view::npos) end = names.size();
        std::string_view name = trim(names.substr(start, end - start));
        if (name.empty()) break;
        list.push_back(name);
        start = end + 1;
    }

    // Replaces names of an earlier line (there is none in a valid file).
    for (int i = 0; t->column_names && i < t->column_count; ++i) SM_free(t->column_names[i]);
    SM_free(t->column_names);
    t->column_names = static_cast<char**>(SM_alloc(list.size() * sizeof(char*)));
    t->column_count = 0;
    for (std::string_view name : list) t->column_names[t->column_count++] = copy_view(name);
    return t->column_count < 2 ? TML_ERR_InvalidCsvColumnName : 0;
}

TML_AFU_CSV_field_cursor_s::TML_AFU_CSV_field_cursor_s(std::string_view text) : line(text), done(text.empty()) {}

bool TML_AFU_CSV_field_cursor_s::next(std::string_view* field) {
    if (done) return false;
    const std::size_t n = line.size();
    std::size_t i = pos;
    while (i < n && line[i] != ',' && !is_space(line[i])) ++i;
    *field = line.substr(pos, i - pos);
    // The separator: white space, or a comma with the white space around it.
    std::size_t j = i;
    while (j < n && is_space(line[j])) ++j;
    if (j < n && line[j] == ',') {
        ++j;
        while (j < n && is_space(line[j])) ++j;
        if (j >= n) done = true;  // a comma at the end closes the last field
    } else if (j >= n) {
        done = true;
    }
    pos = j;
    return true;
}

void TML_AFU_CSV_split_data_line(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    TML_AFU_CSV_field_cursor_s cursor(line);
    std::string_view field;
    while (cursor.next(&field)) fields.push_back(field);
}

bool TML_AFU_CSV_parse_value(std::string_view field, double* value) {
    if (field.empty()) {
        *value = 0.0;
        return true;
    }
    const char* first = field.data();
    const char* last = first + field.size();
    double v = 0.0;
    const auto result = tml::number_text::read_decimal(first, last, &v, tml::number_text::ExponentForm::Marked);
    if (result.ptr != last) return false;
    if (result.ec == std::errc::result_out_of_range) {
        // Too small for a double: the value rounds to zero (or a denormal);
        // too large: it is no value the file can mean.
        std::string copy(first, last);
        errno = 0;
        v = std::strtod(copy.c_str(), nullptr);
        if (!(v > -HUGE_VAL && v < HUGE_VAL)) return false;
    } else if (result.ec != std::errc()) {
        return false;
    }
    *value = v;
    return true;
}

void TML_AFU_CSV_push_value(TML_AFU_CSV_value_list_s* list, double value) {
    make_room(list, 1);
    list->values[list->count++] = value;
}

void TML_AFU_CSV_value_list_to_columns(const TML_AFU_CSV_value_list_s* list, std::size_t stride, double** columns) {
    const std::size_t count = list && stride > 0 ? list->count : 0;
    const std::size_t rows = stride > 0 ? count / stride : 0, tail = stride > 0 ? count % stride : 0;
    // Every array is made before any is filled, so that running out of
    // memory leaves the caller arrays it frees (or nulls).
    for (std::size_t c = 0; c < stride; ++c) columns[c] = nullptr;
    for (std::size_t c = 0; c < stride; ++c)
        columns[c] = static_cast<double*>(SM_alloc((rows + (c < tail ? 1 : 0)) * sizeof(double)));
    const double* from = count ? list->values : nullptr;
    if (stride == 2) {
        double* x = columns[0];
        double* y = columns[1];
        for (std::size_t i = 0; i < rows; ++i) {
            x[i] = from[2 * i];
            y[i] = from[2 * i + 1];
        }
    } else {
        for (std::size_t i = 0; i < rows; ++i, from += stride)
            for (std::size_t c = 0; c < stride; ++c) columns[c][i] = from[c];
    }
    for (std::size_t c = 0; c < tail; ++c) columns[c][rows] = list->values[rows * stride + c];
}

void TML_AFU_CSV_free_value_list(TML_AFU_CSV_value_list_s* list) {
    if (!list) return;
    SM_free(list->values);
    *list = TML_AFU_CSV_value_list_s{};
}

namespace {

// The common data line, read in one pass: every field a simple number
// followed by a separator as the field cursor splits them (white space, or a
// comma with the white space around it). Appends the row's values and gives
// true; false, with nothing appended, for any other line, which the field
// cursor and the general field parser then read.
bool read_plain_row(std::string_view line, std::size_t columns, TML_AFU_CSV_value_list_s* values) {
    const char* p = line.data();
    const char* const last = p + line.size();
    if (values->capacity - values->count < columns) return false;  // the list grows on the general path
    double* out = values->values + values->count;
    std::size_t c = 0;
    for (; c < columns && p < last; ++c) {
        const char* q = tml::number_text::scan_exact_decimal(p, last, &out[c]);
        if (!q) return false;
        p = q;
        if (p == last) {
            ++c;
            break;
        }
        if (*p != ',' && !is_space(*p)) return false;
        while (p < last && is_space(*p)) ++p;
        if (p < last && *p == ',') {
            ++p;
            while (p < last && is_space(*p)) ++p;
        }
        if (p < last && *p == ',') return false;  // an empty field
    }
    for (; c < columns; ++c) out[c] = 0.0;
    values->count += columns;
    return true;
}

// The row the writer writes for two columns, "%E,%E" (a space may follow
// the comma; either number may carry a sign): both values into out[0] and
// out[1] and where the next line begins, or null for any other line. Such a
// row reads as read_plain_row reads it. Touches at most kMaxPairBytes bytes
// from p; a row takes kMinPairBytes to kMaxPairBytes.
constexpr std::size_t kMaxPairBytes = 29, kMinPairBytes = 26;
[[gnu::always_inline]] inline const char* read_e_pair(const char* p, double* out) {
    using tml::number_text::detail::read_e_form;
    const bool first_negative = *p == '-';
    p += first_negative || *p == '+';
    if (p[12] != ',' || !read_e_form(p, &out[0], first_negative)) return nullptr;
    p += 13 + (p[13] == ' ');
    const bool second_negative = *p == '-';
    p += second_negative || *p == '+';
    if (p[12] != '\n' || !read_e_form(p, &out[1], second_negative)) return nullptr;
    return p + 13;
}

#if defined(__SSE2__)
// The same rows read sixteen bytes at a time: a field's twelve bytes and its
// end checked against their ranges at once, the mantissas of both fields
// put together from their digits in one pass, and both values scaled
// together.
namespace e_pair_vector {

using tml::number_text::kExactPowersOfTen;
using tml::number_text::kMaxExactPowerOfTen;

// By k = power of ten + 22 (0..44; the rest are never used), the factor and
// the divisor that make mantissa * factor / divisor the value: one of them
// is 1 (exact), the other the power of ten, so that the value is the one
// correctly rounded product or quotient that the scalar reading makes. The
// factor carries the sign (64 + k for a negative number): rounding to
// nearest is symmetric, so the result is the negated value exactly.
struct Scales {
    double factor[128];
    double divisor[64];
};
constexpr Scales kScales = [] {
    Scales s{};
    for (int k = 0; k < 64; ++k) {
        const int power = k - kMaxExactPowerOfTen;
        const bool used = k <= 2 * kMaxExactPowerOfTen;
        s.factor[k] = used && power > 0 ? kExactPowersOfTen[power] : 1.0;
        s.divisor[k] = used && power < 0 ? kExactPowersOfTen[-power] : 1.0;
        s.factor[64 + k] = -s.factor[k];
    }
    return s;
}();

// Bytes 0..12 of a field in the "%E" form and its end `End`: each byte
// minus its lowest value (byte 8 with the bit that makes E e) must not
// exceed its range; bytes 13..15 may be anything.
template <char End>
[[gnu::always_inline]] inline bool good_field(__m128i x) {
    const __m128i low = _mm_setr_epi8('0', '.', '0', '0', '0', '0', '0', '0', 'e', '+', '0', '0', End, 0, 0, 0);
    const __m128i range = _mm_setr_epi8(9, 0, 9, 9, 9, 9, 9, 9, 0, 2, 9, 9, 0, -1, -1, -1);
    const __m128i lower_e = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0);
    const __m128i comma = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, ',', 0, 0, 0, 0, 0, 0);
    const __m128i over = _mm_subs_epu8(_mm_sub_epi8(_mm_or_si128(x, lower_e), low), range);
    const int in_range = _mm_movemask_epi8(_mm_cmpeq_epi8(over, _mm_setzero_si128()));
    // '+'..'-' holds the comma too: byte 9 must not be one.
    const int sign_comma = _mm_movemask_epi8(_mm_cmpeq_epi8(x, comma)) & (1 << 9);
    return (in_range ^ sign_comma) == 0xFFFF;
}

// The scale index of a field whose bytes 9..11 are a sign and two digits:
// 64 + k for a negative number; *bad is set when the power of ten lies out
// of the exact range.
[[gnu::always_inline]] inline unsigned scale_index(const char* q, bool negative, bool* bad) {
    const std::uint64_t x = tml::number_text::detail::load8(q + 8) >> 8;  // sign, digit, digit
    const unsigned e = static_cast<unsigned>((x >> 8) & 0xFF) * 10 + static_cast<unsigned>((x >> 16) & 0xFF) - 11 * '0';
    const unsigned minus = (x & 0xFF) == '-';
    const unsigned k = ((e ^ (0u - minus)) + minus) - 6 + kMaxExactPowerOfTen;  // wraps when far below
    *bad |= k > 2 * kMaxExactPowerOfTen;
    return (k & 63) + (negative ? 64 : 0);
}

// One row at p into out[0..1]: where the next line begins, or null for any
// other line. Touches at most kRowBytes bytes from p.
constexpr std::size_t kRowBytes = 32;
[[gnu::always_inline]] inline const char* read_row(const char* p, double* out) {
    const bool first_negative = *p == '-';
    const char* first = p + (first_negative || *p == '+');
    const char* second = first + 13 + (first[13] == ' ');
    const bool second_negative = *second == '-';
    second += second_negative || *second == '+';
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second));
    bool bad = !good_field<','>(x) || !good_field<'\n'>(y);
    const unsigned kx = scale_index(first, first_negative, &bad);
    const unsigned ky = scale_index(second, second_negative, &bad);
    if (bad) return nullptr;
    // Digits d0 . d2..d7 of both fields (the point weighs 0): pairs, then
    // d0d2d3 and d4..d7, then d0d2d3 * 10^4 + d4..d7 in doubles (exact).
    const __m128i zero = _mm_setzero_si128();
    const __m128i digits = _mm_sub_epi8(_mm_unpacklo_epi64(x, y), _mm_set1_epi8('0'));
    const __m128i tens = _mm_setr_epi16(1, 0, 10, 1, 10, 1, 10, 1);
    const __m128i hundreds = _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1);
    const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), tens),
                                          _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), tens));
    const __m128i halves = _mm_madd_epi16(pairs, hundreds);  // x high, x low, y high, y low
    const __m128d high = _mm_cvtepi32_pd(_mm_shuffle_epi32(halves, _MM_SHUFFLE(3, 1, 2, 0)));
    const __m128d low = _mm_cvtepi32_pd(_mm_shuffle_epi32(halves, _MM_SHUFFLE(2, 0, 3, 1)));
    const __m128d mantissa = _mm_add_pd(_mm_mul_pd(high, _mm_set1_pd(1e4)), low);
    const __m128d factor = _mm_setr_pd(kScales.factor[kx], kScales.factor[ky]);
    const __m128d divisor = _mm_setr_pd(kScales.divisor[kx & 63], kScales.divisor[ky & 63]);
    _mm_storeu_pd(out, _mm_div_pd(_mm_mul_pd(mantissa, factor), divisor));
    return second + 13;
}

}  // namespace e_pair_vector
#endif

// Rows of two "%E" values (read_e_pair) from p on, as many as follow in
// [p, end), into *out (advanced past them): returns where the first other
// line begins, or the first of the last few rows, which lie too close to
// the end for the wide reading.
const char* read_e_pairs(const char* p, const char* end, double** out) {
    double* o = *out;
#if defined(__SSE2__)
    for (const char* q; static_cast<std::size_t>(end - p) >= e_pair_vector::kRowBytes &&
                        (q = e_pair_vector::read_row(p, o));
         p = q)
        o += 2;
#endif
    for (const char* q; static_cast<std::size_t>(end - p) >= kMaxPairBytes && (q = read_e_pair(p, o)); p = q) o += 2;
    *out = o;
    return p;
}

// Rows of a block of whole lines that holds neither CR nor NUL, read as
// long as every line is the common data line (read_plain_row). Such a line
// starts with a number, so it is no comment, attribute or column-name line,
// and reads as the general line handling would read it. Returns where the
// first other line begins (the general line handling reads it); counts the
// rows and stops with TML_ERR_InvalidRealDataInCsv in *status when they pass
// the bound.
const char* read_plain_rows(const char* p, const char* end, std::size_t columns, TML_AFU_CSV_value_list_s* values,
                            std::uint64_t* rows, std::uint64_t bound, int* status) {
    // Rows of two "%E" values are read as many as follow, once: the rows
    // after a line of another form go one by one.
    bool pairs = columns == 2;
    while (p < end) {
        if (pairs && static_cast<std::size_t>(end - p) >= kMaxPairBytes) {
            pairs = false;
            // Room for all the rows the block can hold is made first; when
            // that many rows could pass the bound, the rows go one by one
            // below instead.
            const std::size_t most = static_cast<std::size_t>(end - p) / kMinPairBytes;
            if (*rows + most <= static_cast<std::uint64_t>(INT_MAX) && (*rows + most) * 2 <= bound) {
                make_room(values, 2 * most);
                double* out = values->values + values->count;
                p = read_e_pairs(p, end, &out);
                const auto added = static_cast<std::size_t>(out - (values->values + values->count));
                values->count += added;
                *rows += added / 2;
                if (p >= end) break;
            }
        }
        const auto* line_end = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        // A last line without its end, and an empty line (a comment line), go
        // to the general line handling.
        if (!line_end || line_end == p) return p;
        make_room(values, columns);
        if (!read_plain_row(std::string_view(p, static_cast<std::size_t>(line_end - p)), columns, values)) return p;
        ++*rows;
        if (*rows > static_cast<std::uint64_t>(INT_MAX) || *rows * columns > bound) {
            *status = TML_ERR_InvalidRealDataInCsv;
            return line_end + 1;
        }
        p = line_end + 1;
    }
    return p;
}

}  // namespace

int TML_AFU_CSV_read_data_line(std::string_view line, TML_AFU_CSV_template_data_s* t, bool* layout_fixed,
                               TML_AFU_CSV_value_list_s* values) {
    std::string_view field;
    if (!*layout_fixed) {
        // The first data line without a column-name line: its fields make
        // the columns.
        *layout_fixed = true;
        std::size_t count = 0;
        for (TML_AFU_CSV_field_cursor_s cursor(line); cursor.next(&field);)
            if (++count > TML_AFU_CSV_MAX_COLUMNS) return TML_ERR_InvalidRealDataInCsv;
        if (count == 0) return TML_ERR_InvalidRealDataInCsv;
        int columns = static_cast<int>(count);
        t->column_names = static_cast<char**>(SM_alloc(count * sizeof(char*)));
        t->column_count = columns;
        t->column_names[0] = SM_string_copy("X_column");
        for (int i = 1; i < columns; ++i) t->column_names[i] = SM_sprintf("Y_column_%d", i);
    } else if (line.empty()) {
        return TML_ERR_InvalidRealDataInCsv;
    }
    if (t->column_count < 2) return TML_ERR_InvalidRealDataInCsv;

    // The row goes to the list in full or not at all: a bad field leaves no
    // half row behind. Fields beyond the column count are not looked at.
    const auto columns = static_cast<std::size_t>(t->column_count);
    const std::size_t before = values->count;
    if (read_plain_row(line, columns, values)) return 0;
    std::size_t c = 0;
    for (TML_AFU_CSV_field_cursor_s cursor(line); c < columns && cursor.next(&field); ++c) {
        double v = 0.0;
        if (!TML_AFU_CSV_parse_value(field, &v)) {
            values->count = before;
            return TML_ERR_InvalidRealDataInCsv;
        }
        TML_AFU_CSV_push_value(values, v);
    }
    for (; c < columns; ++c) TML_AFU_CSV_push_value(values, 0.0);
    return 0;
}

extern "C" int TML_AFU_CSV_read_csv_data(const char* file, TML_AFU_CSV_template_data_s* t) {
    if (!file || !*file || !t) return TML_ERR_NullValue;
    TML_AFU_CSV_init_template_data(t);
    if (CFI_ask_file_exist(file) != 0) return TML_ERR_CsvFileNotExist;
    int handle = 0;
    int status = CFI_open_file(file, CFI_ACCESS_READ, kCsvFileType, 2, &handle);
    if (status != 0) return status;

    // Every row's values, row after row; split into columns at the end.
    TML_AFU_CSV_value_list_s values;
    try {
        const std::uint64_t bound = value_bound(file_size_of(handle));
        std::uint64_t rows = 0;
        bool layout_fixed = false;
        bool first_line = true;
        const char* block = nullptr;
        std::size_t size = 0;
        while (status == 0) {
            int read = CFI_read_lines(handle, &block, &size);
            if (read == KESTRA_ERR_END_OF_FILE) break;
            if (read != 0) {
                status = read;
                break;
            }
            const bool plain = !std::memchr(block, '\r', size) && !std::memchr(block, '\0', size);
            for (std::string_view rest(block, size); !rest.empty();) {
                if (plain && layout_fixed && t->column_count >= 2) {
                    const char* from = rest.data();
                    const char* stop = read_plain_rows(from, from + rest.size(),
                                                       static_cast<std::size_t>(t->column_count), &values, &rows,
                                                       bound, &status);
                    rest.remove_prefix(static_cast<std::size_t>(stop - from));
                    if (status != 0 || rest.empty()) break;
                }
                std::string_view raw = next_line(&rest, plain);
                // Spreadsheets start a UTF-8 file with a byte-order mark.
                if (first_line && raw.starts_with(kUtf8ByteOrderMark)) raw.remove_prefix(kUtf8ByteOrderMark.size());
                first_line = false;
                std::string_view line = trim(raw);
                if (TML_AFU_CSV_is_comment_line(line)) continue;
                if (TML_AFU_CSV_is_attribute_line(line)) {
                    status = TML_AFU_CSV_read_attribute_line(line, t);
                } else if (TML_AFU_CSV_is_column_name_line(line)) {
                    if (layout_fixed) {
                        status = TML_ERR_InvalidLineInCsv;
                    } else {
                        layout_fixed = true;
                        status = TML_AFU_CSV_read_column_name_line(line, t);
                    }
                } else {
                    status = TML_AFU_CSV_read_data_line(line, t, &layout_fixed, &values);
                    if (status == 0) {
                        ++rows;
                        if (rows > static_cast<std::uint64_t>(INT_MAX) ||
                            rows * static_cast<std::uint64_t>(t->column_count) > bound)
                            status = TML_ERR_InvalidRealDataInCsv;
                    }
                }
                if (status != 0) break;
            }
        }

        if (status == 0 && rows > 0) {
            const auto columns = static_cast<std::size_t>(t->column_count);
            std::vector<double*> split(columns, nullptr);
            try {
                TML_AFU_CSV_value_list_to_columns(&values, columns, split.data());
                t->ordinate_columns = static_cast<double**>(SM_alloc((columns - 1) * sizeof(double*)));
            } catch (...) {
                for (double* column : split) SM_free(column);
                throw;
            }
            t->abscissa_values = split[0];
            for (std::size_t c = 1; c < columns; ++c) t->ordinate_columns[c - 1] = split[c];
            t->row_count = static_cast<int>(rows);
        }
    } catch (...) {
        status = tml::StatusOfCurrentException({kSource, __LINE__});
        // Arrays half built when memory ran out are not kept.
        if (t->ordinate_columns) {
            for (int c = 0; c < t->column_count - 1; ++c) SM_free(t->ordinate_columns[c]);
            SM_free(t->ordinate_columns);
            t->ordinate_columns = nullptr;
        }
        SM_free(t->abscissa_values);
        t->abscissa_values = nullptr;
        t->row_count = 0;
    }

    CFI_close_file(handle, 0);
    TML_AFU_CSV_free_value_list(&values);
    return status;
}
