#pragma once
// Reading a WAV file as the sound-card meter's input: 16- and 24-bit integer
// and 32-bit float samples, one channel of it, block by block (an hour-long
// file need not fit in memory).

#include <cstdint>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace sonavistor::dsp {

// A file that cannot be read as a WAV file; what() is the text for the user.
class WavError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct WavFormat {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    bool floatingPoint = false;
    std::uint64_t frames = 0;  // as the data chunk's size gives it
};

class WavReader {
public:
    // Opens the file and reads its format; throws WavError when it is missing,
    // no WAV file, or holds samples of another kind.
    explicit WavReader(const std::string& path);

    const WavFormat& format() const { return format_; }

    // Reads up to samples.size() frames of one channel (0 is the first) as
    // floats of full scale 1.0; returns how many, 0 at the end of the data.
    // Throws WavError for a channel the file does not have.
    std::size_t read(std::span<float> samples, int channel);

private:
    std::string path_;
    std::ifstream file_;
    WavFormat format_;
    int bytesPerSample_ = 0;
    std::uint64_t framesLeft_ = 0;
    std::vector<unsigned char> raw_;
};

}  // namespace sonavistor::dsp
