#include "ospra/tolerance.h"

namespace Velk::Math {

float GetULPTolerance(float value) { return InlineULPTolerance(value); }
double GetULPTolerance(double value) { return InlineULPTolerance(value); }
float GetULPTolerance(float a, float b) { return InlineULPTolerance(a, b); }
double GetULPTolerance(double a, double b) { return InlineULPTolerance(a, b); }

}  // namespace Velk::Math
