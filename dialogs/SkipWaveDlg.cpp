// SPDX-License-Identifier: MIT
#include "dialogs/SkipWaveDlg.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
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
#include "res/Language.h"
#include "res/Texts.h"
#include "ui_SkipWaveDlg.h"
#include "wave/SampleFormat.h"
#include "wave/FormatTime.h"
#include "wave/WaveFile.h"

namespace kadrune {

namespace {

constexpr int kTestPlayMs = 3000;

// A byte slider's value as a screen reader hears it: the time it stands
// for, not its position in bytes.
class CByteSliderAccessible : public QAccessibleWidget {
public:
    explicit CByteSliderAccessible(CByteSlider* slider)
        : QAccessibleWidget(slider, QAccessible::Slider)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return static_cast<CByteSlider*>(widget())->ValueText();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* ByteSliderAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("kadrune::CByteSlider") && object && object->isWidgetType())
        return new CByteSliderAccessible(static_cast<CByteSlider*>(object));
    return nullptr;
}

} // namespace

std::optional<double> ParseTimeText(const QString& typed)
{
    const QStringList parts = typed.trimmed().split(QLatin1Char(':'));
    if (parts.isEmpty() || parts.size() > 3)
        return std::nullopt;
    bool ok = false;
    const double seconds = parts.back().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds < 0 || parts.back().contains(QLatin1Char('e'), Qt::CaseInsensitive))
        return std::nullopt;
    if (parts.size() > 1 && seconds >= 60)
        return std::nullopt;
    double total = seconds;
    double unit = 60;
    for (qsizetype i = parts.size() - 2; i >= 0; --i, unit *= 60) {
        const uint n = parts[i].trimmed().toUInt(&ok);
        if (!ok || (i > 0 && n >= 60))
            return std::nullopt;
        total += double(n) * unit;
    }
    return total;
}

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

void CByteSlider::SetKeySteps(uint64_t frame, uint64_t small, uint64_t page)
{
    m_frame = frame;
    m_small = small;
    m_page = page;
}

void CByteSlider::keyPressEvent(QKeyEvent* e)
{
    if (m_frame == 0) {
        QSlider::keyPressEvent(e);
        return;
    }
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const int64_t step = int64_t(ctrl ? m_frame : m_small);
    const int64_t pos = int64_t(m_pos);
    int64_t to = pos;
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        to = pos - step;
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        to = pos + step;
        break;
    case Qt::Key_PageUp:
        to = pos + int64_t(m_page);
        break;
    case Qt::Key_PageDown:
        to = pos - int64_t(m_page);
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = int64_t(m_max);
        break;
    default:
        QSlider::keyPressEvent(e);
        return;
    }
    e->accept();
    emit keyMoved(std::clamp<int64_t>(to, 0, int64_t(m_max)));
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
    QAccessible::installFactory(ByteSliderAccessible);
    // Each point's time can be typed, above its slider.
    m_editBefore = new QLineEdit(this);
    m_editBefore->setObjectName(QStringLiteral("IDC_EDIT_BEFORE"));
    m_editBefore->setGeometry(23, 246, 150, 20);
    m_editAfter = new QLineEdit(this);
    m_editAfter->setObjectName(QStringLiteral("IDC_EDIT_AFTER"));
    m_editAfter->setGeometry(23, 344, 150, 20);
    QWidget::setTabOrder(m_editBefore, m_ui->IDC_SKIP_BEFORE);
    QWidget::setTabOrder(m_editAfter, m_ui->IDC_SKIP_AFTER);
    connect(m_editBefore, &QLineEdit::editingFinished, this, [this] { OnTimeTyped(true); });
    connect(m_editAfter, &QLineEdit::editingFinished, this, [this] { OnTimeTyped(false); });
    // Enter is OK's, wherever the focus is: a button just pressed (CUT,
    // PLAY) does not take it over.
    for (QPushButton* button : {m_ui->IDC_CUT, m_ui->IDC_PLAY_BEFORE, m_ui->IDC_PLAY_AFTER,
                                m_ui->IDCANCEL})
        button->setAutoDefault(false);
    m_ui->IDOK->setDefault(true);
    // The times mix digits and kana: one font with both, where there is one.
    if (const QString japanese = res::JapaneseUiFamily(); !japanese.isEmpty()) {
        for (QLabel* label : {m_ui->IDC_TIME_BEFORE, m_ui->IDC_TIME_AFTER, m_ui->IDC_TIME_REGION}) {
            QFont font = label->font();
            font.setFamilies(QStringList{japanese} + font.families());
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
        connect(slider, &CByteSlider::keyMoved, this,
                [this, slider](qint64 pos) { MovePoint(slider, pos); });
    }
    NameControls();
}

