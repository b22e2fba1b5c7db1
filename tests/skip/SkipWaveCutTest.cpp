// SPDX-License-Identifier: MIT
// Skip Wave from the list view, and CUT: the region written, the trims kept,
// failures reported through the prompts.
#include "SkipWaveFixture.h"

#include <cerrno>
#include <cstring>

#include <QMessageBox>

namespace kadrune::test {
namespace {

TEST_F(SkipWaveDlgTest, TheViewPutsTheTrimsBackUnlessOK)
{
    // 100 bytes per second; trims of 2 and 3 seconds.
    ClipFrom(WavBuilder::Pcm(1, 100, 8, test::Pattern(2000)));
    struct Case {
        const char* name;
        const char* button;
        uint32_t skipIn, skipOut;
        const char* skipInCell;
        const char* skipOutCell;
    };
    const Case cases[] = {
        {"cancel after PLAY under After Skip", "IDCANCEL", 200, 300, "2", "3"},
        {"OK", "IDOK", 1000, 500, "10", "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list view's Skip command around the dialog.
        CKadruneView view;
        test::CScriptedPrompts prompts(&view);
        view.SetPrompts(&prompts);
        std::function<void(CSkipWaveDlg&)> whileOpen;
        prompts.onSkip = [&](CSkipWaveDlg& dlg) {
            QTimer::singleShot(0, &dlg, [&] { whileOpen(dlg); });
            return dlg.exec();
        };
        view.OnInitialUpdate();
        view.Commands().AddWave(QString::fromStdString(m_path));
        ASSERT_EQ(view.GetItemCount(), 1);
        CWaveFile* clip = view.Model().ClipOfRow(0);
        clip->SetSkipIn(200);
        clip->SetSkipOutAt(1700);
        view.SetItemState(0, true);
        whileOpen = [&](CSkipWaveDlg& dlg) {
            EXPECT_EQ(dlg.m_pWave, clip);
            EXPECT_EQ(dlg.SliderBefore()->BytePos(), 200u);
            EXPECT_EQ(dlg.SliderAfter()->BytePos(), 1700u);
            Drag(dlg.SliderBefore(), 1000);
            dlg.OnReleasedCaptureBefore();
            Drag(dlg.SliderAfter(), 1500);
            QTest::mouseClick(dlg.findChild<QPushButton*>("IDC_PLAY_AFTER"), Qt::LeftButton);
            EXPECT_EQ(clip->SkipIn(), 1200u);
            QTest::mouseClick(dlg.findChild<QPushButton*>(c.button), Qt::LeftButton);
        };
        view.Commands().OnWaveSkip();
        EXPECT_EQ(prompts.skipRuns, 1);
        EXPECT_EQ(clip->SkipIn(), c.skipIn);
        EXPECT_EQ(clip->SkipOut(), c.skipOut);
        EXPECT_EQ(view.GetItemText(0, kColSkipIn), QString::fromUtf8(c.skipInCell));
        EXPECT_EQ(view.GetItemText(0, kColSkipOut), QString::fromUtf8(c.skipOutCell));
    }
}

// ---------------------------------------------------------------------------
// CUT

class SkipWaveCutTest : public SkipWaveDlgTest {
protected:
    // 16-bit mono at 8000 frames per second, several export blocks long.
    CWaveFile& LongClip(uint32_t skipIn = 0, uint32_t skipOut = 0)
    {
        return ClipFrom(WavBuilder::Pcm(1, 8000, 16, test::Pattern(100000)), skipIn, skipOut);
    }
    void ChooseOutput(const std::string& path)
    {
        m_out = path;
        m_prompts.onExport = [this](QWidget*) { return QString::fromStdString(m_out); };
    }
    std::string m_out;
};

TEST_F(SkipWaveCutTest, WritesTheRegionOnTheSlidersAndStaysOpen)
{
    CWaveFile& clip = LongClip(10, 20);
    CSkipWaveDlg& dlg = Open(clip);
    ChooseOutput((m_dir / "out.wav").string());
    Drag(dlg.SliderBefore(), 1001);
    Drag(dlg.SliderAfter(), 60000);
    Click("IDC_CUT");

    EXPECT_EQ(m_prompts.exportAsks, 1);
    EXPECT_TRUE(m_prompts.messages.empty());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(clip.SkipIn(), 1000u);
    EXPECT_EQ(clip.SkipOut(), 40000u);
    EXPECT_EQ(DataOf(m_out), Slice(1000, 60000));
    CWaveFile out;
    ASSERT_TRUE(out.SetFile(m_out));
    EXPECT_EQ(out.Format().nChannels, 1);
    EXPECT_EQ(out.Format().nSamplesPerSec, 8000u);
    EXPECT_EQ(out.Format().wBitsPerSample, 16);
    EXPECT_EQ(0, test::OpenHandles(clip.Path()));
}

// The clip's smooth fades reach CUT: the region's fades ramp frame by frame.
TEST_F(SkipWaveCutTest, CutFollowsTheClipsSmoothFades)
{
    // 8-bit mono at 8000 frames a second, every sample +100, 3 s.
    CWaveFile& clip = ClipFrom(WavBuilder::Pcm(1, 8000, 8, Bytes(24000, 228)));
    clip.SetFeedIn(1);
    clip.SetFeedOut(1);
    clip.SetSmoothFades(true);
    CSkipWaveDlg& dlg = Open(clip);
    ChooseOutput((m_dir / "out.wav").string());
    Drag(dlg.SliderBefore(), 4000);
    Drag(dlg.SliderAfter(), 22000);
    Click("IDC_CUT");

    // 18000 frames; 1 s fades: frame f gets 1000 x f / 7999 going in and
    // 1000 x (17999 - f) / 7999 going out, each sample 100 x gain / 1000.
    Bytes want(18000);
    for (int64_t f = 0; f < 18000; ++f) {
        int64_t g = 1000;
        if (f < 8000)
            g = g * f / 7999;
        if (f >= 10000)
            g = g * (17999 - f) / 7999;
        want[size_t(f)] = uint8_t(128 + 100 * g / 1000);
    }
    EXPECT_EQ(DataOf(m_out), want);
}

TEST_F(SkipWaveCutTest, EndsARunningTestPlayFirst)
{
    CWaveFile& clip = LongClip();
    CSkipWaveDlg& dlg = Open(clip);
    ChooseOutput((m_dir / "out.wav").string());
    Drag(dlg.SliderBefore(), 5000);
    Click("IDC_PLAY_BEFORE");
    ASSERT_TRUE(clip.IsPlaying());
    Click("IDC_CUT");

    EXPECT_FALSE(dlg.IsTimerActive());
    EXPECT_TRUE(QAbstractEventDispatcher::instance()->registeredTimers(&dlg).isEmpty());
    EXPECT_EQ(nullptr, clip.Player());
    EXPECT_EQ(m_driver.misuses, 0);
    EXPECT_EQ(DataOf(m_out), Slice(5000, 100000));
}

TEST_F(SkipWaveCutTest, ACancelledFileChoiceChangesNothing)
{
    CWaveFile& clip = LongClip(100, 200);
    CSkipWaveDlg& dlg = Open(clip);
    ChooseOutput("");
    Drag(dlg.SliderBefore(), 5000);
    Click("IDC_PLAY_AFTER");
    const uint32_t skipIn = clip.SkipIn(), skipOut = clip.SkipOut();
    Click("IDC_CUT");

    EXPECT_EQ(m_prompts.exportAsks, 1);
    EXPECT_TRUE(clip.IsPlaying());
    EXPECT_TRUE(dlg.IsTimerActive());
    EXPECT_EQ(clip.SkipIn(), skipIn);
    EXPECT_EQ(clip.SkipOut(), skipOut);
    EXPECT_TRUE(m_prompts.messages.empty());
}

TEST_F(SkipWaveCutTest, RefusesTheClipsOwnFileAndReportsFailures)
{
    struct Case {
        const char* name;
        std::function<std::string()> path;
        const char* message;
        const char* reason = nullptr; // the second line, when there is one
    };
    const Case cases[] = {
        {"own file", [this] { return m_path; }, texts::kExportSameFile},
        {"own file by another name",
         [this] {
             return (m_dir.path() / "." / std::filesystem::path(m_path).filename()).string();
         },
         texts::kExportSameFile},
        {"missing folder", [this] { return (m_dir / "none" / "out.wav").string(); },
         texts::kSaveFailed, std::strerror(ENOENT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_prompts.messages.clear();
        CWaveFile& clip = LongClip();
        const Bytes before = test::ReadAll(m_path);
        CSkipWaveDlg& dlg = Open(clip);
        ChooseOutput(c.path());
        Drag(dlg.SliderBefore(), 4000);
        Click("IDC_CUT");
        ASSERT_EQ(m_prompts.messages.size(), 1u);
        QString expected = QString::fromUtf8(c.message);
        if (c.reason)
            expected += QLatin1Char('\n') + QString::fromUtf8(c.reason);
        EXPECT_EQ(m_prompts.messages[0], expected);
        EXPECT_EQ(test::ReadAll(m_path), before);
        EXPECT_FALSE(std::filesystem::exists(m_dir / "none"));
        EXPECT_TRUE(dlg.isVisible());
        // The clip and its pictures are usable afterwards.
        EXPECT_EQ(0, test::OpenHandles(clip.Path()));
        QCoreApplication::processEvents();
        Picture(true)->repaint();
        EXPECT_EQ(dlg.m_nBeforeShift, 4000); // W = 16000: the window starts at 0
    }
}

TEST_F(SkipWaveCutTest, PicturesAreNotDrawnFromTheFileWhileTheExportReadsIt)
{
    CWaveFile& clip = LongClip();
    CSkipWaveDlg& dlg = Open(clip);
    // W = 16000. Drawn around 99000 the window starts at 84000.
    Drag(dlg.SliderBefore(), 99000);
    Picture(true)->repaint();
    ASSERT_EQ(dlg.m_nBeforeShift, 15000);
    Drag(dlg.SliderBefore(), 40000);

    int repaintsWhileReading = 0;
    bool handleKept = true;
    std::function<void()> probe = [&] {
        if (!dlg.IsExporting())
            return;
        // Wait for the export to have the clip's file open.
        const int open = test::OpenHandles(clip.Path());
        if (open == 0) {
            QTimer::singleShot(0, &dlg, probe);
            return;
        }
        Picture(true)->repaint();
        Picture(false)->repaint();
        handleKept = handleKept && test::OpenHandles(clip.Path()) == open;
        ++repaintsWhileReading;
    };
    m_out = (m_dir / "out.wav").string();
    m_prompts.onExport = [&](QWidget*) {
        // Runs inside the export, whenever the progress window lets events through.
        QTimer::singleShot(0, &dlg, probe);
        return QString::fromStdString(m_out);
    };
    Click("IDC_CUT");

    EXPECT_EQ(repaintsWhileReading, 1);
    EXPECT_TRUE(handleKept);
    EXPECT_EQ(DataOf(m_out), Slice(40000, 100000));
    // Not drawn from the file during the export; drawn again after it,
    // around the slider: the window from 32000.
    EXPECT_EQ(dlg.m_nBeforeShift, 15000);
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.m_nBeforeShift, 8000);
    EXPECT_EQ(0, test::OpenHandles(clip.Path()));
}

TEST_F(SkipWaveCutTest, CutThenCancelKeepsTheFileAndRestoresTheTrims)
{
    CWaveFile& clip = LongClip(100, 200);
    const int result = RunLikeTheView(clip, [&](CSkipWaveDlg& dlg) {
        ChooseOutput((m_dir / "out.wav").string());
        Drag(dlg.SliderBefore(), 2000);
        Drag(dlg.SliderAfter(), 50000);
        Click("IDC_CUT");
        EXPECT_EQ(clip.SkipIn(), 2000u);
        Click("IDCANCEL");
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(clip.SkipIn(), 100u);
    EXPECT_EQ(clip.SkipOut(), 200u);
    EXPECT_EQ(DataOf(m_out), Slice(2000, 50000));
}

// The box of a failed CUT is the program's one message box: over the main
// window, no icon, the program's title, one OK button.
TEST_F(SkipWaveCutTest, AFailureFromTheViewShowsTheMainWindowsMessageBox)
{
    LongClip();
    // The real message box; the output and the dialog scripted.
    struct BoxPrompts : CScriptedPrompts {
        using CScriptedPrompts::CScriptedPrompts;
        void ShowMessage(const QString& text) override { Real().ShowMessage(text); }
    };
    QWidget frame;
    auto* view = new CKadruneView(&frame);
    BoxPrompts prompts(view);
    prompts.realProgress = true;
    view->SetPrompts(&prompts);
    view->Commands().AddWave(QString::fromStdString(m_path));
    view->SetItemState(0, true);
    prompts.onExport = [this](QWidget*) { return QString::fromStdString(m_path); };

    int boxes = 0;
    std::function<void()> answerBox = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(0, answerBox); // not open yet
            return;
        }
        ++boxes;
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Kadrune"));
        EXPECT_EQ(box->text(), QString::fromUtf8(texts::kExportSameFile));
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_EQ(box->parentWidget(), &frame);
        box->accept();
    };
    prompts.onSkip = [&](CSkipWaveDlg& dlg) {
        QTimer::singleShot(0, &dlg, [&] {
            QTimer::singleShot(0, answerBox);
            QTest::mouseClick(dlg.findChild<QPushButton*>("IDC_CUT"), Qt::LeftButton);
            dlg.reject();
        });
        return dlg.exec();
    };
    const Bytes before = test::ReadAll(m_path);
    view->Commands().OnWaveSkip();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(prompts.exportAsks, 1);
    EXPECT_EQ(test::ReadAll(m_path), before);
}

} // namespace
} // namespace kadrune::test

namespace kadrune::test {
namespace {

// After CUT, Enter is OK's again, wherever the click on CUT left the focus.
TEST_F(SkipWaveCutTest, EnterAfterCutIsOK)
{
    CWaveFile& clip = LongClip(10, 20);
    CSkipWaveDlg& dlg = Open(clip);
    ChooseOutput((m_dir / "out.wav").string());
    Click("IDC_CUT");
    ASSERT_EQ(m_prompts.exportAsks, 1);
    Button("IDC_CUT")->setFocus();
    EXPECT_TRUE(Button("IDOK")->isDefault());
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dlg, Qt::Key_Return);
    EXPECT_EQ(m_prompts.exportAsks, 1);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
}

} // namespace
} // namespace kadrune::test
