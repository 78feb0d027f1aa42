// Fuzzes the solver-results converter: the reading of a CalculiX result file
// and its conversion into a universal file, which is removed again.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_input_file.h"
#include "kestra/kolres.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = tml_fuzz::InputPath(".frd");
    if (!tml_fuzz::WriteInput(path, data, size)) return 0;
    Velk::Kolbar::KolresAPI api;
    int nodes = 0, blocks = 0;
    if (!api.Init(path.c_str(), "infer", 2, 0, &nodes, &blocks)) return 0;
    if (nodes < 0 || blocks < 0 || static_cast<std::uint64_t>(nodes) > size) std::abort();
    if (api.RequestKol2Unv("UNV58KZ")) {
        Velk::UString converted;
        if (!api.GetKolEnv("UNV58KZ", converted) || !std::filesystem::exists(converted.str())) std::abort();
        api.RequestKol2Unv("UNV58KZ_DELETE");
        if (std::filesystem::exists(converted.str())) std::abort();
    }
    return 0;
}
