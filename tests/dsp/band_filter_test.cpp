#include "dsp/band_filter_bank.h"
#include "tests/dsp/signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

namespace sonavistor::dsp {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Class 1 acceptance limits on relative attenuation, IEC 61260-1:2014,
// Table 1, at the octave breakpoints G^x (the same on both sides).
struct Breakpoint {
    double x, lowest, highest;
};
constexpr Breakpoint kClass1[] = {{0, -0.4, 0.4},       {0.125, -0.4, 0.5}, {0.25, -0.4, 0.7},
                                  {0.375, -0.4, 1.4},   {0.5, 1.2, 5.3},    {1, 16.6, kInfinity},
                                  {2, 40.5, kInfinity}, {3, 60, kInfinity}, {4, 70, kInfinity}};

// A one-third-octave filter's breakpoints follow from the octave ones by
// IEC 61260's mapping to fractional-octave filters:
// Omega = 1 + (G^(1/6) - 1) / (G^(1/2) - 1) * (G^x - 1) above the mid-band
// frequency and 1 / Omega below it, G = 10^(3/10).
double normalisedFrequency(double x)
{
    const double g = std::pow(10.0, 0.3);
    return 1 + (std::pow(g, 1.0 / 6) - 1) / (std::pow(g, 0.5) - 1) * (std::pow(g, x) - 1);
}

double sectionDb(const Biquad& s, double f, double fs)
{
    const std::complex<double> z = std::polar(1.0, 2 * std::numbers::pi * f / fs);
    return 20 * std::log10(std::abs((s.b0 * z * z + s.b1 * z + s.b2) / (z * z + s.a1 * z + s.a2)));
}

TEST(BandFilters, MidBandFrequenciesAndTheBandsEachRateCanHold)
{
    // Base 10: 1000 * 10^((n - 17) / 10) Hz.
    EXPECT_NEAR(bandMidFrequency(0), 19.953, 0.001);
    EXPECT_NEAR(bandMidFrequency(17), 1000, 1e-9);
    EXPECT_NEAR(bandMidFrequency(30), 19952.6, 0.1);
    // The 20 kHz band reaches 19952.6 * 10^(0.05) = 22387 Hz: beyond 22050.
    EXPECT_EQ(BandFilterBank(44100).bandCount(), 30);
    EXPECT_EQ(BandFilterBank(48000).bandCount(), 31);
    EXPECT_EQ(BandFilterBank(96000).bandCount(), 31);
}

// Every band at every rate, from the designed sections' response computed
// here, including the half-band low-passes in front of a decimated band.
// Frequencies above the band's own Nyquist frequency are left to the next test,
// which plays them through the decimation.
TEST(BandFilters, DesignedResponseStaysWithinClass1Limits)
{
    for (double fs : {44100.0, 48000.0, 96000.0}) {
        const BandFilterBank bank(fs);
        for (int band = 0; band < bank.bandCount(); ++band) {
            const BandFilterBank::BandDesign design = bank.design(band);
            const double fm = bandMidFrequency(band);
            for (const Breakpoint& point : kClass1) {
                for (double omega : {normalisedFrequency(point.x), 1 / normalisedFrequency(point.x)}) {
                    const double f = fm * omega;
                    if (f >= design.sampleRate / 2)
                        continue;
                    double gain = 0;
                    for (const Biquad& s : design.sections)
                        gain += sectionDb(s, f, design.sampleRate);
                    for (const auto& [taps, rate] : design.antiAlias) {
                        std::complex<double> h = 0;
                        for (std::size_t k = 0; k < taps.size(); ++k)
                            h += taps[k] * std::polar(1.0, -2 * std::numbers::pi * f / rate * static_cast<double>(k));
                        gain += 20 * std::log10(std::abs(h));
                    }
                    EXPECT_GE(-gain, point.lowest) << fs << " Hz, band " << fm << ", at " << f;
                    EXPECT_LE(-gain, point.highest) << fs << " Hz, band " << fm << ", at " << f;
                }
            }
        }
    }
}

// Sines through the whole bank: the decimation's aliasing shows here. The
// bands chosen are the lowest, the top one of the first halved rate (4 kHz:
// its 70 dB point, 21.6 kHz, lies above that rate's Nyquist frequency),
// 1 kHz, and the highest at 44.1 and 48 kHz.
TEST(BandFilters, SinesThroughTheBankAreAttenuatedWithinClass1Limits)
{
    struct Case {
        double fs;
        int band;
    };
    for (const Case c : {Case{48000, 0}, Case{48000, 23}, Case{48000, 17}, Case{48000, 30}, Case{44100, 29}}) {
        const double fm = bandMidFrequency(c.band);
        const auto check = [&](double f, double lowest, double highest) {
            // Amplitude 0.5 reads 20 log10(0.5) = -6.02 dB with calibration 0.
            const auto seconds = test::measure(test::sine(f, 0.5, 2, c.fs), {c.fs, 0, true});
            const double attenuation = 20 * std::log10(0.5) - seconds[1].bands[static_cast<std::size_t>(c.band)];
            EXPECT_GE(attenuation, lowest) << c.fs << " Hz, band " << fm << ", at " << f;
            EXPECT_LE(attenuation, highest) << c.fs << " Hz, band " << fm << ", at " << f;
        };
        for (const Breakpoint& point : kClass1) {
            for (double omega : {normalisedFrequency(point.x), 1 / normalisedFrequency(point.x)}) {
                if (fm * omega < c.fs / 2)
                    check(fm * omega, point.lowest, point.highest);
            }
        }
        // The frequency that the halving to the band's rate R folds onto its
        // mid-band frequency, R - fm, lies beyond G^4: 70 dB down, like the rest.
        const double rate = BandFilterBank(c.fs).design(c.band).sampleRate;
        if (rate < c.fs)
            check(rate - fm, 70, kInfinity);
    }
}

}  // namespace
}  // namespace sonavistor::dsp
