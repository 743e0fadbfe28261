#include "dsp/wav_file.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace sonavistor::dsp {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

std::uint32_t littleEndian32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t littleEndian16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

WavReader::WavReader(const std::string& path)
    : path_(path), file_(path, std::ios::binary)
{
    const auto fail = [&](const std::string& why) { throw WavError(path + ": " + why); };
    if (!file_)
        fail("the file cannot be opened.");
    std::array<unsigned char, 12> riff{};
    if (!file_.read(reinterpret_cast<char*>(riff.data()), riff.size()) || std::memcmp(riff.data(), "RIFF", 4) != 0
        || std::memcmp(riff.data() + 8, "WAVE", 4) != 0)
        fail("not a WAV file.");
    bool haveFormat = false;
    std::uint16_t encoding = 0;
    int blockAlign = 0;
    // Chunks until the data; others (lists, cues, broadcast extensions) are skipped.
    for (;;) {
        std::array<unsigned char, 8> header{};
        if (!file_.read(reinterpret_cast<char*>(header.data()), header.size()))
            fail(haveFormat ? "the WAV file has no sound data." : "the WAV file has no format chunk.");
        const std::uint32_t size = littleEndian32(header.data() + 4);
        if (std::memcmp(header.data(), "fmt ", 4) == 0) {
            if (size < 16 || size > 4096)
                fail("the WAV file's format chunk is damaged.");
            std::vector<unsigned char> fmt(size + (size & 1));
            if (!file_.read(reinterpret_cast<char*>(fmt.data()), static_cast<std::streamsize>(fmt.size())))
                fail("the WAV file's format chunk is damaged.");
            encoding = littleEndian16(fmt.data());
            format_.channels = littleEndian16(fmt.data() + 2);
            format_.sampleRate = static_cast<int>(littleEndian32(fmt.data() + 4));
            blockAlign = littleEndian16(fmt.data() + 12);
            format_.bitsPerSample = littleEndian16(fmt.data() + 14);
            // WAVE_FORMAT_EXTENSIBLE names the real encoding in the first two
            // bytes of its sub-format.
            if (encoding == kFormatExtensible) {
                if (size < 40)
                    fail("the WAV file's format chunk is damaged.");
                encoding = littleEndian16(fmt.data() + 24);
            }
            haveFormat = true;
        } else if (std::memcmp(header.data(), "data", 4) == 0) {
            if (!haveFormat)
                fail("the WAV file has no format chunk before its sound data.");
            framesLeft_ = blockAlign > 0 ? size / static_cast<std::uint32_t>(blockAlign) : 0;
            break;
        } else {
            file_.seekg(size + (size & 1), std::ios::cur);
        }
    }
    format_.floatingPoint = encoding == kFormatFloat;
    const bool supported = (encoding == kFormatPcm && (format_.bitsPerSample == 16 || format_.bitsPerSample == 24))
                           || (encoding == kFormatFloat && format_.bitsPerSample == 32);
    if (!supported) {
        const std::string kind = encoding == kFormatPcm     ? std::to_string(format_.bitsPerSample) + "-bit integer"
                                 : encoding == kFormatFloat ? std::to_string(format_.bitsPerSample) + "-bit float"
                                                            : "encoding " + std::to_string(encoding);
        fail("WAV samples of " + kind + " cannot be read; 16- or 24-bit integer and 32-bit float can.");
    }
    bytesPerSample_ = format_.bitsPerSample / 8;
    if (format_.channels < 1 || blockAlign != format_.channels * bytesPerSample_ || format_.sampleRate <= 0)
        fail("the WAV file's format chunk is damaged.");
    format_.frames = framesLeft_;
}

std::size_t WavReader::read(std::span<float> samples, int channel)
{
    if (channel < 0 || channel >= format_.channels)
        throw WavError(path_ + ": the file has " + std::to_string(format_.channels) + " channel(s); channel "
                       + std::to_string(channel + 1) + " does not exist.");
    const std::size_t frames = static_cast<std::size_t>(std::min<std::uint64_t>(samples.size(), framesLeft_));
    const std::size_t frameBytes = static_cast<std::size_t>(format_.channels * bytesPerSample_);
    raw_.resize(frames * frameBytes);
    file_.read(reinterpret_cast<char*>(raw_.data()), static_cast<std::streamsize>(raw_.size()));
    // A file cut short ends where its data ends.
    const std::size_t got = static_cast<std::size_t>(file_.gcount()) / frameBytes;
    framesLeft_ = got < frames ? 0 : framesLeft_ - got;
    const unsigned char* p = raw_.data() + static_cast<std::size_t>(channel * bytesPerSample_);
    if (format_.floatingPoint) {
        for (std::size_t i = 0; i < got; ++i, p += frameBytes) {
            const std::uint32_t bits = littleEndian32(p);
            std::memcpy(&samples[i], &bits, sizeof(float));
        }
    } else if (bytesPerSample_ == 2) {
        for (std::size_t i = 0; i < got; ++i, p += frameBytes)
            samples[i] = static_cast<float>(static_cast<std::int16_t>(littleEndian16(p))) / 32768.0f;
    } else {
        for (std::size_t i = 0; i < got; ++i, p += frameBytes) {
            // Sign-extend the 24 bits through the top of a 32-bit word.
            const auto word = static_cast<std::int32_t>(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16
                                                        | std::uint32_t(p[2]) << 24);
            samples[i] = static_cast<float>(word >> 8) / 8388608.0f;
        }
    }
    return got;
}

}  // namespace sonavistor::dsp
