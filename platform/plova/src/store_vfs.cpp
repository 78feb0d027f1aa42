// The file layer under every store connection: SQLite's own unix layer,
// with three changes.
//
// Long names. The unix layer copies the names it derives (the log's and
// the journal's, and the database's name back from them) into buffers of
// 512 bytes: a longer name overflows them. Names of 512 bytes or more are
// handed to it as a short alias instead, /proc/self/fd/<folder>/<last
// component>, through a descriptor of the folder that the open files of
// that folder share and the last of them closes. Full names are the unix layer's (absolute, links
// resolved, so that every process finds the same log beside a file however
// it names it), up to the system's path limit.
//
// Other programs' files. An existing database file opened for a store is
// refused (SQLITE_NOTADB) before SQLite reads a page of it, rolls back a
// journal or merges a log beside it, unless its first 100 bytes are those
// of an SQLite database that carries the store's application id.
//
// Full disks. A write that fails because the file system is full, the
// process's file-size limit is reached or the user's quota is spent is
// reported as SQLITE_FULL, which SQLite gives only for ENOSPC.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "store_internal.h"

namespace plova::detail {

namespace {

// Names from this length on go to the unix layer as aliases (its buffers
// hold 512 bytes, with room for a suffix it adds).
constexpr std::size_t kAliasFrom = 400;

sqlite3_vfs* g_unix = nullptr;
sqlite3_vfs g_vfs;
std::size_t g_extra_at = 0;  // where our part of an open file starts

// What we keep of an open file after the unix layer's part.
struct FileExtra {
    const sqlite3_io_methods* inner = nullptr;  // the unix layer's methods of the file
    int folder = -1;                            // shared descriptor of the alias's folder, or -1
    char* alias = nullptr;                      // the alias's buffer (sqlite3_malloc), or null
};

FileExtra* extra_of(sqlite3_file* f) {
    return reinterpret_cast<FileExtra*>(reinterpret_cast<char*>(f) + g_extra_at);
}

bool is_full_errno(int e) { return e == ENOSPC || e == EFBIG || e == EDQUOT; }

// An input/output error of a write whose cause was a full disk, a file-size
// limit or a quota becomes SQLITE_FULL.
int full_if_no_room(sqlite3_file* f, int rc, int saved_errno) {
    if ((rc & 0xff) != SQLITE_IOERR) return rc;
    if (is_full_errno(saved_errno)) return SQLITE_FULL;
    int last = 0;
    const sqlite3_io_methods* inner = extra_of(f)->inner;
    if (inner->xFileControl && inner->xFileControl(f, SQLITE_FCNTL_LAST_ERRNO, &last) == SQLITE_OK &&
        is_full_errno(last))
        return SQLITE_FULL;
    return rc;
}

// Descriptors of the folders of aliases, one per folder while any file of
// it is open (or a call on a name in it runs), shared by all: SQLite's
// unix layer keeps the name that the first connection of a file gave (it
// removes the shared-memory file under it when the last one closes), so the
// alias of a file must not change while the process has it open.
struct Folder {
    dev_t device;
    ino_t inode;
    int refs;
};
std::mutex g_folders_mutex;
std::map<int, Folder> g_folders;  // by descriptor

int acquire_folder(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    std::lock_guard lock(g_folders_mutex);
    for (auto& [shared, folder] : g_folders) {
        if (folder.device == st.st_dev && folder.inode == st.st_ino) {
            ++folder.refs;
            ::close(fd);
            return shared;
        }
    }
    g_folders[fd] = Folder {st.st_dev, st.st_ino, 1};
    return fd;
}

void release_folder(int fd) {
    if (fd < 0) return;
    std::lock_guard lock(g_folders_mutex);
    auto it = g_folders.find(fd);
    if (it == g_folders.end() || --it->second.refs > 0) return;
    g_folders.erase(it);
    ::close(fd);
}

// The alias of a long absolute name: the shared descriptor of its folder
// and the name through it. False (errno set) when the folder cannot be
// reached.
bool alias_of(const char* name, int* folder, std::string* alias) {
    const char* slash = std::strrchr(name, '/');
    if (!slash) {
        errno = ENOENT;
        return false;
    }
    const int fd = acquire_folder(slash == name ? std::string("/") : std::string(name, slash));
    if (fd < 0) return false;
    *folder = fd;
    *alias = "/proc/self/fd/" + std::to_string(fd) + "/" + (slash + 1);
    return true;
}

// A name in the layout SQLite gives the unix layer: four zero bytes before
// it, and after it its URI parameters (pairs of texts, ended by an empty
// one) when `parameters` is given.
char* make_name(const std::string& name, const char* parameters) {
    std::size_t parameter_bytes = 0;
    if (parameters) {
        const char* p = parameters;
        while (*p) {
            p += std::strlen(p) + 1;  // key
            p += std::strlen(p) + 1;  // value
        }
        parameter_bytes = static_cast<std::size_t>(p - parameters);
    }
    const std::size_t bytes = 4 + name.size() + 1 + parameter_bytes + 4;
    char* out = static_cast<char*>(sqlite3_malloc64(bytes));
    if (!out) return nullptr;
    std::memset(out, 0, bytes);
    std::memcpy(out + 4, name.data(), name.size());
    if (parameter_bytes) std::memcpy(out + 4 + name.size() + 1, parameters, parameter_bytes);
    return out + 4;
}

void free_name(char* name) {
    if (name) sqlite3_free(name - 4);
}

// The methods of our files: the unix layer's, through its own functions
// (its part of the file lies at the file's start), with the writes mapped
// and the close releasing our part. One table per table of the unix layer.
struct MethodsPair {
    const sqlite3_io_methods* inner = nullptr;
    sqlite3_io_methods outer {};
};
constexpr int kMethodTables = 8;
MethodsPair g_methods[kMethodTables];
std::mutex g_methods_mutex;

int outer_close(sqlite3_file* f) {
    FileExtra* e = extra_of(f);
    f->pMethods = e->inner;
    const int rc = e->inner->xClose(f);
    release_folder(e->folder);
    free_name(e->alias);
    *e = FileExtra {};
    return rc;
}

int outer_write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    const int rc = extra_of(f)->inner->xWrite(f, data, amount, offset);
    return full_if_no_room(f, rc, errno);
}

int outer_truncate(sqlite3_file* f, sqlite3_int64 size) {
    const int rc = extra_of(f)->inner->xTruncate(f, size);
    return full_if_no_room(f, rc, errno);
}

int outer_sync(sqlite3_file* f, int flags) {
    const int rc = extra_of(f)->inner->xSync(f, flags);
    return full_if_no_room(f, rc, errno);
}

int outer_file_control(sqlite3_file* f, int op, void* arg) {
    const int rc = extra_of(f)->inner->xFileControl(f, op, arg);
    return full_if_no_room(f, rc, errno);
}

int outer_shm_map(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    const int rc = extra_of(f)->inner->xShmMap(f, region, size, extend, out);
    return full_if_no_room(f, rc, errno);
}

const sqlite3_io_methods* outer_methods(const sqlite3_io_methods* inner) {
    std::lock_guard lock(g_methods_mutex);
    for (MethodsPair& p : g_methods) {
        if (p.inner == inner) return &p.outer;
        if (p.inner) continue;
        p.inner = inner;
        p.outer = *inner;
        p.outer.xClose = outer_close;
        if (inner->xWrite) p.outer.xWrite = outer_write;
        if (inner->xTruncate) p.outer.xTruncate = outer_truncate;
        if (inner->xSync) p.outer.xSync = outer_sync;
        if (inner->xFileControl) p.outer.xFileControl = outer_file_control;
        if (inner->iVersion >= 2 && inner->xShmMap) p.outer.xShmMap = outer_shm_map;
        return &p.outer;
    }
    return nullptr;
}

// The first 100 bytes of an existing database file: an SQLite database of
// the store's application id.
bool is_store_header(sqlite3_file* f) {
    unsigned char b[100];
    if (f->pMethods->xRead(f, b, sizeof b, 0) != SQLITE_OK) return false;
    static const char kMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes
    if (std::memcmp(b, kMagic, sizeof kMagic) != 0) return false;
    const unsigned long id = (static_cast<unsigned long>(b[68]) << 24) | (static_cast<unsigned long>(b[69]) << 16) |
                             (static_cast<unsigned long>(b[70]) << 8) | b[71];
    return id == static_cast<unsigned long>(kApplicationId);
}

int vfs_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
    FileExtra extra;
    const char* given = name;
    if (name && std::strlen(name) >= kAliasFrom) {
        std::string alias;
        if (!alias_of(name, &extra.folder, &alias)) {
            f->pMethods = nullptr;
            return SQLITE_CANTOPEN;
        }
        const bool main_db = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        extra.alias = make_name(alias, main_db ? name + std::strlen(name) + 1 : nullptr);
        if (!extra.alias) {
            release_folder(extra.folder);
            f->pMethods = nullptr;
            return SQLITE_NOMEM;
        }
        given = extra.alias;
    }
    int rc = g_unix->xOpen(g_unix, given, f, flags, out_flags);
    const sqlite3_io_methods* outer = rc == SQLITE_OK && f->pMethods ? outer_methods(f->pMethods) : nullptr;
    if (rc == SQLITE_OK && f->pMethods && !outer) {
        f->pMethods->xClose(f);
        rc = SQLITE_CANTOPEN;
    }
    if (rc != SQLITE_OK || !f->pMethods) {
        f->pMethods = nullptr;
        release_folder(extra.folder);
        free_name(extra.alias);
        return rc == SQLITE_OK ? SQLITE_CANTOPEN : rc;
    }
    extra.inner = f->pMethods;
    *extra_of(f) = extra;
    f->pMethods = outer;
    if ((flags & SQLITE_OPEN_MAIN_DB) && !(flags & SQLITE_OPEN_CREATE) && !is_store_header(f)) {
        f->pMethods->xClose(f);
        f->pMethods = nullptr;
        return SQLITE_NOTADB;
    }
    return SQLITE_OK;
}

