// Record names: the store's character rule, its check, and the output file
// and record name of a math result.
//
// Record names follow the store's rules (plova/plova.h): 1 to 80 characters,
// each an ASCII letter or digit or one of + _ - ( ) [ ] , . : and no blanks.
// TML_AFU_format_record_name turns any text into one that keeps these
// characters (it does not cut the length).
#pragma once
#include <utility>

#include "kestra/memory.h"
#include "kestra/ustring.h"
#include "tmlutil/tml_export.h"
#include "tmlutil/tml_pa_enums.h"

// Replaces every character that a record name may not hold by "_"; true when
// the name changed (false for null).
TMLUTIL_API bool TML_AFU_format_record_name(Velk::UString* name);
// 0 when the name is valid (the store's rule), else the store's code.
TMLUTIL_API int TML_AFU_record_name_is_valid(const Velk::UString& name);
// The same for a text; 3803501 for null.
TMLUTIL_API int TML_AFU_record_name_is_valid(const char* name);

// The output file and the record name of a math result: for OtherFile the
// output file and the result name (or, without one, the source record's
// name); otherwise the source file and the source record's name (null when
// the store cannot give it).
TMLUTIL_API std::pair<Velk::Memory::ScopedSMArray<char>, Velk::Memory::ScopedSMArray<char>>
TML_AFU_get_result_file_record_names(const char* source_file, int index, const char* result_name,
                                     const char* output_file, PA_AFU_MATH_OPERATION_output_type output_type);
