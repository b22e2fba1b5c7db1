// SPDX-License-Identifier: MIT
// Nothing lost without a question: closing with pending edits asks to save
// the session, discard or cancel, also while a job runs; and the autosave a
// killed window leaves behind is offered at the next start.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "ShellFixture.h"
#include "app/Autosave.h"
#include "dialogs/VolumeDlg.h"
#include "jobs/Session.h"
#include "res/Texts.h"

namespace kadrune::test {
namespace {

using Answer = IUserPrompts::CloseAnswer;

class CloseQuestionTest : public ShellTest {
protected:
    void StartWithEdits(bool edits)
    {
        Start();
        View()->Commands().AddWave(Wav("a.wav"));
        if (edits)
            View()->Model().ClipOfRow(0)->SetLevel(700);
    }
    std::string SessionPath() const { return (dir / "at-close.kadrune.json").string(); }
};

TEST_F(CloseQuestionTest, TheAnswerDecidesWhetherTheWindowCloses)
{
    struct Case {
        const char* name;
        bool edits;
        Answer answer;
        bool chooseName; // the session chooser gives a name (else it is cancelled)
        bool closes;
        bool sessionWritten;
        size_t questions;
    };
    const Case cases[] = {
        {"no edits: no question", false, Answer::Cancel, false, true, false, 0},
        {"cancel", true, Answer::Cancel, false, false, false, 1},
        {"discard", true, Answer::Discard, false, true, false, 1},
        {"save session", true, Answer::SaveSession, true, true, true, 1},
        {"save, chooser cancelled", true, Answer::SaveSession, false, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(SessionPath());
        StartWithEdits(c.edits);
        CScriptedPrompts& prompts = View()->prompts;
        prompts.closeAnswers = {c.answer};
        prompts.sessionSaveName = c.chooseName ? QString::fromStdString(SessionPath()) : QString();
        EXPECT_EQ(Frame()->close(), c.closes);
        EXPECT_EQ(Frame()->isVisible(), !c.closes);
        EXPECT_EQ(prompts.closeQuestions.size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(prompts.closeQuestions.front(), Q(texts::kCloseQuestion));
        }
        EXPECT_EQ(std::filesystem::exists(SessionPath()), c.sessionWritten);
        if (c.sessionWritten) {
            session::Session saved;
            ASSERT_TRUE(session::ReadSession(SessionPath(), saved, nullptr));
            ASSERT_EQ(saved.files.size(), 1u);
            EXPECT_EQ(saved.files[0].edits.level, 700);
        }
        App()->ExitInstance();
    }
}

TEST_F(CloseQuestionTest, DuringAJobTheQuestionComesAtOnceAndCancelKeepsTheWindow)
{
    for (const Answer answer : {Answer::Cancel, Answer::Discard}) {
        StartWithEdits(true);
        CScriptedPrompts& prompts = View()->prompts;
        prompts.closeAnswers = {answer};
        {
            CWaitDlg dlg(View());
            dlg.Begin("a.wav", 100);
            EXPECT_FALSE(Frame()->close());
            EXPECT_EQ(prompts.closeQuestions.size(), 1u);
            EXPECT_EQ(Frame()->IsCloseDeferred(), answer == Answer::Discard);
            dlg.End();
        }
        if (answer == Answer::Discard) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !Frame()->isVisible(); }));
        } else {
            // Nothing is waiting to close it: a later close asks again.
            EXPECT_FALSE(Frame()->IsCloseDeferred());
            EXPECT_TRUE(Frame()->isVisible());
            EXPECT_FALSE(Frame()->close());
            EXPECT_EQ(prompts.closeQuestions.size(), 2u);
        }
        // Asked once for the one close.
        EXPECT_LE(prompts.closeQuestions.size(), 2u);
        App()->ExitInstance();
    }
}

// The window of a child process, killed with SIGKILL once its autosave holds
// its edits; the next start offers them back.
constexpr const char* kChildDir = "KADRUNE_TEST_AUTOSAVE_CHILD";

