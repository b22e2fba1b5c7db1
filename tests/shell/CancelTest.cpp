// SPDX-License-Identifier: MIT
// Cancel in the progress window, pressed as a user would, for every long job
// of the window: nothing half-written is left, the files and the clips'
// settings stay as they were, and a batch stops at the row it was in.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ShellFixture.h"
#include "dialogs/SkipWaveDlg.h"
#include "view/ClipListModel.h"
#include "wave/RowTexts.h"

namespace kadrune::test {
namespace {

namespace fs = std::filesystem;

// Files of a megabyte: a few hundred steps, so Cancel lands inside the job.
constexpr size_t kBig = 64 * 16384;

class CancelTest : public ShellTest {
protected:
    void StartWith(const std::vector<std::string>& names)
    {
        QStringList paths;
        for (const std::string& name : names) {
            paths << Wav(name, kBig);
            before.push_back(ReadAll(paths.back().toStdString()));
        }
        Start(paths);
        Frame()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
        View()->setFocus();
    }
    CWaveFile* Clip(int row) const { return View()->Model().ClipOfRow(row); }
    Bytes Now(const std::string& name) const { return ReadAll(dir / name); }
    // No file but the sources in the folder: no output, no temporary.
    std::set<std::string> Left() const
    {
        std::set<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(dir.path()))
            names.insert(e.path().filename().string());
        return names;
    }
    void Keys(Qt::Key key, Qt::KeyboardModifiers mods = Qt::ControlModifier)
    {
        QTest::keyClick(View(), key, mods);
    }

    std::vector<Bytes> before;
};

// The window's bar in the given row of a batch has passed an eighth.
std::function<bool(CWaitDlg&)> InRow(const char* prefix)
{
    return [text = Q(prefix)](CWaitDlg& w) {
        return w.m_strMessage.startsWith(text) && w.m_progress->value() > w.m_progress->maximum() / 8;
    };
}

TEST_F(CancelTest, JoinLeavesNoOutputAndTheClipsAsTheyWere)
{
    StartWith({"a.wav", "b.wav"});
    Clip(0)->SetLevel(500);
    Clip(1)->SetSkipIn(4000);
    View()->prompts.joinName = QString::fromStdString((dir / "joined.wav").string());
    Keys(Qt::Key_A);
    CancelPress cancel;
    Keys(Qt::Key_J);

    EXPECT_TRUE(cancel.pressed);
    EXPECT_TRUE(View()->prompts.messages.empty());
    EXPECT_EQ(Left(), (std::set<std::string>{"a.wav", "b.wav"}));
    EXPECT_EQ(Now("a.wav"), before[0]);
    EXPECT_EQ(Now("b.wav"), before[1]);
    EXPECT_EQ(Clip(0)->Level(), 500);
    EXPECT_EQ(Clip(1)->SkipIn(), 4000u);
    EXPECT_EQ(View()->GetItemCount(), 2);
}

// CUT inside Skip Wave: the export stops, no message, and the dialog's
// Cancel then puts the trims back as they were.
TEST_F(CancelTest, CutLeavesNoOutputAndNoMessage)
{
    StartWith({"a.wav"});
    Clip(0)->SetSkipIn(1000);
    View()->prompts.onExport = [this](QWidget*) {
        return QString::fromStdString((dir / "cut.wav").string());
    };
    bool cutPressed = false;
    QTimer::singleShot(0, [&] {
        CSkipWaveDlg* dlg = nullptr;
        if (!QTest::qWaitFor([&] {
                return (dlg = qobject_cast<CSkipWaveDlg*>(QApplication::activeModalWidget())) != nullptr;
            }))
            return;
        CancelPress cancel;
        QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("IDC_CUT")), Qt::LeftButton);
        cutPressed = cancel.pressed;
        QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("IDCANCEL")), Qt::LeftButton);
    });
    Keys(Qt::Key_A);
    Keys(Qt::Key_K);

    EXPECT_TRUE(cutPressed);
    EXPECT_EQ(View()->prompts.exportAsks, 1);
    EXPECT_TRUE(View()->prompts.messages.empty());
    EXPECT_EQ(Left(), std::set<std::string>{"a.wav"});
    EXPECT_EQ(Now("a.wav"), before[0]);
    EXPECT_EQ(Clip(0)->SkipIn(), 1000u);
    EXPECT_EQ(Clip(0)->Level(), 1000);
}

// The level Normalize gives 8-bit data: full scale (128) over the sample
// farthest from the middle, in thousandths.
int32_t LevelFor8Bit(const Bytes& wav)
{
    int peak = 0;
    for (size_t i = 44; i < wav.size(); ++i)
        peak = std::max(peak, std::abs(int(wav[i]) - 128));
    return 128000 / peak;
}

TEST_F(CancelTest, NormalizeStopsInTheRowItWasInAndKeepsTheLevels)
{
    StartWith({"a.wav", "b.wav", "c.wav"});
    for (int row : {0, 1, 2})
        Clip(row)->SetLevel(700);
    Keys(Qt::Key_A);
    CancelPress cancel(InRow("2 / 3  "));
    Keys(Qt::Key_L);

    EXPECT_TRUE(cancel.pressed);
    EXPECT_TRUE(cancel.message.endsWith(Q("b.wav"))) << cancel.message.toStdString();
    const int32_t level = LevelFor8Bit(before[0]);
    EXPECT_EQ(Clip(0)->Level(), level);
    EXPECT_EQ(Clip(1)->Level(), 700);
    EXPECT_EQ(Clip(2)->Level(), 700);
    EXPECT_EQ(Clip(1)->Peak(), -1);
    EXPECT_EQ(Clip(2)->Peak(), -1);
    EXPECT_EQ(View()->GetItemText(0, kColLevel), QString::number(level));
    EXPECT_TRUE(View()->prompts.messages.empty());
    EXPECT_EQ(Left(), (std::set<std::string>{"a.wav", "b.wav", "c.wav"}));
}

// One window for the whole Save: shown once, its text numbered per row. Cancel
// in the second row keeps that file and the third as they were; the first is
// saved and its row gone.
TEST_F(CancelTest, SaveOfSeveralRowsKeepsOneWindowAndStopsInTheRowItWasIn)
{
    StartWith({"a.wav", "b.wav", "c.wav"});
    for (int row : {0, 1, 2})
        Clip(row)->SetLevel(500);
    struct Shows : QObject {
        int count = 0;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            count += e->type() == QEvent::Show && qobject_cast<CWaitDlg*>(o) != nullptr;
            return false;
        }
    } shows;
    qApp->installEventFilter(&shows);
    Keys(Qt::Key_A);
    CancelPress cancel(InRow("2 / 3  "));
    Keys(Qt::Key_S);
    qApp->removeEventFilter(&shows);

    EXPECT_TRUE(cancel.pressed);
    EXPECT_EQ(shows.count, 1);
    EXPECT_NE(Now("a.wav"), before[0]);
    EXPECT_EQ(Now("a.wav").size(), before[0].size());
    EXPECT_EQ(Now("b.wav"), before[1]);
    EXPECT_EQ(Now("c.wav"), before[2]);
    EXPECT_EQ(Left(), (std::set<std::string>{"a.wav", "b.wav", "c.wav"}));
    EXPECT_EQ(FileNames(), (std::vector<QString>{Q("b.wav"), Q("c.wav")}));
    EXPECT_EQ(Clip(0)->Level(), 500);
    EXPECT_EQ(Clip(1)->Level(), 500);
    EXPECT_TRUE(View()->prompts.messages.empty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
} // namespace kadrune::test
