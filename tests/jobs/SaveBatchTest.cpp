// SPDX-License-Identifier: MIT
// Saving many clips in one batch: each file is the reference rendering of its
// edits, flushed before its rename and its folder flushed before it is
// reported; a stop leaves the file being written and every later one as they
// were; a failure costs only its own file.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include "JobTestSupport.h"
#include "RecordingOps.h"
#include "jobs/Jobs.h"

using namespace kadrune;
using namespace kadrune::test;
namespace fs = std::filesystem;

namespace {

class SaveBatch : public ::testing::Test {
protected:
    void SetUp() override { SetFileSystemOps(&ops); }
    void TearDown() override { SetFileSystemOps(nullptr); }

    // n files of their own content, spread over two folders, each clip with
    // edits of its own.
    void Make(size_t n, size_t bytes = 3 * 16384 + 20)
    {
        fs::create_directory(dir / "x");
        fs::create_directory(dir / "y");
        for (size_t i = 0; i < n; ++i) {
            const fs::path p = dir / (i % 2 ? "y" : "x") / ("f" + std::to_string(i) + ".wav");
            data.push_back(Pattern(bytes, uint32_t(i + 1)));
            WavBuilder::Pcm(2, 8000, 16, data.back()).Write(p);
            paths.push_back(p);
            before.push_back(ReadAll(p));
            clips.push_back(std::make_unique<CWaveFile>());
            Load(*clips.back(), p);
            clips.back()->SetLevel(int32_t(300 + 37 * i));
            if (i % 3 == 1)
                clips.back()->SetSkipIn(4 * (i + 1));
            if (i % 3 == 2)
                clips.back()->SetFeedOut(1);
            expected.push_back(Rendered(*clips.back(), data.back()));
        }
    }

    std::vector<CWaveFile*> Clips() const
    {
        std::vector<CWaveFile*> v;
        for (const auto& c : clips)
            v.push_back(c.get());
        return v;
    }

    std::vector<Result> Run(RecordingProgress& progress)
    {
        return SaveBatchOutcomes(Clips(), progress,
                            {.onBegin = [&](size_t i) { begun.push_back({i, progress.begins}); },
                             .onDone = [&](size_t i, const Result& r) {
                                 reports.push_back({i, r.status, ops.events.size(), begun.size()});
                             }});
    }

    void ExpectSaved(size_t i)
    {
        SCOPED_TRACE(paths[i]);
        const WrittenWav w = ParseWritten(ReadAll(paths[i]));
        ASSERT_TRUE(w.ok) << w.why;
        EXPECT_EQ(expected[i], w.data);
        EXPECT_FALSE(clips[i]->HasEdits());
    }

    void ExpectUntouched(size_t i)
    {
        SCOPED_TRACE(paths[i]);
        EXPECT_EQ(before[i], ReadAll(paths[i]));
        EXPECT_TRUE(clips[i]->HasEdits());
    }

    // A fresh fixture, for a test that runs its case more than once.
    void Reset()
    {
        clips.clear(), paths.clear(), data.clear(), before.clear(), expected.clear();
        reports.clear(), begun.clear();
        fs::remove_all(dir / "x");
        fs::remove_all(dir / "y");
        ops = RecordingOps();
    }

    // Only the files made: no temporary file is left.
    void ExpectNoStrays()
    {
        for (const char* sub : {"x", "y"})
            for (const std::string& name : Names(dir / sub))
                EXPECT_EQ(name.size() - 4, name.rfind(".wav")) << name;
    }

    struct Report {
        size_t index;
        Status status;
        size_t eventsBefore; // ops.events recorded when it was reported
        size_t begunBefore;  // onBegin calls heard when it was reported
    };

