// OP2 SORT2 record tables: the kit's loading, the opening of a file and the
// selection of its datasets, the grouping of entities and components into
// records, the freeing of the tables and the closing of the file.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "kestra/cfi.h"
#include "kestra/error.h"
#include "kestra/l10n.h"
#include "kestra/memory.h"
#include "kestra/system.h"
#include "marlo/marlo.h"
#include "tml_sort2_internal.h"
#include "tmlutil/tml_debug.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_sort2.h"

namespace Velk::TmlUtil::Sort2 {

void ListDatasets(vdm_Library* library, const char* file);  // tml_sort2_listing.cpp

namespace {

void* g_kit = nullptr;  // the kit's module handle, loaded once

constexpr const char* kL10nContext = "Tramelo -> Sort2 OP2 reader with VKI";
constexpr const char* kSource = "src/tmlutil/fileinterface/ind/tml_sort2_read";

// One record while the tables are built.
struct Record {
    std::string record_name, dataset_name, result_name;
    std::optional<std::string> subcase_label, set_label;
    std::vector<int> positions;
    int contribution = 0;
    int mode_index = -1;
    int abscissa_kind = 0;
    int qualifier_type = 0;
    std::vector<int> entity_ids, entity_shapes;
    std::vector<std::vector<int>> node_ids;  // per entity (element-node), or one {0}
    int structure_code = 0;
    std::vector<int> node_counts;            // per entity (element-node), or one 1
    int data_type = 0;
    int complex_form = 0;
    std::vector<std::vector<std::vector<int>>> components;  // per entity, per node: the offered list
};

// Position codes of element records.
enum Position : int { kNone = 0, kTop = -2, kBottom = -1, kMid = -3 };

const char* PositionText(int position) {
    switch (position) {
        case kTop: return "TOP";
        case kBottom: return "BOTTOM";
        case kMid: return "MID";
        default: return "SECTION";
    }
}

// Components offered per entity and node without a mask.
std::vector<int> Components(int data_type, int shape, int first_qualifier, int result_type, bool complex) {
    auto range = [](int n) {
        std::vector<int> v(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) v[i] = i;
        return v;
    };
    switch (data_type) {
        case 0: return {0};
        case 1: return range(4);
        case 2:
            if (shape == -4) return {0, 3};
            if (shape == 4) return {0};
            if (shape == 2) return first_qualifier == 57 ? std::vector<int>{4, 5, 2} : std::vector<int>{0, 1, 3};
            return range(6);
        case 3: return range(9);
        case 5:
            if (shape == 2) return range(result_type == 94 || result_type == 95 ? 6 : 8);
            if (shape == -4) return {0, 3};
            return range(6);
        case 9: return range(complex ? 6 : 7);
        default: return {};
    }
}

int MaskWidth(int data_type) {
    switch (data_type) {
        case 1: return 3;
        case 2: return 6;
        case 3: return 9;
        case 5: return 8;
        case 9: return 6;
        default: return 1;
    }
}

struct Reader {
    vdm_DataFun* fun;
    vdm_Library* lib;
    vis_Model* model;
    vis_IdTran* nodes;
    vis_IdTran* elements;
    std::vector<int> modes;
    std::vector<Record> records;

