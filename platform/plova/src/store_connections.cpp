// Connections of the AFU store: opening and checking a store, the table of
// open handles, statements, transactions and the mapping of SQLite results
// to store statuses.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "plova/testing.h"
#include "store_internal.h"

namespace plova::detail {

namespace {

struct Connection {
    sqlite3* db = nullptr;
    std::string file;         // the name it was opened by
    std::string canonical;    // real path of the file at open
    bool unchanging = false;  // opened as a file that does not change
};

struct Handles {
    std::mutex mutex;
    std::map<int, Connection> open;
    int next = 1;
};

Handles& handles() {
    static auto* h = new Handles;
    return *h;
}

std::mutex& hook_mutex() {
    static auto* m = new std::mutex;
    return *m;
}

std::function<void()>& write_hook() {
    static auto* h = new std::function<void()>;
    return *h;
}

std::string canonical_path(const std::string& file) {
    char* real = ::realpath(file.c_str(), nullptr);
    if (!real) return {};
    std::string out(real);
    std::free(real);
    return out;
}

int read_int_pragma(sqlite3* db, const char* sql, int* value) {
    Statement s(db, sql);
    if (s.PrepareStatus() != SQLITE_OK) return StatusOfSqlite(s.PrepareStatus());
    int rc = s.Step();
    if (rc != SQLITE_ROW) return StatusOfSqlite(rc);
    *value = static_cast<int>(s.Int(0));
    return 0;
}

bool known_format(std::int64_t format) {
    for (int known : kFormatVersions)
        if (format == known) return true;
    return false;
}

// Checks that an open database is an AFU store of a known format; *format
// receives its version.
int verify_store(sqlite3* db, int* format) {
    int id = 0;
    if (int st = read_int_pragma(db, "PRAGMA application_id", &id)) return st;
    if (id != kApplicationId) return TML_PLOVA_NotAfuFile;
    Statement s(db, "SELECT value FROM afu_store WHERE key = 'format'");
    if (s.PrepareStatus() != SQLITE_OK) return TML_PLOVA_Damaged;  // an AFU store without its tables
    int rc = s.Step();
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? TML_PLOVA_Damaged : StatusOfSqlite(rc);
    if (!known_format(s.Int(0))) return TML_PLOVA_NotAfuFile;
    *format = static_cast<int>(s.Int(0));
    Statement r(db, *format >= 2 ? "SELECT 1 FROM afu_record, afu_values, afu_name_stem, afu_name_number LIMIT 0"
                                 : "SELECT 1 FROM afu_record, afu_values LIMIT 0");
    if (r.PrepareStatus() != SQLITE_OK) return TML_PLOVA_Damaged;
    return 0;
}

// A store's schema holds its own tables and indexes and nothing else: a file
// with triggers, views, virtual or other tables could run code of its own
// on our writes, and is not taken for an AFU store. The tables of the name
// numbers belong to format 2 only.
int verify_schema(sqlite3* db, int format) {
    Statement s(db, "SELECT type, name, tbl_name, ifnull(sql, '') FROM sqlite_schema");
    if (s.PrepareStatus() != SQLITE_OK) return StatusOfSqlite(s.PrepareStatus());
    const bool numbers = format >= 2;
    auto own_table = [&](const std::string& t) {
        return t == "afu_store" || t == "afu_record" || t == "afu_values" ||
               (numbers && (t == "afu_name_stem" || t == "afu_name_number"));
    };
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
        const std::string type = s.Text(0), name = s.Text(1), table = s.Text(2), sql = s.Text(3);
        bool allowed = false;
        if (type == "table") allowed = own_table(name) && sql.rfind("CREATE TABLE", 0) == 0;
        else if (type == "index")
            allowed = (name == "afu_record_name" || (numbers && name == "afu_name_number_record") ||
                       name.rfind("sqlite_autoindex_afu_", 0) == 0) &&
                      own_table(table);
        if (!allowed) return TML_PLOVA_NotAfuFile;
    }
    return rc == SQLITE_DONE ? 0 : StatusOfSqlite(rc);
}

// What the first 100 bytes of a database file say: its page size, whether
// it is in write-ahead-log mode, and the page count of its header (0 when
// the header marks the count as not valid).
struct FileHeader {
    long long page_size = 0;
    long long pages = 0;
    bool wal = false;
};

// Read through the connection's own descriptor: closing another descriptor
// of the file would drop every lock this process holds on it.
bool read_file_header(sqlite3* db, FileHeader* out) {
    sqlite3_file* f = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods)
        return false;
    unsigned char b[100];
    if (f->pMethods->xRead(f, b, sizeof b, 0) != SQLITE_OK) return false;
    auto be32 = [&](int at) {
        return (static_cast<unsigned long>(b[at]) << 24) | (static_cast<unsigned long>(b[at + 1]) << 16) |
               (static_cast<unsigned long>(b[at + 2]) << 8) | b[at + 3];
    };
    const long long size = (static_cast<long long>(b[16]) << 8) | b[17];
    out->page_size = size == 1 ? 65536 : size;
    out->wal = b[18] == 2 && b[19] == 2;
    out->pages = be32(24) == be32(92) ? static_cast<long long>(be32(28)) : 0;
    return true;
}

