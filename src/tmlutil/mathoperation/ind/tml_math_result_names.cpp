// The result-name registry of the math operations: one entry per AFU file
// with the names of the results written there without the load flag (and the
// names a host registers), so that result names can be made unique without
// reading the file. The registry lives on the heap from its first use until
// the library unloads; it holds no lock (one caller thread).
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tmlutil/no/ind/tml_library_internal.h"
#include "kestra/memory.h"
#include "kestra/str.h"
#include "plova/plova_types.h"
#include "tmlutil/tml_math_rec_names.h"
#include "tmlutil/tmlutil_external_utils.h"
#include "tmlutil/no/ind/tml_clamped_number.h"

namespace {

using Velk::CaeUtils::Tml::MathOperRecNameUtils;
using NameVector = MathOperRecNameUtils::NameVector;
using Text = Velk::Memory::ScopedSMArray<char>;

struct Entry {
    char* file;
    NameVector names;
};
using Registry = std::vector<Entry, Velk::Memory::SMAlloc<Entry>>;

Registry* g_registry = nullptr;

Registry& registry() {
    if (!g_registry) g_registry = new Registry();
    return *g_registry;
}

void release_entries() {
    if (!g_registry) return;
    for (Entry& e : *g_registry) {
        for (char* name : e.names) SM_free(name);
        SM_free(e.file);
    }
    g_registry->clear();
}

bool is_taken(const char* file, const char* name) {
    if (!g_registry) return false;
    for (const Entry& e : *g_registry) {
        if (std::strcmp(e.file, file) != 0) continue;
        for (const char* n : e.names)
            if (std::strcmp(n, name) == 0) return true;
    }
    return false;
}

// The highest number that follows `stem` in a name registered for the file
// (a name longer than the stem that starts with it), at least 0.
int highest_number_after(const char* file, const char* stem) {
    int highest = 0;
    if (!g_registry) return highest;
    const std::size_t length = std::strlen(stem);
    for (const Entry& e : *g_registry) {
        if (std::strcmp(e.file, file) != 0) continue;
        for (const char* n : e.names) {
            if (std::strlen(n) <= length || std::strncmp(n, stem, length) != 0) continue;
            const int number = tml::ClampedAtoi(n + length);
            if (number > highest) highest = number;
        }
    }
    return highest;
}

}  // namespace

namespace Velk::CaeUtils::Tml {

void MathOperRecNameUtils::AddRecordName(const char* file, const char* name) {
    if (!file || !name) return;
    Registry& r = registry();
    for (Entry& e : r)
        if (std::strcmp(e.file, file) == 0) {
            e.names.reserve(e.names.size() + 1);
            Text copy(SM_string_copy(name));
            e.names.push_back(copy.release());
            return;
        }
    // Room first, then the copies: nothing can fail once they are made.
    Entry entry{nullptr, {}};
    entry.names.reserve(1);
    r.reserve(r.size() + 1);
    Text file_copy(SM_string_copy(file)), name_copy(SM_string_copy(name));
    entry.file = file_copy.release();
    entry.names.push_back(name_copy.release());
    r.push_back(std::move(entry));
}

void MathOperRecNameUtils::AddRecordNames(const char* file, int count, const char** names) {
    if (!file || !names) return;
    Registry& r = registry();
    auto add_to = [&](Entry& e) {
        for (int i = 0; i < count; ++i) {
            if (!names[i]) continue;
            e.names.reserve(e.names.size() + 1);
            Text copy(SM_string_copy(names[i]));
            e.names.push_back(copy.release());
        }
    };
    bool found = false;
    for (Entry& e : r)
        if (std::strcmp(e.file, file) == 0) {
            add_to(e);
            found = true;
        }
    if (found) return;
    r.reserve(r.size() + 1);
    Text file_copy(SM_string_copy(file));
    r.push_back(Entry{file_copy.release(), {}});
    add_to(r.back());
}

char* MathOperRecNameUtils::GetValidRecordName(const char* file, const char* name) {
    if (!file) return nullptr;
    Text stripped(TMLUTIL_strip_spaces(name));
    Text s(SM_string_copy(stripped && *stripped.get() ? stripped.get() : "record"));
    // Cut to what a record name in a file may hold before anything is added,
    // so that numbered names stay apart.
    STR_terminate_chars(s.get(), TML_PLOVA_RECORD_NAME_CHARS);
    if (!is_taken(file, s.get())) return s.release();

    Text stem_text(TMLUTIL_ask_former_trunc_str(s.get()));
    Velk::Memory::SMString stem = stem_text ? stem_text.get() : "";
    Velk::Memory::SMString candidate;
    // Each round either finds the name or shortens the stem to make room for
    // the number; the number has at most ten digits, so few rounds are needed.
    for (int round = 0; round < 16; ++round) {
        const int number = highest_number_after(file, stem.c_str()) + 1;
        char digits[16];
        const int ndigits = std::snprintf(digits, sizeof digits, "%d", number);
        const int room = TML_PLOVA_RECORD_NAME_CHARS - ndigits;
        if (STR_count_characters(stem.c_str()) > room) {
            Text cut(SM_string_copy(stem.c_str()));
            STR_terminate_chars(cut.get(), room);
            stem = cut.get();
            continue;
        }
        candidate = stem + digits;
        if (!is_taken(file, candidate.c_str())) break;
    }
    return SM_string_copy(candidate.c_str());
}

bool MathOperRecNameUtils::IsInFileVector(const char* name, NameVector names) {
    if (!name) return false;
    for (const char* n : names)
        if (n && std::strcmp(n, name) == 0) return true;
    return false;
}

void MathOperRecNameUtils::ReleaseAfuRecordNames() { release_entries(); }

}  // namespace Velk::CaeUtils::Tml

namespace tml::detail {

void DestroyResultNameRegistry() {
    release_entries();
    delete g_registry;
    g_registry = nullptr;
}

}  // namespace tml::detail
