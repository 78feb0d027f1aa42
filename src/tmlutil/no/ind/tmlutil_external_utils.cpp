// File-name, directory and name-text utilities.
#include "tmlutil/tmlutil_external_utils.h"

#include <cstring>
#include <exception>
#include <string>

#include "kestra/cfi.h"
#include "kestra/error.h"
#include "kestra/l10n.h"
#include "kestra/str.h"
#include "kestra/system.h"
#include "kestra/ustring.h"
#include "marlo/marlo.h"
#include "tmlutil/tml_error_codes.h"
#include "tml_guarded.h"

namespace {

constexpr const char* kSource = "src/tmlutil/no/ind/tmlutil_external_utils";

bool is_empty(const char* s) { return s == nullptr || *s == '\0'; }

// Frees the caller's string and gives it a new copy of `text`.
void replace_string(char** target, const char* text) {
    char* fresh = SM_string_copy(text);
    SM_free(*target);
    *target = fresh;
}

// Makes sure the listing window can show text before a note is printed.
void ensure_listing_window() {
    if (!LISTUI_ask_ux_lwin_open() || BASE_LISTWIN_is_listdev_closed()) BASE_LISTWIN_open_device();
}

}  // namespace

extern "C" {

int TMLUTIL_IsWritableDirectory(const char* directory) {
    if (is_empty(directory)) return KESTRA_ERR_NO_DIRECTORY;
    return CFI_ask_directory_writeable(directory) ? 0 : KESTRA_ERR_NOT_WRITABLE;
}

int TMLUTIL_IsWritableFile(const char* file) {
    if (is_empty(file)) return KESTRA_ERR_NO_FILE_NAME;
    if (CFI_ask_file_exist(file) == 0) {
        int status = 0;
        return CFI_is_access_permitted(file, 2, &status) ? 0 : KESTRA_ERR_NOT_WRITABLE;
    }
    char* directory = nullptr;
    int status = CFI_ask_directory(file, 0, &directory);
    if (status != 0) {
        SM_free(directory);
        return status;
    }
    Velk::Memory::ScopedSMArray<char> owned(directory);
    if (!is_empty(directory)) return TMLUTIL_IsWritableDirectory(directory) == 0 ? 0 : KESTRA_ERR_NOT_WRITABLE;

    char* default_dir = nullptr;
    status = CFI_get_default_directory(1, &default_dir);
    Velk::Memory::ScopedSMArray<char> owned_default(default_dir);
    if (status != 0) return status;
    if (is_empty(default_dir)) return KESTRA_ERR_NO_DIR_TO_CHECK;
    return CFI_ask_directory_writeable(default_dir) ? 0 : KESTRA_ERR_NOT_WRITABLE;
}

int TMLUTIL_ValidateAndCreateDirectory(const char* directory) {
    int exists = CFI_ask_directory_exist(directory);
    if (exists == 1) return CFI_create_directory(directory);
    if (exists == 0) return TMLUTIL_IsWritableDirectory(directory);
    return exists;
}

void TMLUTIL_add_file_extension(int file_type, char** file_name, bool truncate) {
    if (!file_name || is_empty(*file_name)) return;
    Velk::Memory::ScopedSMArray<char> name(SM_string_copy(*file_name));
    if (truncate) {
        int count = STR_count_characters(name.get());
        int limit = CFI_get_file_type(name.get()) == file_type ? 133 : 129;
        if (count > limit) {
            ensure_listing_window();
            using Velk::System::L10N::Localize;
            listUIprintf("%s", Localize(kSource, "Msg1", "The file name has been truncated.\n", "Add File Extension"));
            listUIprintf("%s", Localize(kSource, "Msg2",
                                        "To be displayed fully on UI, the length of file name with directory must "
                                        "be <= 133.\n",
                                        "Add File Extension"));
            STR_terminate_chars(name.get(), 129);
        }
    }
    char* result = nullptr;
    if (CFI_add_extension(name.get(), file_type, &result) != 0 || !result) {
        SM_free(result);
        result = SM_string_copy(name.get());
    }
    SM_free(*file_name);
    *file_name = result;
}

int TMLUTIL_ask_full_file_name(int file_type, char** file_name) {
    if (!file_name || is_empty(*file_name)) return TML_ERR_NullValue;
    return tml::Guarded({kSource, __LINE__}, [&]() -> int {
        if (std::strchr(*file_name, '/')) return TML_ERR_InvalidCsvFileName;
        char* full = nullptr;
        int status = CFI_add_extension(*file_name, file_type, &full);
        Velk::Memory::ScopedSMArray<char> owned_full(full);
        if (status != 0) return status;

        char* directory = nullptr;
        char* base = nullptr;
        status = CFI_split_filespec(full, file_type, &directory, &base);
        Velk::Memory::ScopedSMArray<char> owned_dir(directory), owned_base(base);
        if (status != 0) return status;

        if (is_empty(directory)) {
            char* merged = nullptr;
            status = CFI_merge_filespec(ENV_translate_variable("VRII_TMP_DIR"), base, file_type, &merged);
            owned_full.reset(merged);
            if (status != 0) return status;
        }
        replace_string(file_name, owned_full.get());
        return 0;
    });
}

char* TMLUTIL_ask_former_trunc_str(const char* text) {
    if (is_empty(text)) return nullptr;
    Velk::UString u(text);
    std::size_t n = u.length();
    while (n > 0 && u.at(n - 1) < 0x80 && TEXT_isdigit(static_cast<int>(u.at(n - 1)))) --n;
    return u.substr(0, n).to_locale();
}

char* TMLUTIL_ask_latter_trunc_str(const char* text, const char* prefix) {
    if (!text || !prefix) return nullptr;
    Velk::UString t(text), p(prefix);
    if (t.length() <= p.length()) return nullptr;
    if (!t.starts_with(p)) return nullptr;
    return t.substr(p.length()).to_locale();
}

char* TMLUTIL_strip_spaces(const char* text) {
    if (!text) return nullptr;
    std::string out;
    for (const char* c = text; *c; ++c)
        if (*c != ' ') out.push_back(*c);
    return SM_string_copy(out.c_str());
}

}  // extern "C"

namespace Velk::TmlUtil {

void FileHandler::AskAllFilesOfDirectoryByType(const char* directory, const char* type_filter, StringVector& files) {
    files.clear();
    if (is_empty(directory) || is_empty(type_filter)) return;
    if (CFI_ask_directory_exist(directory) != 0) return;
    int handle = 0;
    if (CFI_open_directory(directory, 0x4800, type_filter, &handle) != 0) return;
    for (;;) {
        CFI_file_header_t* header = nullptr;
        if (CFI_read_next_directory_entry(handle, nullptr, &header) != 0) break;
        char* full = nullptr;
        if (CFI_read_fullspec(header, &full) == 0 && header->file_type != CFI_TYPE_DIRECTORY)
            files.emplace_back(full);
        CFI_free_file_header(header);
        SM_free(full);
    }
    CFI_close_file(handle, 0);
}

int FileHandler::CompareFileNames(const char* a, const char* b) { return STR_compare_i(a, b); }

bool FileHandler::IsFileNameCaseSensitive() { return false; }

}  // namespace Velk::TmlUtil