// The size of the connection's main file.
bool main_file_size(sqlite3* db, long long* size) {
    sqlite3_file* f = nullptr;
    sqlite3_int64 bytes = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods ||
        f->pMethods->xFileSize(f, &bytes) != SQLITE_OK)
        return false;
    *size = bytes;
    return true;
}

// The name of the store's write-ahead log, as SQLite finds it (beside the
// file a link leads to).
std::string log_name(sqlite3* db) {
    const char* main = sqlite3_db_filename(db, "main");
    const char* log = main ? sqlite3_filename_wal(main) : nullptr;
    return log ? log : "";
}

std::uint32_t load_be32(const unsigned char* b) {
    return (static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16) |
           (static_cast<std::uint32_t>(b[2]) << 8) | b[3];
}

// The running checksum of the write-ahead log over `bytes` (a multiple of
// 8), of words in big-endian order when the log says so, else little-endian.
void log_checksum(const unsigned char* data, std::size_t bytes, bool big_endian, std::uint32_t sum[2]) {
    for (std::size_t i = 0; i + 8 <= bytes; i += 8) {
        std::uint32_t w0, w1;
        if (big_endian) {
            w0 = load_be32(data + i);
            w1 = load_be32(data + i + 4);
        } else {
            std::memcpy(&w0, data + i, 4);
            std::memcpy(&w1, data + i + 4, 4);
        }
        sum[0] += w0 + sum[1];
        sum[1] += w1 + sum[0];
    }
}

