// The legacy store: a function given in the older format's 128 integer and
// 128 real header words written as a record, a store header filled from
// those words, and the words of a stored record.
#pragma once
#include "plova/plova_types.h"
#include "tmlutil/tml_export.h"
#include "tmlutil/tml_pa_enums.h"

extern "C" {

// Writes a function given in the older format's 128 integer and 128 real
// header words (plova/plova_legacy.h) and its values: integer word 13 is the
// point count n, word 12 the spacing form, word 11 the kind (above 4:
// complex values). Spacing form 1: `data` holds n values (n interleaved pairs
// when complex) of an even abscissa; form 0: n groups (x, value) or (x, real,
// imaginary). Another spacing form gives 3803519 and writes nothing.
// Output type Overwrite replaces record `index` under `name`; any other
// output type appends a record under a valid name made from `name` that is
// not yet in the file. A missing file is created; an existing one that may
// not be written gives 3803531. On success the file is reloaded.
TMLUTIL_API int TML_afu_store(int* integer_words, int* real_words, const float* data, const char* file,
                              const char* name, int index, PA_AFU_MATH_OPERATION_output_type output_type);
// Fills a header from the older format's words: the header's older words
// (all but word 1 of each kind, which stay as the header had them), its
// numbered words, its text slots and its direction texts. A field that
// cannot be read leaves the rest of the header as it was. Always 0.
TMLUTIL_API int TML_afu_transfer(int* integer_words, int* real_words, TML_plova_header_s* header);

// Older-format header words of a record: 128 integer and 128 real words.
TMLUTIL_API void TML_tgrrdhd(int* index, int* integer_words, int* real_words, int* fourth, int* status,
                             const char* afu_file);

}  // extern "C"
