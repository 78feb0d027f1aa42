// The numbers that the store header and the record parts share, as data:
// record to header, header to record (the store record, the working record,
// the stored user values and measure part of an edit, the listings'
// information) and the round-trip test all go over the one table below.
//
// A record is seen as its parts (function type, id, unit data, ...). A
// direction walks every field whose part the record at hand has; a part left
// out is not touched, which is how the working record (no user and no
// measure part) and the read-back of a store record (which leaves the user
// values and the measure part alone) differ from the full write.
#pragma once
#include <cstddef>
#include <type_traits>
#include <utility>

#include "plova/plova_types.h"
#include "tmlutil/tml_afu_record.h"

namespace tml::header_fields {

// The parts of a record that hold header numbers.
enum class Part : unsigned char {
    FunctionType,  // the record's function type, an int of its own
    Id,
    Unit,
    Abscissa,
    Ordinate,
    Z,
    User,
    Measure,
    Special,
    Options,
    Points,
};
inline constexpr int kPartCount = static_cast<int>(Part::Points) + 1;

// Int: an int (or an int-sized enumeration) on both sides. Real: a double of
// the record, kept as a single-precision float in the header.
enum class Kind : unsigned char { Int, Real };

// One number: where it is in its part, and its word of the header (the
// header's 81 numbered words are 4 bytes each, word n at byte 4n).
struct NumericField {
    Part part;
    Kind kind;
    std::size_t offset;  // bytes into the part
    int word;
};

template <class Record, class Header>
constexpr Kind KindOf() {
    using R = std::remove_reference_t<Record>;
    using H = std::remove_reference_t<Header>;
    if constexpr (std::is_same_v<R, double> && std::is_same_v<H, float>) {
        return Kind::Real;
    } else {
        static_assert(std::is_same_v<H, int>, "an integer header word");
        static_assert(std::is_same_v<R, int> || (std::is_enum_v<R> && sizeof(R) == sizeof(int)),
                      "an int of the record (or an int-sized enumeration)");
        return Kind::Int;
    }
}

}  // namespace tml::header_fields

// A field of a part (its structure type) and its header field.
#define TML_HEADER_NUMBER(part, type, member, header_member)                                                   \
    ::tml::header_fields::NumericField {                                                                        \
        ::tml::header_fields::Part::part,                                                                       \
            ::tml::header_fields::KindOf<decltype(std::declval<type&>().member),                               \
                                         decltype(std::declval<TML_plova_header_s&>().header_member)>(),       \
            offsetof(type, member), static_cast<int>(offsetof(TML_plova_header_s, header_member) / 4)          \
    }

