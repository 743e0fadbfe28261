#pragma once
// Generated signals and the meter run over them, shared by the signal-path tests.

#include "dsp/sound_level_meter.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace sonavistor::dsp::test {

inline std::vector<float> sine(double frequency, double amplitude, double seconds, double fs)
{
    std::vector<float> samples(static_cast<std::size_t>(std::lround(seconds * fs)));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / fs));
    return samples;
}

inline std::vector<SecondFigures> measure(const std::vector<float>& samples, const SoundMeterSettings& settings)
{
    SoundLevelMeter meter(settings);
    std::vector<SecondFigures> seconds;
    meter.feed(samples, seconds);
    return seconds;
}

}  // namespace sonavistor::dsp::test