    // The common entity builder of node and element records.
    void Build(vdm_Dataset* d, const TERNA_DatasetInq& inq, const std::string& dataset_name, Record r,
               const std::vector<int>& indexes, int position, int layer, int ply, int section) {
        std::string result = ResultName(d).value_or("");
        if (ply > 0) result = Format("%s %s %d", result.c_str(), "Ply", ply);
        int subcase = -1, mode = 0;
        Vdm().DatasetSubcase(d, &subcase, &mode);
        bool element = r.structure_code != 0;
        std::string with_position;
        if (element && (position == kTop || position == kBottom || position == kMid))
            with_position = Format("%s-%s", result.c_str(), PositionText(position));
        else if (element && position > 0)
            with_position = Format("%s-%s %d", result.c_str(), PositionText(position), section);
        else
            with_position = result;
        r.result_name = with_position;
        if (subcase >= 0) {
            r.subcase_label = Format("%s %d", "Subcase", subcase);
            r.record_name = Format("%s(%s %d)", with_position.c_str(), "Subcase", subcase);
        } else {
            r.record_name = with_position;
        }
        r.dataset_name = dataset_name;
        r.complex_form = 0;
        if (std::optional<std::string> c = AttributeText(d, "Complex")) r.complex_form = *c == "Magnitude" ? 2 : 1;
        std::optional<std::vector<int>> mask = LinkedInts(fun, lib, d, "Link.Component");
        int data_type = Vdm().DatasetDataType(d);
        TERNA_DatasetSize size;
        Vdm().DatasetSizeInq(d, &size);
        if (data_type == 1 && size.rows == 6) data_type = 9;
        r.data_type = data_type;
        int abs_code = std::abs(r.structure_code);
        int width = MaskWidth(data_type);
        std::size_t mask_at = 0;
        auto offered = [&](int shape) {
            if (mask) {
                std::vector<int> list;
                for (int k = 0; k < width; ++k) {
                    std::size_t at = mask_at + static_cast<std::size_t>(k);
                    if (at < mask->size() && (*mask)[at] > 0) list.push_back(k);
                }
                mask_at += static_cast<std::size_t>(width);
                return list;
            }
            return Components(data_type, shape, r.qualifier_type, inq.result_type, r.complex_form != 0);
        };
        for (int index : indexes) {
            int id, shape = 0;
            if (!element) {
                id = Vis().IdTranGetId(nodes, index);
                if (result == "Pressure") {
                    int property = 0;
                    Vis().ModelNodeInq(model, terna::kNodeProperty, 1, &index, &property);
                    if (property != 1) continue;
                }
            } else {
                id = Vis().IdTranGetId(elements, index);
                Vis().ModelElemInq(model, terna::kElemShape, 1, &index, &shape);
                int second = 0;
                Vis().ModelElemInq(model, terna::kElemSecondShape, 1, &index, &second);
                if (shape == 4 && second == 1) shape = -4;
                if (shape == 9 && second >= 1 && second <= 3) shape = -9;
            }
            r.entity_ids.push_back(id);
            r.entity_shapes.push_back(element ? shape : 0);
            r.positions.push_back(element ? (std::abs(shape) == 2 && ply >= 1 ? ply : layer) : 0);
            if (abs_code == 2) {
                int count = 0;
                Vis().ModelElemConnect(model, index, &count, nullptr, 0);
                std::vector<int> node_indexes(static_cast<std::size_t>(std::max(count, 0)));
                Vis().ModelElemConnect(model, index, &count, node_indexes.data(), static_cast<int>(node_indexes.size()));
                std::vector<int> ids(node_indexes.size());
                Vis().ModelNodeInq(model, terna::kNodeId, static_cast<int>(ids.size()), node_indexes.data(), ids.data());
                std::vector<std::vector<int>> per_node;
                for (std::size_t j = 0; j < ids.size(); ++j) per_node.push_back(offered(shape));
                r.node_ids.push_back(std::move(ids));
                r.node_counts.push_back(static_cast<int>(per_node.size()));
                r.components.push_back(std::move(per_node));
            } else {
                r.components.push_back({offered(shape)});
            }
        }
        if (abs_code != 2) {
            r.node_ids = {{0}};
            r.node_counts = {1};
        }
        records.push_back(std::move(r));
    }

    std::vector<int> IndexList(vdm_Dataset* d, bool nodes_only) {
        std::optional<std::string> name = AttributeText(d, "Link.Index");
        if (!name) return {};
        int index = FindDataset(lib, name->c_str());
        if (index < 0) return {};
        std::vector<int> values = ReadInts(fun, lib, index);
        if (nodes_only) {
            TERNA_DatasetSize size;
            Vdm().DatasetSizeInq(Vdm().LibraryDataset(lib, index), &size);
            if (values.size() > static_cast<std::size_t>(std::max(size.columns, 0)))
                values.resize(static_cast<std::size_t>(std::max(size.columns, 0)));
        }
        return values;
    }

    void NodeRecord(vdm_Dataset* d, const TERNA_DatasetInq& inq, const std::string& name) {
        int first_qualifier = inq.num_qualifiers > 0 ? inq.qualifier_types[0] : 0;
        int kind = AbscissaKind(d, first_qualifier, false);
        if (kind < 0) return;
        std::vector<int> indexes = IndexList(d, true);
        if (indexes.empty()) return;
        Record r;
        r.abscissa_kind = kind;
        r.qualifier_type = first_qualifier;
        r.structure_code = 0;
        Build(d, inq, name, std::move(r), indexes, kNone, 0, 0, 0);
    }

