// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "jobs/Jobs.h"
#include "platform/ScriptedWaveOut.h"

using namespace kadrune;
using namespace kadrune::test;
namespace fs = std::filesystem;

namespace {

class Export : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = Pattern(kSize, 5);
        src = dir / "src.wav";
        WavBuilder::Pcm(2, 8000, 16, data).Write(src);
        Load(clip, src);
    }

    static constexpr uint32_t kSize = 100000; // 16-bit stereo: frames of 4 bytes
    TempDir dir;
    Bytes data;
    fs::path src;
    CWaveFile clip;
    RecordingProgress progress;
};

TEST_F(Export, WritesTheRegionBetweenTheSlidersRoundedToFrames)
{
    struct Case {
        const char* name;
        uint32_t before, after;
        uint32_t skipIn, end; // the clip's trims after the export, as a region
        Status status = Status::Ok;
    } cases[] = {
        {"Whole", 0, kSize, 0, kSize},
        {"StartRoundsDown", 103, kSize, 100, kSize},
        {"EndRoundsUp", 0, 201, 0, 204},
        {"Both", 40001, 80002, 40000, 80004},
        // Nothing left between the sliders: refused, no file written.
        {"Empty", 500, 500, 500, 500, Status::EmptyRegion},
        {"CrossedPullsTheStart", 60000, 20000, 20000, 20000, Status::EmptyRegion},
        {"BeyondTheData", 0, kSize + 999, 0, kSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path out = dir / (std::string(c.name) + ".wav");
        progress = RecordingProgress();
        ASSERT_EQ(c.status, RunExport(clip, c.before, c.after, out.string(), progress).status);
        EXPECT_EQ(c.skipIn, clip.SkipIn());
        EXPECT_EQ(kSize - c.end, clip.SkipOut());
        if (c.status != Status::Ok) {
            EXPECT_FALSE(fs::exists(out));
            continue;
        }
        WrittenWav w = ParseWritten(ReadAll(out));
        ASSERT_TRUE(w.ok) << w.why;
        EXPECT_TRUE(w.data == Slice(data, c.skipIn, c.end));
        EXPECT_EQ(4, w.fmt.nBlockAlign);
        EXPECT_EQ(32000u, w.fmt.nAvgBytesPerSec);
        EXPECT_EQ(0, test::OpenHandles(clip.Path()));

        EXPECT_EQ(out.string(), progress.text);
        EXPECT_EQ(kSize, progress.total);
        uint32_t written = 0;
        std::vector<uint64_t> steps;
        for (uint32_t left = c.end - c.skipIn; left > 0;) {
            uint32_t n = std::min(left, kBlockSize);
            written += n;
            left -= n;
            steps.push_back(written);
        }
        EXPECT_EQ(steps, progress.steps);
        EXPECT_EQ(progress.begins, progress.ends);
    }
}

TEST_F(Export, EnvelopeRunsOverTheExportedRegion)
{
    clip.SetLevel(800);
    clip.SetFeedIn(1);
    clip.SetFeedOut(1);
    fs::path out = dir / "out.wav";
    ASSERT_EQ(Status::Ok, RunExport(clip, 9000, 90000, out.string(), progress).status);
    Bytes expected = Rendered(clip, data);
    EXPECT_TRUE(ParseWritten(ReadAll(out)).data == expected);
    // The fade-in starts at the start slider: the first block is silent.
    EXPECT_EQ(Bytes(kBlockSize, 0), Slice(expected, 0, kBlockSize));
}

TEST_F(Export, OutputNamingTheSourceIsRefused)
{
    fs::create_symlink(src, dir / "link.wav");
    fs::create_hard_link(src, dir / "hard.wav");
    const std::string outs[] = {src.string(), (dir / "link.wav").string(),
                                (dir / "hard.wav").string(),
                                (dir.path() / "." / "src.wav").string()};
    std::set<std::string> names = Names(dir.path());
    Bytes before = ReadAll(src);
    for (const std::string& out : outs) {
        SCOPED_TRACE(out);
        EXPECT_EQ(Status::SameFile, RunExport(clip, 0, kSize, out, progress).status);
        EXPECT_EQ(before, ReadAll(src));
        EXPECT_EQ(names, Names(dir.path()));
    }
    EXPECT_EQ(0, progress.begins);
}

TEST_F(Export, FailuresLeaveNoOutputBehind)
{
    fs::path out = dir / "out.wav";
    {
        FileSizeLimit limit(50000);
        EXPECT_EQ(Status::WriteFailed, RunExport(clip, 0, kSize, out.string(), progress).status);
    }
    EXPECT_EQ(std::set<std::string>{"src.wav"}, Names(dir.path()));
    EXPECT_EQ(progress.begins, progress.ends);

    // The source vanished after it was listed.
    fs::remove(src);
    EXPECT_EQ(Status::OpenFailed, RunExport(clip, 0, kSize, out.string(), progress).status);
    EXPECT_TRUE(Names(dir.path()).empty());
}

TEST_F(Export, TestPlaybackIsStoppedFirst)
{
    CScriptedWaveOutDriver driver;
    SetWaveOutDriver(&driver);
    ASSERT_TRUE(clip.Play());
    fs::path out = dir / "out.wav";
    EXPECT_EQ(Status::Ok, RunExport(clip, 4000, 60000, out.string(), progress).status);
    EXPECT_EQ(nullptr, clip.Player());
    EXPECT_TRUE(ParseWritten(ReadAll(out)).data == Slice(data, 4000, 60000));
    DefaultQueueLoop().Drain();
    SetWaveOutDriver(nullptr);
}

} // namespace
