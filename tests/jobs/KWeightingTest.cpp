// SPDX-License-Identifier: MIT
// Our K-weighting, gates and true peak against libebur128 run here on the
// same file, for every sample coding and mono, stereo and 5.1; and each
// vector loop against the one-sample-at-a-time loop.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <ebur128.h>

#include "jobs/JobTestSupport.h"
#include "jobs/KWeighting.h"
#include "jobs/Loudness.h"
#include "jobs/Ebur128Reference.h"
#include "jobs/LoudnessSignals.h"
#include "jobs/TruePeak.h"

namespace kadrune::test {
namespace {

// Noise whose level moves every two seconds, so that the gates and the range
// have work to do, with a quiet stretch under the relative gate.
Signal Moving(unsigned channels, unsigned rate, uint32_t seed)
{
    Signal s{channels, rate, {}};
    const double levels[] = {0.05, 0.2, 0.002, 0.4, 0.1, 0.3, 0.01};
    for (double rms : levels) {
        const Signal part = Noise(channels, rate, 2.0, rms, 0.3, seed++);
        s.x.insert(s.x.end(), part.x.begin(), part.x.end());
    }
    return s;
}

LoudnessInfo Measure(const std::filesystem::path& path, ScanOptions options)
{
    CWaveFile clip;
    Load(clip, path);
    CQuietProgress quiet;
    EXPECT_TRUE(MeasureLoudness(clip, quiet, options).Ok());
    return clip.Loudness();
}

struct Layout {
    unsigned channels, rate;
};
const Layout kLayouts[] = {{1, 44100}, {2, 48000}, {6, 48000}};

TEST(KWeighting, EveryCodingAndLayoutAgreesWithLibebur128)
{
    TempDir dir;
    uint32_t seed = 5;
    for (const Layout& l : kLayouts) {
        const Signal s = Moving(l.channels, l.rate, seed += 10);
        for (const Coding& c : kCodings) {
            const auto path = dir / (std::string(c.name) + ".wav");
            Write(path, s, c);
            ScanOptions library;
            library.library = MakeEbur128Reference;
            const LoudnessInfo want = Measure(path, library);
            ASSERT_TRUE(std::isfinite(want.integrated));
            ASSERT_GT(want.range, 3.0); // the signal's levels are wide apart
            for (Isa isa : {Isa::Scalar, Isa::Sse2, Isa::Avx2}) {
                if (!IsaSupported(isa))
                    continue;
                ScanOptions ours;
                ours.isa = isa;
                const LoudnessInfo got = Measure(path, ours);
                const std::string where = std::string(c.name) + ", " + std::to_string(l.channels) +
                                          " ch, isa " + std::to_string(int(isa));
                EXPECT_NEAR(want.integrated, got.integrated, 0.01) << where;
                EXPECT_NEAR(want.range, got.range, 0.01) << where;
                EXPECT_NEAR(AmplitudeDb(want.truePeak), AmplitudeDb(got.truePeak), 0.01) << where;
                EXPECT_NEAR(AmplitudeDb(want.samplePeak), AmplitudeDb(got.samplePeak), 0.001) << where;
            }
        }
    }
}

// The vector loops reach the scalar one's figures on random signals fed in
// blocks of odd sizes, every step and block boundary crossed mid-call.
TEST(KWeighting, VectorLoopsMatchTheScalarOne)
{
    for (unsigned channels : {1u, 2u, 3u, 5u, 6u, 8u}) {
        const Signal s = Moving(channels, 44100, 40 + channels);
        const std::vector<float> f(s.x.begin(), s.x.end());
        std::vector<double> weights(channels, 1.0);
        if (channels >= 6)
            weights[3] = 0.0, weights[4] = 1.41, weights[5] = 1.41;
        auto run = [&](Isa isa, size_t chunk) {
            CKWeightedMeter k(s.rate, weights, isa);
            CTruePeakMeter p(channels, s.rate, TruePeakFilter::WindowedSinc, isa);
            for (size_t at = 0; at < s.Frames(); at += chunk) {
                const size_t n = std::min(chunk, s.Frames() - at);
                k.Add(f.data() + at * channels, n);
                p.Add(f.data() + at * channels, n);
            }
            return std::array<double, 4>{k.Integrated(), k.Range(), p.TruePeak(), p.SamplePeak()};
        };
        const auto want = run(Isa::Scalar, s.Frames());
        for (Isa isa : {Isa::Sse2, Isa::Avx2}) {
            if (!IsaSupported(isa))
                continue;
            for (size_t chunk : {size_t(997), size_t(4410), s.Frames()}) {
                const auto got = run(isa, chunk);
                EXPECT_NEAR(want[0], got[0], 1e-6) << channels << " ch";
                EXPECT_NEAR(want[1], got[1], 1e-6) << channels << " ch";
                EXPECT_NEAR(want[2], got[2], 1e-6 * want[2]) << channels << " ch";
                EXPECT_EQ(want[3], got[3]) << channels << " ch";
            }
        }
    }
}

// A scan on its threads, the next block read and decoded while this one is
// measured, gives the figures of the scan on one thread: over several blocks
// of the threads' size (4 MiB), trimmed at both ends, with and without fades.
TEST(KWeighting, ThreadsMeasureWhatOneThreadDoes)
{
    TempDir dir;
    const Signal s = Moving(6, 48000, 77); // 14 s: 4 MiB is 4.9 s of 24-bit 5.1
    for (const Coding& c : {kCodings[1], kCodings[2], kCodings[4]}) {
        const auto path = dir / (std::string(c.name) + ".wav");
        Write(path, s, c);
        const uint32_t align = 6 * c.bits / 8;
        for (const bool fades : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fades ? " with fades" : ""));
            auto run = [&](bool parallel) {
                CWaveFile clip;
                Load(clip, path);
                clip.SetSkipIn(48000u * align / 3);
                clip.SetSkipOutAt(clip.DataSize() - 5000u * align);
                if (fades) {
                    clip.SetFeedIn(2);
                    clip.SetFeedOut(3);
                }
                ScanOptions options;
                options.parallel = parallel;
                CQuietProgress quiet;
                LoudnessInfo m;
                EXPECT_TRUE(MeasureAfterFades(clip, quiet, m, options).Ok());
                return m;
            };
            const LoudnessInfo one = run(false), threads = run(true);
            ASSERT_TRUE(one.valid && threads.valid);
            EXPECT_DOUBLE_EQ(one.seconds, threads.seconds);
            EXPECT_NEAR(one.integrated, threads.integrated, 1e-9);
            EXPECT_NEAR(one.range, threads.range, 1e-9);
            EXPECT_NEAR(one.truePeak, threads.truePeak, 1e-7 * one.truePeak);
            EXPECT_EQ(one.samplePeak, threads.samplePeak);
        }
    }
}

