// OP2 result files: a sequence of Fortran records (a 4-byte length, the
// bytes, the length again), grouped into tables. A table is its name, a
// trailer, then logical records separated by negative markers; a result
// table alternates an identification record of 146 words and a data record.
// In SORT2 order each pair holds one entity (node or element) with one row
// per time or frequency step. Every length and count is checked against the
// file before it is used.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "op2_element_layouts.h"
#include "terna/op2_reader.h"

namespace terna {
namespace {

constexpr int kIdentWords = 146;
constexpr int kMaxNumWide = 4096;

class RecordStream {
public:
    RecordStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool DetectByteOrder() {
        if (size_ < 4) return false;
        std::uint32_t le = Raw32(0, false), be = Raw32(0, true);
        if (le == 4 || le == 8) big_ = false;
        else if (be == 4 || be == 8) big_ = true;
        else return false;
        return true;
    }

    bool AtEnd() const { return pos_ >= size_; }

    // The next record's bytes; false when it is cut off or its two lengths differ.
    bool Next(const std::uint8_t*& bytes, std::size_t& length) {
        if (size_ - pos_ < 4 || pos_ > size_) return false;
        std::int32_t n = static_cast<std::int32_t>(Raw32(pos_, big_));
        if (n < 0) return false;
        std::size_t len = static_cast<std::size_t>(n);
        if (size_ - pos_ - 4 < len + 4) return false;
        if (Raw32(pos_ + 4 + len, big_) != static_cast<std::uint32_t>(n)) return false;
        bytes = data_ + pos_ + 4;
        length = len;
        pos_ += 8 + len;
        return true;
    }

    // A record of one word.
    bool NextInt(std::int32_t& value) {
        const std::uint8_t* b;
        std::size_t n;
        std::size_t save = pos_;
        if (!Next(b, n) || n != 4) {
            pos_ = save;
            return false;
        }
        value = Int(b, 0);
        return true;
    }

    bool Expect(std::int32_t value) {
        std::int32_t v;
        return NextInt(v) && v == value;
    }

    // Peeks at the next record's single word without consuming it.
    bool PeekInt(std::int32_t& value) {
        std::size_t save = pos_;
        bool ok = NextInt(value);
        pos_ = save;
        return ok;
    }

    std::int32_t Int(const std::uint8_t* b, std::size_t word) const {
        return static_cast<std::int32_t>(Load32(b + 4 * word));
    }
    float Float(const std::uint8_t* b, std::size_t word) const {
        std::uint32_t u = Load32(b + 4 * word);
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }

private:
    std::uint32_t Raw32(std::size_t at, bool big) const {
        const std::uint8_t* b = data_ + at;
        return big ? (std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3])
                   : (std::uint32_t(b[3]) << 24 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[1]) << 8 | b[0]);
    }
    std::uint32_t Load32(const std::uint8_t* b) const {
        return big_ ? (std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3])
                    : (std::uint32_t(b[3]) << 24 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[1]) << 8 | b[0]);
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool big_ = false;
};

// What the result tables' codes mean here.
struct TableKind {
    int table_code;   // table code without the sort digit
    int result_type;
    const char* contents;
    bool node;
};
const TableKind kTableKinds[] = {
    {1, kResultDisplacement, "Displacement", true},
    {10, kResultVelocity, "Velocity", true},
    {11, kResultAcceleration, "Acceleration", true},
    {2, kResultAppliedForce, "Applied Force", true},
    {3, kResultConstraintForce, "Constraint Force", true},
    {39, kResultConstraintForce, "Constraint Force", true},
    {4, kResultElementForce, "Stress and Moment Resultant", false},
    {5, kResultStress, "Stress", false},
};

