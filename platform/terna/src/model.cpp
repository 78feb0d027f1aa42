#include "terna/terna_model.h"

#include <utility>

namespace terna {

void Dataset::SetText(const std::string& attribute, const std::string& value) {
    Attribute a;
    a.name = attribute;
    a.type = kAttributeText;
    a.text = value;
    attributes.push_back(std::move(a));
}

void Dataset::SetInt(const std::string& attribute, int value) {
    Attribute a;
    a.name = attribute;
    a.type = kAttributeInt;
    a.int_value = value;
    attributes.push_back(std::move(a));
}

void Dataset::SetReal(const std::string& attribute, double value) {
    Attribute a;
    a.name = attribute;
    a.type = kAttributeReal;
    a.real_value = value;
    attributes.push_back(std::move(a));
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

int Model::NodeIndex(int id) const {
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].id == id) return static_cast<int>(i) + 1;
    return 0;
}

int Model::ElementIndex(int id) const {
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (elements[i].id == id) return static_cast<int>(i) + 1;
    return 0;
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
