// Registry of classes, enumerations, files of classes, interface objects,
// ownership and print functions.
#include <algorithm>

#include "pavo/testing.h"
#include "state.h"

namespace pavo::detail {

Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

void RecordEvent(const std::string& event) {
    std::lock_guard lock(registry().mutex);
    registry().events.push_back(event);
}

PAVO_type_class_s* FindClass(const std::string& path) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.classes.find(path);
    return it == r.classes.end() ? nullptr : it->second.get();
}

PAVO_type_enum_s* FindEnum(const std::string& path) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.enums.find(path);
    return it == r.enums.end() ? nullptr : it->second.get();
}

namespace {
PAVO_type_class_s* class_entry(const char* path) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::string key = path ? path : "";
    auto& slot = r.classes[key];
    if (!slot) {
        slot = std::make_unique<PAVO_type_class_s>();
        slot->path = key;
    }
    return slot.get();
}
}  // namespace

}  // namespace pavo::detail

using namespace pavo::detail;

const char* PAVO_type_enum_s::MemberName(int value) const {
    for (auto& [name, v] : members)
        if (v == value) return name.c_str();
    return nullptr;
}

bool PAVO_type_enum_s::MemberValue(const std::string& name, int* value) const {
    for (auto& [n, v] : members)
        if (n == name) {
            *value = v;
            return true;
        }
    return false;
}

extern "C" {

PAVO_type_class_p PAVO_create_class(const char* path, const char* base_path) {
    PAVO_type_class_s* c = class_entry(path);
    c->base = base_path ? base_path : "";
    c->created = true;
    RecordEvent("create class: " + c->path);
    return c;
}

PAVO_type_class_p PAVO_lookup_or_create_class(const char* path) { return class_entry(path); }

void PAVO_destroy_class(const char* path, const char* /*base_path*/) {
    PAVO_type_class_s* c = class_entry(path);
    c->created = false;
    RecordEvent("destroy class: " + c->path);
}

PAVO_type_enum_p PAVO_lookup_or_create_enum(const char* path, int value_size) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::string key = path ? path : "";
    auto& slot = r.enums[key];
    if (!slot) {
        slot = std::make_unique<PAVO_type_enum_s>();
        slot->path = key;
        slot->value_size = value_size;
    }
    return slot.get();
}

void PAVO_add_enum_member(PAVO_type_enum_p enumeration, const char* name, int value) {
    if (!enumeration || !name) return;
    std::lock_guard lock(registry().mutex);
    enumeration->members.emplace_back(name, value);
}

void PAVO_declare_ownership(PAVO_type_class_p owner, PAVO_type_class_p owned, const char* name) {
    std::lock_guard lock(registry().mutex);
    registry().ownerships.push_back((owner ? owner->path : std::string("?")) + " " +
                                    (owned ? owned->path : std::string("?")) + " " + (name ? name : ""));
}

void PAVO_test_register_print_fn(const char* path, PAVO_test_print_fn fn) { class_entry(path)->print = fn; }

}  // extern "C"

namespace Velk::PAVO {

FileInitializer::FileInitializer(const char* path, void (*init)(), void (*term)()) : path_(path) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.files.push_back(FileEntry{path ? path : "", init, term, false});
    r.events.push_back(std::string("file registered: ") + (path ? path : ""));
}

FileInitializer::~FileInitializer() {
    auto& r = registry();
    void (*term)() = nullptr;
    {
        std::lock_guard lock(r.mutex);
        r.events.push_back(std::string("file unregistered: ") + (path_ ? path_ : ""));
        for (auto it = r.files.rbegin(); it != r.files.rend(); ++it) {
            if (it->path == (path_ ? path_ : "")) {
                term = it->term;
                r.files.erase(std::next(it).base());
                break;
            }
        }
    }
    if (term) term();
}

void FileInitializer::Initialize(const char* path) {
    auto& r = registry();
    void (*init)() = nullptr;
    {
        std::lock_guard lock(r.mutex);
        for (auto& f : r.files) {
            if (f.path == (path ? path : "") && !f.initialised) {
                f.initialised = true;
                init = f.init;
                r.events.push_back("file initialised: " + f.path);
                break;
            }
        }
    }
    // Outside the lock: an init function initialises other files.
    if (init) init();
}

ClassInitializer::ClassInitializer(const char* path, IPAInterface* journalled, IPAInterface* unjournalled,
                                   const ReplayMethod* methods, int method_count)
    : path_(path) {
    PAVO_type_class_s* c = class_entry(path);
    c->journalled = journalled;
    c->unjournalled = unjournalled;
    c->methods = methods;
    c->method_count = method_count;
    RecordEvent("class registered: " + c->path);
}

ClassInitializer::~ClassInitializer() {
    PAVO_type_class_s* c = class_entry(path_);
    c->journalled = nullptr;
    c->unjournalled = nullptr;
    c->methods = nullptr;
    c->method_count = 0;
    RecordEvent("class unregistered: " + c->path);
}

IPAInterface* ClassInitializer::GetJournalledInterface(const char* path) {
    PAVO_type_class_s* c = FindClass(path ? path : "");
    return c ? c->journalled : nullptr;
}

IPAInterface* ClassInitializer::GetUnjournalledInterface(const char* path) {
    PAVO_type_class_s* c = FindClass(path ? path : "");
    return c ? c->unjournalled : nullptr;
}

}  // namespace Velk::PAVO

namespace pavo::testing {

bool ClassExists(const std::string& path) {
    PAVO_type_class_s* c = FindClass(path);
    return c && c->created;
}

std::string ClassBase(const std::string& path) {
    PAVO_type_class_s* c = FindClass(path);
    return c ? c->base : std::string();
}

bool EnumExists(const std::string& path) { return FindEnum(path) != nullptr; }

std::vector<std::pair<std::string, int>> EnumMembers(const std::string& path) {
    std::lock_guard lock(registry().mutex);
    PAVO_type_enum_s* e = FindEnum(path);
    return e ? e->members : std::vector<std::pair<std::string, int>>{};
}

std::vector<std::string> Ownerships() {
    std::lock_guard lock(registry().mutex);
    return registry().ownerships;
}

std::vector<std::string> Events() {
    std::lock_guard lock(registry().mutex);
    return registry().events;
}

void ClearEvents() {
    std::lock_guard lock(registry().mutex);
    registry().events.clear();
}

}  // namespace pavo::testing
