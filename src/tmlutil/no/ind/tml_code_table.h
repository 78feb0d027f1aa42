// Uniform code mappings as data: a table of (key, value) pairs and its look-up.
#pragma once
#include <cstddef>

namespace tml {

struct CodePair {
    int key;
    int value;
};

// The value of `key` in the table, `fallback` when the table has no such key.
template <std::size_t N>
constexpr int CodeOf(const CodePair (&table)[N], int key, int fallback = 0) {
    for (const CodePair& p : table)
        if (p.key == key) return p.value;
    return fallback;
}

}  // namespace tml
