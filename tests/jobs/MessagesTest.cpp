// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "jobs/Messages.h"

using namespace kadrune;

namespace {

TEST(FailureMessage, OneTextPerJobAndStatusThenTheReason)
{
    SetLanguage(Language::Japanese);
    const std::string notWave = "Waveファイルと認識できませんでした";
    const std::string saveFailed = "ファイルの保存に失敗しました";
    const std::string selectWave = "WAVEファイルを選択してください";
    const std::string mixed = "設定の違うWAVEファイルが混じっています";
    const std::string joinSame = "結合するファイルと同じファイルには保存できません";
    const std::string exportSame = "元のファイルと同じファイルには保存できません";
    struct Case {
        Job job;
        Status status;
        const char* reason;
        std::string message;
    } cases[] = {
        {Job::Open, Status::Ok, "", ""},
        {Job::Save, Status::Ok, "", ""},
        {Job::Open, Status::NotWave, "no \"data\" chunk", notWave + "\nno \"data\" chunk"},
        {Job::Open, Status::OpenFailed, "Permission denied", notWave + "\nPermission denied"},
        {Job::Open, Status::NotWave, "", notWave},
        {Job::Save, Status::OpenFailed, "No such file or directory", saveFailed + "\nNo such file or directory"},
        {Job::Save, Status::WriteFailed, "File too large", saveFailed + "\nFile too large"},
        {Job::Save, Status::ReadFailed, "", saveFailed},
        {Job::Join, Status::NothingSelected, "", selectWave},
        {Job::Join, Status::Mismatch, "", mixed},
        {Job::Join, Status::SameFile, "", joinSame},
        {Job::Join, Status::WriteFailed, "No space left on device", saveFailed + "\nNo space left on device"},
        {Job::Export, Status::SameFile, "", exportSame},
        {Job::Export, Status::OpenFailed, "", saveFailed},
        {Job::Export, Status::WriteFailed, "Input/output error", saveFailed + "\nInput/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.job) << "/" << int(c.status) << " " << c.reason);
        EXPECT_EQ(c.message, FailureMessage(c.job, Result{c.status, c.reason}));
    }
}

TEST(FailureMessage, ExplainedAlwaysEndsWithAnEnglishReason)
{
    SetLanguage(Language::Japanese);
    const std::string notWave = "Waveファイルと認識できませんでした";
    const std::string saveFailed = "ファイルの保存に失敗しました";
    struct Case {
        Job job;
        Status status;
        const char* reason;
        std::string message;
    } cases[] = {
        {Job::Open, Status::Ok, "", ""},
        {Job::Open, Status::NotWave, "", notWave + "\nnot a WAV file"},
        {Job::Open, Status::NotWave, "no \"data\" chunk", notWave + "\nno \"data\" chunk"},
        {Job::Join, Status::Mismatch, "",
         "設定の違うWAVEファイルが混じっています\nthe files differ in format (channels, sample rate or bits per sample)"},
        {Job::Join, Status::SameFile, "",
         "結合するファイルと同じファイルには保存できません\nthe output is one of the files being joined"},
        {Job::Export, Status::SameFile, "",
         "元のファイルと同じファイルには保存できません\nthe output is the file being read"},
        {Job::Join, Status::NothingSelected, "", "WAVEファイルを選択してください\nno file to join"},
        {Job::Save, Status::ReadFailed, "", saveFailed + "\nthe file could not be read to its end"},
        {Job::Save, Status::WriteFailed, "No space left on device", saveFailed + "\nNo space left on device"},
        {Job::Save, Status::InUse, "", saveFailed + "\nin use by another Kadrune job"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.job) << "/" << int(c.status) << " " << c.reason);
        EXPECT_EQ(c.message, ExplainedFailureMessage(c.job, Result{c.status, c.reason}));
    }
    // The window keeps its texts alone where it always showed them alone.
    EXPECT_EQ("設定の違うWAVEファイルが混じっています", FailureMessage(Job::Join, Result{Status::Mismatch, ""}));
}

// A result keeps its code, operation and file apart; the text is made from
// them only when it is shown, so rewording a text changes no decision.
TEST(ResultCodes, TheCodeTheFileAndTheTextAreKeptApart)
{
    SetLanguage(Language::English);
    struct Case {
        Result r;
        std::string reason; // as shown: "file: words: system text"
    } cases[] = {
        {Result::Errno(Status::WriteFailed, ENOSPC, Op::Write, "/a/b.wav"), "/a/b.wav: No space left on device"},
        {Result::Errno(Status::OpenFailed, EACCES), "Permission denied"},
        {Result::Errno(Status::WriteFailed, 0), ""},
        {Result::Fail(Status::InUse, Fault::InUse, "x.wav"), "x.wav: in use by another Kadrune job"},
        {Result::Fail(Status::Changed, Fault::ListedChanged), "file changed since it was listed"},
        {Result::Fail(Status::NotWave, "no \"data\" chunk").About("y.wav"), "y.wav: no \"data\" chunk"},
        // The first file named stays.
        {Result::Fail(Status::NotWave, "bad").About("first").About("second"), "first: bad"},
        {[] {
             Result r = Result::Errno(Status::OpenFailed, ENOSYS, Op::Lock, "z");
             r.reason = "flock";
             return r;
         }(),
         "z: flock: Function not implemented"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.reason, c.r.Reason());
    // Decisions read the code.
    EXPECT_TRUE(cases[0].r.IsErrno(ENOSPC));
    EXPECT_FALSE(cases[2].r.IsErrno(0));
    EXPECT_EQ(Op::Write, cases[0].r.op);
    EXPECT_EQ(Fault::InUse, cases[3].r.fault);
    EXPECT_EQ("x.wav", cases[3].r.path);
}

TEST(ResultCodes, TheMessageHasItsTwoPartsApartAndTheFileBeforeItsReason)
{
    SetLanguage(Language::English);
    const FailureParts parts =
        ExplainedFailureParts(Job::Save, Result::Errno(Status::WriteFailed, EIO, Op::Sync, "/d/f.wav"));
    EXPECT_EQ("The file could not be saved", parts.text);
    EXPECT_EQ("/d/f.wav: Input/output error", parts.reason);
    EXPECT_EQ(parts.text + "\n" + parts.reason,
              ExplainedFailureMessage(Job::Save, Result::Errno(Status::WriteFailed, EIO, Op::Sync, "/d/f.wav")));
    // A file with no reason of its own takes the status's, after the file.
    EXPECT_EQ("f.wav: the file could not be read to its end",
              ExplainedFailureParts(Job::Save, Result::Fail(Status::ReadFailed).About("f.wav")).reason);
    // The window shows the file alone where it shows no reason.
    EXPECT_EQ("The WAV files differ in their settings\nj.wav",
              FailureMessage(Job::Join, Result::Fail(Status::Mismatch).About("j.wav")));
    // Texts kept as one: split once, later lines joined.
    const FailureParts split = SplitMessage("text\nfile\nwhy");
    EXPECT_EQ("text", split.text);
    EXPECT_EQ("file: why", split.reason);
    EXPECT_EQ("", SplitMessage("alone").reason);
}

} // namespace