// Element types: their shape and second query code. Types not listed are
// point-like. Where their values go is op2_element_layouts.h's.
struct ElementKind {
    int type;
    int shape;
    int second;
};
const ElementKind kElementKinds[] = {
    {1, kShapeBeam, 1},   {3, kShapeBeam, 1},  {10, kShapeBeam, 1},  // rods and tubes
    {2, kShapeBeam, 0},   {34, kShapeBeam, 0}, {100, kShapeBeam, 0},  // beams and bars
    {33, kShapeShell, 0}, {74, kShapeShell, 0}, {64, kShapeShell, 0}, {75, kShapeShell, 0},
    {70, kShapeShell, 0}, {82, kShapeShell, 0},  // triangles and quadrilaterals with drilling freedoms
    {144, kShapeShell, 0}, {227, kShapeShell, 0}, {228, kShapeShell, 0},
    {39, kShapeSolid, 1}, {67, kShapeSolid, 2}, {68, kShapeSolid, 3},
};

const ElementKind& ElementKindOf(int type) {
    static const ElementKind point{0, kShapePoint, 0};
    for (const ElementKind& k : kElementKinds)
        if (k.type == type) return k;
    return point;
}

struct Curve {
    int entity = 0;          // kit index
    std::vector<float> x;
    int values = 0;          // values per step and part
    std::vector<float> first, second;  // the row's values per step (real part, imaginary part)
};

struct Group {
    std::string table;
    int analysis = 0;        // 5 frequency, 6 time
    int table_code = 0;
    int element_type = 0;
    int subcase = 0;
    int format = 1;          // 1 real, 2 real and imaginary, 3 magnitude and phase
    const TableKind* kind = nullptr;
    std::string title;
    std::vector<Curve> curves;
};

std::string Trimmed(const std::uint8_t* b, std::size_t n) {
    std::string s(reinterpret_cast<const char*>(b), n);
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = ' ';
    std::size_t e = s.find_last_not_of(' ');
    std::size_t f = s.find_first_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(f, e - f + 1);
}

std::string RandomPrefix(const std::string& table) {
    if (table.find("PSD") != std::string::npos) return "PSD ";
    if (table.find("ATO") != std::string::npos) return "Autocorrelation ";
    if (table.find("CRM") != std::string::npos) return "Cumulative RMS ";
    return std::string();
}

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size, Model& model) : in_(data, size), model_(model) {}

    bool Read() {
        if (!in_.DetectByteOrder()) return false;
        if (!SkipTapeHeader()) return false;
        // A whole file ends with a zero word or one all-zero record; a file
        // cut short anywhere before it cannot be read.
        bool ended = false;
        while (!ended && !in_.AtEnd()) {
            std::int32_t v;
            if (!in_.PeekInt(v)) {
                // The closing record of some writers: one all-zero record.
                const std::uint8_t* b;
                std::size_t n;
                if (!in_.Next(b, n)) return false;
                if (n == 0 || !std::all_of(b, b + n, [](std::uint8_t c) { return c == 0; })) return false;
                ended = true;
                continue;
            }
            in_.NextInt(v);
            if (v == 0) {
                ended = true;
                continue;
            }
            if (v != 2) return false;
            if (!ReadTable()) return false;
        }
        if (!ended) return false;
        Build();
        return true;
    }

