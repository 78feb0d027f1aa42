// Temporary files beside the target, renamed over it on success.
#include "kestra/replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "kestra/error.h"

namespace Velk::System {

namespace {

std::string directory_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a name leads to: links followed (a link to a missing file names
// the file it would create).
std::string resolved_target(const std::string& name) {
    std::string path = name;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
        if (n <= 0) return path;
        std::string link(buffer, static_cast<std::size_t>(n));
        path = link[0] == '/' ? link : directory_of(path) + "/" + link;
    }
    return path;
}

// <folder>/<stem>.tmp-<pid>-<n><extension>: the extension stays last, so
// that the type of the temporary file by name is the target's.
std::string temporary_name(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    const auto slash = target.rfind('/');
    const auto dot = target.rfind('.');
    const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    const std::string stem = has_extension ? target.substr(0, dot) : target;
    const std::string extension = has_extension ? target.substr(dot) : std::string();
    return stem + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + extension;
}

}  // namespace

std::FILE* KESTRA_open_replacement(const char* name, const char* mode, FileReplacement* r) {
    if (!name || !*name || !mode || !r) return nullptr;
    *r = FileReplacement{};
    r->target = resolved_target(name);
    struct stat st {};
    const bool exists = ::stat(r->target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return std::fopen(r->target.c_str(), mode);  // a device: as it is
    if (::access(directory_of(r->target).c_str(), W_OK | X_OK) != 0) {
        // The folder may not be written: the file itself, in place.
        return exists ? std::fopen(r->target.c_str(), mode) : nullptr;
    }
    if (exists) {
        r->keep_mode = true;
        r->mode = static_cast<unsigned>(st.st_mode & 07777);
    }
    r->temp = temporary_name(r->target);
    std::FILE* f = std::fopen(r->temp.c_str(), mode);
    if (!f) r->temp.clear();
    return f;
}

int KESTRA_commit_replacement(std::FILE* f, FileReplacement* r) {
    if (!f) return KESTRA_ERR_BAD_HANDLE;
    bool bad = std::fflush(f) != 0 || std::ferror(f) != 0;
    if (!bad && r && !r->temp.empty()) bad = ::fsync(::fileno(f)) != 0;
    bad = std::fclose(f) != 0 || bad;
    if (!r || r->temp.empty()) return bad ? KESTRA_ERR_CLOSE_FAILED : 0;
    if (!bad && r->keep_mode) bad = ::chmod(r->temp.c_str(), static_cast<mode_t>(r->mode)) != 0;
    if (!bad) bad = std::rename(r->temp.c_str(), r->target.c_str()) != 0;
    if (bad) ::unlink(r->temp.c_str());
    r->temp.clear();
    return bad ? KESTRA_ERR_CLOSE_FAILED : 0;
}

void KESTRA_start_write_back(int fd, long long offset, long long bytes) {
#if defined(__linux__) && defined(SYNC_FILE_RANGE_WRITE)
    if (fd >= 0) ::sync_file_range(fd, offset, bytes, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
    (void)offset;
    (void)bytes;
#endif
}

void KESTRA_abandon_replacement(std::FILE* f, FileReplacement* r) {
    if (f) std::fclose(f);
    if (r && !r->temp.empty()) {
        ::unlink(r->temp.c_str());
        r->temp.clear();
    }
}

}  // namespace Velk::System
