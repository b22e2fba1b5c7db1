// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "JobTestSupport.h"
#include "jobs/Jobs.h"
#include "platform/ScriptedWaveOut.h"

using namespace kadrune;
using namespace kadrune::test;
namespace fs = std::filesystem;

namespace {

// Rates, codings and channels with a matrix are converted to the first
// clip's format (totals in its bytes: whole frames, round(frames x rate));
// channels without a matrix are refused, naming the clip.
TEST(CheckJoin, ConvertsToTheFirstFormatOrRefusesWithoutAMatrix)
{
    struct Fmt {
        uint16_t tag, channels;
        uint32_t rate, avg;
        uint16_t align, bits;
        uint32_t size;
    };
    const Fmt base{1, 2, 44100, 176400, 4, 16, 1000};
    struct Case {
        const char* name;
        std::vector<Fmt> clips;
        Status result;
        size_t mismatch;
        uint64_t total;
    } cases[] = {
        {"Empty", {}, Status::NothingSelected, 0, 0},
        {"One", {base}, Status::Ok, 0, 1000},
        {"AllSizesZero", {{1, 2, 44100, 176400, 4, 16, 0}, {1, 2, 44100, 176400, 4, 16, 0}}, Status::NothingSelected, 0, 0},
        {"ThreeAlike", {base, base, base}, Status::Ok, 0, 3000},
        // 5 mono frames copied to stereo: 20 bytes.
        {"MonoToStereo", {base, {1, 1, 44100, 88200, 2, 16, 10}}, Status::Ok, 0, 1020},
        // 2 whole frames at 22050 Hz make 4 at 44100.
        {"RateDiffers", {base, base, {1, 2, 22050, 88200, 4, 16, 10}}, Status::Ok, 0, 2016},
        // 5 frames of 8 bits make 5 of 16.
        {"BitsDiffer", {base, {1, 2, 44100, 88200, 2, 8, 10}}, Status::Ok, 0, 1020},
        {"ThreeChannels", {base, {1, 3, 44100, 264600, 6, 16, 12}}, Status::Mismatch, 1, 0},
        {"StereoAfterThree", {{1, 3, 44100, 264600, 6, 16, 12}, base}, Status::Mismatch, 1, 0},
        {"ByteRateIgnored", {base, {1, 2, 44100, 1, 4, 16, 24}}, Status::Ok, 0, 1024},
        // Float against integer, and a 16-bit sample in a 4-byte container
        // against a 2-byte one: 6 frames either way.
        {"FloatConverted", {base, {3, 2, 44100, 352800, 8, 32, 48}}, Status::Ok, 0, 1024},
        {"ContainerConverted", {base, {1, 2, 44100, 352800, 8, 16, 48}}, Status::Ok, 0, 1024},
        {"SizesAddingUpTo4GiB", {{1, 2, 44100, 176400, 4, 16, 0x80000000u}, {1, 2, 44100, 176400, 4, 16, 0x80000000u}}, Status::Ok, 0, 0x100000000ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<CWaveFile>> owned;
        std::vector<CWaveFile*> clips;
        for (const Fmt& f : c.clips) {
            owned.push_back(std::make_unique<CWaveFile>());
            CWaveFile& w = *owned.back();
            w.Describe({f.tag, f.channels, f.rate, f.avg, f.align, f.bits, 0}, f.size);
            clips.push_back(&w);
        }
        WaveFormat format;
        uint64_t total = 12345;
        size_t mismatch = 99;
        EXPECT_EQ(c.result, CheckJoin(clips, &format, &total, &mismatch).status);
        if (c.result == Status::Ok) {
            EXPECT_EQ(c.total, total);
            EXPECT_EQ(clips[0]->Format().nBlockAlign, format.nBlockAlign);
            EXPECT_EQ(clips[0]->Format().wFormatTag, format.wFormatTag);
        }
        if (c.result == Status::Mismatch) {
            EXPECT_EQ(c.mismatch, mismatch);
        }
    }
}

class Join : public ::testing::Test {
protected:
    // A 16-bit stereo source with its own pattern.
    CWaveFile& Add(const std::string& name, size_t bytes, uint32_t rate = 8000)
    {
        Bytes d = Pattern(bytes, uint32_t(sources.size() + 11));
        fs::path p = dir / name;
        WavBuilder::Pcm(2, rate, 16, d).Write(p);
        sources.push_back(d);
        clips.push_back(std::make_unique<CWaveFile>());
        Load(*clips.back(), p);
        return *clips.back();
    }
    std::vector<CWaveFile*> Order(std::initializer_list<size_t> indices)
    {
        std::vector<CWaveFile*> v;
        for (size_t i : indices)
            v.push_back(clips[i].get());
        return v;
    }
    Bytes Expected(std::initializer_list<size_t> indices)
    {
        Bytes all;
        for (size_t i : indices) {
            Bytes part = Rendered(*clips[i], sources[i]);
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }

    TempDir dir;
    std::vector<Bytes> sources;
    std::vector<std::unique_ptr<CWaveFile>> clips;
    RecordingProgress progress;
};

TEST_F(Join, PartsFollowInOrderEachWithItsTrimsAndEnvelope)
{
    Add("a.wav", 3 * 16384 + 1236);
    CWaveFile& b = Add("b.wav", 40000);
    CWaveFile& c = Add("c.wav", 100004);
    CWaveFile& d = Add("d.wav", 8000);
    b.SetSkipIn(1001);
    b.SetSkipOutAt(30003);
    c.SetLevel(500);
    c.SetFeedIn(1);
    c.SetFeedOut(2);
    d.SetSkipIn(4000);
    d.SetSkipOutAt(4000); // trimmed to nothing: contributes nothing

    fs::path out = dir / "out.wav";
    auto order = Order({2, 0, 3, 1});
    ASSERT_EQ(Status::Ok, RunJoin(order, out.string(), progress).status);

    WrittenWav w = ParseWritten(ReadAll(out));
    ASSERT_TRUE(w.ok) << w.why;
    EXPECT_EQ(2, w.fmt.nChannels);
    EXPECT_EQ(8000u, w.fmt.nSamplesPerSec);
    EXPECT_EQ(16, w.fmt.wBitsPerSample);
    Bytes expected = Expected({2, 0, 3, 1});
    EXPECT_TRUE(w.data == expected) << w.data.size() << " bytes, " << expected.size() << " expected";

    // The range counts the full data sizes, the bar the bytes written.
    EXPECT_EQ(out.string(), progress.text);
    EXPECT_EQ(uint32_t(3 * 16384 + 1236 + 40000 + 100004 + 8000), progress.total);
    ASSERT_FALSE(progress.steps.empty());
    EXPECT_EQ(uint32_t(expected.size()), progress.steps.back());
    EXPECT_TRUE(std::is_sorted(progress.steps.begin(), progress.steps.end()));
    EXPECT_EQ(1, progress.ends);

    // The sources are only read.
    for (size_t i = 0; i < sources.size(); ++i)
        EXPECT_EQ(0, test::OpenHandles(clips[i]->Path()));
    EXPECT_EQ(500, c.Level());
    EXPECT_EQ(1000u, b.SkipIn()); // rounded down to a frame
    EXPECT_EQ((std::set<std::string>{"a.wav", "b.wav", "c.wav", "d.wav", "out.wav"}),
              Names(dir.path()));
}

TEST_F(Join, HalvedLevelIsTruncatedTowardZero)
{
    CWaveFile& a = Add("a.wav", 8);
    WavBuilder::Pcm(2, 8000, 16, Samples16({3, -3, -1, 20001})).Write(dir / "a.wav");
    // Listed again: the clip describes the file as it now is.
    ASSERT_TRUE(a.SetFile((dir / "a.wav").string()));
    a.SetLevel(500);
    fs::path out = dir / "out.wav";
    ASSERT_EQ(Status::Ok, RunJoin(Order({0}), out.string(), progress).status);
    EXPECT_EQ(Samples16({1, -1, 0, 10000}), ParseWritten(ReadAll(out)).data);
}

TEST_F(Join, SourceThatCannotBeOpenedIsLeftOut)
{
    Add("a.wav", 20000);
    Add("b.wav", 30000);
    Add("c.wav", 10000);
    fs::remove(dir / "b.wav");
    fs::path out = dir / "out.wav";
    ASSERT_EQ(Status::Ok, RunJoin(Order({0, 1, 2}), out.string(), progress).status);
    WrittenWav w = ParseWritten(ReadAll(out));
    ASSERT_TRUE(w.ok) << w.why;
    EXPECT_TRUE(w.data == Expected({0, 2}));
    EXPECT_EQ(60000u, progress.total);
    EXPECT_EQ(30000u, progress.steps.back());
}

TEST_F(Join, OutputNamingASourceIsRefusedBeforeAnythingIsWritten)
{
    Add("a.wav", 20000);
    Add("b.wav", 20000);
    fs::create_hard_link(dir / "b.wav", dir / "hard.wav");
    fs::create_symlink(dir / "a.wav", dir / "soft.wav");
    const std::pair<const char*, std::string> outs[] = {
        {"SamePath", (dir / "b.wav").string()},
        {"DotInPath", (dir.path() / "." / "a.wav").string()},
        {"HardLink", (dir / "hard.wav").string()},
        {"SymbolicLink", (dir / "soft.wav").string()},
    };
    std::set<std::string> names = Names(dir.path());
    for (const auto& [name, out] : outs) {
        SCOPED_TRACE(name);
        Bytes a = ReadAll(dir / "a.wav"), b = ReadAll(dir / "b.wav");
        progress = RecordingProgress();
        EXPECT_EQ(Status::SameFile, RunJoin(Order({0, 1}), out, progress).status);
        EXPECT_EQ(a, ReadAll(dir / "a.wav"));
        EXPECT_EQ(b, ReadAll(dir / "b.wav"));
        EXPECT_EQ(names, Names(dir.path()));
        EXPECT_EQ(0, progress.begins);
    }
}

TEST_F(Join, ExistingOutputIsReplacedWholeAndKeepsItsMode)
{
    Add("a.wav", 20000);
    fs::path out = dir / "out.wav";
    WriteAll(out, Bytes(500000, 1));
    ASSERT_EQ(0, chmod(out.c_str(), 0640));
    ASSERT_EQ(Status::Ok, RunJoin(Order({0}), out.string(), progress).status);
    WrittenWav w = ParseWritten(ReadAll(out));
    ASSERT_TRUE(w.ok) << w.why;
    EXPECT_TRUE(w.data == sources[0]);
    struct stat st {};
    ASSERT_EQ(0, stat(out.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
    EXPECT_EQ((std::set<std::string>{"a.wav", "out.wav"}), Names(dir.path()));
}

TEST_F(Join, LinkedOutputReplacesItsTargetAndKeepsTheLink)
{
    Add("a.wav", 20000);
    fs::path target = dir / "target.wav";
    WriteAll(target, Bytes{1, 2, 3});
    fs::path link = dir / "link.wav";
    fs::create_symlink("target.wav", link);
    ASSERT_EQ(Status::Ok, RunJoin(Order({0}), link.string(), progress).status);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(ParseWritten(ReadAll(target)).data == sources[0]);
}

TEST_F(Join, FailedWriteRemovesTheTemporaryOutputAndKeepsAnOldOne)
{
    Add("a.wav", 400000);
    Add("b.wav", 400000);
    fs::path out = dir / "out.wav";
    Bytes old(1000, 5);
    WriteAll(out, old);
    std::set<std::string> names = Names(dir.path());
    Result r;
    {
        FileSizeLimit limit(300000);
        r = RunJoin(Order({0, 1}), out.string(), progress);
    }
    EXPECT_EQ(Status::WriteFailed, r.status);
    EXPECT_EQ(old, ReadAll(out));
    EXPECT_EQ(names, Names(dir.path()));
    EXPECT_EQ(0, test::OpenHandles(clips[0]->Path()));
    EXPECT_EQ(0, test::OpenHandles(clips[1]->Path()));
    EXPECT_EQ(progress.begins, progress.ends);
}

TEST_F(Join, OutputInAMissingFolderFails)
{
    Add("a.wav", 2000);
    EXPECT_EQ(Status::WriteFailed, RunJoin(Order({0}), (dir / "no/out.wav").string(), progress).status);
    EXPECT_EQ(std::set<std::string>{"a.wav"}, Names(dir.path()));
}

TEST_F(Join, PlayingSourceIsStoppedAndItsPartIsComplete)
{
    CScriptedWaveOutDriver driver;
    SetWaveOutDriver(&driver);
    CWaveFile& a = Add("a.wav", 200000);
    Add("b.wav", 1000);
    ASSERT_TRUE(a.Play());
    driver.FinishNext();
    DefaultQueueLoop().Drain();
    fs::path out = dir / "out.wav";
    EXPECT_EQ(Status::Ok, RunJoin(Order({0, 1}), out.string(), progress).status);
    EXPECT_EQ(nullptr, a.Player());
    EXPECT_TRUE(ParseWritten(ReadAll(out)).data == Expected({0, 1}));
    DefaultQueueLoop().Drain();
    SetWaveOutDriver(nullptr);
}

} // namespace
