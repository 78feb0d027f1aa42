// Replay of a journal: each line is parsed back into its target, method and
// arguments, and called again through the replay function that the class
// registered for that method; the objects that a line's outputs name are
// kept under those names for the lines that follow.
//
// A journal may come from anywhere, so a line is called only when what it
// gives fits the method: every object argument bound to an object of the
// parameter's class, the arrays of one count of one length. An object ended
// by a Dispose line is no longer found under any name.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>

#include "kestra/error.h"
#include "kestra/memory.h"
#include "pavo/replay_signature.h"
#include "pavo/testing.h"
#include "state.h"

using namespace pavo::detail;
namespace letter = Velk::PAVO::signature;

namespace {

struct Variable {
    void* object = nullptr;
    std::string class_path;
};

std::mutex g_mutex;
std::map<std::string, Variable>& variables() {
    static auto* v = new std::map<std::string, Variable>;
    return *v;
}

// The objects that replayed calls handed out and no replayed Dispose has
// ended, with their class paths.
std::map<void*, std::string>& live_objects() {
    static auto* v = new std::map<void*, std::string>;
    return *v;
}

// After a Dispose: no name holds the object any more.
void forget_object(void* object) {
    for (auto it = variables().begin(); it != variables().end();)
        it = it->second.object == object ? variables().erase(it) : std::next(it);
    live_objects().erase(object);
}

// ---- tokens ----
enum class Tok { End, Word, Number, String, Punct };
struct Token {
    Tok type = Tok::End;
    std::string text;
};

class Lexer {
public:
    explicit Lexer(const std::string& line) : s_(line) {}
    bool ok() const { return ok_; }
    std::string comment;

    Token next() {
        skip_space();
        Token t;
        if (i_ >= s_.size()) return t;
        char c = s_[i_];
        if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') {
            comment = s_.substr(i_ + 2);
            i_ = s_.size();
            return t;
        }
        if (c == '"') return string_token();
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '-' && i_ + 1 < s_.size() &&
             (std::isdigit(static_cast<unsigned char>(s_[i_ + 1])) || s_[i_ + 1] == 'I' || s_[i_ + 1] == '.'))) {
            std::size_t start = i_++;
            while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.' ||
                                      ((s_[i_] == '-' || s_[i_] == '+') && (s_[i_ - 1] == 'e' || s_[i_ - 1] == 'E'))))
                ++i_;
            t.type = Tok::Number;
            t.text = s_.substr(start, i_ - start);
            return t;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t start = i_;
            while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_' || s_[i_] == '.'))
                ++i_;
            t.text = s_.substr(start, i_ - start);
            t.type = (t.text == "NaN" || t.text == "Infinity") ? Tok::Number : Tok::Word;
            return t;
        }
        t.type = Tok::Punct;
        t.text = std::string(1, c);
        ++i_;
        return t;
    }

private:
    void skip_space() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    Token string_token() {
        Token t;
        t.type = Tok::String;
        ++i_;
        while (i_ < s_.size() && s_[i_] != '"') {
            char c = s_[i_++];
            if (c != '\\') {
                t.text += c;
                continue;
            }
            if (i_ >= s_.size()) break;
            char e = s_[i_++];
            switch (e) {
            case 'n': t.text += '\n'; break;
            case 'r': t.text += '\r'; break;
            case 't': t.text += '\t'; break;
            case 'u': {
                if (i_ + 4 > s_.size()) {
                    ok_ = false;
                    return t;
                }
                t.text += static_cast<char>(std::strtol(s_.substr(i_, 4).c_str(), nullptr, 16));
                i_ += 4;
                break;
            }
            default: t.text += e;
            }
        }
        if (i_ >= s_.size()) ok_ = false;
        else ++i_;
        return t;
    }
    std::string s_;
    std::size_t i_ = 0;
    bool ok_ = true;
};

// ---- values ----
struct Value {
    Token token;
    bool is_array = false;
    std::vector<Token> elements;
};

struct Line {
    std::vector<std::string> outputs;
    std::string target;
    std::string name;
    int kind = 0;  // 0 method, 1 get, 2 set
    std::vector<Value> args;
    int status = 0;
    std::string null_class;
};

bool parse_value(Lexer& lx, Token t, Value& v) {
    if (t.type == Tok::Punct && t.text == "[") {
        v.is_array = true;
        Token e = lx.next();
        if (e.type == Tok::Punct && e.text == "]") return true;
        while (true) {
            if (e.type == Tok::End || e.type == Tok::Punct) return false;
            v.elements.push_back(e);
            Token sep = lx.next();
            if (sep.type == Tok::Punct && sep.text == "]") return true;
            if (!(sep.type == Tok::Punct && sep.text == ",")) return false;
            e = lx.next();
        }
    }
    if (t.type == Tok::End || t.type == Tok::Punct) return false;
    v.token = t;
    return true;
}

