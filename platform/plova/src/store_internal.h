// Inner working of the AFU store: connections, handles, statements and
// transactions over SQLite.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>

#include "plova/plova.h"

namespace plova::detail {

// Marks an SQLite database as an AFU store ("AFUS").
constexpr int kApplicationId = 0x41465553;
// Versions of the tables an AFU store may have (afu_store key 'format'):
// 1 the record tables alone, each header as the structure's bytes, pages of
// 16 KiB and a rollback journal; 2 adds the numbers that follow the stems
// of record names (afu_name_stem, afu_name_number), kept in step with every
// write, keeps each header in a compact encoding (store_header_codec.cpp),
// and has pages of 4 KiB and a write-ahead log (store_files.cpp). New files
// are written in the latest; a file keeps its version.
constexpr int kFormatVersions[] = {1, 2};
constexpr int kNewFormatVersion = 2;

// The format version of the open store at `db` (one of kFormatVersions,
// checked at open).
int StoreFormat(sqlite3* db, int* format);

// The header as a store of `format` keeps it.
std::string EncodeHeader(int format, const TML_plova_header_s& header);
// A stored header back into its structure; TML_PLOVA_Damaged when the blob
// is not one header of the format.
int DecodeHeader(int format, const void* blob, std::size_t bytes, TML_plova_header_s* header);

// A store status for an SQLite result code.
int StatusOfSqlite(int rc);

// The name of the file layer that every store connection opens its files
// through (store_vfs.cpp); null when it could not be registered.
const char* StoreVfs();

// Whether a character may stand in a record name.
bool IsNameCharacter(char32_t c);

// A prepared statement; binds and reads by position (from 1 and 0). On a
// connection that keeps its statements (KeepStatements) it is one of them
// (store_statements.cpp).
class Statement {
public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // SQLITE_OK when the statement was prepared.
    int PrepareStatus() const { return prepare_rc_; }
    Statement& Bind(int i, int v);
    Statement& Bind(int i, std::int64_t v);
    Statement& Bind(int i, const std::string& text);
    // A blob that stays valid until the statement has run; null binds NULL.
    Statement& BindBlob(int i, const void* data, std::size_t bytes);
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step();
    int Reset();
    std::int64_t Int(int column) const;
    std::string Text(int column) const;
    const void* Blob(int column) const;
    std::size_t Bytes(int column) const;
    bool IsNull(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    int prepare_rc_ = SQLITE_OK;
    bool kept_ = false;  // goes back to its connection's kept statements
};

// From KeepStatements on, the statements of `db` are kept prepared between
// uses (a connection of an open handle); DropStatements finalizes them and
// must come before the connection closes.
void KeepStatements(sqlite3* db);
void DropStatements(sqlite3* db);

// The connection of one operation: the open handle's, or one opened by name
// for the call and closed at its end.
class Session {
public:
    Session() = default;
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Finds or opens the store. `write` also requires that the file may be
    // written.
    int Open(const char* file, int handle, bool write);
    sqlite3* Db() const { return db_; }

private:
    sqlite3* db_ = nullptr;
    sqlite3* owned_ = nullptr;
};

// Opens an existing AFU store by name and checks that it is one. Without
// `write`, a format-2 store that SQLite cannot open for writing beside
// (see store_connections.cpp) may be opened as a file that does not change;
// *unchanging (when given) says whether it was.
int OpenStore(const std::string& file, sqlite3** db, bool write = true, bool* unchanging = nullptr);
// Creates a new AFU store (TML_AFU_CreateEmptyAfu), holding what `fill`
// (when given) writes into it inside the transaction that makes its
// tables: the file appears complete or not at all.
int CreateStore(const std::string& path, const std::function<int(sqlite3*)>& fill);
// Closes a connection opened by OpenStore.
void CloseStore(sqlite3* db);

// One write transaction (BEGIN IMMEDIATE); rolled back unless committed.
// Inside a transaction already open on the connection it is a savepoint of
// it, whose writes are kept or dropped with the outer transaction.
class Transaction {
public:
    explicit Transaction(sqlite3* db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    int BeginStatus() const { return begin_rc_; }
    // Runs the test hook, then commits; gives a store status.
    int Commit();

private:
    sqlite3* db_;
    int begin_rc_;
    bool nested_ = false;
    bool done_ = false;
};

// Runs a statement without results; a store status.
int Execute(sqlite3* db, const char* sql);

// The current clock-time text.
std::string ClockTime();

// Texts of a header, each cut at its last byte so that a header read from a
// file or given by a caller is always terminated.
void TerminateTexts(TML_plova_header_s& header);

// Whether the file may be written (TML_AFU_IsWritable).
bool IsWritablePath(const std::string& file);
// Whether the absolute path of a file is longer than an AFU file's may be,
// or its last component longer than the names derived from it allow.
bool PathTooLong(const std::string& file);
// The status of a failed stat() or open() of an AFU file by name.
int StatusOfErrno(int e);
// Longest last component of an AFU file's name: its log and shared-memory
// files add 4 bytes to it, and no name in a folder may pass 255.
constexpr std::size_t kMaxNameComponent = 255 - 4;

// The highest index the file ever gave (never below the largest present).
int HighestIndex(sqlite3* db, int* highest);
// Whether a record other than `except_index` has the name; *taken the answer.
int IsNameTaken(sqlite3* db, const std::string& name, int except_index, bool* taken);
// A valid name for a new record of the file, made from `wanted` as
// TML_AFU_AskValidRecordName describes. `in_write`: the call runs inside a
// write transaction, which may then start following the stem it asks for.
int MakeValidUniqueName(sqlite3* db, const std::string& wanted, bool in_write, std::string* out);

// How a name's rest after a stem is read as a number (store_name_numbers.cpp).
enum class NumberRule {
    Atoi = 1,    // what atoi reads of the rest, held within [INT_MIN, INT_MAX - 1]
    Digits = 2,  // the rest when it is digits only, held at 10^18
};
// The number of `name` after `stem`: false when the name does not start
// with the stem, is not longer, or its number is not above 0.
bool NumberAfterStem(NumberRule rule, const std::string& name, const std::string& stem, std::int64_t* number);
// The name without its trailing digits.
std::string StemOf(const std::string& name);
// The largest number after `stem` in the file's names under `rule`, 0 when
// none is above 0. `in_write` as for MakeValidUniqueName.
int LargestNumberAfter(sqlite3* db, NumberRule rule, const std::string& stem, bool in_write, std::int64_t* largest);
// Keep the name numbers of a format-2 file in step, inside the write's
// transaction: after record `index` got `name` (add, copy, save, rename),
// and before its name goes (delete, save, rename). Format 1: nothing.
int NoteNameAdded(sqlite3* db, int index, const std::string& name);
int NoteNameRemoved(sqlite3* db, int index);

}  // namespace plova::detail

// What a name chooser asks through (TML_AFU_file_names_s of plova.h).
struct TML_AFU_file_names_s {
    sqlite3* db = nullptr;
    bool in_write = false;
    int status = 0;  // the first question that failed
};

namespace plova::detail {

// Closes every connection the store keeps.
void ReleaseAll();

// The test hook of plova/testing.h, run inside every write transaction just
// before it commits.
void RunWriteHook();

// Puts every header field into the older format's words of the header
// (plova/plova_legacy.h); words that carry no field keep their values.
void WriteLegacyWords(TML_plova_header_s& header);

}  // namespace plova::detail
