// SPDX-License-Identifier: MIT
// Keys reach the window after every window a command opens: a progress
// window, a dialog, a message box. And an ended session (SIGTERM) leaves
// without a question, keeping the edits in the autosave.
#include <filesystem>

#include <QApplication>
#include <QDialog>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

#include "ShellFixture.h"
#include "app/Autosave.h"
#include "dialogs/UserPrompts.h"
#include "dialogs/VolumeDlg.h"
#include "jobs/Session.h"
#include "res/Texts.h"

namespace kadrune::test {
namespace {

class FocusTest : public ShellTest {
protected:
    void Focus()
    {
        Frame()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
        View()->setFocus();
    }
    // A key as the window system delivers it: to the active window's focus.
    void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(Frame()->windowHandle(), key, mods);
    }
};

TEST_F(FocusTest, KeysGoToTheListRightAfterAProgressWindowOrABoxCloses)
{
    const QString a = Wav("a.wav", 8000);
    const QString b = Wav("b.wav", 8000);
    Start();
    Focus();
    ShellView& view = *View();
    view.prompts.realProgress = true;
    view.Commands().AddWaves({a, b});
    view.selectAll();
    view.Model().ClipOfRow(0)->SetLevel(500);
    view.prompts.onVolume = [](CVolumeDlg&) { return int(QDialog::Rejected); };

    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"a save's progress window", [&] { view.Commands().OnFileSave(); }},
        {"a normalize's progress window", [&] {
             view.Commands().AddWaves({a});
             view.selectAll();
             view.Commands().OnWaveNormalize();
         }},
        {"a modal box", [&] {
             // A real box, closed by Enter as soon as it shows.
             QTimer::singleShot(0, [] {
                 if (QWidget* box = QApplication::activeModalWidget())
                     QTest::keyClick(box, Qt::Key_Return);
             });
             CQtPrompts(&view).ShowMessage(QStringLiteral("x"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        EXPECT_EQ(QApplication::activeWindow(), Frame());
        EXPECT_EQ(QApplication::focusWidget(), View());
        const int before = view.prompts.volumeRuns;
        view.Commands().AddWaves({a, b}); // a save took its rows off
        view.selectAll();
        Press(Qt::Key_U, Qt::ControlModifier);
        EXPECT_EQ(view.prompts.volumeRuns, before + view.Model().Count()) << "Ctrl+U did not reach the window";
    }
}

TEST_F(FocusTest, AnEndedSessionAsksNothingAndKeepsTheEditsForTheNextStart)
{
    const QString a = Wav("a.wav", 8000);
    Start({a});
    ASSERT_TRUE(QTest::qWaitFor([this] { return App()->CommandLineListed(); }));
    View()->Model().ClipOfRow(0)->SetLevel(640);
    View()->Commands().ToggleSmoothFades(true); // a step: the autosave runs
    bool asked = false;
    View()->prompts.onCloseQuestion = [&asked] {
        asked = true;
        QCoreApplication::exit(2);
    };
    const std::string left = App()->Autosave()->Path();
    const std::string folder = std::filesystem::path(left).parent_path().string();
    // As the program's signal handler does, from its event loop.
    QTimer::singleShot(0, App(), [this] { App()->EndSession(); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(App()->SessionEnded());
    App()->ExitInstance();
    EXPECT_FALSE(asked);
    ASSERT_TRUE(std::filesystem::exists(left)) << "the autosave went with the session";
    session::Session session;
    ASSERT_TRUE(session::ReadSession(left, session, nullptr));
    ASSERT_EQ(session.files.size(), 1u);
    EXPECT_EQ(session.files[0].edits.level, 640);
    const std::vector<std::string> orphans = CAutosave::Orphans(folder);
    EXPECT_NE(std::find(orphans.begin(), orphans.end(), left), orphans.end());
    CAutosave::RemoveOrphan(left);
}

// The first key after listing acts on the row with the focus frame: it is
// selected before the key's command runs.
TEST_F(FocusTest, TheFirstKeyAfterListingSelectsTheCurrentRow)
{
    Start({Wav("a.wav", 8000), Wav("b.wav", 8000)});
    ASSERT_TRUE(QTest::qWaitFor([this] { return App()->CommandLineListed(); }));
    Focus();
    ShellView& view = *View();
    ASSERT_FALSE(view.selectionModel()->hasSelection());
    QString title;
    view.prompts.onVolume = [&](CVolumeDlg& dlg) {
        title = dlg.windowTitle();
        return int(QDialog::Rejected);
    };
    Press(Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(view.prompts.volumeRuns, 1);
    EXPECT_TRUE(title.endsWith(QStringLiteral("a.wav"))) << title.toStdString();
    EXPECT_TRUE(view.IsItemSelected(0));
    EXPECT_FALSE(view.IsItemSelected(1));
}

// Save says how many files it saved, in the status bar.
TEST_F(FocusTest, SaveEndsWithTheCountInTheStatusBar)
{
    Start({Wav("a.wav", 8000), Wav("b.wav", 8000), Wav("c.wav", 8000)});
    ASSERT_TRUE(QTest::qWaitFor([this] { return App()->CommandLineListed(); }));
    View()->SetItemState(0, true);
    View()->SetItemState(2, true);
    View()->Commands().OnFileSave();
    EXPECT_EQ(Frame()->StatusBar()->currentMessage(),
              texts::Tr(texts::kFilesSaved).arg(2));
    EXPECT_TRUE(Frame()->StatusBar()->currentMessage().contains(QLatin1Char('2')));
}

} // namespace
} // namespace kadrune::test