bool parse_line(const std::string& text, Line& line) {
    Lexer lx(text);
    Token t = lx.next();
    if (t.type == Tok::Word && t.text == "var") {
        t = lx.next();
        if (t.type == Tok::Punct && t.text == "[") {
            while (true) {
                Token n = lx.next();
                if (n.type != Tok::Word) return false;
                line.outputs.push_back(n.text);
                Token sep = lx.next();
                if (sep.type == Tok::Punct && sep.text == "]") break;
                if (!(sep.type == Tok::Punct && sep.text == ",")) return false;
            }
        } else if (t.type == Tok::Word) {
            line.outputs.push_back(t.text);
        } else {
            return false;
        }
        Token eq = lx.next();
        if (!(eq.type == Tok::Punct && eq.text == "=")) return false;
        t = lx.next();
    }
    if (t.type != Tok::Word) return false;
    auto dot = t.text.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == t.text.size()) return false;
    line.target = t.text.substr(0, dot);
    line.name = t.text.substr(dot + 1);
    Token n = lx.next();
    if (n.type == Tok::Punct && n.text == "(") {
        line.kind = 0;
        Token a = lx.next();
        if (!(a.type == Tok::Punct && a.text == ")")) {
            while (true) {
                Value v;
                if (!parse_value(lx, a, v)) return false;
                line.args.push_back(v);
                Token sep = lx.next();
                if (sep.type == Tok::Punct && sep.text == ")") break;
                if (!(sep.type == Tok::Punct && sep.text == ",")) return false;
                a = lx.next();
            }
        }
        n = lx.next();
    } else if (n.type == Tok::Punct && n.text == "=") {
        line.kind = 2;
        Value v;
        if (!parse_value(lx, lx.next(), v)) return false;
        line.args.push_back(v);
        n = lx.next();
    } else {
        line.kind = 1;
    }
    if (!(n.type == Tok::Punct && n.text == ";")) return false;
    if (lx.next().type != Tok::End || !lx.ok()) return false;
    // The comment: "on null <class path>" and "status <code>", separated by ';'.
    std::stringstream cs(lx.comment);
    std::string part;
    while (std::getline(cs, part, ';')) {
        std::stringstream ps(part);
        std::string w1, w2, w3;
        ps >> w1 >> w2 >> w3;
        if (w1 == "status") line.status = std::atoi(w2.c_str());
        if (w1 == "on" && w2 == "null") line.null_class = w3;
    }
    return true;
}

// Storage of one entry's value for the call.
struct Slot {
    alignas(8) unsigned char buf[16] = {};
    std::string text;
    std::vector<int> ints;
    std::vector<double> doubles;
    std::vector<std::string> strings;
    std::vector<const char*> string_ptrs;
};

bool to_int(const Token& t, int* v) {
    if (t.type != Tok::Number) return false;
    char* end = nullptr;
    long long x = std::strtoll(t.text.c_str(), &end, 10);
    if (*end) return false;
    *v = static_cast<int>(x);
    return true;
}

bool to_double(const Token& t, double* v) {
    if (t.type != Tok::Number) return false;
    if (t.text == "NaN") *v = std::nan("");
    else if (t.text == "Infinity") *v = HUGE_VAL;
    else if (t.text == "-Infinity") *v = -HUGE_VAL;
    else {
        char* end = nullptr;
        *v = std::strtod(t.text.c_str(), &end);
        if (*end) return false;
    }
    return true;
}

bool to_enum(const Token& t, int* v) {
    if (to_int(t, v)) return true;
    if (t.type != Tok::Word) return false;
    auto dot = t.text.rfind('.');
    if (dot == std::string::npos) return false;
    PAVO_type_enum_s* e = FindEnum(t.text.substr(0, dot));
    return e && e->MemberValue(t.text.substr(dot + 1), v);
}

bool is_null(const Value& v) { return !v.is_array && v.token.type == Tok::Word && v.token.text == "null"; }

