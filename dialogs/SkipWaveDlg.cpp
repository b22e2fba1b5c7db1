// SPDX-License-Identifier: MIT
#include "dialogs/SkipWaveDlg.h"

#include <algorithm>
#include <climits>

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QEvent>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTimerEvent>

#include "dialogs/JobBridge.h"
#include "dialogs/UserPrompts.h"
#include "dialogs/ZoomPainter.h"
#include "res/Texts.h"
#include "ui_SkipWaveDlg.h"
#include "wave/SampleFormat.h"
#include "wave/FormatTime.h"
#include "wave/WaveFile.h"

namespace kadrune {

namespace {

constexpr int kTestPlayMs = 3000;

} // namespace

// ---------------------------------------------------------------------------
// CByteSlider

CByteSlider::CByteSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    connect(this, &QSlider::valueChanged, this, &CByteSlider::OnValueChanged);
}

void CByteSlider::SetByteRange(uint64_t max)
{
    m_max = max;
    // The smallest whole step that brings the range within a signed int:
    // max / scale must not exceed INT_MAX.
    m_scale = max / (uint64_t(INT_MAX) + 1u) + 1u;
    m_bSetting = true;
    setRange(0, int(max / m_scale));
    // A click on the groove moves a fifth of the range, as a track bar's
    // default page does.
    setPageStep(std::max(1, maximum() / 5));
    m_bSetting = false;
    SetBytePos(m_pos);
}

void CByteSlider::SetBytePos(int64_t pos)
{
    m_pos = uint64_t(std::clamp<int64_t>(pos, 0, int64_t(m_max)));
    m_bSetting = true;
    setValue(int(m_pos / m_scale));
    m_bSetting = false;
}

void CByteSlider::OnValueChanged(int value)
{
    if (m_bSetting)
        return;
    // The user moved it; the last step reaches the very end of the range.
    m_pos = value >= maximum() ? m_max : uint64_t(value) * m_scale;
}

void CByteSlider::mouseReleaseEvent(QMouseEvent* e)
{
    QSlider::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton)
        emit released();
}

// ---------------------------------------------------------------------------
// CSkipWaveDlg

CSkipWaveDlg::CSkipWaveDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_ui(new Ui::CSkipWaveDlg)
{
    m_ui->setupUi(this);
    setFixedSize(size());
    // Enter is OK's, wherever the focus is: a button just pressed (CUT,
    // PLAY) does not take it over.
    for (QPushButton* button : {m_ui->IDC_CUT, m_ui->IDC_PLAY_BEFORE, m_ui->IDC_PLAY_AFTER,
                                m_ui->IDCANCEL})
        button->setAutoDefault(false);
    m_ui->IDOK->setDefault(true);
    // The times mix digits and kana: one font with both, where there is one.
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    if (!japanese.isEmpty()) {
        for (QLabel* label : {m_ui->IDC_TIME_BEFORE, m_ui->IDC_TIME_AFTER, m_ui->IDC_TIME_REGION}) {
            QFont font = label->font();
            font.setFamilies(QStringList{japanese.front()} + font.families());
            label->setFont(font);
        }
    }

    for (QWidget* picture : {static_cast<QWidget*>(m_ui->IDC_ZOOM_BEFORE),
                             static_cast<QWidget*>(m_ui->IDC_ZOOM_AFTER)}) {
        // Clicks go through to the dialog, as through a static picture.
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        picture->installEventFilter(this);
    }

    connect(m_ui->IDOK, &QPushButton::clicked, this, &CSkipWaveDlg::accept);
    connect(m_ui->IDCANCEL, &QPushButton::clicked, this, &CSkipWaveDlg::reject);
    connect(m_ui->IDC_PLAY_BEFORE, &QPushButton::clicked, this, &CSkipWaveDlg::OnPlayBefore);
    connect(m_ui->IDC_PLAY_AFTER, &QPushButton::clicked, this, &CSkipWaveDlg::OnPlayAfter);
    connect(m_ui->IDC_SKIP_AFTER, &CByteSlider::released, this,
            &CSkipWaveDlg::OnReleasedCaptureAfter);
    connect(m_ui->IDC_SKIP_BEFORE, &CByteSlider::released, this,
            &CSkipWaveDlg::OnReleasedCaptureBefore);
    connect(m_ui->IDC_CUT, &QPushButton::clicked, this, &CSkipWaveDlg::OnCut);
    for (CByteSlider* slider : {m_ui->IDC_SKIP_BEFORE, m_ui->IDC_SKIP_AFTER}) {
        connect(slider, &QAbstractSlider::actionTriggered, this, [this, slider](int action) {
            KeepOrder(slider, action);
            OnSliderAction(slider);
        });
        connect(slider, &QAbstractSlider::valueChanged, this, &CSkipWaveDlg::ShowTimes);
    }
}

