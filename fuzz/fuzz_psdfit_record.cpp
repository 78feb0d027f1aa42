// libFuzzer harness of the fitted PSD records: each input becomes one record
// of an AFU file (its settings words, data format, measures and points taken
// from the input), which is read back as a fitted record and fitted from.
//
// Input: byte 0 data format (even: real, odd: real and imaginary), byte 1
// function type (37 when even), byte 2 the fit's order (1 to 4), byte 3
// unused; 5 special integer words and 5 special reals (40 bytes); then
// points of 2 floats (real) or 3 floats (complex).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz_input_file.h"
#include "kestra/memory.h"
#include "plova/plova.h"
#include "tmlutil/tml_fastrms_fit.h"

namespace {

constexpr size_t kHead = 44;
constexpr int kMaxPoints = 4000;
constexpr int kMaxFitPoints = 300;

void FreeAll(std::initializer_list<double*> arrays) {
    for (double* p : arrays) SM_free(p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHead) return 0;
    const int format = data[0] & 1;
    const int per_point = format ? 3 : 2;
    int count = static_cast<int>((size - kHead) / (4 * per_point));
    if (count < 1) return 0;
    if (count > kMaxPoints) count = kMaxPoints;

    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    std::snprintf(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], TML_PLOVA_TEXT_SLOT_SIZE, "fit");
    h.function_type = (data[1] & 1) ? data[1] % 42 : 37;
    h.data_type = format ? 5 : 2;
    h.abscissa_group.data_type = 18;
    h.ordinate_group.data_type = (data[1] & 2) ? 11 : 12;
    h.point_count = count;
    std::memcpy(h.special_words, data + 4, sizeof h.special_words);
    std::memcpy(h.special_reals, data + 24, sizeof h.special_reals);

    std::vector<float> x(count), y(static_cast<size_t>(count) * (format ? 2 : 1));
    const uint8_t* p = data + kHead;
    for (int i = 0; i < count; ++i) {
        std::memcpy(&x[i], p, 4);
        p += 4;
        for (int k = 0; k < (format ? 2 : 1); ++k, p += 4) std::memcpy(&y[static_cast<size_t>(i) * (format ? 2 : 1) + k], p, 4);
    }
    h.abscissa_start = x.front();
    h.abscissa_increment = x.back();

    const std::string& file = tml_fuzz::InputPath(".afu");
    std::remove(file.c_str());
    if (TML_AFU_CreateAfuAndAddRecord(file.c_str(), &h, x.data(), y.data(), count, 0, format) != 0) return 0;
    const int index = h.record_index;

    int P, order, relative, highpass, lobes, method, oc, fc, cc, measure, even;
    double cutoff, slope, rms, start, increment;
    double *ox = nullptr, *oy = nullptr, *fx = nullptr, *fy = nullptr, *co = nullptr;
    Velk::CaeUtils::Tml::BaseUnit first, second;
    TML_MATH_SINGLE_fast_rms_psdfit_get_afu(file.c_str(), index, "fit", &P, &order, &relative, &highpass, &cutoff,
                                            &lobes, &slope, &method, &rms, &oc, &ox, &oy, &fc, &fx, &fy, &cc, &co,
                                            &first, &second, &measure, &even, &start, &increment);
    FreeAll({ox, oy, fx, fy, co});

    if (count <= kMaxFitPoints) {
        ox = oy = fx = fy = co = nullptr;
        TML_MATH_SINGLE_fast_rms_psd_fit(file.c_str(), index, 8, 1 + data[2] % 4, data[2] & 1, data[3] & 1, 0.5,
                                         (data[3] >> 1) & 1, 10.0, (data[3] >> 2) % 4, 0, nullptr, &rms, &oc, &ox,
                                         &oy, &fc, &fx, &fy, &cc, &co, false);
        FreeAll({ox, oy, fx, fy, co});
    }
    return 0;
}
