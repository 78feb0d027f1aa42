#include "kestra/cfi.h"

#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kestra/error.h"
#include "kestra/memory.h"
#include "kestra/replacement.h"
#include "kestra/ustring.h"
#include "state.h"

namespace fs = std::filesystem;

namespace {

struct TypeExt {
    int type;
    const char* ext;
};
constexpr TypeExt kTypes[] = {
    {CFI_TYPE_PUNCH, ".pch"}, {CFI_TYPE_CSV, ".csv"}, {CFI_TYPE_AFU, ".afu"}, {CFI_TYPE_UNV, ".unv"},
    {CFI_TYPE_UFF, ".uff"},   {CFI_TYPE_RPC, ".rsp"}, {CFI_TYPE_DAC, ".dac"}, {CFI_TYPE_MAT, ".mat"},
    {CFI_TYPE_SOLVER_RESULTS, ".frd"},
};

bool ends_with_i(const std::string& s, const char* suffix) {
    std::size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char a = s[s.size() - n + i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != suffix[i]) return false;
    }
    return true;
}

// Bytes read from a file ahead of the lines handed out: [begin, end) of
// `data` are read from the stream and not handed out yet.
struct LineBuffer {
    static constexpr std::size_t kBlock = std::size_t{1} << 18;
    std::mutex mutex;
    std::unique_ptr<char[]> data;
    std::size_t capacity = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool at_end = false;  // the stream has nothing more
    std::atomic<bool> used{false};  // lines were read: the stream may stand ahead of them
};

struct OpenFile {
    FILE* stream = nullptr;
    bool replacing = false;  // written beside the target, put in place on close
    Velk::System::FileReplacement replacement;
    std::unique_ptr<LineBuffer> lines = std::make_unique<LineBuffer>();
};

struct DirListing {
    std::vector<std::pair<std::string, bool>> entries;  // name, is directory
    std::string directory;
    std::size_t next = 0;
};

struct Handles {
    std::map<int, OpenFile> files;
    std::map<int, DirListing> dirs;
    int next = 1;
};

Handles& handles() {
    static auto* h = new Handles;
    return *h;
}

char* copy(const std::string& s) { return SM_string_copy(s.c_str()); }

OpenFile* find_file(int handle) {
    std::lock_guard lock(kestra::detail::state().mutex);
    auto it = handles().files.find(handle);
    return it == handles().files.end() ? nullptr : &it->second;
}

// Reads more of the stream into the buffer: what is not handed out yet moves
// to the front, and a buffer full of one unfinished line doubles. 0 or
// KESTRA_ERR_READ_FAILED; at the end of the stream `at_end` is set.
int fill(FILE* f, LineBuffer& b) {
    const std::size_t kept = b.end - b.begin;
    if (b.capacity == 0) {
        b.data.reset(new char[LineBuffer::kBlock]);
        b.capacity = LineBuffer::kBlock;
        b.used.store(true, std::memory_order_relaxed);
    } else if (kept == b.capacity) {
        std::unique_ptr<char[]> bigger(new char[2 * b.capacity]);
        std::memcpy(bigger.get(), b.data.get() + b.begin, kept);
        b.data = std::move(bigger);
        b.capacity *= 2;
    } else if (b.begin > 0) {
        std::memmove(b.data.get(), b.data.get() + b.begin, kept);
    }
    b.begin = 0;
    b.end = kept;
    const std::size_t n = std::fread(b.data.get() + b.end, 1, b.capacity - b.end, f);
    b.end += n;
    if (b.end < b.capacity) {  // a short read: the end of the stream, or an error
        if (std::ferror(f)) return KESTRA_ERR_READ_FAILED;
        b.at_end = true;
    }
    return 0;
}

// The first line end in [from, to): its position, or `to` when there is none.
const char* find_line_end(const char* from, const char* to) {
    const auto* lf = static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(to - from)));
    const char* stop = lf ? lf : to;
    const auto* cr = static_cast<const char*>(std::memchr(from, '\r', static_cast<std::size_t>(stop - from)));
    return cr ? cr : stop;
}

