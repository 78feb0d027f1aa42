// The in-memory model behind the kit's tables: what a test builds by hand
// comes back through every operation the OP2 record reader calls.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "terna/terna.h"
#include "terna/testing.h"

namespace {

using namespace terna;

struct Opened {
    const TERNA_vdm_table* vdm;
    const TERNA_vis_table* vis;
    vdm_DataFun* fun;
    vdm_Library* lib;
    Opened(const std::string& file) {
        TERNA_load_vdm();
        TERNA_load_vis();
        vdm = S_VKI_vdm_vtbl;
        vis = S_VKI_vis_vtbl;
        fun = vdm->DataFunBegin();
        EXPECT_EQ(TERNA_vdm_DataFunOpen(fun, 0, file.c_str(), kFileOp2), 0);
        lib = vdm->DataFunLibrary(fun);
    }
    ~Opened() {
        TERNA_vdm_DataFunClose(fun);
        vdm->DataFunEnd(fun);
    }
};

Model SmallModel() {
    Model m;
    m.nodes = {{1001, 1}, {1002, 2}};
    m.elements = {{7, kShapeSolid, 1, {1, 2}}, {8, kShapeBeam, 1, {2}}};
    m.units = {{1, 1}, {2, 3}, {3, 4}, {4, 5}, {6, 7}};
    m.has_units = true;
    Dataset steps;
    steps.name = "STEP.A";
    steps.SetFloats({0.0f, 0.5f}, 1, 2);
    Dataset index;
    index.name = "INDEX.A";
    index.SetInts({1, 2}, 1, 2);
    Dataset r;
    r.name = "HIST.A";
    r.result_name = "Displacement";
    r.result_type = kResultDisplacement;
    r.history = 1;
    r.qualifiers = {57, 19};
    r.qualifier_string = "SET=12";
    r.parent = r.child = kEntityNode;
    r.data_type = kDataVector;
    r.subcase = 3;
    r.mode_index = 2;
    r.rows = 6;
    r.columns = 2;
    r.steps = {0.0f, 0.5f};
    r.entities = {1, 2};
    r.width = 6;
    // step 0: node 1 (3,4,0 | 0,0,2), node 2 zeros; step 1: doubled
    r.layers[0] = {3, 4, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 6, 8, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0};
    r.layers[2] = std::vector<float>(24, 1.0f);
    r.held[2] = {0, 1};  // node 1 has no values at layer 2
    r.SetText("Contents", "Displacement");
    r.SetText("Link.Time", "STEP.A");
    r.SetText("Link.Index", "INDEX.A");
    r.SetInt("Method", 4);
    r.SetReal("Frequency", 12.5);
    m.Add(std::move(steps));
    m.Add(std::move(index));
    m.Add(std::move(r));
    return m;
}

TEST(TernaModel, DatasetsAttributesAndInquiries) {
    terna::testing::RegisterFile("model.op2", SmallModel());
    Opened k("model.op2");
    ASSERT_NE(k.lib, nullptr);
    EXPECT_EQ(k.vdm->LibraryNumDatasets(k.lib), 3);
    EXPECT_EQ(k.vdm->LibraryDataset(k.lib, 3), nullptr);
    EXPECT_EQ(k.vdm->DataFunNumEntities(k.fun, kEntityNode), 2);
    EXPECT_EQ(k.vdm->DataFunNumEntities(k.fun, kEntityElement), 2);

    int idx[4], count = 0;
    k.vdm->LibrarySearch(k.lib, "HIST.*", 4, idx, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(idx[0], 2);
    k.vdm->LibrarySearch(k.lib, "*.A", 1, idx, &count);
    EXPECT_EQ(count, 1);  // capped at the maximum
    k.vdm->LibrarySearch(k.lib, "S?EP.A", 4, idx, &count);
    EXPECT_EQ(count, 1);

    vdm_Dataset* d = k.vdm->LibraryDataset(k.lib, 2);
    TERNA_DatasetInq q;
    k.vdm->DatasetInq(d, &q);
    EXPECT_STREQ(q.result_name, "Displacement");
    EXPECT_EQ(q.result_type, kResultDisplacement);
    EXPECT_EQ(q.num_qualifiers, 2);
    EXPECT_EQ(q.qualifier_types[1], 19);
    EXPECT_STREQ(q.qualifier_string, "SET=12");
    TERNA_DatasetSize size;
    k.vdm->DatasetSizeInq(d, &size);
    EXPECT_STREQ(size.name, "HIST.A");
    EXPECT_EQ(size.rows, 6);
    EXPECT_EQ(size.columns, 2);
    int subcase, mode;
    k.vdm->DatasetSubcase(d, &subcase, &mode);
    EXPECT_EQ(subcase, 3);
    EXPECT_EQ(mode, 2);

    k.vdm->DatasetSearchAttributes(d, "Link.*", 4, idx, &count);
    EXPECT_EQ(count, 2);
    k.vdm->DatasetSearchAttributes(d, "Method", 1, idx, &count);
    ASSERT_EQ(count, 1);
    vdm_Attribute* a = k.vdm->DatasetAttribute(d, idx[0]);
    int type = 0, value = 0;
    char name[TERNA_NAME_LENGTH], text[32];
    k.vdm->AttributeInq(a, name, &type, nullptr);
    EXPECT_STREQ(name, "Method");
    EXPECT_EQ(type, kAttributeInt);
    EXPECT_EQ(k.vdm->AttributeValueInt(a, &value), 0);
    EXPECT_EQ(value, 4);
    k.vdm->DatasetSearchAttributes(d, "Frequency", 1, idx, &count);
    double real = 0;
    EXPECT_EQ(k.vdm->AttributeValueReal(k.vdm->DatasetAttribute(d, idx[0]), &real), 0);
    EXPECT_EQ(real, 12.5);
    k.vdm->DatasetSearchAttributes(d, "Contents", 1, idx, &count);
    EXPECT_EQ(k.vdm->AttributeValueInt(k.vdm->DatasetAttribute(d, idx[0]), &value), 1);  // a text
    k.vdm->AttributeValueText(k.vdm->DatasetAttribute(d, idx[0]), text, 5);
    EXPECT_STREQ(text, "Disp");  // cut to the buffer
    EXPECT_EQ(k.vdm->DatasetAttribute(d, 99), nullptr);

    std::vector<int> ints(2);
    EXPECT_EQ(k.vdm->DataFunReadDataset(k.fun, 1, ints.data(), 2), 2);
    EXPECT_EQ(ints, (std::vector<int>{1, 2}));
    EXPECT_EQ(k.vdm->DataFunReadDataset(k.fun, 9, ints.data(), 2), -1);
    terna::testing::ClearFiles();
}

TEST(TernaModel, StatesLayersDerivedQuantitiesAndModelQueries) {
    terna::testing::RegisterFile("model.op2", SmallModel());
    Opened k("model.op2");
    vis_StateLoader* loader = k.vis->LoaderBegin();
    k.vis->LoaderSetObject(loader, kObjectDataFun, k.fun);
    EXPECT_EQ(k.vis->LoaderGetObject(loader, kObjectDataFun), k.fun);
    vis_VisObject* vo = k.vis->VisObjectBegin();
    k.vis->LoaderSetVisObject(loader, vo);
    auto* model = static_cast<vis_Model*>(k.vis->VisObjectGetObject(vo, kParamModel));
    ASSERT_NE(model, nullptr);

    int elems[2] = {1, 2}, out[2];
    k.vis->ModelElemInq(model, kElemShape, 2, elems, out);
    EXPECT_EQ(out[0], kShapeSolid);
    EXPECT_EQ(out[1], kShapeBeam);
    k.vis->ModelElemInq(model, kElemSecondShape, 2, elems, out);
    EXPECT_EQ(out[1], 1);
    int n = 0, nodes[4];
    k.vis->ModelElemConnect(model, 1, &n, nodes, 4);
    EXPECT_EQ(n, 2);
    k.vis->ModelNodeInq(model, kNodeId, 2, nodes, out);
    EXPECT_EQ(out[0], 1001);
    EXPECT_EQ(out[1], 1002);
    k.vis->ModelNodeInq(model, kNodeProperty, 2, nodes, out);
    EXPECT_EQ(out[1], 2);

    auto* units = static_cast<vis_Units*>(k.vis->VisObjectGetObject(vo, kParamUnits));
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(k.vis->UnitsValue(units, 2), 3);
    EXPECT_EQ(k.vis->UnitsValue(units, 5), 0);

    vis_ResultSet* set = k.vis->ResultSetBegin();
    k.vis->ResultSetDef(set, kEntityElement, 0);
    k.vis->ResultSetSetDataset(set, "HIST.A");
    vis_State* s = k.vis->StateBegin();
    EXPECT_NE(k.vdm->LoadState(loader, s, set), 0);  // a node dataset asked for elements
    k.vis->ResultSetDef(set, kEntityNode, 0);
    ASSERT_EQ(k.vdm->LoadState(loader, s, set), 0);
    int steps, entities, kind, type;
    k.vis->StateInq(s, &steps, &entities, &kind, &type);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(entities, 2);
    EXPECT_EQ(kind, kEntityNode);
    EXPECT_EQ(type, kDataSixVector);  // six rows; the dataset itself stays a vector
    EXPECT_EQ(k.vdm->DatasetDataType(k.vdm->LibraryDataset(k.lib, 2)), kDataVector);
    float v[kMaxEntityValues];
    ASSERT_EQ(k.vis->StateValues(s, 1, 1, 1, v), 6);
    EXPECT_EQ(v[0], 6.0f);
    EXPECT_EQ(k.vis->StateValues(s, 2, 1, 1, v), 0);  // no such step
    EXPECT_EQ(k.vis->StateValues(s, 0, 1, 3, v), 0);  // no such entity
    k.vis->StateSetDerived(s, kDerivedTranslationMagnitude);
    ASSERT_EQ(k.vis->StateValues(s, 0, 1, 1, v), 1);
    EXPECT_EQ(v[0], 5.0f);
    k.vis->StateSetDerived(s, kDerivedRotationMagnitude);
    k.vis->StateValues(s, 1, 1, 1, v);
    EXPECT_EQ(v[0], 4.0f);
    k.vis->StateSetDerived(s, kDerivedVectorMagnitude);
    ASSERT_EQ(k.vis->StateValues(s, 0, 1, 1, v), 2);
    EXPECT_EQ(v[0], 5.0f);
    EXPECT_EQ(v[1], 2.0f);
    k.vis->StateSetDerived(s, kDataVector);
    k.vis->StateSetLayer(s, 2);
    ASSERT_EQ(k.vis->StateValues(s, 0, 1, 2, v), 6);
    EXPECT_EQ(v[5], 1.0f);
    EXPECT_EQ(k.vis->StateValues(s, 0, 1, 1, v), 0);
    k.vis->StateSetLayer(s, 3);  // a layer the dataset does not hold hands out no values
    EXPECT_EQ(k.vis->StateValues(s, 0, 1, 1, v), 0);
    k.vis->StateSetDerived(s, kDerivedTranslationMagnitude);
    EXPECT_EQ(k.vis->StateValues(s, 0, 1, 1, v), 0);

    k.vis->StateEnd(s);
    k.vis->ResultSetEnd(set);
    k.vis->VisObjectClear(vo);
    EXPECT_EQ(k.vis->VisObjectGetObject(vo, kParamModel), nullptr);
    k.vis->VisObjectEnd(vo);
    k.vis->LoaderEnd(loader);
    terna::testing::ClearFiles();
}

TEST(TernaModel, IdMapsAndLoading) {
    TERNA_load_vis();
    const TERNA_vis_table* vis = S_VKI_vis_vtbl;
    vis_IdTran* t = vis->IdTranBegin();
    vis->IdTranDef(t, 3);
    EXPECT_EQ(vis->IdTranNum(t), 3);
    EXPECT_EQ(vis->IdTranSetId(t, 1, 101), 0);
    EXPECT_NE(vis->IdTranSetId(t, 4, 104), 0);
    EXPECT_NE(vis->IdTranSetId(t, 0, 100), 0);
    EXPECT_EQ(vis->IdTranGetId(t, 1), 101);
    EXPECT_EQ(vis->IdTranGetId(t, 2), 0);
    vis->IdTranEnd(t);

    int before = terna::testing::LoadCalls();
    EXPECT_NE(TERNA_load(), nullptr);
    terna::testing::SetLoadFails(true);
    EXPECT_EQ(TERNA_load(), nullptr);
    terna::testing::SetLoadFails(false);
    EXPECT_EQ(terna::testing::LoadCalls(), before + 2);
}

TEST(TernaModel, PatternsMatchGlobs) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"HIST.*", "HIST.OUPV2.1.0.1", true},    {"HIST.*", "HIS", false},
        {"FREQ.*.T*", "FREQ.OUPVC2.1.0.T1", true}, {"FREQ.*.T*", "FREQ.OUPVC2.1.0.1", false},
        {"DAMP.*.T*", "DAMP.X.T", true},          {"*", "", true},
        {"a*b*c", "aXbYbZc", true},               {"a*b*c", "aXbYbZ", false},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

}  // namespace
