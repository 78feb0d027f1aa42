// Values of one OP2 SORT2 curve, questions about one dataset, and the
// waterfall values (an order or a rotation speed) of a subtitle.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "kestra/memory.h"
#include "tml_sort2_internal.h"
#include "tmlutil/tml_sort2.h"

namespace Velk::TmlUtil::Sort2 {
namespace {

float* NewFloats(const std::vector<float>& v) {
    float* p = static_cast<float*>(SM_alloc(std::max<std::size_t>(v.size(), 1) * sizeof(float)));
    if (p) std::copy(v.begin(), v.end(), p);
    return p;
}

// Hands a curve to the caller's outputs.
int Give(const std::vector<float>& x, const std::vector<float>& y, int n, float** xo, float** yo, int* no) {
    float* xs = NewFloats(x);
    float* ys = NewFloats(y);
    if (!xs || !ys) {
        SM_free(xs);
        SM_free(ys);
        return 1;
    }
    *xo = xs;
    *yo = ys;
    *no = n;
    return 0;
}

struct Context {
    vis_StateLoader* loader = nullptr;
    vdm_DataFun* fun = nullptr;
    vdm_Library* lib = nullptr;
};

bool Open(vis_StateLoader* loader, Context& c) {
    c.loader = loader;
    c.fun = static_cast<vdm_DataFun*>(Vis().LoaderGetObject(loader, terna::kObjectDataFun));
    if (!c.fun) return false;
    c.lib = Vdm().DataFunLibrary(c.fun);
    return c.lib != nullptr;
}

int ReadHistory(const Context& c, const char* name, bool complex, int kind, float** x, float** y, int* n) {
    int index = FindDataset(c.lib, name);
    vdm_Dataset* d = index >= 0 ? Vdm().LibraryDataset(c.lib, index) : nullptr;
    if (!d) return 1;
    TERNA_DatasetInq inq;
    Vdm().DatasetInq(d, &inq);
    if (inq.result_type == terna::kResultNone || !inq.history) return 1;
    if (kind == 3 && inq.parent_entity_type != terna::kEntityPanel && inq.parent_entity_type != terna::kEntityPanelName)
        return 1;
    if (kind == 4 && inq.parent_entity_type != terna::kEntityNone) return 1;
    std::vector<float> xs;
    if (std::optional<std::string> link = AttributeText(d, "Link.Frequency")) {
        int xi = FindDataset(c.lib, link->c_str());
        if (xi >= 0) xs = ReadFloats(c.fun, c.lib, xi);
    }
    std::size_t count = xs.empty() ? 1 : xs.size();
    if (xs.empty()) xs = {0.0f};
    TERNA_DatasetSize size;
    Vdm().DatasetSizeInq(d, &size);
    if (size.columns < 0 || static_cast<std::size_t>(size.columns) != count || size.rows != 1) return 1;
    // A complex history holds 2n values behind its 1 x n size.
    std::size_t want = complex ? 2 * count : count;
    std::vector<float> ys(want);
    if (size.value_type != terna::kValueFloat ||
        Vdm().DataFunReadDataset(c.fun, index, ys.data(), static_cast<long long>(want)) != static_cast<long long>(want))
        return 1;
    return Give(xs, ys, static_cast<int>(count), x, y, n);
}

int ReadFlutter(const Context& c, const char* name, bool complex, float** x, float** y, int* n) {
    int index = FindDataset(c.lib, name);
    if (index < 0) return 1;
    std::vector<float> v = ReadFloats(c.fun, c.lib, index);
    std::size_t width = complex ? 3 : 2;
    std::size_t count = v.size() / width;
    std::vector<float> xs(count), ys(complex ? 2 * count : count);
    for (std::size_t i = 0; i < count; ++i) {
        xs[i] = v[width * i];
        if (complex) {
            ys[2 * i] = v[width * i + 1];
            ys[2 * i + 1] = v[width * i + 2];
        } else {
            ys[i] = v[width * i + 1];
        }
    }
    return Give(xs, ys, static_cast<int>(count), x, y, n);
}

// The value of one point and component out of an entity's floats.
float Pick(const float* v, int count, int data_type, int shape, int point, int component) {
    long long index;
    switch (data_type) {
        case 0: index = point; break;
        case 1: index = component < 3 ? component + 3LL * point : point; break;
        case 2:
        case 9: index = component < 6 ? component + 6LL * point : point; break;
        case 5:
            index = (shape == -4 && (component == 0 || component == 3)) || (shape != -4 && component < 8)
                        ? component + 8LL * point
                        : point;
            break;
        default: return 0.0f;
    }
    if (index < 0 || index >= terna::kMaxEntityValues || index >= count) return 0.0f;
    return v[index];
}

int ReadResult(const Context& c, vis_VisObject* vo, const char* name, bool complex, int layer, int kind, int entity_id,
               int shape, int point, int component, float** x, float** y, int* n) {
    auto* model = static_cast<vis_Model*>(Vis().VisObjectGetObject(vo, terna::kParamModel));
    if (!model) return 1;
    int entity_kind = kind == 1 || kind == 2 ? terna::kEntityElement : terna::kEntityNode;
    vdm_Dataset* d = DatasetByName(c.lib, name);
    std::optional<std::string> second;
    if (complex) {
        if (!d) return 1;
        // The second part must be named and present: reading a state that
        // was never loaded would give made-up values.
        second = AttributeText(d, "Link.Complex");
        if (!second || !DatasetByName(c.lib, second->c_str())) return 1;
    }
    vis_Group* group = Vis().GroupBegin();
    Vis().ModelSetGroup(model, group);
    vis_State* states[2] = {Vis().StateBegin(), complex ? Vis().StateBegin() : nullptr};
    vis_ResultSet* set = Vis().ResultSetBegin();
    int result = 1;
    auto end = [&]() {
        for (vis_State* s : states)
            if (s) Vis().StateEnd(s);
        Vis().ResultSetEnd(set);
        Vis().ModelSetGroup(model, nullptr);
        Vis().GroupEnd(group);
        return result;
    };
    for (vis_State* s : states)
        if (s) Vis().StateSetObject(s, terna::kObjectGroup, group);
    Vis().ResultSetDef(set, entity_kind, 0);
    Vis().ResultSetSetDataset(set, name);
    if (Vdm().LoadState(c.loader, states[0], set) != 0) return end();
    if (complex) {
        Vis().ResultSetSetDataset(set, second->c_str());
        if (Vdm().LoadState(c.loader, states[1], set) != 0) return end();
    }
    int steps = 0, entities = 0, ekind = 0, data_type = 0;
    if (Vis().StateInq(states[0], &steps, &entities, &ekind, &data_type) != 0 || steps < 0 || entities < 0) return end();
    for (vis_State* s : states)
        if (s) Vis().StateSetLayer(s, layer);
    std::vector<float> xs(static_cast<std::size_t>(steps));
    Vis().StateStepValues(states[0], xs.data());
    std::vector<int> present(static_cast<std::size_t>(entities));
    Vis().StateEntities(states[0], present.data());
    int ids_index = FindDataset(c.lib, ekind == terna::kEntityNode ? "NID.N" : "EID.E");
    std::vector<int> ids = ids_index >= 0 ? ReadInts(c.fun, c.lib, ids_index) : std::vector<int>{};
    int found = -1;
    for (int e : present)
        if (e >= 1 && static_cast<std::size_t>(e) <= ids.size() && ids[static_cast<std::size_t>(e - 1)] == entity_id) {
            found = e;
            break;
        }
    if (found < 0) return end();
    // Data types whose values cannot be taken apart (general tensors and
    // others) are not read, rather than given as zeros.
    if (data_type != 0 && data_type != 1 && data_type != 2 && data_type != 5 && data_type != 9) return end();
    int derived = data_type;
    if (data_type == 1 && component == 3) derived = terna::kDerivedVectorMagnitude;
    else if (data_type == 9 && component == 6) derived = terna::kDerivedTranslationMagnitude;
    else if (data_type == 9 && component == 7) derived = terna::kDerivedRotationMagnitude;
    // A magnitude of complex parts taken one part at a time means nothing:
    // a complex curve offers the parts of each component only.
    if (complex && derived != data_type) return end();
    for (vis_State* s : states)
        if (s) Vis().StateSetDerived(s, derived);
    float sign = data_type == 5 && shape == 4 && (component == 1 || component == 2) ? -1.0f : 1.0f;
    std::vector<float> ys;
    ys.reserve(static_cast<std::size_t>(steps) * (complex ? 2 : 1));
    float v[terna::kMaxEntityValues];
    for (int s = 0; s < steps; ++s) {
        for (vis_State* st : states) {
            if (!st) continue;
            std::fill(std::begin(v), std::end(v), 0.0f);
            int count = Vis().StateValues(st, s, 1, found, v);
            // No values at this layer (a section or fibre the file does not
            // hold): refused rather than given as zeros.
            if (count <= 0) return end();
            ys.push_back(sign * Pick(v, count, data_type, shape, point, component));
        }
    }
    result = Give(xs, ys, steps, x, y, n);
    return end();
}

// Curve code of a result type, -1 for the others.
int CurveCode(int result_type) {
    static const struct {
        int type, code;
    } codes[] = {{1, 1}, {2, 4}, {3, 4}, {18, 4}, {145, 4}, {183, 4}, {4, 2}, {5, 3},
                 {19, 7}, {30, 6}, {35, 5}, {49, 10}, {50, 9}, {163, 8}};
    for (const auto& c : codes)
        if (c.type == result_type) return c.code;
    return -1;
}

// The number after the first "=" of a text, read locale-independently.
double NumberAfter(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    if (*text == '+') ++text;
    double value = 0.0;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

void ParseWaterfall(const char* subtitle, const char* keywords, WaterfallParsingData* data) {
    if (!subtitle || !data) return;
    const std::string text = subtitle;
    const auto icase = std::regex::ECMAScript | std::regex::icase;
    std::smatch m;
    std::regex with_equals(Format("(%s) ?= ?[0-9]*\\.?[0-9]+", keywords), icase);
    if (std::regex_search(text, m, with_equals)) {
        std::size_t start = static_cast<std::size_t>(m.position(0));
        std::size_t end = start + static_cast<std::size_t>(m.length(0));
        std::size_t eq = text.find('=', start);
        data->value = NumberAfter(text.c_str() + eq + 1);
        data->found = 1;
        // The label: after the last "-" of the subtitle's rest, cut before
        // the last "   SUBCASE", without trailing blanks.
        std::string rest = text.substr(end);
        std::size_t dash = text.rfind('-');
        if (dash != std::string::npos && dash >= end) {
            std::string label = text.substr(dash + 1);
            std::size_t first = label.find_first_not_of(' ');
            label = first == std::string::npos ? std::string() : label.substr(first);
            std::size_t subcase = label.rfind("   SUBCASE");
            if (subcase != std::string::npos) label.resize(subcase);
            std::size_t last = label.find_last_not_of(' ');
            label.resize(last == std::string::npos ? 0 : last + 1);
            if (!label.empty()) data->label.assign(label.c_str());
        }
        return;
    }
    std::regex before(Format("[0-9]*\\.?[0-9]+ ?(%s)", keywords), icase);
    if (std::regex_search(text, m, before)) {
        data->value = NumberAfter(text.c_str() + m.position(0));
        data->found = 1;
    }
}

}  // namespace
}  // namespace Velk::TmlUtil::Sort2

using namespace Velk::TmlUtil::Sort2;

extern "C" {

int TML_SORT2_read_data(void* data_function, void* state_loader, void* visual_object, char* dataset_name,
                        int complex_flag, int layer, int kind, int entity_id, int shape, int point, int component,
                        float** x, float** y, int* n) {
    if (!data_function || !state_loader || !dataset_name || !x || !y || !n) return 1;
    *x = nullptr;
    *y = nullptr;
    *n = 0;
    if (!S_VKI_vdm_vtbl || !S_VKI_vis_vtbl) return 1;
    try {
        Context c;
        if (!Open(static_cast<vis_StateLoader*>(state_loader), c)) return 1;
        bool complex = complex_flag != 0;
        if (kind == 3 || kind == 4) return ReadHistory(c, dataset_name, complex, kind, x, y, n);
        if (kind == 5) return ReadFlutter(c, dataset_name, complex, x, y, n);
        if (!visual_object) return 1;
        return ReadResult(c, static_cast<vis_VisObject*>(visual_object), dataset_name, complex, layer, kind,
                          entity_id, shape, point, component, x, y, n);
    } catch (...) {
        SM_free(*x);
        SM_free(*y);
        *x = nullptr;
        *y = nullptr;
        *n = 0;
        return 1;
    }
}

int TML_SORT2_get_dataset_info(void* data_function, void*, const char* dataset_name, int text_request_count,
                               const int* text_request_kinds, int number_request_count,
                               const int* number_request_kinds, char** texts, int* numbers, int* result_type) {
    if (!data_function || !S_VKI_vdm_vtbl) return 1;
    if (!dataset_name) return 2;
    auto* fun = static_cast<vdm_DataFun*>(data_function);
    vdm_Library* lib = Vdm().DataFunLibrary(fun);
    vdm_Dataset* d = lib ? DatasetByName(lib, dataset_name) : nullptr;
    if (!d) return 3;
    TERNA_DatasetSize size;
    Vdm().DatasetSizeInq(d, &size);
    TERNA_DatasetInq inq;
    Vdm().DatasetInq(d, &inq);
    if (result_type) *result_type = inq.result_type;
    int data_type = Vdm().DatasetDataType(d);
    int abscissa = -1;
    bool abscissa_asked = false;
    for (int i = 0; i < text_request_count && text_request_kinds && texts; ++i) {
        std::optional<std::string> t;
        switch (text_request_kinds[i]) {
            case 1: t = AttributeText(d, "Link.Complex"); break;
            case 2: t = AttributeText(d, "Title"); break;
            case 4:
                abscissa_asked = true;
                if (HasAttribute(d, "Link.Time")) {
                    t = "Time";
                    abscissa = 0;
                } else if (HasAttribute(d, "Link.Frequency")) {
                    t = "Frequency";
                    abscissa = 1;
                } else if (HasAttribute(d, "Link.LoadFactor")) {
                    t = "LoadFactor";
                    abscissa = 2;
                } else if (int k = FlutterKind(d); k >= 0) {
                    t = "Velocity";
                    abscissa = k;
                } else {
                    t = "Unknown";
                    abscissa = -1;
                }
                break;
            case 5: t = ResultName(d); break;
            default: break;
        }
        texts[i] = t ? NewText(*t) : nullptr;
    }
    bool parameter_answered = false;
    for (int j = 0; j < number_request_count && number_request_kinds && numbers; ++j) {
        switch (number_request_kinds[j]) {
            case 1: numbers[j] = data_type; break;
            case 2: numbers[j] = inq.parent_entity_type; break;
            case 3:
                if (inq.parent_entity_type == terna::kEntityPanel || inq.parent_entity_type == terna::kEntityPanelName) {
                    std::optional<std::string> link = AttributeText(d, "Link.Frequency");
                    vdm_Dataset* f = link ? DatasetByName(lib, link->c_str()) : nullptr;
                    TERNA_DatasetSize fs{};
                    if (f) Vdm().DatasetSizeInq(f, &fs);
                    numbers[j] = f ? static_cast<int>(fs.num_values) : 0;
                } else if (inq.parent_entity_type != terna::kEntityNone) {
                    std::optional<std::string> link = AttributeText(d, "Link.Step");
                    vdm_Dataset* st = link ? DatasetByName(lib, link->c_str()) : nullptr;
                    TERNA_DatasetSize ss{};
                    if (st) Vdm().DatasetSizeInq(st, &ss);
                    numbers[j] = st ? ss.columns : 0;
                } else {
                    numbers[j] = size.columns;
                }
                break;
            case 4: numbers[j] = abscissa_asked ? abscissa : -1; break;
            case 5: numbers[j] = CurveCode(inq.result_type); break;
            case 6: {
                numbers[j] = -1;
                if (parameter_answered) break;
                parameter_answered = true;
                int index = FindDataset(lib, "PARAMETER.INT.T");
                if (index < 0) break;
                std::vector<int> values = ReadInts(fun, lib, index);
                if (values.size() > 9) numbers[j] = values[9];
                break;
            }
            default: break;
        }
    }
    return 0;
}

}  // extern "C"

void TML_SORT2_ParseOrderCutValue(const char* subtitle, WaterfallParsingData* data) {
    ParseWaterfall(subtitle, "engine order|order", data);
}

void TML_SORT2_ParseTrackingValue(const char* subtitle, WaterfallParsingData* data) {
    ParseWaterfall(subtitle, "rpm", data);
}
