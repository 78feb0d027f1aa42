// Templates whose written files are kept byte for byte under
// tests/data/csv_template/written/<name>.csv: values of every kind the "%E"
// form has (signs, zeros, tiny, huge, subnormal, rounding ties, infinities,
// NaNs), one-point and empty templates, and each header layout.
#pragma once
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "kestra/memory.h"
#include "tmlutil/tml_afu_csv_template.h"

namespace csv_write_cases {

struct Case {
    const char* name;
    int write_header;
    bool column_line;
    std::vector<std::string> names;            // column names (empty: none)
    std::vector<double> x;                     // abscissa values
    std::vector<std::vector<double>> columns;  // ordinate columns; an empty one is left null
};

inline std::vector<double> SpecialValues() {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {0.0,
            -0.0,
            1.0,
            -1.0,
            0.1,
            -2.5e-7,
            123456.75,
            1234567.5,   // a tie: rounds to even
            1234568.5,   // a tie: rounds to even
            9.9999995,   // carries into a new exponent
            9999999.5,
            0.5e-6,
            1e100,
            -1e-100,
            1.2345e-300,
            4.9e-324,    // the smallest subnormal
            2.2250738585072014e-308,
            std::numeric_limits<double>::max(),
            -std::numeric_limits<double>::max(),
            1e22,
            1e23,
            1e-22,
            3.0e33,
            7.0e-22,
            inf,
            -inf,
            nan,
            -nan};
}

inline std::vector<Case> Cases() {
    const std::vector<double> special = SpecialValues();
    std::vector<double> index(special.size());
    for (std::size_t i = 0; i < index.size(); ++i) index[i] = static_cast<double>(i);
    std::vector<double> reversed(special.rbegin(), special.rend());
    return {
        {"specials_header", 1, true, {"X_Value", "Real", "Back"}, index, {special, reversed}},
        {"specials_plain", 0, false, {}, special, {reversed}},
        {"one_point", 1, true, {"X_Value", "Real"}, {-0.0}, {{1e-5}}},
        {"empty", 1, true, {"X_Value", "Real"}, {}, {{}}},
        {"names_only", 0, true, {"t", "a", "b"}, {0.25, 0.5}, {{-3.0, 3.0}, {7.5e10, -7.5e-10}}},
        {"missing_column", 0, false, {}, {1.0, 2.0}, {{}, {5.0, 6.0}}},
    };
}

// Fills `t` (initialised) from a case; the template owns what it holds.
inline void Fill(const Case& c, TML_AFU_CSV_template_data_s* t) {
    std::strcpy(t->record_name, c.name);
    t->function_type = 1;
    t->abscissa_type = 4;
    t->abscissa_unit = 11;
    t->ordinate_type = 8;
    t->ordinate_unit = 24;
    t->point_number = static_cast<int>(c.x.size());
    t->write_header = c.write_header;
    t->column_line = c.column_line;
    t->column_count = static_cast<int>(c.columns.size() + 1);
    t->row_count = static_cast<int>(c.x.size());
    auto doubles = [](const std::vector<double>& v) {
        auto* p = static_cast<double*>(SM_alloc(v.size() * sizeof(double)));
        for (std::size_t i = 0; i < v.size(); ++i) p[i] = v[i];
        return p;
    };
    if (!c.names.empty()) {
        t->column_names = static_cast<char**>(SM_alloc(c.names.size() * sizeof(char*)));
        for (std::size_t i = 0; i < c.names.size(); ++i) t->column_names[i] = SM_string_copy(c.names[i].c_str());
    }
    t->abscissa_values = doubles(c.x);
    t->ordinate_columns = static_cast<double**>(SM_alloc(c.columns.size() * sizeof(double*)));
    for (std::size_t i = 0; i < c.columns.size(); ++i)
        t->ordinate_columns[i] = c.columns[i].empty() && !c.x.empty() ? nullptr : doubles(c.columns[i]);
}

}  // namespace csv_write_cases