    void ElementRecords(vdm_Dataset* d, const TERNA_DatasetInq& inq, const std::string& name) {
        int q = inq.num_qualifiers > 0 ? inq.qualifier_types[0] : 0;
        int kind = AbscissaKind(d, q, false);
        if (kind < 0) return;
        std::vector<int> indexes = IndexList(d, false);
        if (indexes.empty()) return;
        int code = inq.child_entity_type == terna::kEntityNode ? 2 : 1;
        if (inq.result_type == 30 || inq.result_type == 95) code = -code;

        // Sections: the largest layer count and layout code of the elements.
        int max_layers = 0, max_layout = 0;
        std::vector<int> layers_of_ply;
        if (std::optional<std::string> section = AttributeText(d, "Link.Section")) {
            int index = FindDataset(lib, section->c_str());
            vdm_Dataset* s = index >= 0 ? Vdm().LibraryDataset(lib, index) : nullptr;
            TERNA_DatasetSize size;
            if (s) Vdm().DatasetSizeInq(s, &size);
            if (s && size.columns == 1) {
                for (int v : ReadInts(fun, lib, index)) {
                    max_layers = std::max(max_layers, v & 0xFFFFFF);
                    max_layout = std::max(max_layout, (v >> 24) & 0xFF);
                }
            }
        }
        std::optional<std::vector<int>> ply_ids = LinkedInts(fun, lib, d, "Link.Layers");

        std::vector<int> a, b, c, dd, e;
        for (int index : indexes) {
            int shape = 0;
            Vis().ModelElemInq(model, terna::kElemShape, 1, &index, &shape);
            switch (shape) {
                case 9: a.push_back(index); break;
                case 4: b.push_back(index); break;
                case 2: (q == 57 || q == 58 ? c : dd).push_back(index); break;
                case 1:
                    if (q == 58) {
                        e.push_back(index);
                        if (max_layout == 0 || max_layout == 1 || max_layout == 3 || max_layout == 5 || max_layout == 6)
                            c.push_back(index);
                    } else if (q != 57) {
                        a.push_back(index);
                    }
                    break;
                default: break;
            }
        }
        auto make = [&](const std::vector<int>& group, int position, int layer, int ply, int section) {
            if (group.empty()) return;
            Record r;
            r.abscissa_kind = kind;
            r.qualifier_type = q;
            r.structure_code = code;
            Build(d, inq, name, std::move(r), group, position, layer, ply, section);
        };
        make(a, kNone, 0, 0, 0);
        make(dd, kTop, -2, 0, 0);
        make(dd, kBottom, -1, 0, 0);
        for (int n = 1; n <= 4; ++n) make(b, n, n, 0, n);

        if (e.empty() && c.empty()) return;
        int plies = max_layout == 0 ? max_layers : max_layers / max_layout;
        // The ply id of a layer: the low 24 bits of its entry in the layer
        // dataset (checked against its size), or the layer number.
        auto ply_id = [&](int layer) {
            if (ply_ids && layer >= 1 && static_cast<std::size_t>(layer - 1) < ply_ids->size()) {
                int v = (*ply_ids)[static_cast<std::size_t>(layer - 1)] & 0xFFFFFF;
                if (v != 0) return v;
            }
            return layer;
        };
        for (int k = 0; k < plies; ++k) {
            switch (max_layout) {
                case 0:
                case 1: make(c, kMid, k + 1, ply_id(k + 1), 0); break;
                case 2:
                    make(e, kBottom, 2 * k + 1, ply_id(2 * k + 1), 0);
                    make(e, kTop, 2 * k + 2, ply_id(2 * k + 2), 0);
                    make(c, kMid, k + 1, k + 1, 0);
                    break;
                case 3:
                    make(e, kBottom, 3 * k + 1, ply_id(3 * k + 1), 0);
                    make(c, kMid, 3 * k + 2, ply_id(3 * k + 2), 0);
                    make(e, kTop, 3 * k + 3, ply_id(3 * k + 3), 0);
                    break;
                case 5:
                    make(e, kBottom, 2 * k + 1, ply_id(2 * k + 1), 0);
                    make(c, kMid, 2 * k + 2, ply_id(2 * k + 2), 0);
                    break;
                case 6:
                    make(c, kMid, 2 * k + 1, ply_id(2 * k + 1), 0);
                    make(e, kTop, 2 * k + 2, ply_id(2 * k + 2), 0);
                    break;
                case 7:
                    make(e, kBottom, k + 1, ply_id(k + 1), 0);
                    make(c, kMid, k + 1, ply_id(k + 1), 0);
                    break;
                case 8:
                    make(e, kTop, k + 1, ply_id(k + 1), 0);
                    make(c, kMid, k + 1, ply_id(k + 1), 0);
                    break;
                default: break;
            }
        }
    }