void CSkipWaveDlg::KeepOrder(CByteSlider* moved, int action)
{
    if (action == QAbstractSlider::SliderNoAction)
        return;
    // The new position is in sliderPosition() until the action returns.
    const bool isBefore = moved == m_ui->IDC_SKIP_BEFORE;
    const int other = (isBefore ? m_ui->IDC_SKIP_AFTER : m_ui->IDC_SKIP_BEFORE)->value();
    if (isBefore ? moved->sliderPosition() > other : moved->sliderPosition() < other)
        moved->setSliderPosition(other);
}

void CSkipWaveDlg::OnSliderAction(CByteSlider* slider)
{
    // Keys and the wheel move a slider with no mouse release: its picture is
    // drawn again as after a release, once the move has taken effect. The
    // clip's trims wait for a play or OK.
    if (slider->isSliderDown())
        return;
    InvalidateControl(slider == m_ui->IDC_SKIP_BEFORE ? m_ui->IDC_ZOOM_BEFORE
                                                      : m_ui->IDC_ZOOM_AFTER);
}

void CSkipWaveDlg::ShowTimes()
{
    for (int which = 0; which < 3; ++which) {
        QLabel* label = which == 0   ? m_ui->IDC_TIME_BEFORE
                        : which == 1 ? m_ui->IDC_TIME_AFTER
                                     : m_ui->IDC_TIME_REGION;
        label->setText(TimeText(which));
    }
}

QString CSkipWaveDlg::TimeText(int which) const
{
    if (!m_pWave)
        return QString();
    // Seconds from the frame size, not the header's byte rate.
    const uint64_t perSecond = BytesPerSecond(m_pWave->Format());
    const uint32_t rate = perSecond > UINT32_MAX ? UINT32_MAX : uint32_t(perSecond);
    const uint64_t before = m_ui->IDC_SKIP_BEFORE->BytePos();
    const uint64_t after = m_ui->IDC_SKIP_AFTER->BytePos();
    if (which == 0)
        return QString::fromStdString(FormatExactTime(before, rate));
    if (which == 1)
        return QString::fromStdString(FormatExactTime(after, rate));
    return texts::Tr(texts::kSkipLength) +
           QString::fromStdString(FormatExactTime(after > before ? after - before : 0, rate));
}

CSkipWaveDlg::~CSkipWaveDlg()
{
    delete m_ui;
}

CByteSlider* CSkipWaveDlg::SliderBefore() const
{
    return m_ui->IDC_SKIP_BEFORE;
}

CByteSlider* CSkipWaveDlg::SliderAfter() const
{
    return m_ui->IDC_SKIP_AFTER;
}

QRect CSkipWaveDlg::PictureRect(bool before) const
{
    return (before ? m_ui->IDC_ZOOM_BEFORE : m_ui->IDC_ZOOM_AFTER)->geometry();
}

void CSkipWaveDlg::UpdateData(bool save)
{
    if (save) {
        m_dwAfter = m_ui->IDC_SKIP_AFTER->BytePos();
        m_dwBefore = m_ui->IDC_SKIP_BEFORE->BytePos();
    } else {
        m_bSetting = true;
        m_ui->IDC_SKIP_AFTER->SetBytePos(m_dwAfter);
        m_ui->IDC_SKIP_BEFORE->SetBytePos(m_dwBefore);
        m_bSetting = false;
        ShowTimes();
    }
}

