// The kit's two function tables over the in-memory model.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "terna/op2_reader.h"
#include "terna/terna.h"
#include "terna/testing.h"

using namespace terna;

struct vdm_Attribute {
    const Attribute* attribute;
};

struct vdm_Dataset {
    Dataset* dataset;
    int index;
    std::vector<vdm_Attribute> attributes;
};

struct vdm_Library {
    std::vector<std::unique_ptr<vdm_Dataset>> datasets;
};

struct vdm_DataFun {
    std::shared_ptr<Model> model;
    std::unique_ptr<vdm_Library> library;
    bool open = false;
};

struct vdm_LMan {
    vdm_DataFun* data_fun = nullptr;
};

struct vis_IdTran {
    std::vector<int> ids;
};

struct vis_Units {
    std::map<int, int> values;
};

struct vis_Model {
    std::shared_ptr<Model> model;
    vis_Units units;
    vis_Group* group = nullptr;
};

struct vis_VisObject {
    vis_Model model;
    bool has_model = false;
};

struct vis_StateLoader {
    std::map<int, int> parameters;
    vdm_DataFun* data_fun = nullptr;
    vis_VisObject* vis_object = nullptr;
};

struct vis_Group {};

struct vis_ResultSet {
    int entity_kind = 0;
    std::string dataset;
};

struct vis_State {
    vis_Group* group = nullptr;
    std::shared_ptr<Model> model;  // keeps the dataset alive
    const Dataset* dataset = nullptr;
    std::unordered_map<int, std::size_t> position;  // entity index -> its place among the entities
    int layer = 0;
    int derived = -1;
};

