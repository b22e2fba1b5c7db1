// SPDX-License-Identifier: MIT
// The per-block work of the jobs, against memcpy of the same 16384 bytes:
// the envelope at several gains and bit depths, the peak scan, the loudness
// decoding, the device conversion, and ReadProcessed over a file in the page
// cache. Prints each as a ratio to the reference.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "jobs/Loudness.h"
#include "wave/SampleFormat.h"
#include "wave/WaveFile.h"

using namespace kadrune;

namespace {

std::vector<uint8_t> Noise(size_t n)
{
    std::vector<uint8_t> b(n);
    uint32_t x = 12345;
    for (uint8_t& v : b) {
        x = x * 1103515245u + 12345u;
        v = uint8_t(x >> 16);
    }
    return b;
}

// Stereo of one coding: range(0) bits, range(1) 1 for float. Float samples
// lie within full scale, as real ones do; integer ones are noise.
WaveFormat StereoFormat(benchmark::State& state)
{
    const uint16_t bits = uint16_t(state.range(0));
    const uint16_t align = uint16_t(2 * (bits / 8));
    return {uint16_t(state.range(1) ? 3 : 1), 2, 44100, 44100u * align, align, bits, 0};
}

std::vector<uint8_t> StereoBlock(const WaveFormat& wfx)
{
    std::vector<uint8_t> b = Noise(kBlockSize);
    if (wfx.wFormatTag != 3)
        return b;
    uint32_t x = 777;
    for (size_t at = 0; at + wfx.wBitsPerSample / 8 <= b.size(); at += wfx.wBitsPerSample / 8) {
        x = x * 1103515245u + 12345u;
        const double v = double(int32_t(x)) / 2147483648.0;
        if (wfx.wBitsPerSample == 64) {
            std::memcpy(b.data() + at, &v, 8);
        } else {
            const float f = float(v);
            std::memcpy(b.data() + at, &f, 4);
        }
    }
    return b;
}

void BM_Memcpy(benchmark::State& state)
{
    std::vector<uint8_t> src = Noise(kBlockSize), dst(kBlockSize);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kBlockSize);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlockSize);
}

// state.range(0): bits; state.range(1): level.
void BM_Envelope(benchmark::State& state)
{
    CWaveFile clip;
    uint16_t bits = uint16_t(state.range(0));
    clip.Describe({1, 2, 44100, 44100u * 2 * (bits / 8), uint16_t(2 * (bits / 8)), bits, 0}, 1u << 30);
    clip.SetLevel(int32_t(state.range(1)));
    std::vector<uint8_t> src = Noise(kBlockSize), block(kBlockSize);
    uint32_t pos = 0;
    for (auto _ : state) {
        std::memcpy(block.data(), src.data(), kBlockSize);
        clip.ApplyEnvelope(pos, int32_t(kBlockSize), block.data());
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
        pos = (pos + kBlockSize) % (1u << 29);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlockSize);
}

// Float stereo at a fixed level: state.range(0) bits, range(1) level.
void BM_FloatEnvelope(benchmark::State& state)
{
    CWaveFile clip;
    const uint16_t bits = uint16_t(state.range(0));
    const uint16_t align = uint16_t(2 * (bits / 8));
    clip.Describe({3, 2, 44100, 44100u * align, align, bits, 0}, 1u << 30);
    clip.SetLevel(int32_t(state.range(1)));
    std::vector<uint8_t> src = StereoBlock(clip.Format()), block(kBlockSize);
    uint32_t pos = 0;
    for (auto _ : state) {
        std::memcpy(block.data(), src.data(), kBlockSize);
        clip.ApplyEnvelope(pos, int32_t(kBlockSize), block.data());
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
        pos = (pos + kBlockSize) % (1u << 29);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlockSize);
}

// Blocks inside a 10 s fade-in, stepped (range(1) 0) or smooth (1): what a
// ramp frame by frame costs against one gain a block. state.range(0): bits.
void BM_FadeEnvelope(benchmark::State& state)
{
    CWaveFile clip;
    uint16_t bits = uint16_t(state.range(0));
    const uint16_t align = uint16_t(2 * (bits / 8));
    clip.Describe({1, 2, 44100, 44100u * align, align, bits, 0}, 1u << 30);
    clip.SetFeedIn(10);
    clip.SetSmoothFades(state.range(1) != 0);
    const uint32_t fadeBytes = 10u * 44100u * align;
    std::vector<uint8_t> src = Noise(kBlockSize), block(kBlockSize);
    uint32_t pos = 0;
    for (auto _ : state) {
        std::memcpy(block.data(), src.data(), kBlockSize);
        clip.ApplyEnvelope(pos, int32_t(kBlockSize), block.data());
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
        pos = (pos + kBlockSize) % (fadeBytes - kBlockSize);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlockSize);
}

