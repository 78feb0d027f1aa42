// OP2 files written by a solver, read through the record tables and the
// curve reader, against the independent decode of the same files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "kestra/memory.h"
#include "sort2_support.h"

namespace {

using sort2test::Tables;

const std::string kDir = std::string(TML_TEST_DATA_DIR) + "/fixtures/op2/";

// The first and last rows of one curve of the independent decode.
struct Ref {
    std::vector<double> first, last;
};

Ref FindRef(const std::string& file, const std::string& table, int tcode, int element_type, int entity) {
    std::ifstream in(kDir + "expected/" + file + ".curves.txt");
    EXPECT_TRUE(in.good());
    std::string line;
    bool hit = false;
    Ref ref;
    while (std::getline(in, line)) {
        std::istringstream s(line.substr(2));
        if (line[0] == 'C') {
            std::string t;
            int code, analysis, et, subcase, format, id;
            s >> t >> code >> analysis >> et >> subcase >> format >> id;
            hit = t == table && code == tcode && et == element_type && id == entity;
        } else if (hit) {
            double v;
            std::vector<double>& row = line[0] == 'F' ? ref.first : ref.last;
            while (s >> v) row.push_back(v);
            if (line[0] == 'L') return ref;
        }
    }
    ADD_FAILURE() << "no reference curve " << table << " " << entity;
    return ref;
}

TEST(Sort2Files, TransientRecordTables) {
    Tables t(kDir + "n95_transient_sort2.op2");
    // Three node results; per element table the bars' four sections and the spring.
    ASSERT_EQ(t.count, 13);
    struct Expect {
        const char* name;
        int structure, entities, data_type, components;
    } expected[] = {
        {"Displacement(Subcase 1)", 0, 6, 9, 42},
        {"Velocity(Subcase 1)", 0, 6, 9, 42},
        {"Acceleration(Subcase 1)", 0, 6, 9, 42},
        {"Force-SECTION 1(Subcase 1)", 1, 4, 5, 24},
        {"Force-SECTION 4(Subcase 1)", 1, 4, 5, 24},
        {"Force(Subcase 1)", 1, 1, 5, 6},
        {"Stress-SECTION 2(Subcase 1)", 1, 4, 5, 24},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.name);
        int r = t.Find(e.name);
        ASSERT_GE(r, 0);
        EXPECT_EQ(t.structure_codes[r], e.structure);
        EXPECT_EQ(t.entity_counts[r], e.entities);
        EXPECT_EQ(t.data_types[r], e.data_type);
        EXPECT_EQ(t.total_components[r], e.components);
        EXPECT_EQ(t.abscissa_kinds[r], 0);
        EXPECT_STREQ(t.subcase_labels[r], "Subcase 1");
        EXPECT_EQ(t.complex_forms[r], 0);
        EXPECT_EQ(t.node_counts[r][0], 1);
    }
    int d = t.Find("Displacement(Subcase 1)");
    EXPECT_EQ(t.entity_ids[d][0], 1);
    EXPECT_EQ(t.entity_ids[d][5], 101);
    EXPECT_EQ(t.component_counts[d][0][0], 7);
    int s = t.Find("Force-SECTION 3(Subcase 1)");
    EXPECT_EQ(t.entity_shapes[s][0], 4);
    EXPECT_EQ(t.positions[s][0], 3);
}

TEST(Sort2Files, CurvesMatchTheIndependentDecode) {
    struct Case {
        const char* file;
        const char* record;
        const char* table;
        int tcode, element_type, entity, component, kind;
        bool complex;
        int value_column;  // column of the decode's rows (x is column 0)
    } cases[] = {
        {"n95_transient_sort2", "Displacement(Subcase 1)", "OUPV2", 2001, 0, 5, 1, 0, false, 3},
        {"n95_transient_sort2", "Acceleration(Subcase 1)", "OUPV2", 2011, 0, 101, 0, 0, false, 2},
        {"n95_frequency_sort2", "Displacement(Subcase 1)", "OUPVC2", 3001, 0, 5, 1, 0, true, 3},
        {"n95_transient_sort2", "Force(Subcase 1)", "OEF2", 2004, 12, 60, 0, 1, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.record);
        Tables t(kDir + c.file + ".op2");
        int r = t.Find(c.record);
        ASSERT_GE(r, 0);
        float* x = nullptr;
        float* y = nullptr;
        int n = 0;
        ASSERT_EQ(TML_SORT2_read_data(t.fun, t.loader, t.vis, t.dataset_names[r], c.complex, 0, c.kind, c.entity,
                                      t.entity_shapes[r][0], 0, c.component, &x, &y, &n),
                  0);
        Ref ref = FindRef(c.file, c.table, c.tcode, c.element_type, c.entity);
        ASSERT_GT(n, 1);
        EXPECT_EQ(x[0], static_cast<float>(ref.first[0]));
        EXPECT_EQ(x[n - 1], static_cast<float>(ref.last[0]));
        int stride = c.complex ? 2 : 1;
        EXPECT_EQ(y[0], static_cast<float>(ref.first[c.value_column]));
        EXPECT_EQ(y[stride * (n - 1)], static_cast<float>(ref.last[c.value_column]));
        if (c.complex) {
            // The imaginary parts follow the six real parts of a node row.
            EXPECT_EQ(y[1], static_cast<float>(ref.first[c.value_column + 6]));
            EXPECT_EQ(y[2 * n - 1], static_cast<float>(ref.last[c.value_column + 6]));
        }
        SM_free(x);
        SM_free(y);
    }
}

TEST(Sort2Files, RandomAndSort1Files) {
    {
        Tables t(kDir + "ofprand1.op2");
        EXPECT_GT(t.count, 20);
        int r = t.Find("PSD Displacement(Subcase 10)");
        ASSERT_GE(r, 0);
        EXPECT_EQ(t.abscissa_kinds[r], 1);
    }
    for (const char* name : {"cbus129.op2", "tet10_simple_example.op2"}) {
        Tables t(kDir + name);
        EXPECT_EQ(t.count, 0) << name;
        EXPECT_NE(t.fun, nullptr);
        EXPECT_EQ(t.loader, nullptr);
        EXPECT_EQ(t.record_names, nullptr);
    }
    Tables missing(kDir + "missing.op2");
    EXPECT_EQ(missing.count, 0);
    EXPECT_NE(missing.fun, nullptr);  // the caller closes it
    int units[5];
    EXPECT_FALSE(TML_SORT2_read_unit(missing.fun, missing.vis, units));
}

}  // namespace
