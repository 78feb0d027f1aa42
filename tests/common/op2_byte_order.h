// Rewrites a little-endian OP2 file in big-endian order: every word but the
// texts (table names, the tape header's texts, the titles of the
// identification records).
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace testsupport {

inline std::vector<std::uint8_t> SwappedOp2(const std::vector<std::uint8_t>& in) {
    std::vector<std::uint8_t> out(in);
    auto swap = [&](std::size_t at) { std::reverse(out.begin() + at, out.begin() + at + 4); };
    std::size_t pos = 0;
    while (pos + 4 <= in.size()) {
        std::uint32_t n;
        std::memcpy(&n, in.data() + pos, 4);
        bool text = n == 8 || n == 28;
        for (std::size_t w = 0; w < n / 4; ++w)
            if (!text && !(n == 146 * 4 && w >= 50)) swap(pos + 4 + 4 * w);
        swap(pos);
        swap(pos + 4 + n);
        pos += 8 + n;
    }
    return out;
}

}  // namespace testsupport
