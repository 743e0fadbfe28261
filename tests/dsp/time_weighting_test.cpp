#include "tests/dsp/signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sonavistor::dsp {
namespace {

constexpr double kRate = 48000;
constexpr double kCalibration = 100;
constexpr double kAmplitude = 0.5;  // steady level: 100 + 20 log10(0.5) = 93.98 dB

// A 4 kHz burst of the given length after one second of silence, then silence
// to the end of the fourth second. 4 kHz at 48 kHz is 12 samples a period, so
// each burst of Table 4 starts and ends at a zero crossing.
std::vector<float> toneBurst(double milliseconds)
{
    std::vector<float> samples(static_cast<std::size_t>(4 * kRate), 0.0f);
    const std::vector<float> burst = test::sine(4000, kAmplitude, milliseconds / 1000, kRate);
    std::copy(burst.begin(), burst.end(), samples.begin() + static_cast<long>(kRate));
    return samples;
}

double highest(const std::vector<SecondFigures>& seconds, Weighting w, bool fast)
{
    double result = -1e9;
    for (const SecondFigures& s : seconds)
        result = std::max(result, fast ? s[w].fastMax : s[w].slowMax);
    return result;
}

// IEC 61672-1:2013, Table 4: the highest time-weighted level of a burst of
// length T, relative to the steady level, is 10 log10(1 - e^(-T/tau)).
TEST(TimeWeighting, ToneBurstsReachTheLevelsOfTable4)
{
    const double steadyZ = kCalibration + 20 * std::log10(kAmplitude);
    // A's steady level is the reference for A's bursts, whatever its gain at 4 kHz.
    const double steadyA = test::measure(test::sine(4000, kAmplitude, 2, kRate), {kRate, kCalibration, false})[1]
                               [Weighting::A].leq;
    struct Case {
        bool fast;
        double tau;
        std::vector<double> bursts;
    };
    const Case cases[] = {{true, 0.125, {1000, 500, 200, 100, 10, 1, 0.5, 0.25}},
                          {false, 1.0, {1000, 500, 200, 100, 10, 2}}};
    for (const Case& c : cases) {
        for (double ms : c.bursts) {
            const auto seconds = test::measure(toneBurst(ms), {kRate, kCalibration, false});
            const double expected = 10 * std::log10(1 - std::exp(-ms / 1000 / c.tau));
            // A-weighting a burst under 1 ms spreads its energy over frequencies where A
            // is not flat, so A reads lower there by nature (0.14 dB at 0.25 ms): Z alone below 1 ms.
            for (Weighting w : {Weighting::Z, Weighting::A}) {
                if (w == Weighting::A && ms < 1)
                    continue;
                EXPECT_NEAR(highest(seconds, w, c.fast) - (w == Weighting::Z ? steadyZ : steadyA), expected, 0.1)
                    << (c.fast ? "F " : "S ") << ms << " ms, weighting " << int(w);
            }
        }
    }
}

TEST(TimeWeighting, LevelsDecayAtTheirTimeConstantsAfterASteadyTone)
{
    // Two seconds of tone, then one of silence: at the end of the silent second
    // the F level has fallen by 10 log10(e) / 0.125 = 34.74 dB, the S level by
    // 4.34 dB; the silent second's Leq is the floor, its Lmax the level at its start.
    std::vector<float> samples = test::sine(1000, kAmplitude, 2, kRate);
    samples.resize(static_cast<std::size_t>(3 * kRate), 0.0f);
    const auto seconds = test::measure(samples, {kRate, kCalibration, false});
    ASSERT_EQ(seconds.size(), 3u);
    const double steady = kCalibration + 20 * std::log10(kAmplitude);
    const double decadeOfE = 10 * std::log10(std::exp(1.0));
    EXPECT_NEAR(seconds[1][Weighting::Z].fast, steady, 0.05);
    EXPECT_NEAR(seconds[2][Weighting::Z].fast, steady - decadeOfE / 0.125, 0.05);
    EXPECT_NEAR(seconds[2][Weighting::Z].slow, seconds[1][Weighting::Z].slow - decadeOfE, 0.05);
    EXPECT_NEAR(seconds[2][Weighting::Z].fastMax, seconds[1][Weighting::Z].fast, 0.05);
    EXPECT_EQ(seconds[2][Weighting::Z].leq, kCalibration + kSilenceFloorDb);
}

TEST(TimeWeighting, ASampleThatIsNoNumberIsAnOverloadAndIsForgotten)
{
    std::vector<float> samples = test::sine(1000, kAmplitude, 3, kRate);
    samples[100] = std::numeric_limits<float>::quiet_NaN();
    samples[200] = std::numeric_limits<float>::infinity();
    const auto seconds = test::measure(samples, {kRate, kCalibration, true});
    EXPECT_TRUE(seconds[0].overload);
    EXPECT_FALSE(seconds[2].overload);
    EXPECT_NEAR(seconds[2][Weighting::A].leq, kCalibration + 20 * std::log10(kAmplitude), 0.01);
    EXPECT_NEAR(seconds[2].bands[17], kCalibration + 20 * std::log10(kAmplitude), 0.1);
}

TEST(TimeWeighting, BlockSizesDoNotChangeTheFigures)
{
    const std::vector<float> samples = test::sine(1000, kAmplitude, 3, kRate);
    const auto whole = test::measure(samples, {kRate, kCalibration, true});
    for (std::size_t block : {1u, 333u, 4097u}) {
        SoundLevelMeter meter({kRate, kCalibration, true});
        std::vector<SecondFigures> seconds;
        for (std::size_t i = 0; i < samples.size(); i += block)
            meter.feed(std::span(samples).subspan(i, std::min(block, samples.size() - i)), seconds);
        ASSERT_EQ(seconds.size(), whole.size());
        for (std::size_t s = 0; s < seconds.size(); ++s) {
            EXPECT_NEAR(seconds[s][Weighting::A].fastMax, whole[s][Weighting::A].fastMax, 1e-9);
            EXPECT_NEAR(seconds[s][Weighting::C].leq, whole[s][Weighting::C].leq, 1e-9);
            // Band squares are summed in single precision per block: rounding only.
            EXPECT_NEAR(seconds[s].bands[17], whole[s].bands[17], 1e-4);
        }
    }
}

}  // namespace
}  // namespace sonavistor::dsp