// Whether the committed frames of the store's write-ahead log hold every
// page from `first` to `last` (counting from 1). The log is read as SQLite
// reads it after a crash: frames that carry the salts of its header, whose
// checksums run on unbroken, up to the last frame that ends a commit.
bool log_holds_pages(sqlite3* db, long long page_size, long long first, long long last) {
    if (first > last) return true;
    const int fd = ::open(log_name(db).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A log of n frames holds at most n pages: a page count that the log
    // cannot hold (a damaged or hostile file) is refused before anything
    // is sized by it.
    struct stat st {};
    const long long frames = ::fstat(fd, &st) == 0 && st.st_size > 32 ? (st.st_size - 32) / (24 + page_size) : 0;
    if (last - first + 1 > frames) {
        ::close(fd);
        return false;
    }
    std::vector<bool> held(static_cast<std::size_t>(last - first + 1));
    std::vector<bool> pending(held.size());
    unsigned char header[32];
    bool ok = ::pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
    const std::uint32_t magic = ok ? load_be32(header) : 0;
    ok = ok && (magic == 0x377f0682 || magic == 0x377f0683) && load_be32(header + 8) == page_size;
    const bool big_endian = magic == 0x377f0683;
    std::uint32_t sum[2] = {0, 0};
    if (ok) {
        log_checksum(header, 24, big_endian, sum);
        ok = sum[0] == load_be32(header + 24) && sum[1] == load_be32(header + 28);
    }
    std::vector<unsigned char> frame(static_cast<std::size_t>(24 + page_size));
    for (off_t at = 32; ok; at += static_cast<off_t>(frame.size())) {
        if (::pread(fd, frame.data(), frame.size(), at) != static_cast<ssize_t>(frame.size())) break;
        if (std::memcmp(frame.data() + 8, header + 16, 8) != 0) break;  // salts of another generation
        log_checksum(frame.data(), 8, big_endian, sum);
        log_checksum(frame.data() + 24, static_cast<std::size_t>(page_size), big_endian, sum);
        if (sum[0] != load_be32(frame.data() + 16) || sum[1] != load_be32(frame.data() + 20)) break;
        const long long page = load_be32(frame.data());
        if (page >= first && page <= last) pending[static_cast<std::size_t>(page - first)] = true;
        if (load_be32(frame.data() + 4) != 0) {  // a commit ends here
            for (std::size_t i = 0; i < held.size(); ++i)
                if (pending[i]) held[i] = true;
        }
    }
    ::close(fd);
    for (bool h : held)
        if (!h) return false;
    return true;
}

// SQLite reads the missing end of a cut file as zeros, and its checks pass:
// every page of the store must be in the file or, in write-ahead-log mode,
// in the log. Read inside one read transaction, so that no writer changes
// the file in between (and after any hot journal has been rolled back by
// the first read). In log mode the file's own header counts the pages the
// last merge of the log wrote; when the file is shorter (a merge that met
// a full disk, or a cut file), the pages it lacks must be in the log.
int verify_size(sqlite3* db) {
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return TML_PLOVA_IoError;
    int pages = 0, page_size = 0;
    int status = read_int_pragma(db, "PRAGMA page_count", &pages);
    if (status == 0) status = read_int_pragma(db, "PRAGMA page_size", &page_size);
    FileHeader header;
    if (status == 0 && !read_file_header(db, &header)) status = TML_PLOVA_OpenFailed;
    long long size = 0;
    if (status == 0 && !main_file_size(db, &size)) status = TML_PLOVA_OpenFailed;
    if (status == 0 && page_size > 0) {
        const long long whole_pages = size / page_size;
        if (!header.wal) {
            if (whole_pages < pages) status = TML_PLOVA_Damaged;
        } else if (whole_pages < header.pages && !log_holds_pages(db, page_size, whole_pages + 1, pages)) {
            status = TML_PLOVA_Damaged;
        }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return status;
}

std::string directory_of(const std::string& file) {
    std::string::size_type slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

// A store in write-ahead-log mode needs its shared-memory and log files
// beside it. Where they cannot be made (a folder or a file that may not be
// written, a full disk, a file-size limit: the open failed with `status`)
// and the store holds no log, no other connection has the store open (it
// would have made them), and the store may be read as a file that does not
// change. Only a read takes that way: a write gives the open's status.
bool may_read_as_unchanging(sqlite3* db, const std::string& file, int status) {
    if (status != TML_PLOVA_NotWritable && status != TML_PLOVA_OpenFailed && status != TML_PLOVA_IoError &&
        status != TML_PLOVA_DiskFull)
        return false;
    FileHeader header;
    if (!read_file_header(db, &header) || !header.wal) return false;
    struct stat log {};
    if (::stat(log_name(db).c_str(), &log) == 0 && log.st_size > 0) return false;
    return status == TML_PLOVA_IoError || status == TML_PLOVA_DiskFull ||
           ::access(directory_of(file).c_str(), W_OK | X_OK) != 0 || ::access(file.c_str(), W_OK) != 0;
}

// A file name as an SQLite URI path: everything but unreserved characters
// and slashes percent-encoded.
std::string uri_of(const std::string& file) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out = "file:";
    for (const unsigned char c : file) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out + "?immutable=1";
}

int open_connection(const std::string& name, int flags, sqlite3** out) {
    sqlite3* db = nullptr;
    const char* vfs = StoreVfs();
    if (!vfs) return TML_PLOVA_OpenFailed;
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, vfs);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        return StatusOfSqlite(rc) == TML_PLOVA_IoError ? TML_PLOVA_OpenFailed : StatusOfSqlite(rc);
    }
    sqlite3_extended_result_codes(db, 0);
    sqlite3_busy_timeout(db, 10000);
    // A file from elsewhere may carry a schema of its own: nothing in it may
    // run functions with side effects or write the schema directly.
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    *out = db;
    return 0;
}

