#include "dsp/frequency_weighting.h"
#include "tests/dsp/signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

namespace sonavistor::dsp {
namespace {

// The weighting functions of IEC 61672-1:2013, Annex E (E.1 to E.6), with
// the pole frequencies of E.2 and E.3 written out here, normalised at 1 kHz.
double exactWeightingDb(Weighting w, double f)
{
    const double f1 = 20.598997, f2 = 107.65265, f3 = 737.86223, f4 = 12194.217;
    const auto unnormalised = [&](double x) {
        const double x2 = x * x;
        const double c = f4 * f4 * x2 / ((x2 + f1 * f1) * (x2 + f4 * f4));
        return w == Weighting::C ? c : c * x2 / std::sqrt((x2 + f2 * f2) * (x2 + f3 * f3));
    };
    return w == Weighting::Z ? 0 : 20 * std::log10(unnormalised(f) / unnormalised(1000));
}

// Class 1 acceptance limits above 10 kHz, IEC 61672-1:2013 Table 3 (the
// standard's own figures; the same at every weighting).
struct Limit {
    double frequency, upper, lower;
};
constexpr double kNoLowerLimit = -std::numeric_limits<double>::infinity();
constexpr Limit kClass1High[] = {{12589, 3.0, -6.0}, {15849, 3.5, -17.0}, {19953, 4.0, kNoLowerLimit}};

// The response computed here from the coefficients: H(z) of each section at
// z = e^(j 2 pi f / fs).
double sectionsDb(const WeightingFilters& q, Weighting w, double f, double fs)
{
    const std::complex<double> z = std::polar(1.0, 2 * std::numbers::pi * f / fs);
    const auto h = [&](const Biquad& s) {
        return (s.b0 * z * z + s.b1 * z + s.b2) / (z * z + s.a1 * z + s.a2);
    };
    std::complex<double> r = q.gainC * h(q.highPass) * h(q.lowPass);
    if (w == Weighting::A)
        r *= q.gainA / q.gainC * h(q.midHighPass);
    return 20 * std::log10(std::abs(r));
}

TEST(FrequencyWeighting, MatchesTheAnalogWeightingsAtEveryThirdOctaveFrom10HzTo20kHz)
{
    for (double fs : {44100.0, 48000.0, 96000.0}) {
        const WeightingFilters filters = designWeightings(fs);
        for (Weighting w : {Weighting::A, Weighting::C}) {
            // Exact base-10 frequencies 10^(n/10): 10 Hz (n = 10) to 20 kHz (n = 43).
            for (int n = 10; n <= 43; ++n) {
                const double f = std::pow(10.0, n / 10.0);
                const double error = sectionsDb(filters, w, f, fs) - exactWeightingDb(w, f);
                SCOPED_TRACE(testing::Message() << "fs " << fs << ", f " << f << ", weighting " << int(w));
                if (f < 10001) {
                    EXPECT_NEAR(error, 0, 0.1);
                    continue;
                }
                for (const Limit& limit : kClass1High) {
                    if (std::abs(limit.frequency - f) < 1) {
                        EXPECT_LE(error, limit.upper);
                        EXPECT_GE(error, limit.lower);
                    }
                }
            }
        }
    }
}

TEST(FrequencyWeighting, SinesThroughTheMeterReadTheWeightedLevel)
{
    // -20 dBFS with calibration 120 reads 100 dB where the weighting is 0 dB.
    const double amplitude = 0.1;
    for (double fs : {44100.0, 48000.0, 96000.0}) {
        const auto oneKilohertz = test::measure(test::sine(1000, amplitude, 3, fs), {fs, 120, false});
        for (Weighting w : {Weighting::A, Weighting::C, Weighting::Z}) {
            EXPECT_NEAR(oneKilohertz[2][w].leq, 100.0, 0.01);
            EXPECT_NEAR(oneKilohertz[2][w].fast, 100.0, 0.05);
        }
        // A at 100 Hz is -19.1 dB (IEC 61672-1:2013, Table 3).
        EXPECT_NEAR(test::measure(test::sine(100, amplitude, 3, fs), {fs, 120, false})[2][Weighting::A].leq,
                    100 - 19.1, 0.05);
        for (double f : {31.5, 4000.0, 10000.0}) {
            const auto seconds = test::measure(test::sine(f, amplitude, 3, fs), {fs, 120, false});
            for (Weighting w : {Weighting::A, Weighting::C, Weighting::Z})
                EXPECT_NEAR(seconds[2][w].leq, 100 + exactWeightingDb(w, f), 0.1) << fs << " Hz, " << f << " Hz";
        }
    }
}

TEST(FrequencyWeighting, LevelIsLinearFromMinus100To0DbfsAndFullScaleIsFlagged)
{
    for (int dbfs = -100; dbfs <= 0; dbfs += 10) {
        const auto seconds = test::measure(test::sine(1000, std::pow(10.0, dbfs / 20.0), 2, 48000), {48000, 94, false});
        // A sine of amplitude 10^(L/20) reads calibration + L.
        EXPECT_NEAR(seconds[1][Weighting::A].leq, 94 + dbfs, 0.1) << dbfs;
        EXPECT_NEAR(seconds[1][Weighting::Z].fast, 94 + dbfs, 0.1) << dbfs;
        // Peak: C is 0 dB at 1 kHz, so the peak level is 20 log10(a) + 10 log10(2) above the calibration's
        // reference, minus at most the 0.02 dB a sample between two peaks loses.
        EXPECT_NEAR(seconds[1].peakC, 94 + dbfs + 10 * std::log10(2.0), 0.03) << dbfs;
        EXPECT_EQ(seconds[1].overload, dbfs == 0) << dbfs;
    }
}

}  // namespace
}  // namespace sonavistor::dsp
