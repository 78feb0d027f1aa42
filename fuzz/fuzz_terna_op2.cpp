// Fuzzes the results kit's OP2 reader: any bytes give a model or a refusal,
// and what a model holds is consistent with its own sizes.
#include <cstdint>
#include <cstdlib>

#include "terna/op2_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    terna::Model model;
    if (!terna::ReadOp2Bytes(data, size, model)) {
        if (!model.datasets.empty()) std::abort();
        return 0;
    }
    for (const terna::Dataset& d : model.datasets) {
        for (const auto& layer : d.layers)
            if (layer.second.size() != d.steps.size() * d.entities.size() * static_cast<std::size_t>(d.width))
                std::abort();
        for (const auto& held : d.held)
            if (!d.layers.count(held.first) || held.second.size() != d.entities.size()) std::abort();
        for (int e : d.entities)
            if (e < 1 || static_cast<std::size_t>(e) > (d.parent == terna::kEntityNode ? model.nodes.size()
                                                                                         : model.elements.size()))
                std::abort();
        // Nothing can be larger than the file it came from.
        if (d.steps.size() * 4 > size || d.ints.size() * 4 > size) std::abort();
    }
    return 0;
}