int verify(sqlite3* db, int* format) {
    int status = verify_store(db, format);
    if (status == 0) status = verify_schema(db, *format);
    if (status == 0) status = verify_size(db);
    return status;
}

}  // namespace

int StoreFormat(sqlite3* db, int* format) {
    *format = 0;
    Statement s(db, "SELECT value FROM afu_store WHERE key = 'format'");
    if (s.PrepareStatus() != SQLITE_OK) return StatusOfSqlite(s.PrepareStatus());
    int rc = s.Step();
    if (rc == SQLITE_DONE) return TML_PLOVA_Damaged;
    if (rc != SQLITE_ROW) return StatusOfSqlite(rc);
    if (!known_format(s.Int(0))) return TML_PLOVA_NotAfuFile;
    *format = static_cast<int>(s.Int(0));
    return 0;
}

int StatusOfSqlite(int rc) {
    switch (rc & 0xff) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE: return 0;
        case SQLITE_NOTADB: return TML_PLOVA_NotAfuFile;
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
        case SQLITE_SCHEMA: return TML_PLOVA_Damaged;
        case SQLITE_CANTOPEN: return TML_PLOVA_OpenFailed;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH: return TML_PLOVA_NotWritable;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return TML_PLOVA_Busy;
        case SQLITE_FULL: return TML_PLOVA_DiskFull;
        case SQLITE_NOMEM: return TML_PLOVA_NoMemory;
        case SQLITE_TOOBIG: return TML_PLOVA_TooManyPoints;
        default: return TML_PLOVA_IoError;
    }
}

bool IsNameCharacter(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '+': case '_': case '-': case '(': case ')': case '[': case ']': case ',': case '.': case ':':
            return true;
        default: return false;
    }
}

int Execute(sqlite3* db, const char* sql) {
    Statement s(db, sql);
    if (s.PrepareStatus() != SQLITE_OK) return StatusOfSqlite(s.PrepareStatus());
    int rc = s.Step();
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? 0 : StatusOfSqlite(rc);
}

// ---- transactions ---------------------------------------------------------------

