// Unit descriptions of record axes, and the conversion factors between
// units, asked of the data manager and composed for squared units and
// quotients of units.
#pragma once
#include "craka/ilibcraka.h"  // TML_UNIT_factor_s
#include "tmlutil/tml_export.h"

extern "C" {

// The numerator of an axis unit.
struct TML_UNIT_numerator_s {
    int measure;              // KZOpen.CAE.XyFunctionMeasure
    int unit;                 // KZOpen.CAE.XyFunctionUnit
    unsigned char own[16];    // the filler's own bytes, copied and compared only
    int descriptor[4];        // unit descriptor handed to the data manager
    bool squared;
    bool second_flag;         // the filler's own flag, compared only
    bool has_denominator;
};

// The denominator of an axis unit.
struct TML_UNIT_denominator_s {
    int measure;
    int unit;
    unsigned char own[16];
    int descriptor[4];
    bool squared;
};

// The description of one axis unit for matching and conversion.
struct TML_UNIT_info_s {
    TML_UNIT_numerator_s numerator;
    TML_UNIT_denominator_s denominator;
    char* measure_text;  // owned (SM_free)
    char* unit_text;     // owned (SM_free)
};

// Zeroes everything (null does nothing).
TMLUTIL_API void TML_UNIT_InitData(TML_UNIT_info_s* info);
// Frees the two texts and sets them null (null does nothing).
TMLUTIL_API void TML_UNIT_FreeData(TML_UNIT_info_s* info);
// Whether two axis units are the same unit.
TMLUTIL_API bool TML_UNIT_IsMatched(const TML_UNIT_info_s* a, const TML_UNIT_info_s* b);
// Factor between two unit ids (identity when the data manager is absent).
TMLUTIL_API TML_UNIT_factor_s TML_UNIT_ask_factor_by_id(int source_unit, int target_unit);
// Factor between two unit descriptors (identity when the data manager is absent).
TMLUTIL_API TML_UNIT_factor_s TML_UNIT_ask_factor_by_descriptor(const int* source_descriptor,
                                                                const int* target_descriptor);
// a divided by b: scale a.scale / b.scale (a.scale when |b.scale| <= 1e-10), offset a.offset.
TMLUTIL_API TML_UNIT_factor_s TML_UNIT_divide_factor(TML_UNIT_factor_s a, TML_UNIT_factor_s b);
// Factor from the source unit to the target unit, numerator and denominator
// composed; (1, 0) when they are not convertible.
TMLUTIL_API TML_UNIT_factor_s TML_UNIT_ask_conversion_factor(const TML_UNIT_info_s* source,
                                                             const TML_UNIT_info_s* target);
}
