#include "tml_sort2_internal.h"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kestra/memory.h"

namespace Velk::TmlUtil::Sort2 {

const TERNA_vdm_table& Vdm() { return *S_VKI_vdm_vtbl; }
const TERNA_vis_table& Vis() { return *S_VKI_vis_vtbl; }

int FindDataset(vdm_Library* library, const char* pattern) {
    int index = -1, count = 0;
    Vdm().LibrarySearch(library, pattern, 1, &index, &count);
    return count >= 1 ? index : -1;
}

int CountDatasets(vdm_Library* library, const char* pattern, int max) {
    std::vector<int> indexes(static_cast<std::size_t>(max > 0 ? max : 1));
    int count = 0;
    Vdm().LibrarySearch(library, pattern, max, indexes.data(), &count);
    return count;
}

vdm_Dataset* DatasetByName(vdm_Library* library, const char* name) {
    int index = FindDataset(library, name);
    return index < 0 ? nullptr : Vdm().LibraryDataset(library, index);
}

namespace {
vdm_Attribute* Attribute(vdm_Dataset* dataset, const char* name) {
    int index = -1, count = 0;
    Vdm().DatasetSearchAttributes(dataset, name, 1, &index, &count);
    return count >= 1 ? Vdm().DatasetAttribute(dataset, index) : nullptr;
}
}  // namespace

bool HasAttribute(vdm_Dataset* dataset, const char* name) { return Attribute(dataset, name) != nullptr; }

std::optional<std::string> AttributeText(vdm_Dataset* dataset, const char* name) {
    vdm_Attribute* a = Attribute(dataset, name);
    if (!a) return std::nullopt;
    int type = 0, length = 0;
    Vdm().AttributeInq(a, nullptr, &type, &length);
    std::vector<char> text(static_cast<std::size_t>(std::max(length, 0)) + 64, '\0');
    if (Vdm().AttributeValueText(a, text.data(), static_cast<int>(text.size())) != 0) return std::nullopt;
    return std::string(text.data());
}

std::optional<int> AttributeInt(vdm_Dataset* dataset, const char* name) {
    vdm_Attribute* a = Attribute(dataset, name);
    int value = 0;
    if (!a || Vdm().AttributeValueInt(a, &value) != 0) return std::nullopt;
    return value;
}

std::optional<double> AttributeReal(vdm_Dataset* dataset, const char* name) {
    vdm_Attribute* a = Attribute(dataset, name);
    double value = 0;
    if (!a || Vdm().AttributeValueReal(a, &value) != 0) return std::nullopt;
    return value;
}

namespace {
template <typename T>
std::vector<T> ReadValues(vdm_DataFun* fun, vdm_Library* library, int index, int value_type) {
    vdm_Dataset* d = Vdm().LibraryDataset(library, index);
    if (!d) return {};
    TERNA_DatasetSize size;
    Vdm().DatasetSizeInq(d, &size);
    if (size.num_values <= 0 || size.value_type != value_type) return {};
    std::vector<T> values(static_cast<std::size_t>(size.num_values));
    long long n = Vdm().DataFunReadDataset(fun, index, values.data(), size.num_values);
    if (n < 0) return {};
    values.resize(static_cast<std::size_t>(n));
    return values;
}
}  // namespace

std::vector<int> ReadInts(vdm_DataFun* fun, vdm_Library* library, int index) {
    return ReadValues<int>(fun, library, index, terna::kValueInt);
}

std::vector<float> ReadFloats(vdm_DataFun* fun, vdm_Library* library, int index) {
    return ReadValues<float>(fun, library, index, terna::kValueFloat);
}

std::optional<std::vector<int>> LinkedInts(vdm_DataFun* fun, vdm_Library* library, vdm_Dataset* dataset,
                                           const char* attribute) {
    std::optional<std::string> name = AttributeText(dataset, attribute);
    if (!name) return std::nullopt;
    int index = FindDataset(library, name->c_str());
    if (index < 0) return std::nullopt;
    return ReadInts(fun, library, index);
}

std::optional<std::string> ResultName(vdm_Dataset* dataset) {
    std::optional<std::string> contents = AttributeText(dataset, "Contents");
    if (!contents) return std::nullopt;
    static const struct {
        const char* from;
        const char* to;
    } renamings[] = {
        {"Stress and Moment Resultant", "Force"},
        {"Stress and moment resultant", "Force"},
        {"PSD Stress and Moment Resultant", "Power Spectral Density Force"},
        {"PSD Stress and moment resultant", "Power Spectral Density Force"},
        {"Power Spectral Density Stress and Moment Resultant", "Power Spectral Density Force"},
        {"Power Spectral Density Stress and moment resultant", "Power Spectral Density Force"},
    };
    for (const auto& r : renamings)
        if (*contents == r.from) return std::string(r.to);
    return contents;
}

int FlutterKind(vdm_Dataset* dataset) {
    int indexes[2] = {-1, -1}, count = 0;
    Vdm().DatasetSearchAttributes(dataset, "Scalar*", 2, indexes, &count);
    if (count < 2) return -1;
    char text[TERNA_NAME_LENGTH];
    auto value = [&](int i) {
        text[0] = '\0';
        Vdm().AttributeValueText(Vdm().DatasetAttribute(dataset, indexes[i]), text, sizeof text);
        return std::string(text);
    };
    if (value(0) != "Velocity") return -1;
    std::string second = value(1);
    if (second == "Damping") return 4;
    if (second == "Frequency") return 5;
    return -1;
}

std::string FlutterMethod(vdm_Dataset* dataset) {
    static const char* const methods[] = {"Method=K", "Method=KE", "Method=PK", "Method=PKNL"};
    if (FlutterKind(dataset) < 0) return std::string();
    std::optional<int> method = AttributeInt(dataset, "Method");
    if (!method || *method < 1 || *method > 4) return std::string();
    return methods[*method - 1];
}

int AbscissaKind(vdm_Dataset* dataset, int first_qualifier, bool frequency_only) {
    if (HasAttribute(dataset, "Link.Frequency")) {
        bool order = first_qualifier == 53 || first_qualifier == 54 ||
                     (first_qualifier >= 190 && first_qualifier <= 196);
        return order ? 3 : 1;
    }
    if (frequency_only) return -1;
    if (HasAttribute(dataset, "Link.Time")) return 0;
    if (HasAttribute(dataset, "Link.LoadFactor")) return 2;
    return FlutterKind(dataset);
}

char* NewText(const std::string& text) {
    char* out = static_cast<char*>(SM_alloc(text.size() + 1));
    if (!out) return nullptr;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<std::size_t>(n));
        std::vsnprintf(out.data(), out.size() + 1, format, args);
    }
    va_end(args);
    return out;
}

int LeadingInt(const char* text) {
    if (!text) return 0;
    while (*text == ' ' || *text == '\t') ++text;
    if (*text == '+') ++text;
    int value = 0;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

}  // namespace Velk::TmlUtil::Sort2