    TempDir dir;
    RecordingOps ops;
    std::vector<fs::path> paths;
    std::vector<Bytes> data, before, expected;
    std::vector<std::unique_ptr<CWaveFile>> clips;
    std::vector<Report> reports;
    // Each onBegin: the index, and the progress Begins seen before it.
    std::vector<std::pair<size_t, int>> begun;
};

TEST_F(SaveBatch, EachFileIsRenderedAndOnDiskBeforeItIsReported)
{
    // Where one syncfs commits a group, each file then only waits for its own
    // data; elsewhere each file has its own fsync.
    for (const bool commits : {true, false}) {
        SCOPED_TRACE(commits ? "syncfs commits" : "fsync each");
        Reset();
        ops.commits = commits;
        // More files than one group of flushes takes.
        Make(70, 5000);
        RecordingProgress progress;
        const std::vector<Result> results = Run(progress);
        ASSERT_EQ(70u, results.size());
        ASSERT_EQ(70u, reports.size());
        std::map<size_t, int> reported;
        for (const Report& r : reports)
            ++reported[r.index];
        for (size_t i = 0; i < 70; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(results[i].Ok()) << results[i].Reason();
            EXPECT_EQ(1, reported[i]);
            ExpectSaved(i);
        }
        ExpectNoStrays();

        // Per file: its data flushed, then it renamed over the name, then its
        // folder flushed, all before its report.
        for (const Report& r : reports) {
            SCOPED_TRACE(r.index);
            const fs::path& p = paths[r.index];
            const ino_t ino = InodeOf(p);
            const auto at = [&](const Event& e) {
                auto first = ops.events.begin();
                return size_t(std::find(first, first + ptrdiff_t(r.eventsBefore), e) - first);
            };
            const size_t fsynced = at({Event::SyncFile, ino, {}});
            const size_t waited = at({Event::WaitWritten, ino, {}});
            const size_t synced = commits ? waited : fsynced;
            const size_t renamed = at({Event::Rename, ino, p.string()});
            ASSERT_LT(synced, r.eventsBefore);
            ASSERT_LT(renamed, r.eventsBefore);
            EXPECT_LT(synced, renamed);
            if (commits) {
                // The wait stands for an fsync only after the group's commit.
                EXPECT_EQ(r.eventsBefore, fsynced);
                bool committed = false;
                for (size_t k = 0; k < waited; ++k)
                    committed |= ops.events[k].kind == Event::SyncFileSystem;
                EXPECT_TRUE(committed);
            } else {
                EXPECT_EQ(r.eventsBefore, waited);
            }
            bool folderAfter = false;
            for (size_t k = renamed + 1; k < r.eventsBefore; ++k)
                folderAfter |= ops.events[k] == Event{Event::SyncFolder, InodeOf(p.parent_path()), {}};
            EXPECT_TRUE(folderAfter);
        }
        const auto count = [&](Event::Kind kind) {
            return size_t(std::count_if(ops.events.begin(), ops.events.end(),
                                        [&](const Event& e) { return e.kind == kind; }));
        };
        // The folders are flushed once for several renames, and so is the
        // file system for several files.
        EXPECT_GE(count(Event::SyncFolder), 2u);
        EXPECT_LT(count(Event::SyncFolder), 70u);
        EXPECT_EQ(commits ? 3u : 0u, count(Event::SyncFileSystem));
    }
}

TEST_F(SaveBatch, AStopLeavesTheFileBeingWrittenAndEveryLaterOneAsTheyWere)
{
    Make(5);
    // 4 blocks a file: the stop comes in the third file's second block.
    RecordingProgress stopping;
    stopping.cancelAt = 9;
    const std::vector<Result> results = Run(stopping);
    ASSERT_EQ(5u, results.size());
    EXPECT_TRUE(results[0].Ok()) << results[0].Reason();
    EXPECT_TRUE(results[1].Ok()) << results[1].Reason();
    ExpectSaved(0);
    ExpectSaved(1);
    for (size_t i = 2; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Status::Cancelled, results[i].status);
        ExpectUntouched(i);
    }
    EXPECT_EQ(5u, reports.size());
    // Nothing of the later files was begun.
    EXPECT_EQ(3, stopping.begins);
    ExpectNoStrays();
    // Each file's turn was announced before its window text, in order; the
    // files after the stop had none.
    EXPECT_EQ(begun, (std::vector<std::pair<size_t, int>>{{0, 0}, {1, 1}, {2, 2}}));
}