// `cls`: for an object parameter, the class its object must be of.
bool fill_input(char kind, const Value& v, Slot& s, Velk::PAVO::CallEntry& e, const char* cls) {
    switch (kind) {
    case letter::kInt: {
        int x;
        if (v.is_array || !to_int(v.token, &x)) return false;
        std::memcpy(s.buf, &x, sizeof x);
        e.value = s.buf;
        return true;
    }
    case letter::kEnum: {
        int x;
        if (v.is_array || !to_enum(v.token, &x)) return false;
        std::memcpy(s.buf, &x, sizeof x);
        e.value = s.buf;
        return true;
    }
    case letter::kDouble: {
        double x;
        if (v.is_array || !to_double(v.token, &x)) return false;
        std::memcpy(s.buf, &x, sizeof x);
        e.value = s.buf;
        return true;
    }
    case letter::kLogical: {
        if (v.is_array || v.token.type != Tok::Word || (v.token.text != "true" && v.token.text != "false"))
            return false;
        bool b = v.token.text == "true";
        std::memcpy(s.buf, &b, sizeof b);
        e.value = s.buf;
        return true;
    }
    case letter::kString:
        if (is_null(v)) return true;
        if (v.is_array || v.token.type != Tok::String) return false;
        s.text = v.token.text;
        e.value = s.text.data();
        return true;
    case letter::kObject: {
        void* obj = nullptr;
        if (!is_null(v)) {
            if (v.is_array || v.token.type != Tok::Word) return false;
            auto it = variables().find(v.token.text);
            if (it == variables().end() || !cls || it->second.class_path != cls) return false;
            obj = it->second.object;
        }
        std::memcpy(s.buf, &obj, sizeof obj);
        e.value = s.buf;
        return true;
    }
    default: break;
    }
    // Arrays.
    if (is_null(v)) return true;
    if (!v.is_array) return false;
    for (const Token& t : v.elements) {
        if (kind == letter::kIntArray || kind == letter::kEnumArray) {
            int x;
            if (!(kind == letter::kIntArray ? to_int(t, &x) : to_enum(t, &x))) return false;
            s.ints.push_back(x);
        } else if (kind == letter::kDoubleArray) {
            double x;
            if (!to_double(t, &x)) return false;
            s.doubles.push_back(x);
        } else if (kind == letter::kStringArray) {
            if (t.type == Tok::Word && t.text == "null") {
                s.strings.emplace_back();
                s.string_ptrs.push_back(nullptr);
                continue;
            }
            if (t.type != Tok::String) return false;
            s.strings.push_back(t.text);
            s.string_ptrs.push_back(nullptr);
        } else {
            return false;
        }
    }
    if (kind == letter::kStringArray)
        for (std::size_t k = 0; k < s.strings.size(); ++k)
            if (!(v.elements[k].type == Tok::Word)) s.string_ptrs[k] = s.strings[k].c_str();
    // A present array is never null, even when empty.
    static const double empty[2] = {0, 0};
    if (kind == letter::kDoubleArray) e.value = s.doubles.empty() ? const_cast<double*>(empty) : s.doubles.data();
    else if (kind == letter::kStringArray)
        e.value = s.string_ptrs.empty() ? const_cast<double*>(empty) : static_cast<void*>(s.string_ptrs.data());
    else e.value = s.ints.empty() ? const_cast<double*>(empty) : static_cast<void*>(s.ints.data());
    e.count = static_cast<int>(kind == letter::kDoubleArray   ? s.doubles.size()
                               : kind == letter::kStringArray ? s.strings.size()
                                                              : s.ints.size());
    return true;
}

const Velk::PAVO::ReplayMethod* find_method(PAVO_type_class_s* c, int kind, const std::string& name) {
    for (int k = 0; c && k < c->method_count; ++k)
        if (c->methods[k].kind == kind && name == c->methods[k].name) return &c->methods[k];
    return nullptr;
}

const Velk::PAVO::ReplayMethod* find_disposer(PAVO_type_class_s* c) {
    for (int k = 0; c && k < c->method_count; ++k)
        if (c->methods[k].disposes) return &c->methods[k];
    return nullptr;
}

bool is_array_kind(char kind) {
    return kind == letter::kIntArray || kind == letter::kDoubleArray || kind == letter::kStringArray ||
           kind == letter::kEnumArray;
}

// The input arrays of one count: each present array must hold as many
// values as the first present array of its group, the count that the call
// gets; a null array is passed as null with that count.
bool counts_agree(const std::string& sig, const std::string& groups, std::vector<Velk::PAVO::CallEntry>& entries) {
    for (std::size_t k = 0; k < groups.size(); ++k) {
        if (groups[k] == '-' || sig[2 * k] != letter::kIn) continue;
        const Velk::PAVO::CallEntry* first = nullptr;
        for (std::size_t j = 0; j < groups.size() && !first; ++j)
            if (groups[j] == groups[k] && sig[2 * j] == letter::kIn && entries[j].value) first = &entries[j];
        if (!first) continue;
        if (!entries[k].value) entries[k].count = first->count;
        else if (entries[k].count != first->count) return false;
    }
    return true;
}

