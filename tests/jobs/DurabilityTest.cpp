// SPDX-License-Identifier: MIT
// The order in which a job makes its output durable, seen through the file
// system seam: the new file's content reaches the disk before the rename,
// and the folder's entry after it. Each step is also made to fail.
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

#include "JobTestSupport.h"
#include "RecordingOps.h"
#include "jobs/Jobs.h"
#include "jobs/OutputFile.h"

using namespace kadrune;
using namespace kadrune::test;
namespace fs = std::filesystem;

namespace {

class Durability : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = Pattern(3 * 16384 + 20, 9);
        src = dir / "a.wav";
        WavBuilder::Pcm(2, 8000, 16, data).Write(src);
        Load(clip, src);
        SetFileSystemOps(&ops);
    }
    void TearDown() override { SetFileSystemOps(nullptr); }

    // sync of the new file, rename of that same file over the target, sync
    // of the target's folder: nothing else, in this order.
    void ExpectDurableOrder(const fs::path& target)
    {
        ASSERT_EQ(3u, ops.events.size()) << ::testing::PrintToString(ops.events);
        const ino_t written = InodeOf(target);
        EXPECT_EQ((Event{Event::SyncFile, written, {}}), ops.events[0]);
        EXPECT_EQ((Event{Event::Rename, written, target.string()}), ops.events[1]);
        EXPECT_EQ((Event{Event::SyncFolder, InodeOf(target.parent_path()), {}}), ops.events[2]);
    }

    TempDir dir;
    Bytes data;
    fs::path src;
    CWaveFile clip;
    RecordingProgress progress;
    RecordingOps ops;
};

TEST_F(Durability, EveryJobSyncsTheNewFileThenRenamesThenSyncsTheFolder)
{
    struct Case {
        const char* name;
        std::function<Result(const fs::path&)> run;
        fs::path target;
        // A file standing under the name is replaced only when one stood
        // there as the job began.
        RenameMode mode;
    } cases[] = {
        {"Save", [&](const fs::path&) { clip.SetLevel(700); return RunSave(clip, progress); }, src,
         RenameMode::Replace},
        {"Join", [&](const fs::path& out) { return RunJoin({&clip}, out.string(), progress); },
         dir / "joined.wav", RenameMode::NoReplace},
        {"Export", [&](const fs::path& out) { return RunExport(clip, 400, 40000, out.string(), progress); },
         dir / "exported.wav", RenameMode::NoReplace},
        {"Export again", [&](const fs::path& out) { return RunExport(clip, 400, 40000, out.string(), progress); },
         dir / "exported.wav", RenameMode::Replace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ops.events.clear();
        ops.modes.clear();
        Result r = c.run(c.target);
        ASSERT_TRUE(r.Ok()) << r.Reason();
        ExpectDurableOrder(c.target);
        EXPECT_EQ(ops.modes, std::vector<RenameMode>{c.mode});
    }
}

TEST_F(Durability, SaveFailingBeforeTheRenameKeepsTheFileAndTheEdits)
{
    for (int step : {int(Event::SyncFile), int(Event::Rename)}) {
        SCOPED_TRACE(step);
        Bytes before = ReadAll(src);
        ops.events.clear();
        ops.failAt = step;
        clip.SetLevel(700);
        clip.SetSkipIn(8);
        Result r = RunSave(clip, progress);
        EXPECT_EQ(Status::WriteFailed, r.status);
        EXPECT_EQ(std::strerror(EIO), r.Reason());
        EXPECT_EQ(before, ReadAll(src));
        EXPECT_EQ(std::set<std::string>{"a.wav"}, Names(dir.path()));
        EXPECT_EQ(700, clip.Level());
        EXPECT_EQ(8u, clip.SkipIn());
        EXPECT_EQ(step == int(Event::SyncFile) ? 1u : 2u, ops.events.size())
            << "no step after the failed one";
    }
}

TEST_F(Durability, SaveWhoseFolderSyncFailsHasReplacedTheFileAndResetsTheEdits)
{
    ops.failAt = Event::SyncFolder;
    clip.SetLevel(500);
    Bytes expected = Rendered(clip, data);
    Result r = RunSave(clip, progress);
    EXPECT_EQ(Status::WriteFailed, r.status);
    EXPECT_EQ(std::strerror(EIO), r.Reason());
    EXPECT_TRUE(ParseWritten(ReadAll(src)).data == expected);
    EXPECT_EQ(1000, clip.Level()) << "a second save must not apply the level twice";
    EXPECT_EQ(std::set<std::string>{"a.wav"}, Names(dir.path()));
}

} // namespace
