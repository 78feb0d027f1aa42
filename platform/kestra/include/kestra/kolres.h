// The solver-results converter of the system services: reads the results of
// a finite-element solver (CalculiX result files, .frd, in their text form)
// and converts them into a universal file of dataset-58 records, one per
// node and component of each displacement, velocity, acceleration and force
// result over the step's times or frequencies.
//
// The calls, in order: Init on the result file; RequestKol2Unv("UNV58KZ")
// converts; GetKolEnv("UNV58KZ", path) gives the converted file's path (in a
// private temporary directory); RequestKol2Unv("UNV58KZ_DELETE") removes it.
// The object removes what it made when it ends. No call throws.
#pragma once
#include <memory>
#include <string>

#include "kestra/ustring.h"

namespace Velk::Kolbar {

class KolresAPI {
public:
    KolresAPI();
    ~KolresAPI();
    KolresAPI(const KolresAPI&) = delete;
    KolresAPI& operator=(const KolresAPI&) = delete;

    // Reads and checks the result file; false for a file that cannot be read
    // or is not a sound result file of the text form (Message() says why).
    // `kind` and `mode` say how to read it ("infer", 2: by its contents);
    // the two outputs (when given) get the numbers of nodes and of result
    // blocks.
    bool Init(const char* result_file, const char* kind, int mode, int flags, int* node_count, int* block_count);
    // "UNV58KZ": writes the universal file (false when there is nothing to
    // convert or it cannot be written); "UNV58KZ_DELETE": removes it (true).
    bool RequestKol2Unv(const char* request);
    // "UNV58KZ": the converted file's path (false, and empty, before a
    // conversion).
    bool GetKolEnv(const char* key, Velk::UString& value) const;
    const std::string& Message() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace Velk::Kolbar
