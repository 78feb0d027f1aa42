// Creating AFU files, the clock-time text and the store's error module.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>

#include "kestra/error.h"
#include "kestra/memory.h"
#include "plova/testing.h"
#include "store_internal.h"

namespace plova::detail {

namespace {

// The tables of an AFU store. One row per record in afu_record; its values
// apart in afu_values, so that renaming or listing never touches them.
// afu_store holds the format version and the highest index ever given.
// afu_name_stem lists the stems of record names whose numbers the store
// keeps; afu_name_number holds, for each such stem, the number that follows
// it in each record name that has one (kind 1: what atoi reads of the rest;
// kind 2: the rest when it is all digits), so that the largest is one index
// step away (see store_name_numbers.cpp).
const char* const kSchema =
    "CREATE TABLE afu_store(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
    "INSERT INTO afu_store(key, value) VALUES('format', 2), ('highest_index', 0);"
    "CREATE TABLE afu_record(record_index INTEGER PRIMARY KEY, name TEXT NOT NULL, time_stamp TEXT NOT NULL,"
    " point_count INTEGER NOT NULL, data_format INTEGER NOT NULL, even INTEGER NOT NULL, header BLOB NOT NULL);"
    "CREATE INDEX afu_record_name ON afu_record(name, record_index);"
    "CREATE TABLE afu_values(record_index INTEGER PRIMARY KEY, x BLOB, y BLOB NOT NULL);"
    "CREATE TABLE afu_name_stem(stem TEXT PRIMARY KEY NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE afu_name_number(kind INTEGER NOT NULL, stem TEXT NOT NULL, number INTEGER NOT NULL,"
    " record_index INTEGER NOT NULL, PRIMARY KEY(kind, stem, number, record_index)) WITHOUT ROWID;"
    "CREATE INDEX afu_name_number_record ON afu_name_number(record_index);";
static_assert(kNewFormatVersion == 2, "the schema above is that of format 2");
// The page size of a new store.
constexpr int kPageSize = 4096;

// Writes the tables into a new or empty database file, and what `fill`
// adds (when given), in one transaction, and merges the log into the file.
//
// A new store is of the new format: its headers are encoded compactly (a
// few hundred bytes instead of 5.6 KiB), so that a small record's row takes
// a fraction of a page of 4 KiB, and it keeps a write-ahead log: a commit
// appends the pages it changed to the log and syncs the log once, where a
// rollback journal costs a copy of every page it changes and four syncs.
// The log is merged into the file when it has grown (SQLite's automatic
// checkpoint) and when the last connection closes, so that a closed store is
// one file again. A new store is merged here, and its file checked to hold
// every page: a merge at the close reports no failure, and a store whose
// first page is still in its log would not be taken for a store.
int write_schema(const std::string& path, const std::function<int(sqlite3*)>& fill) {
    const char* vfs = StoreVfs();
    if (!vfs) return TML_PLOVA_OpenFailed;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        return rc == SQLITE_FULL ? TML_PLOVA_DiskFull : TML_PLOVA_OpenFailed;
    }
    // Writers of one file wait for each other, this one too.
    sqlite3_busy_timeout(db, 10000);
    const std::string schema = kSchema;
    std::string sql = "PRAGMA page_size = " + std::to_string(kPageSize) +
                      "; PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                      " BEGIN IMMEDIATE; PRAGMA application_id = " +
                      std::to_string(kApplicationId) + ";" + schema;
    rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    int status = rc == SQLITE_OK ? 0 : StatusOfSqlite(rc);
    if (status == 0 && fill) status = fill(db);
    if (status == 0) {
        rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        status = rc == SQLITE_OK ? 0 : StatusOfSqlite(rc);
    }
    if (status) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (status == 0) {
        // The row of a checkpoint: whether it was blocked, the frames of
        // the log, the frames merged.
        Statement s(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        rc = s.Step();
        if (rc != SQLITE_ROW) status = StatusOfSqlite(rc ? rc : SQLITE_IOERR);
        else if (s.Int(0) != 0 || s.Int(1) != s.Int(2)) status = TML_PLOVA_Busy;
    }
    if (status == 0) {
        Statement pages(db, "PRAGMA page_count");
        sqlite3_file* f = nullptr;
        sqlite3_int64 size = 0;
        if (pages.Step() != SQLITE_ROW ||
            sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods ||
            f->pMethods->xFileSize(f, &size) != SQLITE_OK || size < pages.Int(0) * sqlite3_int64{kPageSize})
            status = TML_PLOVA_IoError;
    }
    if (sqlite3_close(db) != SQLITE_OK && status == 0) status = TML_PLOVA_IoError;
    return status;
}

// Removes the files SQLite may have made beside a database.
void remove_beside(const std::string& path) {
    for (const char* beside : {"-journal", "-wal", "-shm"}) std::remove((path + beside).c_str());
}

std::string directory_of(const std::string& file) {
    std::string::size_type slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

// The temporary name a new store is built under beside `path`: its name
// with ".new-<process>-<count>", the name cut so that the temporary name
// and the journal beside it stay within a folder's 255 bytes.
std::string temporary_name(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    const std::string suffix = ".new-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const std::string::size_type slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t keep = std::min(path.size() - start, 255 - std::strlen("-journal") - suffix.size());
    return path.substr(0, start + keep) + suffix;
}

std::mutex& clock_mutex() {
    static auto* m = new std::mutex;
    return *m;
}

std::string& fixed_clock() {
    static auto* s = new std::string;
    return *s;
}

}  // namespace

int CreateStore(const std::string& path, const std::function<int(sqlite3*)>& fill) {
    if (PathTooLong(path)) return TML_PLOVA_PathTooLong;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        // An existing file is never replaced; one of 0 bytes holds nothing
        // and becomes the store (or stays empty when that fails).
        if (!S_ISREG(st.st_mode) || st.st_size != 0) return TML_PLOVA_FileExists;
        if (!IsWritablePath(path)) return TML_PLOVA_NotWritable;
        const int status = write_schema(path, fill);
        if (status) {
            if (::truncate(path.c_str(), 0) != 0) return status;
            remove_beside(path);
        }
        return status;
    }
    if (errno != ENOENT) return StatusOfErrno(errno);
    std::string dir = directory_of(path);
    struct stat dst {};
    if (::stat(dir.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode)) return TML_PLOVA_OpenFailed;
    if (::access(dir.c_str(), W_OK | X_OK) != 0) return TML_PLOVA_NotWritable;

