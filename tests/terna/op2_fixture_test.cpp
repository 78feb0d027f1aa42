// The OP2 reader of the results kit on real solver files, checked through
// the kit's tables against an independent decode of the same files
// (tests/data/fixtures/op2/expected, made by make_expected.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/op2_byte_order.h"
#include "terna/op2_reader.h"
#include "terna/terna.h"

namespace {

const std::string kDir = std::string(TML_TEST_DATA_DIR) + "/fixtures/op2/";

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct RefCurve {
    std::string table;
    int tcode, analysis, element_type, subcase, format, entity, rows;
    std::vector<double> first, last;
};

std::vector<RefCurve> ReadCurves(const std::string& name) {
    std::ifstream in(kDir + "expected/" + name + ".curves.txt");
    EXPECT_TRUE(in.good()) << name;
    std::vector<RefCurve> curves;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line.substr(2));
        if (line[0] == 'C') {
            RefCurve c;
            s >> c.table >> c.tcode >> c.analysis >> c.element_type >> c.subcase >> c.format >> c.entity >> c.rows;
            curves.push_back(c);
        } else {
            std::vector<double>& row = line[0] == 'F' ? curves.back().first : curves.back().last;
            double v;
            while (s >> v) row.push_back(v);
        }
    }
    return curves;
}

// One file opened through the kit's tables.
struct Kit {
    vdm_DataFun* fun = nullptr;
    vdm_Library* lib = nullptr;
    vis_StateLoader* loader = nullptr;
    vis_VisObject* vis = nullptr;
    const TERNA_vdm_table* vdm = nullptr;
    const TERNA_vis_table* vt = nullptr;

    explicit Kit(const std::string& file) {
        EXPECT_NE(TERNA_load(), nullptr);
        TERNA_load_vdm();
        TERNA_load_vis();
        vdm = S_VKI_vdm_vtbl;
        vt = S_VKI_vis_vtbl;
        fun = vdm->DataFunBegin();
        TERNA_vdm_DataFunOpen(fun, 0, file.c_str(), terna::kFileOp2);
        lib = vdm->DataFunLibrary(fun);
        loader = vt->LoaderBegin();
        vt->LoaderSetObject(loader, terna::kObjectDataFun, fun);
        vis = vt->VisObjectBegin();
        vt->LoaderSetVisObject(loader, vis);
    }
    ~Kit() {
        vt->VisObjectEnd(vis);
        vt->LoaderEnd(loader);
        if (vdm->DataFunHasFile(fun)) TERNA_vdm_DataFunClose(fun);
        vdm->DataFunEnd(fun);
    }

    int Find(const std::string& pattern) {
        int index = -1, count = 0;
        vdm->LibrarySearch(lib, pattern.c_str(), 1, &index, &count);
        return count == 1 ? index : -1;
    }
    std::string Text(vdm_Dataset* d, const char* attribute) {
        int index = -1, count = 0;
        vdm->DatasetSearchAttributes(d, attribute, 1, &index, &count);
        if (count != 1) return "";
        char text[TERNA_NAME_LENGTH];
        vdm->AttributeValueText(vdm->DatasetAttribute(d, index), text, sizeof text);
        return text;
    }
    std::vector<int> Ints(int index) {
        TERNA_DatasetSize size;
        vdm->DatasetSizeInq(vdm->LibraryDataset(lib, index), &size);
        std::vector<int> v(static_cast<std::size_t>(size.num_values));
        EXPECT_EQ(vdm->DataFunReadDataset(fun, index, v.data(), size.num_values), size.num_values);
        return v;
    }
    // Kit index (from 1) of an id in the id table of the entity kind.
    int EntityIndex(bool node, int id) {
        std::vector<int> ids = Ints(Find(node ? "NID.N" : "EID.E"));
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == id) return static_cast<int>(i) + 1;
        return 0;
    }
};

std::string DatasetName(const RefCurve& c) {
    return (c.analysis == 6 ? "HIST." : "FREQ.") + c.table + "." + std::to_string(c.tcode % 1000) + "." +
           std::to_string(c.element_type) +
           (c.analysis == 6 ? "." : ".T") + std::to_string(c.subcase);
}

