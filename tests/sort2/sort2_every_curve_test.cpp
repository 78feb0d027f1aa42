// Every curve the record tables offer for the SORT2 fixtures, read with the
// curve reader and compared with the independent decode of the same files
// (tests/data/fixtures/op2/expected/*.reference.json): the abscissas and
// values of every row the decode holds, float for float, the derived
// magnitudes against their definition, and the element mappings the README
// states against the words of the rows they name. The same walk runs on a
// big-endian copy of each file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/json_value.h"
#include "common/op2_byte_order.h"
#include "common/temp_dir.h"
#include "kestra/memory.h"
#include "sort2_support.h"

namespace {

using sort2test::Tables;
using testsupport::JsonValue;

const std::string kDir = std::string(TML_TEST_DATA_DIR) + "/fixtures/op2/";

// One curve of the decode: its columns and the rows it holds, with the step
// index of each (every step, or the first two and the last two).
struct RefCurve {
    std::string table;
    int element_type = 0, num_wide = 0, format = 1, sort = 0, n_rows = 0;
    std::map<std::string, int> columns;
    std::vector<std::vector<double>> rows;
    std::vector<int> steps;

    int Column(const std::string& name) const {
        auto it = columns.find(name);
        if (it == columns.end()) throw std::runtime_error(table + ": no column " + name);
        return it->second;
    }
    // The n-th word of a row, the abscissa being word 1.
    int Word(int n) const { return Column("w" + std::to_string(n)); }
    bool Complex() const { return format != 1 && sort != 5; }
    // Values of one part of a row (after the abscissa, and the point type of a node).
    int Values() const {
        int skip = element_type == 0 ? 2 : 1;
        return Complex() ? (num_wide - skip) / 2 : num_wide - skip;
    }
};

// The decode of one file, read once; curves by dataset key and entity id.
using RefFile = std::map<std::string, RefCurve>;

std::string Key(const std::string& table, int table_code, int element_type, int subcase, int entity) {
    return table + "." + std::to_string(table_code) + "." + std::to_string(element_type) + "." +
           std::to_string(subcase) + "/" + std::to_string(entity);
}

const RefFile& Reference(const std::string& name) {
    static std::map<std::string, RefFile> cache;
    auto hit = cache.find(name);
    if (hit != cache.end()) return hit->second;
    std::ifstream in(kDir + "expected/" + name + ".reference.json");
    std::stringstream text;
    text << in.rdbuf();
    JsonValue doc = testsupport::JsonReader(text.str()).Read();
    RefFile file;
    for (const JsonValue& c : doc["curves"].items) {
        RefCurve r;
        r.table = c["table"].text;
        r.element_type = c["element_type"].Int();
        r.num_wide = c["num_wide"].Int();
        r.format = c["format_code"].Int();
        r.sort = c["sort_code"].Int();
        r.n_rows = c["n_rows"].Int();
        for (std::size_t k = 0; k < c["columns"].size(); ++k) r.columns[c["columns"][k].text] = static_cast<int>(k);
        auto take = [&](const JsonValue& rows, int first_step) {
            for (std::size_t i = 0; i < rows.size(); ++i) {
                std::vector<double> row;
                for (const JsonValue& v : rows[i].items) row.push_back(v.number);
                r.rows.push_back(std::move(row));
                r.steps.push_back(first_step + static_cast<int>(i));
            }
        };
        if (!c["all_rows"].IsNull()) {
            take(c["all_rows"], 0);
        } else {
            take(c["first_rows"], 0);
            take(c["last_rows"], r.n_rows - static_cast<int>(c["last_rows"].size()));
        }
        file[Key(r.table, c["table_code"].Int(), r.element_type, c["subcase"].Int(), c["entity_id"].Int())] =
            std::move(r);
    }
    return cache[name] = std::move(file);
}

// What one offered curve reads: a column of the decode's rows (and for a
// complex curve the imaginary part's column), 0 for a slot its rows do not
// hold, the magnitude of three columns, or a refusal.
struct Want {
    enum Kind { kColumn, kZero, kMagnitude, kRefused } kind = kRefused;
    int column = -1;
    float sign = 1.0f;
};
Want Column(int column) { return {Want::kColumn, column, 1.0f}; }
Want Zero() { return {Want::kZero, -1, 1.0f}; }
Want Refused() { return {}; }

enum class Family { kNode, kForce, kStress, kStrain };
Family FamilyOf(const std::string& table) {
    if (table.rfind("OEF", 0) == 0) return Family::kForce;
    if (table.rfind("OSTR", 0) == 0) return Family::kStrain;
    if (table.rfind("OES", 0) == 0) return Family::kStress;
    return Family::kNode;
}

bool In(int type, std::initializer_list<int> types) {
    for (int t : types)
        if (t == type) return true;
    return false;
}

// The README's mappings of element rows, stated in the decode's words.
Want ElementWant(const RefCurve& c, Family family, int layer, int component) {
    const int t = c.element_type;
    const std::vector<double>& first = c.rows.front();
    auto word = [&](int n) { return Column(c.Word(n)); };
    // Elements without a position: the row's values in order.
    if (In(t, {4, 11, 12, 13, 14, 20, 21, 22, 23, 24, 69, 102})) {
        if (layer != 0) return Refused();
        return component < c.Values() ? Column(component + 1) : Zero();
    }
    // Solids: the centre's six components, after the coordinate system, the
    // text "GRID", the node count and the centre's grid (0).
    if (In(t, {39, 67, 68})) {
        if (layer != 0 || component > 5) return Refused();
        float grid;
        std::memcpy(&grid, "GRID", 4);
        EXPECT_EQ(static_cast<float>(first[c.Word(3)]), grid);
        EXPECT_EQ(first[c.Word(5)], 0.0);
        return word(6 + component);
    }
    // Rods: axial and torsion at every section.
    if (In(t, {1, 3, 10})) {
        if (layer < 1 || layer > 4) return Refused();
        if (component == 0) return Column(c.Column("axial"));
        if (component == 3) return Column(c.Column("torsion"));
        return Refused();
    }
    // Bars: end A at SECTION 1, end B at SECTION 4; slots 0 axial, 1 and 2
    // bending, 3 torque, 4 and 5 shear; stresses 0 axial, 1-4 points C-F.
    if (t == 34) {
        if (layer != 1 && layer != 4) return Refused();
        bool a = layer == 1;
        if (family == Family::kForce) {  // bm1a bm2a bm1b bm2b ts1 ts2 af trq
            const int words[6] = {8, a ? 2 : 4, a ? 3 : 5, 9, 6, 7};
            return word(words[component]);
        }
        // s1a-s4a axial (real: smax smin margin) s1b-s4b
        int b_first = c.Values() == 15 ? 10 : 7;
        if (component == 0) return word(6);
        if (component <= 4) return word((a ? 1 : b_first - 1) + component);
        return Zero();
    }
    // Beams: 11 stations (grid, station distance, values); end A at SECTION
    // 1, end B at SECTION 4, the first two intermediate stations the row
    // fills at SECTIONS 2 and 3.
    if (t == 2) {
        int stride = family == Family::kForce ? 9 : (c.Values() == 110 ? 10 : 6);
        int station = -1;
        if (layer == 1) station = 0;
        if (layer == 4) station = 10;
        if (layer == 2 || layer == 3) {
            int seen = 0;
            for (int s = 1; s < 10 && station < 0; ++s)
                if (first[c.Word(3 + stride * s)] > 0.0 && ++seen == layer - 1) station = s;
        }
        if (station < 0) return Refused();
        int at = 2 + stride * station;  // the station's grid word
        if (family == Family::kForce) {  // grid sd bm1 bm2 ts1 ts2 af ttrq wtrq
            const int words[6] = {6, 2, 3, 7, 4, 5};
            return word(at + words[component]);
        }
        if (component >= 1 && component <= 4) return word(at + 1 + component);  // sxc-sxf
        return Zero();
    }
    // Shells: the centre block (after "CEN/" and the corner count of the
    // corner-output elements).
    if (In(t, {33, 74, 64, 70, 75, 82})) {
        if (layer != -1 && layer != -2) return Refused();
        int base = 2;
        if (!In(t, {33, 74})) {
            float cen;
            std::memcpy(&cen, "CEN/", 4);
            EXPECT_EQ(static_cast<float>(first[c.Word(2)]), cen);
            base = 4;
        }
        if (family == Family::kForce) return word(base + component);
        // Fibres: distance, normal x, normal y, shear, each twice (real
        // tables add angle, principal stresses and von Mises to each).
        int block = base == 2 ? c.Values() : (c.Values() - 2 - 8) % 9 == 0 ? 8 : 16;
        int fa = base, fb = base + block / 2;
        double da = first[c.Word(fa)], db = first[c.Word(fb)];
        if (family == Family::kStrain && da == 0.0 && db == -1.0) {  // membrane strain and curvature
            if (component < 3) return word(fa + 1 + component);
            if (component < 6) return word(fb + 1 + component - 3);
            return Zero();
        }
        int fibre = (layer == -1) == !(db < 0.0 && da >= 0.0) ? fa : fb;
        EXPECT_TRUE(layer == -1 ? first[c.Word(fibre)] <= 0.0 : first[c.Word(fibre)] >= 0.0);
        return component < 3 ? word(fibre + 1 + component) : Zero();
    }
    ADD_FAILURE() << "no mapping stated for element type " << t << " of " << c.table;
    return Refused();
}

struct Counts {
    int curves = 0, refused = 0;
};

// Reads every offered curve of one file and compares it with the decode of `name`.
Counts WalkEveryCurve(const std::string& path, const std::string& name) {
    const RefFile& ref = Reference(name);
    Tables t(path);
    Counts counts;
    EXPECT_GT(t.count, 0);
    for (int r = 0; r < t.count; ++r) {
        // HIST.<table>.<code>.<type>.<subcase> or FREQ.<table>.<code>.<type>.T<subcase>
        std::string dataset = t.dataset_names[r];
        std::vector<std::string> parts;
        std::stringstream split(dataset);
        for (std::string p; std::getline(split, p, '.');) parts.push_back(p);
        if (parts.size() != 5) {
            ADD_FAILURE() << dataset;
            continue;
        }
        std::string subcase = parts[4][0] == 'T' ? parts[4].substr(1) : parts[4];
        int structure = t.structure_codes[r];
        bool complex = t.complex_forms[r] != 0;
        EXPECT_LE(std::abs(structure), 1) << t.record_names[r];
        Family family = FamilyOf(parts[1]);
        EXPECT_EQ(t.data_types[r], family == Family::kNode ? 9 : 5);
        for (int e = 0; e < t.entity_counts[r]; ++e) {
            int id = t.entity_ids[r][e];
            auto found = ref.find(Key(parts[1], std::stoi(parts[2]), std::stoi(parts[3]), std::stoi(subcase), id));
            if (found == ref.end()) {
                ADD_FAILURE() << "no reference curve for " << dataset << " entity " << id;
                continue;
            }
            const RefCurve& c = found->second;
            EXPECT_EQ(c.Complex(), complex) << dataset;
            int shape = t.entity_shapes[r][e];
            int layer = t.positions[r][e];
            for (int k = 0; k < t.component_counts[r][e][0]; ++k) {
                int component = t.component_lists[r][e][0][k];
                SCOPED_TRACE(std::string(t.record_names[r]) + " " + dataset + " entity " + std::to_string(id) +
                             " layer " + std::to_string(layer) + " component " + std::to_string(component));
                Want want;
                if (family == Family::kNode) {
                    // Tx Ty Tz Rx Ry Rz, then the magnitude of the translations.
                    static const char* names[6] = {"t1", "t2", "t3", "r1", "r2", "r3"};
                    if (component < 6) want = Column(c.Column(std::string(names[component]) + (complex ? "_re" : "")));
                    else want = {Want::kMagnitude, c.Column(complex ? "t1_re" : "t1"), 1.0f};
                } else {
                    want = ElementWant(c, family, layer, component);
                    // The reader's sign convention of beams' bending.
                    if (shape == 4 && (component == 1 || component == 2)) want.sign = -1.0f;
                }
                float* x = nullptr;
                float* y = nullptr;
                int n = 0;
                int status = TML_SORT2_read_data(t.fun, t.loader, t.vis, t.dataset_names[r], complex, layer,
                                                 std::abs(structure), id, shape, 0, component, &x, &y, &n);
                ++counts.curves;
                if (want.kind == Want::kRefused) {
                    EXPECT_EQ(status, 1);
                    ++counts.refused;
                } else if (status != 0 || n != c.n_rows) {
                    ADD_FAILURE() << "status " << status << ", " << n << " points of " << c.n_rows;
                } else {
                    int imaginary = complex ? c.Values() : 0;
                    for (std::size_t i = 0; i < c.rows.size(); ++i) {
                        const std::vector<double>& row = c.rows[i];
                        int s = c.steps[i];
                        EXPECT_EQ(x[s], static_cast<float>(row[0])) << "step " << s;
                        float re = 0.0f, im = 0.0f;
                        if (want.kind == Want::kColumn) {
                            re = want.sign * static_cast<float>(row[static_cast<std::size_t>(want.column)]);
                            if (complex)
                                im = want.sign *
                                     static_cast<float>(row[static_cast<std::size_t>(want.column + imaginary)]);
                        } else if (want.kind == Want::kMagnitude) {
                            double sum = 0.0;
                            for (int j = 0; j < 3; ++j) {
                                double v = static_cast<float>(row[static_cast<std::size_t>(want.column + j)]);
                                sum += v * v;
                            }
                            EXPECT_FLOAT_EQ(y[s], static_cast<float>(std::sqrt(sum))) << "step " << s;
                            continue;
                        }
                        if (complex) {
                            EXPECT_EQ(y[2 * s], re) << "step " << s;
                            EXPECT_EQ(y[2 * s + 1], im) << "step " << s;
                        } else {
                            EXPECT_EQ(y[s], re) << "step " << s;
                        }
                    }
                }
                SM_free(x);
                SM_free(y);
            }
        }
    }
    return counts;
}

struct Fixture {
    const char* name;
    bool all_rows;  // the decode holds every row
};
const Fixture kFixtures[] = {
    {"n95_transient_sort2", true},
    {"n95_frequency_sort2", true},
    {"ofprand1", false},
};

TEST(Sort2EveryCurve, ReadsTheFilesValues) {
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        Counts c = WalkEveryCurve(kDir + f.name + ".op2", f.name);
        EXPECT_GT(c.curves, c.refused);
        std::printf("%s: %d curves read, %d of them refused (no values at their layer)\n", f.name, c.curves,
                    c.refused);
    }
}

TEST(Sort2EveryCurve, BigEndianCopiesReadTheSameValues) {
    testsupport::TempDir dir("op2-big");
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        std::ifstream in(kDir + f.name + ".op2", std::ios::binary);
        std::vector<std::uint8_t> little((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::uint8_t> big = testsupport::SwappedOp2(little);
        ASSERT_NE(big, little);
        std::string path = dir / (std::string(f.name) + ".op2");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(big.data()),
                                                     static_cast<std::streamsize>(big.size()));
        WalkEveryCurve(path, f.name);
    }
}

}  // namespace
