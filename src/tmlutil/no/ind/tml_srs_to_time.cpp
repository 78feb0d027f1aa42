// dufrsp2t: a stored shock response spectrum turned into a stored
// acceleration time history (and on request its two response spectra) by
// one of the two syntheses, through the older format's header words and the
// legacy store.
#include <strings.h>
#include <cmath>
#include <cstring>

#include "kestra/memory.h"
#include "plova/plova.h"
#include "plova/plova_legacy.h"
#include "tml_store_codes.h"
#include "tmlutil/tml_afu_legacy_store.h"
#include "tmlutil/tml_afu_record_names.h"
#include "tmlutil/tml_debug.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_srs_synthesis.h"
#include "tmlutil/tml_units.h"

namespace {

using Velk::Memory::ScopedSMArray;
using namespace tml::store_codes;

constexpr int kMaxGrid = 200;
constexpr int kMaxExponent = 24;  // at most 2^24 samples

void report(const char* name, int severity, int code, int* status) {
    char routine[16];
    std::strncpy(routine, name, sizeof routine - 1);
    routine[sizeof routine - 1] = '\0';
    TML_feuerrf(routine, &severity, &code, status);
}
void fail(int code, int* status) { report("DUFRSP2T", 3, code, status); }

int bits(float v) {
    int b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The factor that takes the spectrum's values into g (1 when they are in g).
double factor_to_g(const int* iw, const int* rw) {
    const int measure = iw[TML_LEGACY_WORD_ORDINATE_GROUP + TML_LEGACY_GROUP_DATA_TYPE], unit = iw[TML_LEGACY_WORD_ORDINATE_UNIT];
    if ((measure == kMeasureAcceleration && unit == kUnitAccelerationG) || (measure == kMeasureGravity && unit == kUnitGravityG))
        return 1.0;
    if (measure == kMeasureAcceleration || measure == kMeasureGravity || measure == kMeasureGeneral) {
        char label[81] = "";
        int length = 0;
        if (agtfuc(TML_LEGACY_TEXT_ORDINATE_AXIS_LABEL, 80, iw, rw, nullptr, &length, label) == 0 && length > 0 &&
            strcasecmp(label, "g") == 0)
            return 1.0;
    }
    if ((measure == kMeasureAcceleration || measure == kMeasureGravity) && unit != 0) {
        const TML_UNIT_factor_s f =
            TML_UNIT_ask_factor_by_id(unit, measure == kMeasureAcceleration ? kUnitAccelerationG : kUnitGravityG);
        if (std::isfinite(f.scale) && f.scale > 0.0f) return f.scale;
    }
    // Anything else is taken as m/s^2.
    const TML_UNIT_factor_s f = TML_UNIT_ask_factor_by_id(kUnitMetresPerSecond2, kUnitAccelerationG);
    return std::isfinite(f.scale) && f.scale > 0.0f ? double(f.scale) : 1.0;
}

struct Settings {
    int option, index, n, damped_trials, octave, wavelet_trials, strategy, save_srs, no_store;
    float damping;
};

int check(const Settings& s) {
    if (s.option != 1 && s.option != 2) return TML_ERR_InvalidDataForSRSToTimeConversion;
    if (!(s.damping > 0.0f && s.damping < 1.0f)) return TML_ERR_InvalidOptionForSingleMath;
    if (s.n < 2 || s.n > kMaxExponent) return TML_ERR_InvalidOptionForSingleMath;
    if (s.option == 2 && s.wavelet_trials < 1) return TML_ERR_InvalidOptionForSingleMath;
    return 0;
}

void convert(const char* source_file, const Settings& s, const char* output_file, const char* result_name,
             PA_AFU_MATH_OPERATION_output_type output_type, int* status) {
    if (int code = check(s)) return fail(code, status);

    int iw[TML_LEGACY_WORDS] = {}, rw[TML_LEGACY_WORDS] = {};
    int read = 0, fourth = 0, index = s.index;
    TML_tgrrdhd(&index, iw, rw, &fourth, &read, source_file);
    if (read != 0) return report("DUFRSP2T", 4, read, status);
    if (iw[TML_LEGACY_WORD_FUNCTION_TYPE] != kFunctionShockResponseSpectrum || iw[TML_LEGACY_WORD_KIND] != kRealSingle)
        return fail(TML_ERR_InvalidDataForSRSToTimeConversion, status);

    const int samples = static_cast<int>(std::pow(2.0, double(s.n)));

    float* x_read = nullptr;
    float* y_read = nullptr;
    int p = 0, format = 0;
    read = TML_AFU_ReadData(source_file, index, -1, &x_read, &y_read, &p, &format);
    ScopedSMArray<float> frequencies(x_read), values(y_read);
    if (read != 0) return fail(read, status);
    if (format > 0 || p < 2 || !x_read || !y_read) return fail(TML_ERR_InvalidDataForSRSToTimeConversion, status);
    for (int j = 0; j < p; ++j)
        if (!(double(frequencies[j]) >= 1e-10) || !(double(values[j]) >= 1e-10))
            return fail(TML_ERR_InvalidInputLeZeroData, status);
    for (int j = 0; j + 1 < p; ++j)
        if (!(frequencies[j] < frequencies[j + 1])) return fail(TML_ERR_InvalidDataForSRSToTimeConversion, status);

    const double to_g = factor_to_g(iw, rw);
    const double from_g = 1.0 / to_g;
    const bool in_g = to_g == 1.0;
    if (!in_g)
        for (int j = 0; j < p; ++j) values[j] = static_cast<float>(double(values[j]) * to_g);

    float dt = 1.0f / (12.0f * frequencies[p - 1]);
    float duration = float(samples) * dt;
    ScopedSMArray<float> times(std::size_t(samples) + 4), signal(std::size_t(samples) + 4);
    float grid[kMaxGrid] = {}, abs_spectrum[kMaxGrid] = {}, neg_spectrum[kMaxGrid] = {};
    int m = 0, synth = 0, n = samples;
    float zeta = s.damping;
    if (s.option == 1) {
        int trials = s.damped_trials;
        rsp2tim1(frequencies.get(), values.get(), &p, &n, &duration, &zeta, &trials, times.get(), signal.get(), grid,
                 abs_spectrum, neg_spectrum, &m, &synth);
    } else {
        int octave = s.octave, trials = s.wavelet_trials, strategy = s.strategy;
        rsp2tim2(&octave, &trials, &strategy, frequencies.get(), values.get(), &p, &n, &duration, &zeta, times.get(),
                 signal.get(), grid, abs_spectrum, neg_spectrum, &m, &synth);
    }
    if (synth != 0) return fail(synth, status);
    if (!in_g)
        for (int i = 0; i < samples; ++i) signal[i] = static_cast<float>(double(signal[i]) * from_g);

    // The spectra's words: the source's, as (frequency, value) pairs.
    int spectra_words[TML_LEGACY_WORDS];
    std::memcpy(spectra_words, iw, sizeof spectra_words);
    spectra_words[TML_LEGACY_WORD_SPACING] = kSpacingUneven;
    spectra_words[TML_LEGACY_WORD_POINT_COUNT] = m;
    spectra_words[TML_LEGACY_WORD_MEASURE_PART7] = 16;

    // The history's words.
    iw[TML_LEGACY_WORD_FUNCTION_TYPE] = kFunctionTime;
    iw[TML_LEGACY_WORD_SPACING] = kSpacingEven;
    iw[TML_LEGACY_WORD_POINT_COUNT] = samples;
    iw[TML_LEGACY_WORD_ABSCISSA_GROUP + TML_LEGACY_GROUP_DATA_TYPE] = kMeasureTime;
    iw[TML_LEGACY_WORD_ABSCISSA_UNIT] = kUnitSecond;
    iw[TML_LEGACY_WORD_MEASURE_PART5] = 0;
    iw[TML_LEGACY_WORD_MEASURE_PART6] = 0;
    iw[TML_legacy_item_word(TML_LEGACY_ITEM_HEADER_WORD59)] = 0;
    iw[TML_legacy_item_word(TML_LEGACY_ITEM_ABSCISSA_START)] = bits(times[0]);
    iw[TML_legacy_item_word(TML_LEGACY_ITEM_ABSCISSA_INCREMENT)] = bits(dt);
    if (iw[TML_LEGACY_WORD_ORDINATE_GROUP + TML_LEGACY_GROUP_DATA_TYPE] == kMeasureGeneral)
        for (int e = 0; e < 3; ++e) iw[TML_LEGACY_WORD_ORDINATE_GROUP + TML_LEGACY_GROUP_LENGTH_EXPONENT + e] /= 2;
    int& variant = iw[TML_LEGACY_WORD_ORDINATE_GROUP + TML_LEGACY_GROUP_VARIANT];
    if (variant == kVariantTranslationalSquared)
        variant = kVariantTranslational;
    else if (variant == kVariantRotationalSquared)
        variant = kVariantRotational;

    if (s.no_store != 0) return;
    auto [target_file, name] =
        TML_AFU_get_result_file_record_names(source_file, index, result_name, output_file, output_type);
    *status = TML_afu_store(iw, rw, signal.get(), target_file.get(), name.get(), index, output_type);
    if (*status != 0 || s.save_srs == 0) return;

    // The spectra never replace the history: they are added behind it.
    const PA_AFU_MATH_OPERATION_output_type spectra_type = output_type == PA_AFU_MATH_OPERATION_output_type_Overwrite
                                                               ? PA_AFU_MATH_OPERATION_output_type_Append
                                                               : output_type;
    float pairs[2 * kMaxGrid];
    for (const float* spectrum : {abs_spectrum, neg_spectrum}) {
        for (int k = 0; k < m; ++k) {
            pairs[2 * k] = grid[k];
            pairs[2 * k + 1] = in_g ? spectrum[k] : static_cast<float>(double(spectrum[k]) * from_g);
        }
        *status = TML_afu_store(spectra_words, rw, pairs, target_file.get(), name.get(), index, spectra_type);
        if (*status != 0) return;
    }
}

}  // namespace

extern "C" {

void dufrsp2t(const char* source_file, int* option, int* /*unused_3*/, int* /*unused_4*/, int* index, float* damping,
              float* /*unused_7*/, int* n, int* /*unused_9*/, int* damped_sine_trials, int* octave, int* wavelet_trials,
              int* strategy, int* save_srs, int* no_store, const char* output_file, const char* result_name,
              PA_AFU_MATH_OPERATION_output_type output_type, int* status) {
    if (!status) return;
    *status = 0;
    if (!option || !index || !damping || !n || !damped_sine_trials || !octave || !wavelet_trials || !strategy ||
        !save_srs || !no_store)
        return fail(TML_ERR_NullValue, status);
    Settings s{*option,         *index,    *n,        *damped_sine_trials, *octave,
               *wavelet_trials, *strategy, *save_srs, *no_store,           *damping};
    convert(source_file, s, output_file, result_name, output_type, status);
}

}  // extern "C"
