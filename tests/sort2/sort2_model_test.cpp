// The roads of the record tables, curve names, curve reader and dataset
// information, through models built by hand behind the results kit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kestra/memory.h"
#include "marlo/testing.h"
#include "sort2_support.h"
#include "terna/terna_model.h"

namespace {

using sort2test::Tables;
using namespace terna;

// A result dataset over `entities` (kit indexes) with its step and index
// datasets, added to the model; gives the result dataset.
Dataset& AddResult(Model& m, const std::string& name, int parent, int result_type, int data_type, int rows,
                   std::vector<int> entities, int steps = 2, const char* link = "Link.Time") {
    Dataset s;
    s.name = "STEP." + name;
    std::vector<float> x;
    for (int i = 0; i < steps; ++i) x.push_back(0.5f * static_cast<float>(i));
    s.SetFloats(x, 1, steps);
    Dataset ix;
    ix.name = "INDEX." + name;
    ix.SetInts(entities, 1, static_cast<int>(entities.size()));
    m.Add(std::move(s));
    m.Add(std::move(ix));
    Dataset d;
    d.name = name;
    d.result_type = result_type;
    d.history = 1;
    d.parent = parent;
    d.child = parent;
    d.data_type = data_type;
    d.rows = rows;
    d.columns = static_cast<int>(entities.size());
    d.steps = x;
    d.entities = entities;
    d.width = rows;
    d.layers[0].assign(x.size() * entities.size() * static_cast<std::size_t>(rows), 0.0f);
    d.SetText("Contents", "Stress");
    d.SetText(link, "STEP." + name);
    d.SetText("Link.Index", "INDEX." + name);
    return m.Add(std::move(d));
}

Model WithIds(int nodes, std::vector<Element> elements) {
    Model m;
    for (int i = 1; i <= nodes; ++i) m.nodes.push_back({100 + i, 1});
    m.elements = std::move(elements);
    Dataset nid;
    nid.name = "NID.N";
    std::vector<int> ids;
    for (const Node& n : m.nodes) ids.push_back(n.id);
    nid.SetInts(ids, 1, static_cast<int>(ids.size()));
    Dataset eid;
    eid.name = "EID.E";
    ids.clear();
    for (const Element& e : m.elements) ids.push_back(e.id);
    eid.SetInts(ids, 1, static_cast<int>(ids.size()));
    m.Add(std::move(nid));
    m.Add(std::move(eid));
    return m;
}

std::vector<std::string> Names(const Tables& t) {
    std::vector<std::string> v;
    for (int r = 0; r < t.count; ++r) v.push_back(t.record_names[r]);
    return v;
}

TEST(Sort2Tables, BeamElementsGiveFourSections) {
    Model m = WithIds(0, {{7, kShapeBeam, 0, {}}, {8, kShapeBeam, 0, {}}});
    Dataset& d = AddResult(m, "HIST.B", kEntityElement, kResultElementForce, kDataElementSpecific, 8, {1, 2});
    d.subcase = 2;
    d.attributes[0].text = "Stress and moment resultant";
    terna::testing::RegisterFile("beams.op2", m);
    Tables t("beams.op2");
    EXPECT_EQ(Names(t), (std::vector<std::string>{"Force-SECTION 1(Subcase 2)", "Force-SECTION 2(Subcase 2)",
                                                  "Force-SECTION 3(Subcase 2)", "Force-SECTION 4(Subcase 2)"}));
    EXPECT_STREQ(t.result_names[2], "Force-SECTION 3");
    EXPECT_EQ(t.positions[3][1], 4);
    EXPECT_EQ(t.entity_ids[0][1], 8);
    EXPECT_EQ(t.total_components[0], 12);  // six beam components each
}

TEST(Sort2Tables, PliesOfLayout3) {
    // Two shells on material axes (qualifier 58), both shape 2 (group C) and
    // shape 1 (groups E and C); six layers in layout 3 give two plies.
    Model m = WithIds(0, {{1, kShapeShell, 0, {}}, {2, kShapePoint, 0, {}}});
    Dataset sections;
    sections.name = "SECTION.S";
    sections.SetInts({(3 << 24) | 6, (3 << 24) | 6}, 2, 1);
    Dataset layers;
    layers.name = "LAYERS.S";
    layers.SetInts({11, 12, 13, 21, 22, 23}, 1, 6);
    m.Add(std::move(sections));
    m.Add(std::move(layers));
    Dataset& d = AddResult(m, "HIST.S", kEntityElement, kResultStress, kDataTensor, 6, {1, 2});
    d.qualifiers = {58};
    d.SetText("Link.Section", "SECTION.S");
    d.SetText("Link.Layers", "LAYERS.S");
    terna::testing::RegisterFile("plies.op2", m);
    Tables t("plies.op2");
    EXPECT_EQ(Names(t), (std::vector<std::string>{"Stress Ply 11-BOTTOM", "Stress Ply 12-MID", "Stress Ply 13-TOP",
                                                  "Stress Ply 21-BOTTOM", "Stress Ply 22-MID", "Stress Ply 23-TOP"}));
    // MID records hold both elements (group C); the shell's position is its ply id.
    EXPECT_EQ(t.entity_counts[1], 2);
    EXPECT_EQ(t.positions[1][0], 12);
    EXPECT_EQ(t.positions[1][1], 2);
    EXPECT_EQ(t.entity_counts[0], 1);
    EXPECT_EQ(t.subcase_labels[0], nullptr);
}

TEST(Sort2Tables, LayerDatasetShorterThanItsLayersFallsBackToLayerNumbers) {
    Model m = WithIds(0, {{1, kShapePoint, 0, {}}});
    Dataset sections;
    sections.name = "SECTION.S";
    sections.SetInts({(3 << 24) | 6}, 1, 1);
    Dataset layers;
    layers.name = "LAYERS.S";
    layers.SetInts({11}, 1, 1);
    m.Add(std::move(sections));
    m.Add(std::move(layers));
    Dataset& d = AddResult(m, "HIST.S", kEntityElement, kResultStress, kDataTensor, 6, {1});
    d.qualifiers = {58};
    d.SetText("Link.Section", "SECTION.S");
    d.SetText("Link.Layers", "LAYERS.S");
    terna::testing::RegisterFile("short.op2", m);
    Tables t("short.op2");
    ASSERT_EQ(t.count, 6);
    EXPECT_STREQ(t.record_names[0], "Stress Ply 11-BOTTOM");
    EXPECT_STREQ(t.record_names[5], "Stress Ply 6-TOP");
}

TEST(Sort2Tables, NodeVectorsStructureCodesAndPressure) {
    Model m = WithIds(3, {{5, kShapeSolid, 1, {1, 2}}});
    m.nodes[1].property = 2;
    Dataset& v = AddResult(m, "HIST.V", kEntityNode, kResultDisplacement, kDataVector, 6, {1, 2, 3});
    v.attributes[0].text = "Displacement";
    Dataset& c = AddResult(m, "HIST.C", kEntityNode, kResultDisplacement, kDataVector, 6, {1});
    c.attributes[0].text = "Velocity";
    c.SetText("Complex", "Magnitude");
    Dataset& p = AddResult(m, "HIST.P", kEntityNode, kResultPressure, kDataScalar, 1, {1, 2, 3});
    p.attributes[0].text = "Pressure";
    Dataset& s = AddResult(m, "HIST.E", kEntityElement, kResultStrain, kDataTensor, 6, {1});
    s.child = kEntityNode;
    Dataset& x = AddResult(m, "HIST.X", kEntityNode, kResultDisplacement, kDataVector, 6, {1});
    x.excluded = 1;
    terna::testing::RegisterFile("nodes.op2", m);
    Tables t("nodes.op2");
    ASSERT_EQ(t.count, 4);
    EXPECT_EQ(t.data_types[0], 9);
    EXPECT_EQ(t.component_counts[0][0][0], 7);
    EXPECT_EQ(t.data_types[1], 9);
    EXPECT_EQ(t.complex_forms[1], 2);
    EXPECT_EQ(t.component_counts[1][0][0], 6);
    EXPECT_EQ(t.entity_counts[2], 2);  // the scalar point is left out
    EXPECT_EQ(t.entity_ids[2][1], 103);
    EXPECT_EQ(t.structure_codes[3], -2);  // element-node strain
    EXPECT_EQ(t.node_counts[3][0], 2);
    EXPECT_EQ(t.node_ids[3][0][1], 102);
    EXPECT_EQ(t.entity_shapes[3][0], -9);
    EXPECT_EQ(t.total_components[3], 12);
}

TEST(Sort2Tables, ComponentMasksAndTheirBounds) {
    Model m = WithIds(2, {});
    Dataset mask;
    mask.name = "MASK.V";
    mask.SetInts({1, 0, 2, 0, 0, 5, /* second node, cut short */ 1}, 1, 7);
    m.Add(std::move(mask));
    Dataset& v = AddResult(m, "HIST.V", kEntityNode, kResultDisplacement, kDataVector, 6, {1, 2});
    v.SetText("Link.Component", "MASK.V");
    terna::testing::RegisterFile("mask.op2", m);
    Tables t("mask.op2");
    ASSERT_EQ(t.count, 1);
    EXPECT_EQ(t.component_counts[0][0][0], 3);
    EXPECT_EQ(t.component_lists[0][0][0][2], 5);
    EXPECT_EQ(t.component_counts[0][1][0], 1);  // the slots past the mask's end are not offered
    EXPECT_EQ(t.total_components[0], 4);
}

TEST(Sort2Tables, PanelsAcousticPowerAndFlutter) {
    Model m = WithIds(0, {});
    Dataset f;
    f.name = "FREQS";
    f.SetFloats({1, 2, 3}, 1, 3);
    m.Add(std::move(f));
    auto panel = [&](const std::string& name, int parent, const char* panel_name) -> Dataset& {
        Dataset d;
        d.name = name;
        d.result_type = 5;
        d.history = 1;
        d.parent = parent;
        d.qualifiers = {32, 21};
        d.qualifier_string = "PANEL17";
        d.SetText("Link.Frequency", "FREQS");
        if (panel_name) d.SetText("PanelName", panel_name);
        d.SetReal("Frequency", 12.5);
        d.mode_index = 2;
        return m.Add(std::move(d));
    };
    panel("FREQ.P1.T1", kEntityPanel, nullptr);
    panel("FREQ.P2.T1", kEntityPanelName, "0   ");
    panel("FREQ.P3.T1", kEntityPanelName, "");
    Dataset modes;
    modes.name = "ORDER.MOD";
    modes.SetInts({4, 7}, 1, 2);
    m.Add(std::move(modes));
    Dataset a;
    a.name = "HIST.A";
    a.result_type = 163;
    a.history = 1;
    a.qualifier_string = "SET=12";
    a.SetText("Link.Time", "FREQS");
    m.Add(std::move(a));
    Dataset fl;
    fl.name = "HIST.F";
    fl.result_type = 50;
    fl.history = 1;
    fl.subcase = 2;
    fl.qualifier_string = "SET=3";
    fl.SetText("Scalar1", "Velocity");
    fl.SetText("Scalar2", "Frequency");
    fl.SetInt("Method", 1);
    m.Add(std::move(fl));
    terna::testing::RegisterFile("panels.op2", m);
    Tables t("panels.op2");
    // History datasets come first, then those over frequency; the panel
    // named "0" makes no record.
    EXPECT_EQ(Names(t), (std::vector<std::string>{"Acoustic Power-SET=12", "Frequency(Subcase2), Method=K",
                                                  "Acceleration", "Acceleration"}));
    EXPECT_STREQ(t.set_labels[2], "Mode    7, freq=12.500000");
    EXPECT_EQ(t.mode_indexes[2], 2);
    EXPECT_EQ(t.contribution_types[2], 1);
    EXPECT_EQ(t.structure_codes[2], 3);
    EXPECT_EQ(t.entity_ids[2][0], 17);
    EXPECT_EQ(t.data_types[2], 9);
    EXPECT_EQ(t.component_lists[2][0][0][0], 2);
    EXPECT_STREQ(t.set_labels[3], "Panel=Unknown");
    EXPECT_EQ(t.contribution_types[3], 3);
    EXPECT_EQ(t.mode_indexes[3], -1);
    EXPECT_EQ(t.entity_ids[0][0], 12);
    EXPECT_EQ(t.structure_codes[0], 4);
    EXPECT_EQ(t.total_components[0], 1);
    EXPECT_EQ(t.structure_codes[1], 5);
    EXPECT_EQ(t.abscissa_kinds[1], 5);
    EXPECT_EQ(t.entity_ids[1][0], 3);
    EXPECT_STREQ(t.result_names[1], "Frequency, Method=K");
    EXPECT_EQ(t.component_lists[1][0][0][0], 1);
}

TEST(Sort2Tables, NothingSelectedAndNullArguments) {
    Model m = WithIds(1, {});
    terna::testing::RegisterFile("empty.op2", m);
    Tables t("empty.op2");
    EXPECT_EQ(t.count, 0);
    EXPECT_NE(t.fun, nullptr);
    EXPECT_NE(t.manager, nullptr);
    EXPECT_EQ(t.loader, nullptr);
    EXPECT_EQ(t.vis, nullptr);
    void* h = nullptr;
    EXPECT_EQ(TML_SORT2_ReadDatasets(nullptr, &h, &h, &h, &h, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(h, nullptr);
    TML_SORT2_free_data(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr);
    EXPECT_EQ(TML_SORT2_close_file(nullptr, nullptr, nullptr, nullptr), 0);
}

TEST(Sort2Kit, LoadsOnceAndChecksTheInstallation) {
    sort2test::LoadKit();
    int calls = terna::testing::LoadCalls();
    EXPECT_EQ(TML_load_vki(), 0);
    EXPECT_EQ(terna::testing::LoadCalls(), calls);
    EXPECT_EQ(TML_unload_vki(), 1);
    std::string saved = getenv("VRII_BASE_DIR");
    setenv("VRII_BASE_DIR", "/nonexistent-folder", 1);
    marlo::testing::Capture(true);
    marlo::testing::Clear();
    EXPECT_EQ(TML_load_vki(), 1);
    auto dialogs = marlo::testing::Dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "Installation Error");
    EXPECT_EQ(dialogs[0].lines[0], "Cannot find vrstructures directory in VRII_BASE_DIR. Check proper installation");
    marlo::testing::Capture(false);
    setenv("VRII_BASE_DIR", saved.c_str(), 1);
}

TEST(Sort2Names, ComponentAndCurveNames) {
    Model m = WithIds(0, {});
    Dataset fl;
    fl.name = "HIST.F";
    fl.result_type = 49;
    fl.SetText("Scalar1", "Velocity");
    fl.SetText("Scalar2", "Damping");
    fl.SetInt("Method", 4);
    fl.SetInt("Mode Number", 3);
    fl.SetReal("Mach Number", 0.8);
    m.Add(std::move(fl));
    terna::testing::RegisterFile("names.op2", m);
    sort2test::LoadKit();
    Tables t("names.op2");
    // A loader over the file's data function, as the record tables would give.
    vis_StateLoader* loader = S_VKI_vis_vtbl->LoaderBegin();
    S_VKI_vis_vtbl->LoaderSetObject(loader, kObjectDataFun, t.fun);
    struct Case {
        int data_type, component, structure, entity, shape, result_type, node, qualifier;
        const char* short_name;
        const char* long_name;
    } cases[] = {
        {1, 3, 0, 1001, 0, 1, 0, 0, "Magnitude", "Node 1001: Magnitude"},
        {2, 0, 2, 7, 9, 35, 12, 0, "Sxx", "Element 7:Node 12: Sxx"},
        {2, 0, -1, 7, 9, 30, 0, 0, "Exx", "Element 7: Exx"},
        {1, 4, 0, 1, 0, 1, 0, 0, "Unknown", "Node 1: Unknown"},
        {9, 6, 0, 2, 0, 1, 0, 0, "TransMag", "Node 2: TransMag"},
        {2, 1, 1, 3, 2, 35, 0, 58, "22", "Element 3: 22"},
        {5, 6, 1, 3, 2, 18, 0, 0, "Qxz", "Element 3: Qxz"},
        {5, 1, -1, 3, 4, 30, 0, 0, "Kyy", "Element 3: Kyy"},
        {5, 1, 1, 3, -4, 18, 0, 0, "Unknown", "Element 3: Unknown"},
        {5, 0, 1, 3, -9, 94, 0, 0, "Fx", "Element 3: Fx"},
        {2, 0, 1, 3, 4, 35, 0, 0, "Nxx", "Element 3: Nxx"},
        {3, 2, 1, 3, 2, 35, 0, 57, "XZ-MAT", "Element 3: XZ-MAT"},
        {0, 0, 3, 17, 1, 5, 0, 0, "Scalar", "Panel 17: Scalar"},
        {0, 0, 4, 12, 1, 163, 0, 0, "Scalar", "12: Scalar"},
        {0, 0, 7, 12, 1, 163, 0, 0, "Scalar", "Unknown 12: Scalar"},
    };
    for (const Case& c : cases) {
        char* s = nullptr;
        char* l = nullptr;
        TML_SORT2_BuildRecordName(t.fun, loader, "x", c.data_type, c.component, c.structure, c.entity, c.shape,
                                  c.result_type, c.node, c.qualifier, &s, &l);
        ASSERT_NE(l, nullptr);
        EXPECT_STREQ(s, c.short_name);
        EXPECT_STREQ(l, c.long_name);
        SM_free(s);
        SM_free(l);
    }
    // Flutter curves: with PKNL the Mach number is left out.
    char* s = nullptr;
    char* l = nullptr;
    TML_SORT2_BuildRecordName(t.fun, loader, "HIST.F", 0, 0, 5, 3, 1, 49, 0, 0, &s, &l);
    EXPECT_STREQ(s, "Damping, Mode3");
    EXPECT_STREQ(l, "3: Damping, Mode3");
    SM_free(s);
    SM_free(l);
    s = reinterpret_cast<char*>(1);
    l = reinterpret_cast<char*>(1);
    TML_SORT2_BuildRecordName(t.fun, loader, "missing", 0, 0, 5, 3, 1, 49, 0, 0, &s, &l);
    EXPECT_EQ(s, nullptr);  // every output is set, also without a name
    EXPECT_EQ(l, nullptr);
    S_VKI_vis_vtbl->LoaderEnd(loader);
}

TEST(Sort2Names, UnitSystem) {
    Model m = WithIds(1, {});
    AddResult(m, "HIST.V", kEntityNode, kResultDisplacement, kDataVector, 6, {1});
    m.units = {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {6, 7}};
    m.has_units = true;
    Dataset u;
    u.name = "UNITS.T";
    m.Add(u);
    terna::testing::RegisterFile("units.op2", m);
    {
        Tables t("units.op2");
        int units[5] = {};
        ASSERT_TRUE(TML_SORT2_read_unit(t.fun, t.vis, units));
        EXPECT_EQ(std::vector<int>(units, units + 5), (std::vector<int>{3, 2, 4, 5, 7}));
    }
    m.Add(u);  // two datasets match: no unit system
    terna::testing::RegisterFile("units.op2", m);
    Tables t("units.op2");
    int units[5];
    EXPECT_FALSE(TML_SORT2_read_unit(t.fun, t.vis, units));
}

TEST(Sort2Curves, ReadKinds) {
    Model m = WithIds(1, {{4, kShapeBeam, 0, {}}});
    Dataset f;
    f.name = "FREQS";
    std::vector<float> freqs;
    for (int i = 0; i < 50; ++i) freqs.push_back(static_cast<float>(i + 1));
    f.SetFloats(freqs, 1, 50);
    m.Add(std::move(f));
    Dataset h;
    h.name = "HIST.H";
    h.result_type = 5;
    h.history = 1;
    h.parent = kEntityPanel;
    h.SetText("Link.Frequency", "FREQS");
    std::vector<float> values(100);
    for (int i = 0; i < 100; ++i) values[i] = static_cast<float>(i);
    h.SetFloats(values, 1, 50);
    m.Add(std::move(h));
    Dataset fl;
    fl.name = "HIST.FL";
    std::vector<float> flutter(30);
    for (int i = 0; i < 30; ++i) flutter[i] = static_cast<float>(i);
    fl.SetFloats(flutter, 1, 30);
    m.Add(std::move(fl));
    Dataset& v = AddResult(m, "HIST.V", kEntityNode, kResultDisplacement, kDataVector, 3, {1});
    v.layers[0] = {3, 4, 0, 6, 8, 0};
    Dataset& b = AddResult(m, "HIST.B", kEntityElement, kResultElementForce, kDataElementSpecific, 8, {1});
    b.layers[0] = {1, 2, 3, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0, 0, 0, 0};
    Dataset& c = AddResult(m, "HIST.C", kEntityNode, kResultDisplacement, kDataVector, 3, {1});
    c.SetText("Link.Complex", "HIST.C2");
    AddResult(m, "HIST.G", kEntityNode, kResultStress, kDataGeneralTensor, 9, {1});
    Dataset& d1 = AddResult(m, "HIST.D", kEntityNode, kResultDisplacement, kDataVector, 3, {1});
    d1.layers[0] = {3, 4, 0, 6, 8, 0};
    d1.SetText("Link.Complex", "HIST.D2");
    Dataset& d2 = AddResult(m, "HIST.D2", kEntityNode, kResultDisplacement, kDataVector, 3, {1});
    d2.layers[0] = {0, 7, 0, 0, 9, 0};
    d2.excluded = 1;
    terna::testing::RegisterFile("curves.op2", m);
    Tables t("curves.op2");

    struct Case {
        const char* dataset;
        int complex, kind, entity, shape, point, component;
        int status, n;
        std::vector<float> first_y;
    } cases[] = {
        {"HIST.H", 1, 3, 0, 0, 0, 0, 0, 50, {0, 1}},
        {"HIST.H", 0, 3, 0, 0, 0, 0, 0, 50, {0}},
        {"HIST.H", 0, 4, 0, 0, 0, 0, 1, 0, {}},  // a panel history read as one without parent
        {"HIST.FL", 0, 5, 0, 0, 0, 0, 0, 15, {1}},
        {"HIST.FL", 1, 5, 0, 0, 0, 0, 0, 10, {1, 2}},
        {"HIST.V", 0, 0, 101, 0, 0, 3, 0, 2, {5}},   // magnitude of the vector
        {"HIST.V", 0, 0, 101, 0, 0, 1, 0, 2, {4}},
        {"HIST.V", 0, 0, 999, 0, 0, 1, 1, 0, {}},    // no such node
        {"HIST.B", 0, 1, 4, 4, 0, 1, 0, 2, {-2}},    // beam moments change sign
        {"HIST.B", 0, 1, 4, 4, 0, 2, 0, 2, {-3}},
        {"HIST.B", 0, 1, 4, 4, 0, 0, 0, 2, {1}},
        {"HIST.C", 1, 0, 101, 0, 0, 0, 1, 0, {}},    // second part named but missing
        {"HIST.V", 1, 0, 101, 0, 0, 0, 1, 0, {}},    // complex without a second part
        {"HIST.G", 0, 0, 101, 0, 0, 0, 1, 0, {}},    // a general tensor cannot be read
        {"HIST.D", 1, 0, 101, 0, 0, 3, 1, 0, {}},    // nor the magnitude of a complex vector
        {"HIST.D", 1, 0, 101, 0, 0, 1, 0, 2, {4, 7}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(std::string(cs.dataset) + " kind " + std::to_string(cs.kind) + " component " +
                     std::to_string(cs.component));
        float* x = reinterpret_cast<float*>(1);
        float* y = reinterpret_cast<float*>(1);
        int n = -1;
        std::vector<char> name(cs.dataset, cs.dataset + std::strlen(cs.dataset) + 1);
        EXPECT_EQ(TML_SORT2_read_data(t.fun, t.loader, t.vis, name.data(), cs.complex, 0, cs.kind, cs.entity,
                                      cs.shape, cs.point, cs.component, &x, &y, &n),
                  cs.status);
        EXPECT_EQ(n, cs.n);
        if (cs.status == 0) {
            for (std::size_t i = 0; i < cs.first_y.size(); ++i) EXPECT_EQ(y[i], cs.first_y[i]);
        } else {
            EXPECT_EQ(x, nullptr);
            EXPECT_EQ(y, nullptr);
        }
        SM_free(x);
        SM_free(y);
    }
    float* x;
    float* y;
    int n;
    char name[] = "HIST.V";
    EXPECT_EQ(TML_SORT2_read_data(nullptr, t.loader, t.vis, name, 0, 0, 0, 101, 0, 0, 0, &x, &y, &n), 1);
}

// Reads one offered curve of a record and gives its first-step value (NaN
// when the read refuses it).
float FirstValue(const Tables& t, int r, int e, int point, int component) {
    float* x = nullptr;
    float* y = nullptr;
    int n = 0;
    int status = TML_SORT2_read_data(t.fun, t.loader, t.vis, t.dataset_names[r], 0, t.positions[r][e],
                                     std::abs(t.structure_codes[r]), t.entity_ids[r][e], t.entity_shapes[r][e],
                                     point, component, &x, &y, &n);
    float v = status == 0 && n > 0 ? y[0] : std::nanf("");
    SM_free(x);
    SM_free(y);
    return v;
}

TEST(Sort2Curves, PliesReadTheirLayers) {
    // A shell (shape 2) and a point-like element (shape 1) on material axes,
    // two plies in every layout; layer n holds 1000 n + 10 e + slot for the
    // entity e, and so does the layer of each ply id (201 and up), where the
    // shell's values of a ply record are read.
    struct Row {
        char group;        // 'E' point-like element, 'C' shell (and the point-like one in layouts 0, 1, 3, 5, 6)
        const char* position;
        int a, b;          // layer a k + b for ply k
        bool literal_ply;  // the ply id is k + 1 rather than the layer's entry
    };
    struct Layout {
        int code;
        std::vector<Row> rows;
    } layouts[] = {
        {0, {{'C', "MID", 1, 1, false}}},
        {1, {{'C', "MID", 1, 1, false}}},
        {2, {{'E', "BOTTOM", 2, 1, false}, {'E', "TOP", 2, 2, false}, {'C', "MID", 1, 1, true}}},
        {3, {{'E', "BOTTOM", 3, 1, false}, {'C', "MID", 3, 2, false}, {'E', "TOP", 3, 3, false}}},
        {4, {}},
        {5, {{'E', "BOTTOM", 2, 1, false}, {'C', "MID", 2, 2, false}}},
        {6, {{'C', "MID", 2, 1, false}, {'E', "TOP", 2, 2, false}}},
        {7, {{'E', "BOTTOM", 1, 1, false}, {'C', "MID", 1, 1, false}}},
        {8, {{'E', "TOP", 1, 1, false}, {'C', "MID", 1, 1, false}}},
    };
    for (const Layout& L : layouts) {
        SCOPED_TRACE("layout " + std::to_string(L.code));
        int count = 2 * std::max(L.code, 1);
        Model m = WithIds(0, {{11, kShapeShell, 0, {}}, {12, kShapePoint, 0, {}}});
        Dataset sections;
        sections.name = "SECTION.S";
        sections.SetInts({(L.code << 24) | count, (L.code << 24) | count}, 2, 1);
        Dataset layers;
        layers.name = "LAYERS.S";
        std::vector<int> ids;
        for (int j = 1; j <= count; ++j) ids.push_back((7 << 24) | (200 + j));  // high bits are not the id
        layers.SetInts(ids, 1, count);
        m.Add(std::move(sections));
        m.Add(std::move(layers));
        Dataset& d = AddResult(m, "HIST.S", kEntityElement, kResultStress, kDataTensor, 6, {1, 2}, 1);
        d.qualifiers = {58};
        d.SetText("Link.Section", "SECTION.S");
        d.SetText("Link.Layers", "LAYERS.S");
        std::vector<int> keys;
        for (int j = 1; j <= count; ++j) keys.push_back(j), keys.push_back(200 + j);
        for (int key : keys) {
            std::vector<float>& v = d.layers[key];
            v.resize(12);
            for (int e = 0; e < 2; ++e)
                for (int slot = 0; slot < 6; ++slot) v[6 * e + slot] = 1000.0f * key + 10.0f * e + slot;
        }
        terna::testing::RegisterFile("plies.op2", m);
        Tables t("plies.op2");
        bool point_in_c = L.code == 0 || L.code == 1 || L.code == 3 || L.code == 5 || L.code == 6;
        int r = 0;
        for (int k = 0; k < 2; ++k)
            for (const Row& row : L.rows) {
                int layer = row.a * k + row.b;
                int ply = row.literal_ply ? k + 1 : 200 + layer;
                ASSERT_LT(r, t.count);
                EXPECT_EQ(std::string(t.record_names[r]), "Stress Ply " + std::to_string(ply) + "-" + row.position);
                std::vector<int> entities;  // kit index - 1
                if (row.group == 'C') entities.push_back(0);
                if (row.group == 'E' || point_in_c) entities.push_back(1);
                ASSERT_EQ(t.entity_counts[r], static_cast<int>(entities.size()));
                for (std::size_t i = 0; i < entities.size(); ++i) {
                    int e = entities[i];
                    int key = e == 0 ? ply : layer;  // a shell reads at its ply id
                    int ei = static_cast<int>(i);
                    for (int c = 0; c < t.component_counts[r][ei][0]; ++c) {
                        int component = t.component_lists[r][ei][0][c];
                        EXPECT_EQ(FirstValue(t, r, ei, 0, component), 1000.0f * key + 10.0f * e + component)
                            << t.record_names[r] << " entity " << e << " component " << component;
                    }
                }
                ++r;
            }
        EXPECT_EQ(t.count, r);
        terna::testing::ClearFiles();
    }
}

TEST(Sort2Curves, MaskedAndElementNodeComponentsReadTheirSlots) {
    // A solid with two nodes giving tensor values per node (element-node
    // records), and a node vector; both with component masks.
    Model m = WithIds(2, {{5, kShapeSolid, 0, {1, 2}}});
    Dataset mask_e;
    mask_e.name = "MASK.E";
    mask_e.SetInts({1, 0, 0, 1, 0, 0, /* node 2 */ 0, 0, 0, 0, 0, 1}, 1, 12);
    Dataset mask_v;
    mask_v.name = "MASK.V";
    mask_v.SetInts({1, 0, 1, /* node 2 */ 0, 1, 0}, 1, 6);
    m.Add(std::move(mask_e));
    m.Add(std::move(mask_v));
    Dataset& en = AddResult(m, "HIST.EN", kEntityElement, kResultStress, kDataTensor, 12, {1}, 1);
    en.child = kEntityNode;
    en.SetText("Link.Component", "MASK.E");
    for (int j = 0; j < 2; ++j)
        for (int c = 0; c < 6; ++c) en.layers[0][static_cast<std::size_t>(6 * j + c)] = 100.0f * (j + 1) + c;
    Dataset& v = AddResult(m, "HIST.V", kEntityNode, kResultDisplacement, kDataVector, 3, {1, 2}, 1);
    v.SetText("Link.Component", "MASK.V");
    v.layers[0] = {1, 2, 3, 4, 5, 6};
    terna::testing::RegisterFile("masks.op2", m);
    Tables t("masks.op2");
    ASSERT_EQ(t.count, 2);
    // Element-node record: per node the masked slots, read at that point.
    ASSERT_EQ(t.structure_codes[0], 2);
    ASSERT_EQ(t.node_counts[0][0], 2);
    EXPECT_EQ(t.node_ids[0][0][1], 102);
    ASSERT_EQ(t.component_counts[0][0][0], 2);
    ASSERT_EQ(t.component_counts[0][0][1], 1);
    EXPECT_EQ(t.component_lists[0][0][1][0], 5);
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < t.component_counts[0][0][j]; ++k) {
            int c = t.component_lists[0][0][j][k];
            EXPECT_EQ(FirstValue(t, 0, 0, j, c), 100.0f * (j + 1) + c) << "node " << j << " component " << c;
        }
    // Node vector: node 101 offers X and Z, node 102 only Y.
    ASSERT_EQ(t.component_counts[1][0][0], 2);
    EXPECT_EQ(FirstValue(t, 1, 0, 0, t.component_lists[1][0][0][1]), 3.0f);
    ASSERT_EQ(t.component_counts[1][1][0], 1);
    EXPECT_EQ(FirstValue(t, 1, 1, 0, t.component_lists[1][1][0][0]), 5.0f);
    terna::testing::ClearFiles();
}

TEST(Sort2Info, TextAndNumberRequests) {
    Model m = WithIds(1, {});
    Dataset p;
    p.name = "PARAMETER.INT.T";
    std::vector<int> params(200);
    params[9] = 42;
    p.SetInts(params, 1, 200);
    m.Add(std::move(p));
    Dataset& v = AddResult(m, "FREQ.V.T1", kEntityNode, 35, kDataVector, 6, {1}, 3, "Link.Frequency");
    v.SetText("Title", "A title");
    v.SetText("Link.Step", "STEP.FREQ.V.T1");
    terna::testing::RegisterFile("info.op2", m);
    Tables t("info.op2");
    int texts_asked[] = {1, 2, 4, 5, 9};
    int numbers_asked[] = {1, 2, 3, 4, 5, 6, 6, 99};
    char* texts[5];
    int numbers[8];
    numbers[7] = 1234;
    int type = 0;
    ASSERT_EQ(TML_SORT2_get_dataset_info(t.fun, nullptr, "FREQ.V.T1", 5, texts_asked, 8, numbers_asked, texts,
                                         numbers, &type),
              0);
    EXPECT_EQ(texts[0], nullptr);
    EXPECT_STREQ(texts[1], "A title");
    EXPECT_STREQ(texts[2], "Frequency");
    EXPECT_STREQ(texts[3], "Stress");
    EXPECT_EQ(texts[4], nullptr);
    EXPECT_EQ(std::vector<int>(numbers, numbers + 8), (std::vector<int>{1, 1, 3, 1, 5, 42, -1, 1234}));
    EXPECT_EQ(type, 35);
    for (char* s : texts) SM_free(s);
    EXPECT_EQ(TML_SORT2_get_dataset_info(nullptr, nullptr, "x", 0, nullptr, 0, nullptr, nullptr, nullptr, &type), 1);
    EXPECT_EQ(TML_SORT2_get_dataset_info(t.fun, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, &type), 2);
    EXPECT_EQ(TML_SORT2_get_dataset_info(t.fun, nullptr, "none", 0, nullptr, 0, nullptr, nullptr, nullptr, &type), 3);
}

TEST(Sort2Waterfall, OrderAndTracking) {
    WaterfallParsingData order;
    TML_SORT2_ParseOrderCutValue("ENGINE ORDER = 2.5 - Front axle   SUBCASE 3", &order);
    EXPECT_EQ(order.found, 1);
    EXPECT_EQ(order.value, 2.5);
    EXPECT_EQ(std::string(order.label.c_str()), "Front axle");
    WaterfallParsingData rpm;
    rpm.label = "kept";
    TML_SORT2_ParseTrackingValue("1500 rpm", &rpm);
    EXPECT_EQ(rpm.found, 1);
    EXPECT_EQ(rpm.value, 1500);
    EXPECT_EQ(std::string(rpm.label.c_str()), "kept");
    WaterfallParsingData none;
    TML_SORT2_ParseTrackingValue("no speed here", &none);
    EXPECT_EQ(none.found, 0);
    EXPECT_EQ(none.value, 0);
    TML_SORT2_ParseOrderCutValue("order=3", &none);
    EXPECT_EQ(none.value, 3);
}

TEST(Sort2Listing, DebugSwitchListsEveryResultDataset) {
    Model m = WithIds(1, {});
    Dataset& v = AddResult(m, "HIST.V", kEntityNode, kResultDisplacement, kDataVector, 6, {1});
    v.SetInt("Count", 3);
    v.SetReal("Scale", 1.5);
    terna::testing::RegisterFile("list.op2", m);
    setenv("TMLUTIL_DebugReadOp2Dataset", "1", 1);
    marlo::testing::Capture(true);
    marlo::testing::Clear();
    {
        Tables t("list.op2");
        EXPECT_EQ(t.count, 1);
    }
    std::string text = marlo::testing::ListingText();
    marlo::testing::Capture(false);
    unsetenv("TMLUTIL_DebugReadOp2Dataset");
    EXPECT_NE(text.find("Dataset name:       HIST.V\nDataset index:      4\nResult type:        1\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Attributes:\nContents = Stress\n"), std::string::npos);
    EXPECT_NE(text.find("Count = 3\nScale = 1.500000\n"), std::string::npos);
    EXPECT_EQ(text.find("NID.N"), std::string::npos);  // not a result
}

}  // namespace
