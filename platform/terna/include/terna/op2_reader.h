// The OP2 reader of the results kit: fills a model from an OP2 result file
// of either byte order. Results in SORT2 order become datasets; SORT1 tables
// and tables the reader does not know are skipped. Every record length,
// count and size is checked against the file before it is used.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "terna/terna_model.h"

namespace terna {

// False when the file cannot be opened or is not a whole OP2 file; the
// model is then left empty.
bool ReadOp2File(const std::string& path, Model& model);
bool ReadOp2Bytes(const std::uint8_t* data, std::size_t size, Model& model);

}  // namespace terna