    static bool HasQualifier(const TERNA_DatasetInq& inq, int type) {
        for (int i = 0; i < inq.num_qualifiers; ++i)
            if (inq.qualifier_types[i] == type) return true;
        return false;
    }

    static std::string Subcased(const std::string& result, vdm_Dataset* d, Record& r) {
        int subcase = -1, mode = 0;
        Vdm().DatasetSubcase(d, &subcase, &mode);
        if (subcase < 0) return result;
        r.subcase_label = Format("%s %d", "Subcase", subcase);
        return Format("%s(%s %d)", result.c_str(), "Subcase", subcase);
    }

    static void SingleEntity(Record& r, int id, int complex_type) {
        r.entity_ids = {id};
        r.entity_shapes = {1};
        r.node_ids = {{0}};
        r.node_counts = {1};
        r.positions = {0};
        r.complex_form = complex_type == terna::kComplexRealImaginary   ? 1
                         : complex_type == terna::kComplexMagnitudePhase ? 2
                                                                          : 0;
    }

    void PanelRecord(vdm_Dataset* d, const TERNA_DatasetInq& inq, const std::string& name) {
        int t = inq.result_type;
        if (t != 1 && t != 4 && t != 5 && t != 19) return;
        if (!HasQualifier(inq, 32) || HasQualifier(inq, 132)) return;
        int q = inq.num_qualifiers > 0 ? inq.qualifier_types[0] : 0;
        int kind = AbscissaKind(d, q, true);
        if (kind < 0) return;
        Record r;
        r.abscissa_kind = kind;
        r.qualifier_type = q;
        if (inq.parent_entity_type == terna::kEntityPanel) {
            int subcase = -1, m = 0;
            Vdm().DatasetSubcase(d, &subcase, &m);
            double frequency = AttributeReal(d, "Frequency").value_or(0.0);
            if (m >= 1 && static_cast<std::size_t>(m - 1) < modes.size() && modes[static_cast<std::size_t>(m - 1)] != -1)
                r.set_label = Format("Mode %4u, freq=%f", static_cast<unsigned>(modes[static_cast<std::size_t>(m - 1)]),
                                     frequency);
            else
                r.set_label = Format("Freq=%f", frequency);
            r.mode_index = m;
            r.contribution = HasQualifier(inq, 88) ? 2 : 1;
        } else {
            std::string panel = AttributeText(d, "PanelName").value_or("");
            if (!panel.empty() && panel[0] == '0' && panel.find_first_not_of(' ', 1) == std::string::npos) return;
            r.set_label = Format("Panel=%s", panel.empty() ? "Unknown" : panel.c_str());
            r.mode_index = -1;
            r.contribution = 3;
        }
        static const struct {
            int type;
            const char* name;
        } names[] = {{1, "Displacement"}, {4, "Velocity"}, {5, "Acceleration"}, {19, "Pressure"}};
        for (const auto& n : names)
            if (n.type == t) r.result_name = n.name;
        r.record_name = Subcased(r.result_name, d, r);
        r.dataset_name = name;
        int component = -1;
        for (int i = 0; i < inq.num_qualifiers; ++i)
            if (inq.qualifier_types[i] >= 19 && inq.qualifier_types[i] <= 24) component = inq.qualifier_types[i] - 19;
        std::vector<int> list;
        if (component >= 0) {
            r.data_type = 9;
            list = {component};
        } else {
            r.data_type = Vdm().DatasetDataType(d);
            if (r.data_type == 0) list = {0};
        }
        r.components = {{list}};
        r.structure_code = 3;
        const char* qs = inq.qualifier_string;
        int id = std::strlen(qs) > 5 ? LeadingInt(qs + 5) : 0;
        SingleEntity(r, id, Vdm().DatasetComplexType(d));
        records.push_back(std::move(r));
    }

    static int IdAfterEquals(const char* qualifier_string) {
        if (!*qualifier_string) return 0;
        const char* eq = std::strchr(qualifier_string, '=');
        return LeadingInt(eq ? eq + 1 : qualifier_string);
    }

