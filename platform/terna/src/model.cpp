#include "terna/terna_model.h"

#include <utility>

namespace terna {

namespace {

Attribute& Push(std::vector<Attribute>& attributes, const std::string& name, int type) {
    Attribute a;
    a.name = name;
    a.type = type;
    attributes.push_back(std::move(a));
    return attributes.back();
}

}  // namespace

void Dataset::SetText(const std::string& attribute, const std::string& value) {
    Push(attributes, attribute, kAttributeText).text = value;
}

void Dataset::SetInt(const std::string& attribute, int value) {
    Push(attributes, attribute, kAttributeInt).int_value = value;
}

void Dataset::SetReal(const std::string& attribute, double value) {
    Push(attributes, attribute, kAttributeReal).real_value = value;
}

const Attribute* Dataset::Find(const std::string& attribute) const {
    for (const Attribute& a : attributes)
        if (a.name == attribute) return &a;
    return nullptr;
}

void Dataset::SetInts(std::vector<int> values, int rows_, int columns_) {
    ints = std::move(values);
    floats.clear();
    value_type = kValueInt;
    rows = rows_;
    columns = columns_;
}

void Dataset::SetFloats(std::vector<float> values, int rows_, int columns_) {
    floats = std::move(values);
    ints.clear();
    value_type = kValueFloat;
    rows = rows_;
    columns = columns_;
}

Dataset& Model::Add(Dataset d) {
    datasets.push_back(std::move(d));
    return datasets.back();
}

bool MatchPattern(const char* pattern, const char* name) {
    // Iterative glob match with one back-tracking point for the last '*'.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

}  // namespace terna