// A line handed out: [from, to) up to a NUL byte it may hold, as a new
// string.
char* copy_line(const char* from, const char* to) {
    const std::size_t n = ::strnlen(from, static_cast<std::size_t>(to - from));
    char* p = static_cast<char*>(SM_alloc(n + 1));
    std::memcpy(p, from, n);
    p[n] = '\0';
    return p;
}

// The buffered bytes that a file handle's stream has read ahead of its
// lines go back to the stream, so that whoever reads the stream itself goes
// on where the lines stopped.
void give_back(OpenFile& file) {
    LineBuffer& b = *file.lines;
    if (!b.used.load(std::memory_order_relaxed)) return;  // byte files never buffer lines
    std::lock_guard lock(b.mutex);
    if (b.end > b.begin) {
        std::fseek(file.stream, -static_cast<long>(b.end - b.begin), SEEK_CUR);
        std::clearerr(file.stream);
    }
    b.begin = b.end = 0;
    b.at_end = false;
}

}  // namespace

extern "C" {

int CFI_get_file_type(const char* name) {
    if (!name) return CFI_TYPE_UNKNOWN;
    std::string s(name);
    for (const auto& t : kTypes)
        if (ends_with_i(s, t.ext)) return t.type;
    return CFI_TYPE_UNKNOWN;
}

const char* CFI_ask_type_extension(int file_type) {
    for (const auto& t : kTypes)
        if (t.type == file_type) return t.ext;
    return nullptr;
}

int CFI_ask_file_exist(const char* name) {
    if (!name || !*name) return 1;
    struct stat st;
    if (::stat(name, &st) != 0) return 1;
    return S_ISDIR(st.st_mode) ? 1 : 0;
}

int CFI_ask_directory_exist(const char* directory) {
    if (!directory || !*directory) return KESTRA_ERR_NO_DIRECTORY;
    struct stat st;
    if (::stat(directory, &st) != 0) return errno == ENOENT || errno == ENOTDIR ? 1 : KESTRA_ERR_READ_FAILED;
    return S_ISDIR(st.st_mode) ? 0 : 1;
}

bool CFI_is_directory(const char* name) { return name && CFI_ask_directory_exist(name) == 0; }

bool CFI_ask_directory_writeable(const char* directory) {
    if (!directory || !*directory) return false;
    return CFI_is_directory(directory) && ::access(directory, W_OK | X_OK) == 0;
}

bool CFI_is_access_permitted(const char* file, int mode, int* status) {
    if (status) *status = 0;
    if (!file || !*file) {
        if (status) *status = KESTRA_ERR_NO_FILE_NAME;
        return false;
    }
    int how = mode == 2 ? W_OK : R_OK;
    return ::access(file, how) == 0;
}

int CFI_create_directory(const char* directory) {
    if (!directory || !*directory) return KESTRA_ERR_NO_DIRECTORY;
    std::error_code ec;
    fs::create_directories(directory, ec);
    return ec ? KESTRA_ERR_CREATE_DIR_FAILED : 0;
}

int CFI_ask_directory(const char* file, int, char** directory) {
    if (!directory) return KESTRA_ERR_BAD_ARGUMENT;
    *directory = nullptr;
    if (!file || !*file) return KESTRA_ERR_NO_FILE_NAME;
    std::string s(file);
    std::size_t p = s.find_last_of('/');
    *directory = copy(p == std::string::npos ? std::string() : (p == 0 ? std::string("/") : s.substr(0, p)));
    return 0;
}

int CFI_get_default_directory(int, char** directory) {
    if (!directory) return KESTRA_ERR_BAD_ARGUMENT;
    {
        auto& st = kestra::detail::state();
        std::lock_guard lock(st.mutex);
        if (st.default_directory) {
            *directory = copy(*st.default_directory);
            return 0;
        }
    }
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (ec) {
        *directory = nullptr;
        return KESTRA_ERR_READ_FAILED;
    }
    *directory = copy(cwd.string());
    return 0;
}

int CFI_add_extension(const char* name, int file_type, char** result) {
    if (!result) return KESTRA_ERR_BAD_ARGUMENT;
    *result = nullptr;
    if (!name || !*name) return KESTRA_ERR_NO_FILE_NAME;
    const char* ext = CFI_ask_type_extension(file_type);
    if (!ext) return KESTRA_ERR_BAD_ARGUMENT;
    std::string s(name);
    if (!ends_with_i(s, ext)) s += ext;
    *result = copy(s);
    return 0;
}

int CFI_split_filespec(const char* spec, int, char** directory, char** base) {
    if (directory) *directory = nullptr;
    if (base) *base = nullptr;
    if (!spec || !*spec) return KESTRA_ERR_NO_FILE_NAME;
    std::string s(spec);
    std::size_t p = s.find_last_of('/');
    std::string dir = p == std::string::npos ? std::string() : (p == 0 ? std::string("/") : s.substr(0, p));
    std::string b = p == std::string::npos ? s : s.substr(p + 1);
    if (directory) *directory = copy(dir);
    if (base) *base = copy(b);
    return 0;
}

int CFI_merge_filespec(const char* directory, const char* base, int file_type, char** result) {
    if (!result) return KESTRA_ERR_BAD_ARGUMENT;
    *result = nullptr;
    if (!directory || !*directory) return KESTRA_ERR_NO_DIRECTORY;
    if (!base || !*base) return KESTRA_ERR_NO_FILE_NAME;
    std::string s(directory);
    if (s.back() != '/') s += '/';
    s += base;
    const char* ext = CFI_ask_type_extension(file_type);
    if (ext && !ends_with_i(s, ext)) s += ext;
    *result = copy(s);
    return 0;
}

bool CFI_validate_wildcard_specification(const char* spec) {
    return spec && *spec && std::strchr(spec, '/') == nullptr;
}

int CFI_open_directory(const char* directory, int, const char* filter, int* handle) {
    if (!handle) return KESTRA_ERR_BAD_ARGUMENT;
    *handle = 0;
    if (CFI_ask_directory_exist(directory) != 0) return KESTRA_ERR_FILE_NOT_FOUND;
    DirListing listing;
    listing.directory = directory;
    std::error_code ec;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (filter && *filter && ::fnmatch(filter, name.c_str(), 0) != 0) continue;
        std::error_code e2;
        listing.entries.emplace_back(name, it->is_directory(e2));
    }
    if (ec) return KESTRA_ERR_READ_FAILED;
    std::sort(listing.entries.begin(), listing.entries.end());
    std::lock_guard lock(kestra::detail::state().mutex);
    int h = handles().next++;
    handles().dirs[h] = std::move(listing);
    *handle = h;
    return 0;
}

