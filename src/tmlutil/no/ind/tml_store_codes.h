// The codes of the store header that the library reads and writes: the
// ordinate data types (header word 11), the data formats of stored values
// they stand for, the spacing words, the measure groups' variants and the
// measure codes and function types that the library names. Unit codes are
// the record's own (craka/xy_function_enums.h); the ones named here come
// from there.
#pragma once
#include "craka/xy_function_enums.h"

namespace tml::store_codes {

// Ordinate data types: single and double precision of each value form.
constexpr int kRealSingle = 2;
constexpr int kRealDouble = 4;
constexpr int kComplexSingle = 5;
constexpr int kComplexDouble = 6;
constexpr int kMagnitudePhaseSingle = 7;
constexpr int kMagnitudePhaseDouble = 8;

// Data formats of stored values: real, real and imaginary pairs, magnitude
// and phase pairs.
constexpr int kFormatReal = 0;
constexpr int kFormatComplex = 1;
constexpr int kFormatMagnitudePhase = 2;

// Spacing words (header word 16): the record's spacing convention reversed.
constexpr int kSpacingUneven = 0;
constexpr int kSpacingEven = 1;

// The record's own spacing (TML_AFU_record_abs_s::spacing).
constexpr int kRecordSpacingEven = 0;
constexpr int kRecordSpacingUneven = 1;

// Variants of a measure group.
constexpr int kVariantTranslational = 0;
constexpr int kVariantRotational = 1;
constexpr int kVariantTranslationalSquared = 2;
constexpr int kVariantRotationalSquared = 3;

// The squared variant of a plain one and back; other variants stay.
constexpr int SquaredVariant(int variant) {
    return variant == kVariantTranslational ? kVariantTranslationalSquared
           : variant == kVariantRotational  ? kVariantRotationalSquared
                                            : variant;
}
constexpr int UnsquaredVariant(int variant) {
    return variant == kVariantTranslationalSquared ? kVariantTranslational
           : variant == kVariantRotationalSquared  ? kVariantRotational
                                                   : variant;
}

// Measure codes of the measure groups (a group's data type) that the
// library reads or writes by name.
constexpr int kMeasureNone = 0;
constexpr int kMeasureGeneral = 1;
constexpr int kMeasureStress = 2;
constexpr int kMeasureStrain = 3;
constexpr int kMeasureDisplacement = 8;
constexpr int kMeasureReactionForce = 9;
constexpr int kMeasureVelocity = 11;
constexpr int kMeasureAcceleration = 12;
constexpr int kMeasureExcitationForce = 13;
constexpr int kMeasureTime = 17;
constexpr int kMeasureFrequency = 18;
constexpr int kMeasureOrder = 20;
constexpr int kMeasureGravity = 28;
constexpr int kMeasureMoment = 26;
constexpr int kMeasureElementForce = 29;
constexpr int kMeasureElementMoment = 30;
constexpr int kMeasureUnitlessScalar = 32;

// Unit codes (the record's, as the header keeps them) that the library
// reads or writes by name.
constexpr int kUnitSecond = PA_xy_function_unit_TimeSec;
constexpr int kUnitMinute = PA_xy_function_unit_TimeMin;
constexpr int kUnitHour = PA_xy_function_unit_TimeHour;
constexpr int kUnitHertz = PA_xy_function_unit_FrequencyHz;
constexpr int kUnitMetresPerSecond2 = PA_xy_function_unit_AccelerationM;
constexpr int kUnitAccelerationG = PA_xy_function_unit_AccelerationGs;
constexpr int kUnitGravityG = PA_xy_function_unit_GravitationalAccelerationGs;
constexpr int kUnitOrder = PA_xy_function_unit_OrderOrder;
constexpr int kUnitUnitless = PA_xy_function_unit_UnitlessScalarNone;

// Function types.
constexpr int kFunctionGeneral = 0;
constexpr int kFunctionTime = 1;  // time history
constexpr int kFunctionCrossSpectrum = 3;
constexpr int kFunctionFrequencyResponse = 4;
constexpr int kFunctionPsd = 9;
constexpr int kFunctionEnergySpectralDensity = 10;
constexpr int kFunctionSpectrum = 12;
constexpr int kFunctionShockResponseSpectrum = 24;
constexpr int kFunctionFittedPsd = 37;

// Bits of the flags word (special word 4) of a fitted PSD.
constexpr int kFitFlagHighpass = 2;
constexpr int kFitFlagSidelobes = 4;
constexpr int kFitFlagSourceEven = 128;  // the original PSD was evenly spaced

// Spectral densities hold squared ordinates.
constexpr bool HoldsSquaredOrdinates(int function_type) {
    return function_type == kFunctionCrossSpectrum || function_type == kFunctionPsd ||
           function_type == kFunctionFittedPsd;
}

// The data format of the values that a data type describes: both precisions
// of the pair forms are pairs; every other type is real.
constexpr int DataFormatOfDataType(int data_type) {
    if (data_type == kComplexSingle || data_type == kComplexDouble) return kFormatComplex;
    if (data_type == kMagnitudePhaseSingle || data_type == kMagnitudePhaseDouble) return kFormatMagnitudePhase;
    return kFormatReal;
}

// The data type (single precision) that the library writes for a format.
constexpr int DataTypeOfDataFormat(int data_format) {
    return data_format == kFormatComplex          ? kComplexSingle
           : data_format == kFormatMagnitudePhase ? kMagnitudePhaseSingle
                                                  : kRealSingle;
}

// Whether a data type describes values of the data format.
constexpr bool DataTypeAgreesWithFormat(int data_format, int data_type) {
    switch (data_format) {
        case kFormatReal: return data_type == kRealSingle || data_type == kRealDouble;
        case kFormatComplex: return data_type == kComplexSingle || data_type == kComplexDouble;
        case kFormatMagnitudePhase: return data_type == kMagnitudePhaseSingle || data_type == kMagnitudePhaseDouble;
        default: return false;
    }
}

}  // namespace tml::store_codes
