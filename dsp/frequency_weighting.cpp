#include "dsp/frequency_weighting.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>

namespace sonavistor::dsp {
namespace {

constexpr double kPi = std::numbers::pi;
// Where the low-pass meets its target exactly besides 0 Hz and Nyquist:
// chosen by trying 6 to 12 kHz, it gives the smallest largest error from
// 10 Hz to 10 kHz at 44.1 and 48 kHz.
constexpr double kMatchFrequency = 9000;

// s^2 / ((s + wa)(s + wb)) as two first-order sections (1 - z^-1) / (1 - p z^-1)
// whose magnitude is exactly the analog one at W = 2 fs sin(w/2), where the
// bilinear transform gives it at 2 fs tan(w/2): |1 - p z^-1|^2 =
// (1 - p)^2 + 4 p sin^2(w/2) is proportional to W^2 + wp^2 when
// (1 - p)^2 / p = (wp / fs)^2. Below 1 kHz W differs from 2 pi f by at most
// 0.09 % at 44.1 kHz (the bilinear transform's error is twice that, the other
// way), so A's slope between 100 Hz and 1 kHz stays within 0.003 dB.
double sineMappedPole(double f, double fs)
{
    const double r = 2 * kPi * f / fs;
    const double b = 2 + r * r;
    return (b - std::sqrt(b * b - 4)) / 2;
}

Biquad highPassPair(double fa, double fb, double fs)
{
    const double pa = sineMappedPole(fa, fs);
    const double pb = sineMappedPole(fb, fs);
    const double g = std::sqrt(pa * pb);
    return {g, -2 * g, g, -(pa + pb), pa * pb};
}

// |H(e^jw)|^2 of a biquad numerator written in the basis
//   phi0 = cos^2(w/2), phi1 = sin^2(w/2), phi2 = 4 phi0 phi1,
// where |b0 + b1 z^-1 + b2 z^-2|^2 = (b0+b1+b2)^2 phi0 + (b0-b1+b2)^2 phi1 - 4 b0 b2 phi2.
// Any non-negative target in that basis with B0, B1 >= 0 and W^2 + B2 >= 0
// factors back into real coefficients.
struct PhiBasis {
    double phi0, phi1, phi2;
};

PhiBasis phiAt(double f, double fs)
{
    const double s = std::sin(kPi * f / fs);
    const double phi1 = s * s;
    const double phi0 = 1 - phi1;
    return {phi0, phi1, 4 * phi0 * phi1};
}

double denominatorSquared(const Biquad& q, double f, double fs)
{
    const PhiBasis p = phiAt(f, fs);
    const double s0 = 1 + q.a1 + q.a2;
    const double s1 = 1 - q.a1 + q.a2;
    return s0 * s0 * p.phi0 + s1 * s1 * p.phi1 - 4 * q.a2 * p.phi2;
}

// The double pole at f4 is where the plain bilinear transform fails: it maps
// the analog axis up to infinity onto the digital one up to Nyquist, so at
// 48 kHz the response is 1.2 dB low at 10 kHz. Instead the poles are placed
// by matched z (z = e^(sT), exact positions) and the numerator is chosen so
// that the magnitude equals the target at 0 Hz, at Nyquist and at one
// frequency between; between those points the error stays small (see the
// README for the figures). target(f) is the squared magnitude wanted of this
// section alone.
template <typename Target>
Biquad magnitudeMatchedLowPass(double f4, double fs, double matchFrequency, Target target)
{
    Biquad q;
    const double p = std::exp(-2 * kPi * f4 / fs);
    q.a1 = -2 * p;
    q.a2 = p * p;
    const double nyquist = fs / 2;
    const double bigB0 = target(0.0) * denominatorSquared(q, 0.0, fs);
    const double bigB1 = target(nyquist) * denominatorSquared(q, nyquist, fs);
    const PhiBasis m = phiAt(matchFrequency, fs);
    const double bigB2 =
        (target(matchFrequency) * denominatorSquared(q, matchFrequency, fs) - bigB0 * m.phi0 - bigB1 * m.phi1) /
        m.phi2;
    const double r0 = std::sqrt(bigB0);
    const double r1 = std::sqrt(bigB1);
    const double w = (r0 + r1) / 2;
    const double discriminant = w * w + bigB2;
    if (discriminant < 0)
        throw std::invalid_argument("The weighting filter cannot be matched at this sample rate.");
    q.b0 = (w + std::sqrt(discriminant)) / 2;
    q.b1 = (r0 - r1) / 2;
    q.b2 = w - q.b0;
    return q;
}

double analogHighPassSquared(double f, double fa, double fb)
{
    const double f2 = f * f;
    return (f2 / (f2 + fa * fa)) * (f2 / (f2 + fb * fb));
}

}  // namespace

WeightingFilters designWeightings(double fs)
{
    if (!(fs >= 44100))
        throw std::invalid_argument("The sound-card meter needs a sample rate of at least 44.1 kHz.");
    WeightingFilters filters;
    filters.highPass = highPassPair(kWeightingF1, kWeightingF1, fs);
    filters.midHighPass = highPassPair(kWeightingF2, kWeightingF3, fs);
    // The low-pass also takes up what the high-pass before it loses near
    // Nyquist, so C (and A through it) is matched as a whole.
    const auto target = [&](double f) {
        const double lowPass = 1 / std::pow(1 + (f / kWeightingF4) * (f / kWeightingF4), 2);
        if (f == 0)
            return lowPass;
        const double digitalHighPass = std::norm(biquadResponse(filters.highPass, f, fs));
        return lowPass * analogHighPassSquared(f, kWeightingF1, kWeightingF1) / digitalHighPass;
    };
    filters.lowPass = magnitudeMatchedLowPass(kWeightingF4, fs, kMatchFrequency, target);
    const double kilohertz = 1000;
    const std::complex<double> c =
        biquadResponse(filters.highPass, kilohertz, fs) * biquadResponse(filters.lowPass, kilohertz, fs);
    filters.gainC = 1 / std::abs(c);
    filters.gainA = 1 / std::abs(c * biquadResponse(filters.midHighPass, kilohertz, fs));
    return filters;
}

}  // namespace sonavistor::dsp
