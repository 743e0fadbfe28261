#include "dsp/sound_level_meter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace sonavistor::dsp {
namespace {

// IEC 61672-1:2013, 3.8 and 5.8: the time constants of F and S.
constexpr double kFastSeconds = 0.125;
constexpr double kSlowSeconds = 1.0;
// The overload flag: a sample this close to full scale has probably clipped.
constexpr double kOverloadAmplitude = 0.999;

constexpr std::size_t A = 0, C = 1, Z = 2;

}  // namespace

SoundLevelMeter::SoundLevelMeter(const SoundMeterSettings& settings)
    : settings_(settings)
{
    if (!(settings.sampleRate >= 44100) || settings.sampleRate != std::floor(settings.sampleRate)
        || settings.sampleRate > 768000)
        throw std::invalid_argument("The sound-card meter needs a whole sample rate of at least 44100 Hz.");
    samplesPerSecond_ = static_cast<long>(settings.sampleRate);
    filters_ = designWeightings(settings.sampleRate);
    // The exponential average y += alpha (x^2 - y) with alpha = 1 - e^(-1/(tau fs))
    // is the sampled form of the analog time weighting's first-order response.
    fastCoefficient_ = 1 - std::exp(-1 / (kFastSeconds * settings.sampleRate));
    slowCoefficient_ = 1 - std::exp(-1 / (kSlowSeconds * settings.sampleRate));
    if (settings.bands)
        bands_ = std::make_unique<BandFilterBank>(settings.sampleRate);
}

void SoundLevelMeter::feed(std::span<const float> samples, std::vector<SecondFigures>& completed)
{
    std::size_t done = 0;
    while (done < samples.size()) {
        const long toSecondEnd = samplesPerSecond_ - samplesThisSecond_;
        const std::size_t count = std::min({samples.size() - done, static_cast<std::size_t>(kChunk),
                                            static_cast<std::size_t>(toSecondEnd)});
        processChunk(samples.data() + done, static_cast<int>(count));
        done += count;
        samplesThisSecond_ += static_cast<long>(count);
        if (samplesThisSecond_ == samplesPerSecond_)
            finishSecond(completed);
    }
}

void SoundLevelMeter::processChunk(const float* samples, int count)
{
    const WeightingFilters& f = filters_;
    double fast[3] = {fast_[A], fast_[C], fast_[Z]};
    double slow[3] = {slow_[A], slow_[C], slow_[Z]};
    double fastMax[3] = {fastMax_[A], fastMax_[C], fastMax_[Z]};
    double slowMax[3] = {slowMax_[A], slowMax_[C], slowMax_[Z]};
    double sum[3] = {0, 0, 0};
    double peakC = peakC_;
    double largest = 0;
    for (int i = 0; i < count; ++i) {
        double x = samples[i];
        // A sample that is no number (a damaged float file) would stay in
        // every filter's state for good: it counts as an overload and as 0.
        if (!std::isfinite(x)) {
            x = 0;
            largest = kOverloadAmplitude;
        }
        chunk_[static_cast<std::size_t>(i)] = x;
        largest = std::max(largest, std::fabs(x));
        const double unscaledC = lowPass_.step(f.lowPass, highPass_.step(f.highPass, x));
        const double unscaledA = midHighPass_.step(f.midHighPass, unscaledC);
        const double weighted[3] = {f.gainA * unscaledA, f.gainC * unscaledC, x};
        peakC = std::max(peakC, std::fabs(weighted[C]));
        for (std::size_t w = 0; w < 3; ++w) {
            const double square = weighted[w] * weighted[w];
            sum[w] += square;
            fast[w] += fastCoefficient_ * (square - fast[w]);
            slow[w] += slowCoefficient_ * (square - slow[w]);
            fastMax[w] = std::max(fastMax[w], fast[w]);
            slowMax[w] = std::max(slowMax[w], slow[w]);
        }
    }
    for (std::size_t w = 0; w < 3; ++w) {
        fast_[w] = fast[w];
        slow_[w] = slow[w];
        fastMax_[w] = fastMax[w];
        slowMax_[w] = slowMax[w];
        sum_[w] += sum[w];
    }
    peakC_ = peakC;
    overload_ = overload_ || largest >= kOverloadAmplitude;
    if (bands_)
        bands_->process(chunk_.data(), count);
}

double SoundLevelMeter::level(double meanSquare) const
{
    const double relative = meanSquare > 0 ? 10 * std::log10(meanSquare / 0.5) : kSilenceFloorDb;
    return settings_.calibration + std::max(relative, kSilenceFloorDb);
}

void SoundLevelMeter::finishSecond(std::vector<SecondFigures>& completed)
{
    SecondFigures figures;
    for (std::size_t w = 0; w < 3; ++w) {
        WeightedLevels& out = figures.weighted[w];
        out.leq = level(sum_[w] / static_cast<double>(samplesPerSecond_));
        out.fast = level(fast_[w]);
        out.fastMax = level(fastMax_[w]);
        out.slow = level(slow_[w]);
        out.slowMax = level(slowMax_[w]);
        sum_[w] = 0;
        fastMax_[w] = 0;
        slowMax_[w] = 0;
    }
    // The peak of a sine of amplitude a is a, its mean square a^2 / 2: the
    // peak level is the level of the mean square peak^2.
    figures.peakC = level(peakC_ * peakC_);
    figures.overload = overload_;
    if (bands_) {
        std::array<double, kThirdOctaveBands> meanSquares;
        bands_->takeMeanSquares(meanSquares);
        figures.bandCount = bands_->bandCount();
        for (int b = 0; b < figures.bandCount; ++b)
            figures.bands[static_cast<std::size_t>(b)] = level(meanSquares[static_cast<std::size_t>(b)]);
    }
    peakC_ = 0;
    overload_ = false;
    samplesThisSecond_ = 0;
    completed.push_back(figures);
}

}  // namespace sonavistor::dsp
