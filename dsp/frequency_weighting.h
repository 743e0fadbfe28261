#pragma once
// The frequency weightings A, C and Z of IEC 61672-1 as digital filters.

#include "dsp/biquad.h"

namespace sonavistor::dsp {

enum class Weighting { A = 0, C = 1, Z = 2 };

// The analog definition (IEC 61672-1, Annex E): C is two zeros at 0 Hz, a
// double pole at f1 and a double pole at f4; A adds two zeros at 0 Hz and
// single poles at f2 and f3.
inline constexpr double kWeightingF1 = 20.598997;
inline constexpr double kWeightingF2 = 107.65265;
inline constexpr double kWeightingF3 = 737.86223;
inline constexpr double kWeightingF4 = 12194.217;

// C shares every section of A, so A is computed from C's unscaled output:
//   C = gainC * lowPass(highPass(x))
//   A = gainA * midHighPass(lowPass(highPass(x)))
// The gains make both read 0 dB at 1 kHz.
struct WeightingFilters {
    Biquad highPass;     // double pole at f1 (see highPassPair in the .cpp)
    Biquad lowPass;      // double pole at f4, magnitude-matched (see the .cpp)
    Biquad midHighPass;  // poles at f2 and f3, made as the one at f1
    double gainC = 1;
    double gainA = 1;
};

// Throws std::invalid_argument for a sample rate below 44.1 kHz: lower rates
// cannot hold the weightings' range up to 20 kHz.
WeightingFilters designWeightings(double sampleRate);

}  // namespace sonavistor::dsp
