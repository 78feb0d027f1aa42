// Record names of the AFU store: the naming rules, lookups by name and the
// making of valid names that are not yet in a file.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "kestra/memory.h"
#include "store_internal.h"

namespace plova::detail {

int IsNameTaken(sqlite3* db, const std::string& name, int except_index, bool* taken) {
    *taken = false;
    Statement s(db, "SELECT 1 FROM afu_record WHERE name = ?1 AND record_index <> ?2 LIMIT 1");
    if (s.PrepareStatus() != SQLITE_OK) return StatusOfSqlite(s.PrepareStatus());
    s.Bind(1, name).Bind(2, except_index);
    int rc = s.Step();
    if (rc == SQLITE_ROW) *taken = true;
    else if (rc != SQLITE_DONE) return StatusOfSqlite(rc);
    return 0;
}

int MakeValidUniqueName(sqlite3* db, const std::string& wanted, bool in_write, std::string* out) {
    Velk::UString text(wanted);
    std::string name;
    for (std::size_t i = 0, n = text.length(); i < n; ++i) {
        char32_t c = text.at(i);
        name.push_back(IsNameCharacter(c) ? static_cast<char>(c) : '_');
    }
    if (name.empty()) name = "record";
    if (name.size() > TML_PLOVA_RECORD_NAME_CHARS) name.resize(TML_PLOVA_RECORD_NAME_CHARS);

    bool taken = false;
    if (int status = IsNameTaken(db, name, 0, &taken)) return status;
    if (!taken) {
        *out = name;
        return 0;
    }
    std::string stem = StemOf(name);
    // Each round either finds a free name or learns a larger number, so a
    // few rounds always suffice; the bound only guards against a broken file.
    for (int round = 0; round < 64; ++round) {
        std::int64_t largest = 0;
        if (int status = LargestNumberAfter(db, NumberRule::Digits, stem, in_write, &largest)) return status;
        std::string number = std::to_string(largest + 1);
        if (stem.size() + number.size() > static_cast<std::size_t>(TML_PLOVA_RECORD_NAME_CHARS)) {
            stem.resize(TML_PLOVA_RECORD_NAME_CHARS - number.size());
            continue;
        }
        std::string candidate = stem + number;
        if (int status = IsNameTaken(db, candidate, 0, &taken)) return status;
        if (!taken) {
            *out = candidate;
            return 0;
        }
    }
    return TML_PLOVA_NameExists;
}

namespace {

// Runs a question of a name chooser; the first that fails is kept for the
// call that runs the chooser.
template <class F>
int ask_names(TML_AFU_file_names_s* names, F&& body) {
    int status;
    try {
        status = body();
    } catch (const std::bad_alloc&) {
        status = TML_PLOVA_NoMemory;
    } catch (const std::exception&) {
        status = TML_PLOVA_IoError;
    }
    if (status && !names->status) names->status = status;
    return status;
}

}  // namespace

}  // namespace plova::detail

using namespace plova::detail;

int TML_AFU_IsValidRecordName(const Velk::UString& name) {
    std::size_t n = name.length();
    if (n == 0 || n > static_cast<std::size_t>(TML_PLOVA_RECORD_NAME_CHARS)) return TML_PLOVA_InvalidRecordName;
    for (std::size_t i = 0; i < n; ++i)
        if (!IsNameCharacter(name.at(i))) return TML_PLOVA_InvalidRecordName;
    return 0;
}

