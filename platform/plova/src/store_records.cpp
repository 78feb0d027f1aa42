// Records of the AFU store: indexes, headers, values, and the writes (add,
// save, copy, delete, rename), each one transaction.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kestra/memory.h"
#include "kestra/str.h"
#include "store_internal.h"

namespace plova::detail {

namespace {

// Runs `body` and turns what escapes it into a status.
template <class F>
int guarded(F&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return TML_PLOVA_NoMemory;
    } catch (const std::exception&) {
        return TML_PLOVA_IoError;
    }
}

int values_per_point(int data_format) { return data_format == 0 ? 1 : 2; }

// One text column of the record at `index`, as a new string.
int read_record_text(const char* file, int handle, int index, const char* sql, char** out) {
    if (!out) return TML_PLOVA_NoFileName;
    *out = nullptr;
    if (index < 1) return TML_PLOVA_InvalidIndex;
    return guarded([&] {
        Session session;
        if (int status = session.Open(file, handle, false)) return status;
        Statement s(session.Db(), sql);
        if (s.PrepareStatus() != SQLITE_OK) return StatusOfSqlite(s.PrepareStatus());
        s.Bind(1, index);
        int rc = s.Step();
        if (rc == SQLITE_DONE) return static_cast<int>(TML_PLOVA_RecordNotFound);
        if (rc != SQLITE_ROW) return StatusOfSqlite(rc);
        *out = SM_string_copy(s.Text(0).c_str());
        return 0;
    });
}

// The highest index the file ever gave (never below the largest present).
int highest_index(sqlite3* db, int* highest) {
    {
        // The row is part of every store: missing or not a number, the store
        // is damaged (a highest index of 0 would make every add collide).
        Statement row(db, "SELECT typeof(value) FROM afu_store WHERE key = 'highest_index'");
        if (row.PrepareStatus() != SQLITE_OK) return StatusOfSqlite(row.PrepareStatus());
        const int rc = row.Step();
        if (rc == SQLITE_DONE) return TML_PLOVA_Damaged;
        if (rc != SQLITE_ROW) return StatusOfSqlite(rc);
        if (row.Text(0) != "integer") return TML_PLOVA_Damaged;
    }
    Statement s(db,
                "SELECT max((SELECT value FROM afu_store WHERE key = 'highest_index'),"
                " (SELECT ifnull(max(record_index), 0) FROM afu_record))");
    if (s.PrepareStatus() != SQLITE_OK) return StatusOfSqlite(s.PrepareStatus());
    int rc = s.Step();
    if (rc != SQLITE_ROW) return StatusOfSqlite(rc);
    std::int64_t v = s.Int(0);
    if (v < 0 || v > INT32_MAX) return TML_PLOVA_Damaged;
    *highest = static_cast<int>(v);
    return 0;
}

int set_highest_index(sqlite3* db, int highest) {
    Statement s(db, "UPDATE afu_store SET value = ?1 WHERE key = 'highest_index'");
    if (s.PrepareStatus() != SQLITE_OK) return StatusOfSqlite(s.PrepareStatus());
    s.Bind(1, highest);
    int rc = s.Step();
    return rc == SQLITE_DONE ? 0 : StatusOfSqlite(rc);
}

// The header of a record as stored; the texts terminated and the index word
// the record's own.
int read_header(sqlite3* db, int index, TML_plova_header_s* header) {
    Statement s(db, "SELECT header, point_count FROM afu_record WHERE record_index = ?1");
    if (s.PrepareStatus() != SQLITE_OK) return StatusOfSqlite(s.PrepareStatus());
    s.Bind(1, index);
    int rc = s.Step();
    if (rc == SQLITE_DONE) return TML_PLOVA_RecordNotFound;
    if (rc != SQLITE_ROW) return StatusOfSqlite(rc);
    int format = 0;
    if (int status = StoreFormat(db, &format)) return status;
    if (int status = DecodeHeader(format, s.Blob(0), s.Bytes(0), header)) return status;
    // The store writes the header's point count as the number of values it
    // keeps: a header that says otherwise does not belong to its values.
    if (header->point_count != s.Int(1)) return TML_PLOVA_Damaged;
    TerminateTexts(*header);
    header->record_index = index;
    return 0;
}

// A read transaction around the reads of one record, so that its row and its
// value blobs come from one version of the file; none when the connection is
// already inside a transaction.
class ReadSnapshot {
public:
    explicit ReadSnapshot(sqlite3* db) : db_(db) {
        if (sqlite3_get_autocommit(db)) {
            rc_ = run(db, "BEGIN");
            own_ = rc_ == SQLITE_OK;
        }
    }
    // Ending a read-only transaction changes nothing; should the commit be
    // refused, the roll-back still ends it, so that no read is left holding
    // the file against its writers.
    ~ReadSnapshot() {
        if (own_ && run(db_, "COMMIT") != SQLITE_OK) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;
    int Status() const { return rc_ == SQLITE_OK ? 0 : StatusOfSqlite(rc_); }

private:
    // As a statement, which an open handle keeps prepared.
    static int run(sqlite3* db, const char* sql) {
        Statement s(db, sql);
        const int rc = s.Step();
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    sqlite3* db_;
    int rc_ = SQLITE_OK;
    bool own_ = false;
};

// SQLite copies a value's pages through its page cache, which keeps them
// (up to its size) after the read: a second copy of a large record's values
// in memory. For a large read the cache is made small, so that it recycles a
// few pages that stay in the processor's cache, and gets its size back after.
class SmallPageCache {
public:
    static constexpr std::size_t kLargeBytes = 1 << 20;
    SmallPageCache(sqlite3* db, std::size_t bytes) : db_(db) {
        if (bytes < kLargeBytes) return;
        Statement s(db, "PRAGMA cache_size");
        if (s.PrepareStatus() != SQLITE_OK || s.Step() != SQLITE_ROW) return;
        saved_ = std::to_string(s.Int(0));
        if (sqlite3_exec(db, "PRAGMA cache_size = -256", nullptr, nullptr, nullptr) != SQLITE_OK) saved_.clear();
    }
    ~SmallPageCache() {
        if (!saved_.empty()) sqlite3_exec(db_, ("PRAGMA cache_size = " + saved_).c_str(), nullptr, nullptr, nullptr);
    }
    SmallPageCache(const SmallPageCache&) = delete;
    SmallPageCache& operator=(const SmallPageCache&) = delete;

private:
    sqlite3* db_;
    std::string saved_;
};

// One value column of a record opened for reading in place: its bytes go
// from the file's pages straight into the caller's array.
class ValueBlob {
public:
    ValueBlob() = default;
    ~ValueBlob() {
        if (blob_) sqlite3_blob_close(blob_);
    }
    ValueBlob(const ValueBlob&) = delete;
    ValueBlob& operator=(const ValueBlob&) = delete;

    // A value that is no blob or text (a number), or a failed open, is a
    // damaged record.
    int Open(sqlite3* db, const char* column, int index) {
        const int rc = sqlite3_blob_open(db, "main", "afu_values", column, index, 0, &blob_);
        if (rc == SQLITE_OK) return 0;
        return rc == SQLITE_ERROR ? static_cast<int>(TML_PLOVA_Damaged) : StatusOfSqlite(rc);
    }
    std::size_t Bytes() const { return static_cast<std::size_t>(sqlite3_blob_bytes(blob_)); }
    // Reads `bytes` from `offset`; both lie within Bytes().
    int Read(void* out, std::size_t bytes, std::size_t offset) const {
        const int rc = sqlite3_blob_read(blob_, out, static_cast<int>(bytes), static_cast<int>(offset));
        return rc == SQLITE_OK ? 0 : StatusOfSqlite(rc);
    }

private:
    sqlite3_blob* blob_ = nullptr;
};

// What a record's row says of its values, checked against the value blobs
// (opened, not yet read).
struct StoredValues {
    int count = 0;
    int data_format = 0;
    int even = 0;
    bool has_x = false;
    std::string time_stamp;
    ValueBlob x;  // open when has_x: count floats
    ValueBlob y;  // count floats, or count pairs
    std::size_t YValues() const { return static_cast<std::size_t>(count) * values_per_point(data_format); }
    // The bytes the blobs hold.
    std::size_t Bytes() const { return (YValues() + (has_x ? static_cast<std::size_t>(count) : 0)) * sizeof(float); }
};

// typeof() of a column leaves a large blob unread: the row's checks cost the
// same at any point count.
int open_values(sqlite3* db, int index, StoredValues* v) {
    {
        Statement s(db,
                    "SELECT r.point_count, r.data_format, r.even, r.time_stamp, typeof(v.x), typeof(v.y),"
                    " v.record_index IS NULL"
                    " FROM afu_record r LEFT JOIN afu_values v ON v.record_index = r.record_index"
                    " WHERE r.record_index = ?1");
        if (s.PrepareStatus() != SQLITE_OK) return StatusOfSqlite(s.PrepareStatus());
        s.Bind(1, index);
        int rc = s.Step();
        if (rc == SQLITE_DONE) return TML_PLOVA_RecordNotFound;
        if (rc != SQLITE_ROW) return StatusOfSqlite(rc);
        std::int64_t count = s.Int(0), format = s.Int(1);
        if (s.Int(6) != 0 || count < 1 || count > TML_PLOVA_MAX_POINTS || format < 0 || format > 2)
            return TML_PLOVA_Damaged;
        v->count = static_cast<int>(count);
        v->data_format = static_cast<int>(format);
        v->even = static_cast<int>(s.Int(2));
        v->time_stamp = s.Text(3);
        if (s.Text(5) == "null") return TML_PLOVA_Damaged;
        v->has_x = s.Text(4) != "null";
    }
    // Only an even record is stored without its abscissas.
    if (!v->has_x && v->even != 1) return TML_PLOVA_Damaged;
    if (int status = v->y.Open(db, "y", index)) return status;
    if (v->y.Bytes() != v->YValues() * sizeof(float)) return TML_PLOVA_Damaged;
    if (v->has_x) {
        if (int status = v->x.Open(db, "x", index)) return status;
        if (v->x.Bytes() != static_cast<std::size_t>(v->count) * sizeof(float)) return TML_PLOVA_Damaged;
    }
    return 0;
}

// Reads `pairs` interleaved pairs of floats from the start of `blob` into
// first[] and second[], a block at a time through a buffer that stays in the
// processor's cache.
int read_pairs_split(const ValueBlob& blob, std::size_t pairs, float* first, float* second) {
    constexpr std::size_t kBlockPairs = 8192;
    std::vector<float> buffer(2 * std::min(pairs, kBlockPairs));
    for (std::size_t done = 0; done < pairs;) {
        const std::size_t take = std::min(pairs - done, kBlockPairs);
        if (int status = blob.Read(buffer.data(), take * 2 * sizeof(float), done * 2 * sizeof(float))) return status;
        const float* in = buffer.data();
        float* a = first + done;
        float* b = second + done;
        for (std::size_t i = 0; i < take; ++i) {
            a[i] = in[2 * i];
            b[i] = in[2 * i + 1];
        }
        done += take;
    }
    return 0;
}

// Abscissas of an even record stored without them: start + i * increment.
void generate_abscissas(const TML_plova_header_s& header, int count, float* x) {
    const double start = header.abscissa_start, increment = header.abscissa_increment;
    for (int i = 0; i < count; ++i) x[i] = static_cast<float>(start + i * increment);
}

// A record's values as stored, read into new arrays.
struct Values {
    int count = 0;
    int data_format = 0;
    int even = 0;
    bool has_x = false;
    Velk::Memory::ScopedSMArray<float> x;  // count values
    Velk::Memory::ScopedSMArray<float> y;  // count values, or count pairs
    std::string time_stamp;
};

int read_values(sqlite3* db, int index, Values* v) {
    ReadSnapshot snapshot(db);
    if (int status = snapshot.Status()) return status;
    StoredValues stored;
    if (int status = open_values(db, index, &stored)) return status;
    v->count = stored.count;
    v->data_format = stored.data_format;
    v->even = stored.even;
    v->has_x = stored.has_x;
    v->time_stamp = stored.time_stamp;
    const std::size_t ny = stored.YValues();
    SmallPageCache cache(db, stored.Bytes());
    v->y = Velk::Memory::ScopedSMArray<float>(ny);
    if (int status = stored.y.Read(v->y.get(), ny * sizeof(float), 0)) return status;
    if (v->has_x) {
        const std::size_t nx = static_cast<std::size_t>(stored.count);
        v->x = Velk::Memory::ScopedSMArray<float>(nx);
        if (int status = stored.x.Read(v->x.get(), nx * sizeof(float), 0)) return status;
    }
    return 0;
}

// The abscissas of an even record stored without them, made from its header
// (`header` when it has been read already) into a new array.
int make_abscissas(sqlite3* db, int index, const TML_plova_header_s* header, int count,
                   Velk::Memory::ScopedSMArray<float>* x) {
    TML_plova_header_s h;
    if (!header) {
        if (int status = read_header(db, index, &h)) return status;
        header = &h;
    }
    *x = Velk::Memory::ScopedSMArray<float>(static_cast<std::size_t>(count));
    generate_abscissas(*header, count, x->get());
    return 0;
}

// The checks of the values and arguments of an add or save.
int check_write_arguments(const TML_plova_header_s* header, const float* x, const float* y, int count, int even,
                          int data_format) {
    if (!header) return TML_PLOVA_NoFileName;
    if (data_format < 0 || data_format > 2) return TML_PLOVA_InvalidArgument;
    if (count < 1 || !y || (!x && even != 1)) return TML_PLOVA_NoValues;
    if (count > TML_PLOVA_MAX_POINTS) return TML_PLOVA_TooManyPoints;
    return 0;
}

// The header of a write, as it will be stored.
void prepare_header(TML_plova_header_s& h, int index, int stamp, const std::string& clock) {
    TerminateTexts(h);
    h.record_index = index;
    h.legacy.integer_words[0] = index;
    if (stamp) {
        STR_copy(clock.c_str(), TML_PLOVA_TEXT_SLOT_SIZE, h.text_slots[TML_PLOVA_SLOT_MODIFICATION_TIME]);
        if (!h.text_slots[TML_PLOVA_SLOT_CREATION_DATE][0])
            STR_copy(clock.c_str(), TML_PLOVA_TEXT_SLOT_SIZE, h.text_slots[TML_PLOVA_SLOT_CREATION_DATE]);
        if (!h.text_fields[TML_PLOVA_FIELD_CREATION_TIME][0])
            STR_copy(clock.c_str(), TML_PLOVA_TEXT_FIELD_SIZE, h.text_fields[TML_PLOVA_FIELD_CREATION_TIME]);
    }
    WriteLegacyWords(h);
}

int insert_record(sqlite3* db, int index, const std::string& name, const std::string& time_stamp, int count,
                  int data_format, int even, const TML_plova_header_s& header, const float* x, const float* y) {
    {
        Statement s(db,
                    "INSERT INTO afu_record(record_index, name, time_stamp, point_count, data_format, even, header)"
                    " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        if (s.PrepareStatus() != SQLITE_OK) return StatusOfSqlite(s.PrepareStatus());
        s.Bind(1, index).Bind(2, name).Bind(3, time_stamp).Bind(4, count).Bind(5, data_format).Bind(6, even);
        // The stored header counts the points the row holds.
        TML_plova_header_s stored = header;
        stored.point_count = count;
        int format = 0;
        if (int status = StoreFormat(db, &format)) return status;
        const std::string blob = EncodeHeader(format, stored);
        s.BindBlob(7, blob.data(), blob.size());
        int rc = s.Step();
        if (rc != SQLITE_DONE) return StatusOfSqlite(rc);
    }
    Statement s(db, "INSERT OR REPLACE INTO afu_values(record_index, x, y) VALUES(?1, ?2, ?3)");
    if (s.PrepareStatus() != SQLITE_OK) return StatusOfSqlite(s.PrepareStatus());
    s.Bind(1, index);
    s.BindBlob(2, x, static_cast<std::size_t>(count) * sizeof(float));
    s.BindBlob(3, y, static_cast<std::size_t>(count) * values_per_point(data_format) * sizeof(float));
    int rc = s.Step();
    return rc == SQLITE_DONE ? 0 : StatusOfSqlite(rc);
}

// With `choose`, the name is chosen inside the write transaction from the
// names the file holds then (and checked).
int add_record(sqlite3* db, int stamp, TML_plova_header_s* header, const float* x, const float* y, int count,
               int even, int data_format, bool check_name, const std::string* time_stamp,
               TML_AFU_choose_name_f choose = nullptr, void* user = nullptr) {
    if (int status = check_write_arguments(header, x, y, count, even, data_format)) return status;
    TML_plova_header_s h = *header;
    TerminateTexts(h);
    std::string name = h.text_slots[TML_PLOVA_SLOT_RECORD_NAME];
    if (check_name && !choose && TML_AFU_IsValidRecordName(name) != 0) return TML_PLOVA_InvalidRecordName;

    Transaction t(db);
    if (t.BeginStatus() != SQLITE_OK) return StatusOfSqlite(t.BeginStatus());
    if (choose) {
        TML_AFU_file_names_s names;
        names.db = db;
        names.in_write = true;
        Velk::Memory::ScopedSMArray<char> chosen(choose(&names, name.c_str(), user));
        if (names.status) return names.status;
        if (!chosen) return TML_PLOVA_InvalidRecordName;
        name = chosen.get();
        if (name.size() >= TML_PLOVA_TEXT_SLOT_SIZE || TML_AFU_IsValidRecordName(name) != 0)
            return TML_PLOVA_InvalidRecordName;
        std::memset(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], 0, TML_PLOVA_TEXT_SLOT_SIZE);
        std::memcpy(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], name.data(), name.size());
    }
    if (check_name || choose) {
        bool taken = false;
        if (int status = IsNameTaken(db, name, 0, &taken)) return status;
        if (taken) return TML_PLOVA_NameExists;
    }
    int highest = 0;
    if (int status = highest_index(db, &highest)) return status;
    if (highest == INT32_MAX) return TML_PLOVA_InvalidIndex;
    int index = highest + 1;
    std::string clock = ClockTime();
    prepare_header(h, index, stamp, clock);
    h.point_count = count;
    if (int status = insert_record(db, index, name, time_stamp ? *time_stamp : clock, count, data_format,
                                   even == 1 ? 1 : 0, h, x, y))
        return status;
    if (int status = NoteNameAdded(db, index, name)) return status;
    if (int status = set_highest_index(db, index)) return status;
    if (int status = t.Commit()) return status;
    *header = h;
    return 0;
}

// Deletes the row of a record (and with `values` its values).
int delete_rows(sqlite3* db, int index, bool values) {
    const char* const sql[] = {"DELETE FROM afu_record WHERE record_index = ?1",
                               "DELETE FROM afu_values WHERE record_index = ?1"};
    for (int i = 0; i < (values ? 2 : 1); ++i) {
        Statement s(db, sql[i]);
        if (s.PrepareStatus() != SQLITE_OK) return StatusOfSqlite(s.PrepareStatus());
        s.Bind(1, index);
        int rc = s.Step();
        if (rc != SQLITE_DONE) return StatusOfSqlite(rc);
    }
    return 0;
}

int record_exists(sqlite3* db, int index, bool* exists) {
    Statement s(db, "SELECT 1 FROM afu_record WHERE record_index = ?1");
    if (s.PrepareStatus() != SQLITE_OK) return StatusOfSqlite(s.PrepareStatus());
    s.Bind(1, index);
    int rc = s.Step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return StatusOfSqlite(rc);
    *exists = rc == SQLITE_ROW;
    return 0;
}

}  // namespace

int HighestIndex(sqlite3* db, int* highest) { return highest_index(db, highest); }

}  // namespace plova::detail