    void AcousticRecord(vdm_Dataset* d, const TERNA_DatasetInq& inq, const std::string& name) {
        int q = inq.num_qualifiers > 0 ? inq.qualifier_types[0] : 0;
        int kind = AbscissaKind(d, q, false);
        if (kind < 0) return;
        Record r;
        r.abscissa_kind = kind;
        r.qualifier_type = q;
        r.result_name = "Acoustic Power";
        if (std::optional<std::string> description = AttributeText(d, "Description")) {
            std::string t = *description;
            std::size_t f = t.find_first_not_of(" \t"), l = t.find_last_not_of(" \t");
            r.set_label = f == std::string::npos ? std::string() : t.substr(f, l - f + 1);
        } else if (inq.qualifier_string[0]) {
            r.set_label = std::string(inq.qualifier_string);
        } else {
            r.set_label = Format("Set=%s", "Unknown");
        }
        int subcase = -1, mode = 0;
        Vdm().DatasetSubcase(d, &subcase, &mode);
        if (subcase >= 0) {
            r.subcase_label = Format("%s %d", "Subcase", subcase);
            r.record_name = Format("%s-%s(%s %d)", r.result_name.c_str(), r.set_label->c_str(), "Subcase", subcase);
        } else {
            r.record_name = Format("%s-%s", r.result_name.c_str(), r.set_label->c_str());
        }
        r.dataset_name = name;
        r.structure_code = 4;
        r.data_type = Vdm().DatasetDataType(d);
        r.components = {{r.data_type == 0 ? std::vector<int>{0} : std::vector<int>{}}};
        SingleEntity(r, IdAfterEquals(inq.qualifier_string), Vdm().DatasetComplexType(d));
        records.push_back(std::move(r));
    }

    void FlutterRecord(vdm_Dataset* d, const TERNA_DatasetInq& inq, const std::string& name);