TEST_F(CloseQuestionTest, AutosaveChild)
{
    const QByteArray folder = qgetenv(kChildDir);
    if (folder.isEmpty())
        GTEST_SKIP() << "run by AutosaveIsOfferedAfterAKill";
    qputenv("XDG_STATE_HOME", qgetenv("KADRUNE_TEST_AUTOSAVE_STATE"));
    Start();
    const QString a = QString::fromUtf8(folder) + QStringLiteral("/a.wav");
    const QString b = QString::fromUtf8(folder) + QStringLiteral("/b.wav");
    View()->Commands().AddWaves({a, b});
    View()->SetItemState(1, true);
    View()->prompts.onVolume = [](CVolumeDlg& dlg) {
        dlg.m_nLevel = 1234;
        dlg.m_nFeedOut = 2;
        return int(QDialog::Accepted);
    };
    View()->Commands().OnWaveVolume();
    App()->Autosave()->Flush();
    std::cout << "READY " << App()->Autosave()->Path() << std::endl;
    // Killed here.
    std::getchar();
    ADD_FAILURE() << "not killed";
}

TEST_F(CloseQuestionTest, AutosaveIsOfferedAfterAKill)
{
    Wav("a.wav", 8000);
    Wav("b.wav", 4000);
    const std::string state = (dir / "state").string();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildDir), QString::fromStdString(dir.path().string()));
    env.insert(QStringLiteral("KADRUNE_TEST_AUTOSAVE_STATE"), QString::fromStdString(state));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CloseQuestionTest.AutosaveChild")});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray out;
    while (!out.contains("READY") && child.waitForReadyRead(60000))
        out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("READY")) << out.toStdString();
    child.kill(); // SIGKILL: no clean end
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    const std::string left = state + "/kadrune";
    ASSERT_EQ(CAutosave::Orphans(left).size(), 1u);

    Start();
    const QByteArray ownState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(state));
    View()->prompts.answerYes = true;
    EXPECT_EQ(App()->OfferRestore(), 1);
    ASSERT_EQ(View()->prompts.questions.size(), 1u);
    EXPECT_EQ(View()->prompts.questions.front(), Q(texts::kRestoreQuestion).arg(2));
    // Enter keeps the user's work.
    EXPECT_TRUE(View()->prompts.questionYesDefaults.front());
    ASSERT_EQ(View()->Model().Count(), 2);
    EXPECT_EQ(View()->Model().ClipOfRow(0)->Level(), 1000);
    EXPECT_EQ(View()->Model().ClipOfRow(1)->Level(), 1234);
    EXPECT_EQ(View()->Model().ClipOfRow(1)->FeedOut(), 2);
    // Offered once: the file is gone, answered either way.
    EXPECT_TRUE(CAutosave::Orphans(left).empty());
    EXPECT_EQ(App()->OfferRestore(), 0);
    qputenv("XDG_STATE_HOME", ownState);
}


// Only sessions no live window holds are offered, the newest first.
TEST(AutosaveOrphans, TheLiveWindowsFileIsNoneAndTheNewestComesFirst)
{
    TempDir dir;
    const std::string folder = (dir / "state").string();
    CAutosave live(folder); // holds its lock, as a running window does
    const auto write = [](const std::string& path, int ageSeconds) {
        std::ofstream(path) << "{}";
        std::filesystem::last_write_time(
            path, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
    };
    write(live.Path(), 0); // the newest of all, yet alive
    const std::string oldest = folder + "/autosave-900001.kadrune";
    const std::string newest = folder + "/autosave-900003.kadrune";
    const std::string middle = folder + "/autosave-900002.kadrune";
    write(oldest, 300);
    write(newest, 10);
    write(middle, 100);
    std::ofstream(folder + "/autosave-900002.lock"); // a lock file nobody holds
    EXPECT_EQ(CAutosave::Orphans(folder), (std::vector<std::string>{newest, middle, oldest}));
}

} // namespace
} // namespace kadrune::test