using namespace plova::detail;

extern "C" {

int TML_AFU_GetHighestIndexOfAllRecords(const char* file, int handle, int* highest) {
    if (!highest) return TML_PLOVA_NoFileName;
    *highest = 0;
    return guarded([&] {
        Session session;
        if (int status = session.Open(file, handle, false)) return status;
        return highest_index(session.Db(), highest);
    });
}

int TML_AFU_GetRecordIndexes(const char* file, int handle, int* count, int** indexes, int* highest) {
    if (!count || !indexes) return TML_PLOVA_NoFileName;
    *count = 0;
    *indexes = nullptr;
    if (highest) *highest = 0;
    return guarded([&] {
        Session session;
        if (int status = session.Open(file, handle, false)) return status;
        std::vector<int> all;
        {
            Statement s(session.Db(), "SELECT record_index FROM afu_record WHERE record_index BETWEEN 1 AND 2147483647"
                                      " ORDER BY record_index");
            if (s.PrepareStatus() != SQLITE_OK) return StatusOfSqlite(s.PrepareStatus());
            int rc;
            while ((rc = s.Step()) == SQLITE_ROW) all.push_back(static_cast<int>(s.Int(0)));
            if (rc != SQLITE_DONE) return StatusOfSqlite(rc);
        }
        int top = 0;
        if (int status = highest_index(session.Db(), &top)) return status;
        if (!all.empty()) {
            int* out = static_cast<int*>(SM_alloc(all.size() * sizeof(int)));
            std::memcpy(out, all.data(), all.size() * sizeof(int));
            *indexes = out;
        }
        *count = static_cast<int>(all.size());
        if (highest) *highest = top;
        return 0;
    });
}

int TML_AFU_AskRecordName(const char* file, int handle, int index, char** name) {
    return plova::detail::read_record_text(file, handle, index, "SELECT name FROM afu_record WHERE record_index = ?1",
                                           name);
}

bool TML_AFU_AskRecordExistedByIndex(const char* file, int handle, int index, int* status) {
    int dummy = 0;
    int& st = status ? *status : dummy;
    bool exists = false;
    st = guarded([&] {
        Session session;
        if (int s = session.Open(file, handle, false)) return s;
        if (index < 1) return 0;
        return record_exists(session.Db(), index, &exists);
    });
    return st == 0 && exists;
}

void TML_AFU_InitializePlovaHeader(TML_plova_header_s* header) {
    if (header) std::memset(header, 0, sizeof *header);
}

int TML_AFU_ReadHeader(const char* file, int index, int handle, TML_plova_header_s* header) {
    if (!header) return TML_PLOVA_NoFileName;
    if (index < 1) return TML_PLOVA_InvalidIndex;
    return guarded([&] {
        Session session;
        if (int status = session.Open(file, handle, false)) return status;
        return read_header(session.Db(), index, header);
    });
}

int TML_AFU_ReadData(const char* file, int index, int handle, float** x, float** y, int* count, int* data_format) {
    if (!x || !y || !count) return TML_PLOVA_NoFileName;
    *x = nullptr;
    *y = nullptr;
    *count = 0;
    if (data_format) *data_format = 0;
    if (index < 1) return TML_PLOVA_InvalidIndex;
    return guarded([&] {
        Session session;
        if (int status = session.Open(file, handle, false)) return status;
        sqlite3* db = session.Db();
        ReadSnapshot snapshot(db);
        if (int status = snapshot.Status()) return status;
        Values v;
        if (int status = read_values(db, index, &v)) return status;
        if (!v.has_x) {
            if (int status = make_abscissas(db, index, nullptr, v.count, &v.x)) return status;
        }
        *x = v.x.release();
        *y = v.y.release();
        *count = v.count;
        if (data_format) *data_format = v.data_format;
        return 0;
    });
}

}  // extern "C"

