// The file layer under every store connection: SQLite's own unix layer,
// with three changes.
//
// Long names. The unix layer copies the names it derives (the log's and
// the journal's, and the database's name back from them) into buffers of
// 512 bytes: a longer name overflows them. Names of 400 bytes or more
// (kAliasFrom, leaving room for the suffixes it adds) are handed to it as
// a short alias instead, /proc/self/fd/<folder>/<last component>, through
// a descriptor of the folder that the open files of that folder share and
// the last of them closes. Full names are the unix layer's (absolute,
// links resolved, so that every process finds the same log beside a file
// however it names it), up to the system's path limit.
//
// Other programs' files. An existing database file opened for a store is
// refused (SQLITE_NOTADB) before SQLite reads a page of it, rolls back a
// journal or merges a log beside it, unless its first 100 bytes are those
// of an SQLite database that carries the store's application id.
//
// Full disks. A write that fails because the file system is full, the
// process's file-size limit is reached or the user's quota is spent is
// reported as SQLITE_FULL, which SQLite gives only for ENOSPC.
//
// Gathered writes. SQLite writes a log a frame at a time (a 24-byte frame
// header, then the page) and merges it into the database a page at a time:
// a large record costs thousands of small system calls, more than its bytes.
// Writes to a database or its log that follow on from the one before are
// gathered in a buffer and written as one, before any other call on the
// file (a read, a sync, a size, a lock, a close...) and before a write that
// does not follow on. The file's contents are therefore the same at every
// call as without the buffer; other connections could see the difference
// only between a write and the next sync of the file, and none looks there:
// every store connection runs with synchronous = FULL, so that a commit
// syncs the log before other connections learn of its frames, and a merge
// syncs the database before it records the frames as merged.
//
// Early write-back. A large record reaches the disk twice: in the log at its
// commit, and in the database at the merge, and each time a sync waits
// until the disk has all of it. Once a megabyte of writes that follow on
// from one another has been written to a database or its log, the disk is
// set to work on it at once (KESTRA_start_write_back, through a read-only
// descriptor of the same file opened then), so that it runs beside what the
// connection does next and the sync has less left to wait for. Only a hint:
// durability still rests on the syncs, and nothing changes where the call
// is missing or fails.
//
// Reads ahead. A merge, and a recovery, read the log a frame at a time,
// forward. A read of the log that follows on from the one before reads
// 120 KiB ahead in one call, and the reads after it that fall inside are
// served from there. What was read ahead is dropped at every other call on
// the log and at every call on its database but writes: between two reads
// of the log served from one read ahead, the connection held its locks
// (a read transaction begins and ends with calls on the database), and a
// frame of the log changes only when the log starts again from its
// beginning, which waits for every reader to end. A merge reads the log and
// writes the database, page after page, and only that.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "kestra/replacement.h"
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
    bool gathers = false;                       // a database or a log: its writes are gathered
    char* buffer = nullptr;                     // kGatherBytes (sqlite3_malloc) once used, or null
    int gathered_bytes = 0;                     // bytes of `buffer` waiting to be written
    sqlite3_int64 gathered_at = 0;              // where they go in the file
    sqlite3_file* database = nullptr;           // of a log: its database, when ours
    sqlite3_file* log = nullptr;                // of a database: its open log, when ours
    int ahead_bytes = 0;                        // of a log: bytes of `buffer` read ahead
    sqlite3_int64 ahead_at = 0;                 // where they were read
    sqlite3_int64 last_end = -1;                // where the last read ended, or -1
    const char* name = nullptr;                 // the name the unix layer opened (valid until the close)
    int write_back = -1;                        // read-only descriptor for early write-back, or -1
    sqlite3_int64 unsent_at = 0;                // writes that follow on from one another since the
    sqlite3_int64 unsent_end = 0;               // last early write-back: [unsent_at, unsent_end)
};

// The most bytes gathered before they are written, or read ahead: one
// write of the unix layer takes less than 128 KiB (it keeps 17 bits of the
// length).
constexpr int kGatherBytes = 120 * 1024;
// Follow-on writes of this many bytes are sent to the disk at once.
constexpr sqlite3_int64 kWriteBackBytes = sqlite3_int64{1} << 20;
// A read of the log follows on from the one before when it starts at most
// this far after it (a frame's header lies between two pages).
constexpr sqlite3_int64 kFollowOnGap = 64;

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

// Notes a write of [offset, offset + bytes) to a database or a log, and
// sets the disk to work on the follow-on writes once they are large.
void note_written(FileExtra* e, sqlite3_int64 offset, int bytes) {
    if (!e->gathers) return;
    if (offset != e->unsent_end) e->unsent_at = offset;
    e->unsent_end = offset + bytes;
    if (e->unsent_end - e->unsent_at < kWriteBackBytes) return;
    if (e->write_back < 0 && e->name) e->write_back = ::open(e->name, O_RDONLY | O_CLOEXEC);
    Velk::System::KESTRA_start_write_back(e->write_back, e->unsent_at, e->unsent_end - e->unsent_at);
    e->unsent_at = e->unsent_end;
}