    void Dataset(int index) {
        vdm_Dataset* d = Vdm().LibraryDataset(lib, index);
        if (!d) return;
        TERNA_DatasetInq inq;
        Vdm().DatasetInq(d, &inq);
        if (inq.result_type == terna::kResultNone || inq.excluded) return;
        TERNA_DatasetSize size;
        Vdm().DatasetSizeInq(d, &size);
        std::string name = size.name;
        switch (inq.parent_entity_type) {
            case terna::kEntityNode: NodeRecord(d, inq, name); break;
            case terna::kEntityElement: ElementRecords(d, inq, name); break;
            case terna::kEntityPanel:
            case terna::kEntityPanelName: PanelRecord(d, inq, name); break;
            case terna::kEntityNone:
                if (inq.result_type == 163) AcousticRecord(d, inq, name);
                else if (inq.result_type == 49 || inq.result_type == 50) FlutterRecord(d, inq, name);
                break;
            default: break;
        }
    }
};

}  // namespace

// Flutter summary names (the result name and the record name).
void FlutterSummaryNames(vdm_Dataset* dataset, int kind, std::string& result, std::string& record);

void Reader::FlutterRecord(vdm_Dataset* d, const TERNA_DatasetInq& inq, const std::string& name) {
    int kind = AbscissaKind(d, inq.num_qualifiers > 0 ? inq.qualifier_types[0] : 0, false);
    if (kind != 4 && kind != 5) return;
    Record r;
    r.abscissa_kind = kind;
    r.qualifier_type = inq.num_qualifiers > 0 ? inq.qualifier_types[0] : 0;
    FlutterSummaryNames(d, kind, r.result_name, r.record_name);
    r.dataset_name = name;
    r.structure_code = 5;
    r.data_type = Vdm().DatasetDataType(d);
    r.components = {{{1}}};
    SingleEntity(r, IdAfterEquals(inq.qualifier_string), Vdm().DatasetComplexType(d));
    records.push_back(std::move(r));
}

namespace {

// The records into the caller's twenty-one arrays, each allocated to the
// exact number of records.
struct Tables {
    char*** record_names;
    char*** dataset_names;
    char*** result_names;
    char*** subcase_labels;
    int*** positions;
    TMLUTIL_OP2_CONTRIBUTION_TYPE_t** contribution_types;
    char*** set_labels;
    int** mode_indexes;
    int** abscissa_kinds;
    int** qualifier_types;
    int*** entity_ids;
    int*** entity_shapes;
    int**** node_ids;
    int** structure_codes;
    int** entity_counts;
    int*** node_counts;
    int** data_types;
    int** complex_forms;
    int**** component_counts;
    int***** component_lists;
    int** total_components;
};

template <typename T>
T* NewArray(std::size_t n) {
    T* p = static_cast<T*>(SM_alloc(n * sizeof(T)));
    if (!p) throw std::bad_alloc();
    std::memset(static_cast<void*>(p), 0, n * sizeof(T));
    return p;
}

int* NewInts(const std::vector<int>& v) {
    int* p = NewArray<int>(std::max<std::size_t>(v.size(), 1));
    std::copy(v.begin(), v.end(), p);
    return p;
}

char* Text(const std::string& s) {
    char* p = NewText(s);
    if (!p) throw std::bad_alloc();
    return p;
}

void Fill(const std::vector<Record>& records, const Tables& t) {
    std::size_t n = records.size();
    *t.record_names = NewArray<char*>(n);
    *t.dataset_names = NewArray<char*>(n);
    *t.result_names = NewArray<char*>(n);
    *t.subcase_labels = NewArray<char*>(n);
    *t.positions = NewArray<int*>(n);
    *t.contribution_types = NewArray<TMLUTIL_OP2_CONTRIBUTION_TYPE_t>(n);
    *t.set_labels = NewArray<char*>(n);
    *t.mode_indexes = NewArray<int>(n);
    *t.abscissa_kinds = NewArray<int>(n);
    *t.qualifier_types = NewArray<int>(n);
    *t.entity_ids = NewArray<int*>(n);
    *t.entity_shapes = NewArray<int*>(n);
    *t.node_ids = NewArray<int**>(n);
    *t.structure_codes = NewArray<int>(n);
    *t.entity_counts = NewArray<int>(n);
    *t.node_counts = NewArray<int*>(n);
    *t.data_types = NewArray<int>(n);
    *t.complex_forms = NewArray<int>(n);
    *t.component_counts = NewArray<int**>(n);
    *t.component_lists = NewArray<int***>(n);
    *t.total_components = NewArray<int>(n);
    for (std::size_t r = 0; r < n; ++r) {
        const Record& rec = records[r];
        (*t.record_names)[r] = Text(rec.record_name);
        (*t.dataset_names)[r] = Text(rec.dataset_name);
        (*t.result_names)[r] = Text(rec.result_name);
        if (rec.subcase_label) (*t.subcase_labels)[r] = Text(*rec.subcase_label);
        if (rec.set_label) (*t.set_labels)[r] = Text(*rec.set_label);
        (*t.positions)[r] = NewInts(rec.positions);
        (*t.contribution_types)[r] = static_cast<TMLUTIL_OP2_CONTRIBUTION_TYPE_t>(rec.contribution);
        (*t.mode_indexes)[r] = rec.mode_index;
        (*t.abscissa_kinds)[r] = rec.abscissa_kind;
        (*t.qualifier_types)[r] = rec.qualifier_type;
        (*t.entity_ids)[r] = NewInts(rec.entity_ids);
        (*t.entity_shapes)[r] = NewInts(rec.entity_shapes);
        (*t.node_ids)[r] = NewArray<int*>(std::max<std::size_t>(rec.node_ids.size(), 1));
        for (std::size_t k = 0; k < rec.node_ids.size(); ++k) (*t.node_ids)[r][k] = NewInts(rec.node_ids[k]);
        (*t.structure_codes)[r] = rec.structure_code;
        (*t.entity_counts)[r] = static_cast<int>(rec.entity_ids.size());
        (*t.node_counts)[r] = NewInts(rec.node_counts);
        (*t.data_types)[r] = rec.data_type;
        (*t.complex_forms)[r] = rec.complex_form;
        std::size_t entities = rec.components.size();
        (*t.component_counts)[r] = NewArray<int*>(std::max<std::size_t>(entities, 1));
        (*t.component_lists)[r] = NewArray<int**>(std::max<std::size_t>(entities, 1));
        int total = 0;
        for (std::size_t j = 0; j < entities; ++j) {
            const auto& per_node = rec.components[j];
            (*t.component_counts)[r][j] = NewArray<int>(std::max<std::size_t>(per_node.size(), 1));
            (*t.component_lists)[r][j] = NewArray<int*>(std::max<std::size_t>(per_node.size(), 1));
            for (std::size_t k = 0; k < per_node.size(); ++k) {
                (*t.component_counts)[r][j][k] = static_cast<int>(per_node[k].size());
                (*t.component_lists)[r][j][k] = NewInts(per_node[k]);
                total += static_cast<int>(per_node[k].size());
            }
        }
        (*t.total_components)[r] = total;
    }
}

}  // namespace
}  // namespace Velk::TmlUtil::Sort2

using namespace Velk::TmlUtil::Sort2;