void BM_Peak(benchmark::State& state)
{
    const WaveFormat wfx = StereoFormat(state);
    std::vector<uint8_t> block = StereoBlock(wfx);
    for (auto _ : state) {
        benchmark::DoNotOptimize(PeakOfBlock(wfx, block.data(), kBlockSize));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlockSize);
}

void BM_LoudnessDecode(benchmark::State& state)
{
    const WaveFormat wfx = StereoFormat(state);
    const FrameLayout layout = FrameLayoutOf(wfx);
    std::vector<uint8_t> block = StereoBlock(wfx);
    const size_t frames = kBlockSize / wfx.nBlockAlign;
    std::vector<float> out(frames * 2);
    for (auto _ : state) {
        DecodeFrames(block.data(), frames, layout, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlockSize);
}

void BM_DeviceConvert(benchmark::State& state)
{
    const WaveFormat wfx = StereoFormat(state);
    std::vector<uint8_t> block = StereoBlock(wfx), out(2 * kBlockSize);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ConvertForDevice(wfx, block.data(), kBlockSize, out.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlockSize);
}

void BM_ReadProcessed(benchmark::State& state)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / "kadrune-block-bench.wav").string();
    const uint32_t size = 64u << 20;
    {
        CWaveWriter out;
        out.m_wfx = {1, 2, 44100, 176400, 4, 16, 0};
        std::vector<uint8_t> noise = Noise(kBlockSize);
        bool written = out.CreateOutput(path).Ok();
        for (uint32_t done = 0; written && done < size; done += kBlockSize)
            written = out.WriteData(noise.data(), int32_t(kBlockSize)) == int32_t(kBlockSize);
        if (!written || !out.FinishOutput()) {
            state.SkipWithError("cannot write the source");
            return;
        }
    }
    CWaveFile clip;
    if (!clip.SetFile(path)) {
        state.SkipWithError("cannot list the source");
        return;
    }
    clip.SetLevel(int32_t(state.range(0)));
    std::vector<uint8_t> block(kBlockSize);
    int64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CRegionReader reader;
        (void)reader.Open(clip.Snapshot());
        state.ResumeTiming();
        int32_t got;
        while ((got = reader.ReadProcessed(block.data(), kBlockSize)) > 0)
            bytes += got;
        state.PauseTiming();
        reader.Close();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(bytes);
    std::filesystem::remove(path);
}

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_Envelope)->Args({16, 1000})->Args({16, 500})->Args({16, 2000})->Args({16, 32768000})
    ->Args({8, 500});
BENCHMARK(BM_FadeEnvelope)->Args({8, 0})->Args({8, 1})->Args({16, 0})->Args({16, 1})
    ->Args({24, 0})->Args({24, 1});
BENCHMARK(BM_FloatEnvelope)->Args({32, 500})->Args({64, 500});
BENCHMARK(BM_Peak)->Args({8, 0})->Args({16, 0})->Args({24, 0})->Args({32, 0})->Args({32, 1})
    ->Args({64, 1});
BENCHMARK(BM_LoudnessDecode)->Args({8, 0})->Args({16, 0})->Args({24, 0})->Args({32, 1})
    ->Args({64, 1});
BENCHMARK(BM_DeviceConvert)->Args({24, 0})->Args({64, 1});
BENCHMARK(BM_ReadProcessed)->Arg(1000)->Arg(500);

// Keeps bytes per second of every run, to print ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.counters.count("bytes_per_second"))
                rates[r.benchmark_name()] = r.counters.at("bytes_per_second");
    }
    std::map<std::string, double> rates;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ref = reporter.rates.find("BM_Memcpy");
    if (ref == reporter.rates.end() || ref->second <= 0)
        return 0;
    std::printf("\ntime per byte against memcpy of a 16384-byte block:\n");
    for (const auto& [name, rate] : reporter.rates)
        if (rate > 0)
            std::printf("  %-32s %8.2fx\n", name.c_str(), ref->second / rate);
    benchmark::Shutdown();
    return 0;
}