void CSkipWaveDlg::NameControls()
{
    const struct {
        QWidget* control;
        const char* name;
        const char* description;
    } named[] = {
        {m_ui->IDC_SKIP_BEFORE, texts::kSkipStartName, texts::kSkipSliderHelp},
        {m_ui->IDC_SKIP_AFTER, texts::kSkipEndName, texts::kSkipSliderHelp},
        {m_editBefore, texts::kSkipStartName, texts::kSkipTimeHelp},
        {m_editAfter, texts::kSkipEndName, texts::kSkipTimeHelp},
        {m_ui->IDC_PLAY_BEFORE, texts::kSkipPlayStart, texts::kSkipPlayStartHelp},
        {m_ui->IDC_PLAY_AFTER, texts::kSkipPlayEnd, texts::kSkipPlayEndHelp},
        {m_ui->IDC_CUT, texts::kSkipCutName, texts::kSkipCutHelp},
    };
    for (const auto& n : named) {
        n.control->setAccessibleName(texts::Tr(n.name));
        n.control->setAccessibleDescription(texts::Tr(n.description));
        n.control->setToolTip(texts::Tr(n.description));
    }
}

void CSkipWaveDlg::MovePoint(CByteSlider* slider, int64_t pos)
{
    const bool before = slider == m_ui->IDC_SKIP_BEFORE;
    // The start never passes the end, nor the end the start.
    if (before)
        pos = std::min<int64_t>(pos, int64_t(m_ui->IDC_SKIP_AFTER->BytePos()));
    else
        pos = std::max<int64_t>(pos, int64_t(m_ui->IDC_SKIP_BEFORE->BytePos()));
    slider->SetBytePos(pos);
    ShowTimes();
    InvalidateControl(before ? m_ui->IDC_ZOOM_BEFORE : m_ui->IDC_ZOOM_AFTER);
}

void CSkipWaveDlg::OnTimeTyped(bool before)
{
    QLineEdit* edit = before ? m_editBefore : m_editAfter;
    if (m_pWave && edit->isModified()) {
        const std::optional<double> seconds = ParseTimeText(edit->text());
        const WaveFormat& wfx = m_pWave->Format();
        if (seconds && wfx.nBlockAlign > 0) {
            const double frames = std::round(*seconds * double(wfx.nSamplesPerSec));
            const double bytes = frames * double(wfx.nBlockAlign);
            const double max = double(m_ui->IDC_SKIP_BEFORE->ByteMax());
            MovePoint(before ? m_ui->IDC_SKIP_BEFORE : m_ui->IDC_SKIP_AFTER,
                      int64_t(std::min(bytes, max)));
        }
    }
    // What the point is now, whatever was typed.
    edit->setText(TimeText(before ? 0 : 1));
    edit->setModified(false);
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
    for (bool before : {true, false}) {
        CByteSlider* slider = before ? m_ui->IDC_SKIP_BEFORE : m_ui->IDC_SKIP_AFTER;
        QLineEdit* edit = before ? m_editBefore : m_editAfter;
        const QString time = TimeText(before ? 0 : 1);
        slider->SetValueText(time);
        // Qt's bridge gives a reader no text value: the time leads the
        // description.
        slider->setAccessibleDescription(time + QStringLiteral(". ") + texts::Tr(texts::kSkipSliderHelp));
        // A field being typed in keeps what is typed until it is finished.
        if (!edit->hasFocus() || !edit->isModified())
            edit->setText(time);
        if (QAccessible::isActive()) {
            QAccessibleValueChangeEvent event(slider, time);
            QAccessible::updateAccessibility(&event);
        }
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
    // The length is what the two times shown make: each point's whole
    // milliseconds from its frame, the end's less the start's.
    const auto ms = [&](uint64_t bytes) {
        const uint64_t frames = bytes / std::max<uint16_t>(m_pWave->Format().nBlockAlign, 1);
        const uint64_t frameRate = m_pWave->Format().nSamplesPerSec;
        return frameRate ? frames * 1000 / frameRate : 0;
    };
    const uint64_t length = after > before ? ms(after) - ms(before) : 0;
    return texts::Tr(texts::kSkipLength) + QString::fromStdString(FormatExactTime(length, 1000));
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
    const WaveFormat& wfx = m_pWave->Format();
    const uint64_t frame = std::max<uint16_t>(wfx.nBlockAlign, 1);
    const uint64_t perSecond = uint64_t(wfx.nSamplesPerSec) * frame;
    const uint64_t tenMs = std::max<uint64_t>(wfx.nSamplesPerSec / 100, 1) * frame;
    for (CByteSlider* slider : {m_ui->IDC_SKIP_BEFORE, m_ui->IDC_SKIP_AFTER})
        slider->SetKeySteps(frame, tenMs, std::max(perSecond, frame));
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