// An album's loudness pools the clips' blocks, as libebur128's of several
// states does.
TEST(KWeighting, AlbumPoolsBlocksAsLibebur128)
{
    const Signal a = Moving(2, 48000, 70);
    const Signal b = Noise(2, 48000, 5.0, 0.02, 0.5, 80);
    std::vector<ebur128_state*> states;
    std::vector<std::unique_ptr<CKWeightedMeter>> ours;
    for (const Signal* s : {&a, &b}) {
        const std::vector<float> f(s->x.begin(), s->x.end());
        states.push_back(ebur128_init(2, s->rate, EBUR128_MODE_I));
        ebur128_add_frames_float(states.back(), f.data(), s->Frames());
        ours.push_back(std::make_unique<CKWeightedMeter>(s->rate, std::vector<double>{1.0, 1.0}));
        ours.back()->Add(f.data(), s->Frames());
    }
    double want = 0;
    ASSERT_EQ(EBUR128_SUCCESS, ebur128_loudness_global_multiple(states.data(), 2, &want));
    EXPECT_NEAR(want, CKWeightedMeter::IntegratedOf({ours[0].get(), ours[1].get()}), 0.01);
    for (ebur128_state*& st : states)
        ebur128_destroy(&st);
}

} // namespace
} // namespace kadrune::test

#include "jobs/MeasurePool.h"

#include <thread>

namespace kadrune::test {
namespace {

// Every call the window would see, and the thread it came on.
class TurnProgress : public IProgress {
public:
    bool Begin(const std::string& text, uint64_t) override
    {
        threads.push_back(std::this_thread::get_id());
        texts.push_back(text);
        return true;
    }
    bool Step(uint64_t) override
    {
        threads.push_back(std::this_thread::get_id());
        ++steps;
        return cancelInText == 0 || texts.size() < cancelInText;
    }
    void End() override {}

