// The legacy store: writes a function given in the older format's header
// words, fills a store header from those words, and gives back the words of
// a stored record.
#include <cstddef>
#include <cstring>

#include "kestra/cfi.h"
#include "kestra/error.h"
#include "kestra/memory.h"
#include "kestra/str.h"
#include "plova/plova.h"
#include "plova/plova_legacy.h"
#include "tmlutil/tml_afu_header.h"
#include "tmlutil/tml_afu_manager.h"
#include "tmlutil/tml_library.h"
#include "tml_guarded.h"
#include "tml_store_codes.h"

namespace {

using Velk::Memory::ScopedSMArray;

// This name and the line below are the source position handed to tml::Guarded by TML_afu_store.
constexpr const char* kStoreSource = "no/ind/tml_afu_store";
constexpr int kStoreLine = 187;

constexpr int kWords = TML_LEGACY_WORDS;

// The numeric part of the header is handled as two flat blocks, 52 integers followed by 29 floats.
// The assertions below tie the blocks to the structure, so a member inserted or resized there
// stops the build before words can shift.
constexpr std::size_t kIntegerBytes = 52 * sizeof(int);
constexpr std::size_t kRealOffset = 52 * sizeof(int);
constexpr std::size_t kRealBytes = 29 * sizeof(float);
static_assert(offsetof(TML_plova_header_s, abscissa_start) == kRealOffset, "real words from word 52");
static_assert(offsetof(TML_plova_header_s, text_fields) == kRealOffset + kRealBytes, "29 real words");

// The store's data format of a kind: complex kinds 7 and 8 hold magnitude
// and phase, the other complex kinds real and imaginary parts.
int data_format_of_kind(int kind) {
    using namespace tml::store_codes;
    // Relies on the order of the kind codes: the real kinds come first and end with kRealDouble,
    // so everything above it counts as complex. The function store makes the same comparison.
    if (kind <= kRealDouble) return kFormatReal;
    return kind == kMagnitudePhaseSingle || kind == kMagnitudePhaseDouble ? kFormatMagnitudePhase : kFormatComplex;
}

int store(int* integer_words, int* real_words, const float* data, const char* file, const char* name, int index,
          PA_AFU_MATH_OPERATION_output_type output_type) {
    const int n = integer_words[TML_LEGACY_WORD_POINT_COUNT];
    const int spacing_form = integer_words[TML_LEGACY_WORD_SPACING];
    const int kind = integer_words[TML_LEGACY_WORD_KIND];
    const bool complex = kind > tml::store_codes::kRealDouble;
    // The count is checked at both ends before it is turned into a size and used for the
    // allocations and copies below.
    if (n < 1) return TML_PLOVA_NoValues;
    if (n > TML_PLOVA_MAX_POINTS) return TML_PLOVA_TooManyPoints;
    if (spacing_form != tml::store_codes::kSpacingUneven && spacing_form != tml::store_codes::kSpacingEven) return TML_PLOVA_InvalidArgument;
    const bool overwrite = output_type == PA_AFU_MATH_OPERATION_output_type_Overwrite;
    // Only an overwrite checks the given name here. A new record gets its name from
    // TML_AFU_AskValidRecordName further down.
    if (overwrite && TML_AFU_record_name_is_valid(name) != 0) return TML_PLOVA_InvalidRecordName;

    // Values: form 1 gives only the ordinates of an even abscissa (the store
    // makes the abscissas from start and increment); form 0 gives groups of
    // (x, value) or (x, real, imaginary).
    const std::size_t count = static_cast<std::size_t>(n);
    const std::size_t per_point = complex ? 2 : 1;
    // The array is empty for even spacing, since the input then carries no abscissas to put into
    // it.
    ScopedSMArray<float> x(spacing_form == tml::store_codes::kSpacingUneven ? count : 0);
    ScopedSMArray<float> values(count * per_point);
    if (spacing_form == tml::store_codes::kSpacingEven) {
        std::memcpy(values.get(), data, count * per_point * sizeof(float));
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            // A group is one abscissa plus per_point values. For complex data that is 3 floats, so
            // point 1 starts at data[3]: x[1] = data[3], values[2] = data[4] and values[3] =
            // data[5].
            const float* group = data + i * (per_point + 1);
            x[i] = group[0];
            for (std::size_t j = 0; j < per_point; ++j) values[i * per_point + j] = group[1 + j];
        }
    }

    TML_plova_header_s header;
    // Initialising comes first because TML_afu_transfer hands the header's present words to the
    // conversions and does not set all of the header itself.
    TML_AFU_InitializePlovaHeader(&header);
    TML_afu_transfer(integer_words, real_words, &header);

    // Zero means that the file exists. A missing file is created empty; an existing one must
    // permit writing before anything else is tried.
    if (CFI_ask_file_exist(file) != 0) {
        if (int status = TML_AFU_CreateEmptyAfu(file)) return status;
    } else {
        int access = 0;
        if (!CFI_is_access_permitted(file, 2, &access)) return TML_PLOVA_NotWritable;
    }