void CSkipWaveDlg::showEvent(QShowEvent* e)
{
    if (!e->spontaneous())
        OnInitDialog();
    QDialog::showEvent(e);
}

void CSkipWaveDlg::OnInitDialog()
{
    // A picture of an earlier clip is never shown for this one.
    m_lastBefore.steps.clear();
    m_lastAfter.steps.clear();
    if (!m_pWave)
        return;
    const uint64_t size = m_pWave->DataSize();
    m_bSetting = true;
    m_ui->IDC_SKIP_BEFORE->SetByteRange(size);
    m_dwBefore = m_pWave->SkipIn();
    m_ui->IDC_SKIP_BEFORE->SetBytePos(m_dwBefore);
    m_ui->IDC_SKIP_AFTER->SetByteRange(size);
    m_dwAfter = size - m_pWave->SkipOut();
    m_ui->IDC_SKIP_AFTER->SetBytePos(m_dwAfter);
    m_bSetting = false;
    ShowTimes();
}

void CSkipWaveDlg::KillTestTimer()
{
    if (m_nTimer != 0 && m_bTimerActive)
        killTimer(m_nTimer);
    m_bTimerActive = false;
}

void CSkipWaveDlg::StartTestTimer()
{
    KillTestTimer();
    m_nTimer = startTimer(kTestPlayMs);
    m_bTimerActive = m_nTimer != 0;
}

void CSkipWaveDlg::OnPlayBefore()
{
    if (!m_pWave)
        return;
    UpdateData(true);
    m_pWave->SetSkipIn(m_dwBefore);
    (void)m_pWave->Play(); // a refused preview stays silent
    StartTestTimer();
}

void CSkipWaveDlg::OnPlayAfter()
{
    if (!m_pWave)
        return;
    UpdateData(true);
    const uint64_t three = BytesPerSecond(m_pWave->Format()) * 3;
    const uint64_t start = m_dwAfter < three ? 0 : m_dwAfter - three;
    m_pWave->SetSkipIn(start);
    m_pWave->SetSkipOutAt(m_dwAfter);
    (void)m_pWave->Play(); // a refused preview stays silent
    StartTestTimer();
}

void CSkipWaveDlg::timerEvent(QTimerEvent* e)
{
    if (m_bTimerActive && e->timerId() == m_nTimer)
        OnTimer();
    else
        QDialog::timerEvent(e);
}

void CSkipWaveDlg::OnTimer()
{
    KillTestTimer();
    if (m_pWave)
        m_pWave->Stop();
}

void CSkipWaveDlg::OnReleasedCaptureBefore()
{
    if (!m_pWave)
        return;
    UpdateData(true);
    m_pWave->SetSkipIn(m_dwBefore);
    InvalidateControl(m_ui->IDC_ZOOM_BEFORE);
}

void CSkipWaveDlg::OnReleasedCaptureAfter()
{
    if (!m_pWave)
        return;
    UpdateData(true);
    m_pWave->SetSkipOutAt(m_dwAfter);
    InvalidateControl(m_ui->IDC_ZOOM_AFTER);
}

void CSkipWaveDlg::InvalidateControl(QWidget* control)
{
    control->update();
}

void CSkipWaveDlg::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        OnLButtonDown(e->position().toPoint());
    QDialog::mousePressEvent(e);
}

void CSkipWaveDlg::OnLButtonDown(const QPoint& point)
{
    if (!m_pWave)
        return;
    // The second that DrawZoom shows.
    const int64_t W = int64_t(BytesPerSecond(m_pWave->Format()));
    struct Picture {
        QWidget* control;
        uint64_t& point;
        int32_t shift;
        CByteSlider* slider;
    };
    const Picture pictures[] = {
        {m_ui->IDC_ZOOM_BEFORE, m_dwBefore, m_nBeforeShift, m_ui->IDC_SKIP_BEFORE},
        {m_ui->IDC_ZOOM_AFTER, m_dwAfter, m_nAfterShift, m_ui->IDC_SKIP_AFTER},
    };
    for (const Picture& p : pictures) {
        const QRect rc = p.control->geometry();
        if (!rc.contains(point) || rc.width() <= 0)
            continue;
        // The window last drawn started at point - shift; the click picks a
        // fraction of its second. A point moved since the drawing can make
        // that start negative: the slider's range bounds the result.
        const int64_t pos = int64_t(p.point) + int64_t(point.x() - rc.x()) * W / rc.width() -
                            p.shift;
        p.point = uint64_t(std::clamp<int64_t>(pos, 0, int64_t(p.slider->ByteMax())));
        // The start never passes the end, nor the end the start.
        if (p.slider == m_ui->IDC_SKIP_BEFORE)
            p.point = std::min(p.point, m_ui->IDC_SKIP_AFTER->BytePos());
        else
            p.point = std::max(p.point, m_ui->IDC_SKIP_BEFORE->BytePos());
        UpdateData(false);
        InvalidateControl(p.control);
    }
}