// Writes what has been gathered.
int write_gathered(sqlite3_file* f) {
    FileExtra* e = extra_of(f);
    if (e->gathered_bytes == 0) return SQLITE_OK;
    const int bytes = e->gathered_bytes;
    e->gathered_bytes = 0;
    const int rc = e->inner->xWrite(f, e->buffer, bytes, e->gathered_at);
    if (rc == SQLITE_OK) note_written(e, e->gathered_at, bytes);
    return full_if_no_room(f, rc, errno);
}

void drop_ahead(FileExtra* e) {
    e->ahead_bytes = 0;
    e->last_end = -1;
}

// Before every call on a file but its reads and writes: what was gathered
// is written, and what was read ahead of it, or of its log, is dropped.
int settle(sqlite3_file* f) {
    FileExtra* e = extra_of(f);
    drop_ahead(e);
    if (e->log) drop_ahead(extra_of(e->log));
    return write_gathered(f);
}

int outer_close(sqlite3_file* f) {
    FileExtra* e = extra_of(f);
    const int written = settle(f);
    if (e->database && extra_of(e->database)->log == f) extra_of(e->database)->log = nullptr;
    if (e->log && extra_of(e->log)->database == f) {
        drop_ahead(extra_of(e->log));
        extra_of(e->log)->database = nullptr;
    }
    f->pMethods = e->inner;
    const int rc = e->inner->xClose(f);
    if (e->write_back >= 0) ::close(e->write_back);
    release_folder(e->folder);
    free_name(e->alias);
    sqlite3_free(e->buffer);
    *e = FileExtra {};
    return written != SQLITE_OK ? written : rc;
}

int outer_write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    FileExtra* e = extra_of(f);
    drop_ahead(e);
    if (e->gathers && amount < kGatherBytes) {
        if (e->gathered_bytes > 0 &&
            (offset != e->gathered_at + e->gathered_bytes || e->gathered_bytes + amount > kGatherBytes)) {
            if (int rc = write_gathered(f)) return rc;
        }
        if (!e->buffer) e->buffer = static_cast<char*>(sqlite3_malloc(kGatherBytes));
        if (e->buffer) {
            if (e->gathered_bytes == 0) e->gathered_at = offset;
            std::memcpy(e->buffer + e->gathered_bytes, data, static_cast<std::size_t>(amount));
            e->gathered_bytes += amount;
            return SQLITE_OK;
        }
    }
    if (int rc = write_gathered(f)) return rc;
    const int rc = e->inner->xWrite(f, data, amount, offset);
    if (rc == SQLITE_OK) note_written(e, offset, amount);
    return full_if_no_room(f, rc, errno);
}

// Reads ahead into the buffer when the read follows on from the last one
// of a log, and serves it from there; true when it did.
bool read_ahead(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
    FileExtra* e = extra_of(f);
    if (!e->database || amount >= kGatherBytes) return false;
    if (e->ahead_bytes > 0 && offset >= e->ahead_at && offset + amount <= e->ahead_at + e->ahead_bytes) {
        std::memcpy(out, e->buffer + (offset - e->ahead_at), static_cast<std::size_t>(amount));
        e->last_end = offset + amount;
        return true;
    }
    const bool follows_on = e->last_end >= 0 && offset >= e->last_end && offset - e->last_end <= kFollowOnGap;
    e->ahead_bytes = 0;
    e->last_end = offset + amount;
    if (!follows_on) return false;
    if (!e->buffer) e->buffer = static_cast<char*>(sqlite3_malloc(kGatherBytes));
    sqlite3_int64 size = 0;
    if (!e->buffer || e->inner->xFileSize(f, &size) != SQLITE_OK || size < offset + amount) return false;
    const int bytes = static_cast<int>(std::min<sqlite3_int64>(kGatherBytes, size - offset));
    if (e->inner->xRead(f, e->buffer, bytes, offset) != SQLITE_OK) return false;
    e->ahead_at = offset;
    e->ahead_bytes = bytes;
    std::memcpy(out, e->buffer, static_cast<std::size_t>(amount));
    return true;
}

int outer_read(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
    FileExtra* e = extra_of(f);
    if (e->log) drop_ahead(extra_of(e->log));
    if (int rc = write_gathered(f)) return rc;
    if (read_ahead(f, out, amount, offset)) return SQLITE_OK;
    return extra_of(f)->inner->xRead(f, out, amount, offset);
}

