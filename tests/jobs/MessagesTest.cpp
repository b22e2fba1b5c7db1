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

} // namespace
