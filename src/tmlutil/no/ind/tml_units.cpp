// Unit matching and conversion factors.
#include "tmlutil/tml_units.h"

#include <cmath>
#include <cstring>

#include "kestra/memory.h"
#include "tml_host_interfaces.h"
#include "tml_units_internal.h"

namespace {

constexpr TML_UNIT_factor_s kIdentity = {1.0f, 0.0f};

bool same_descriptor(const int* a, const int* b) { return std::memcmp(a, b, 4 * sizeof(int)) == 0; }

bool same_numerator_kind(const TML_UNIT_numerator_s& a, const TML_UNIT_numerator_s& b) {
    if (a.measure != b.measure || a.squared != b.squared || a.second_flag != b.second_flag ||
        a.has_denominator != b.has_denominator)
        return false;
    return a.measure != 0 || same_descriptor(a.descriptor, b.descriptor);
}

TML_UNIT_factor_s squared_scale(TML_UNIT_factor_s f, bool squared) {
    if (squared) f.scale = f.scale * f.scale;
    return f;
}

}  // namespace

extern "C" {

void TML_UNIT_InitData(TML_UNIT_info_s* info) {
    if (!info) return;
    std::memset(info, 0, sizeof *info);
}

void TML_UNIT_FreeData(TML_UNIT_info_s* info) {
    if (!info) return;
    SM_free(info->measure_text);
    SM_free(info->unit_text);
    info->measure_text = nullptr;
    info->unit_text = nullptr;
}

bool TML_UNIT_IsMatched(const TML_UNIT_info_s* a, const TML_UNIT_info_s* b) {
    if (!a || !b) return false;
    if (!same_numerator_kind(a->numerator, b->numerator)) return false;
    if (a->denominator.measure < 1) return true;
    if (a->denominator.measure == b->denominator.measure) return a->denominator.squared == b->denominator.squared;
    return false;
}

bool TML_UNIT_is_convertible(const TML_UNIT_info_s* source, const TML_UNIT_info_s* target) {
    if (!source || !target) return false;
    if (!same_numerator_kind(source->numerator, target->numerator)) return false;
    if (!target->numerator.has_denominator) return true;
    const TML_UNIT_denominator_s& s = source->denominator;
    const TML_UNIT_denominator_s& t = target->denominator;
    if (s.measure != t.measure || s.squared != t.squared) return false;
    return s.measure != 0 || same_descriptor(s.descriptor, t.descriptor);
}

TML_UNIT_factor_s TML_UNIT_ask_factor_by_id(int source_unit, int target_unit) {
    Velk::TmlUtil::ILibCraka* dm = tml::AskDataManager();
    return dm ? dm->AskUnitFactorById(source_unit, target_unit) : kIdentity;
}

TML_UNIT_factor_s TML_UNIT_ask_factor_by_descriptor(const int* source_descriptor, const int* target_descriptor) {
    Velk::TmlUtil::ILibCraka* dm = tml::AskDataManager();
    if (!dm || !source_descriptor || !target_descriptor) return kIdentity;
    return dm->AskUnitFactorByDescriptor(source_descriptor, target_descriptor);
}

TML_UNIT_factor_s TML_UNIT_divide_factor(TML_UNIT_factor_s a, TML_UNIT_factor_s b) {
    TML_UNIT_factor_s r = a;
    if (std::fabs(static_cast<double>(b.scale)) > 1e-10) r.scale = a.scale / b.scale;
    return r;
}

TML_UNIT_factor_s TML_UNIT_ask_conversion_factor(const TML_UNIT_info_s* source, const TML_UNIT_info_s* target) {
    if (!TML_UNIT_is_convertible(source, target)) return kIdentity;
    const TML_UNIT_numerator_s& sn = source->numerator;
    const TML_UNIT_numerator_s& tn = target->numerator;
    TML_UNIT_factor_s factor = tn.measure != 0 && tn.unit != 0
                                   ? TML_UNIT_ask_factor_by_id(sn.unit, tn.unit)
                                   : TML_UNIT_ask_factor_by_descriptor(sn.descriptor, tn.descriptor);
    factor = squared_scale(factor, tn.squared);
    if (tn.has_denominator) {
        const TML_UNIT_denominator_s& sd = source->denominator;
        const TML_UNIT_denominator_s& td = target->denominator;
        TML_UNIT_factor_s denominator = td.measure != 0 && td.unit != 0
                                            ? TML_UNIT_ask_factor_by_id(sd.unit, td.unit)
                                            : TML_UNIT_ask_factor_by_descriptor(sd.descriptor, td.descriptor);
        factor = TML_UNIT_divide_factor(factor, squared_scale(denominator, td.squared));
    }
    return factor;
}

}  // extern "C"