namespace tml::header_fields {

// Every number that the record parts and the header share, in the order of
// the header's words. The data type, the spacing and abscissa words and the
// measure groups are computed from the record rather than copied (the
// mapping writes them apart).
inline constexpr NumericField kNumericFields[] = {
    TML_HEADER_NUMBER(Id, TML_AFU_record_id_s, version, version),
    TML_HEADER_NUMBER(Id, TML_AFU_record_id_s, load_case, load_case),
    TML_HEADER_NUMBER(Id, TML_AFU_record_id_s, coordinate, coordinate),
    TML_HEADER_NUMBER(Measure, TML_AFU_record_measure_s, words[0], measure_word1),
    {Part::FunctionType, Kind::Int, 0, static_cast<int>(offsetof(TML_plova_header_s, function_type) / 4)},
    TML_HEADER_NUMBER(Id, TML_AFU_record_id_s, response_id, response_id),
    TML_HEADER_NUMBER(Id, TML_AFU_record_id_s, reference_id, reference_id),
    TML_HEADER_NUMBER(Measure, TML_AFU_record_measure_s, words[1], measure_word2),
    TML_HEADER_NUMBER(Measure, TML_AFU_record_measure_s, words[2], measure_word3),
    TML_HEADER_NUMBER(Measure, TML_AFU_record_measure_s, words[3], measure_word4),
    TML_HEADER_NUMBER(Measure, TML_AFU_record_measure_s, words[4], measure_word5),
    TML_HEADER_NUMBER(Measure, TML_AFU_record_measure_s, words[5], measure_word6),
    TML_HEADER_NUMBER(Points, TML_AFU_record_data_point_s, count, point_count),
    TML_HEADER_NUMBER(Measure, TML_AFU_record_measure_s, word8, measure_word8),
    TML_HEADER_NUMBER(Measure, TML_AFU_record_measure_s, words[6], measure_word7),
    TML_HEADER_NUMBER(Unit, TML_AFU_unit_type_s, abscissa_unit, abscissa_unit),
    TML_HEADER_NUMBER(Unit, TML_AFU_unit_type_s, ordinate_unit, ordinate_unit),
    TML_HEADER_NUMBER(Unit, TML_AFU_unit_type_s, denominator_unit, denominator_unit),
    TML_HEADER_NUMBER(Z, TML_AFU_record_z_s, unit, z_unit),
    TML_HEADER_NUMBER(Special, TML_AFU_record_special_s, number_of_points, special_words[0]),
    TML_HEADER_NUMBER(Special, TML_AFU_record_special_s, order, special_words[1]),
    TML_HEADER_NUMBER(Special, TML_AFU_record_special_s, relative_order, special_words[2]),
    TML_HEADER_NUMBER(Special, TML_AFU_record_special_s, flags, special_words[3]),
    TML_HEADER_NUMBER(Special, TML_AFU_record_special_s, source_point_count, special_words[4]),
    TML_HEADER_NUMBER(Options, TML_AFU_record_data_options_t, interpolation, interpolation),
    TML_HEADER_NUMBER(Options, TML_AFU_record_data_options_t, extrapolation, extrapolation),
    TML_HEADER_NUMBER(Abscissa, TML_AFU_record_abs_s, real_offset, abscissa_offset),
    TML_HEADER_NUMBER(Z, TML_AFU_record_z_s, general_value, z_general),
    TML_HEADER_NUMBER(Z, TML_AFU_record_z_s, rpm_value, z_rpm),
    TML_HEADER_NUMBER(Z, TML_AFU_record_z_s, time_value, z_time),
    TML_HEADER_NUMBER(Z, TML_AFU_record_z_s, order_value, z_order),
    TML_HEADER_NUMBER(Ordinate, TML_AFU_record_ord_s, real_offset, ordinate_real_offset),
    TML_HEADER_NUMBER(Ordinate, TML_AFU_record_ord_s, imaginary_offset, ordinate_imaginary_offset),
    TML_HEADER_NUMBER(Ordinate, TML_AFU_record_ord_s, real_scale, ordinate_real_scale),
    TML_HEADER_NUMBER(Ordinate, TML_AFU_record_ord_s, imaginary_scale, ordinate_imaginary_scale),
    TML_HEADER_NUMBER(Ordinate, TML_AFU_record_ord_s, damping, damping),
    TML_HEADER_NUMBER(Measure, TML_AFU_record_measure_s, real1, measure_real1),
    TML_HEADER_NUMBER(User, TML_AFU_record_user_s, values[0], user_values[0]),
    TML_HEADER_NUMBER(User, TML_AFU_record_user_s, values[1], user_values[1]),
    TML_HEADER_NUMBER(User, TML_AFU_record_user_s, values[2], user_values[2]),
    TML_HEADER_NUMBER(User, TML_AFU_record_user_s, values[3], user_values[3]),
    TML_HEADER_NUMBER(Measure, TML_AFU_record_measure_s, real3, measure_real3),
    TML_HEADER_NUMBER(Measure, TML_AFU_record_measure_s, real2, measure_real2),
    TML_HEADER_NUMBER(Special, TML_AFU_record_special_s, cutoff_frequency, special_reals[0]),
    TML_HEADER_NUMBER(Special, TML_AFU_record_special_s, slope, special_reals[1]),
    TML_HEADER_NUMBER(Special, TML_AFU_record_special_s, rms_error, special_reals[2]),
    TML_HEADER_NUMBER(Special, TML_AFU_record_special_s, real4, special_reals[3]),
    TML_HEADER_NUMBER(Special, TML_AFU_record_special_s, real5, special_reals[4]),
    TML_HEADER_NUMBER(Abscissa, TML_AFU_record_abs_s, real_scale, abscissa_scale),
};

#undef TML_HEADER_NUMBER

// The parts of one record-like object, each null when the object has no
// such part (or the direction at hand leaves it alone). Byte is unsigned
// char for a target and const unsigned char for a source.
template <class Byte>
struct RecordParts {
    Byte* part[kPartCount] = {};

    template <class T>
    RecordParts& with(Part p, T* of) {
        part[static_cast<int>(p)] = reinterpret_cast<Byte*>(of);
        return *this;
    }
    Byte* at(const NumericField& f) const {
        Byte* base = part[static_cast<int>(f.part)];
        return base ? base + f.offset : nullptr;
    }
};
using SourceParts = RecordParts<const unsigned char>;
using TargetParts = RecordParts<unsigned char>;

// The parts of a store record and of a working record that both hold.
template <class Parts, class Record>
Parts& CommonParts(Parts& parts, Record& r) {
    return parts.with(Part::Id, &r.id)
        .with(Part::Unit, &r.unit)
        .with(Part::Abscissa, &r.abscissa)
        .with(Part::Ordinate, &r.ordinate)
        .with(Part::Z, &r.z)
        .with(Part::Special, &r.special)
        .with(Part::Options, &r.options)
        .with(Part::Points, &r.data_points);
}

// Every part of a store record.
template <class Parts, class Record>
Parts AllParts(Record& r) {
    Parts parts;
    CommonParts(parts, r).with(Part::FunctionType, &r.header.function_type);
    return parts.with(Part::User, &r.user).with(Part::Measure, &r.measure);
}
inline SourceParts PartsOf(const TML_AFU_record_data_s& r) { return AllParts<SourceParts>(r); }
inline TargetParts PartsOf(TML_AFU_record_data_s& r) { return AllParts<TargetParts>(r); }

// What a header gives back to a store record: all but the user values and
// the measure part.
inline TargetParts ReadBackParts(TML_AFU_record_data_s& r) {
    TargetParts parts;
    return CommonParts(parts, r).with(Part::FunctionType, &r.header.function_type);
}

// The parts of a working record (it has no user and no measure part).
inline TargetParts PartsOf(TML_AFU_table_func_s& w) {
    TargetParts parts;
    return CommonParts(parts, w).with(Part::FunctionType, &w.function_type);
}

// Record to header and header to record over the table: ints copied,
// doubles narrowed to float and floats widened back.
void NumbersToHeader(const SourceParts& record, TML_plova_header_s& header);
void NumbersFromHeader(const TML_plova_header_s& header, const TargetParts& record);

}  // namespace tml::header_fields