    const int handle = TML_AFU_ask_file_handle(file);
    const int format = data_format_of_kind(kind);
    char(&name_slot)[TML_PLOVA_TEXT_SLOT_SIZE] = header.text_slots[TML_PLOVA_SLOT_RECORD_NAME];
    int status = 0;
    if (!overwrite) {
        int highest = 0;
        if ((status = TML_AFU_GetHighestIndexOfAllRecords(file, handle, &highest))) return status;
        // The new record goes behind the highest index, so with 4 as the highest it gets 5. The
        // number stands in the header twice, as its own field and among the older words, and both
        // must agree.
        header.record_index = highest + 1;
        header.legacy.integer_words[TML_LEGACY_WORD_RECORD_INDEX] = highest + 1;
        char* valid = nullptr;
        status = TML_AFU_AskValidRecordName(file, handle, name, &valid, nullptr);
        // Ownership is taken before the status is tested, so the text is also freed when the call
        // fails.
        ScopedSMArray<char> owned_valid(valid);
        if (status != 0) return status;
        STR_copy_nchars(valid ? valid : "", TML_PLOVA_TEXT_SLOT_SIZE, TML_PLOVA_RECORD_NAME_CHARS, name_slot);
        status = TML_AFU_AddRecord(file, handle, 1, &header, x.get(), values.get(), n, spacing_form, format, false);
    } else {
        // An overwrite keeps the caller's name, cut to the slot, and addresses the record by the
        // given index.
        STR_copy_nchars(name, TML_PLOVA_TEXT_SLOT_SIZE, TML_PLOVA_RECORD_NAME_CHARS, name_slot);
        status = TML_AFU_SaveRecord(file, index, handle, 1, &header, x.get(), values.get(), n, spacing_form, format,
                                    false);
    }
    // The file is loaded only after a successful write; a failure just passes its status on.
    if (status == 0) TML_AFU_load_file(file);
    return status;
}

}  // namespace

extern "C" {

// Returns 0 on each path. A conversion that reports a non-zero status ends the work there, and the
// header keeps what was filled up to that point.
int TML_afu_transfer(int* integer_words, int* real_words, TML_plova_header_s* header) {
    if (!integer_words || !real_words || !header) return 0;
    TML_plova_header_s& h = *header;
    // The older words themselves; words 1 are the store's own.
    for (int k = 0; k < kWords; ++k) {
        if (k == 1) continue;
        h.legacy.integer_words[k] = integer_words[k];
        // The real words arrive in an int array but are copied as the bytes of a float; a plain
        // assignment could convert the number and change its value.
        std::memcpy(&h.legacy.real_words[k], &real_words[k], sizeof(float));
    }

    int numbered[52];
    // The block is copied out, passed to the conversion and copied back, so words that agtfui does
    // not set keep their earlier values.
    std::memcpy(numbered, &h, kIntegerBytes);
    int status = agtfui(52, TML_LEGACY_NUMBERED_INTEGER_IDS, integer_words, numbered);
    std::memcpy(&h, numbered, kIntegerBytes);
    if (status != 0) return 0;

    float reals[29];
    // The reals follow the same pattern as the integers, starting at the byte offset that the
    // assertions check.
    std::memcpy(reals, reinterpret_cast<const unsigned char*>(&h) + kRealOffset, kRealBytes);
    agtfur(29, TML_LEGACY_NUMBERED_REAL_IDS, integer_words, reals, &status);
    std::memcpy(reinterpret_cast<unsigned char*>(&h) + kRealOffset, reals, kRealBytes);
    if (status != 0) return 0;

    for (int k = 0; k < 17; ++k) {
        int length = 0;
        // The id at position k belongs to text slot k, so the id table and the slot order must
        // stay in step. One byte less than the slot is offered, which leaves room for a
        // terminator.
        if (agtfuc(TML_LEGACY_SLOT_TEXT_IDS[k], TML_PLOVA_TEXT_SLOT_SIZE - 1, integer_words, real_words, nullptr, &length,
                   h.text_slots[k]) != 0)
            return 0;
    }
    // The direction texts are made from the numeric direction codes in the header, so this has to
    // follow the conversion of the numbers.
    ccvpts(h.response_direction_code, 1, h.text_slots[TML_PLOVA_SLOT_RESPONSE_DIRECTION]);
    ccvpts(h.reference_direction_code, 1, h.text_slots[TML_PLOVA_SLOT_REFERENCE_DIRECTION]);
    return 0;
}

int TML_afu_store(int* integer_words, int* real_words, const float* data, const char* file, const char* name,
                  int index, PA_AFU_MATH_OPERATION_output_type output_type) {
    // An empty file name is refused like a null one, whereas an empty record name passes this
    // test.
    if (!integer_words || !real_words || !data || !file || !*file || !name) return TML_PLOVA_NoFileName;
    return tml::Guarded({kStoreSource, kStoreLine},
                        [&]() -> int { return store(integer_words, real_words, data, file, name, index, output_type); });
}

// The older-format header words of a stored record.
void TML_tgrrdhd(int* index, int* integer_words, int* real_words, int* fourth, int* status, const char* afu_file) {
    // Cleared before any other test, so it is 0 even when no status pointer is given.
    if (fourth) *fourth = 0;
    if (!status) return;
    *status = 0;
    if (!index || !integer_words || !real_words) {
        *status = TML_PLOVA_NoFileName;
        return;
    }
    TML_plova_header_s header;
    TML_AFU_InitializePlovaHeader(&header);
    *status = TML_AFU_ReadHeader(afu_file, *index, TML_AFU_ask_file_handle(afu_file), &header);
    // After a failed read the caller's arrays are left untouched.
    if (*status != 0) return;
    // No lengths are passed in, so both arrays of the caller must be at least as large as the
    // header's arrays of older words.
    std::memcpy(integer_words, header.legacy.integer_words, sizeof header.legacy.integer_words);
    std::memcpy(real_words, header.legacy.real_words, sizeof header.legacy.real_words);
}

}  // extern "C"
