// The texts that the store header and the record parts share, as data: the
// header-to-record and record-to-header mappings go over these tables, and
// the round-trip test over the same ones.
#pragma once
#include <cstddef>

#include "plova/plova_types.h"

namespace tml::header_texts {

// The texts that the header and the record parts share: the header's slot,
// the part's field and the characters the slot keeps. Both directions of
// the mapping go over these tables (the record name, the creation and
// modification texts differ by direction and are mapped apart).
template <class Part, std::size_t N>
struct SharedText {
    int slot;
    char (Part::*field)[N];
    int chars;
};

inline constexpr SharedText<TML_AFU_record_id_s, TML_AFU_ID_LINE_SIZE> kIdTexts[] = {
    {TML_PLOVA_SLOT_ID_LINE1, &TML_AFU_record_id_s::id_line1, 80},
    {TML_PLOVA_SLOT_ID_LINE2, &TML_AFU_record_id_s::id_line2, 80},
    {TML_PLOVA_SLOT_ID_LINE3, &TML_AFU_record_id_s::id_line3, 80},
    {TML_PLOVA_SLOT_ID_LINE4, &TML_AFU_record_id_s::id_line4, 80},
};
inline constexpr SharedText<TML_AFU_record_id_s, TML_AFU_OWNER_SIZE> kOwnerTexts[] = {
    {TML_PLOVA_SLOT_OWNER, &TML_AFU_record_id_s::owner, 16},
};
inline constexpr SharedText<TML_AFU_record_id_s, TML_AFU_DIRECTION_SIZE> kDirectionTexts[] = {
    {TML_PLOVA_SLOT_RESPONSE_DIRECTION, &TML_AFU_record_id_s::response, 4},
    {TML_PLOVA_SLOT_REFERENCE_DIRECTION, &TML_AFU_record_id_s::reference, 4},
};
inline constexpr SharedText<TML_AFU_record_abs_s, TML_AFU_LABEL_SIZE> kAbscissaTexts[] = {
    {TML_PLOVA_SLOT_ABSCISSA_AXIS_LABEL, &TML_AFU_record_abs_s::axis_label, 20},
    {TML_PLOVA_SLOT_ABSCISSA_UNIT_LABEL, &TML_AFU_record_abs_s::unit_label, 20},
};
inline constexpr SharedText<TML_AFU_record_ord_s, TML_AFU_LABEL_SIZE> kOrdinateTexts[] = {
    {TML_PLOVA_SLOT_ORDINATE_AXIS_LABEL, &TML_AFU_record_ord_s::axis_label, 20},
    {TML_PLOVA_SLOT_ORDINATE_UNIT_LABEL, &TML_AFU_record_ord_s::unit_label, 20},
};

}  // namespace tml::header_texts
