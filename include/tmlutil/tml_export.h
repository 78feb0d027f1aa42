// Marks the functions and classes that libtmlutil exports; everything else is
// hidden. TMLUTIL_PRINTF_FORMAT(f, a) marks a function whose argument f is a
// printf format and whose arguments from a on are its values, so that the
// compiler checks the calls.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define TMLUTIL_API __attribute__((visibility("default")))
#define TMLUTIL_PRINTF_FORMAT(format_index, first_value) __attribute__((format(printf, format_index, first_value)))
#else
#define TMLUTIL_API
#define TMLUTIL_PRINTF_FORMAT(format_index, first_value)
#endif
