/*
 * Both overloads store each row's sum while later rows still have to read the inputs, so the
 * output must not overlap the matrix or the vector.
 */
#include "tml_complex_value.h"

#include <cstddef>

void MultiplyComplexMatrixRealVector(const ComplexValue<double>* a, int rows, int cols, const double* x,
                                     ComplexValue<double>* out) {
    if (!a || !x || !out || rows <= 0) return;
    const std::size_t r = static_cast<std::size_t>(rows);
    for (std::size_t i = 0; i < r; ++i) {
        if (cols <= 0) {
            out[i] = ComplexValue<double>(0.0, 0.0);
            continue;
        }
        // Starting from the first term, not from (0, 0), keeps a sum of -0.0, because 0.0 + -0.0
        // gives +0.0.
        ComplexValue<double> sum = a[i].Scale(x[0]);
        for (std::size_t j = 1; j < static_cast<std::size_t>(cols); ++j) sum = sum + a[i + j * r].Scale(x[j]);
        out[i] = sum;
    }
}

void MultiplyComplexMatrixRealVector(const double* matrix, int rows, int cols, const double* vector, double* out) {
    if (!matrix || !vector || !out || rows <= 0) return;
    const std::size_t r = static_cast<std::size_t>(rows);
    for (std::size_t i = 0; i < r; ++i) {
        ComplexValue<double> sum(0.0, 0.0);
        // Clamped first, since a negative cols cast to size_t would become a huge bound.
        for (std::size_t j = 0; j < static_cast<std::size_t>(cols > 0 ? cols : 0); ++j) {
            // With rows = 3, i = 1 and j = 2, k is 14: real part at 14, imaginary at 15.
            const std::size_t k = 2 * (i + j * r);
            const ComplexValue<double> term = ComplexValue<double>(matrix[k], matrix[k + 1]).Scale(vector[j]);
            sum = j == 0 ? term : sum + term;
        }
        out[2 * i] = sum.Real();
        out[2 * i + 1] = sum.Imag();
    }
}