namespace {

// TML_AFU_ReadDataParts; with `even_abscissas` false, an evenly spaced
// record's abscissas are neither read nor made.
int read_data_parts(const char* file, int index, int handle, TML_plova_header_s* header, float** x, float** first,
                    float** second, int* count, int* data_format, bool even_abscissas) {
    if (!x || !first || !second || !count) return TML_PLOVA_NoFileName;
    *x = nullptr;
    *first = nullptr;
    *second = nullptr;
    *count = 0;
    if (data_format) *data_format = 0;
    if (index < 1) return TML_PLOVA_InvalidIndex;
    return guarded([&] {
        Session session;
        if (int status = session.Open(file, handle, false)) return status;
        sqlite3* db = session.Db();
        ReadSnapshot snapshot(db);
        if (int status = snapshot.Status()) return status;
        if (header) {
            if (int status = read_header(db, index, header)) return status;
        }
        StoredValues stored;
        if (int status = open_values(db, index, &stored)) return status;
        const std::size_t n = static_cast<std::size_t>(stored.count);
        SmallPageCache cache(db, stored.Bytes());
        Velk::Memory::ScopedSMArray<float> o1(n), o2, ox;
        if (stored.data_format == 0) {
            if (int status = stored.y.Read(o1.get(), n * sizeof(float), 0)) return status;
        } else {
            o2 = Velk::Memory::ScopedSMArray<float>(n);
            if (int status = read_pairs_split(stored.y, n, o1.get(), o2.get())) return status;
        }
        if (!even_abscissas && stored.even == 1) {
            // None wanted.
        } else if (stored.has_x) {
            ox = Velk::Memory::ScopedSMArray<float>(n);
            if (int status = stored.x.Read(ox.get(), n * sizeof(float), 0)) return status;
        } else if (int status = make_abscissas(db, index, header, stored.count, &ox)) {
            return status;
        }
        *x = ox.release();
        *first = o1.release();
        *second = o2.release();
        *count = stored.count;
        if (data_format) *data_format = stored.data_format;
        return 0;
    });
}

}  // namespace