// Replays one line; true when it ran with the status it was journalled with.
bool replay_line(const std::string& text) {
    Line line;
    if (!parse_line(text, line)) return false;
    void* object = nullptr;
    std::string class_path;
    auto var = variables().find(line.target);
    if (line.target == "null") {
        class_path = line.null_class;
    } else if (var != variables().end()) {
        object = var->second.object;
        class_path = var->second.class_path;
    } else {
        class_path = line.target;
    }
    Velk::PAVO::FileInitializer::Initialize(class_path.c_str());
    const Velk::PAVO::ReplayMethod* m = find_method(FindClass(class_path), line.kind, line.name);
    if (!m || !m->replay) return false;

    std::string sig = m->params ? m->params : "";
    std::size_t nparams = sig.size() / 2;
    // Without its groups a method's arrays cannot be checked: such a line is
    // not run.
    std::string groups = m->groups ? m->groups : "";
    if (groups.size() != nparams) {
        for (std::size_t k = 0; k < nparams; ++k)
            if (is_array_kind(sig[2 * k + 1])) return false;
        groups.assign(nparams, '-');
    }
    Velk::PAVO::Call call;
    call.SetObject(object);
    call.Entries().resize(nparams);
    std::deque<Slot> slots(nparams);
    std::vector<const char*> classes(nparams, nullptr);
    std::size_t arg = 0, out = 0, objects = 0;
    for (std::size_t k = 0; k < nparams; ++k) {
        char dir = sig[2 * k], kind = sig[2 * k + 1];
        if (kind == letter::kObject) classes[k] = m->classes ? m->classes[objects++] : nullptr;
        Velk::PAVO::CallEntry& e = call.Entries()[k];
        if (dir == letter::kIn) {
            if (arg >= line.args.size() || !fill_input(kind, line.args[arg++], slots[k], e, classes[k])) return false;
        } else {
            if (out >= line.outputs.size()) return false;
            if (dir == letter::kOut) {
                // The output stands in the argument list under its name.
                if (arg >= line.args.size() || line.args[arg].token.text != line.outputs[out]) return false;
                ++arg;
            }
            ++out;
            e.value = slots[k].buf;
        }
    }
    if (arg != line.args.size() || out != line.outputs.size()) return false;
    if (!counts_agree(sig, groups, call.Entries())) return false;

    bool thrown = false;
    try {
        m->replay(call);
    } catch (...) {
        thrown = true;
    }
    // The Dispose ended its object whatever its status.
    if (m->disposes && object) forget_object(object);
    // Bind the objects that the outputs hold, whatever the status (a failed
    // call may hand one out); free the texts and arrays.
    std::size_t o = 0;
    for (std::size_t k = 0; k < nparams; ++k) {
        char dir = sig[2 * k], kind = sig[2 * k + 1];
        if (dir == letter::kIn) continue;
        void* held = nullptr;
        std::memcpy(&held, slots[k].buf, sizeof held);
        if (kind == letter::kObject) {
            if (held && classes[k]) {
                variables()[line.outputs[o]] = Variable{held, classes[k]};
                live_objects()[held] = classes[k];
            }
        } else if (kind == letter::kString || kind == letter::kIntArray || kind == letter::kDoubleArray) {
            SM_free(held);
        }
        ++o;
    }
    return !thrown && call.Status() == line.status;
}

}  // namespace

extern "C" int PAVO_replay_journal_text(const char* text) {
    if (!text) return 0;
    std::lock_guard lock(g_mutex);
    std::stringstream in(text);
    std::string line;
    int failed = 0;
    while (std::getline(in, line)) {
        std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line.compare(first, 2, "//") == 0) continue;
        if (!replay_line(line)) ++failed;
    }
    return failed;
}

extern "C" int PAVO_replay_journal_file(const char* path) {
    if (!path) return KESTRA_ERR_NO_FILE_NAME;
    std::ifstream f(path);
    if (!f) return KESTRA_ERR_OPEN_FAILED;
    std::stringstream ss;
    ss << f.rdbuf();
    return PAVO_replay_journal_text(ss.str().c_str());
}

namespace pavo::testing {

int ReplayText(const std::string& text) { return PAVO_replay_journal_text(text.c_str()); }

void NameObject(void* object, const std::string& name, const std::string& class_path) {
    pavo::detail::BindObjectVariable(object, name);
    std::lock_guard lock(g_mutex);
    variables()[name] = Variable{object, class_path};
}

void ResetVariables() {
    pavo::detail::ResetVariables();
    std::lock_guard lock(g_mutex);
    variables().clear();
    live_objects().clear();
}

void EndReplayedObjects() {
    std::map<void*, std::string> live;
    {
        std::lock_guard lock(g_mutex);
        live.swap(live_objects());
        variables().clear();
    }
    for (const auto& [object, cls] : live) {
        const Velk::PAVO::ReplayMethod* dispose = find_disposer(FindClass(cls));
        if (!dispose || !dispose->replay) continue;
        Velk::PAVO::Call call;
        call.SetObject(object);
        dispose->replay(call);
    }
    pavo::detail::ResetVariables();
}

}  // namespace pavo::testing
