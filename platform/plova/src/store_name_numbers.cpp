// Numbers that follow the stems of record names. A unique name is a stem
// and the number after the largest that follows the stem in the file's
// names; finding that largest by reading every name of the stem costs the
// whole file when the stem is a common one (acc1 ... acc99999). Files of
// format 2 keep, for the stems they follow, the number of every record name
// that has one (afu_name_number), so that the largest is one index step
// away; every add, rename, save, copy and delete keeps them in step inside
// its own transaction. Format-1 files have no such tables: their numbers are
// read from the names of the stem each time.
//
// A stem is followed once it is the stem of a record name of the file (the
// name without its trailing digits) or once a write asks for it; from then
// on its numbers are kept. Only numbers above 0 are kept: the largest is
// never below 0.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "store_internal.h"

namespace plova::detail {

namespace {

constexpr NumberRule kRules[] = {NumberRule::Atoi, NumberRule::Digits};
// Where a number of digits is held, so that adding one never overflows.
constexpr std::int64_t kDigitsCap = 1000000000000000000LL;

// The smallest text above every text that starts with `prefix`, or "" when
// there is none (a prefix of 0xff bytes only).
std::string prefix_upper_bound(std::string prefix) {
    while (!prefix.empty()) {
        unsigned char last = static_cast<unsigned char>(prefix.back());
        if (last < 0xff) {
            prefix.back() = static_cast<char>(last + 1);
            return prefix;
        }
        prefix.pop_back();
    }
    return prefix;
}

// What atoi reads at the start of `text` (blanks, a sign, digits), held
// within [INT_MIN, INT_MAX - 1] so that the next number always fits an int.
std::int64_t clamped_atoi(const char* p) {
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    std::int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        if (v > INT_MAX) break;
    }
    if (negative) v = -v;
    if (v > INT_MAX - 1) return INT_MAX - 1;
    if (v < INT_MIN) return INT_MIN;
    return v;
}

// The number of a run of digits, held at kDigitsCap; -1 unless `text` is
// digits only and not empty.
std::int64_t digits_value(const char* p) {
    if (!*p) return -1;
    // Below the cap, ten times the value and a digit still fit 64 bits.
    std::uint64_t v = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') return -1;
        if (v < kDigitsCap) v = std::min<std::uint64_t>(v * 10 + static_cast<std::uint64_t>(*p - '0'), kDigitsCap);
    }
    return static_cast<std::int64_t>(v);
}

int step_done(Statement& s) {
    const int rc = s.Step();
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? 0 : StatusOfSqlite(rc);
}

int is_followed(sqlite3* db, const std::string& stem, bool* followed) {
    Statement s(db, "SELECT 1 FROM afu_name_stem WHERE stem = ?1");
    if (s.PrepareStatus() != SQLITE_OK) return StatusOfSqlite(s.PrepareStatus());
    s.Bind(1, stem);
    const int rc = s.Step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return StatusOfSqlite(rc);
    *followed = rc == SQLITE_ROW;
    return 0;
}

// Calls `each(index, name)` for every record whose name starts with `stem`.
template <class F>
int for_names_of_stem(sqlite3* db, const std::string& stem, F&& each) {
    const std::string upper = prefix_upper_bound(stem);
    Statement s(db, upper.empty() ? "SELECT record_index, name FROM afu_record WHERE name >= ?1"
                                  : "SELECT record_index, name FROM afu_record WHERE name >= ?1 AND name < ?2");
    if (s.PrepareStatus() != SQLITE_OK) return StatusOfSqlite(s.PrepareStatus());
    s.Bind(1, stem);
    if (!upper.empty()) s.Bind(2, upper);
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
        if (int status = each(s.Int(0), s.Text(1))) return status;
    }
    return rc == SQLITE_DONE ? 0 : StatusOfSqlite(rc);
}

// Keeps the numbers of record `index`, named `name`, for a followed stem.
class NumberWriter {
public:
    explicit NumberWriter(sqlite3* db)
        : s_(db, "INSERT OR IGNORE INTO afu_name_number(kind, stem, number, record_index) VALUES(?1, ?2, ?3, ?4)") {}
    int Add(const std::string& stem, std::int64_t index, const std::string& name) {
        if (s_.PrepareStatus() != SQLITE_OK) return StatusOfSqlite(s_.PrepareStatus());
        for (NumberRule rule : kRules) {
            std::int64_t number = 0;
            if (!NumberAfterStem(rule, name, stem, &number)) continue;
            s_.Reset();
            s_.Bind(1, static_cast<int>(rule)).Bind(2, stem).Bind(3, number).Bind(4, index);
            if (int status = step_done(s_)) return status;
        }
        return 0;
    }

private:
    Statement s_;
};

