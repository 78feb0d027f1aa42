// Record names: the names of a file, unique names, the allowed characters,
// name validity and the names of math results.
#include <cctype>
#include <climits>
#include <string>

#include "kestra/memory.h"
#include "kestra/str.h"
#include "plova/plova.h"
#include "tml_afu_record_internal.h"
#include "tmlutil/tml_afu_header.h"
#include "tmlutil/tml_afu_store.h"
#include "tmlutil/tmlutil_external_utils.h"
#include "tml_clamped_number.h"

namespace {

bool is_name_character(char32_t c) {
    if (c < 0x80 && TEXT_isalnum(static_cast<int>(c))) return true;
    switch (c) {
        case '+': case '_': case '-': case '(': case ')': case '[': case ']': case ',': case '.': case ':':
            return true;
        default: return false;
    }
}

}  // namespace

int TML_AFU_ask_record_names(const char* afu_file, int handle, TML_AFU_name_list& names) {
    names.clear();
    int count = 0;
    int* indexes = nullptr;
    int status = TML_AFU_get_record_indexes(afu_file, handle, &count, &indexes, nullptr);
    Velk::Memory::ScopedSMArray<int> owned(indexes);
    for (int i = 0; status == 0 && i < count; ++i) {
        char* name = nullptr;
        status = TML_AFU_get_record_name_from_file(afu_file, handle, indexes[i], &name);
        Velk::Memory::ScopedSMArray<char> owned_name(name);
        if (status == 0) names.emplace_back(name ? name : "");
    }
    return status;
}

namespace {

// The unique-name rule over the names of a file, asked through `taken`
// (whether a name is in the file) and `largest` (the largest number that
// follows a stem, as TML_AFU_FileNamesLargestNumber gives it); each gives
// false when it could not answer, and so does the rule.
template <class Taken, class Largest>
bool unique_name(const char* name, bool append, Taken&& taken, Largest&& largest, char** result, bool* changed) {
    Velk::Memory::ScopedSMArray<char> stripped_owned(TMLUTIL_strip_spaces(name));
    std::string stripped = stripped_owned ? stripped_owned.get() : "";
    if (stripped.empty()) {
        stripped = "record";
        *changed = true;
    } else {
        *changed = stripped != (name ? name : "");
    }
    if (!append) {
        *result = SM_string_copy(stripped.c_str());
        return true;
    }
    // A stored name holds at most 80 characters: cut before anything else, so
    // that the cut cannot make the name equal to a taken one.
    if (STR_count_characters(stripped.c_str()) > TML_PLOVA_RECORD_NAME_CHARS) {
        Velk::Memory::ScopedSMArray<char> cut(SM_string_copy(stripped.c_str()));
        STR_terminate_chars(cut.get(), TML_PLOVA_RECORD_NAME_CHARS);
        stripped = cut.get();
        *changed = true;
    }
    bool is_taken = false;
    if (!taken(stripped, &is_taken)) return false;
    if (!is_taken) {
        *result = SM_string_copy(stripped.c_str());
        return true;
    }
    Velk::Memory::ScopedSMArray<char> stem_owned(TMLUTIL_ask_former_trunc_str(stripped.c_str()));
    std::string stem = stem_owned ? stem_owned.get() : "";
    // The stem and the number must fit the 80 characters together: a stem
    // too long for the number is cut and the numbers are counted again for
    // the shorter stem (a name cut after numbering would not be unique).
    for (;;) {
        int most = 0;
        if (!largest(stem, &most)) return false;
        const std::string digits = std::to_string(most < INT_MAX ? most + 1 : most);
        const int room = TML_PLOVA_RECORD_NAME_CHARS - static_cast<int>(digits.size());
        if (STR_count_characters(stem.c_str()) > room) {
            Velk::Memory::ScopedSMArray<char> cut(SM_string_copy(stem.c_str()));
            STR_terminate_chars(cut.get(), room);
            stem = cut.get();
            continue;
        }
        *result = SM_string_copy((stem + digits).c_str());
        *changed = true;
        return true;
    }
}

}  // namespace

bool TML_AFU_ask_unique_record_name(const TML_AFU_name_list& names, const char* name, bool append, char** result) {
    if (!result) return false;
    auto taken = [&](const std::string& s, bool* is_taken) {
        *is_taken = false;
        for (const auto& other : names)
            if (other == s.c_str()) *is_taken = true;
        return true;
    };
    // Every name that contains the stem and starts with it counts by what
    // atoi reads of its rest.
    auto largest = [&](const std::string& stem, int* most) {
        *most = 0;
        for (const auto& other : names) {
            if (other.find(stem.c_str()) == Velk::Memory::SMString::npos) continue;
            Velk::Memory::ScopedSMArray<char> rest(TMLUTIL_ask_latter_trunc_str(other.c_str(), stem.c_str()));
            if (!rest) continue;
            int number = tml::ClampedAtoi(rest.get());
            if (number > *most) *most = number;
        }
        return true;
    };
    bool changed = false;
    unique_name(name, append, taken, largest, result, &changed);
    return changed;
}

char* TML_AFU_choose_unique_record_name(TML_AFU_file_names_s* names, const char* wanted, void*) {
    auto taken = [&](const std::string& s, bool* is_taken) {
        return TML_AFU_FileNamesHave(names, s.c_str(), is_taken) == 0;
    };
    auto largest = [&](const std::string& stem, int* most) {
        return TML_AFU_FileNamesLargestNumber(names, stem.c_str(), most) == 0;
    };
    char* result = nullptr;
    bool changed = false;
    if (!unique_name(wanted, true, taken, largest, &result, &changed)) {
        SM_free(result);
        return nullptr;
    }
    return result;
}

bool TML_AFU_format_record_name(Velk::UString* name) {
    if (!name) return false;
    std::string out;
    bool changed = false;
    for (std::size_t i = 0, n = name->length(); i < n; ++i) {
        char32_t c = name->at(i);
        if (is_name_character(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('_');
            changed = true;
        }
    }
    if (changed) *name = Velk::UString(out);
    return changed;
}

int TML_AFU_record_name_is_valid(const Velk::UString& name) { return TML_AFU_IsValidRecordName(name); }

int TML_AFU_record_name_is_valid(const char* name) {
    if (!name) return TML_PLOVA_NoFileName;
    return TML_AFU_IsValidRecordName(Velk::UString(name));
}

std::pair<Velk::Memory::ScopedSMArray<char>, Velk::Memory::ScopedSMArray<char>>
TML_AFU_get_result_file_record_names(const char* source_file, int index, const char* result_name,
                                     const char* output_file, PA_AFU_MATH_OPERATION_output_type output_type) {
    using Text = Velk::Memory::ScopedSMArray<char>;
    // A result in another file goes to that file, under the result name
    // when one is given; every other result stays in the source file.
    const bool other_file = output_type == PA_AFU_MATH_OPERATION_output_type_OtherFile;
    Text file(SM_string_copy(other_file ? output_file : source_file));
    Text record;
    if (other_file && result_name && *result_name) {
        record.reset(SM_string_copy(result_name));
    } else {
        char* name = nullptr;
        if (TML_AFU_AskRecordName(source_file, -1, index, &name) == 0) record.reset(name);
        else SM_free(name);
    }
    return {std::move(file), std::move(record)};
}
