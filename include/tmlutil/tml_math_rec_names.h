// The result-name registry of the math operations: per AFU file, the names
// of the result records written without the load flag (and any names a host
// registers), against which new result names are made unique.
//
// File names and record names compare byte for byte (case-sensitive). A
// name may be registered twice. Strings handed out are new allocations of
// the system allocator (SM_free).
#pragma once
#include <vector>

#include "kestra/memory.h"
#include "tmlutil/tml_export.h"

namespace Velk::CaeUtils::Tml {

// The registry's operations; it is process-wide, without a lock.
class TMLUTIL_API MathOperRecNameUtils {
public:
    using NameVector = std::vector<char*, Velk::Memory::SMAlloc<char*>>;

    // Appends a copy of `name` to the file's entry, creating the entry when
    // the file has none. A null file or name does nothing.
    static void AddRecordName(const char* file, const char* name);
    // Appends copies of the `count` names (null names skipped) to every entry
    // of the file, or to a new entry when there is none (created also when
    // count is below 1). A null file or array does nothing.
    static void AddRecordNames(const char* file, int count, const char** names);
    // A result name for `name` in `file`: the name without blanks ("record"
    // when nothing is left), cut to the store's 80 characters; when that name
    // is registered for the file, its stem (the name without trailing digits)
    // followed by one more than the highest number that follows the stem in
    // the file's registered names (acc, acc1, acc7 registered: acc8), the
    // stem cut so that stem and number fit 80 characters. Null when the file
    // is null.
    static char* GetValidRecordName(const char* file, const char* name);
    // True when one of the strings equals `name`. The vector's storage is
    // released on return; its strings stay with the caller.
    static bool IsInFileVector(const char* name, NameVector names);
    // Frees every entry and empties the registry.
    static void ReleaseAfuRecordNames();
};

}  // namespace Velk::CaeUtils::Tml