// Checks every curve of a fixture: the steps, and the first and last rows
// of each part, read through result states.
void CheckFixture(const std::string& name, std::size_t expected_curves) {
    Kit kit(kDir + name + ".op2");
    ASSERT_NE(kit.lib, nullptr);
    std::vector<RefCurve> curves = ReadCurves(name);
    ASSERT_EQ(curves.size(), expected_curves);
    for (const RefCurve& c : curves) {
        SCOPED_TRACE(c.table + " entity " + std::to_string(c.entity));
        int index = kit.Find(DatasetName(c));
        ASSERT_GE(index, 0) << DatasetName(c);
        vdm_Dataset* d = kit.vdm->LibraryDataset(kit.lib, index);
        TERNA_DatasetInq inq;
        kit.vdm->DatasetInq(d, &inq);
        bool node = c.element_type == 0;
        EXPECT_EQ(inq.parent_entity_type, node ? terna::kEntityNode : terna::kEntityElement);
        EXPECT_EQ(inq.history, 1);
        EXPECT_EQ(inq.excluded, 0);
        int subcase = -2, mode = -2;
        kit.vdm->DatasetSubcase(d, &subcase, &mode);
        EXPECT_EQ(subcase, c.subcase);
        bool complex = c.format != 1 && c.tcode / 1000 != 5;
        EXPECT_EQ(kit.vdm->DatasetComplexType(d),
                  !complex ? terna::kComplexNone
                           : (c.format == 3 ? terna::kComplexMagnitudePhase : terna::kComplexRealImaginary));
        EXPECT_FALSE(kit.Text(d, c.analysis == 6 ? "Link.Time" : "Link.Frequency").empty());
        EXPECT_FALSE(kit.Text(d, "Contents").empty());

        int entity = kit.EntityIndex(node, c.entity);
        ASSERT_GT(entity, 0);
        vis_State* states[2] = {kit.vt->StateBegin(), complex ? kit.vt->StateBegin() : nullptr};
        std::string names[2] = {DatasetName(c), complex ? kit.Text(d, "Link.Complex") : ""};
        for (int part = 0; part < (complex ? 2 : 1); ++part) {
            vis_ResultSet* set = kit.vt->ResultSetBegin();
            kit.vt->ResultSetDef(set, node ? terna::kEntityNode : terna::kEntityElement, 0);
            kit.vt->ResultSetSetDataset(set, names[part].c_str());
            ASSERT_EQ(kit.vdm->LoadState(kit.loader, states[part], set), 0) << names[part];
            kit.vt->ResultSetEnd(set);
        }
        int steps = 0, entities = 0, kind = 0, type = -1;
        ASSERT_EQ(kit.vt->StateInq(states[0], &steps, &entities, &kind, &type), 0);
        ASSERT_EQ(steps, c.rows);
        // Node datasets are vectors of six rows: their states read six values a point.
        EXPECT_EQ(kit.vdm->DatasetDataType(d), node ? terna::kDataVector : terna::kDataElementSpecific);
        EXPECT_EQ(type, node ? terna::kDataSixVector : terna::kDataElementSpecific);
        std::vector<float> x(static_cast<std::size_t>(steps));
        kit.vt->StateStepValues(states[0], x.data());
        EXPECT_EQ(x.front(), static_cast<float>(c.first[0]));
        EXPECT_EQ(x.back(), static_cast<float>(c.last[0]));

        // Node rows: x, point type, then the values; element rows: x, values.
        // Layer 0 holds them in order, but for solids, whose centre
        // components follow a coordinate system, a text word, the node
        // count and the centre's grid word.
        int skip = node ? 2 : 1;
        int values = static_cast<int>(c.first.size()) - skip;
        if (complex) values /= 2;
        int kept = std::min(values, node ? 6 : 8);
        bool solid = c.element_type == 39 || c.element_type == 67 || c.element_type == 68;
        if (solid) {
            skip += 4;
            kept = 6;
        }
        const std::vector<double>* rows[2] = {&c.first, &c.last};
        int at[2] = {0, steps - 1};
        for (int r = 0; r < 2; ++r)
            for (int part = 0; part < (complex ? 2 : 1); ++part) {
                float v[terna::kMaxEntityValues];
                ASSERT_EQ(kit.vt->StateValues(states[part], at[r], 1, entity, v), node ? 6 : 8);
                for (int k = 0; k < kept; ++k)
                    EXPECT_EQ(v[k], static_cast<float>((*rows[r])[skip + part * values + k]))
                        << "row " << at[r] << " part " << part << " value " << k;
            }
        for (vis_State* s : states)
            if (s) kit.vt->StateEnd(s);
    }
}

TEST(Op2Fixtures, TransientRealSort2) { CheckFixture("n95_transient_sort2", 28); }
TEST(Op2Fixtures, FrequencyComplexSort2) { CheckFixture("n95_frequency_sort2", 28); }
TEST(Op2Fixtures, RandomSort2) { CheckFixture("ofprand1", 990); }

