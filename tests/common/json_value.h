// A small reader of JSON texts for test references: objects, arrays,
// strings (escapes of the basic plane), numbers, true, false and null.
// Malformed input throws std::runtime_error.
#pragma once
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

// One parsed value; kind tells which of the other fields holds it, and the rest keep their
// defaults, so a fresh JsonValue is already null.
struct JsonValue {
    enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    bool IsNull() const { return kind == kNull; }
    // Throws both for a missing key and for a value that is not an object, so a chained lookup
    // stops at the first wrong step.
    const JsonValue& operator[](const std::string& key) const {
        auto it = members.find(key);
        if (kind != kObject || it == members.end()) throw std::runtime_error("no member " + key);
        return it->second;
    }
    const JsonValue& operator[](std::size_t i) const {
        if (kind != kArray || i >= items.size()) throw std::runtime_error("no item");
        return items[i];
    }
    // Counts array items or object members; every other kind has no members and gives 0, a string
    // included, whatever the length of its text.
    std::size_t size() const { return kind == kArray ? items.size() : members.size(); }
    int Int() const { return static_cast<int>(number); }
};

// Recursive descent over one text: Value() calls itself for nested arrays and objects, and all
// methods move the shared position i_ forward.
class JsonReader {
public:
    explicit JsonReader(const std::string& text) : s_(text) {}

    // Reads a single value and accepts nothing but blanks after it. Meant for one call per reader,
    // since i_ is not reset.
    JsonValue Read() {
        JsonValue v = Value();
        Blanks();
        if (i_ != s_.size()) Fail("text after the value");
        return v;
    }

private:
    [[noreturn]] void Fail(const char* what) { throw std::runtime_error(std::string("JSON: ") + what); }
    void Blanks() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
    }
    bool Take(char c) {
        Blanks();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    void Expect(char c) {
        if (!Take(c)) Fail("unexpected character");
    }
    // Moves on only when the whole word matches; near the end of the text the shorter remainder
    // simply compares unequal.
    bool Word(const char* w) {
        std::size_t n = std::char_traits<char>::length(w);
        if (s_.compare(i_, n, w) != 0) return false;
        i_ += n;
        return true;
    }

    JsonValue Value() {
        Blanks();
        if (i_ >= s_.size()) Fail("unexpected end");
        JsonValue v;
        char c = s_[i_];
        if (c == '{') {
            ++i_;
            v.kind = JsonValue::kObject;
            // The empty object must be taken here, because the loop below demands a key first. For
            // the same reason a comma before the closing brace fails in String().
            if (Take('}')) return v;
            do {
                Blanks();
                std::string key = String();
                Expect(':');
                // A repeated key overwrites the earlier value, so the last one counts.
                v.members[key] = Value();
            } while (Take(','));
            Expect('}');
        } else if (c == '[') {
            ++i_;
            v.kind = JsonValue::kArray;
            if (Take(']')) return v;
            do v.items.push_back(Value());
            while (Take(','));
            Expect(']');
        } else if (c == '"') {
            v.kind = JsonValue::kString;
            v.text = String();
        } else if (Word("true")) {
            v.kind = JsonValue::kBool;
            v.boolean = true;
        } else if (Word("false")) {
            // boolean is already false, and the null branch below likewise leaves the default
            // kind.
            v.kind = JsonValue::kBool;
        } else if (Word("null")) {
        } else {
            // strtod stops at the first character that is no part of the number, or at the
            // terminator of c_str(); the distance it moved advances i_, and no movement means no
            // value was there.
            const char* begin = s_.c_str() + i_;
            char* end = nullptr;
            v.number = std::strtod(begin, &end);
            if (end == begin) Fail("not a value");
            v.kind = JsonValue::kNumber;
            i_ += static_cast<std::size_t>(end - begin);
        }
        return v;
    }

    // Must be entered right at the opening quote, as it skips no blanks itself; the callers do
    // that. Returns the unescaped text and leaves i_ after the closing quote.
    std::string String() {
        if (i_ >= s_.size() || s_[i_] != '"') Fail("expected a string");
        ++i_;
        std::string out;
        while (i_ < s_.size() && s_[i_] != '"') {
            char c = s_[i_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) Fail("cut escape");
            char e = s_[i_++];
            switch (e) {
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u': {
                    if (i_ + 4 > s_.size()) Fail("cut escape");
                    unsigned code = static_cast<unsigned>(std::stoul(s_.substr(i_, 4), nullptr, 16));
                    i_ += 4;
                    // The code point is stored as UTF-8 in one, two or three bytes: 00E9 becomes
                    // C3 A9, and 20AC becomes E2 82 AC.
                    if (code < 0x80) {
                        out += static_cast<char>(code);
                    } else if (code < 0x800) {
                        out += static_cast<char>(0xC0 | (code >> 6));
                        out += static_cast<char>(0x80 | (code & 0x3F));
                    } else {
                        out += static_cast<char>(0xE0 | (code >> 12));
                        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                        out += static_cast<char>(0x80 | (code & 0x3F));
                    }
                    break;
                }
                // Covers the quote, the backslash and the slash, which stand for themselves.
                default: out += e; break;
            }
        }
        if (i_ >= s_.size()) Fail("cut string");
        ++i_;
        return out;
    }

    // A reference, not a copy: the text must outlive the reader.
    const std::string& s_;
    std::size_t i_ = 0;
};

}  // namespace testsupport
