// Prepared statements of the store, and the statements an open handle keeps
// prepared between calls.
//
// Preparing a statement parses its text and plans it, which costs more than
// running it on a small record. A connection of TML_AFU_Open keeps the
// statements its calls prepared, reset and unbound, and a later statement of
// the same text on it takes one of them instead of preparing it again. A
// connection opened for one call prepares and finalizes as before. The kept
// statements are finalized before the handle's connection closes: SQLite
// closes a connection only when none of its statements is left.
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "store_internal.h"

namespace plova::detail {

namespace {

// The most statements one connection keeps (the store's calls use fewer).
constexpr std::size_t kMostKept = 48;

struct Kept {
    std::mutex mutex;
    std::unordered_map<sqlite3*, std::vector<sqlite3_stmt*>> idle;  // by connection
};

Kept& kept() {
    static auto* k = new Kept;
    return *k;
}

}  // namespace

void KeepStatements(sqlite3* db) {
    std::lock_guard lock(kept().mutex);
    kept().idle[db];
}

void DropStatements(sqlite3* db) {
    std::vector<sqlite3_stmt*> idle;
    {
        std::lock_guard lock(kept().mutex);
        auto it = kept().idle.find(db);
        if (it == kept().idle.end()) return;
        idle.swap(it->second);
        kept().idle.erase(it);
    }
    for (sqlite3_stmt* s : idle) sqlite3_finalize(s);
}

Statement::Statement(sqlite3* db, const char* sql) : db_(db) {
    {
        std::lock_guard lock(kept().mutex);
        auto it = kept().idle.find(db);
        if (it != kept().idle.end()) {
            kept_ = true;
            std::vector<sqlite3_stmt*>& idle = it->second;
            for (std::size_t i = 0; i < idle.size(); ++i) {
                if (std::strcmp(sqlite3_sql(idle[i]), sql) != 0) continue;
                stmt_ = idle[i];
                idle[i] = idle.back();
                idle.pop_back();
                return;
            }
        }
    }
    prepare_rc_ = sqlite3_prepare_v3(db, sql, -1, kept_ ? SQLITE_PREPARE_PERSISTENT : 0, &stmt_, nullptr);
}

Statement::~Statement() {
    if (kept_ && stmt_) {
        // Reset, it holds no read of the file; unbound, no caller's values.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        std::lock_guard lock(kept().mutex);
        auto it = kept().idle.find(db_);
        if (it != kept().idle.end() && it->second.size() < kMostKept) {
            it->second.push_back(stmt_);
            stmt_ = nullptr;
        }
    }
    sqlite3_finalize(stmt_);
}

Statement& Statement::Bind(int i, int v) {
    sqlite3_bind_int(stmt_, i, v);
    return *this;
}
Statement& Statement::Bind(int i, std::int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
}
Statement& Statement::Bind(int i, const std::string& text) {
    sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}
Statement& Statement::BindBlob(int i, const void* data, std::size_t bytes) {
    if (!data) sqlite3_bind_null(stmt_, i);
    else sqlite3_bind_blob64(stmt_, i, data, bytes, SQLITE_STATIC);
    return *this;
}
int Statement::Step() { return stmt_ ? sqlite3_step(stmt_) : prepare_rc_; }
int Statement::Reset() { return sqlite3_reset(stmt_); }
std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }
std::string Statement::Text(int column) const {
    const unsigned char* t = sqlite3_column_text(stmt_, column);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string();
}
const void* Statement::Blob(int column) const { return sqlite3_column_blob(stmt_, column); }
std::size_t Statement::Bytes(int column) const { return static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)); }
bool Statement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

}  // namespace plova::detail