bool CSkipWaveDlg::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Paint &&
        (watched == m_ui->IDC_ZOOM_BEFORE || watched == m_ui->IDC_ZOOM_AFTER))
        OnPaint(static_cast<QWidget*>(watched));
    // The picture then draws its etched frame over the edge.
    return QDialog::eventFilter(watched, e);
}

void CSkipWaveDlg::OnPaint(QWidget* picture)
{
    const bool before = picture == m_ui->IDC_ZOOM_BEFORE;
    ZoomDrawing& last = before ? m_lastBefore : m_lastAfter;
    QPainter painter(picture);
    if (m_pWave && !m_bExporting) {
        UpdateData(true);
        // Inside the two-pixel etched frame.
        const QRect rc = picture->rect();
        ZoomRect zr{rc.left() + 2, rc.top() + 2, rc.left() + rc.width() - 2,
                    rc.top() + rc.height() - 2};
        ZoomDrawing drawing;
        const int32_t shift = m_pWave->DrawZoom(drawing, zr, before ? m_dwBefore : m_dwAfter);
        (before ? m_nBeforeShift : m_nAfterShift) = shift;
        // A picture that cannot be drawn keeps what it showed.
        if (!drawing.steps.empty())
            last = std::move(drawing);
    }
    // While an export reads the clip's file, the picture is shown as last
    // drawn; it is drawn afresh when the export ends.
    PaintZoom(painter, last);
}

void CSkipWaveDlg::accept()
{
    OnOK();
}

void CSkipWaveDlg::OnOK()
{
    if (m_pWave) {
        UpdateData(true);
        m_pWave->SetSkipIn(m_dwBefore);
        // The end last: a start beyond it is pulled back to it.
        m_pWave->SetSkipOutAt(m_dwAfter);
    }
    QDialog::accept();
}

void CSkipWaveDlg::done(int r)
{
    // A test play ends with the dialog rather than running on through the
    // rest of the clip while the caller puts the trims back.
    if (m_bTimerActive) {
        KillTestTimer();
        if (m_pWave)
            m_pWave->Stop();
    }
    QDialog::done(r);
}

void CSkipWaveDlg::OnCut()
{
    if (!m_pWave)
        return;
    CQtPrompts own(this);
    IUserPrompts& prompts = m_pPrompts ? *m_pPrompts : own;
    const QString path = prompts.GetExportFileName(this);
    if (path.isEmpty())
        return;

    // The test play ends as its timer would have ended it.
    KillTestTimer();
    m_pWave->Stop();
    UpdateData(true);

    Result result;
    {
        std::unique_ptr<IProgress> wait = prompts.CreateProgress(this);
        m_bExporting = true;
        IJobBridge& jobs = m_pJobs ? *m_pJobs : RealJobs();
        result = jobs.ExportClip(*m_pWave, m_dwBefore, m_dwAfter,
                                 QFile::encodeName(path).toStdString(), *wait);
        m_bExporting = false;
    }
    InvalidateControl(m_ui->IDC_ZOOM_BEFORE);
    InvalidateControl(m_ui->IDC_ZOOM_AFTER);
    // Cancel is the user's own choice: no message.
    if (!result && result.status != Status::Cancelled)
        prompts.ShowMessage(FailureText(JobKind::Export, result));
}

} // namespace kadrune