// Runs a unix-layer call on a name, through its alias when it is long.
template <class Call>
int with_short_name(const char* name, Call&& call) {
    if (!name || std::strlen(name) < kAliasFrom) return call(name);
    int folder = -1;
    std::string alias;
    if (!alias_of(name, &folder, &alias)) return -1;
    char* buffer = make_name(alias, nullptr);
    const int rc = buffer ? call(buffer) : SQLITE_NOMEM;
    free_name(buffer);
    release_folder(folder);
    return rc;
}

int vfs_delete(sqlite3_vfs*, const char* name, int sync_dir) {
    const int rc = with_short_name(name, [&](const char* n) { return g_unix->xDelete(g_unix, n, sync_dir); });
    if (rc == -1) return errno == ENOENT ? SQLITE_IOERR_DELETE_NOENT : SQLITE_IOERR_DELETE;
    return rc;
}

int vfs_access(sqlite3_vfs*, const char* name, int flags, int* result) {
    const int rc = with_short_name(name, [&](const char* n) { return g_unix->xAccess(g_unix, n, flags, result); });
    if (rc == -1) {
        *result = 0;
        return SQLITE_OK;
    }
    return rc;
}

void register_vfs() {
    g_unix = sqlite3_vfs_find(nullptr);
    if (!g_unix) return;
    constexpr std::size_t kAlign = alignof(std::max_align_t);
    g_extra_at = (static_cast<std::size_t>(g_unix->szOsFile) + kAlign - 1) / kAlign * kAlign;
    g_vfs = *g_unix;
    g_vfs.pNext = nullptr;
    g_vfs.zName = "plova";
    g_vfs.szOsFile = static_cast<int>(g_extra_at + sizeof(FileExtra));
    g_vfs.mxPathname = PATH_MAX;
    g_vfs.xOpen = vfs_open;
    g_vfs.xDelete = vfs_delete;
    g_vfs.xAccess = vfs_access;
    if (sqlite3_vfs_register(&g_vfs, 0) != SQLITE_OK) g_unix = nullptr;
}

}  // namespace

const char* StoreVfs() {
    static std::once_flag once;
    std::call_once(once, register_vfs);
    return g_unix ? g_vfs.zName : nullptr;
}

}  // namespace plova::detail
