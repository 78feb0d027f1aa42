// Machine services: the class of a floating-point value.
#pragma once

extern "C" {

// The classes of MACH_classify_double.
enum MACH_double_class_e {
    MACH_DOUBLE_ZERO = 0,               // +0 or -0
    MACH_DOUBLE_NAN = 1,                // not a number (quiet or signalling)
    MACH_DOUBLE_NORMAL = 2,             // finite, non-zero, normal
    MACH_DOUBLE_POSITIVE_INFINITY = 3,
    MACH_DOUBLE_NEGATIVE_INFINITY = 4,
    MACH_DOUBLE_SUBNORMAL = 5,          // finite, non-zero, below the normal range
};

// The class of `value` (MACH_double_class_e).
int MACH_classify_double(double value);
}