TEST_F(SaveBatch, EveryFileBeginsOnceInOrderAndIsDoneAfterItBegan)
{
    Make(70, 5000);
    RecordingProgress progress;
    (void)Run(progress);
    ASSERT_EQ(70u, begun.size());
    for (size_t i = 0; i < 70; ++i) {
        EXPECT_EQ(i, begun[i].first);
        EXPECT_EQ(int(i), begun[i].second);
    }
    // Reports come by groups, each after its file's onBegin; the first
    // group is reported only once the second has begun.
    ASSERT_EQ(70u, reports.size());
    for (const Report& r : reports)
        EXPECT_GT(r.begunBefore, r.index) << r.index;
    EXPECT_GT(reports.front().begunBefore, 32u);
}

TEST_F(SaveBatch, AFailureCostsOnlyItsOwnFile)
{
    Make(4);
    fs::remove(paths[1]);
    RecordingProgress progress;
    std::vector<Result> results = Run(progress);
    EXPECT_EQ(Status::OpenFailed, results[1].status);
    for (size_t i : {0u, 2u, 3u}) {
        EXPECT_TRUE(results[i].Ok()) << results[i].Reason();
        ExpectSaved(i);
    }
    ExpectNoStrays();
}

TEST_F(SaveBatch, AFailedFlushKeepsEveryFileAndItsEdits)
{
    // (step that fails, whether syncfs commits, whether the files are saved)
    struct Case {
        Event::Kind step;
        bool commits;
        bool saved;
    };
    for (const Case c : {Case{Event::SyncFile, false, false}, Case{Event::Rename, false, false},
                         Case{Event::WaitWritten, true, false}, Case{Event::Rename, true, false},
                         // A failed commit leaves each file to its fsync.
                         Case{Event::SyncFileSystem, true, true}}) {
        SCOPED_TRACE((::testing::Message() << Event{c.step, 0, {}} << (c.commits ? " commits" : "")));
        Reset();
        ops.commits = c.commits;
        Make(3);
        ops.failAt = c.step;
        RecordingProgress progress;
        std::vector<Result> results = Run(progress);
        for (size_t i = 0; i < 3; ++i) {
            if (c.saved) {
                EXPECT_TRUE(results[i].Ok()) << results[i].Reason();
                ExpectSaved(i);
                continue;
            }
            EXPECT_EQ(Status::WriteFailed, results[i].status);
            ExpectUntouched(i);
        }
        if (c.saved) {
            EXPECT_EQ(3, std::count_if(ops.events.begin(), ops.events.end(),
                                       [](const Event& e) { return e.kind == Event::SyncFile; }));
        }
        ExpectNoStrays();
    }
}

TEST_F(SaveBatch, TwoClipsOfOneFileTheSecondIsRefusedAfterTheFirstsRename)
{
    Make(1);
    // A second clip of the same file, through a link: it waits for the
    // first one's rename instead of finding the file locked, then finds a
    // file other than the one it was listed with, and writes nothing.
    const fs::path link = dir / "x" / "link.wav";
    fs::create_symlink(paths[0].filename(), link);
    auto second = std::make_unique<CWaveFile>();
    Load(*second, link);
    second->SetLevel(500);
    const Bytes once = expected[0];
    clips.push_back(std::move(second));
    RecordingProgress progress;
    std::vector<Result> results = Run(progress);
    ASSERT_TRUE(results[0].Ok()) << results[0].Reason();
    EXPECT_EQ(Status::Changed, results[1].status) << results[1].Reason();
    const WrittenWav w = ParseWritten(ReadAll(paths[0]));
    ASSERT_TRUE(w.ok) << w.why;
    EXPECT_EQ(once, w.data);
    EXPECT_EQ(500, clips[1]->Level());
    EXPECT_TRUE(fs::is_symlink(link));
}

} // namespace
