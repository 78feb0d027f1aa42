// The common record input and output of the math operations.
#include <climits>
#include <cstddef>
#include <exception>

#include "kestra/cfi.h"
#include "kestra/error.h"
#include "kestra/memory.h"
#include "kestra/str.h"
#include "kestra/ustring.h"
#include "plova/plova.h"
#include "plova/plova_legacy.h"
#include "tml_math_internal.h"
#include "tmlutil/tml_afu_header.h"
#include "tmlutil/tml_afu_record.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_library.h"
#include "tmlutil/tml_math_rec_names.h"
#include "tmlutil/tml_math_record_io.h"
#include "tmlutil/tml_pa_enums.h"
#include "tmlutil/no/ind/tml_guarded.h"
#include "tmlutil/no/ind/tml_store_codes.h"

namespace {

using Velk::CaeUtils::Tml::MathOperRecNameUtils;
using Text = Velk::Memory::ScopedSMArray<char>;
using Floats = Velk::Memory::ScopedSMArray<float>;

// Carries records between the store and the math operations. Reading delivers a header with
// separate real and imaginary parts, whatever the stored format; saving packs such parts again and
// passes them on to the writer, which replaces a record or appends one. Operations that already
// hold packed values can call the writer directly. Result names come from the store or from a name
// registry, depending on the load flag, so the same flag should be used for naming and for
// writing. Each function returns 0 on success and a status otherwise.
float* new_floats(int count) {
    return static_cast<float*>(SM_alloc(static_cast<std::size_t>(count > 0 ? count : 0) * sizeof(float)));
}

// A valid record name made from `name` for a file that does not exist yet,
// by the store's rules: forbidden characters become "_", an empty name
// "record", and the name is cut to 80 characters. A new file holds no names,
// so no number is needed.
char* name_for_new_file(const char* name) {
    // A null name is treated as an empty one and so ends as "record".
    Velk::UString text(name ? name : "");
    TML_AFU_format_record_name(&text);
    if (text.empty()) text = Velk::UString("record");
    // Cutting comes last, so the limit applies to the name after its characters have been
    // replaced.
    text.truncate(TML_PLOVA_RECORD_NAME_CHARS);
    // The caller takes over the returned string; TML_MATH_choose_result_name frees it through its
    // scoped owner.
    return text.to_locale();
}

}  // namespace

// Gives the header a result name unique in the output file: through the
// store with the load flag, through the result-name registry without it.
int TML_MATH_choose_result_name(const char* output_file, bool load_flag, TML_plova_header_s* header) {
    // Points into the header's own name slot, so the slot may be overwritten only once the new
    // name has been built.
    const char* source_name = header->text_slots[TML_PLOVA_SLOT_RECORD_NAME];
    char* chosen = nullptr;
    int status = 0;
    if (load_flag) {
        // CFI_ask_file_exist gives 0 for a file that exists, so this branch handles the file that
        // is still to be created.
        if (CFI_ask_file_exist(output_file) != 0) {
            chosen = name_for_new_file(source_name);
        } else {
            status = TML_AFU_AskValidRecordName(output_file, TML_AFU_ask_file_handle(output_file), source_name, &chosen,
                                                nullptr);
        }
    } else {
        // The registry is used here because, without the load flag, the writer records its result
        // names there. The name it proposes is still checked against the store's rules.
        chosen = MathOperRecNameUtils::GetValidRecordName(output_file, source_name);
        status = TML_AFU_IsValidRecordName(Velk::UString(chosen));
    }
    // Taking ownership before the status is looked at frees the string on both outcomes.
    Text owned(chosen);
    // On a failure the header keeps its earlier name.
    if (status == 0) STR_copy(owned.get(), TML_PLOVA_TEXT_SLOT_SIZE, header->text_slots[TML_PLOVA_SLOT_RECORD_NAME]);
    return status;
}

// Reads one record and splits it into real and imaginary parts. The three arrays belong to the
// caller, and they are already set if choosing the name fails afterwards, so the caller must
// release them on that path too. Count, spacing and format are set only after a successful read.
int TML_MATH_read_source_record(const char* afu_file, int index, const char* output_file, int output_type,
                                TML_plova_header_s* header, int* spacing, int* data_format, int* count,
                                float** abscissa, float** real_parts, float** imaginary_parts, bool load_flag,
                                bool make_name) {
    if (!afu_file || !output_file || !header || !spacing || !data_format || !count || !abscissa || !real_parts ||
        !imaginary_parts)
        return TML_ERR_NullValue;
    return tml::Guarded({kTmlMathSingleSource, __LINE__}, [&]() -> int {
        // An output file that cannot be written is refused before any data is read. A file that
        // does not exist yet passes, since the writer creates it.
        if (load_flag && CFI_ask_file_exist(output_file) == 0 && !TML_AFU_IsWritable(output_file))
            return TML_PLOVA_NotWritable;

        const int handle = TML_AFU_ask_file_handle(afu_file);
        float* first = nullptr;
        float* second = nullptr;
        int n = 0, format = 0;
        int status = TML_AFU_ReadDataParts(afu_file, index, handle, header, abscissa, &first, &second, &n, &format);
        *real_parts = first;
        *imaginary_parts = second;
        if (status) return status;
        *count = n;
        *spacing = header->spacing;
        *data_format = format;

        // An overwritten record keeps its name, so a new one is chosen only for a result that is
        // added.
        if (make_name && output_type != PA_AFU_MATH_OPERATION_output_type_Overwrite) {
            if ((status = TML_MATH_choose_result_name(output_file, load_flag, header))) return status;
        }

        // A real record's imaginary parts are zeros (SM_alloc clears);
        // magnitude and phase become real and imaginary parts in place.
        if (format == 0) *imaginary_parts = new_floats(n);
        // The reported data format stays 2 although the arrays now hold real and imaginary parts.
        // The save step relies on this to turn them back into magnitude and phase.
        if (format == 2) {
            float* re = *real_parts;
            float* im = *imaginary_parts;
            for (int i = 0; i < n; ++i) {
                // Both inputs are copied first because the next line overwrites the magnitude that
                // the line after it still needs. Magnitude 5 with phase 0 becomes (5, 0).
                const float magnitude = re[i], phase = im[i];
                re[i] = TML_MATH_ask_complex_value_part(2, 0, magnitude, phase);
                im[i] = TML_MATH_ask_complex_value_part(2, 1, magnitude, phase);
            }
        }
        return 0;
    });
}