    std::vector<std::thread::id> threads;
    std::vector<std::string> texts;
    size_t steps = 0;
    size_t cancelInText = 0; // Step refuses once this many texts were shown
};

struct PoolFiles {
    TempDir dir;
    std::vector<CWaveFile> clips = std::vector<CWaveFile>(5);
    PoolFiles()
    {
        for (size_t i = 0; i < clips.size(); ++i) {
            const auto path = dir / ("p" + std::to_string(i) + ".wav");
            WriteSignal(path, Noise(2, 48000, 1.0 + 0.5 * double(i), 0.05 * double(i + 1), 0.3,
                                    uint32_t(i + 1)),
                        16);
            Load(clips[i], path);
        }
    }
    std::vector<MeasureItem> Items() const
    {
        std::vector<MeasureItem> items;
        for (const CWaveFile& c : clips)
            items.emplace_back().snapshot = c.Snapshot();
        return items;
    }
};

Result Scan(const ClipSnapshot& s, IProgress& p, LoudnessInfo& out)
{
    ScanOptions one;
    one.parallel = false;
    return MeasureSnapshot(s, p, out, one);
}

// Three workers give each clip the figures libebur128 gives it, and the
// window hears of them in the clips' order, on its own thread only.
TEST(MeasurePool, WorkersReportInTurnOnTheCallingThread)
{
    PoolFiles f;
    std::vector<MeasureItem> items = f.Items();
    TurnProgress progress;
    std::vector<size_t> begun, done;
    std::vector<std::thread::id> turnThreads;
    const MeasureTurns turns{[&](size_t i) { begun.push_back(i), turnThreads.push_back(std::this_thread::get_id()); },
                             [&](size_t i) { done.push_back(i), turnThreads.push_back(std::this_thread::get_id()); }};
    ASSERT_TRUE(MeasureInTurn(items, 3, progress, turns, Scan));
    const std::vector<size_t> order{0, 1, 2, 3, 4};
    EXPECT_EQ(begun, order);
    EXPECT_EQ(done, order);
    ASSERT_EQ(progress.texts.size(), items.size());
    EXPECT_GE(progress.steps, items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(progress.texts[i], f.clips[i].Path());
        ASSERT_TRUE(items[i].result.Ok()) << i;
        ScanOptions library;
        library.library = MakeEbur128Reference;
        LoudnessInfo want;
        CQuietProgress quiet;
        ASSERT_TRUE(MeasureSnapshot(f.clips[i].Snapshot(), quiet, want, library).Ok());
        EXPECT_NEAR(want.integrated, items[i].figures.integrated, 0.01) << i;
        EXPECT_NEAR(AmplitudeDb(want.truePeak), AmplitudeDb(items[i].figures.truePeak), 0.01) << i;
    }
    for (std::thread::id id : progress.threads)
        EXPECT_EQ(id, std::this_thread::get_id());
    for (std::thread::id id : turnThreads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

// A refused step during the second clip's turn: the first keeps its figures,
// the second and the later ones end Cancelled and are never done.
TEST(MeasurePool, CancelStopsAtTheTurnAndDropsTheLaterOnes)
{
    PoolFiles f;
    std::vector<MeasureItem> items = f.Items();
    TurnProgress progress;
    progress.cancelInText = 2;
    std::vector<size_t> done;
    EXPECT_FALSE(MeasureInTurn(items, 2, progress, {nullptr, [&](size_t i) { done.push_back(i); }}, Scan));
    EXPECT_EQ(done, std::vector<size_t>{0});
    EXPECT_TRUE(items[0].result.Ok());
    for (size_t i = 1; i < items.size(); ++i)
        EXPECT_EQ(items[i].result.status, Status::Cancelled) << i;
    EXPECT_EQ(progress.texts.size(), 2u);
}

// The default meter runs the widest loop the processor has, as the loop that
// ran says of itself; each loop asked for by name is the one that runs.
TEST(KWeighting, DispatchRunsTheWidestLoop)
{
#if defined(__x86_64__) || defined(__i386__)
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    const Isa widest = avx2 ? Isa::Avx2 : Isa::Sse2;
#else
    const Isa widest = Isa::Sse2;
#endif
    const Signal s = Noise(2, 48000, 0.5, 0.1, 0.3, 5);
    const std::vector<float> f(s.x.begin(), s.x.end());
    CKWeightedMeter best(48000, {1.0, 1.0});
    best.Add(f.data(), s.Frames());
    EXPECT_EQ(widest, best.Ran());
    EXPECT_EQ(widest, ScanOptions().isa);
    for (Isa isa : {Isa::Scalar, Isa::Sse2, Isa::Avx2}) {
        if (!IsaSupported(isa))
            continue;
        CKWeightedMeter m(48000, {1.0, 1.0}, isa);
        m.Add(f.data(), s.Frames());
        EXPECT_EQ(isa, m.Ran());
    }
}

// Blocks just either side of the -70 LUFS gate: the louder half counts, the
// quieter does not, as libebur128 has it; a gate off by a dB flips one.
TEST(KWeighting, AbsoluteGateAtMinus70)
{
    TempDir dir;
    const Signal s = Tone(2, 48000, 1000, {{10, {-69.4}}, {10, {-70.6}}});
    Write(dir / "gate.wav", s, kCodings[4]);
    ebur128_state* st = ebur128_init(2, 48000, EBUR128_MODE_I);
    const std::vector<float> f(s.x.begin(), s.x.end());
    ebur128_add_frames_float(st, f.data(), s.Frames());
    double want = 0;
    ASSERT_EQ(EBUR128_SUCCESS, ebur128_loudness_global(st, &want));
    ebur128_destroy(&st);
    ASSERT_NEAR(-69.4, want, 0.1); // the quiet half is gated away
    for (bool parallel : {false, true}) {
        ScanOptions options;
        options.parallel = parallel;
        EXPECT_NEAR(want, Measure(dir / "gate.wav", options).integrated, 0.005);
    }
}

// Sound in one channel only, each channel in turn: every channel's peaks
// are measured, on threads (the channels shared between two) or not.
TEST(KWeighting, PeaksOfEveryChannelOnThreads)
{
    TempDir dir;
    for (unsigned channels : {2u, 3u, 6u, 8u})
        for (unsigned loud = 0; loud < channels; ++loud) {
            SCOPED_TRACE(std::to_string(channels) + " channels, sound in " + std::to_string(loud));
            Signal s = Noise(channels, 48000, 1.0, 0.001, 0.3, 60 + loud);
            for (size_t i = 0; i < s.Frames(); ++i)
                s.x[i * channels + loud] = 0.5 * std::sin(2 * M_PI * 12000.0 * double(i) / 48000.0 + 0.4);
            Write(dir / "one.wav", s, kCodings[4]);
            double peak = 0;
            for (double v : s.x)
                peak = std::max(peak, std::fabs(double(float(v))));
            ebur128_state* st = ebur128_init(channels, 48000, EBUR128_MODE_TRUE_PEAK);
            const std::vector<float> f(s.x.begin(), s.x.end());
            ebur128_add_frames_float(st, f.data(), s.Frames());
            double truePeak = 0;
            ASSERT_EQ(EBUR128_SUCCESS, ebur128_true_peak(st, loud, &truePeak));
            ebur128_destroy(&st);
            for (bool parallel : {false, true}) {
                ScanOptions options;
                options.parallel = parallel;
                const LoudnessInfo m = Measure(dir / "one.wav", options);
                EXPECT_DOUBLE_EQ(peak, m.samplePeak) << parallel;
                EXPECT_NEAR(truePeak, m.truePeak, 1e-3) << parallel;
            }
        }
}

// The figures do not depend on where blocks split the samples, to the last
// bit: a level worked out on one machine's blocks is the level on another's.
TEST(KWeighting, AnySplitGivesTheSameBits)
{
    const Signal s = Moving(3, 48000, 90);
    const std::vector<float> f(s.x.begin(), s.x.end());
    for (Isa isa : {Isa::Scalar, Isa::Sse2, Isa::Avx2}) {
        if (!IsaSupported(isa))
            continue;
        CKWeightedMeter whole(48000, {1.0, 1.0, 1.41}, isa);
        whole.Add(f.data(), s.Frames());
        CKWeightedMeter split(48000, {1.0, 1.0, 1.41}, isa);
        const size_t sizes[] = {1, 7, 4799, 100000, 3};
        for (size_t at = 0, k = 0; at < s.Frames(); ++k) {
            const size_t n = std::min(sizes[k % 5], s.Frames() - at);
            split.Add(f.data() + at * 3, n);
            at += n;
        }
        EXPECT_EQ(whole.Integrated(), split.Integrated());
        EXPECT_EQ(whole.Range(), split.Range());
    }
}

// Scans at once share one budget of buffers: each gets its blocks (smaller
// ones beside the others, no threads of its own) and the figures of a scan
// alone, to the bit.
TEST(KWeighting, ScansAtOnceGiveTheFiguresOfOneAlone)
{
    TempDir dir;
    Write(dir / "m.wav", Moving(2, 48000, 91), kCodings[2]);
    CWaveFile clip;
    Load(clip, dir / "m.wav");
    clip.SetFeedIn(3);
    const ClipSnapshot snapshot = clip.Snapshot();
    CQuietProgress quiet;
    LoudnessInfo alone;
    ASSERT_TRUE(MeasureSnapshot(snapshot, quiet, alone).Ok());
    std::vector<LoudnessInfo> got(12);
    std::vector<std::thread> scans;
    for (size_t i = 0; i < got.size(); ++i)
        scans.emplace_back([&, i] {
            CQuietProgress p;
            ScanOptions options;
            options.parallel = i % 2 == 0;
            EXPECT_TRUE(MeasureSnapshot(snapshot, p, got[i], options).Ok());
        });
    for (std::thread& t : scans)
        t.join();
    for (const LoudnessInfo& m : got) {
        EXPECT_EQ(alone.integrated, m.integrated);
        EXPECT_EQ(alone.range, m.range);
        EXPECT_EQ(alone.truePeak, m.truePeak);
        EXPECT_EQ(alone.samplePeak, m.samplePeak);
    }
}

} // namespace
} // namespace kadrune::test
