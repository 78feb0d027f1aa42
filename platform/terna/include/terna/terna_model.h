// The in-memory model behind the kit's tables: the datasets, attributes,
// nodes, elements and units of one result file. The OP2 reader fills one;
// tests build one by hand (terna/testing.h).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "terna/terna_codes.h"

namespace terna {

struct Attribute {
    std::string name;
    int type = kAttributeText;
    int int_value = 0;
    double real_value = 0.0;
    std::string text;
};

struct Dataset {
    std::string name;
    std::string result_name;
    int result_type = kResultNone;
    int history = 0;
    std::vector<int> qualifiers;
    std::string qualifier_string;
    std::string auxiliary;
    int excluded = 0;
    int parent = kEntityNone;
    int child = kEntityNone;
    int data_type = kDataScalar;
    int subcase = -1;
    int mode_index = 0;
    int complex_type = kComplexNone;
    std::vector<Attribute> attributes;

    // Stored values (rows x columns), ints or floats.
    int rows = 1;
    int columns = 0;
    int value_type = kValueFloat;
    std::vector<int> ints;
    std::vector<float> floats;

    // Values of a result read through states: the abscissa of each step,
    // the kit indexes (from 1) of the entities, and per layer the values laid
    // out step after step, entity after entity, `width` floats each. A state
    // hands out no values at a layer the dataset does not hold, nor for an
    // entity whose entry in `held` for that layer is 0 (a layer without an
    // entry in `held` holds values for every entity).
    std::vector<float> steps;
    std::vector<int> entities;
    int width = 0;
    std::map<int, std::vector<float>> layers;
    std::map<int, std::vector<std::uint8_t>> held;

    void SetText(const std::string& attribute, const std::string& value);
    void SetInt(const std::string& attribute, int value);
    void SetReal(const std::string& attribute, double value);
    const Attribute* Find(const std::string& attribute) const;
    // Stored ints, sized as rows x columns.
    void SetInts(std::vector<int> values, int rows_, int columns_);
    void SetFloats(std::vector<float> values, int rows_, int columns_);
};

struct Node {
    int id = 0;
    int property = 1;  // 1 grid point, 2 scalar point
};

struct Element {
    int id = 0;
    int shape = kShapePoint;
    int second = 0;          // second element query
    std::vector<int> nodes;  // kit node indexes (from 1)
};

struct Model {
    std::vector<Node> nodes;
    std::vector<Element> elements;
    std::vector<Dataset> datasets;
    std::map<int, int> units;  // units object by code; empty: none
    bool has_units = false;

    Dataset& Add(Dataset d);
};

// True when `name` matches `pattern` ('*' any run, '?' one character).
bool MatchPattern(const char* pattern, const char* name);

}  // namespace terna