int outer_truncate(sqlite3_file* f, sqlite3_int64 size) {
    if (int rc = settle(f)) return rc;
    const int rc = extra_of(f)->inner->xTruncate(f, size);
    return full_if_no_room(f, rc, errno);
}

int outer_sync(sqlite3_file* f, int flags) {
    if (int rc = settle(f)) return rc;
    const int rc = extra_of(f)->inner->xSync(f, flags);
    return full_if_no_room(f, rc, errno);
}

int outer_file_size(sqlite3_file* f, sqlite3_int64* size) {
    if (int rc = settle(f)) return rc;
    return extra_of(f)->inner->xFileSize(f, size);
}

int outer_lock(sqlite3_file* f, int level) {
    if (int rc = settle(f)) return rc;
    return extra_of(f)->inner->xLock(f, level);
}

int outer_unlock(sqlite3_file* f, int level) {
    if (int rc = settle(f)) return rc;
    return extra_of(f)->inner->xUnlock(f, level);
}

int outer_check_reserved_lock(sqlite3_file* f, int* out) {
    if (int rc = settle(f)) return rc;
    return extra_of(f)->inner->xCheckReservedLock(f, out);
}

int outer_file_control(sqlite3_file* f, int op, void* arg) {
    if (int rc = settle(f)) return rc;
    const int rc = extra_of(f)->inner->xFileControl(f, op, arg);
    return full_if_no_room(f, rc, errno);
}

int outer_shm_map(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    if (int rc = settle(f)) return rc;
    const int rc = extra_of(f)->inner->xShmMap(f, region, size, extend, out);
    return full_if_no_room(f, rc, errno);
}

int outer_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
    if (int rc = settle(f)) return rc;
    return extra_of(f)->inner->xShmLock(f, offset, n, flags);
}

void outer_shm_barrier(sqlite3_file* f) {
    settle(f);  // nothing is gathered here: every earlier call wrote it
    extra_of(f)->inner->xShmBarrier(f);
}

int outer_shm_unmap(sqlite3_file* f, int remove) {
    if (int rc = settle(f)) return rc;
    return extra_of(f)->inner->xShmUnmap(f, remove);
}

int outer_fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    *out = nullptr;
    if (int rc = settle(f)) return rc;
    return extra_of(f)->inner->xFetch(f, offset, amount, out);
}

int outer_unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    if (int rc = settle(f)) return rc;
    return extra_of(f)->inner->xUnfetch(f, offset, page);
}

// Whether a file's methods are ours.
bool is_outer(const sqlite3_io_methods* methods) {
    std::lock_guard lock(g_methods_mutex);
    for (const MethodsPair& p : g_methods)
        if (p.inner && methods == &p.outer) return true;
    return false;
}

const sqlite3_io_methods* outer_methods(const sqlite3_io_methods* inner) {
    std::lock_guard lock(g_methods_mutex);
    for (MethodsPair& p : g_methods) {
        if (p.inner == inner) return &p.outer;
        if (p.inner) continue;
        p.inner = inner;
        p.outer = *inner;
        p.outer.xClose = outer_close;
        if (inner->xRead) p.outer.xRead = outer_read;
        if (inner->xWrite) p.outer.xWrite = outer_write;
        if (inner->xTruncate) p.outer.xTruncate = outer_truncate;
        if (inner->xSync) p.outer.xSync = outer_sync;
        if (inner->xFileSize) p.outer.xFileSize = outer_file_size;
        if (inner->xLock) p.outer.xLock = outer_lock;
        if (inner->xUnlock) p.outer.xUnlock = outer_unlock;
        if (inner->xCheckReservedLock) p.outer.xCheckReservedLock = outer_check_reserved_lock;
        if (inner->xFileControl) p.outer.xFileControl = outer_file_control;
        if (inner->iVersion >= 2) {
            if (inner->xShmMap) p.outer.xShmMap = outer_shm_map;
            if (inner->xShmLock) p.outer.xShmLock = outer_shm_lock;
            if (inner->xShmBarrier) p.outer.xShmBarrier = outer_shm_barrier;
            if (inner->xShmUnmap) p.outer.xShmUnmap = outer_shm_unmap;
        }
        if (inner->iVersion >= 3) {
            if (inner->xFetch) p.outer.xFetch = outer_fetch;
            if (inner->xUnfetch) p.outer.xUnfetch = outer_unfetch;
        }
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
    extra.gathers = (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL)) != 0;
    extra.name = given;
    if (flags & SQLITE_OPEN_WAL) {
        // A log reads ahead only beside a database of ours, whose calls
        // drop what it read.
        sqlite3_file* database = sqlite3_database_file_object(name);
        if (database && is_outer(database->pMethods) && !extra_of(database)->log) {
            extra.database = database;
            extra_of(database)->log = f;
        }
    }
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
