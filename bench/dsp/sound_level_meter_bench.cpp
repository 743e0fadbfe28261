// What the sound-card meter's signal path costs: 48 kHz mono through A, C and
// Z with F and S, Leq, Lmax and the C peak, with and without the 31 bands.
// Prints the share of one core it takes live and the time an hour-long
// 16-bit WAV file takes, from the processor time of a minute of audio read
// from a WAV file (in the page cache) by WavReader.

#include "dsp/sound_level_meter.h"
#include "dsp/wav_file.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <vector>

namespace {

using namespace sonavistor::dsp;

constexpr int kRate = 48000;
constexpr int kSeconds = 60;

// Traffic-like test signal: a few tones over white noise, as a 16-bit mono
// WAV file.
void writeMinuteOfSound(const std::string& path)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(kRate) * kSeconds);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(state >> 8) / (1u << 24) - 0.5) * 0.1;
        const double t = static_cast<double>(i) / kRate;
        const double tones = 0.2 * std::sin(2 * M_PI * 97 * t) + 0.05 * std::sin(2 * M_PI * 2150 * t);
        samples[i] = static_cast<std::int16_t>(std::lround((noise + tones) * 32767));
    }
    std::ofstream file(path, std::ios::binary);
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file.put(static_cast<char>(value >> (8 * i)));
    };
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    file.write("RIFF", 4);
    put(36 + dataBytes, 4);
    file.write("WAVEfmt ", 8);
    put(16, 4);
    put(1, 2);  // integer samples
    put(1, 2);  // mono
    put(kRate, 4);
    put(kRate * 2, 4);
    put(2, 2);
    put(16, 2);
    file.write("data", 4);
    put(dataBytes, 4);
    file.write(reinterpret_cast<const char*>(samples.data()), dataBytes);  // little-endian host
}

void BM_MinuteOfAudio(benchmark::State& state)
{
    const bool bands = state.range(0) != 0;
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("minute.wav")).toStdString();
    writeMinuteOfSound(path);
    std::vector<float> block(4096);
    std::vector<SecondFigures> seconds;
    double processorSeconds = 0;
    long minutes = 0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        SoundLevelMeter meter({kRate, 100, bands});
        WavReader reader(path);
        seconds.clear();
        while (const std::size_t n = reader.read(block, 0))
            meter.feed(std::span<const float>(block.data(), n), seconds);
        benchmark::DoNotOptimize(seconds.data());
        processorSeconds += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        ++minutes;
    }
    const double perAudioSecond = processorSeconds / static_cast<double>(minutes * kSeconds);
    state.counters["core_percent"] = 100 * perAudioSecond;
    state.counters["hour_file_s"] = 3600 * perAudioSecond;
    state.counters["x_realtime"] = 1 / perAudioSecond;
}

BENCHMARK(BM_MinuteOfAudio)->ArgName("bands")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
