#include "kestra/mach.h"

#include <cmath>

extern "C" int MACH_classify_double(double value) {
    switch (std::fpclassify(value)) {
        case FP_ZERO: return MACH_DOUBLE_ZERO;
        case FP_NAN: return MACH_DOUBLE_NAN;
        case FP_INFINITE: return value > 0 ? MACH_DOUBLE_POSITIVE_INFINITY : MACH_DOUBLE_NEGATIVE_INFINITY;
        case FP_SUBNORMAL: return MACH_DOUBLE_SUBNORMAL;
        default: return MACH_DOUBLE_NORMAL;
    }
}