// Counterpart of TML_MATH_read_source_record: takes real and imaginary parts for every format and
// completes the header before writing. The imaginary array must be given for a real record as
// well, though its values are not written.
int TML_MATH_save_result_record(const char* output_file, TML_plova_header_s* header, int index, int count,
                                float* abscissa, float* real_parts, float* imaginary_parts, int spacing,
                                int data_format, int output_type, bool load_flag) {
    if (!output_file || !header) return TML_ERR_NullValue;
    // Missing values are what the store would refuse the write for.
    if (!abscissa || !real_parts || !imaginary_parts || count < 1) return TML_PLOVA_NoValues;
    return tml::Guarded({kTmlMathSingleSource, __LINE__}, [&]() -> int {
        // Pairs are packed; a real record is written from its real parts.
        const bool pairs = data_format == 1 || data_format == 2;
        // Two floats per point are reserved for pairs and none for a real record, whose real parts
        // go to the writer directly.
        Floats packed(pairs ? static_cast<std::size_t>(count) * 2 : 0);
        for (int i = 0; pairs && i < count; ++i) {
            const float re = real_parts[i], im = imaginary_parts[i];
            if (data_format == 2) {
                // Format 2 goes back to magnitude and phase here: (3, 4) is stored with magnitude
                // 5.
                packed[2 * i] = TML_MATH_ask_complex_value_part(1, 2, re, im);
                packed[2 * i + 1] = TML_MATH_ask_complex_value_part(1, 3, re, im);
            } else {
                packed[2 * i] = re;
                packed[2 * i + 1] = im;
            }
        }
        // The operation may have changed the number of points, so the header is brought in line
        // with the arrays.
        header->point_count = count;
        header->abscissa_start = abscissa[0];
        // For uneven spacing this field holds the last abscissa instead of a step: abscissas 1, 2,
        // 5 give start 1 and increment 5. With even spacing the caller must already have put the
        // step in the header.
        if (spacing != tml::store_codes::kSpacingEven) header->abscissa_increment = abscissa[count - 1];
        return TML_MATH_write_result_record(output_file, header, index, count, abscissa,
                                            pairs ? packed.get() : real_parts, spacing, data_format, output_type,
                                            load_flag);
    });
}

// Expects values in the stored layout of data_format, with pairs interleaved. The index is used
// only for Overwrite; an added record gets its number from the file.
int TML_MATH_write_result_record(const char* output_file, TML_plova_header_s* header, int index, int count,
                                 float* abscissa, float* values, int spacing, int data_format, int output_type,
                                 bool load_flag) {
    if (!output_file || !header) return TML_ERR_NullValue;
    return tml::Guarded({kTmlMathSingleSource, __LINE__}, [&]() -> int {
        const int handle = TML_AFU_ask_file_handle(output_file);
        int status = 0;
        if (output_type == PA_AFU_MATH_OPERATION_output_type_Overwrite) {
            status = TML_AFU_SaveRecord(output_file, index, handle, 1, header, abscissa, values, count, spacing,
                                        data_format, load_flag);
        } else {
            // Never an AFU store under the name of another file type.
            if (*output_file && CFI_get_file_type(output_file) != CFI_TYPE_AFU) return TML_PLOVA_NotAfuFile;
            // The file must exist before its highest record index can be asked for, so a missing
            // one is created empty first.
            if (CFI_ask_file_exist(output_file) != 0) {
                if ((status = TML_AFU_CreateEmptyAfu(output_file))) return status;
            }
            int highest = 0;
            if ((status = TML_AFU_GetHighestIndexOfAllRecords(output_file, handle, &highest))) return status;
            // Guards the addition below against overflow; at INT_MAX the header keeps the index it
            // came with.
            if (highest < INT_MAX) {
                // The number is kept in two places in the header, and both must agree. With a
                // highest index of 7, both become 8.
                header->record_index = highest + 1;
                header->legacy.integer_words[TML_LEGACY_WORD_RECORD_INDEX] = highest + 1;
            }
            status = TML_AFU_AddRecord(output_file, handle, 1, header, abscissa, values, count, spacing, data_format,
                                       load_flag);
        }
        // Follow-up work happens only for a record that was written, so a failed write leaves no
        // name in the registry. The registered name is there for the next result written without
        // the load flag to be checked against.
        if (status == 0) {
            if (load_flag)
                TML_AFU_load_file(output_file);
            else
                MathOperRecNameUtils::AddRecordName(output_file, header->text_slots[TML_PLOVA_SLOT_RECORD_NAME]);
        }
        return status;
    });
}