TEST(Op2Fixtures, ResultDatasetsMatchTheSelectionPatterns) {
    Kit kit(kDir + "n95_frequency_sort2.op2");
    ASSERT_NE(kit.lib, nullptr);
    int indexes[64], count = 0;
    kit.vdm->LibrarySearch(kit.lib, "FREQ.*.T*", 64, indexes, &count);
    // Three node tables and two element tables of two element types each,
    // each with its second part.
    int first_parts = 0;
    for (int i = 0; i < count; ++i) {
        TERNA_DatasetInq inq;
        kit.vdm->DatasetInq(kit.vdm->LibraryDataset(kit.lib, indexes[i]), &inq);
        EXPECT_NE(inq.result_type, terna::kResultNone);
        if (!inq.excluded) ++first_parts;
    }
    EXPECT_EQ(first_parts, 7);
    EXPECT_EQ(count, 14);
    kit.vdm->LibrarySearch(kit.lib, "HIST.*", 64, indexes, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(kit.vdm->DataFunNumEntities(kit.fun, terna::kEntityNode), 6);  // grids 1-5, scalar point 101
    EXPECT_EQ(kit.vdm->DataFunNumEntities(kit.fun, terna::kEntityElement), 5);  // bars 1-4, spring 60
}

TEST(Op2Fixtures, Sort1OnlyFilesOfferNoResultDataset) {
    for (const char* name : {"cbus129.op2", "tet10_simple_example.op2"}) {
        SCOPED_TRACE(name);
        Kit kit(kDir + name);
        ASSERT_NE(kit.lib, nullptr);
        int indexes[8], count = -1;
        for (const char* pattern : {"HIST.*", "DAMP.*.T*", "FREQ.*.T*"}) {
            kit.vdm->LibrarySearch(kit.lib, pattern, 8, indexes, &count);
            EXPECT_EQ(count, 0) << pattern;
        }
    }
}

TEST(Op2Reader, BothByteOrdersGiveTheSameModel) {
    for (const char* name : {"n95_transient_sort2.op2", "n95_frequency_sort2.op2", "ofprand1.op2"}) {
        SCOPED_TRACE(name);
        std::vector<std::uint8_t> little = ReadBytes(kDir + name);
        std::vector<std::uint8_t> big = testsupport::SwappedOp2(little);
        ASSERT_NE(little, big);
        terna::Model a, b;
        ASSERT_TRUE(terna::ReadOp2Bytes(little.data(), little.size(), a));
        ASSERT_TRUE(terna::ReadOp2Bytes(big.data(), big.size(), b));
        ASSERT_EQ(a.datasets.size(), b.datasets.size());
        for (std::size_t i = 0; i < a.datasets.size(); ++i) {
            EXPECT_EQ(a.datasets[i].name, b.datasets[i].name);
            EXPECT_EQ(a.datasets[i].ints, b.datasets[i].ints);
            EXPECT_EQ(a.datasets[i].steps, b.datasets[i].steps);
            EXPECT_EQ(a.datasets[i].layers, b.datasets[i].layers);
        }
    }
}

// Every record boundary of a file: a copy cut there, and one cut a word
// later, cannot be read (the end-of-file record is missing), and nothing
// reads outside the bytes.
TEST(Op2Reader, TruncatedCopiesCannotBeRead) {
    for (const char* name : {"n95_transient_sort2.op2", "n95_frequency_sort2.op2"}) {
        SCOPED_TRACE(name);
        std::vector<std::uint8_t> bytes = ReadBytes(kDir + name);
        std::size_t pos = 0;
        int cuts = 0;
        while (pos + 4 <= bytes.size()) {
            std::uint32_t n;
            std::memcpy(&n, bytes.data() + pos, 4);
            for (std::size_t cut : {pos, pos + 4}) {
                if (cut >= bytes.size()) continue;
                std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
                terna::Model m;
                EXPECT_FALSE(terna::ReadOp2Bytes(part.data(), part.size(), m)) << "cut at " << cut;
                EXPECT_TRUE(m.datasets.empty());
                ++cuts;
            }
            pos += 8 + n;
        }
        EXPECT_GT(cuts, 100);
    }
}

TEST(Op2Reader, DamagedFilesCannotBeRead) {
    std::vector<std::uint8_t> good = ReadBytes(kDir + "n95_transient_sort2.op2");
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    } cases[] = {
        {"first length", 0, 0x7fffffff},
        {"trailing length of the first record", 8, 5},
        {"table marker", 28 + 4, 99},
        {"identification word count", 188 + 4, 145},
        {"data word count far beyond the file", 828 + 4, 0x40000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bad = good;
        std::memcpy(bad.data() + c.at, &c.value, 4);
        terna::Model m;
        EXPECT_FALSE(terna::ReadOp2Bytes(bad.data(), bad.size(), m));
    }
    terna::Model m;
    EXPECT_FALSE(terna::ReadOp2Bytes(nullptr, 0, m));
    EXPECT_FALSE(terna::ReadOp2File(kDir + "missing.op2", m));
    // Through the data function, a file that cannot be read has no library.
    TERNA_load_vdm();
    vdm_DataFun* f = S_VKI_vdm_vtbl->DataFunBegin();
    TERNA_vdm_DataFunOpen(f, 0, (kDir + "missing.op2").c_str(), terna::kFileOp2);
    EXPECT_EQ(S_VKI_vdm_vtbl->DataFunLibrary(f), nullptr);
    EXPECT_EQ(S_VKI_vdm_vtbl->DataFunHasFile(f), 1);
    TERNA_vdm_DataFunClose(f);
    S_VKI_vdm_vtbl->DataFunEnd(f);
}

}  // namespace