extern "C" {

int TML_load_vki(void) {
    const char* base = ENV_translate_variable("VRII_BASE_DIR");
    char* structures = nullptr;
    bool installed = false;
    if (base && *base && CFI_merge_filespec(base, "vrstructures", 100, &structures) == 0 && structures)
        installed = CFI_is_directory(structures);
    SM_free(structures);
    if (!installed) {
        const char* title =
            Velk::System::L10N::Localize(kSource, "ErrorTitle", "Installation Error", kL10nContext);
        const char* line = Velk::System::L10N::Localize(
            kSource, "NotFindVrstructutresDir",
            "Cannot find vrstructures directory in VRII_BASE_DIR. Check proper installation", kL10nContext);
        mtErrorDialog(title, &line, 1, false, nullptr);
        return 1;
    }
    if (g_kit) return 0;
    g_kit = TERNA_load();
    TERNA_load_vis();
    TERNA_load_vdm();
    if (!g_kit) ERROR_raise(ERROR_ORIGIN, TML_ERR_FailToLoadVKI);
    return 0;
}

int TML_unload_vki(void) { return 1; }

int TML_SORT2_ReadDatasets(const char* file_name, void** library_manager, void** data_function,
                           void** state_loader, void** visual_object, char*** record_names, char*** dataset_names,
                           char*** result_names, char*** subcase_labels, int*** positions,
                           TMLUTIL_OP2_CONTRIBUTION_TYPE_t** contribution_types, char*** set_labels,
                           int** mode_indexes, int** abscissa_kinds, int** qualifier_types, int*** entity_ids,
                           int*** entity_shapes, int**** node_ids, int** structure_codes, int** entity_counts,
                           int*** node_counts, int** data_types, int** complex_forms, int**** component_counts,
                           int***** component_lists, int** total_components) {
    Tables t{record_names, dataset_names, result_names, subcase_labels, positions, contribution_types,
             set_labels, mode_indexes, abscissa_kinds, qualifier_types, entity_ids, entity_shapes,
             node_ids, structure_codes, entity_counts, node_counts, data_types, complex_forms,
             component_counts, component_lists, total_components};
    void* args[] = {(void*)file_name, library_manager, data_function, state_loader, visual_object,
                    record_names, dataset_names, result_names, subcase_labels, positions, contribution_types,
                    set_labels, mode_indexes, abscissa_kinds, qualifier_types, entity_ids, entity_shapes,
                    node_ids, structure_codes, entity_counts, node_counts, data_types, complex_forms,
                    component_counts, component_lists, total_components};
    for (void* a : args)
        if (!a) return 0;
    if (!S_VKI_vdm_vtbl || !S_VKI_vis_vtbl) return 0;
    vis_IdTran* nodes = nullptr;
    vis_IdTran* elements = nullptr;
    try {
        vdm_DataFun* fun = Vdm().DataFunBegin();
        vdm_LMan* manager = Vdm().LManBegin();
        if (!fun || !manager) {
            if (fun) Vdm().DataFunEnd(fun);
            if (manager) Vdm().LManEnd(manager);
            return 0;
        }
        Vdm().LManSetDataFun(manager, fun);
        TERNA_vdm_DataFunOpen(fun, 0, file_name, terna::kFileOp2);
        *data_function = fun;
        *library_manager = manager;
        vdm_Library* lib = Vdm().DataFunLibrary(fun);
        if (!lib) return 0;

        // Id maps of nodes and elements from "NID.N" and "EID.E".
        auto id_map = [&](const char* pattern, int kind) {
            vis_IdTran* map = Vis().IdTranBegin();
            Vis().IdTranDef(map, Vdm().DataFunNumEntities(fun, kind));
            int index = FindDataset(lib, pattern);
            if (index >= 0) {
                std::vector<int> ids = ReadInts(fun, lib, index);
                for (std::size_t i = 0; i < ids.size(); ++i) Vis().IdTranSetId(map, static_cast<int>(i) + 1, ids[i]);
            }
            return map;
        };
        nodes = id_map("NID.N", terna::kEntityNode);
        elements = id_map("EID.E", terna::kEntityElement);
        if (Velk::TmlUtil::Debug::IsDebuggingReadOp2Dataset()) ListDatasets(lib, nullptr);

        int total = Vdm().LibraryNumDatasets(lib);
        std::vector<int> selected;
        for (const char* pattern : {"HIST.*", "DAMP.*.T*", "FREQ.*.T*"}) {
            std::vector<int> found(static_cast<std::size_t>(std::max(total, 1)));
            int count = 0;
            Vdm().LibrarySearch(lib, pattern, total, found.data(), &count);
            for (int i = 0; i < count && static_cast<int>(selected.size()) < total; ++i) selected.push_back(found[i]);
        }
        int filled = 0;
        if (!selected.empty()) {
            vis_StateLoader* loader = Vis().LoaderBegin();
            Vis().LoaderSetParami(loader, 8, 1);
            Vis().LoaderSetParami(loader, 11, 0);
            Vis().LoaderSetParami(loader, 12, 0);
            Vis().LoaderSetParami(loader, 13, 0);
            Vis().LoaderSetObject(loader, terna::kObjectDataFun, fun);
            vis_VisObject* vis = Vis().VisObjectBegin();
            Vis().LoaderSetVisObject(loader, vis);
            *state_loader = loader;
            *visual_object = vis;
            Reader reader{fun, lib, static_cast<vis_Model*>(Vis().VisObjectGetObject(vis, terna::kParamModel)),
                          nodes, elements, {}, {}};
            if (CountDatasets(lib, "ORDER.MOD", 2) == 1) reader.modes = ReadInts(fun, lib, FindDataset(lib, "ORDER.MOD"));
            for (int index : selected) reader.Dataset(index);
            if (!reader.records.empty()) {
                Fill(reader.records, t);
                filled = static_cast<int>(reader.records.size());
            }
        }
        Vis().IdTranEnd(nodes);
        Vis().IdTranEnd(elements);
        return filled;
    } catch (...) {
        // Out of memory while building: nothing is handed out but the handles.
        if (nodes) Vis().IdTranEnd(nodes);
        if (elements) Vis().IdTranEnd(elements);
        return 0;
    }
}

void TML_SORT2_free_data(int count, char** record_names, char** dataset_names, char** result_names,
                         char** subcase_labels, int** positions, TMLUTIL_OP2_CONTRIBUTION_TYPE_t* contribution_types,
                         char** set_labels, int* mode_indexes, int* abscissa_kinds, int* qualifier_types,
                         int** entity_ids, int** entity_shapes, int*** node_ids, int* structure_codes,
                         int* entity_counts, int** node_counts, int* data_types, int* complex_forms,
                         int*** component_counts, int**** component_lists, int* total_components) {
    for (int r = 0; r < count; ++r) {
        int code = structure_codes ? std::abs(structure_codes[r]) : 0;
        int entities = entity_counts ? entity_counts[r] : 0;
        auto nodes_of = [&](int j) {
            return code == 2 && node_counts && node_counts[r] ? node_counts[r][j] : 1;
        };
        if (component_lists && component_lists[r]) {
            for (int j = 0; j < entities; ++j) {
                if (!component_lists[r][j]) continue;
                for (int k = 0; k < nodes_of(j); ++k) SM_free(component_lists[r][j][k]);
                SM_free(component_lists[r][j]);
            }
            SM_free(component_lists[r]);
        }
        if (node_ids && node_ids[r]) {
            int n = code == 2 ? entities : 1;
            for (int k = 0; k < n; ++k) SM_free(node_ids[r][k]);
            SM_free(node_ids[r]);
        }
        if (component_counts && component_counts[r]) {
            for (int j = 0; j < entities; ++j) SM_free(component_counts[r][j]);
            SM_free(component_counts[r]);
        }
        for (char** texts : {record_names, dataset_names, result_names, subcase_labels, set_labels})
            if (texts) SM_free(texts[r]);
        for (int** ints : {entity_ids, node_counts, entity_shapes, positions})
            if (ints) SM_free(ints[r]);
    }
    void* arrays[] = {record_names, dataset_names, result_names, subcase_labels, positions, contribution_types,
                      set_labels, mode_indexes, abscissa_kinds, qualifier_types, entity_ids, entity_shapes,
                      node_ids, structure_codes, entity_counts, node_counts, data_types, complex_forms,
                      component_counts, component_lists, total_components};
    for (void* a : arrays) SM_free(a);
}

int TML_SORT2_close_file(void* data_function, void* state_loader, void* visual_object, void* library_manager) {
    if (!S_VKI_vdm_vtbl || !S_VKI_vis_vtbl) return 0;
    if (visual_object) {
        Vis().VisObjectClear(static_cast<vis_VisObject*>(visual_object));
        Vis().VisObjectEnd(static_cast<vis_VisObject*>(visual_object));
    }
    if (state_loader) Vis().LoaderEnd(static_cast<vis_StateLoader*>(state_loader));
    if (data_function) {
        auto* fun = static_cast<vdm_DataFun*>(data_function);
        if (Vdm().DataFunHasFile(fun)) TERNA_vdm_DataFunClose(fun);
        Vdm().DataFunEnd(fun);
    }
    if (library_manager) Vdm().LManEnd(static_cast<vdm_LMan*>(library_manager));
    return 0;
}

}  // extern "C"
