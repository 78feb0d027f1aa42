// Shared pieces of the OP2 SORT2 reader: access to the results kit's tables,
// dataset and attribute look-ups, and the rules that the record tables, the
// curve names and the curve reader all use. Implemented in
// tml_sort2_kit.cpp.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "terna/terna.h"

namespace Velk::TmlUtil::Sort2 {

const TERNA_vdm_table& Vdm();
const TERNA_vis_table& Vis();

// The first dataset whose name matches `pattern`, or -1.
int FindDataset(vdm_Library* library, const char* pattern);
// How many datasets match `pattern` (at most `max`).
int CountDatasets(vdm_Library* library, const char* pattern, int max);
// The dataset of that name or pattern, or null.
vdm_Dataset* DatasetByName(vdm_Library* library, const char* name);

// Attributes of a dataset: present or not, and their values.
bool HasAttribute(vdm_Dataset* dataset, const char* name);
std::optional<std::string> AttributeText(vdm_Dataset* dataset, const char* name);
std::optional<int> AttributeInt(vdm_Dataset* dataset, const char* name);
std::optional<double> AttributeReal(vdm_Dataset* dataset, const char* name);

// The stored values of dataset `index`, at most as many as its size
// inquiry gives (empty when it has none or cannot be read).
std::vector<int> ReadInts(vdm_DataFun* fun, vdm_Library* library, int index);
std::vector<float> ReadFloats(vdm_DataFun* fun, vdm_Library* library, int index);
// The values of the dataset named by a text attribute, or none.
std::optional<std::vector<int>> LinkedInts(vdm_DataFun* fun, vdm_Library* library, vdm_Dataset* dataset,
                                           const char* attribute);

// The result name of a dataset ("Contents", with the force renamings), or none.
std::optional<std::string> ResultName(vdm_Dataset* dataset);
// The flutter test: 4 velocity against damping, 5 against frequency, -1 otherwise.
int FlutterKind(vdm_Dataset* dataset);
// The method text of a flutter dataset ("Method=K" ...), empty when none.
std::string FlutterMethod(vdm_Dataset* dataset);
// Abscissa kind of a dataset (0 time, 1 frequency, 2 load factor, 3 order,
// 4 and 5 flutter), -1 when unknown.
int AbscissaKind(vdm_Dataset* dataset, int first_qualifier, bool frequency_only);

// A new text (SM_alloc) of `text`.
char* NewText(const std::string& text);
// printf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The integer at the start of `text` after blanks (0 when there is none),
// read locale-independently.
int LeadingInt(const char* text);

}  // namespace Velk::TmlUtil::Sort2
