#pragma once
// The sound-card meter's signal path: float samples in, one set of figures per
// second out. Pure computation, no I/O and no allocation per sample.

#include "dsp/band_filter_bank.h"
#include "dsp/frequency_weighting.h"

#include <array>
#include <memory>
#include <span>
#include <vector>

namespace sonavistor::dsp {

// Levels in dB: the calibration plus 10 log10(mean square / 0.5), so that a
// full-scale sine (amplitude 1.0, mean square 0.5) reads the calibration.
struct WeightedLevels {
    double leq = 0;      // the second's equivalent continuous level
    double fast = 0;     // F-weighted level (tau = 125 ms) at the end of the second
    double fastMax = 0;  // the highest F-weighted level within the second
    double slow = 0;     // S-weighted level (tau = 1 s) at the end of the second
    double slowMax = 0;
};

struct SecondFigures {
    std::array<WeightedLevels, 3> weighted;  // indexed by Weighting
    double peakC = 0;                        // C-weighted peak level (Lpeak)
    bool overload = false;                   // a sample reached 0.999 of full scale, or was no number
    int bandCount = 0;                       // 0 without bands; the bands from 20 Hz up
    std::array<double, kThirdOctaveBands> bands{};  // Leq per band

    const WeightedLevels& operator[](Weighting w) const { return weighted[static_cast<std::size_t>(w)]; }
};

struct SoundMeterSettings {
    double sampleRate = 48000;  // whole hertz, at least 44100
    double calibration = 0;     // the level a full-scale sine reads, dB
    bool bands = false;         // third-octave bands as well
};

// Silence reads this far below full scale instead of minus infinity.
inline constexpr double kSilenceFloorDb = -200;

class SoundLevelMeter {
public:
    // Throws std::invalid_argument for an unsupported sample rate.
    explicit SoundLevelMeter(const SoundMeterSettings& settings);

    // Appends the figures of every second that these samples complete.
    void feed(std::span<const float> samples, std::vector<SecondFigures>& completed);

    int bandCount() const { return bands_ ? bands_->bandCount() : 0; }

private:
    void processChunk(const float* samples, int count);
    void finishSecond(std::vector<SecondFigures>& completed);
    double level(double meanSquare) const;

    static constexpr int kChunk = BandFilterBank::kMaxChunk;

    SoundMeterSettings settings_;
    long samplesPerSecond_ = 0;
    long samplesThisSecond_ = 0;
    WeightingFilters filters_;
    BiquadState highPass_, lowPass_, midHighPass_;
    double fastCoefficient_ = 0, slowCoefficient_ = 0;
    std::array<double, 3> fast_{}, slow_{}, fastMax_{}, slowMax_{}, sum_{};
    double peakC_ = 0;
    bool overload_ = false;
    std::unique_ptr<BandFilterBank> bands_;
    std::array<double, kChunk> chunk_{};
};

}  // namespace sonavistor::dsp
