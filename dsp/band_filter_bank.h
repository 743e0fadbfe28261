#pragma once
// One-third-octave band filters to IEC 61260-1:2014 (base-10 mid-band
// frequencies, 20 Hz to 20 kHz), each a 6th-order Butterworth band-pass (8th
// order for the bands at the full rate). The lower octaves run at halved
// sample rates, so that every band's filter below the full rate works at
// between 6 and 12 times its mid-band frequency.

#include "dsp/biquad.h"

#include <array>
#include <vector>

namespace sonavistor::dsp {

inline constexpr int kThirdOctaveBands = 31;

// Exact mid-band frequency of band 0 (20 Hz) to 30 (20 kHz): 1000 * G^((x)/3)
// with G = 10^(3/10), x = index - 17 (IEC 61260-1:2014, 5.4).
double bandMidFrequency(int index);
// The nominal frequency the band is named by (IEC 61260-1:2014, Annex E).
double bandNominalFrequency(int index);

class BandFilterBank {
public:
    // Throws std::invalid_argument for a rate below 44.1 kHz.
    explicit BandFilterBank(double sampleRate);

    // 31, or 30 where the 20 kHz band's upper edge (22.4 kHz) is beyond the
    // Nyquist frequency (44.1 kHz): that band cannot be measured there.
    int bandCount() const { return bandCount_; }

    // Filters the samples (at most kMaxChunk) into the bands' sums of squares.
    void process(const double* samples, int count);

    // Each band's mean square since the last call; starts the next interval.
    void takeMeanSquares(std::array<double, kThirdOctaveBands>& meanSquares);

    // The designed sections of one band (cascaded) and the rate they
    // run at, for checking the response; the half-band low-passes of the
    // halvings above it add to what the band sees.
    struct BandDesign {
        std::vector<Biquad> sections;
        double sampleRate = 0;
        std::vector<std::pair<std::vector<double>, double>> antiAlias;  // FIR taps, rate it runs at
    };
    BandDesign design(int band) const;

    static constexpr int kMaxChunk = 512;

private:
    static constexpr int kMaxBandsPerStage = 12;
    static constexpr int kMaxSections = 4;
    // The half-band low-pass before each halving: 23 taps, of which the
    // centre and the six odd ones on each side are not zero.
    static constexpr int kHalfBandTaps = 23;
    static constexpr int kHalfBandCentre = kHalfBandTaps / 2;

    // One sample rate: the bands it filters (structure of arrays, so the
    // independent band filters of one sample interleave), and the low-pass
    // that feeds the next stage at half the rate.
    struct Stage {
        double sampleRate = 0;
        int firstBand = 0;
        int bands = 0;
        int sections = 3;
        // Single precision: the poles of a band filter at 8 to 16 times its
        // mid-band frequency sit far enough inside the unit circle, and four
        // bands then share one vector operation.
        float gain[kMaxSections][kMaxBandsPerStage] = {};
        float a1[kMaxSections][kMaxBandsPerStage] = {};
        float a2[kMaxSections][kMaxBandsPerStage] = {};
        float z1[kMaxSections][kMaxBandsPerStage] = {};
        float z2[kMaxSections][kMaxBandsPerStage] = {};
        double sum[kMaxBandsPerStage] = {};
        long samples = 0;
        std::array<double, kHalfBandTaps - 1> history{};  // the last inputs, oldest first
        bool keepNext = true;
    };

    void runBands(Stage& stage, const double* samples, int count);
    int decimate(Stage& stage, const double* samples, int count, double* out);

    int bandCount_ = 0;
    std::vector<Stage> stages_;
    std::array<double, kHalfBandCentre + 1> halfBand_{};  // taps 0 (centre), 1, 3, 5 ...
    std::vector<double> bufferA_, bufferB_, window_;
};

}  // namespace sonavistor::dsp
