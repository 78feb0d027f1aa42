// Names of imported records: made from a text, from a running number or from
// the identification of the record, and made valid and new in the AFU file
// by the store.
#include <cstdio>
#include <string>

#include "kestra/cfi.h"
#include "kestra/memory.h"
#include "kestra/ustring.h"
#include "plova/plova.h"
#include "tml_afu_manager_exchange_internal.h"
#include "tmlutil/tml_afu_header.h"
#include "tmlutil/tmlutil_external_utils.h"

namespace {

using Velk::Memory::ScopedSMArray;

// The text without blanks, "record" when nothing is left.
std::string without_blanks(const char* text) {
    ScopedSMArray<char> stripped(TMLUTIL_strip_spaces(text ? text : ""));
    std::string s = stripped.get() ? stripped.get() : "";
    return s.empty() ? std::string("record") : s;
}

// A text field as a string, read no further than the field.
template <std::size_t N>
std::string field_text(const char (&field)[N]) {
    std::size_t n = 0;
    while (n < N && field[n]) ++n;
    return std::string(field, n);
}

// "n_(reference label,response label)" of the header, n one above the
// highest index, behind "prefix_" when a prefix is given.
std::string id_name(int highest, const TML_plova_header_s& header, const char* prefix) {
    const long long n = static_cast<long long>(highest) + 1;
    char* response = nullptr;
    char* reference = nullptr;
    const std::string response_text = field_text(header.text_slots[TML_PLOVA_SLOT_RESPONSE_DIRECTION]);
    const std::string reference_text = field_text(header.text_slots[TML_PLOVA_SLOT_REFERENCE_DIRECTION]);
    TML_AFU_MANAGER_ask_id_label(header.response_id, response_text.c_str(), &response);
    TML_AFU_MANAGER_ask_id_label(header.reference_id, reference_text.c_str(), &reference);
    ScopedSMArray<char> owned_response(response), owned_reference(reference);

    std::string body = std::to_string(n) + "_(" + (reference ? reference : "") + "," + (response ? response : "") + ")";
    if (prefix && *prefix) body = std::string(prefix) + "_" + body;
    return body;
}

}  // namespace

int TML_AFU_MANAGER_ask_valid_record_name(const char* afu_file, int handle, const char* name, char** out) {
    if (!out) return TML_PLOVA_NoFileName;
    *out = nullptr;
    const std::string s = without_blanks(name);
    if (afu_file && *afu_file && CFI_ask_file_exist(afu_file) != 0) {
        // No file yet (the first record creates it): every name is new, so
        // the name only has to follow the store's rules.
        Velk::UString u(s.c_str());
        TML_AFU_format_record_name(&u);
        std::string formatted = u.str();
        if (formatted.size() > TML_PLOVA_RECORD_NAME_CHARS) formatted.resize(TML_PLOVA_RECORD_NAME_CHARS);
        *out = SM_string_copy(formatted.c_str());
        return 0;
    }
    char* valid = nullptr;
    const int status = TML_AFU_AskValidRecordName(afu_file, handle, s.c_str(), &valid, nullptr);
    if (status != 0 || !valid) {
        SM_free(valid);
        return status != 0 ? status : TML_PLOVA_InvalidRecordName;
    }
    *out = valid;
    return 0;
}

int TML_AFU_MANAGER_ask_numbered_record_name(const char*, int, int index, const char* text, char** out) {
    if (!out) return TML_PLOVA_NoFileName;
    const std::string s = without_blanks(text);
    if (TML_AFU_IsValidRecordName(Velk::UString(s.c_str())) != 0) {
        *out = SM_string_copy(("record_" + std::to_string(static_cast<long long>(index) + 1)).c_str());
    } else {
        *out = SM_string_copy(s.c_str());
    }
    return 0;
}

void TML_AFU_MANAGER_ask_id_label(int id, const char* text, char** out) {
    if (!out || !text || !*text) return;
    *out = id >= 1 ? SM_string_copy((std::to_string(id) + text).c_str()) : SM_string_copy(text);
}

int TML_AFU_MANAGER_ask_kolbar_record_name(const char* afu_file, int handle, int index, const char* text,
                                           char** out) {
    ScopedSMArray<char> copy(SM_string_copy(text ? text : ""));
    return TML_AFU_MANAGER_ask_numbered_record_name(afu_file, handle, index, copy.get(), out);
}

int TML_AFU_MANAGER_ask_id_record_name(const char* afu_file, int handle, const TML_plova_header_s* header,
                                       const char* prefix, char** out) {
    if (!out || !header) return TML_PLOVA_NoFileName;
    *out = nullptr;
    int highest = 0;
    if (TML_AFU_GetHighestIndexOfAllRecords(afu_file, handle, &highest) != 0) highest = 0;
    return TML_AFU_MANAGER_ask_valid_record_name(afu_file, handle, id_name(highest, *header, prefix).c_str(), out);
}

char* TML_AFU_MANAGER_choose_import_name(TML_AFU_file_names_s* names, const char* wanted, void* user) {
    const auto* spec = static_cast<const TML_AFU_MANAGER_import_name_s*>(user);
    std::string text = spec && spec->text ? spec->text : (wanted ? wanted : "");
    if (spec && spec->header) {
        int highest = 0;
        if (TML_AFU_FileNamesHighestIndex(names, &highest) != 0) return nullptr;
        text = id_name(highest, *spec->header, spec->text);
    }
    char* valid = nullptr;
    if (TML_AFU_FileNamesValidName(names, without_blanks(text.c_str()).c_str(), &valid) != 0) {
        SM_free(valid);
        return nullptr;
    }
    return valid;
}