private:
    bool SkipTapeHeader() {
        std::int32_t v;
        if (!in_.PeekInt(v) || v != 3) return true;
        const std::uint8_t* b;
        std::size_t n;
        // date, identification, label
        if (!in_.Expect(3) || !in_.Next(b, n) || n != 12) return false;
        if (!in_.Expect(7) || !in_.Next(b, n) || n != 28) return false;
        if (!in_.Expect(2) || !in_.Next(b, n) || n != 8) return false;
        return in_.Expect(-1) && in_.Expect(0);
    }

    // One logical record: a word count and its words, perhaps in several
    // pieces; `count` is the first piece's word count, already read.
    bool ReadLogical(std::int32_t count, std::vector<std::uint8_t>& out) {
        out.clear();
        for (;;) {
            const std::uint8_t* b;
            std::size_t n;
            if (!in_.Next(b, n) || n != static_cast<std::size_t>(count) * 4) return false;
            out.insert(out.end(), b, b + n);
            std::int32_t next;
            if (!in_.PeekInt(next) || next <= 0) return true;
            in_.NextInt(next);
            count = next;
        }
    }

    bool ReadTable() {
        const std::uint8_t* b;
        std::size_t n;
        if (!in_.Next(b, n) || n != 8) return false;
        std::string name = Trimmed(b, n);
        if (!in_.Expect(-1) || !in_.Expect(7) || !in_.Next(b, n) || n != 28) return false;
        if (!in_.Expect(-2)) return false;
        std::int32_t marker = -2;
        std::vector<std::uint8_t> record;
        std::vector<std::uint8_t> ident;
        int logical = 0;
        for (;;) {
            if (!in_.Expect(1) || !in_.Expect(0)) return false;
            std::int32_t count;
            if (!in_.NextInt(count) || count < 0) return false;
            if (count == 0) return true;  // end of the table
            if (!ReadLogical(count, record)) return false;
            // The first logical record names the table again; then a result
            // table alternates identification and data.
            if (logical > 0) {
                if (logical % 2 == 1) ident = record;
                else TakeResult(name, ident, record);
            }
            ++logical;
            std::int32_t next;
            if (!in_.NextInt(next) || next != marker - 1) return false;
            marker = next;
        }
    }

    void TakeResult(const std::string& table, const std::vector<std::uint8_t>& ident,
                    const std::vector<std::uint8_t>& data) {
        if (table.empty() || table[0] != 'O') return;
        if (ident.size() != kIdentWords * 4) return;
        const std::uint8_t* w = ident.data();
        int approach = in_.Int(w, 0) / 10;
        int tcode = in_.Int(w, 1);
        int sort = tcode / 1000;
        int table_code = tcode % 1000;
        // SORT2 (real 2, complex 3) and SORT2 random results only.
        if (sort != 2 && sort != 3 && sort != 5) return;
        if (approach != 5 && approach != 6) return;
        const TableKind* kind = nullptr;
        for (const TableKind& k : kTableKinds)
            if (k.table_code == table_code) kind = &k;
        if (!kind) return;
        int element_type = in_.Int(w, 2);
        int subcase = in_.Int(w, 3);
        int entity_id = in_.Int(w, 4) / 10;
        int format = in_.Int(w, 8);
        int num_wide = in_.Int(w, 9);
        if (num_wide < 2 || num_wide > kMaxNumWide) return;
        if (format < 1 || format > 3) return;
        bool complex = format != 1 && sort != 5;
        std::size_t words = data.size() / 4;
        if (data.size() % 4 != 0 || words % static_cast<std::size_t>(num_wide) != 0) return;
        std::size_t rows = words / static_cast<std::size_t>(num_wide);
        if (rows == 0) return;

        // Node rows: x, point type, 6 values (and 6 more when complex).
        // Element rows: x, then the values (reals, then as many imaginaries).
        int first_value;
        int values;
        if (kind->node) {
            if (num_wide != (complex ? 14 : 8)) return;
            first_value = 2;
            values = 6;
        } else {
            values = complex ? (num_wide - 1) / 2 : num_wide - 1;
            first_value = 1;
            if (values < 1) return;
        }

        std::string key = table + "/" + std::to_string(tcode) + "/" + std::to_string(element_type) + "/" +
                          std::to_string(subcase) + "/" + std::to_string(format);
        auto found = groups_.find(key);
        if (found == groups_.end()) {
            Group g;
            g.table = table;
            g.analysis = approach;
            g.table_code = table_code;
            g.element_type = element_type;
            g.subcase = subcase;
            g.format = sort == 5 ? 1 : format;
            g.kind = kind;
            g.title = Trimmed(w + 50 * 4, 32 * 4);
            order_.push_back(key);
            found = groups_.emplace(key, std::move(g)).first;
        }
        Group& g = found->second;

        Curve c;
        c.entity = kind->node ? NodeIndex(entity_id, in_.Int(data.data(), 1) == 2 ? 2 : 1)
                              : ElementIndex(entity_id, element_type);
        c.x.reserve(rows);
        c.values = values;
        std::size_t n = static_cast<std::size_t>(values);
        c.first.assign(rows * n, 0.0f);
        if (complex) c.second.assign(rows * n, 0.0f);
        for (std::size_t r = 0; r < rows; ++r) {
            const std::uint8_t* row = data.data() + r * static_cast<std::size_t>(num_wide) * 4;
            c.x.push_back(in_.Float(row, 0));
            for (int k = 0; k < values; ++k) {
                c.first[r * n + static_cast<std::size_t>(k)] = in_.Float(row, first_value + k);
                if (complex) c.second[r * n + static_cast<std::size_t>(k)] = in_.Float(row, first_value + values + k);
            }
        }
        g.curves.push_back(std::move(c));
    }

    int NodeIndex(int id, int property) {
        auto it = node_index_.find(id);
        if (it != node_index_.end()) return it->second;
        model_.nodes.push_back(Node{id, property});
        int index = static_cast<int>(model_.nodes.size());
        node_index_[id] = index;
        return index;
    }

    int ElementIndex(int id, int type) {
        auto it = element_index_.find(id);
        if (it != element_index_.end()) return it->second;
        const ElementKind& k = ElementKindOf(type);
        Element e;
        e.id = id;
        e.shape = k.shape;
        e.second = k.second;
        model_.elements.push_back(e);
        int index = static_cast<int>(model_.elements.size());
        element_index_[id] = index;
        return index;
    }

    void Build() {
        Dataset nid;
        nid.name = "NID.N";
        std::vector<int> ids;
        for (const Node& n : model_.nodes) ids.push_back(n.id);
        nid.SetInts(ids, 1, static_cast<int>(ids.size()));
        model_.Add(std::move(nid));
        Dataset eid;
        eid.name = "EID.E";
        ids.clear();
        for (const Element& e : model_.elements) ids.push_back(e.id);
        eid.SetInts(ids, 1, static_cast<int>(ids.size()));
        model_.Add(std::move(eid));
        for (const std::string& key : order_) BuildGroup(groups_[key]);
    }

    void BuildGroup(Group& g) {
        if (g.curves.empty()) return;
        // Every entity of a dataset shares the steps and the row layout of the first.
        const Curve& front = g.curves.front();
        const std::vector<float>& x = front.x;
        std::vector<const Curve*> curves;
        for (const Curve& c : g.curves)
            if (c.x.size() == x.size() && c.values == front.values) curves.push_back(&c);
        bool node = g.kind->node;
        bool complex = !front.second.empty();
        int width = node ? 6 : 8;
        // HIST.<table>.<table code>.<element type>.<subcase> over time,
        // FREQ.<table>.<table code>.<element type>.T<subcase> over frequency.
        std::string base = (g.analysis == 6 ? "HIST." : "FREQ.") + g.table + "." + std::to_string(g.table_code) + "." +
                           std::to_string(g.element_type) + (g.analysis == 6 ? "." : ".T") + std::to_string(g.subcase);

        Dataset steps;
        steps.name = "STEP." + base;
        steps.SetFloats(x, 1, static_cast<int>(x.size()));
        Dataset index;
        index.name = "INDEX." + base;
        std::vector<int> entities;
        for (const Curve* c : curves) entities.push_back(c->entity);
        index.SetInts(entities, 1, static_cast<int>(entities.size()));

        // Where each entity's values go: node rows in their order, element
        // rows by their table's layout, decided from the real part's first row.
        bool strain = g.kind->result_type == kResultStress && g.table.find("STR") != std::string::npos;
        op2::TableFamily family = g.kind->result_type == kResultElementForce ? op2::TableFamily::kForce
                                  : strain                                  ? op2::TableFamily::kStrain
                                                                            : op2::TableFamily::kStress;
        std::vector<std::vector<op2::Placement>> placements;
        std::map<int, std::vector<std::uint8_t>> held;  // per layer, per entity: 1 when it has values there
        for (std::size_t e = 0; e < curves.size(); ++e) {
            std::vector<op2::Placement> p;
            if (node)
                for (int k = 0; k < width; ++k) p.push_back({0, k, k});
            else
                p = op2::PlaceElementValues(g.element_type, family, front.values, curves[e]->first.data());
            for (const op2::Placement& q : p) {
                std::vector<std::uint8_t>& h = held[q.layer];
                h.resize(curves.size(), 0);
                h[e] = 1;
            }
            placements.push_back(std::move(p));
        }
        auto fill = [&](Dataset& d, bool second) {
            std::size_t per_step = curves.size() * static_cast<std::size_t>(width);
            std::size_t values = static_cast<std::size_t>(front.values);
            for (const auto& [layer, h] : held) {
                std::vector<float>& v = d.layers[layer];
                v.assign(x.size() * per_step, 0.0f);
                if (std::find(h.begin(), h.end(), 0) != h.end()) d.held[layer] = h;
            }
            for (std::size_t e = 0; e < curves.size(); ++e) {
                const std::vector<float>& src = second ? curves[e]->second : curves[e]->first;
                for (const op2::Placement& q : placements[e]) {
                    std::vector<float>& v = d.layers[q.layer];
                    for (std::size_t s = 0; s < x.size(); ++s)
                        v[s * per_step + e * static_cast<std::size_t>(width) + static_cast<std::size_t>(q.slot)] =
                            src[s * values + static_cast<std::size_t>(q.word)];
                }
            }
        };
        auto result = [&](const std::string& name, bool second) {
            Dataset d;
            d.name = name;
            d.result_name = g.kind->contents;
            d.result_type = strain ? kResultStrain : g.kind->result_type;
            d.history = 1;
            d.parent = node ? kEntityNode : kEntityElement;
            d.child = d.parent;
            d.data_type = node ? kDataVector : kDataElementSpecific;
            d.subcase = g.subcase;
            d.rows = width;
            d.columns = static_cast<int>(curves.size());
            d.steps = x;
            d.entities = entities;
            d.width = width;
            fill(d, second);
            std::string contents = RandomPrefix(g.table) + g.kind->contents;
            if (d.result_type == kResultStrain) contents = RandomPrefix(g.table) + "Strain";
            d.SetText("Contents", contents);
            d.SetText("Title", g.title);
            d.SetText(g.analysis == 6 ? "Link.Time" : "Link.Frequency", steps.name);
            d.SetText("Link.Index", index.name);
            if (complex) {
                d.complex_type = g.format == 3 ? kComplexMagnitudePhase : kComplexRealImaginary;
                d.SetText("Complex", g.format == 3 ? "Magnitude" : "Real");
                if (!second) d.SetText("Link.Complex", base + ".2");
                else d.excluded = 1;
            }
            return d;
        };
        model_.Add(result(base, false));
        if (complex) model_.Add(result(base + ".2", true));
        model_.Add(std::move(steps));
        model_.Add(std::move(index));
    }

    RecordStream in_;
    Model& model_;
    std::map<std::string, Group> groups_;
    std::vector<std::string> order_;
    std::unordered_map<int, int> node_index_, element_index_;
};

}  // namespace

bool ReadOp2Bytes(const std::uint8_t* data, std::size_t size, Model& model) {
    model = Model{};
    if (!data) return false;
    Model filled;
    Reader reader(data, size, filled);
    if (!reader.Read()) return false;
    model = std::move(filled);
    return true;
}

bool ReadOp2File(const std::string& path, Model& model) {
    model = Model{};
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    return ReadOp2Bytes(bytes.data(), bytes.size(), model);
}

}  // namespace terna