extern "C" {

int TML_AFU_ReadDataParts(const char* file, int index, int handle, TML_plova_header_s* header, float** x,
                          float** first, float** second, int* count, int* data_format) {
    return read_data_parts(file, index, handle, header, x, first, second, count, data_format, true);
}

int TML_AFU_ReadDataPartsUnevenAbscissas(const char* file, int index, int handle, TML_plova_header_s* header,
                                         float** x, float** first, float** second, int* count, int* data_format) {
    return read_data_parts(file, index, handle, header, x, first, second, count, data_format, false);
}

int TML_AFU_ReadFunctionData(int kind, const char* file, int index, int handle, float** x, float** y, int* count,
                             int* data_format) {
    if (kind != 0) {
        if (x) *x = nullptr;
        if (y) *y = nullptr;
        if (count) *count = 0;
        return TML_PLOVA_InvalidArgument;
    }
    return TML_AFU_ReadData(file, index, handle, x, y, count, data_format);
}

int TML_AFU_ReadFunctionCoefficients(const char* file, int index, int handle, int* order, double** a, double** b,
                                     double** c, double* d) {
    if (!order || !a || !b || !c || !d) return TML_PLOVA_NoFileName;
    *order = 0;
    *a = *b = *c = nullptr;
    *d = 0;
    if (index < 1) return TML_PLOVA_InvalidIndex;
    return guarded([&] {
        Session session;
        if (int status = session.Open(file, handle, false)) return status;
        TML_plova_header_s h;
        if (int status = read_header(session.Db(), index, &h)) return status;
        if (h.function_type != 37) return static_cast<int>(TML_PLOVA_NoCoefficients);
        // The layout of a fitted record: the source points, the fitted curve,
        // a marker point whose ordinate is the coefficient scale, then two
        // points per coefficient (quotient by the scale, remainder).
        const int* w = h.special_words;
        std::int64_t q = static_cast<std::int64_t>(w[1]) + ((w[3] & 2) ? 1 : 0);
        std::int64_t source = std::llabs(static_cast<long long>(w[4]));
        if (w[4] <= 0 || q < 1 || q > 10000) return static_cast<int>(TML_PLOVA_NoCoefficients);
        std::int64_t m = (q + 2) * q + 1;
        Values v;
        if (int status = read_values(session.Db(), index, &v)) return status;
        std::int64_t fitted = v.count - source - 1 - 2 * m;
        if (fitted < 0) return static_cast<int>(TML_PLOVA_NoCoefficients);
        std::size_t stride = static_cast<std::size_t>(values_per_point(v.data_format));
        auto ordinate = [&](std::int64_t point) { return static_cast<double>(v.y[static_cast<std::size_t>(point) * stride]); };
        std::int64_t marker = source + fitted;
        double scale = ordinate(marker);
        std::vector<double> coefficients(static_cast<std::size_t>(m));
        for (std::int64_t k = 0; k < m; ++k)
            coefficients[static_cast<std::size_t>(k)] = ordinate(marker + 1 + 2 * k) * scale + ordinate(marker + 2 + 2 * k);
        std::size_t qq = static_cast<std::size_t>(q);
        Velk::Memory::ScopedSMArray<double> oa(qq * qq), ob(qq), oc(qq);
        std::memcpy(oa.get(), coefficients.data(), qq * qq * sizeof(double));
        std::memcpy(ob.get(), coefficients.data() + qq * qq, qq * sizeof(double));
        std::memcpy(oc.get(), coefficients.data() + qq * qq + qq, qq * sizeof(double));
        *d = coefficients.back();
        *order = static_cast<int>(q);
        *a = oa.release();
        *b = ob.release();
        *c = oc.release();
        return 0;
    });
}

int TML_AFU_AskDataUnit(const char* file, int index, int handle, TML_plova_data_unit_s* unit) {
    if (!unit) return TML_PLOVA_NoFileName;
    TML_AFU_InitializePlovaDataUnit(unit);
    if (index < 1) return TML_PLOVA_InvalidIndex;
    return guarded([&] {
        Session session;
        if (int status = session.Open(file, handle, false)) return status;
        TML_plova_header_s h;
        if (int status = read_header(session.Db(), index, &h)) return status;
        unit->abscissa = h.abscissa_group;
        unit->ordinate = h.ordinate_group;
        unit->denominator = h.denominator_group;
        unit->z = h.z_group;
        unit->abscissa_unit = h.abscissa_unit;
        unit->ordinate_unit = h.ordinate_unit;
        unit->denominator_unit = h.denominator_unit;
        unit->z_unit = h.z_unit;
        return 0;
    });
}

int TML_AFU_ReadRecords(const char* file, int* count, char*** names, int** indexes, int** point_counts,
                        TMLUTIL_afu_unit_s** units) {
    if (!count || !names || !indexes || !point_counts || !units) return TML_PLOVA_NoFileName;
    *count = 0;
    *names = nullptr;
    *indexes = nullptr;
    *point_counts = nullptr;
    *units = nullptr;
    std::vector<char*> got_names;
    int status = guarded([&] {
        Session session;
        if (int s = session.Open(file, -1, false)) return s;
        std::vector<int> idx, counts;
        std::vector<TMLUTIL_afu_unit_s> got_units;
        Statement s(session.Db(), "SELECT record_index, name, point_count, header FROM afu_record"
                                  " WHERE record_index BETWEEN 1 AND 2147483647 ORDER BY record_index");
        if (s.PrepareStatus() != SQLITE_OK) return StatusOfSqlite(s.PrepareStatus());
        int format = 0;
        if (int st = StoreFormat(session.Db(), &format)) return st;
        int rc;
        while ((rc = s.Step()) == SQLITE_ROW) {
            TML_plova_header_s h;
            if (int status = DecodeHeader(format, s.Blob(3), s.Bytes(3), &h)) return status;
            TMLUTIL_afu_unit_s u {};
            u.function_type = h.function_type;
            u.data_type = h.data_type;
            u.unit = {h.abscissa_group, h.ordinate_group, h.denominator_group, h.z_group,
                      h.abscissa_unit, h.ordinate_unit, h.denominator_unit, h.z_unit};
            idx.push_back(static_cast<int>(s.Int(0)));
            counts.push_back(static_cast<int>(s.Int(2)));
            got_units.push_back(u);
            got_names.push_back(SM_string_copy(s.Text(1).c_str()));
        }
        if (rc != SQLITE_DONE) return StatusOfSqlite(rc);
        std::size_t n = idx.size();
        if (n == 0) return 0;
        Velk::Memory::ScopedSMArray<int> oi(n), oc(n);
        Velk::Memory::ScopedSMArray<TMLUTIL_afu_unit_s> ou(n);
        Velk::Memory::ScopedSMArray<char*> on(n);
        std::memcpy(oi.get(), idx.data(), n * sizeof(int));
        std::memcpy(oc.get(), counts.data(), n * sizeof(int));
        std::memcpy(ou.get(), got_units.data(), n * sizeof(TMLUTIL_afu_unit_s));
        std::memcpy(on.get(), got_names.data(), n * sizeof(char*));
        got_names.clear();
        *indexes = oi.release();
        *point_counts = oc.release();
        *units = ou.release();
        *names = on.release();
        *count = static_cast<int>(n);
        return 0;
    });
    for (char* p : got_names) SM_free(p);
    return status;
}

int TML_AFU_AddRecord(const char* file, int handle, int stamp, TML_plova_header_s* header, const float* x,
                      const float* y, int count, int even, int data_format, bool check_name) {
    return guarded([&] {
        Session session;
        if (int status = session.Open(file, handle, true)) return status;
        return add_record(session.Db(), stamp, header, x, y, count, even, data_format, check_name, nullptr);
    });
}

int TML_AFU_AddRecordUnderChosenName(const char* file, int handle, int stamp, TML_plova_header_s* header,
                                     const float* x, const float* y, int count, int even, int data_format,
                                     TML_AFU_choose_name_f choose, void* user) {
    if (!choose) return TML_PLOVA_NoFileName;
    return guarded([&] {
        Session session;
        if (int status = session.Open(file, handle, true)) return status;
        return add_record(session.Db(), stamp, header, x, y, count, even, data_format, true, nullptr, choose, user);
    });
}

int TML_AFU_SaveRecord(const char* file, int index, int handle, int stamp, TML_plova_header_s* header,
                       const float* x, const float* y, int count, int even, int data_format, bool check_name) {
    if (index < 1) return TML_PLOVA_InvalidIndex;
    return guarded([&] {
        if (int status = check_write_arguments(header, x, y, count, even, data_format)) return status;
        Session session;
        if (int status = session.Open(file, handle, true)) return status;
        sqlite3* db = session.Db();
        TML_plova_header_s h = *header;
        TerminateTexts(h);
        std::string name = h.text_slots[TML_PLOVA_SLOT_RECORD_NAME];
        if (check_name && TML_AFU_IsValidRecordName(name) != 0) return static_cast<int>(TML_PLOVA_InvalidRecordName);

        Transaction t(db);
        if (t.BeginStatus() != SQLITE_OK) return StatusOfSqlite(t.BeginStatus());
        bool exists = false;
        if (int status = record_exists(db, index, &exists)) return status;
        if (!exists) return static_cast<int>(TML_PLOVA_RecordNotFound);
        if (check_name) {
            bool taken = false;
            if (int status = IsNameTaken(db, name, index, &taken)) return status;
            if (taken) return static_cast<int>(TML_PLOVA_NameExists);
        }
        std::string clock = ClockTime();
        prepare_header(h, index, stamp, clock);
        h.point_count = count;
        if (int status = NoteNameRemoved(db, index)) return status;
        if (int status = delete_rows(db, index, false)) return status;
        if (int status = insert_record(db, index, name, clock, count, data_format, even == 1 ? 1 : 0, h, x, y))
            return status;
        if (int status = NoteNameAdded(db, index, name)) return status;
        if (int status = t.Commit()) return status;
        *header = h;
        return 0;
    });
}

int TML_AFU_CreateAfuAndAddRecord(const char* file, TML_plova_header_s* header, const float* x, const float* y,
                                  int count, int even, int data_format) {
    if (!file || !*file) return TML_PLOVA_NoFileName;
    return guarded([&] {
        struct stat st {};
        if (::stat(file, &st) != 0) {
            if (errno != ENOENT) return StatusOfErrno(errno);
            // A new file appears with its record or not at all; one that
            // another writer made meanwhile gets the record added.
            TML_plova_header_s added = *header;
            const int status = CreateStore(file, [&](sqlite3* db) {
                return add_record(db, 1, &added, x, y, count, even, data_format, true, nullptr);
            });
            if (status == 0) *header = added;
            if (status != TML_PLOVA_FileExists) return status;
        }
        return TML_AFU_AddRecord(file, -1, 1, header, x, y, count, even, data_format, true);
    });
}

namespace plova::detail {
namespace {

// Appends a copy of a record (its header and values as read) to the store
// of `db`, inside the caller's write transaction.
int copy_into(sqlite3* db, TML_plova_header_s h, const Values& v) {
    std::string name;
    if (int status = MakeValidUniqueName(db, h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], true, &name))
        return status;
    STR_copy(name.c_str(), TML_PLOVA_TEXT_SLOT_SIZE, h.text_slots[TML_PLOVA_SLOT_RECORD_NAME]);
    int highest = 0;
    if (int status = highest_index(db, &highest)) return status;
    if (highest == INT32_MAX) return static_cast<int>(TML_PLOVA_InvalidIndex);
    int new_index = highest + 1;
    prepare_header(h, new_index, 0, std::string());
    if (int status = insert_record(db, new_index, name, v.time_stamp, v.count, v.data_format, v.even, h,
                                   v.has_x ? v.x.get() : nullptr, v.y.get()))
        return status;
    if (int status = NoteNameAdded(db, new_index, name)) return status;
    return set_highest_index(db, new_index);
}

}  // namespace
}  // namespace plova::detail

