// Reader of CalculiX result files (.frd) in their text form: the nodes and
// the nodal result blocks. Everything is checked against the file: counts
// against the lines present, every field against its columns.
#pragma once
#include <string>
#include <vector>

namespace kolres {

// One nodal result block ("  100C" ... " -3").
struct FrdBlock {
    std::string name;                     // DISP, DISPI, VELO, ...
    int step = 0;                         // the step of the last parameter line "1PSTEP"
    bool mode = false;                    // a mode shape of a frequency step (parameter "1PMODE")
    double value = 0.0;                   // time or frequency
    std::vector<std::string> components;  // the value columns (without "ALL")
    std::vector<int> nodes;
    std::vector<double> values;           // nodes x components, node by node
};

struct FrdModel {
    std::vector<int> nodes;  // the geometry's node numbers, in file order
    std::vector<FrdBlock> blocks;
};

// Reads a file; false with a message ("line n: ...") for anything that is
// not sound: a truncated block, a count that disagrees with its lines, a
// result block before the nodes, a field that is not a number, a node that
// is not in the geometry.
bool ReadFrd(const std::string& path, FrdModel* model, std::string* message);

}  // namespace kolres