// Starts following a stem: its numbers from the names the file holds now.
int follow(sqlite3* db, const std::string& stem) {
    {
        Statement s(db, "INSERT OR IGNORE INTO afu_name_stem(stem) VALUES(?1)");
        if (s.PrepareStatus() != SQLITE_OK) return StatusOfSqlite(s.PrepareStatus());
        s.Bind(1, stem);
        if (int status = step_done(s)) return status;
    }
    NumberWriter writer(db);
    return for_names_of_stem(db, stem, [&](std::int64_t index, const std::string& name) {
        return writer.Add(stem, index, name);
    });
}

}  // namespace

bool NumberAfterStem(NumberRule rule, const std::string& name, const std::string& stem, std::int64_t* number) {
    if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) return false;
    const char* rest = name.c_str() + stem.size();
    const std::int64_t v = rule == NumberRule::Atoi ? clamped_atoi(rest) : digits_value(rest);
    if (v <= 0) return false;
    *number = v;
    return true;
}

std::string StemOf(const std::string& name) {
    std::size_t end = name.size();
    while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
    return name.substr(0, end);
}

int LargestNumberAfter(sqlite3* db, NumberRule rule, const std::string& stem, bool in_write, std::int64_t* largest) {
    *largest = 0;
    int format = 0;
    if (int status = StoreFormat(db, &format)) return status;
    bool followed = false;
    if (format >= 2) {
        if (int status = is_followed(db, stem, &followed)) return status;
        if (!followed && in_write) {
            if (int status = follow(db, stem)) return status;
            followed = true;
        }
    }
    if (!followed) {
        return for_names_of_stem(db, stem, [&](std::int64_t, const std::string& name) {
            std::int64_t number = 0;
            if (NumberAfterStem(rule, name, stem, &number) && number > *largest) *largest = number;
            return 0;
        });
    }
    Statement s(db, "SELECT number FROM afu_name_number WHERE kind = ?1 AND stem = ?2 ORDER BY number DESC LIMIT 1");
    if (s.PrepareStatus() != SQLITE_OK) return StatusOfSqlite(s.PrepareStatus());
    s.Bind(1, static_cast<int>(rule)).Bind(2, stem);
    const int rc = s.Step();
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? 0 : StatusOfSqlite(rc);
    // Kept numbers are within the rule's range; a damaged file's may not be.
    *largest = std::clamp<std::int64_t>(s.Int(0), 0, rule == NumberRule::Atoi ? INT_MAX - 1 : kDigitsCap);
    return 0;
}

int NoteNameAdded(sqlite3* db, int index, const std::string& name) {
    int format = 0;
    if (int status = StoreFormat(db, &format)) return status;
    if (format < 2) return 0;
    // The record's own stem is followed from now on; following it reads the
    // record's numbers with those of the other names of the stem.
    const std::string own = StemOf(name);
    bool followed = false;
    if (int status = is_followed(db, own, &followed)) return status;
    if (!followed)
        if (int status = follow(db, own)) return status;
    // Every followed stem that the name starts with gets its number.
    Statement s(db, "SELECT 1 FROM afu_name_stem WHERE stem = ?1");
    if (s.PrepareStatus() != SQLITE_OK) return StatusOfSqlite(s.PrepareStatus());
    NumberWriter writer(db);
    for (std::size_t length = 0; length < name.size(); ++length) {
        const std::string stem = name.substr(0, length);
        s.Reset();
        s.Bind(1, stem);
        const int rc = s.Step();
        if (rc == SQLITE_DONE) continue;
        if (rc != SQLITE_ROW) return StatusOfSqlite(rc);
        if (int status = writer.Add(stem, index, name)) return status;
    }
    return 0;
}

int NoteNameRemoved(sqlite3* db, int index) {
    int format = 0;
    if (int status = StoreFormat(db, &format)) return status;
    if (format < 2) return 0;
    Statement s(db, "DELETE FROM afu_name_number WHERE record_index = ?1");
    if (s.PrepareStatus() != SQLITE_OK) return StatusOfSqlite(s.PrepareStatus());
    s.Bind(1, index);
    return step_done(s);
}

}  // namespace plova::detail
