// Automation enumerations that the record operations take as plain values.
#pragma once

// Where a computed record goes: a new record in the source file under a
// unique name (Append), in place of the source record (Overwrite), or a new
// record in another file (OtherFile).
enum PA_AFU_MATH_OPERATION_output_type : int {
    PA_AFU_MATH_OPERATION_output_type_Append = 0,
    PA_AFU_MATH_OPERATION_output_type_Overwrite = 1,
    PA_AFU_MATH_OPERATION_output_type_OtherFile = 2,
};

// How values between two points are interpolated when a record is resampled:
// linear or logarithmic in the abscissa and the ordinate.
enum PA_AFU_MATH_OPERATION_interpolation_mode : int {
    PA_AFU_MATH_OPERATION_interpolation_mode_LinearLinear = 0,
    PA_AFU_MATH_OPERATION_interpolation_mode_LogLog = 1,
    PA_AFU_MATH_OPERATION_interpolation_mode_LogLinear = 2,
    PA_AFU_MATH_OPERATION_interpolation_mode_LinearLog = 3,
};

// How the spectra of the frames of an FFT averaging are combined.
enum PA_AFU_MATH_OPERATION_ftt_averaging_method : int {
    PA_AFU_MATH_OPERATION_ftt_averaging_method_Linear = 0,
    PA_AFU_MATH_OPERATION_ftt_averaging_method_Exponential = 1,
    PA_AFU_MATH_OPERATION_ftt_averaging_method_PeakHold = 2,
};

// The correction of a time integral: none, or the mean subtracted.
enum PA_AFU_MATH_OPERATION_rigid_correction_type : int {
    PA_AFU_MATH_OPERATION_rigid_correction_type_None = 0,
    PA_AFU_MATH_OPERATION_rigid_correction_type_ZeroMean = 1,
};

// The side of an envelope line: the local maxima or the local minima.
enum PA_AFU_MATH_OPERATION_envelope_type : int {
    PA_AFU_MATH_OPERATION_envelope_type_Upward = 0,
    PA_AFU_MATH_OPERATION_envelope_type_Downward = 1,
};

// The values of a complex record that an envelope follows.
enum PA_AFU_MATH_OPERATION_data_format : int {
    PA_AFU_MATH_OPERATION_data_format_Magnitude = 0,
    PA_AFU_MATH_OPERATION_data_format_Real = 1,
    PA_AFU_MATH_OPERATION_data_format_Imaginary = 2,
};

// The following enumerations reach the math operations as plain int values.

// Values outside the data range of an interpolation: zero, or the curve
// continued.
enum PA_AFU_MATH_OPERATION_outer_interpolation : int {
    PA_AFU_MATH_OPERATION_outer_interpolation_Zero = 0,
    PA_AFU_MATH_OPERATION_outer_interpolation_Curve = 1,
};

// The frequency axis of a shock response spectrum computed from a time history.
enum PA_AFU_MATH_OPERATION_time_to_srs_axis_type : int {
    PA_AFU_MATH_OPERATION_time_to_srs_axis_type_Linear = 1,
    PA_AFU_MATH_OPERATION_time_to_srs_axis_type_Log = 2,
    PA_AFU_MATH_OPERATION_time_to_srs_axis_type_Octave = 3,
    PA_AFU_MATH_OPERATION_time_to_srs_axis_type_OneThirdOctave = 4,
    PA_AFU_MATH_OPERATION_time_to_srs_axis_type_Decade = 5,
};

// The response that a shock response spectrum keeps.
enum PA_AFU_MATH_OPERATION_time_to_srs_response_type : int {
    PA_AFU_MATH_OPERATION_time_to_srs_response_type_PositiveMax = 1,
    PA_AFU_MATH_OPERATION_time_to_srs_response_type_NegativeMax = 2,
    PA_AFU_MATH_OPERATION_time_to_srs_response_type_AbsoluteMax = 3,
};

// The point-by-point operation on two records.
enum PA_AFU_MATH_OPERATION_multi_type : int {
    PA_AFU_MATH_OPERATION_multi_type_Add = 0,
    PA_AFU_MATH_OPERATION_multi_type_Subtract = 1,
    PA_AFU_MATH_OPERATION_multi_type_Multiple = 2,
    PA_AFU_MATH_OPERATION_multi_type_Conjugate = 3,
    PA_AFU_MATH_OPERATION_multi_type_Divide = 4,
};

// The point-by-point operation over many records.
enum PA_AFU_MATH_OPERATION_overall : int {
    PA_AFU_MATH_OPERATION_overall_MinimumValue = 0,
    PA_AFU_MATH_OPERATION_overall_MaximumValue = 1,
    PA_AFU_MATH_OPERATION_overall_MinimumMagnitude = 2,
    PA_AFU_MATH_OPERATION_overall_MaximumMagnitude = 3,
    PA_AFU_MATH_OPERATION_overall_MeanMagnitude = 4,
    PA_AFU_MATH_OPERATION_overall_SumMagnitude = 5,
    PA_AFU_MATH_OPERATION_overall_SumComplex = 6,
};

// The synthesis of a time history from a shock response spectrum.
enum PA_AFU_MATH_OPERATION_srs_to_time_option : int {
    PA_AFU_MATH_OPERATION_srs_to_time_option_DampedSinusoid = 1,
    PA_AFU_MATH_OPERATION_srs_to_time_option_Wavelet = 2,
};

// The frequency spacing of a wavelet synthesis.
enum PA_AFU_MATH_OPERATION_srs_to_time_octave : int {
    PA_AFU_MATH_OPERATION_srs_to_time_octave_OneThird = 1,
    PA_AFU_MATH_OPERATION_srs_to_time_octave_OneSixth = 2,
    PA_AFU_MATH_OPERATION_srs_to_time_octave_OneTwelfth = 3,
};

// The placement strategy of a wavelet synthesis.
enum PA_AFU_MATH_OPERATION_srs_to_time_strategy : int {
    PA_AFU_MATH_OPERATION_srs_to_time_strategy_Random = 1,
    PA_AFU_MATH_OPERATION_srs_to_time_strategy_ReverseSineSweep = 2,
    PA_AFU_MATH_OPERATION_srs_to_time_strategy_Combination = 3,
};

// The interpolation of a record's values (the store's
// TML_AFU_data_Interpolation_t has the same values).
enum PA_AFU_DATA_interpolation_type : int {
    PA_AFU_DATA_interpolation_type_Cubic = 0,
    PA_AFU_DATA_interpolation_type_Akima = 1,
    PA_AFU_DATA_interpolation_type_Akima72 = 2,
    PA_AFU_DATA_interpolation_type_Linear = 3,
};

// The extrapolation of a record's values (the store's
// TML_AFU_data_Extrapolation_t has the same values).
enum PA_AFU_DATA_extrapolation_type : int {
    PA_AFU_DATA_extrapolation_type_Linear = 0,
    PA_AFU_DATA_extrapolation_type_Parabolic = 1,
};

// The measures asked of a punch-file import.
enum PA_AFU_MANAGER_requested_measure_type : int {
    PA_AFU_MANAGER_requested_measure_type_Displacement = 0,
    PA_AFU_MANAGER_requested_measure_type_Velocity = 1,
    PA_AFU_MANAGER_requested_measure_type_Acceleration = 2,
    PA_AFU_MANAGER_requested_measure_type_Pressure = 3,
};