int CFI_read_next_directory_entry(int handle, void*, CFI_file_header_t** header) {
    if (!header) return KESTRA_ERR_BAD_ARGUMENT;
    *header = nullptr;
    std::lock_guard lock(kestra::detail::state().mutex);
    auto it = handles().dirs.find(handle);
    if (it == handles().dirs.end()) return KESTRA_ERR_BAD_HANDLE;
    DirListing& l = it->second;
    if (l.next >= l.entries.size()) return KESTRA_ERR_END_OF_FILE;
    auto& [name, is_dir] = l.entries[l.next++];
    auto* h = static_cast<CFI_file_header_t*>(SM_alloc(sizeof(CFI_file_header_t)));
    h->name = copy(name);
    h->directory = copy(l.directory);
    h->file_type = is_dir ? CFI_TYPE_DIRECTORY : CFI_get_file_type(name.c_str());
    *header = h;
    return 0;
}

int CFI_read_fullspec(const CFI_file_header_t* header, char** full) {
    if (!full) return KESTRA_ERR_BAD_ARGUMENT;
    *full = nullptr;
    if (!header || !header->name) return KESTRA_ERR_BAD_ARGUMENT;
    std::string d = header->directory ? header->directory : "";
    if (!d.empty() && d.back() != '/') d += '/';
    *full = copy(d + header->name);
    return 0;
}

void CFI_free_file_header(CFI_file_header_t* header) {
    if (!header) return;
    SM_free(header->name);
    SM_free(header->directory);
    SM_free(header);
}

