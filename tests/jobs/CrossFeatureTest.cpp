// SPDX-License-Identifier: MIT
// Commands one after another on the real clip, jobs and player: what the
// first one leaves behind must never let the second write edits meant for
// one file into another.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fcntl.h>
#include <functional>
#include <thread>

#include "jobs/Jobs.h"
#include "jobs/Loudness.h"
#include "JobTestSupport.h"
#include "platform/ScriptedWaveOut.h"
#include "wave/Player.h"

namespace kadrune::test {
namespace {

namespace fs = std::filesystem;

class CQuiet : public IProgress {
public:
    bool Begin(const std::string&, uint64_t) override { return true; }
    bool Step(uint64_t) override { return true; }
    void End() override {}
};

// What happens to the listed file between the two commands.
enum class Disk { Same, Replaced, Grew, Shrank, OtherFormat, RewrittenSameSize };

const char* Name(Disk d)
{
    switch (d) {
    case Disk::Same: return "Same";
    case Disk::Replaced: return "Replaced";
    case Disk::Grew: return "Grew";
    case Disk::Shrank: return "Shrank";
    case Disk::OtherFormat: return "OtherFormat";
    case Disk::RewrittenSameSize: return "RewrittenSameSize";
    }
    return "";
}

enum class Job { Save, Export, Join, Cut };

const char* Name(Job j)
{
    switch (j) {
    case Job::Save: return "Save";
    case Job::Export: return "Export";
    case Job::Join: return "Join";
    case Job::Cut: return "Cut";
    }
    return "";
}

// Stereo 16-bit at 8 kHz: 4000 frames of a ramp.
Bytes Stereo(size_t frames, int16_t step)
{
    std::vector<int16_t> s;
    for (size_t i = 0; i < frames * 2; ++i)
        s.push_back(int16_t(int(i % 2000) * step - 16000));
    return Samples16(s);
}

class CrossFeature : public testing::TestWithParam<std::tuple<Disk, Job>> {
protected:
    void SetUp() override { SetWaveOutDriver(&m_driver); }
    void TearDown() override
    {
        DefaultQueueLoop().Drain();
        SetWaveOutDriver(nullptr);
    }

    // Changes the file at path the way another program would: a new file
    // renamed over it, or written in place.
    void Change(const fs::path& path, Disk d)
    {
        const fs::path tmp = path.string() + ".other";
        switch (d) {
        case Disk::Same:
            return;
        case Disk::Replaced:
            // Another take of the same length and format: only the file differs.
            WavBuilder::Pcm(2, 8000, 16, Stereo(4000, 3)).Write(tmp);
            fs::rename(tmp, path);
            return;
        case Disk::Grew:
            WavBuilder::Pcm(2, 8000, 16, Stereo(6000, 7)).Write(tmp);
            fs::rename(tmp, path);
            return;
        case Disk::Shrank:
            WavBuilder::Pcm(2, 8000, 16, Stereo(1000, 7)).Write(tmp);
            fs::rename(tmp, path);
            return;
        case Disk::OtherFormat:
            // Stereo became mono: the same bytes would be twice the frames.
            WavBuilder::Pcm(1, 8000, 16, Stereo(4000, 7)).Write(tmp);
            fs::rename(tmp, path);
            return;
        case Disk::RewrittenSameSize: {
            Bytes b = ReadAll(path);
            b[b.size() - 1] ^= 0x55;
            WriteAll(path, b); // same inode, same size; a later time
            struct timespec later[2] = {{0, UTIME_OMIT}, {0, 0}};
            clock_gettime(CLOCK_REALTIME, &later[1]);
            later[1].tv_sec += 5;
            utimensat(AT_FDCWD, path.c_str(), later, 0);
            return;
        }
        }
    }

