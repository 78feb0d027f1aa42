#include "op2_element_layouts.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace terna::op2 {
namespace {

constexpr int kNone = -1;
constexpr int kBottom = -1;
constexpr int kTop = -2;
constexpr int kSections = 4;

bool OneOf(int type, std::initializer_list<int> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Layer 0 for elements whose values have no position (and the stored
// values of every other element): the row's first eight values in order.
void PlaceInOrder(int values, std::vector<Placement>& out) {
    for (int k = 0; k < std::min(values, 8); ++k) out.push_back({0, k, k});
}

void PlaceSlots(int layer, int base, const std::array<int, 8>& slots, std::vector<Placement>& out) {
    for (int s = 0; s < 8; ++s)
        if (slots[static_cast<std::size_t>(s)] != kNone) out.push_back({layer, s, base + slots[static_cast<std::size_t>(s)]});
}

// Rods (axial force or stress, torque or torsional stress): slot 0 axial,
// slot 3 torsion, the same at every section.
struct RodLayout {
    TableFamily family;  // kStrain stands for stress and strain
    int values;
    int axial, torsion;
};
const RodLayout kRods[] = {
    {TableFamily::kForce, 2, 0, 1},   // axial force, torque (real, complex, random)
    {TableFamily::kStrain, 2, 0, 1},  // axial, torsion (complex, random)
    {TableFamily::kStrain, 4, 0, 2},  // axial, margin, torsion, margin (real)
};

// Beams, slots 0-5 as named for beams: 0 axial, 1 and 2 bending (planes 1
// and 2), 3 torque, 4 and 5 shear (planes 1 and 2). Stresses and strains:
// 0 axial, 1 to 4 the four recovery points C, D, E, F.
// A bar row holds end A and end B; a beam row holds 11 stations of `stride`
// words (grid, station distance, values), end A first and end B last.
struct BeamLayout {
    int type;
    TableFamily family;
    int values;
    int stations;  // 0: two ends in one row
    int stride;
    std::array<int, 8> end_a, end_b;  // for stations: the map of every station
};
const BeamLayout kBeams[] = {
    // bar forces: bm1a bm2a bm1b bm2b ts1 ts2 af trq
    {34, TableFamily::kForce, 8, 0, 0, {6, 0, 1, 7, 4, 5, kNone, kNone}, {6, 2, 3, 7, 4, 5, kNone, kNone}},
    // bar stresses, real: s1a-s4a axial smaxa smina mst s1b-s4b smaxb sminb msc
    {34, TableFamily::kStrain, 15, 0, 0, {4, 0, 1, 2, 3, kNone, kNone, kNone}, {4, 8, 9, 10, 11, kNone, kNone, kNone}},
    // bar stresses, complex and random: s1a-s4a axial s1b-s4b
    {34, TableFamily::kStrain, 9, 0, 0, {4, 0, 1, 2, 3, kNone, kNone, kNone}, {4, 5, 6, 7, 8, kNone, kNone, kNone}},
    // beam forces per station: grid sd bm1 bm2 ts1 ts2 af ttrq wtrq
    {2, TableFamily::kForce, 99, 11, 9, {6, 2, 3, 7, 4, 5, kNone, kNone}, {}},
    // beam stresses per station, real: grid sd sxc sxd sxe sxf smax smin mst msc
    {2, TableFamily::kStrain, 110, 11, 10, {kNone, 2, 3, 4, 5, kNone, kNone, kNone}, {}},
    // beam stresses per station, random: grid sd sxc sxd sxe sxf
    {2, TableFamily::kStrain, 66, 11, 6, {kNone, 2, 3, 4, 5, kNone, kNone, kNone}, {}},
};

// Beams: end A is SECTION 1, end B SECTION 4; the first two intermediate
// stations a row fills (station distance above 0) are SECTIONS 2 and 3. A
// section without a station has no values.
void PlaceBeam(const BeamLayout& b, const float* first, std::vector<Placement>& out) {
    if (b.stations == 0) {
        PlaceSlots(1, 0, b.end_a, out);
        PlaceSlots(kSections, 0, b.end_b, out);
        return;
    }
    PlaceSlots(1, 0, b.end_a, out);
    int section = 2;
    for (int s = 1; s + 1 < b.stations && section < kSections; ++s)
        if (first[s * b.stride + 1] > 0.0f) PlaceSlots(section++, s * b.stride, b.end_a, out);
    PlaceSlots(kSections, (b.stations - 1) * b.stride, b.end_a, out);
}

// Shells. A corner-output row starts with the text word "CEN/" and the
// number of corners; its centre block follows and is the one placed (the
// corner blocks, each led by its grid, are not). Forces: one block of
// resultants (membrane forces, bending moments, transverse shears, slots
// 0-7 in that order) read at TOP and BOTTOM alike. Stresses and strains: two
// fibres, each a fibre distance and its normal x, normal y and shear values,
// placed in slots 0-2 of BOTTOM for the fibre whose distance is negative and
// of TOP for the other (the first fibre is BOTTOM when neither is). A strain
// row whose fibre words are 0.0 and -1.0 holds membrane strains and
// curvatures: slots 0-2 membrane, 3-5 curvature, read at TOP and BOTTOM.
constexpr int kCornerHead = 2;
bool CentreShell(int type) { return OneOf(type, {33, 74, 227, 228}); }
bool CornerShell(int type) { return OneOf(type, {64, 70, 75, 82, 144}); }

// Values of a shell row with `block` values in its centre block: the
// centre alone, or the head, the centre and whole corner blocks.
bool ShellFits(int type, int values, int block) {
    if (CentreShell(type)) return values == block;
    int corners = values - kCornerHead - block;
    return corners > 0 && corners % (block + 1) == 0;
}

void PlaceShell(int type, TableFamily family, int values, const float* first, std::vector<Placement>& out) {
    int head = CornerShell(type) ? kCornerHead : 0;
    if (family == TableFamily::kForce) {
        if (!ShellFits(type, values, 8)) return;
        for (int layer : {kBottom, kTop})
            for (int s = 0; s < 8; ++s) out.push_back({layer, s, head + s});
        return;
    }
    int block = ShellFits(type, values, 8) ? 8 : ShellFits(type, values, 16) ? 16 : 0;  // random / real
    if (block == 0) return;
    int fa = head, fb = head + block / 2;  // the two fibre distances
    if (family == TableFamily::kStrain && first[fa] == 0.0f && first[fb] == -1.0f) {
        for (int layer : {kBottom, kTop})
            for (int s = 0; s < 3; ++s) {
                out.push_back({layer, s, fa + 1 + s});
                out.push_back({layer, 3 + s, fb + 1 + s});
            }
        return;
    }
    bool swapped = first[fb] < 0.0f && first[fa] >= 0.0f;
    int bottom = swapped ? fb : fa, top = swapped ? fa : fb;
    for (int s = 0; s < 3; ++s) {
        out.push_back({kBottom, s, bottom + 1 + s});
        out.push_back({kTop, s, top + 1 + s});
    }
}

// Solids, random tables: a coordinate system, the text "GRID", the node
// count, then blocks of a grid (0 for the centre) and six stress or strain
// components; the centre block's components are slots 0-5 of layer 0.
constexpr int kSolidHead = 3;
constexpr int kSolidBlock = 7;
bool Solid(int type) { return OneOf(type, {39, 67, 68}); }

}  // namespace

std::vector<Placement> PlaceElementValues(int element_type, TableFamily family, int values, const float* first_row) {
    std::vector<Placement> out;
    TableFamily kind = family == TableFamily::kForce ? TableFamily::kForce : TableFamily::kStrain;
    if (Solid(element_type) && kind == TableFamily::kStrain && values > kSolidHead &&
        (values - kSolidHead) % kSolidBlock == 0) {
        for (int s = 0; s < 6; ++s) out.push_back({0, s, kSolidHead + 1 + s});
        return out;
    }
    PlaceInOrder(values, out);
    if (OneOf(element_type, {1, 3, 10})) {
        for (const RodLayout& r : kRods)
            if (r.family == kind && r.values == values)
                for (int section = 1; section <= kSections; ++section) {
                    out.push_back({section, 0, r.axial});
                    out.push_back({section, 3, r.torsion});
                }
        return out;
    }
    for (const BeamLayout& b : kBeams)
        if (b.type == element_type && b.family == kind && b.values == values) PlaceBeam(b, first_row, out);
    if (CentreShell(element_type) || CornerShell(element_type)) PlaceShell(element_type, family, values, first_row, out);
    return out;
}

}  // namespace terna::op2
