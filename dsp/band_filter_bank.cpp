#include "dsp/band_filter_bank.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>

namespace sonavistor::dsp {
namespace {

constexpr double kBandPi = std::numbers::pi;
constexpr int kFirstBandExponent = -17;  // 1000 * G^(-17/3) = 20 Hz

// A band is filtered at the lowest of the halved rates R where its mid-band
// frequency is at most R/6: its filter then works far from Nyquist (its upper
// edge at most 0.19 R), and what could fold onto it in the halving lies
// beyond 0.81 R, more than 4.8 times its mid-band frequency: 70 dB down by the
// band's own acceptance limits, 79 dB down by the half-band filter.
constexpr double kRatePerMidBand = 6;

// The low-pass before each halving: a half-band FIR (Kaiser window, beta 7),
// evaluated only for the samples kept. It is flat within 0.001 dB up to 0.094 of
// the rate it runs at (the highest band edge of the stages below) and
// attenuates by more than 79 dB from 0.406 of that rate up, which is all that
// folds onto those bands; no recursion, so it costs three multiplications per
// input sample.
constexpr double kHalfBandKaiserBeta = 7;

// Bilinear transform of one analog pole s, returning the digital pole.
std::complex<double> bilinearPole(std::complex<double> s, double fs)
{
    const double k = 2 * fs;
    return (k + s) / (k - s);
}

double warped(double f, double fs)
{
    return 2 * fs * std::tan(kBandPi * f / fs);
}

// The pole pairs (upper half plane) of a Butterworth band-pass of order
// 2 * order with its -3 dB edges at fLow and fHigh: the low-pass prototype's
// poles p through s -> (s^2 + w0^2) / (B s), i.e. the roots of
// s^2 - p B s + w0^2. The edges are pre-warped, so that the digital filter's
// -3 dB points are exactly at the band edges.
std::vector<Biquad> butterworthBandPass(double fLow, double fHigh, double fs, int order)
{
    const double wl = warped(fLow, fs);
    const double wh = warped(fHigh, fs);
    const double w0squared = wl * wh;
    const double bandwidth = wh - wl;
    std::vector<std::complex<double>> poles;
    for (int k = 0; k < order; ++k) {
        const std::complex<double> p = std::polar(1.0, kBandPi * (2 * k + order + 1) / (2 * order));
        const std::complex<double> pb = p * bandwidth;
        const std::complex<double> root = std::sqrt(pb * pb - 4 * w0squared);
        for (const std::complex<double>& s : {(pb + root) / 2.0, (pb - root) / 2.0}) {
            if (s.imag() > 0)
                poles.push_back(s);
        }
    }
    if (poles.size() != static_cast<std::size_t>(order))
        throw std::invalid_argument("A band filter could not be designed at this sample rate.");
    // Each section gets unit gain at the frequency the analog centre maps to,
    // so the cascade's peak is 0 dB there.
    const double centre = fs / kBandPi * std::atan(std::sqrt(w0squared) / (2 * fs));
    std::vector<Biquad> sections;
    for (const std::complex<double>& pole : poles) {
        const std::complex<double> z = bilinearPole(pole, fs);
        Biquad q{1, 0, -1, -2 * z.real(), std::norm(z)};
        const double g = 1 / std::abs(biquadResponse(q, centre, fs));
        q.b0 = g;
        q.b2 = -g;
        sections.push_back(q);
    }
    return sections;
}

}  // namespace

double bandMidFrequency(int index)
{
    return 1000 * std::pow(10.0, (index + kFirstBandExponent) / 10.0);
}

double bandNominalFrequency(int index)
{
    static constexpr std::array<double, kThirdOctaveBands> nominal = {
        20, 25, 31.5, 40, 50, 63, 80, 100, 125, 160, 200, 250, 315, 400, 500, 630,
        800, 1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};
    return nominal.at(static_cast<std::size_t>(index));
}

BandFilterBank::BandFilterBank(double sampleRate)
{
    if (!(sampleRate >= 44100))
        throw std::invalid_argument("The sound-card meter needs a sample rate of at least 44.1 kHz.");
    // Edges at G^(+-1/6) of the mid-band frequency (IEC 61260-1:2014, 5.6).
    const double edgeRatio = std::pow(10.0, 0.3 / 6);
    bandCount_ = 0;
    while (bandCount_ < kThirdOctaveBands && bandMidFrequency(bandCount_) * edgeRatio < sampleRate / 2)
        ++bandCount_;

    // Stages from the top: stage 0 at the full rate takes every band above
    // the reach of stage 1, each further stage the bands below at half the rate.
    int nextBand = bandCount_ - 1;
    double rate = sampleRate;
    while (nextBand >= 0) {
        Stage stage;
        stage.sampleRate = rate;
        // What the next stage, at half this rate, cannot take.
        const double lowestHere = rate / 2 / kRatePerMidBand;
        int first = nextBand + 1;
        while (first > 0 && bandMidFrequency(first - 1) > lowestHere)
            --first;
        stage.firstBand = first;
        stage.bands = nextBand + 1 - first;
        // Near Nyquist the bilinear transform widens a band's lower skirt (the
        // axis is compressed above it): the full-rate stage's bands, up to 0.45
        // of the rate, need 8th order to stay 16.6 dB down at the lower G^1
        // breakpoint of IEC 61260-1:2014, Table 1.
        stage.sections = stages_.empty() ? kMaxSections : 3;
        if (stage.bands > kMaxBandsPerStage)
            throw std::invalid_argument("The sample rate is too high for the band filters.");
        for (int b = 0; b < stage.bands; ++b) {
            const double fm = bandMidFrequency(first + b);
            const std::vector<Biquad> sections =
                butterworthBandPass(fm / edgeRatio, fm * edgeRatio, rate, stage.sections);
            for (int s = 0; s < stage.sections; ++s) {
                stage.gain[s][b] = static_cast<float>(sections[s].b0);
                stage.a1[s][b] = static_cast<float>(sections[s].a1);
                stage.a2[s][b] = static_cast<float>(sections[s].a2);
            }
        }
        stages_.push_back(stage);
        nextBand = first - 1;
        rate /= 2;
    }
    // Windowed sinc: h(n) = sin(pi n / 2) / (pi n), zero for even n; scaled so
    // that the gain at 0 Hz (0.5 + 2 * the sum of the odd taps) is exactly 1.
    double oddSum = 0;
    for (int n = 1; n <= kHalfBandCentre; n += 2) {
        const double r = static_cast<double>(n) / (kHalfBandCentre + 1);
        const double window = std::cyl_bessel_i(0.0, kHalfBandKaiserBeta * std::sqrt(1 - r * r))
                              / std::cyl_bessel_i(0.0, kHalfBandKaiserBeta);
        halfBand_[static_cast<std::size_t>(n)] = std::sin(kBandPi * n / 2) / (kBandPi * n) * window;
        oddSum += halfBand_[static_cast<std::size_t>(n)];
    }
    for (int n = 1; n <= kHalfBandCentre; n += 2)
        halfBand_[static_cast<std::size_t>(n)] *= 0.25 / oddSum;
    halfBand_[0] = 0.5;
    bufferA_.resize(kMaxChunk);
    bufferB_.resize(kMaxChunk);
    window_.resize(kMaxChunk + kHalfBandTaps - 1);
}

namespace {

// One stage's bands over a run of samples, with the state in locals (so it
// stays in registers, not aliased by the samples) and a fixed number of
// lanes, so the compiler runs the independent band filters side by side.
// Lanes beyond the stage's bands have zero coefficients and stay zero.
template <int Sections, int Lanes, typename Stage>
[[gnu::always_inline]] inline void runBandLanes(Stage& st, const double* samples, int count)
{
    float g[Sections][Lanes], a1[Sections][Lanes], a2[Sections][Lanes];
    float z1[Sections][Lanes], z2[Sections][Lanes], sum[Lanes] = {};
    for (int s = 0; s < Sections; ++s) {
        for (int b = 0; b < Lanes; ++b) {
            g[s][b] = st.gain[s][b];
            a1[s][b] = st.a1[s][b];
            a2[s][b] = st.a2[s][b];
            z1[s][b] = st.z1[s][b];
            z2[s][b] = st.z2[s][b];
        }
    }
    for (int i = 0; i < count; ++i) {
        float x[Lanes];
        for (int b = 0; b < Lanes; ++b)
            x[b] = static_cast<float>(samples[i]);
        for (int s = 0; s < Sections; ++s) {
            for (int b = 0; b < Lanes; ++b) {
                // Numerator g (1 - z^-2): the band-pass zeros at 0 Hz and Nyquist.
                const float in = g[s][b] * x[b];
                const float y = in + z1[s][b];
                z1[s][b] = z2[s][b] - a1[s][b] * y;
                z2[s][b] = -in - a2[s][b] * y;
                x[b] = y;
            }
        }
        // At most kMaxChunk squares in single precision: 0.0001 dB at worst.
        for (int b = 0; b < Lanes; ++b)
            sum[b] += x[b] * x[b];
    }
    for (int s = 0; s < Sections; ++s) {
        for (int b = 0; b < Lanes; ++b) {
            st.z1[s][b] = z1[s][b];
            st.z2[s][b] = z2[s][b];
        }
    }
    for (int b = 0; b < Lanes; ++b)
        st.sum[b] += sum[b];
}

}  // namespace

// Half the time of the bands goes here: where the processor has AVX2, a copy
// built for it runs eight bands to an operation instead of four (chosen once,
// when the program is loaded).
__attribute__((target_clones("avx2", "default")))
void BandFilterBank::runBands(Stage& st, const double* samples, int count)
{
    if (st.sections == 3 && st.bands <= 4)
        runBandLanes<3, 4>(st, samples, count);
    else if (st.bands <= 4)
        runBandLanes<kMaxSections, 4>(st, samples, count);
    else if (st.sections == 3)
        runBandLanes<3, kMaxBandsPerStage>(st, samples, count);
    else if (st.bands <= 8)
        runBandLanes<kMaxSections, 8>(st, samples, count);
    else
        runBandLanes<kMaxSections, kMaxBandsPerStage>(st, samples, count);
    st.samples += count;
}

int BandFilterBank::decimate(Stage& st, const double* samples, int count, double* out)
{
    // The inputs the filter sees: the stage's last ones, then this run.
    double* window = window_.data();
    std::copy(st.history.begin(), st.history.end(), window);
    std::copy(samples, samples + count, window + st.history.size());
    int produced = 0;
    for (int i = st.keepNext ? 0 : 1; i < count; i += 2) {
        const double* centre = window + i + kHalfBandCentre;
        double y = halfBand_[0] * centre[0];
        for (int n = 1; n <= kHalfBandCentre; n += 2)
            y += halfBand_[static_cast<std::size_t>(n)] * (centre[-n] + centre[n]);
        out[produced++] = y;
    }
    st.keepNext = (count - (st.keepNext ? 0 : 1)) % 2 == 0;
    std::copy(window + count, window + count + st.history.size(), st.history.begin());
    return produced;
}

void BandFilterBank::process(const double* samples, int count)
{
    if (count > kMaxChunk)
        throw std::invalid_argument("Too many samples for one call of the band filters.");
    const double* in = samples;
    double* buffers[2] = {bufferA_.data(), bufferB_.data()};
    for (std::size_t k = 0; k < stages_.size() && count > 0; ++k) {
        Stage& st = stages_[k];
        runBands(st, in, count);
        if (k + 1 == stages_.size())
            break;
        double* out = buffers[k % 2];
        count = decimate(st, in, count, out);
        in = out;
    }
}

void BandFilterBank::takeMeanSquares(std::array<double, kThirdOctaveBands>& meanSquares)
{
    meanSquares.fill(0);
    for (Stage& st : stages_) {
        for (int b = 0; b < st.bands; ++b) {
            meanSquares[static_cast<std::size_t>(st.firstBand + b)] = st.samples > 0 ? st.sum[b] / st.samples : 0;
            st.sum[b] = 0;
        }
        st.samples = 0;
    }
}

BandFilterBank::BandDesign BandFilterBank::design(int band) const
{
    BandDesign result;
    for (const Stage& st : stages_) {
        if (band >= st.firstBand && band < st.firstBand + st.bands) {
            const int b = band - st.firstBand;
            for (int s = 0; s < st.sections; ++s)
                result.sections.push_back({st.gain[s][b], 0, -st.gain[s][b], st.a1[s][b], st.a2[s][b]});
            result.sampleRate = st.sampleRate;
            return result;
        }
        std::vector<double> taps(kHalfBandTaps, 0.0);
        for (int n = 0; n <= kHalfBandCentre; ++n)
            taps[static_cast<std::size_t>(kHalfBandCentre + n)] = taps[static_cast<std::size_t>(kHalfBandCentre - n)] =
                halfBand_[static_cast<std::size_t>(n)];
        result.antiAlias.emplace_back(std::move(taps), st.sampleRate);
    }
    throw std::invalid_argument("No such band at this sample rate.");
}

}  // namespace sonavistor::dsp