    TempDir m_dir;
    CScriptedWaveOutDriver m_driver;
};

TEST_P(CrossFeature, PlayThenAJobAfterTheFileChangedOnDisk)
{
    const auto [disk, job] = GetParam();
    const fs::path a = m_dir / "a.wav";
    const fs::path b = m_dir / "b.wav";
    const fs::path out = m_dir / "out.wav";
    WavBuilder::Pcm(2, 8000, 16, Stereo(4000, 7)).Write(a);
    WavBuilder::Pcm(2, 8000, 16, Stereo(4000, 5)).Write(b);
    CWaveFile clip, other;
    ASSERT_TRUE(clip.SetFile(a.string()));
    ASSERT_TRUE(other.SetFile(b.string()));
    ASSERT_TRUE(clip.SetLevel(1900));
    clip.SetSkipIn(400);

    // Play, stopped, then the file changes: playing must not make the clip
    // take the new file's header as its own.
    ASSERT_TRUE(clip.Play());
    m_driver.PlayAll(DefaultQueueLoop());
    clip.Stop();
    Change(a, disk);
    const Bytes onDisk = ReadAll(a);
    const bool changed = disk != Disk::Same;

    // A second Play refuses a changed file with the reason, and plays nothing.
    m_driver.Clear();
    EXPECT_EQ(!changed, clip.Play().Ok());
    if (changed) {
        EXPECT_EQ(Status::Changed, clip.LastOpen().status);
        EXPECT_NE(std::string::npos, clip.LastOpen().Reason().find("file changed since it was listed"));
        EXPECT_TRUE(m_driver.writes.empty());
    }
    clip.Stop();

    CQuiet quiet;
    Result r;
    switch (job) {
    case Job::Save: r = RunSave(clip, quiet); break;
    case Job::Export: r = RunExportRegion(clip, out.string(), quiet); break;
    case Job::Join: r = RunJoin({&other, &clip}, out.string(), quiet); break;
    case Job::Cut: r = RunExport(clip, 800, 8000, out.string(), quiet); break;
    }
    if (!changed) {
        EXPECT_TRUE(r.Ok()) << r.Reason();
        return;
    }
    EXPECT_EQ(Status::Changed, r.status) << r.Reason();
    EXPECT_NE(std::string::npos, r.Reason().find("file changed since it was listed")) << r.Reason();
    // Nothing written from the changed file, and the file itself untouched.
    EXPECT_EQ(onDisk, ReadAll(a));
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ((std::set<std::string>{"a.wav", "b.wav"}), Names(m_dir.path()));
    // The edits stay pending on the clip for the user to decide.
    EXPECT_EQ(1900, clip.Level());
    EXPECT_EQ(4000u * 4, clip.DataSize());
}

INSTANTIATE_TEST_SUITE_P(
    Table, CrossFeature,
    testing::Combine(testing::Values(Disk::Same, Disk::Replaced, Disk::Grew, Disk::Shrank, Disk::OtherFormat,
                                     Disk::RewrittenSameSize),
                     testing::Values(Job::Save, Job::Export, Job::Join, Job::Cut)),
    [](const auto& info) {
        return std::string(Name(std::get<0>(info.param))) + "_" + Name(std::get<1>(info.param));
    });

class Sequences : public testing::Test {
protected:
    void SetUp() override { SetWaveOutDriver(&m_driver); }
    void TearDown() override
    {
        DefaultQueueLoop().Drain();
        SetWaveOutDriver(nullptr);
    }
    TempDir m_dir;
    CScriptedWaveOutDriver m_driver;
    CQuiet m_quiet;
};

TEST_F(Sequences, TwoClipsOfOneFileTheSecondSaveIsRefusedNotAppliedTwice)
{
    // Saving the first clip replaces the file; the second clip's level was
    // chosen for the old one and would be applied on top of the first's.
    const fs::path a = m_dir / "a.wav";
    const Bytes data = Stereo(4000, 7);
    WavBuilder::Pcm(2, 8000, 16, data).Write(a);
    CWaveFile first, second;
    ASSERT_TRUE(first.SetFile(a.string()));
    ASSERT_TRUE(second.SetFile(a.string()));
    first.SetLevel(500);
    second.SetLevel(500);
    const Bytes once = Rendered(first, data);

    const std::vector<CWaveFile*> both{&first, &second};
    const std::vector<Result> results = SaveBatchOutcomes(both, m_quiet);
    ASSERT_TRUE(results[0].Ok()) << results[0].Reason();
    EXPECT_EQ(Status::Changed, results[1].status) << results[1].Reason();
    WrittenWav w = ParseWritten(ReadAll(a));
    ASSERT_TRUE(w.ok) << w.why;
    EXPECT_EQ(once, w.data) << "the level was applied once";
    EXPECT_EQ(500, second.Level()) << "the refused clip keeps its edits";
    // The saved clip now describes the file on disk: it can be saved again.
    EXPECT_FALSE(first.HasEdits());
    first.SetLevel(2000);
    EXPECT_TRUE(RunSave(first, m_quiet).Ok());
}

TEST_F(Sequences, SmoothFadesToggledDuringPlayReachOnlyTheNextPlay)
{
    const fs::path a = m_dir / "a.wav";
    const Bytes data = Stereo(40000, 7);
    WavBuilder::Pcm(2, 8000, 16, data).Write(a);
    CWaveFile clip;
    ASSERT_TRUE(clip.SetFile(a.string()));
    clip.SetFeedIn(2);
    const Bytes stepped = Rendered(clip, data);

    ASSERT_TRUE(clip.Play());
    m_driver.FinishNext();
    DefaultQueueLoop().Drain();
    clip.SetSmoothFades(true);
    m_driver.PlayAll(DefaultQueueLoop());
    EXPECT_TRUE(m_driver.WrittenBytes() == stepped) << "the playing snapshot keeps its fades";
    clip.Stop();

    // The next play ramps: its first block differs from the stepped one,
    // which is silent for a whole block.
    m_driver.Clear();
    ASSERT_TRUE(clip.Play());
    m_driver.PlayAll(DefaultQueueLoop());
    const Bytes smooth = m_driver.WrittenBytes();
    ASSERT_EQ(stepped.size(), smooth.size());
    EXPECT_NE(stepped, smooth);
    // Frame 16 of a 16000-frame ramp gets the gain 1000 * 16 / 15999 = 1
    // thousandth: its left sample, (32 * 7 - 16000) / 1000 truncated, is -15;
    // the stepped block is still silent there.
    auto at = [](const Bytes& b, size_t i) { return int16_t(b[i] | b[i + 1] << 8); };
    EXPECT_EQ(-15, at(smooth, 16 * 4));
    EXPECT_EQ(0, at(stepped, 16 * 4));
    clip.Stop();
}

TEST_F(Sequences, NormalizeThenATrimThenMeasureMeasuresTheNewRegion)
{
    // 2 s of a loud 997 Hz sine, then 2 s of one 20 dB softer, mono 48 kHz.
    // A mono sine of amplitude A (of full scale) measures 20 log10(A) - 3.01
    // LUFS; the trim keeps the soft part only.
    const fs::path a = m_dir / "a.wav";
    const double kPi = 3.14159265358979323846;
    std::vector<int16_t> s(4 * 48000);
    for (size_t n = 0; n < s.size(); ++n) {
        const double amp = n < 2 * 48000 ? 0.5 : 0.05;
        s[n] = int16_t(std::lround(32767 * amp * std::sin(2 * kPi * 997 * double(n) / 48000)));
    }
    WavBuilder::Pcm(1, 48000, 16, Samples16(s)).Write(a);
    CWaveFile clip;
    ASSERT_TRUE(clip.SetFile(a.string()));
    ASSERT_TRUE(MeasureLoudness(clip, m_quiet).Ok());
    clip.Normalize(m_quiet);
    const int64_t peak = clip.Peak();
    const int32_t level = clip.Level();
    EXPECT_NEAR(16384, peak, 1);

    clip.SetSkipIn(2 * 48000 * 2);
    EXPECT_FALSE(clip.Loudness().valid) << "the trim drops the scan of the old region";
    EXPECT_EQ(peak, clip.Peak()) << "the peak is measured once for the clip's life";
    EXPECT_EQ(level, clip.Level());
    ASSERT_TRUE(MeasureLoudness(clip, m_quiet).Ok());
    EXPECT_NEAR(20 * std::log10(0.05) - 3.01, clip.Loudness().integrated, 0.1);
}

TEST_F(Sequences, LevelsPastTheSlidersEndAreTheClipsToKeep)
{
    CWaveFile clip;
    EXPECT_TRUE(clip.SetLevel(152769));
    EXPECT_EQ(152769, clip.Level());
    EXPECT_TRUE(clip.SetFeedIn(3));
    EXPECT_EQ(152769, clip.Level()) << "a fade never moves the level";
    EXPECT_FALSE(clip.SetLevel(-1));
    EXPECT_FALSE(clip.SetFeedOut(-2));
    EXPECT_EQ(152769, clip.Level());
    EXPECT_EQ(0, clip.FeedOut());
}

TEST_F(Sequences, ALevelChangeDropsTheLoudnessNoteButAFadeKeepsIt)
{
    CWaveFile clip;
    LoudnessNote note;
    note.set = true;
    note.target = -23;
    note.result.level = 4000;
    clip.SetLevelWithNote(4000, note);
    EXPECT_TRUE(clip.Note().set);
    clip.SetFeedIn(1);
    EXPECT_TRUE(clip.Note().set);
    clip.SetLevel(3999);
    EXPECT_FALSE(clip.Note().set);
}

} // namespace
} // namespace kadrune::test
