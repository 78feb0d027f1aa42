// The letters of a replayable method's parameters (ReplayMethod::params):
// two per journalled parameter, its direction and then its kind. The
// replayer reads them here; the generator of the automation drivers reads
// these two tables from this file when it writes each method's letters, so a
// letter is defined once and journals recorded before keep replaying.
#pragma once
#include <cstddef>
#include <string_view>

namespace Velk::PAVO {

struct SignatureLetter {
    const char* name;
    char letter;
};

inline constexpr SignatureLetter kSignatureDirections[] = {
    {"in", 'i'},
    {"out", 'o'},
    {"result", 'r'},  // the last output
};

inline constexpr SignatureLetter kSignatureKinds[] = {
    {"int", 'i'},       {"double", 'd'},       {"logical", 'l'},      {"string", 's'},     {"enum", 'e'},
    {"ptr", 'p'},       {"int_array", 'I'},    {"double_array", 'D'}, {"string_array", 'S'}, {"enum_array", 'E'},
};

// The letter of a name in one of the tables; 0 for a name it does not hold.
template <std::size_t N>
constexpr char SignatureLetterOf(const SignatureLetter (&table)[N], std::string_view name) {
    for (const SignatureLetter& row : table)
        if (name == row.name) return row.letter;
    return 0;
}

namespace signature {

inline constexpr char kIn = SignatureLetterOf(kSignatureDirections, "in");
inline constexpr char kOut = SignatureLetterOf(kSignatureDirections, "out");
inline constexpr char kResult = SignatureLetterOf(kSignatureDirections, "result");

inline constexpr char kInt = SignatureLetterOf(kSignatureKinds, "int");
inline constexpr char kDouble = SignatureLetterOf(kSignatureKinds, "double");
inline constexpr char kLogical = SignatureLetterOf(kSignatureKinds, "logical");
inline constexpr char kString = SignatureLetterOf(kSignatureKinds, "string");
inline constexpr char kEnum = SignatureLetterOf(kSignatureKinds, "enum");
inline constexpr char kObject = SignatureLetterOf(kSignatureKinds, "ptr");
inline constexpr char kIntArray = SignatureLetterOf(kSignatureKinds, "int_array");
inline constexpr char kDoubleArray = SignatureLetterOf(kSignatureKinds, "double_array");
inline constexpr char kStringArray = SignatureLetterOf(kSignatureKinds, "string_array");
inline constexpr char kEnumArray = SignatureLetterOf(kSignatureKinds, "enum_array");

}  // namespace signature

}  // namespace Velk::PAVO