extern "C" {

bool TML_AFU_IsValidCharacterForRecordName(char character) {
    return IsNameCharacter(static_cast<char32_t>(static_cast<unsigned char>(character)));
}

int TML_AFU_AskValidRecordName(const char* file, int handle, const char* name, char** valid, bool* changed) {
    if (valid) *valid = nullptr;
    if (changed) *changed = false;
    if (!name || !valid) return TML_PLOVA_NoFileName;
    try {
        Session session;
        if (int status = session.Open(file, handle, false)) return status;
        std::string result;
        if (int status = MakeValidUniqueName(session.Db(), name, false, &result)) return status;
        *valid = SM_string_copy(result.c_str());
        if (changed) *changed = result != name;
        return 0;
    } catch (const std::bad_alloc&) {
        return TML_PLOVA_NoMemory;
    } catch (const std::exception&) {
        return TML_PLOVA_IoError;
    }
}

int TML_AFU_FileNamesHave(TML_AFU_file_names_s* names, const char* name, bool* taken) {
    if (taken) *taken = false;
    if (!names || !name || !taken) return TML_PLOVA_NoFileName;
    return ask_names(names, [&] { return IsNameTaken(names->db, name, 0, taken); });
}

int TML_AFU_FileNamesLargestNumber(TML_AFU_file_names_s* names, const char* stem, int* largest) {
    if (largest) *largest = 0;
    if (!names || !stem || !largest) return TML_PLOVA_NoFileName;
    return ask_names(names, [&] {
        std::int64_t value = 0;
        if (int status = LargestNumberAfter(names->db, NumberRule::Atoi, stem, names->in_write, &value))
            return status;
        *largest = static_cast<int>(value);
        return 0;
    });
}

int TML_AFU_FileNamesValidName(TML_AFU_file_names_s* names, const char* name, char** valid) {
    if (valid) *valid = nullptr;
    if (!names || !name || !valid) return TML_PLOVA_NoFileName;
    return ask_names(names, [&] {
        std::string result;
        if (int status = MakeValidUniqueName(names->db, name, names->in_write, &result)) return status;
        *valid = SM_string_copy(result.c_str());
        return 0;
    });
}

int TML_AFU_FileNamesHighestIndex(TML_AFU_file_names_s* names, int* highest) {
    if (highest) *highest = 0;
    if (!names || !highest) return TML_PLOVA_NoFileName;
    return ask_names(names, [&] { return HighestIndex(names->db, highest); });
}

int TML_AFU_ChooseRecordName(const char* file, int handle, const char* wanted, TML_AFU_choose_name_f choose,
                             void* user, char** chosen) {
    if (chosen) *chosen = nullptr;
    if (!wanted || !choose || !chosen) return TML_PLOVA_NoFileName;
    try {
        Session session;
        if (int status = session.Open(file, handle, false)) return status;
        TML_AFU_file_names_s names;
        names.db = session.Db();
        Velk::Memory::ScopedSMArray<char> choice(choose(&names, wanted, user));
        if (names.status) return names.status;
        *chosen = choice.release();
        return 0;
    } catch (const std::bad_alloc&) {
        return TML_PLOVA_NoMemory;
    } catch (const std::exception&) {
        return TML_PLOVA_IoError;
    }
}

bool TML_AFU_AskRecordExisted(const char* file, int handle, const char* name, int* status, int* index) {
    int dummy = 0;
    int& st = status ? *status : dummy;
    st = 0;
    if (index) *index = 0;
    if (!name) {
        st = TML_PLOVA_NoFileName;
        return false;
    }
    try {
        Session session;
        if ((st = session.Open(file, handle, false))) return false;
        Statement s(session.Db(), "SELECT record_index FROM afu_record WHERE name = ?1 ORDER BY record_index LIMIT 1");
        if (s.PrepareStatus() != SQLITE_OK) {
            st = StatusOfSqlite(s.PrepareStatus());
            return false;
        }
        s.Bind(1, std::string(name));
        int rc = s.Step();
        if (rc == SQLITE_ROW) {
            if (index) *index = static_cast<int>(s.Int(0));
            return true;
        }
        if (rc != SQLITE_DONE) st = StatusOfSqlite(rc);
        return false;
    } catch (const std::bad_alloc&) {
        st = TML_PLOVA_NoMemory;
        return false;
    } catch (const std::exception&) {
        st = TML_PLOVA_IoError;
        return false;
    }
}

}  // extern "C"
