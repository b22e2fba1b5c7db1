// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "JobTestSupport.h"
#include "jobs/Jobs.h"
#include "platform/ScriptedWaveOut.h"
#include "wave/WaveFile.h"

using namespace kadrune;
using namespace kadrune::test;
namespace fs = std::filesystem;

namespace {

struct Format {
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    // Bytes in one frame: kStereo16 gives 2 * (16 / 8) = 4 and kMono8 gives 1. The division drops
    // a remainder, so bits has to be a multiple of 8.
    uint16_t Align() const { return uint16_t(channels * (bits / 8)); }
};

constexpr Format kMono8{1, 8000, 8};
constexpr Format kStereo16{2, 8000, 16};
// Fades over rates that do not divide a block's frames give gains with a
// fraction, which must be dropped.
constexpr Format kStereo16At44k{2, 44100, 16};
constexpr Format kMono16At22k{1, 22050, 16};
constexpr Format kStereo8At11k{2, 11025, 8};

// The settings for one save, with defaults that match what ExpectNoEdits expects. Level is in
// thousandths, so 500 halves the samples, and the fades are in seconds. skipOutAt is a position in
// the data, while CWaveFile::SkipOut() counts back from the end: with 3000 bytes, a skipOutAt of
// 2000 gives a SkipOut of 1000.
struct Edit {
    uint32_t skipIn = 0;
    uint32_t skipOutAt = UINT32_MAX; // UINT32_MAX: the end of the data
    int32_t level = 1000;
    int32_t fadeIn = 0;
    int32_t fadeOut = 0;

    // Needs a loaded clip, because the default skipOutAt is taken from its DataSize(). Defaults
    // are written too, so settings made earlier do not survive.
    void SetOn(CWaveFile& clip) const
    {
        clip.SetSkipIn(skipIn);
        clip.SetSkipOutAt(skipOutAt == UINT32_MAX ? clip.DataSize() : skipOutAt);
        clip.SetLevel(level);
        clip.SetFeedIn(fadeIn);
        clip.SetFeedOut(fadeOut);
    }
};

// The usual path through a test is Make to write a file, Load and the setters on a clip, Save,
// then ExpectSaved or a comparison with the bytes read before. Google Test builds a new fixture
// for each test, but inside a test that loops over cases the folder and the members carry over
// from one round to the next.
class SaveInPlace : public ::testing::Test {
protected:
    // The sample bytes also stay in `data` for working out the expected result, until the next
    // call overwrites them. A folder within name has to exist already, and bytes need not be a
    // whole number of frames.
    fs::path Make(const std::string& name, Format f, size_t bytes, uint32_t seed = 7)
    {
        data = Pattern(bytes, seed);
        fs::path p = dir / name;
        WavBuilder::Pcm(f.channels, f.rate, f.bits, data).Write(p);
        return p;
    }

    // The file holds the clip's region as the clip would render it, and the
    // clip has given up its edits.
    void ExpectSaved(const fs::path& path, const Bytes& expected, Format f)
    {
        WrittenWav w = ParseWritten(ReadAll(path));
        // An ASSERT leaves only this helper, so the calling test goes on after a file that cannot
        // be parsed.
        ASSERT_TRUE(w.ok) << w.why;
        EXPECT_EQ(f.channels, w.fmt.nChannels);
        EXPECT_EQ(f.rate, w.fmt.nSamplesPerSec);
        EXPECT_EQ(f.bits, w.fmt.wBitsPerSample);
        EXPECT_EQ(f.Align(), w.fmt.nBlockAlign);
        EXPECT_EQ(f.rate * f.Align(), w.fmt.nAvgBytesPerSec);
        EXPECT_EQ(1, w.fmt.wFormatTag);
        // Compared as a bool so that a failure prints the two sizes and not the sample bytes.
        EXPECT_TRUE(w.data == expected) << "data differs: " << w.data.size() << " bytes written, "
                                        << expected.size() << " expected";
    }

