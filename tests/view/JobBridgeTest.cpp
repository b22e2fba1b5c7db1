// SPDX-License-Identifier: MIT
// The list's commands through a recording job doorway: which clips each job
// is handed, in what order, and what the list makes of the outcomes, with
// no file written.
#include <filesystem>
#include <string>
#include <vector>

#include "ViewFixture.h"
#include "dialogs/JobBridge.h"

namespace kadrune::test {
namespace {

// Records each call as "job name name ..." and answers with the outcomes the
// test set; a save batch reports like the real one (onBegin, then a window
// text, then onDone).
class RecordingJobs : public IJobBridge {
public:
    std::vector<std::string> calls;
    // Matched by position in the batch, not by row. A clip past the end of the vector succeeds, so
    // leaving it empty makes the whole batch succeed.
    std::vector<Result> saveResults; // one per clip handed over
    Result check;
    // Shared by MeasureClip and TargetLevelFor, so a failure set here makes both fail.
    Result measure;

    // The order for each clip matters: onBegin comes before the progress text, because the window
    // takes its "1 / 2" count from it, and onDone follows once the progress has ended.
    void SaveClips(std::span<CWaveFile* const> clips, IProgress& progress, const BatchReport& report) override
    {
        calls.push_back("save" + Names(clips));
        for (size_t i = 0; i < clips.size(); ++i) {
            report.onBegin(i);
            progress.Begin(clips[i]->Path(), 1);
            progress.Step(1);
            progress.End();
            report.onDone(i, i < saveResults.size() ? saveResults[i] : Result::Success());
        }
    }
    Result CheckJoinClips(const std::vector<CWaveFile*>& clips) override
    {
        calls.push_back("check" + Names(clips));
        return check;
    }
    Result JoinClips(const std::vector<CWaveFile*>& clips, const std::string& path,
                     IProgress&) override
    {
        // Only the file name of the target is kept, so the expected text does not depend on the
        // directory the test runs in.
        calls.push_back("join" + Names(clips) + " -> " + Name(path));
        return Result::Success();
    }
    Result ExportClip(CWaveFile& clip, uint64_t, uint64_t, const std::string&, IProgress&) override
    {
        calls.push_back("export " + Name(clip.Path()));
        return Result::Success();
    }
    Result MeasureClip(CWaveFile& clip, IProgress&) override
    {
        calls.push_back("measure " + Name(clip.Path()));
        return measure;
    }
    // Records the clip and returns the set result; the level and the loudness are left as the
    // caller passed them.
    Result TargetLevelFor(CWaveFile& clip, double, double, IProgress&, TargetLevel&,
                          LoudnessInfo&) override
    {
        calls.push_back("level for target " + Name(clip.Path()));
        return measure;
    }
    Result FindTrims(const CWaveFile& clip, const SilenceOptions&, IProgress&, SilenceTrims&) override
    {
        calls.push_back("trims " + Name(clip.Path()));
        return Result::Success();
    }
    Result AlbumLevel(const std::vector<CWaveFile*>& clips, double, double, IProgress&,
                      TargetLevel&) override
    {
        calls.push_back("album" + Names(clips));
        return Result::Success();
    }

private:
    static std::string Name(const std::string& path)
    {
        return std::filesystem::path(path).filename().string();
    }
    // Each name brings its own leading space, so "save" with a.wav and c.wav becomes "save a.wav
    // c.wav", and an empty batch leaves the bare word.
    static std::string Names(std::span<CWaveFile* const> clips)
    {
        std::string s;
        for (const CWaveFile* clip : clips)
            s += " " + Name(clip->Path());
        return s;
    }
};

class JobBridgeTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        view->SetJobs(&jobs);
        for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
            paths.push_back(AddWav(name));
            // Read before a test edits anything, and kept at the same index as the path, so the
            // bytes can be compared once the command has run.
            before.push_back(ReadAll(paths.back().toStdString()));
        }
    }

    RecordingJobs jobs;
    std::vector<QString> paths;
    std::vector<Bytes> before;
};

TEST_F(JobBridgeTest, SaveHandsTheSelectedClipsOverAndKeepsTheRowThatFailed)
{
    for (int r : {0, 2})
        Clip(r)->SetLevel(500);
    // The second result goes to c.wav, the second clip handed over, although it sits in row 2.
    jobs.saveResults = {Result::Success(), Result::Fail(Status::WriteFailed, "disk full")};
    Select({0, 2});
    Commands().OnFileSave();

    // A single entry with both names shows that the selection goes over as one batch in row order,
    // without the unselected b.wav.
    EXPECT_EQ(jobs.calls, std::vector<std::string>{"save a.wav c.wav"});
    // The window counts by the batch's onBegin.
    EXPECT_EQ(prompts->progressTexts,
              (std::vector<std::string>{"1 / 2  " + paths[0].toStdString(),
                                        "2 / 2  " + paths[2].toStdString()}));
    // One window spans the batch, even though the job begins and ends its progress once per clip.
    EXPECT_EQ(prompts->progressWindows, 1);
    EXPECT_EQ(prompts->progressEnds, 1);
    // The saved row left; the failed one stays with its edit, and is reported.
    EXPECT_EQ(Column(0), (std::vector<QString>{Q("b.wav"), Q("c.wav")}));
    // With a.wav gone, c.wav has moved up from row 2 to row 1.
    EXPECT_EQ(Clip(1)->Level(), 500);
    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_TRUE(prompts->messages[0].contains(QStringLiteral("c.wav: disk full")))
        << prompts->messages[0].toStdString();
    // Nothing was written: the files are as they were.
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(ReadAll(paths[i].toStdString()), before[i]) << i;
}

TEST_F(JobBridgeTest, JoinAsksForANameOnlyOnceTheCheckPasses)
{
    Select({1, 2});
    jobs.check = Result::Fail(Status::Mismatch);
    Commands().OnWaveJoin();
    EXPECT_EQ(jobs.calls, std::vector<std::string>{"check b.wav c.wav"});
    EXPECT_EQ(prompts->joinAsks, 0);
    EXPECT_EQ(prompts->messages.size(), 1u);

    // Only the calls are cleared. The messages keep the one from the failed check, so a count
    // still at 1 below means the successful join added none.
    jobs.calls.clear();
    jobs.check = Result::Success();
    prompts->joinName = QString::fromStdString((dir / "out.wav").string());
    Commands().OnWaveJoin();
    EXPECT_EQ(jobs.calls,
              (std::vector<std::string>{"check b.wav c.wav", "join b.wav c.wav -> out.wav"}));
    EXPECT_EQ(prompts->joinAsks, 1);
    EXPECT_EQ(prompts->messages.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
}

TEST_F(JobBridgeTest, MeasureScansEachSelectedRowAndAFailureIsReported)
{
    Select({0, 1, 2});
    // Every clip gets this same failure, so three calls also show that the scan goes on after the
    // first one fails.
    jobs.measure = Result::Fail(Status::ReadFailed, "short read");
    Commands().OnWaveMeasure();
    EXPECT_EQ(jobs.calls,
              (std::vector<std::string>{"measure a.wav", "measure b.wav", "measure c.wav"}));
    ASSERT_EQ(prompts->messages.size(), 1u);
    // The three failures share one box, with the reason given once for each row.
    EXPECT_EQ(prompts->messages[0].count(QStringLiteral("short read")), 3);
}

} // namespace
} // namespace kadrune::test