namespace {

std::mutex g_files_mutex;
std::map<std::string, Model>& Files() {
    static std::map<std::string, Model> files;
    return files;
}
std::atomic<bool> g_load_fails{false};
std::atomic<int> g_load_calls{0};
int g_module_token = 0;

void CopyText(char* out, int capacity, const std::string& text) {
    if (!out || capacity <= 0) return;
    std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(capacity - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// --- data manager ---------------------------------------------------------

vdm_DataFun* DataFunBegin() { return new vdm_DataFun; }
void DataFunEnd(vdm_DataFun* f) { delete f; }
int DataFunHasFile(vdm_DataFun* f) { return f && f->open ? 1 : 0; }
vdm_Library* DataFunLibrary(vdm_DataFun* f) { return f && f->open ? f->library.get() : nullptr; }

int DataFunNumEntities(vdm_DataFun* f, int kind) {
    if (!f || !f->model) return 0;
    if (kind == kEntityNode) return static_cast<int>(f->model->nodes.size());
    if (kind == kEntityElement) return static_cast<int>(f->model->elements.size());
    return 0;
}

long long DataFunReadDataset(vdm_DataFun* f, int index, void* buffer, long long capacity) {
    if (!f || !f->library || !buffer || capacity < 0) return -1;
    if (index < 0 || index >= static_cast<int>(f->library->datasets.size())) return -1;
    const Dataset& d = *f->library->datasets[index]->dataset;
    if (d.value_type == kValueInt) {
        long long n = std::min<long long>(capacity, static_cast<long long>(d.ints.size()));
        std::copy_n(d.ints.begin(), n, static_cast<int*>(buffer));
        return n;
    }
    if (!d.floats.empty()) {
        long long n = std::min<long long>(capacity, static_cast<long long>(d.floats.size()));
        std::copy_n(d.floats.begin(), n, static_cast<float*>(buffer));
        return n;
    }
    // A result read through states: its values of layer 0 as stored.
    auto it = d.layers.find(0);
    if (it == d.layers.end()) return 0;
    long long n = std::min<long long>(capacity, static_cast<long long>(it->second.size()));
    std::copy_n(it->second.begin(), n, static_cast<float*>(buffer));
    return n;
}

vdm_LMan* LManBegin() { return new vdm_LMan; }
void LManEnd(vdm_LMan* m) { delete m; }
void LManSetDataFun(vdm_LMan* m, vdm_DataFun* f) {
    if (m) m->data_fun = f;
}

int LibraryNumDatasets(vdm_Library* l) { return l ? static_cast<int>(l->datasets.size()) : 0; }
vdm_Dataset* LibraryDataset(vdm_Library* l, int index) {
    if (!l || index < 0 || index >= static_cast<int>(l->datasets.size())) return nullptr;
    return l->datasets[index].get();
}

void LibrarySearch(vdm_Library* l, const char* pattern, int max, int* indexes, int* count) {
    if (count) *count = 0;
    if (!l || !pattern || !count) return;
    int n = 0;
    for (const auto& d : l->datasets) {
        if (n >= max) break;
        if (MatchPattern(pattern, d->dataset->name.c_str())) {
            if (indexes) indexes[n] = d->index;
            ++n;
        }
    }
    *count = n;
}

void DatasetInq(vdm_Dataset* ds, TERNA_DatasetInq* q) {
    if (!q) return;
    *q = TERNA_DatasetInq{};
    q->result_type = kResultNone;
    if (!ds) return;
    const Dataset& d = *ds->dataset;
    CopyText(q->result_name, TERNA_NAME_LENGTH, d.result_name);
    q->result_type = d.result_type;
    q->history = d.history;
    q->num_qualifiers = static_cast<int>(std::min<std::size_t>(d.qualifiers.size(), TERNA_MAX_QUALIFIERS));
    for (int i = 0; i < q->num_qualifiers; ++i) q->qualifier_types[i] = d.qualifiers[i];
    CopyText(q->qualifier_string, TERNA_NAME_LENGTH, d.qualifier_string);
    q->excluded = d.excluded;
    CopyText(q->auxiliary, TERNA_NAME_LENGTH, d.auxiliary);
    q->parent_entity_type = d.parent;
    q->child_entity_type = d.child;
}

void DatasetSizeInq(vdm_Dataset* ds, TERNA_DatasetSize* s) {
    if (!s) return;
    *s = TERNA_DatasetSize{};
    if (!ds) return;
    const Dataset& d = *ds->dataset;
    CopyText(s->name, TERNA_NAME_LENGTH, d.name);
    s->rows = d.rows;
    s->columns = d.columns;
    s->num_values = static_cast<long long>(d.rows) * d.columns;
    s->value_type = d.value_type;
}

int DatasetDataType(vdm_Dataset* ds) { return ds ? ds->dataset->data_type : kDataScalar; }
void DatasetSubcase(vdm_Dataset* ds, int* subcase, int* mode) {
    if (subcase) *subcase = ds ? ds->dataset->subcase : -1;
    if (mode) *mode = ds ? ds->dataset->mode_index : 0;
}
int DatasetComplexType(vdm_Dataset* ds) { return ds ? ds->dataset->complex_type : kComplexNone; }
int DatasetIndex(vdm_Dataset* ds) { return ds ? ds->index : -1; }

void DatasetSearchAttributes(vdm_Dataset* ds, const char* pattern, int max, int* indexes, int* count) {
    if (count) *count = 0;
    if (!ds || !pattern || !count) return;
    int n = 0;
    for (std::size_t i = 0; i < ds->attributes.size() && n < max; ++i) {
        if (MatchPattern(pattern, ds->attributes[i].attribute->name.c_str())) {
            if (indexes) indexes[n] = static_cast<int>(i);
            ++n;
        }
    }
    *count = n;
}

vdm_Attribute* DatasetAttribute(vdm_Dataset* ds, int index) {
    if (!ds || index < 0 || index >= static_cast<int>(ds->attributes.size())) return nullptr;
    return &ds->attributes[index];
}

void AttributeInq(vdm_Attribute* a, char* name, int* type, int* length) {
    if (!a) return;
    CopyText(name, TERNA_NAME_LENGTH, a->attribute->name);
    if (type) *type = a->attribute->type;
    if (length)
        *length = a->attribute->type == kAttributeText || a->attribute->type == kAttributeWideText
                      ? static_cast<int>(a->attribute->text.size())
                      : 1;
}

int AttributeValueInt(vdm_Attribute* a, int* value) {
    if (!a || !value) return 1;
    if (a->attribute->type == kAttributeInt) *value = a->attribute->int_value;
    else if (a->attribute->type == kAttributeReal && std::isfinite(a->attribute->real_value) &&
             std::fabs(a->attribute->real_value) < 2147483647.0)
        *value = static_cast<int>(a->attribute->real_value);
    else return 1;
    return 0;
}

int AttributeValueReal(vdm_Attribute* a, double* value) {
    if (!a || !value) return 1;
    if (a->attribute->type == kAttributeReal) *value = a->attribute->real_value;
    else if (a->attribute->type == kAttributeInt) *value = a->attribute->int_value;
    else return 1;
    return 0;
}

int AttributeValueText(vdm_Attribute* a, char* text, int capacity) {
    if (!a || !text || capacity <= 0) return 1;
    const Attribute& at = *a->attribute;
    if (at.type == kAttributeInt) {
        std::snprintf(text, static_cast<std::size_t>(capacity), "%d", at.int_value);
    } else if (at.type == kAttributeReal) {
        std::snprintf(text, static_cast<std::size_t>(capacity), "%g", at.real_value);
    } else {
        CopyText(text, capacity, at.text);
    }
    return 0;
}

int LoadState(vis_StateLoader* loader, vis_State* state, vis_ResultSet* set) {
    if (!loader || !state || !set || !loader->data_fun || !loader->data_fun->library) return 1;
    for (const auto& d : loader->data_fun->library->datasets) {
        const Dataset& ds = *d->dataset;
        if (ds.name != set->dataset) continue;
        if (ds.parent != set->entity_kind) return 1;
        state->model = loader->data_fun->model;
        state->dataset = &ds;
        state->position.clear();
        for (std::size_t i = 0; i < ds.entities.size(); ++i) state->position.emplace(ds.entities[i], i);
        return 0;
    }
    return 1;
}

// --- visualisation --------------------------------------------------------

vis_IdTran* IdTranBegin() { return new vis_IdTran; }
void IdTranEnd(vis_IdTran* t) { delete t; }
void IdTranDef(vis_IdTran* t, int count) {
    if (t) t->ids.assign(static_cast<std::size_t>(std::max(0, count)), 0);
}
int IdTranSetId(vis_IdTran* t, int index, int id) {
    if (!t || index < 1 || index > static_cast<int>(t->ids.size())) return 1;
    t->ids[index - 1] = id;
    return 0;
}
int IdTranGetId(vis_IdTran* t, int index) {
    if (!t || index < 1 || index > static_cast<int>(t->ids.size())) return 0;
    return t->ids[index - 1];
}
int IdTranNum(vis_IdTran* t) { return t ? static_cast<int>(t->ids.size()) : 0; }

vis_StateLoader* LoaderBegin() { return new vis_StateLoader; }
void LoaderEnd(vis_StateLoader* l) { delete l; }
void LoaderSetParami(vis_StateLoader* l, int parameter, int value) {
    if (l) l->parameters[parameter] = value;
}
void LoaderSetObject(vis_StateLoader* l, int kind, void* object) {
    if (l && kind == kObjectDataFun) l->data_fun = static_cast<vdm_DataFun*>(object);
}
void* LoaderGetObject(vis_StateLoader* l, int kind) {
    if (l && kind == kObjectDataFun) return l->data_fun;
    return nullptr;
}
void LoaderSetVisObject(vis_StateLoader* l, vis_VisObject* v) {
    if (!l) return;
    l->vis_object = v;
    // The visual object carries the model of the loader's file.
    if (v && l->data_fun && l->data_fun->model) {
        v->model.model = l->data_fun->model;
        v->model.units.values = l->data_fun->model->units;
        v->has_model = true;
    }
}

vis_VisObject* VisObjectBegin() { return new vis_VisObject; }
void VisObjectEnd(vis_VisObject* v) { delete v; }
void VisObjectClear(vis_VisObject* v) {
    if (!v) return;
    v->model = vis_Model{};
    v->has_model = false;
}
void* VisObjectGetObject(vis_VisObject* v, int parameter) {
    if (!v || !v->has_model) return nullptr;
    if (parameter == kParamModel) return &v->model;
    if (parameter == kParamUnits)
        return v->model.model && v->model.model->has_units ? &v->model.units : nullptr;
    return nullptr;
}

int ModelElemInq(vis_Model* m, int code, int count, const int* indexes, int* values) {
    if (!m || !m->model || count < 0 || (count > 0 && (!indexes || !values))) return 1;
    const auto& elements = m->model->elements;
    for (int i = 0; i < count; ++i) {
        int k = indexes[i];
        if (k < 1 || k > static_cast<int>(elements.size())) {
            values[i] = 0;
            continue;
        }
        values[i] = code == kElemSecondShape ? elements[k - 1].second : elements[k - 1].shape;
    }
    return 0;
}

int ModelElemConnect(vis_Model* m, int index, int* count, int* nodes, int capacity) {
    if (count) *count = 0;
    if (!m || !m->model || !count || index < 1 || index > static_cast<int>(m->model->elements.size())) return 1;
    const auto& e = m->model->elements[index - 1];
    int n = static_cast<int>(e.nodes.size());
    *count = n;
    if (nodes)
        for (int i = 0; i < n && i < capacity; ++i) nodes[i] = e.nodes[i];
    return 0;
}

int ModelNodeInq(vis_Model* m, int code, int count, const int* indexes, int* values) {
    if (!m || !m->model || count < 0 || (count > 0 && (!indexes || !values))) return 1;
    const auto& nodes = m->model->nodes;
    for (int i = 0; i < count; ++i) {
        int k = indexes[i];
        if (k < 1 || k > static_cast<int>(nodes.size())) {
            values[i] = 0;
            continue;
        }
        values[i] = code == kNodeId ? nodes[k - 1].id : nodes[k - 1].property;
    }
    return 0;
}

void ModelSetGroup(vis_Model* m, vis_Group* g) {
    if (m) m->group = g;
}

vis_Group* GroupBegin() { return new vis_Group; }
void GroupEnd(vis_Group* g) { delete g; }

vis_ResultSet* ResultSetBegin() { return new vis_ResultSet; }
void ResultSetEnd(vis_ResultSet* r) { delete r; }
void ResultSetDef(vis_ResultSet* r, int entity_kind, int) {
    if (r) r->entity_kind = entity_kind;
}
void ResultSetSetDataset(vis_ResultSet* r, const char* name) {
    if (r) r->dataset = name ? name : "";
}

vis_State* StateBegin() { return new vis_State; }
void StateEnd(vis_State* s) { delete s; }
void StateSetObject(vis_State* s, int kind, void* object) {
    if (s && kind == kObjectGroup) s->group = static_cast<vis_Group*>(object);
}

int StateInq(vis_State* s, int* steps, int* entities, int* entity_kind, int* data_type) {
    if (!s || !s->dataset) return 1;
    if (steps) *steps = static_cast<int>(s->dataset->steps.size());
    if (entities) *entities = static_cast<int>(s->dataset->entities.size());
    if (entity_kind) *entity_kind = s->dataset->parent;
    // A vector of six rows (translations and rotations) is read as six
    // values a point; the dataset itself keeps its own data type.
    if (data_type)
        *data_type = s->dataset->data_type == kDataVector && s->dataset->rows == 6 ? kDataSixVector
                                                                                    : s->dataset->data_type;
    return 0;
}

void StateSetLayer(vis_State* s, int layer) {
    if (s) s->layer = layer;
}
void StateSetDerived(vis_State* s, int code) {
    if (s) s->derived = code;
}

int StateSteps(vis_State* s, int* step_indexes) {
    if (!s || !s->dataset || !step_indexes) return 1;
    for (std::size_t i = 0; i < s->dataset->steps.size(); ++i) step_indexes[i] = static_cast<int>(i);
    return 0;
}

int StateStepValues(vis_State* s, float* values) {
    if (!s || !s->dataset || !values) return 1;
    std::copy(s->dataset->steps.begin(), s->dataset->steps.end(), values);
    return 0;
}

int StateEntities(vis_State* s, int* indexes) {
    if (!s || !s->dataset || !indexes) return 1;
    std::copy(s->dataset->entities.begin(), s->dataset->entities.end(), indexes);
    return 0;
}

// Magnitude of v[first + stride * p .. + 2] for every point p.
int Magnitudes(const float* v, int count, int stride, int first, float* out) {
    int points = stride > 0 ? count / stride : 0;
    for (int p = 0; p < points && p < kMaxEntityValues; ++p) {
        const float* q = v + stride * p + first;
        out[p] = static_cast<float>(std::sqrt(double(q[0]) * q[0] + double(q[1]) * q[1] + double(q[2]) * q[2]));
    }
    return std::min(points, kMaxEntityValues);
}

int StateValues(vis_State* s, int step, int, int index, float* v) {
    if (!s || !s->dataset || !v) return 0;
    const Dataset& d = *s->dataset;
    if (d.width <= 0 || step < 0 || step >= static_cast<int>(d.steps.size())) return 0;
    auto e = s->position.find(index);
    if (e == s->position.end()) return 0;
    int n = std::min(d.width, kMaxEntityValues);
    // A layer the dataset does not hold (a beam section the file has no
    // station for) hands out no values.
    auto layer = d.layers.find(s->layer);
    if (layer == d.layers.end()) return 0;
    auto held = d.held.find(s->layer);
    if (held != d.held.end() && (e->second >= held->second.size() || !held->second[e->second])) return 0;
    std::size_t slot = static_cast<std::size_t>(step) * d.entities.size() + e->second;
    std::size_t first = slot * static_cast<std::size_t>(d.width);
    if (first + static_cast<std::size_t>(d.width) > layer->second.size()) return 0;
    const float* src = layer->second.data() + first;
    switch (s->derived) {
        case kDerivedVectorMagnitude: return Magnitudes(src, n, 3, 0, v);
        case kDerivedTranslationMagnitude: return Magnitudes(src, n, 6, 0, v);
        case kDerivedRotationMagnitude: return Magnitudes(src, n, 6, 3, v);
        default: std::copy_n(src, n, v); return n;
    }
}

int UnitsValue(vis_Units* u, int code) {
    if (!u) return 0;
    auto it = u->values.find(code);
    return it == u->values.end() ? 0 : it->second;
}

const TERNA_vdm_table kVdmTable = {
    DataFunBegin, DataFunEnd, DataFunHasFile, DataFunLibrary, DataFunNumEntities, DataFunReadDataset,
    LManBegin, LManEnd, LManSetDataFun,
    LibraryNumDatasets, LibraryDataset, LibrarySearch,
    DatasetInq, DatasetSizeInq, DatasetDataType, DatasetSubcase, DatasetComplexType, DatasetIndex,
    DatasetSearchAttributes, DatasetAttribute, AttributeInq, AttributeValueInt, AttributeValueReal,
    AttributeValueText, LoadState,
};

const TERNA_vis_table kVisTable = {
    IdTranBegin, IdTranEnd, IdTranDef, IdTranSetId, IdTranGetId, IdTranNum,
    LoaderBegin, LoaderEnd, LoaderSetParami, LoaderSetObject, LoaderGetObject, LoaderSetVisObject,
    VisObjectBegin, VisObjectEnd, VisObjectClear, VisObjectGetObject,
    ModelElemInq, ModelElemConnect, ModelNodeInq, ModelSetGroup,
    GroupBegin, GroupEnd,
    ResultSetBegin, ResultSetEnd, ResultSetDef, ResultSetSetDataset,
    StateBegin, StateEnd, StateSetObject, StateInq, StateSetLayer, StateSetDerived, StateSteps,
    StateStepValues, StateEntities, StateValues,
    UnitsValue,
};

void BuildLibrary(vdm_DataFun* f) {
    f->library = std::make_unique<vdm_Library>();
    int index = 0;
    for (Dataset& d : f->model->datasets) {
        auto h = std::make_unique<vdm_Dataset>();
        h->dataset = &d;
        h->index = index++;
        for (const Attribute& a : d.attributes) h->attributes.push_back(vdm_Attribute{&a});
        f->library->datasets.push_back(std::move(h));
    }
}

}  // namespace

extern "C" {

const TERNA_vdm_table* S_VKI_vdm_vtbl = nullptr;
const TERNA_vis_table* S_VKI_vis_vtbl = nullptr;

void* TERNA_load(void) {
    ++g_load_calls;
    if (g_load_fails) return nullptr;
    return &g_module_token;
}

int TERNA_load_vis(void) {
    S_VKI_vis_vtbl = &kVisTable;
    return 0;
}

int TERNA_load_vdm(void) {
    S_VKI_vdm_vtbl = &kVdmTable;
    return 0;
}

int TERNA_vdm_DataFunOpen(vdm_DataFun* f, int, const char* file, int file_kind) {
    if (!f || !file || file_kind != kFileOp2) return 1;
    f->open = true;  // the data function holds the file from here, read or not
    f->library.reset();
    auto model = std::make_shared<Model>();
    bool known = false;
    {
        std::lock_guard<std::mutex> lock(g_files_mutex);
        auto it = Files().find(file);
        if (it != Files().end()) {
            *model = it->second;
            known = true;
        }
    }
    if (!known && !ReadOp2File(file, *model)) {
        f->model = model;
        return 1;  // no library: the file cannot be read
    }
    f->model = model;
    BuildLibrary(f);
    return 0;
}

int TERNA_vdm_DataFunClose(vdm_DataFun* f) {
    if (!f) return 1;
    f->open = false;
    f->library.reset();
    f->model.reset();
    return 0;
}

}  // extern "C"

namespace terna::testing {

void RegisterFile(const std::string& file, Model model) {
    std::lock_guard<std::mutex> lock(g_files_mutex);
    Files()[file] = std::move(model);
}

void ClearFiles() {
    std::lock_guard<std::mutex> lock(g_files_mutex);
    Files().clear();
}

void SetLoadFails(bool fails) { g_load_fails = fails; }
int LoadCalls() { return g_load_calls; }

}  // namespace terna::testing