int TML_AFU_CopyRecord(const char* file, int index, int handle, const char* target, int target_handle) {
    if (!target || !*target) return TML_PLOVA_NoFileName;
    if (index < 1) return TML_PLOVA_InvalidIndex;
    return guarded([&] {
        TML_plova_header_s h;
        Values v;
        {
            Session source;
            if (int status = source.Open(file, handle, false)) return status;
            ReadSnapshot snapshot(source.Db());
            if (int status = snapshot.Status()) return status;
            if (int status = read_header(source.Db(), index, &h)) return status;
            if (int status = read_values(source.Db(), index, &v)) return status;
        }
        struct stat st {};
        if (::stat(target, &st) != 0) {
            if (errno != ENOENT) return StatusOfErrno(errno);
            // A new target appears with its copy or not at all; one that
            // another writer made meanwhile gets the copy appended.
            const int status = CreateStore(target, [&](sqlite3* db) { return copy_into(db, h, v); });
            if (status != TML_PLOVA_FileExists) return status;
        }
        Session session;
        if (int status = session.Open(target, target_handle, true)) return status;
        sqlite3* db = session.Db();
        Transaction t(db);
        if (t.BeginStatus() != SQLITE_OK) return StatusOfSqlite(t.BeginStatus());
        if (int status = copy_into(db, h, v)) return status;
        return t.Commit();
    });
}

