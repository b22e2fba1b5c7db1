// SPDX-License-Identifier: MIT
// Where a loudness scan spends its time: one file, one way of scanning it,
// the seconds on stdout. Driven by bench/loudness_bench.sh.
//
// usage: loudness_scan FILE MODE
//   ours         the scan as the program runs it (true peak on a second thread)
//   ours-serial  the same on one thread
//   before       the scan before our K-weighting: libebur128's integrated
//                loudness and range here, our true peak on a second thread
//   lib-tp       libebur128 for everything, its own true peak included
//   lib-i        libebur128's integrated loudness and range only, no peaks
//   tp-only      our true peak only
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ebur128.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "jobs/Loudness.h"
#include "jobs/Ebur128Reference.h"
#include "jobs/TruePeak.h"

using namespace kadrune;

namespace {

// Reads and decodes the region as the scan does, handing each block to feed.
template <class Feed>
bool Stream(CWaveFile& clip, Feed feed)
{
    CRegionReader reader;
    if (!reader.Open(clip.Snapshot()))
        return false;
    const FrameLayout layout = FrameLayoutOf(clip.Format());
    const uint32_t block = (1u << 20) / layout.blockAlign * layout.blockAlign;
    std::vector<uint8_t> raw(block);
    std::vector<float> samples(block / layout.blockAlign * layout.channels);
    for (uint64_t left = clip.RegionLength(); left >= layout.blockAlign;) {
        const int32_t got = reader.Read(raw.data(), uint32_t(std::min<uint64_t>(block, left)));
        if (got <= 0)
            return false;
        const size_t frames = size_t(got) / layout.blockAlign;
        DecodeFrames(raw.data(), frames, layout, samples.data());
        feed(samples.data(), frames);
        left -= uint64_t(frames) * layout.blockAlign;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: loudness_scan FILE ours|ours-serial|before|lib-tp|lib-i|tp-only\n");
        return 2;
    }
    const std::string mode = argv[2];
    CWaveFile clip;
    if (!clip.SetFile(argv[1])) {
        std::fprintf(stderr, "%s: not a WAV file\n", argv[1]);
        return 1;
    }
    const auto t0 = std::chrono::steady_clock::now();
    double figure = 0;
    bool ok = true;
    if (mode == "ours" || mode == "ours-serial" || mode == "lib-tp") {
        ScanOptions options;
        options.parallel = mode == "ours";
        if (mode == "lib-tp")
            options.library = MakeEbur128Reference;
        CQuietProgress quiet;
        ok = MeasureLoudness(clip, quiet, options).Ok();
        figure = AmplitudeDb(clip.Loudness().truePeak);
    } else if (mode == "lib-i") {
        ebur128_state* st = ebur128_init(clip.Format().nChannels, clip.Format().nSamplesPerSec,
                                         EBUR128_MODE_I | EBUR128_MODE_LRA);
        ok = Stream(clip, [&](const float* s, size_t n) { ebur128_add_frames_float(st, s, n); });
        ebur128_loudness_global(st, &figure);
        ebur128_destroy(&st);
    } else if (mode == "before") {
        ebur128_state* st = ebur128_init(clip.Format().nChannels, clip.Format().nSamplesPerSec,
                                         EBUR128_MODE_I | EBUR128_MODE_LRA);
        CTruePeakMeter meter(clip.Format().nChannels, clip.Format().nSamplesPerSec);
        ok = Stream(clip, [&](const float* s, size_t n) {
            std::thread peaks([&] { meter.Add(s, n); });
            ebur128_add_frames_float(st, s, n);
            peaks.join();
        });
        ebur128_loudness_global(st, &figure);
        ebur128_destroy(&st);
    } else if (mode == "tp-only") {
        CTruePeakMeter meter(clip.Format().nChannels, clip.Format().nSamplesPerSec);
        ok = Stream(clip, [&](const float* s, size_t n) { meter.Add(s, n); });
        figure = AmplitudeDb(meter.TruePeak());
    } else {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        return 2;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!ok)
        return 1;
    std::printf("%.3f\t%.2f\n", seconds, figure);
    return 0;
}