    // The store is built under a temporary name and then linked into
    // place, so that the file exists only when it is complete, and a file
    // that appeared meanwhile is not replaced.
    const std::string temp = temporary_name(path);
    int status = write_schema(temp, fill);
    if (status == 0) {
        if (::link(temp.c_str(), path.c_str()) != 0) {
            int e = errno;
            if (e == EEXIST) status = TML_PLOVA_FileExists;
            else if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
                return 0;
            else status = errno == EEXIST ? TML_PLOVA_FileExists : TML_PLOVA_OpenFailed;
        }
    }
    ::unlink(temp.c_str());
    remove_beside(temp);
    return status;
}

std::string ClockTime() {
    {
        std::lock_guard lock(clock_mutex());
        if (!fixed_clock().empty()) return fixed_clock();
    }
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%s-%04d %02d:%02d:%02d", tm.tm_mday, kMonths[tm.tm_mon % 12],
                  (tm.tm_year + 1900) % 10000, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

}  // namespace plova::detail

using namespace plova::detail;

extern "C" {

int TML_AFU_CreateEmptyAfu(const char* file) {
    if (!file || !*file) return TML_PLOVA_NoFileName;
    try {
        return CreateStore(file, nullptr);
    } catch (const std::bad_alloc&) {
        return TML_PLOVA_NoMemory;
    } catch (const std::exception&) {
        return TML_PLOVA_IoError;
    }
}

int TML_AFU_OpenNew(int* handle, const char* file) {
    if (!handle || !file || !*file) return TML_PLOVA_NoFileName;
    if (int status = TML_AFU_CreateEmptyAfu(file)) return status;
    return TML_AFU_Open(handle, file);
}

int TML_AFU_AskClockTime(char** time_text) {
    if (!time_text) return TML_PLOVA_NoFileName;
    *time_text = nullptr;
    try {
        *time_text = SM_string_copy(ClockTime().c_str());
        return 0;
    } catch (const std::bad_alloc&) {
        return TML_PLOVA_NoMemory;
    }
}

}  // extern "C"

namespace plova::testing {

void SetClockTime(const std::string& text) {
    std::lock_guard lock(clock_mutex());
    fixed_clock() = text;
}

}  // namespace plova::testing

// ---- error module -------------------------------------------------------------

namespace {

const char* store_message(int code, void*) {
    switch (code) {
        case TML_PLOVA_NoFileName: return "No AFU file name was given, or a required argument is null.";
        case TML_PLOVA_FileNotFound: return "The AFU file does not exist.";
        case TML_PLOVA_NameExists: return "A record of this name exists already in the AFU file.";
        case TML_PLOVA_InvalidRecordName:
            return "The record name is not valid: it must have 1 to 80 characters, each a letter, a digit or one "
                   "of + _ - ( ) [ ] , . :";
        case TML_PLOVA_NoValues: return "The record has no abscissa or ordinate values.";
        case TML_PLOVA_NotAfuFile: return "The file is not an AFU file.";
        case TML_PLOVA_OpenFailed: return "The file could not be opened.";
        case TML_PLOVA_FileExists: return "The file exists already.";
        case TML_PLOVA_Damaged: return "The AFU file is damaged.";
        case TML_PLOVA_RecordNotFound: return "The AFU file has no record of this index.";
        case TML_PLOVA_BadHandle: return "The handle is not an open AFU file.";
        case TML_PLOVA_IoError: return "The AFU file could not be read or written.";
        case TML_PLOVA_TooManyPoints: return "The record has too many points.";
        case TML_PLOVA_NoCoefficients: return "The record holds no valid function coefficients.";
        case TML_PLOVA_NegativeId: return "The version, response id and reference id may not be negative.";
        case TML_PLOVA_Busy: return "The AFU file is locked by another process.";
        case TML_PLOVA_DiskFull: return "There is no space left for the AFU file.";
        case TML_PLOVA_NoMemory: return "Out of memory.";
        case TML_PLOVA_InvalidArgument: return "An argument is out of its range.";
        case TML_PLOVA_InvalidIndex: return "The record index must be 1 or more.";
        case TML_PLOVA_IdLineTooLong: return "An id line is longer than 80 characters.";
        case TML_PLOVA_AxisLabelTooLong: return "An axis label is longer than 20 characters.";
        case TML_PLOVA_UnitLabelTooLong: return "A unit label is longer than 20 characters.";
        case TML_PLOVA_OwnerTooLong: return "The owner is longer than 16 characters.";
        case TML_PLOVA_InvalidResponse:
            return "The response direction must have at most 4 characters, each a letter, a digit, + or -.";
        case TML_PLOVA_InvalidReference:
            return "The reference direction must have at most 4 characters, each a letter, a digit, + or -.";
        case TML_PLOVA_NotWritable: return "The AFU file may not be written.";
        case TML_PLOVA_InvalidExtrapolation: return "The extrapolation is not allowed with this interpolation.";
        case TML_PLOVA_PathTooLong:
            static_assert(TML_PLOVA_MAX_PATH == 4064 && kMaxNameComponent == 251, "the text below gives both");
            return "The path of the AFU file is longer than 4064 bytes, or its name longer than 251 bytes.";
        default: return nullptr;
    }
}

const Velk::Error::ErrorRegistrant g_store_errors(3803500, 100, &store_message, nullptr);

}  // namespace
