// Regular expressions over char strings (ECMAScript grammar). Each call
// compiles its pattern anew; an invalid pattern throws std::regex_error.
#pragma once
#include <string>
#include <vector>

#include "kestra/memory.h"
#include "tmlutil/tml_export.h"

namespace Velk::CaeUtils::Tml {

// Matching, searching and replacing with a pattern given as text.
class TMLUTIL_API Regex {
public:
    using String = Velk::Memory::SMString;
    using StringVector = std::vector<String, Velk::Memory::SMAlloc<String>>;

    enum ConstantsType : int {
        ECMAScript = 0,            // case-sensitive
        ECMAScriptIgnoreCase = 1,  // case-insensitive
    };

    struct MatchResult {
        StringVector groups;  // the whole match, then each capture group
        String prefix;        // the text before the match
        String suffix;        // the text after the match
    };

    // Whether the whole text matches.
    static bool Match(const String& text, const String& pattern, ConstantsType type);
    // The text with every match replaced (ECMAScript replacement rules).
    static String ReplaceAll(const String& text, const String& pattern, const String& replacement,
                             ConstantsType type);
    // Every match, each search starting on the rest of the text as a text of its own.
    // True when there is one.
    static bool Search(const String& text, const String& pattern, StringVector& out, ConstantsType type);
    // The first match: its groups, the text before and the text after it.
    // True when there is one.
    static bool SearchFirst(const String& text, const String& pattern, MatchResult& result, ConstantsType type);
    // The groups of the first match only. True when there is one.
    static bool SearchFirst(const String& text, const String& pattern, StringVector& out, ConstantsType type);
};

}  // namespace Velk::CaeUtils::Tml