int CFI_open_file(const char* name, int access, int, int, int* handle) {
    if (!handle) return KESTRA_ERR_BAD_ARGUMENT;
    *handle = 0;
    if (!name || !*name) return KESTRA_ERR_NO_FILE_NAME;
    const char* mode = nullptr;
    switch (access) {
        case CFI_ACCESS_READ: mode = "rb"; break;
        case CFI_ACCESS_WRITE: mode = "wb"; break;
        case CFI_ACCESS_REWRITE: mode = "w+b"; break;
        case CFI_ACCESS_APPEND: mode = "ab"; break;
        default: return KESTRA_ERR_BAD_ARGUMENT;
    }
    if (access == CFI_ACCESS_REWRITE && CFI_ask_file_exist(name) != 0) return KESTRA_ERR_FILE_NOT_FOUND;
    // A file written anew replaces the old one only when it is complete.
    const bool replacing = access == CFI_ACCESS_WRITE || access == CFI_ACCESS_REWRITE;
    Velk::System::FileReplacement replacement;
    FILE* f = replacing ? Velk::System::KESTRA_open_replacement(name, mode, &replacement) : std::fopen(name, mode);
    if (access == CFI_ACCESS_READ) {
        // A file to read must exist and be no folder: told by the open and
        // the open stream (one look-up of the name instead of two).
        struct stat st;
        if (f && (::fstat(::fileno(f), &st) != 0 || S_ISDIR(st.st_mode))) {
            std::fclose(f);
            return KESTRA_ERR_FILE_NOT_FOUND;
        }
        if (!f) return CFI_ask_file_exist(name) != 0 ? KESTRA_ERR_FILE_NOT_FOUND : KESTRA_ERR_OPEN_FAILED;
    }
    if (!f) return KESTRA_ERR_OPEN_FAILED;
    std::lock_guard lock(kestra::detail::state().mutex);
    int h = handles().next++;
    handles().files[h] = OpenFile{f, replacing, std::move(replacement)};
    *handle = h;
    return 0;
}

int CFI_close_file(int handle, int) {
    std::lock_guard lock(kestra::detail::state().mutex);
    auto& hs = handles();
    if (auto it = hs.files.find(handle); it != hs.files.end()) {
        OpenFile file = std::move(it->second);
        hs.files.erase(it);
        if (file.replacing) return Velk::System::KESTRA_commit_replacement(file.stream, &file.replacement);
        bool bad = std::ferror(file.stream) != 0;
        if (std::fclose(file.stream) != 0 || bad) return KESTRA_ERR_CLOSE_FAILED;
        return 0;
    }
    if (hs.dirs.erase(handle)) return 0;
    return KESTRA_ERR_BAD_HANDLE;
}

int CFI_abandon_file(int handle) {
    std::lock_guard lock(kestra::detail::state().mutex);
    auto& hs = handles();
    auto it = hs.files.find(handle);
    if (it == hs.files.end()) return KESTRA_ERR_BAD_HANDLE;
    OpenFile file = std::move(it->second);
    hs.files.erase(it);
    if (file.replacing) Velk::System::KESTRA_abandon_replacement(file.stream, &file.replacement);
    else std::fclose(file.stream);
    return 0;
}

FILE* CFI_ask_stream(int handle) {
    OpenFile* file = find_file(handle);
    if (!file) return nullptr;
    give_back(*file);
    return file->stream;
}

int CFI_read_line_(int handle, char** line) {
    if (!line) return KESTRA_ERR_BAD_ARGUMENT;
    *line = nullptr;
    OpenFile* file = find_file(handle);
    if (!file) return KESTRA_ERR_BAD_HANDLE;
    LineBuffer& b = *file->lines;
    std::lock_guard lock(b.mutex);
    // CR LF, LF and a lone CR each end a line (files from other systems end
    // their lines in any of the three).
    std::size_t scanned = 0;  // bytes after `begin` known to hold no line end
    for (;;) {
        const char* from = b.data.get() + b.begin;
        const char* to = b.data.get() + b.end;
        const char* stop = b.capacity ? find_line_end(from + scanned, to) : to;
        // A CR as the last byte read may be the first half of a CR LF.
        if (stop < to && !(*stop == '\r' && stop + 1 == to && !b.at_end)) {
            *line = copy_line(from, stop);
            b.begin += static_cast<std::size_t>(stop - from) + 1;
            if (*stop == '\r' && stop + 1 < to && stop[1] == '\n') ++b.begin;
            return 0;
        }
        if (b.at_end) {
            if (from == to) return KESTRA_ERR_END_OF_FILE;
            *line = copy_line(from, to);
            b.begin = b.end;
            return 0;
        }
        scanned = static_cast<std::size_t>(stop - from);
        if (int status = fill(file->stream, b); status != 0) return status;
    }
}