    static void ExpectNoEdits(const CWaveFile& clip)
    {
        EXPECT_EQ(1000, clip.Level());
        EXPECT_EQ(0, clip.FeedIn());
        EXPECT_EQ(0, clip.FeedOut());
        EXPECT_EQ(0u, clip.SkipIn());
        EXPECT_EQ(0u, clip.SkipOut());
        EXPECT_EQ(0, test::OpenHandles(clip.Path()));
    }

    // 1 when the clip needs no further work, 0 when the save failed; the
    // result stays in `last`.
    int Save(CWaveFile& clip)
    {
        last = RunSave(clip, progress);
        return last.Ok() ? 1 : 0;
    }

    TempDir dir;
    Bytes data;
    RecordingProgress progress;
    Result last;
};

TEST_F(SaveInPlace, WithoutEditsLeavesTheFileUntouched)
{
    fs::path p = Make("a.wav", kStereo16, 40000);
    // Done before the time is read, so that even a rewrite with the same bytes would show as
    // another time.
    Age(p);
    Bytes before = ReadAll(p);
    struct timespec mtime = MTime(p);
    CWaveFile clip;
    Load(clip, p);
    EXPECT_EQ(1, Save(clip));
    EXPECT_EQ(before, ReadAll(p));
    EXPECT_TRUE(SameTime(mtime, MTime(p)));
    EXPECT_EQ(std::set<std::string>{"a.wav"}, Names(dir.path()));
    EXPECT_EQ(0, progress.begins);
}

struct EditCase {
    const char* name;
    Format format;
    size_t bytes;
    Edit edit;
};

TEST_F(SaveInPlace, WritesTheRegionWithItsEnvelopeAndResetsTheSettings)
{
    // Designated initializers have to keep the order of Edit's fields. FadesOverlapping has 12000
    // bytes at 8000 a second, so its two one-second fades share the middle half second.
    // FadeOutLongerThanRegion leaves 40000 - 8000 = 32000 bytes, one second, for a fade of ten.
    const EditCase cases[] = {
        {"TrimOnly", kStereo16, 3 * 16384 + 400, {.skipIn = 1001, .skipOutAt = 3 * 16384 + 101}},
        {"StartTrimOnly", kMono8, 20001, {.skipIn = 5}},
        {"LevelHalf16", kStereo16, 2 * 16384 + 12, {.level = 500}},
        {"LevelDouble8OddLength", kMono8, 16385, {.level = 2000}},
        {"FadesOverlapping", kMono8, 12000, {.fadeIn = 1, .fadeOut = 1}},
        {"FadeOutLongerThanRegion", kStereo16, 40000, {.skipIn = 8000, .fadeOut = 10}},
        {"EverythingAtOnce", kStereo16, 100000, {.skipIn = 4444, .skipOutAt = 90001, .level = 750, .fadeIn = 1, .fadeOut = 2}},
        {"FadeOutOnly", kStereo16, 60000, {.fadeOut = 1}},
        {"FadeInOnlyStereo44k", kStereo16At44k, 12 * 16384 + 100, {.fadeIn = 1}},
        {"FadeOutOnlyStereo44k", kStereo16At44k, 12 * 16384 + 100, {.fadeOut = 1}},
        {"FadesMono22k", kMono16At22k, 8 * 16384, {.level = 1300, .fadeIn = 1, .fadeOut = 1}},
        {"FadesStereo8At11k", kStereo8At11k, 6 * 16384 + 3, {.skipIn = 2, .level = 900, .fadeIn = 1, .fadeOut = 1}},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path p = Make(std::string(c.name) + ".wav", c.format, c.bytes);
        CWaveFile clip;
        Load(clip, p);
        c.edit.SetOn(clip);
        // Without an edit the save would leave the file as it is, and the checks below would prove
        // nothing about writing.
        ASSERT_TRUE(clip.HasEdits());
        // Rendered and measured before the save, which resets the settings both depend on and
        // makes the region the clip's whole data.
        Bytes expected = Rendered(clip, data);
        uint32_t region = clip.RegionLength();
        clip.SetPeak(77);
        // Save does not clear the recorder, so each round needs a fresh one for the exact steps to
        // compare.
        progress = RecordingProgress();

        EXPECT_EQ(1, Save(clip));
        ExpectSaved(p, expected, c.format);
        ExpectNoEdits(clip);
        EXPECT_EQ(77, clip.Peak());
        // The clip now describes the file written: its data is the region.
        EXPECT_EQ(region, clip.DataSize());
        EXPECT_FALSE(fs::exists(p.string() + ".$$$"));

        EXPECT_EQ(p.string(), progress.text);
        EXPECT_EQ(region, progress.total);
        // Progress moves once per block and reports where the block starts, so the first step is 0
        // and the last lies below region; region itself is not reported.
        std::vector<uint64_t> steps;
        for (uint32_t pos = 0; pos < region; pos += kBlockSize)
            steps.push_back(pos);
        EXPECT_EQ(steps, progress.steps);
        EXPECT_EQ(progress.begins, progress.ends);
    }
}

TEST_F(SaveInPlace, TrimOnlyCopiesTheSamplesUnchanged)
{
    fs::path p = Make("t.wav", kStereo16, 50000);
    CWaveFile clip;
    Load(clip, p);
    clip.SetSkipIn(103);      // rounds down to 100
    clip.SetSkipOutAt(40001); // region ends at 40004
    EXPECT_EQ(1, Save(clip));
    // From frame 25 up to frame 10001, which is left out: 9976 frames or 39904 bytes.
    ExpectSaved(p, Slice(data, 100, 40004), kStereo16);
}

// A file the trims leave nothing of would become one nobody can open: the
// save is refused and the file and the trims stay.
TEST_F(SaveInPlace, FileTrimmedToNothingIsNeverReplaced)
{
    const std::pair<uint32_t, uint32_t> cases[] = {{3000, 3000}, {2000, 2000}, {0, 0}};
    for (auto [skipIn, skipOutAt] : cases) {
        SCOPED_TRACE(skipIn);
        fs::path p = Make("n.wav", kMono8, 3000);
        const Bytes before = ReadAll(p);
        CWaveFile clip;
        Load(clip, p);
        Edit{.skipIn = skipIn, .skipOutAt = skipOutAt}.SetOn(clip);
        EXPECT_EQ(0, Save(clip));
        EXPECT_EQ(Status::EmptyRegion, last.status);
        EXPECT_NE(std::string::npos, last.Reason().find(p.string()));
        EXPECT_EQ(before, ReadAll(p));
        // The kept trims still cover all 3000 bytes: 3000 + 0, 2000 + 1000 and 0 + 3000.
        EXPECT_EQ(3000u, clip.SkipIn() + clip.SkipOut());
        EXPECT_EQ(std::set<std::string>{"n.wav"}, Names(dir.path()));
        CWaveFile again;
        EXPECT_TRUE(again.SetFile(p.string()));
    }
}

TEST_F(SaveInPlace, WhateverStandsUnderTheTemporaryNameIsReplacedNeverFollowed)
{
    enum Kind { RegularFile, LinkToVictim, DanglingLink, EmptyFolder };
    const std::pair<const char*, Kind> cases[] = {
        {"RegularFile", RegularFile},
        {"LinkToVictim", LinkToVictim},
        {"DanglingLink", DanglingLink},
        {"EmptyFolder", EmptyFolder},
    };
    for (const auto& [name, kind] : cases) {
        SCOPED_TRACE(name);
        fs::path p = Make(std::string(name) + ".wav", kStereo16, 30000);
        fs::path temp = p.string() + ".$$$";
        fs::path victim = dir / (std::string(name) + ".victim");
        WriteAll(victim, Bytes{1, 2, 3});
        switch (kind) {
        case RegularFile:
            WriteAll(temp, Bytes(100000, 9));
            break;
        case LinkToVictim:
            fs::create_symlink(victim, temp);
            break;
        case DanglingLink:
            // Opening this link for writing would create "nowhere", which the last check of the
            // round looks for.
            fs::create_symlink(dir / "nowhere", temp);
            break;
        case EmptyFolder:
            fs::create_directory(temp);
            break;
        }
        CWaveFile clip;
        Load(clip, p);
        clip.SetLevel(500);
        Bytes expected = Rendered(clip, data);
        EXPECT_EQ(1, Save(clip));
        ExpectSaved(p, expected, kStereo16);
        // symlink_status does not follow links; a plain exists(temp) would report a dangling link
        // as absent and miss it.
        EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
        EXPECT_EQ((Bytes{1, 2, 3}), ReadAll(victim));
        EXPECT_FALSE(fs::exists(dir / "nowhere"));
    }
}

TEST_F(SaveInPlace, LinkedClipPathReplacesTheTargetAndKeepsTheLink)
{
    fs::create_directory(dir / "real");
    fs::path real = Make("real/a.wav", kStereo16, 30000);
    // A relative target is resolved from the folder the link is in, here dir, and not from the
    // working folder.
    const std::pair<const char*, fs::path> links[] = {
        {"relative", fs::path("real/a.wav")},
        {"absolute", real},
    };
    for (const auto& [name, target] : links) {
        SCOPED_TRACE(name);
        // The save of the round before cut 400 bytes from the file, so it is written anew from the
        // unchanged data.
        WavBuilder::Pcm(2, 8000, 16, data).Write(real);
        fs::path link = dir / (std::string(name) + ".wav");
        fs::create_symlink(target, link);
        CWaveFile clip;
        Load(clip, link);
        clip.SetSkipIn(400);
        EXPECT_EQ(1, Save(clip));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(target, fs::read_symlink(link));
        ExpectSaved(real, Slice(data, 400, data.size()), kStereo16);
        EXPECT_EQ(std::set<std::string>{"a.wav"}, Names(dir / "real"));
        EXPECT_FALSE(fs::exists(fs::symlink_status(link.string() + ".$$$")));
    }
}

TEST_F(SaveInPlace, KeepsThePermissionBitsWhateverTheUmask)
{
    // A file without a write bit is refused (ReliabilityTest); 0644 stands in.
    const mode_t modes[] = {0600, 0640, 0604, 0755, 0644, 0666, 02750};
    // This mask takes the group and other bits from new files, so 0644 would come out as 0600
    // unless the save sets the mode itself. It holds for the whole process and is put back at the
    // end.
    mode_t oldMask = umask(077);
    for (mode_t mode : modes) {
        SCOPED_TRACE(mode);
        fs::path p = Make("m" + std::to_string(mode) + ".wav", kMono8, 5000);
        ASSERT_EQ(0, chmod(p.c_str(), mode));
        CWaveFile clip;
        Load(clip, p);
        clip.SetLevel(900);
        EXPECT_EQ(1, Save(clip));
        struct stat st {};
        ASSERT_EQ(0, stat(p.c_str(), &st));
        // 07777 takes in the set-group-ID bit, without which 02750 would look the same as 0750.
        EXPECT_EQ(mode, st.st_mode & 07777);
    }
    umask(oldMask);
}

TEST_F(SaveInPlace, FailedWriteLeavesTheOriginalAndTheEdits)
{
    // Below, within and beyond the writer's buffer, so the failure shows at a
    // block's write as well as at the final flush.
    const size_t sizes[] = {60000, 600000, 3000000};
    for (size_t bytes : sizes) {
        SCOPED_TRACE(bytes);
        fs::path p = Make("f.wav", kStereo16, bytes);
        Age(p);
        Bytes before = ReadAll(p);
        struct timespec mtime = MTime(p);
        CWaveFile clip;
        Load(clip, p);
        clip.SetSkipIn(8);
        clip.SetLevel(600);
        clip.SetFeedOut(2);
        int result;
        {
            // Half of the data cannot hold the region, which is only 8 bytes shorter than the
            // whole: 30000 against 59992 for the smallest file. The inner braces lift the limit
            // before the checks, which is why result is declared outside them.
            FileSizeLimit limit(bytes / 2);
            result = Save(clip);
        }
        EXPECT_EQ(0, result);
        EXPECT_EQ(before, ReadAll(p));
        EXPECT_TRUE(SameTime(mtime, MTime(p)));
        EXPECT_EQ(std::set<std::string>{"f.wav"}, Names(dir.path()));
        EXPECT_EQ(8u, clip.SkipIn());
        EXPECT_EQ(600, clip.Level());
        EXPECT_EQ(2, clip.FeedOut());
        EXPECT_EQ(0, test::OpenHandles(clip.Path()));
        EXPECT_EQ(progress.begins, progress.ends);
    }
}

TEST_F(SaveInPlace, DataEndingEarlyOnDisk)
{
    // The header claims more than the file holds. Missing bytes in the last
    // block only shorten the result; missing whole blocks fail the save.
    struct Case {
        const char* name;
        uint32_t claimed;
        size_t held;
        int result;
    } cases[] = {
        {"MissingInLastBlock", 2 * 16384 + 1000, 2 * 16384 + 10, 1},
        {"MissingWholeBlocks", 5 * 16384, 2 * 16384 + 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes held = Pattern(c.held, 3);
        fs::path p = dir / (std::string(c.name) + ".wav");
        // The header says c.claimed while only held follows: 33768 against 32778 bytes in the
        // first case, 81920 against 32778 in the second.
        WavBuilder().Fmt(1, 1, 8000, 8000, 1, 8).DataClaiming(c.claimed, held).Write(p);
        Bytes before = ReadAll(p);
        CWaveFile clip;
        Load(clip, p);
        // Level 1000 changes nothing, so the start trim is the only edit and the result can be
        // compared with a plain slice.
        clip.SetLevel(1000);
        clip.SetSkipIn(2);
        EXPECT_EQ(c.result, Save(clip));
        EXPECT_FALSE(fs::exists(p.string() + ".$$$"));
        if (c.result) {
            ExpectSaved(p, Slice(held, 2, held.size()), kMono8);
        } else {
            EXPECT_EQ(before, ReadAll(p));
            EXPECT_EQ(2u, clip.SkipIn());
        }
    }
}

TEST_F(SaveInPlace, VanishedFileFailsAndCreatesNothing)
{
    fs::path p = Make("gone.wav", kMono8, 1000);
    CWaveFile clip;
    Load(clip, p);
    clip.SetLevel(10);
    fs::remove(p);
    EXPECT_EQ(0, Save(clip));
    EXPECT_TRUE(Names(dir.path()).empty());
    EXPECT_EQ(10, clip.Level());
    EXPECT_EQ(0, progress.begins);
}

TEST_F(SaveInPlace, StopsAPlayingClipFirst)
{
    CScriptedWaveOutDriver driver;
    // The driver setting is global and points at a local object, so it has to be set before Play
    // and cleared before the test returns.
    SetWaveOutDriver(&driver);
    fs::path p = Make("play.wav", kStereo16, 200000);
    CWaveFile clip;
    Load(clip, p);
    clip.SetLevel(500);
    Bytes expected = Rendered(clip, data);
    ASSERT_TRUE(clip.Play());
    // Makes sure there is a player to stop; otherwise the null check after the save would pass
    // without one.
    ASSERT_NE(nullptr, clip.Player());
    EXPECT_EQ(1, Save(clip));
    EXPECT_EQ(nullptr, clip.Player());
    ExpectSaved(p, expected, kStereo16);
    // Drained before the driver is removed, so that queued work does not run without it.
    DefaultQueueLoop().Drain();
    SetWaveOutDriver(nullptr);
}

} // namespace
