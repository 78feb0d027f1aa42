// Where the values of an element row of an OP2 result table go among the
// kit's layers (0 no position, -1 BOTTOM, -2 TOP, 1 to 4 SECTION n) and the
// 8 element-specific slots of a point.
#pragma once
#include <vector>

namespace terna::op2 {

enum class TableFamily { kForce, kStress, kStrain };

// Slot `slot` of layer `layer` takes the row's value `word` (counted from
// the first value after the abscissa).
struct Placement {
    int layer;
    int slot;
    int word;
};

// The placements of one element's rows, decided from the real values of its
// first row (fibre distances, the stations a beam table fills). `values` is
// the number of (real) values of a row. A layout not known here places the
// row's first eight values in layer 0 only, in the file's order.
std::vector<Placement> PlaceElementValues(int element_type, TableFamily family, int values, const float* first_row);

}  // namespace terna::op2
