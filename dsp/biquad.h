#pragma once
// Second-order sections: the coefficients every filter of the signal path is
// made of, their frequency response, and the state that runs them.

#include <complex>
#include <numbers>

namespace sonavistor::dsp {

// H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2)
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

// The section's complex response at frequency f for the sample rate fs.
inline std::complex<double> biquadResponse(const Biquad& q, double f, double fs)
{
    const std::complex<double> zInv = std::polar(1.0, -2 * std::numbers::pi * f / fs);
    return (q.b0 + zInv * (q.b1 + zInv * q.b2)) / (1.0 + zInv * (q.a1 + zInv * q.a2));
}

// Transposed direct form II: two state values, good numerical behaviour in
// double precision for the low corner frequencies of the weightings.
struct BiquadState {
    double z1 = 0, z2 = 0;

    double step(const Biquad& q, double x)
    {
        const double y = q.b0 * x + z1;
        z1 = q.b1 * x - q.a1 * y + z2;
        z2 = q.b2 * x - q.a2 * y;
        return y;
    }
};

}  // namespace sonavistor::dsp