int CFI_read_lines(int handle, const char** block, std::size_t* size) {
    if (!block || !size) return KESTRA_ERR_BAD_ARGUMENT;
    *block = nullptr;
    *size = 0;
    OpenFile* file = find_file(handle);
    if (!file) return KESTRA_ERR_BAD_HANDLE;
    LineBuffer& b = *file->lines;
    std::lock_guard lock(b.mutex);
    for (;;) {
        const char* from = b.data.get() + b.begin;
        const char* to = b.data.get() + b.end;
        const char* cut = nullptr;  // just past the last complete line end
        if (b.at_end) {
            if (from == to) return KESTRA_ERR_END_OF_FILE;
            cut = to;
        } else if (from < to) {
            const std::size_t n = static_cast<std::size_t>(to - from);
            const auto* lf = static_cast<const char*>(::memrchr(from, '\n', n));
            // A CR as the last byte read may be the first half of a CR LF.
            const auto* cr = static_cast<const char*>(::memrchr(from, '\r', n - 1));
            if (lf) cut = lf + 1;
            if (cr && (!cut || cr + 1 > cut)) cut = cr + 1;
        }
        if (cut) {
            *block = from;
            *size = static_cast<std::size_t>(cut - from);
            b.begin += *size;
            return 0;
        }
        if (int status = fill(file->stream, b); status != 0) return status;
    }
}

int CFI_ask_file_size(int handle, long long* size) {
    if (!size) return KESTRA_ERR_BAD_ARGUMENT;
    *size = 0;
    OpenFile* file = find_file(handle);
    if (!file) return KESTRA_ERR_BAD_HANDLE;
    FILE* f = file->stream;
    if (std::fflush(f) != 0) return KESTRA_ERR_READ_FAILED;
    struct stat st;
    if (::fstat(::fileno(f), &st) != 0 || st.st_size < 0) return KESTRA_ERR_READ_FAILED;
    *size = static_cast<long long>(st.st_size);
    return 0;
}

int CFI_cut_file_at_position(int handle) {
    FILE* f = CFI_ask_stream(handle);
    if (!f) return KESTRA_ERR_BAD_HANDLE;
    if (std::fflush(f) != 0) return KESTRA_ERR_WRITE_FAILED;
    struct stat st;
    if (::fstat(::fileno(f), &st) != 0) return KESTRA_ERR_WRITE_FAILED;
    if (!S_ISREG(st.st_mode)) return 0;
    const off_t end = ::ftello(f);
    if (end < 0) return KESTRA_ERR_SEEK_FAILED;
    if (end < st.st_size && ::ftruncate(::fileno(f), end) != 0) return KESTRA_ERR_WRITE_FAILED;
    return 0;
}

int CFI_write_line(int handle, const char* text) {
    FILE* f = CFI_ask_stream(handle);
    if (!f) return KESTRA_ERR_BAD_HANDLE;
    if (text && std::fputs(text, f) == EOF) return KESTRA_ERR_WRITE_FAILED;
    if (std::fputc('\n', f) == EOF) return KESTRA_ERR_WRITE_FAILED;
    if (std::ferror(f)) return KESTRA_ERR_WRITE_FAILED;
    return 0;
}

}  // extern "C"

int CFI_read_line(int handle, Velk::UString& line) {
    char* text = nullptr;
    int status = CFI_read_line_(handle, &text);
    if (status == 0) line = Velk::UString(text);
    SM_free(text);
    return status;
}

namespace Velk::System {

FILE* KESTRA_fopen(const char* name, const char* mode) {
    if (!name || !*name || !mode) return nullptr;
    return std::fopen(name, mode);
}

int KESTRA_fprintf(FILE* stream, const char* format, ...) {
    if (!stream || !format) return -1;
    va_list args;
    va_start(args, format);
    int n = std::vfprintf(stream, format, args);
    va_end(args);
    return n;
}

}  // namespace Velk::System