Transaction::Transaction(sqlite3* db) : db_(db) {
    nested_ = !sqlite3_get_autocommit(db_);
    begin_rc_ = sqlite3_exec(db_, nested_ ? "SAVEPOINT plova_write" : "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (begin_rc_ != SQLITE_OK) done_ = true;
}

Transaction::~Transaction() {
    if (done_) return;
    if (nested_) sqlite3_exec(db_, "ROLLBACK TO plova_write; RELEASE plova_write", nullptr, nullptr, nullptr);
    else sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

int Transaction::Commit() {
    RunWriteHook();
    int rc = sqlite3_exec(db_, nested_ ? "RELEASE plova_write" : "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return StatusOfSqlite(rc);  // the destructor rolls back
    done_ = true;
    return 0;
}

void RunWriteHook() {
    std::function<void()> hook;
    {
        std::lock_guard lock(hook_mutex());
        hook = write_hook();
    }
    if (hook) hook();
}

// ---- opening --------------------------------------------------------------------

bool IsWritablePath(const std::string& file) {
    if (file.empty()) return false;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        // A missing file may be written when its directory may.
        std::string::size_type slash = file.rfind('/');
        std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : file.substr(0, slash));
        return ::access(dir.c_str(), W_OK | X_OK) == 0;
    }
    if (S_ISDIR(st.st_mode)) return false;
    // The superuser may write every file; a file without any write permission
    // bit counts as read-only for it as well, as does every file of a file
    // system mounted read-only.
    if (::geteuid() == 0)
        return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
               !(::access(file.c_str(), W_OK) != 0 && errno == EROFS);
    return ::access(file.c_str(), W_OK) == 0;
}

bool PathTooLong(const std::string& file) {
    std::size_t length = file.size();
    if (file.empty() || file[0] != '/') {
        char cwd[PATH_MAX];
        length += ::getcwd(cwd, sizeof cwd) ? std::strlen(cwd) + 1 : PATH_MAX;
    }
    if (length > TML_PLOVA_MAX_PATH) return true;
    const std::string::size_type slash = file.rfind('/');
    return file.size() - (slash == std::string::npos ? 0 : slash + 1) > kMaxNameComponent;
}

int StatusOfErrno(int e) {
    switch (e) {
        case ENOENT: return TML_PLOVA_FileNotFound;
        case ENAMETOOLONG: return TML_PLOVA_PathTooLong;
        default: return TML_PLOVA_OpenFailed;
    }
}

int OpenStore(const std::string& file, sqlite3** out, bool write, bool* unchanging) {
    *out = nullptr;
    if (unchanging) *unchanging = false;
    if (PathTooLong(file)) return TML_PLOVA_PathTooLong;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return StatusOfErrno(errno);
    if (!S_ISREG(st.st_mode) || st.st_size == 0) return TML_PLOVA_NotAfuFile;
    int flags = ::access(file.c_str(), W_OK) == 0 ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    sqlite3* db = nullptr;
    if (int status = open_connection(file, flags, &db)) return status;
    int format = 0;
    int status = verify(db, &format);
    // A write needs the store as it is: no read-only stand-in for it.
    if (status && !write && may_read_as_unchanging(db, file, status)) {
        sqlite3_close_v2(db);
        db = nullptr;
        status = open_connection(uri_of(file), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, &db);
        if (status == 0) status = verify(db, &format);
        if (status == 0 && unchanging) *unchanging = true;
    }
    if (status == 0) {
        FileHeader header;
        if (read_file_header(db, &header) && header.wal) {
            // Every commit syncs the log before it returns; a log that a
            // large record grew is cut back when it starts again.
            status = Execute(db, "PRAGMA synchronous = FULL");
            if (status == 0) status = Execute(db, "PRAGMA journal_size_limit = 4194304");
        }
    }
    if (status) {
        sqlite3_close_v2(db);
        return status;
    }
    *out = db;
    return 0;
}

void CloseStore(sqlite3* db) { sqlite3_close_v2(db); }

Session::~Session() {
    if (owned_) CloseStore(owned_);
}

int Session::Open(const char* file, int handle, bool write) {
    if (!file || !*file) return TML_PLOVA_NoFileName;
    std::string name(file);
    if (write) {
        if (PathTooLong(name)) return TML_PLOVA_PathTooLong;
        struct stat st {};
        if (::stat(file, &st) != 0) return StatusOfErrno(errno);
        if (!IsWritablePath(name)) return TML_PLOVA_NotWritable;
    }
    if (handle >= 0) {
        std::lock_guard lock(handles().mutex);
        auto it = handles().open.find(handle);
        if (it != handles().open.end()) {
            // The absolute name it was opened by serves at once; another name
            // only when it leads to the same file.
            bool same = name[0] == '/' && it->second.file == name;
            if (!same) {
                std::string canonical = canonical_path(name);
                same = !canonical.empty() && it->second.canonical == canonical;
            }
            // A handle opened as a file that does not change reads; a write
            // opens the file by name for the call.
            if (same && !(write && it->second.unchanging)) {
                db_ = it->second.db;
                return 0;
            }
        }
    }
    // No open handle for this file: open it by name for this call.
    int status = OpenStore(name, &owned_, write);
    if (status) return status;
    db_ = owned_;
    return 0;
}

void ReleaseAll() {
    std::map<int, Connection> all;
    {
        std::lock_guard lock(handles().mutex);
        all.swap(handles().open);
    }
    for (auto& [h, c] : all) {
        DropStatements(c.db);
        CloseStore(c.db);
    }
}

void TerminateTexts(TML_plova_header_s& header) {
    for (auto& field : header.text_fields) field[sizeof(field) - 1] = '\0';
    for (auto& slot : header.text_slots) slot[sizeof(slot) - 1] = '\0';
}

}  // namespace plova::detail

