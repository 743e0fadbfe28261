#include "dsp/wav_file.h"
#include "tests/dsp/signal.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace sonavistor::dsp {
namespace {

using Bytes = std::vector<unsigned char>;

void put(Bytes& b, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void tag(Bytes& b, const char* name)
{
    b.insert(b.end(), name, name + 4);
}

// A WAV file as the format's documentation lays it out, with a LIST chunk
// before the data as many recorders write; extensible puts the encoding in
// WAVE_FORMAT_EXTENSIBLE's sub-format.
Bytes wav(std::uint16_t encoding, int channels, int bits, const Bytes& data, bool extensible = false)
{
    Bytes b;
    tag(b, "RIFF");
    put(b, 0, 4);  // readers do not rely on the RIFF size
    tag(b, "WAVE");
    tag(b, "fmt ");
    put(b, extensible ? 40 : 16, 4);
    put(b, extensible ? 0xFFFE : encoding, 2);
    put(b, static_cast<std::uint32_t>(channels), 2);
    put(b, 48000, 4);
    put(b, static_cast<std::uint32_t>(48000 * channels * bits / 8), 4);
    put(b, static_cast<std::uint32_t>(channels * bits / 8), 2);
    put(b, static_cast<std::uint32_t>(bits), 2);
    if (extensible) {
        put(b, 22, 2);
        put(b, static_cast<std::uint32_t>(bits), 2);
        put(b, 0, 4);
        put(b, encoding, 2);
        b.insert(b.end(), 14, 0);  // the rest of the sub-format GUID
    }
    tag(b, "LIST");
    put(b, 3, 4);
    b.insert(b.end(), {'a', 'b', 'c', 0});  // odd size, padded to even
    tag(b, "data");
    put(b, static_cast<std::uint32_t>(data.size()), 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

class WavFileTest : public testing::Test {
protected:
    std::string write(const Bytes& bytes)
    {
        const std::string path = dir_.filePath(QString::number(++files_) + QStringLiteral(".wav")).toStdString();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::vector<float> readAll(const std::string& path, int channel)
    {
        WavReader reader(path);
        std::vector<float> all, block(2);  // small blocks: reads continue across calls
        while (const std::size_t n = reader.read(block, channel))
            all.insert(all.end(), block.begin(), block.begin() + static_cast<long>(n));
        return all;
    }
    QTemporaryDir dir_;
    int files_ = 0;
};

TEST_F(WavFileTest, ReadsOneChannelOfEachSampleKind)
{
    // 16-bit stereo, right channel: 0x4000 = 0.5, 0x8000 = -1, 0xFFFF = -1/32768.
    Bytes data;
    for (std::uint32_t right : {0x4000u, 0x8000u, 0xFFFFu}) {
        put(data, 0x1234, 2);
        put(data, right, 2);
    }
    EXPECT_EQ(readAll(write(wav(1, 2, 16, data)), 1), (std::vector<float>{0.5f, -1.0f, -1.0f / 32768}));
    // 24-bit mono: 0x400000 = 0.5, 0x800000 = -1, 0xC00000 = -0.5.
    data.clear();
    for (std::uint32_t s : {0x400000u, 0x800000u, 0xC00000u})
        put(data, s, 3);
    EXPECT_EQ(readAll(write(wav(1, 1, 24, data)), 0), (std::vector<float>{0.5f, -1.0f, -0.5f}));
    // 32-bit float mono, plain and extensible.
    data.clear();
    for (float s : {0.25f, -0.75f}) {
        std::uint32_t bits;
        std::memcpy(&bits, &s, 4);
        put(data, bits, 4);
    }
    EXPECT_EQ(readAll(write(wav(3, 1, 32, data)), 0), (std::vector<float>{0.25f, -0.75f}));
    EXPECT_EQ(readAll(write(wav(3, 1, 32, data, true)), 0), (std::vector<float>{0.25f, -0.75f}));
}

TEST_F(WavFileTest, BadFilesAndChannelsAreClearErrors)
{
    const auto message = [&](const Bytes& bytes, int channel = 0) -> std::string {
        try {
            readAll(write(bytes), channel);
        } catch (const WavError& e) {
            return e.what();
        }
        return "no error";
    };
    EXPECT_NE(message({'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}).find("not a WAV file"), std::string::npos);
    EXPECT_NE(message(wav(1, 1, 8, {1, 2})).find("8-bit integer cannot be read"), std::string::npos);
    EXPECT_NE(message(wav(3, 1, 64, Bytes(8))).find("64-bit float cannot be read"), std::string::npos);
    Bytes noData = wav(1, 1, 16, {});
    noData.resize(noData.size() - 8);  // drop the data chunk's header
    EXPECT_NE(message(noData).find("no sound data"), std::string::npos);
    EXPECT_NE(message(wav(1, 2, 16, Bytes(4)), 2).find("channel 3 does not exist"), std::string::npos);
    EXPECT_THROW(WavReader(dir_.filePath(QStringLiteral("missing.wav")).toStdString()), WavError);
}

TEST_F(WavFileTest, A16BitSineAtMinus20DbfsReads100DbWithCalibration120)
{
    Bytes data;
    for (float s : test::sine(1000, 0.1, 3, 48000))
        put(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s * 32767))), 2);
    const std::vector<float> samples = readAll(write(wav(1, 1, 16, data)), 0);
    const auto seconds = test::measure(samples, {48000, 120, false});
    ASSERT_EQ(seconds.size(), 3u);
    // 0.1 * 32767 / 32768 of full scale: 20 log10(0.1 * 32767 / 32768) = -20.0003 dB.
    for (Weighting w : {Weighting::A, Weighting::C, Weighting::Z})
        EXPECT_NEAR(seconds[2][w].leq, 100.0, 0.01);
}

}  // namespace
}  // namespace sonavistor::dsp