int TML_AFU_DeleteRecord(const char* file, int index, int handle) {
    if (index < 1) return TML_PLOVA_InvalidIndex;
    return guarded([&] {
        Session session;
        if (int status = session.Open(file, handle, true)) return status;
        sqlite3* db = session.Db();
        Transaction t(db);
        if (t.BeginStatus() != SQLITE_OK) return StatusOfSqlite(t.BeginStatus());
        int highest = 0;
        if (int status = highest_index(db, &highest)) return status;
        bool exists = false;
        if (int status = record_exists(db, index, &exists)) return status;
        if (!exists) return static_cast<int>(TML_PLOVA_RecordNotFound);
        if (int status = NoteNameRemoved(db, index)) return status;
        if (int status = delete_rows(db, index, true)) return status;
        // The index of the deleted record is never given again.
        if (int status = set_highest_index(db, highest)) return status;
        return t.Commit();
    });
}

int TML_AFU_RenameRecord(const char* file, int handle, const char* name, int index) {
    if (!name) return TML_PLOVA_NoFileName;
    if (index < 1) return TML_PLOVA_InvalidIndex;
    return guarded([&] {
        if (TML_AFU_IsValidRecordName(name) != 0) return static_cast<int>(TML_PLOVA_InvalidRecordName);
        Session session;
        if (int status = session.Open(file, handle, true)) return status;
        sqlite3* db = session.Db();
        Transaction t(db);
        if (t.BeginStatus() != SQLITE_OK) return StatusOfSqlite(t.BeginStatus());
        TML_plova_header_s h;
        if (int status = read_header(db, index, &h)) return status;
        bool taken = false;
        if (int status = IsNameTaken(db, name, index, &taken)) return status;
        if (taken) return static_cast<int>(TML_PLOVA_NameExists);
        STR_copy(name, TML_PLOVA_TEXT_SLOT_SIZE, h.text_slots[TML_PLOVA_SLOT_RECORD_NAME]);
        WriteLegacyWords(h);
        Statement s(db, "UPDATE afu_record SET name = ?1, header = ?2 WHERE record_index = ?3");
        if (s.PrepareStatus() != SQLITE_OK) return StatusOfSqlite(s.PrepareStatus());
        int format = 0;
        if (int status = StoreFormat(db, &format)) return status;
        const std::string blob = EncodeHeader(format, h);
        s.Bind(1, std::string(name)).BindBlob(2, blob.data(), blob.size()).Bind(3, index);
        int rc = s.Step();
        if (rc != SQLITE_DONE) return StatusOfSqlite(rc);
        if (int status = NoteNameRemoved(db, index)) return status;
        if (int status = NoteNameAdded(db, index, name)) return status;
        return t.Commit();
    });
}

int TML_AFU_GetTimeStamp(const char* file, int index, int handle, char** time_stamp) {
    return plova::detail::read_record_text(file, handle, index,
                                           "SELECT time_stamp FROM afu_record WHERE record_index = ?1", time_stamp);
}

}  // extern "C"