using namespace plova::detail;

extern "C" {

int TML_AFU_Open(int* handle, const char* file) {
    if (!handle || !file || !*file) return TML_PLOVA_NoFileName;
    try {
        sqlite3* db = nullptr;
        bool unchanging = false;
        if (int status = OpenStore(file, &db, false, &unchanging)) return status;
        KeepStatements(db);
        std::lock_guard lock(handles().mutex);
        int h = handles().next;
        handles().next = h == INT_MAX ? 1 : h + 1;
        handles().open[h] = Connection{db, file, canonical_path(file), unchanging};
        *handle = h;
        return 0;
    } catch (const std::bad_alloc&) {
        return TML_PLOVA_NoMemory;
    } catch (const std::exception&) {
        return TML_PLOVA_IoError;
    }
}

int TML_AFU_Close(int handle, const char* /*file*/) {
    sqlite3* db = nullptr;
    {
        std::lock_guard lock(handles().mutex);
        auto it = handles().open.find(handle);
        if (it == handles().open.end()) return TML_PLOVA_BadHandle;
        db = it->second.db;
        handles().open.erase(it);
    }
    DropStatements(db);
    CloseStore(db);
    return 0;
}

bool TML_AFU_IsWritable(const char* file) {
    if (!file || !*file) return false;
    try {
        return IsWritablePath(file);
    } catch (const std::exception&) {
        return false;
    }
}

}  // extern "C"

namespace plova::testing {

void SetWriteHook(std::function<void()> hook) {
    std::lock_guard lock(hook_mutex());
    write_hook() = std::move(hook);
}

int OpenConnectionCount() {
    std::lock_guard lock(handles().mutex);
    return static_cast<int>(handles().open.size());
}

std::string ExecuteSql(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string result;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        result = db ? sqlite3_errmsg(db) : "cannot open";
    } else {
        char* err = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) result = err ? err : "failed";
        sqlite3_free(err);
    }
    sqlite3_close_v2(db);
    return result;
}

std::string QueryText(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string result;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        result = std::string("error: ") + (db ? sqlite3_errmsg(db) : "cannot open");
    } else {
        Statement s(db, sql.c_str());
        const int rc = s.Step();
        if (rc == SQLITE_ROW) result = s.Text(0);
        else if (rc != SQLITE_DONE) result = std::string("error: ") + sqlite3_errmsg(db);
    }
    sqlite3_close_v2(db);
    return result;
}

std::string IntegrityCheck(const std::string& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::string err = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close_v2(db);
        return err;
    }
    std::string result;
    {
        Statement s(db, "PRAGMA integrity_check");
        while (s.Step() == SQLITE_ROW) {
            if (!result.empty()) result += "\n";
            result += s.Text(0);
        }
    }
    if (result.empty()) result = sqlite3_errmsg(db);
    sqlite3_close_v2(db);
    return result;
}

}  // namespace plova::testing
