// SPDX-License-Identifier: MIT
// The Skip Wave dialog, offscreen: sliders, test play on the scripted device,
// clicks into the previews, OK and Cancel.
#include "SkipWaveFixture.h"

namespace kadrune::test {
namespace {

// ---------------------------------------------------------------------------
// The byte slider on its own.

struct SliderCase {
    uint32_t max;
    uint32_t scale;
    int maximum; // the QSlider's own range end
};

TEST(ByteSliderTest, CoversRangesBeyondAnIntAndKeepsPositionsSetFromCode)
{
    const SliderCase cases[] = {
        {1000, 1, 1000},
        {uint32_t(INT_MAX), 1, INT_MAX},
        {uint32_t(INT_MAX) + 1u, 2, int(0x40000000)},
        {0xFFFFFFFFu, 2, INT_MAX},
    };
    for (const SliderCase& c : cases) {
        SCOPED_TRACE(c.max);
        CByteSlider s;
        s.SetByteRange(c.max);
        EXPECT_EQ(s.ByteScale(), c.scale);
        EXPECT_EQ(s.minimum(), 0);
        EXPECT_EQ(s.maximum(), c.maximum);

        // Positions from code stay exact, also between two slider steps.
        for (uint32_t pos : {0u, 1u, 999u, c.max / 2 + 1, c.max - 1, c.max}) {
            s.SetBytePos(pos);
            EXPECT_EQ(s.BytePos(), pos);
        }
        // The track bar clamps what it is given.
        s.SetBytePos(-5);
        EXPECT_EQ(s.BytePos(), 0u);
        s.SetBytePos(int64_t(c.max) + 10);
        EXPECT_EQ(s.BytePos(), c.max);

        // Where the user puts it: whole steps, and the last step is the end.
        s.setValue(1000);
        EXPECT_EQ(s.BytePos(), 1000u * c.scale);
        s.setValue(s.maximum());
        EXPECT_EQ(s.BytePos(), c.max);
    }
}

TEST_F(SkipWaveDlgTest, SlidersOpenAtTheClipsTrims)
{
    struct Case {
        uint32_t size, skipIn, skipOut, before, after;
    };
    const Case cases[] = {
        {1000, 0, 0, 0, 1000},
        {1000, 40, 80, 40, 920},
        {1000, 1000, 0, 1000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skipIn);
        CSkipWaveDlg& dlg = Open(Clip(c.size, c.skipIn, c.skipOut));
        EXPECT_EQ(dlg.SliderBefore()->ByteMax(), c.size);
        EXPECT_EQ(dlg.SliderAfter()->ByteMax(), c.size);
        EXPECT_EQ(dlg.SliderBefore()->BytePos(), c.before);
        EXPECT_EQ(dlg.SliderAfter()->BytePos(), c.after);
        EXPECT_EQ(dlg.m_dwBefore, c.before);
        EXPECT_EQ(dlg.m_dwAfter, c.after);
    }
}

TEST_F(SkipWaveDlgTest, AHugeDataChunkKeepsItsTrimsExactThroughOK)
{
    // No file behind it: the pictures stay empty, the sliders still work.
    CWaveFile clip;
    clip.Describe(WaveFormat{kWaveFormatPcm, 1, 44100, 44100, 1, 8, 0}, 0xFFFFFFF1u,
                  (m_dir / "absent.wav").string());
    clip.SetSkipIn(3000000001u);
    clip.SetSkipOut(7);

    CSkipWaveDlg& dlg = Open(clip);
    EXPECT_LE(dlg.SliderAfter()->maximum(), INT_MAX);
    EXPECT_EQ(dlg.SliderBefore()->BytePos(), 3000000001u);
    EXPECT_EQ(dlg.SliderAfter()->BytePos(), 0xFFFFFFF1u - 7);
    EXPECT_EQ(dlg.m_nBeforeShift, 0);

    Click("IDOK");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(clip.SkipIn(), 3000000001u);
    EXPECT_EQ(clip.SkipOut(), 7u);

    // Dragged to the very end, the end point is the end of the data.
    dlg.show();
    dlg.SliderAfter()->setValue(dlg.SliderAfter()->maximum());
    dlg.OnReleasedCaptureAfter();
    EXPECT_EQ(clip.SkipOut(), 0u);
    m_dlg.reset();
}

TEST_F(SkipWaveDlgTest, AClickOnTheGrooveCountsAsLettingGo)
{
    CWaveFile& clip = Clip(1000);
    CSkipWaveDlg& dlg = Open(clip);
    CByteSlider* s = dlg.SliderBefore();
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(s->width() - 4, s->height() / 2));
    // One page: a fifth of the range.
    EXPECT_EQ(s->BytePos(), 200u);
    EXPECT_EQ(clip.SkipIn(), s->BytePos());
}

TEST_F(SkipWaveDlgTest, KeyboardMovesReachTheClipOnlyAtTheNextPlay)
{
    CWaveFile& clip = Clip(1000);
    CSkipWaveDlg& dlg = Open(clip);
    CByteSlider* s = dlg.SliderBefore();
    s->setFocus();
    QTest::keyClick(s, Qt::Key_PageUp);
    ASSERT_GT(s->BytePos(), 0u);
    EXPECT_EQ(clip.SkipIn(), 0u);
    Click("IDC_PLAY_BEFORE");
    EXPECT_EQ(clip.SkipIn(), s->BytePos());
}

TEST_F(SkipWaveDlgTest, LettingGoOfASliderSetsThatTrim)
{
    struct Case {
        const char* name;
        bool before;
        uint32_t to;
        uint32_t skipIn, skipOut; // the clip's trims afterwards
        int32_t shift;            // of the picture drawn again
    };
    // Data 1000, W = 100, start trim 100, end trim 100 (end point 900):
    // both pictures open with the point 50 bytes into their window.
    const Case cases[] = {
        {"start", true, 20, 20, 100, 20},
        {"end", false, 980, 100, 20, 80},
        // Beyond the end point: the region empties, the other slider stays.
        {"start beyond the end", true, 950, 950, 50, 50},
        {"end before the start", false, 50, 50, 950, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWaveFile& clip = Clip(1000, 100, 100);
        CSkipWaveDlg& dlg = Open(clip);
        CByteSlider* moved = c.before ? dlg.SliderBefore() : dlg.SliderAfter();
        CByteSlider* other = c.before ? dlg.SliderAfter() : dlg.SliderBefore();
        const uint32_t otherPos = other->BytePos();
        Drag(moved, c.to);
        EXPECT_EQ(clip.SkipIn(), 100u) << "not before letting go";
        if (c.before)
            dlg.OnReleasedCaptureBefore();
        else
            dlg.OnReleasedCaptureAfter();
        EXPECT_EQ(clip.SkipIn(), c.skipIn);
        EXPECT_EQ(clip.SkipOut(), c.skipOut);
        EXPECT_EQ(other->BytePos(), otherPos);
        // The picture is drawn again around the new point.
        QCoreApplication::processEvents();
        EXPECT_EQ(c.before ? dlg.m_nBeforeShift : dlg.m_nAfterShift, c.shift);
    }
}

TEST_F(SkipWaveDlgTest, PlayBeforePlaysFromTheStartPointUntilTheTimerTicks)
{
    CWaveFile& clip = Clip(2000, 0, 500);
    CSkipWaveDlg& dlg = Open(clip);
    Drag(dlg.SliderBefore(), 300);
    Click("IDC_PLAY_BEFORE");
    // The button's own repaint does not reach the pictures.
    QCoreApplication::processEvents();

    EXPECT_EQ(clip.SkipIn(), 300u);
    EXPECT_EQ(clip.SkipOut(), 500u);
    EXPECT_TRUE(clip.IsPlaying());
    EXPECT_EQ(m_driver.opens, 1);
    EXPECT_EQ(m_driver.WrittenBytes(), Slice(300, 1500));
    ASSERT_NE(dlg.m_nTimer, 0);
    EXPECT_TRUE(dlg.IsTimerActive());
    EXPECT_EQ(TimerInterval(), 3000);

    // A second PLAY restarts both the sound and the timer.
    Click("IDC_PLAY_BEFORE");
    EXPECT_EQ(m_driver.opens, 2);
    EXPECT_EQ(QAbstractEventDispatcher::instance()->registeredTimers(&dlg).size(), 1);

    const int id = dlg.m_nTimer;
    QTimerEvent tick(id);
    QCoreApplication::sendEvent(&dlg, &tick);
    EXPECT_FALSE(clip.IsPlaying());
    EXPECT_EQ(nullptr, clip.Player());
    EXPECT_EQ(0, test::OpenHandles(clip.Path()));
    EXPECT_FALSE(dlg.IsTimerActive());
    EXPECT_EQ(dlg.m_nTimer, id);
    EXPECT_TRUE(QAbstractEventDispatcher::instance()->registeredTimers(&dlg).isEmpty());
    EXPECT_EQ(m_driver.misuses, 0);
    // The trims stay where PLAY put them.
    EXPECT_EQ(clip.SkipIn(), 300u);
}

TEST_F(SkipWaveDlgTest, PlayAfterPlaysTheThreeSecondsUpToTheEndPoint)
{
    struct Case {
        uint32_t end, skipIn, skipOut;
    };
    // W = 100, block align 1, data 2000.
    const Case cases[] = {
        {150, 0, 1850},
        {300, 0, 1700},
        {1000, 700, 1000},
        {2000, 1700, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        CWaveFile& clip = Clip(2000);
        CSkipWaveDlg& dlg = Open(clip);
        m_driver.Clear();
        Drag(dlg.SliderAfter(), c.end);
        Click("IDC_PLAY_AFTER");
        EXPECT_EQ(clip.SkipIn(), c.skipIn);
        EXPECT_EQ(clip.SkipOut(), c.skipOut);
        EXPECT_TRUE(clip.IsPlaying());
        EXPECT_TRUE(dlg.IsTimerActive());
        EXPECT_EQ(TimerInterval(), 3000);
        m_driver.PlayAll(DefaultQueueLoop());
        EXPECT_EQ(m_driver.WrittenBytes(), Slice(c.skipIn, c.end));
        // The start slider has not moved.
        EXPECT_EQ(dlg.SliderBefore()->BytePos(), 0u);
        QTimerEvent tick(dlg.m_nTimer);
        QCoreApplication::sendEvent(&dlg, &tick);
        EXPECT_EQ(nullptr, clip.Player());
    }
}

TEST_F(SkipWaveDlgTest, RepaintingAPictureEndsATestPlay)
{
    CWaveFile& clip = Clip(2000);
    Open(clip);
    Click("IDC_PLAY_BEFORE");
    ASSERT_TRUE(clip.IsPlaying());
    // Other parts of the dialog repaint without touching the clip.
    Button("IDC_PLAY_BEFORE")->repaint();
    m_dlg->SliderAfter()->repaint();
    EXPECT_TRUE(clip.IsPlaying());
    Picture(false)->repaint();
    EXPECT_FALSE(clip.IsPlaying());
    EXPECT_EQ(0, test::OpenHandles(clip.Path()));
}

TEST_F(SkipWaveDlgTest, AClickInAPictureMovesItsPointWithinTheShownSecond)
{
    // Data 2000, W = 100: around 1000 the window starts at 950, around 1900
    // at 1850.
    CWaveFile& clip = Clip(2000, 1000, 100);
    CSkipWaveDlg& dlg = Open(clip);
    ASSERT_EQ(dlg.m_nBeforeShift, 50);
    ASSERT_EQ(dlg.m_nAfterShift, 50);

    const QRect before = dlg.PictureRect(true);
    const QRect after = dlg.PictureRect(false);
    struct Case {
        const char* name;
        QPoint at;
        uint32_t before, after; // the points afterwards
    };
    // New point = window start + (dx x W) / width of the whole picture.
    const Case cases[] = {
        {"left edge of Before", QPoint(before.x(), before.center().y()), 950, 1900},
        {"right edge of Before", QPoint(before.x() + before.width() - 1, before.y() + 3),
         950 + uint32_t((before.width() - 1) * 100 / before.width()), 1900},
        {"middle of After", QPoint(after.x() + after.width() / 2, after.bottom()), 1000,
         1850 + uint32_t(after.width() / 2 * 100 / after.width())},
        {"outside both", QPoint(before.right() + 5, before.center().y()), 1000, 1900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(clip);
        ClickDialogAt(c.at);
        EXPECT_EQ(m_dlg->SliderBefore()->BytePos(), c.before);
        EXPECT_EQ(m_dlg->SliderAfter()->BytePos(), c.after);
        // The clip follows only at the next release, PLAY, OK or CUT.
        EXPECT_EQ(clip.SkipIn(), 1000u);
        EXPECT_EQ(clip.SkipOut(), 100u);
    }
    // The clicked picture is drawn around its new point: near the start,
    // the window starts at 0 and the shift is the point itself.
    CWaveFile& early = Clip(2000, 30, 100);
    Open(early);
    ASSERT_EQ(m_dlg->m_nBeforeShift, 30);
    ClickDialogAt(QPoint(before.x() + before.width() / 2, before.center().y()));
    const uint32_t clicked = uint32_t(before.width() / 2 * 100 / before.width());
    EXPECT_EQ(m_dlg->SliderBefore()->BytePos(), clicked);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_dlg->m_nBeforeShift, int32_t(clicked));
    Click("IDOK");
    EXPECT_EQ(early.SkipIn(), clicked);
}

// Points less than a second apart: a click in one picture may land past the
// other point, and stops at it.
TEST_F(SkipWaveDlgTest, AClickNeverMovesAPointPastTheOther)
{
    // Data 2000, W = 100, start 1000 and end 1020: both windows start 50
    // before their point (950 and 970).
    CWaveFile& clip = Clip(2000, 1000, 980);
    CSkipWaveDlg& dlg = Open(clip);
    ASSERT_EQ(dlg.m_nBeforeShift, 50);
    ASSERT_EQ(dlg.m_nAfterShift, 50);
    const QRect before = dlg.PictureRect(true);
    const QRect after = dlg.PictureRect(false);
    // Three quarters into Before picks 950 + 75 = 1025, past the end: 1020.
    ClickDialogAt(QPoint(before.x() + before.width() * 3 / 4, before.center().y()));
    EXPECT_EQ(m_dlg->SliderBefore()->BytePos(), 1020u);
    EXPECT_EQ(m_dlg->SliderAfter()->BytePos(), 1020u);
    // The left edge of After picks 970, before the start: 1000.
    Open(clip);
    ClickDialogAt(QPoint(after.x(), after.center().y()));
    EXPECT_EQ(m_dlg->SliderBefore()->BytePos(), 1000u);
    EXPECT_EQ(m_dlg->SliderAfter()->BytePos(), 1000u);
}

TEST_F(SkipWaveDlgTest, OKAppliesBothPointsTheEndLast)
{
    struct Case {
        const char* name;
        uint32_t before, after, skipIn, skipOut;
    };
    const Case cases[] = {
        {"in order", 200, 700, 200, 300},
        {"start beyond the end", 800, 500, 500, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWaveFile& clip = Clip(1000, 40, 80);
        const int result = RunLikeTheView(clip, [&](CSkipWaveDlg& dlg) {
            Drag(dlg.SliderBefore(), c.before);
            Drag(dlg.SliderAfter(), c.after);
            Click("IDOK");
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(clip.SkipIn(), c.skipIn);
        EXPECT_EQ(clip.SkipOut(), c.skipOut);
        EXPECT_EQ(clip.RegionLength(), c.after > c.before ? c.after - c.before : 0u);
    }
}

TEST_F(SkipWaveDlgTest, CancelAfterAPlayLeavesTheCallersTrimsAndEndsTheTestPlay)
{
    for (const char* play : {"IDC_PLAY_BEFORE", "IDC_PLAY_AFTER"}) {
        SCOPED_TRACE(play);
        CWaveFile& clip = Clip(2000, 40, 80);
        const int result = RunLikeTheView(clip, [&](CSkipWaveDlg& dlg) {
            Drag(dlg.SliderBefore(), 500);
            Drag(dlg.SliderAfter(), 1500);
            dlg.OnReleasedCaptureBefore();
            Click(play);
            EXPECT_TRUE(clip.IsPlaying());
            Click("IDCANCEL");
        });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(clip.SkipIn(), 40u);
        EXPECT_EQ(clip.SkipOut(), 80u);
        EXPECT_EQ(nullptr, clip.Player());
        EXPECT_FALSE(m_dlg->IsTimerActive());
    }
}

TEST_F(SkipWaveDlgTest, TheDialogCanBeShownAgainForAnotherClip)
{
    CWaveFile& first = Clip(1000, 40, 80);
    RunLikeTheView(first, [&](CSkipWaveDlg&) { Click("IDCANCEL"); });
    std::unique_ptr<CSkipWaveDlg> dlg = std::move(m_dlg);
    std::unique_ptr<CWaveFile> firstClip = std::move(m_clip);
    CWaveFile& other = Clip(3000, 300, 0);
    dlg->m_pWave = &other;
    QTimer::singleShot(0, dlg.get(), [&] {
        EXPECT_EQ(dlg->SliderBefore()->ByteMax(), 3000u);
        EXPECT_EQ(dlg->SliderBefore()->BytePos(), 300u);
        EXPECT_EQ(dlg->SliderAfter()->BytePos(), 3000u);
        dlg->reject();
    });
    EXPECT_EQ(dlg->exec(), QDialog::Rejected);
}

} // namespace
} // namespace kadrune::test
