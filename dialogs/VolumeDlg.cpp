// SPDX-License-Identifier: MIT
#include "dialogs/VolumeDlg.h"

#include <cmath>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "res/Texts.h"
#include "ui_VolumeDlg.h"
#include "jobs/Session.h"
#include "wave/FormatTime.h"

namespace kadrune {

std::optional<int32_t> ParseLevelText(const QString& typed)
{
    QString text = typed.trimmed();
    if (text.endsWith(QLatin1String("db"), Qt::CaseInsensitive)) {
        text.chop(2);
        bool ok = false;
        const double db = text.trimmed().toDouble(&ok);
        // 20 log10(32768) = 90.31 dB is the highest level.
        if (!ok || !std::isfinite(db) || db > 91.0)
            return std::nullopt;
        const double thousandths = std::round(1000.0 * std::pow(10.0, db / 20.0));
        if (thousandths > double(session::kMaxLevel))
            return std::nullopt;
        return int32_t(thousandths);
    }
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    if (!ok || n < 0 || n > session::kMaxLevel)
        return std::nullopt;
    return int32_t(n);
}

std::optional<int32_t> ParseFadeText(const QString& typed)
{
    QString text = typed.trimmed();
    if (text.endsWith(QLatin1Char('s')))
        text.chop(1);
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < 0 || n > session::kMaxFade)
        return std::nullopt;
    return n;
}

CVolumeDlg::CVolumeDlg(QWidget* parent) : QDialog(parent), m_ui(new Ui::VolumeDlg)
{
    m_ui->setupUi(this);
    setWindowTitle(texts::Tr(texts::kVolumeCaption));
    m_ui->groupMain->setTitle(texts::Tr(texts::kVolumeMain));
    m_ui->groupFadeIn->setTitle(texts::Tr(texts::kVolumeFadeIn));
    m_ui->groupFadeOut->setTitle(texts::Tr(texts::kVolumeFadeOut));
    m_ui->IDOK->setText(texts::Tr(texts::kOk));
    m_ui->IDCANCEL->setText(texts::Tr(texts::kCancel));
    // The numbers follow the sliders while they are dragged.
    connect(m_ui->IDC_MAIN_VOLUME, &QSlider::valueChanged, this, [this] {
        if (!m_bSetting)
            m_bLevelMoved = true;
        ShowValues();
    });
    connect(m_ui->IDC_FADE_IN, &QSlider::valueChanged, this, [this] { ShowValues(); });
    connect(m_ui->IDC_FADE_OUT, &QSlider::valueChanged, this, [this] { ShowValues(); });
    // Each value can be typed: the level in thousandths or in dB, the fades
    // in seconds. A text that is no value puts the shown one back.
    connect(m_ui->IDC_MAIN_VOLUME_EDIT, &QLineEdit::editingFinished, this, [this] {
        if (const std::optional<int32_t> level = ParseLevelText(m_ui->IDC_MAIN_VOLUME_EDIT->text()))
            SetLevel(*level);
        ShowValues(true);
    });
    for (QSlider* slider : {m_ui->IDC_FADE_IN, m_ui->IDC_FADE_OUT}) {
        QLineEdit* edit = slider == m_ui->IDC_FADE_IN ? m_ui->IDC_FADE_IN_EDIT : m_ui->IDC_FADE_OUT_EDIT;
        connect(edit, &QLineEdit::editingFinished, this, [this, slider, edit] {
            if (const std::optional<int32_t> fade = ParseFadeText(edit->text()))
                slider->setValue(*fade);
            ShowValues(true);
        });
    }
    NameControls();
    setFixedSize(size());
}

QLabel* CVolumeDlg::LevelText() const
{
    return m_ui->IDC_MAIN_VOLUME_TEXT;
}

QLabel* CVolumeDlg::FadeInText() const
{
    return m_ui->IDC_FADE_IN_TEXT;
}

QLabel* CVolumeDlg::FadeOutText() const
{
    return m_ui->IDC_FADE_OUT_TEXT;
}

int32_t CVolumeDlg::ShownLevel() const
{
    // A level past the slider's end (Loudness Normalize sets such levels)
    // stays what it is until the slider is moved.
    return m_bLevelMoved || m_nLevel <= m_ui->IDC_MAIN_VOLUME->maximum() ? m_ui->IDC_MAIN_VOLUME->value()
                                                                        : m_nLevel;
}

void CVolumeDlg::SetLevel(int32_t level)
{
    QSlider* slider = m_ui->IDC_MAIN_VOLUME;
    if (level <= slider->maximum()) {
        slider->setValue(level); // as if the slider had been moved there
        m_bLevelMoved = true;
        return;
    }
    // Past the slider's end: kept exactly, the slider at its end.
    m_nLevel = level;
    m_bSetting = true;
    m_bLevelMoved = false;
    slider->setValue(slider->maximum());
    m_bSetting = false;
}

QLineEdit* CVolumeDlg::LevelEdit() const
{
    return m_ui->IDC_MAIN_VOLUME_EDIT;
}

QLineEdit* CVolumeDlg::FadeInEdit() const
{
    return m_ui->IDC_FADE_IN_EDIT;
}

QLineEdit* CVolumeDlg::FadeOutEdit() const
{
    return m_ui->IDC_FADE_OUT_EDIT;
}

void CVolumeDlg::NameControls()
{
    const struct {
        QWidget* control;
        const char* name;
        const char* description;
    } named[] = {
        {m_ui->IDC_MAIN_VOLUME, texts::kVolumeMain, texts::kVolumeLevelHelp},
        {m_ui->IDC_MAIN_VOLUME_EDIT, texts::kVolumeMain, texts::kVolumeLevelHelp},
        {m_ui->IDC_FADE_IN, texts::kVolumeFadeIn, texts::kVolumeFadeHelp},
        {m_ui->IDC_FADE_IN_EDIT, texts::kVolumeFadeIn, texts::kVolumeFadeHelp},
        {m_ui->IDC_FADE_OUT, texts::kVolumeFadeOut, texts::kVolumeFadeHelp},
        {m_ui->IDC_FADE_OUT_EDIT, texts::kVolumeFadeOut, texts::kVolumeFadeHelp},
    };
    for (const auto& n : named) {
        n.control->setAccessibleName(texts::Tr(n.name));
        n.control->setAccessibleDescription(texts::Tr(n.description));
        n.control->setToolTip(texts::Tr(n.description));
    }
}

void CVolumeDlg::ShowValues(bool fields)
{
    const int32_t level = ShownLevel();
    const QString db = QString::fromStdString(FormatLevelDb(level));
    m_ui->IDC_MAIN_VOLUME_TEXT->setText(QString::number(level) + QLatin1Char(' ') + db);
    m_ui->IDC_FADE_IN_TEXT->setText(QString::number(m_ui->IDC_FADE_IN->value()) +
                                    QStringLiteral(" s"));
    m_ui->IDC_FADE_OUT_TEXT->setText(QString::number(m_ui->IDC_FADE_OUT->value()) +
                                     QStringLiteral(" s"));
    // A screen reader hears the value with its unit, not a slider position.
    m_ui->IDC_MAIN_VOLUME->setAccessibleDescription(
        texts::Tr(texts::kVolumeLevelHelp) + QStringLiteral(": ") + m_ui->IDC_MAIN_VOLUME_TEXT->text());
    // A field being typed in keeps what is typed until it is finished.
    const auto put = [fields](QLineEdit* edit, const QString& text) {
        if (fields || !edit->hasFocus() || !edit->isModified())
            edit->setText(text);
    };
    put(m_ui->IDC_MAIN_VOLUME_EDIT, QString::number(level));
    put(m_ui->IDC_FADE_IN_EDIT, QString::number(m_ui->IDC_FADE_IN->value()));
    put(m_ui->IDC_FADE_OUT_EDIT, QString::number(m_ui->IDC_FADE_OUT->value()));
}

CVolumeDlg::~CVolumeDlg()
{
    delete m_ui;
}

QSlider* CVolumeDlg::MainVolume() const
{
    return m_ui->IDC_MAIN_VOLUME;
}

QSlider* CVolumeDlg::FadeIn() const
{
    return m_ui->IDC_FADE_IN;
}

QSlider* CVolumeDlg::FadeOut() const
{
    return m_ui->IDC_FADE_OUT;
}

void CVolumeDlg::OnInitDialog()
{
    // Ranges first, then positions, so a value is clamped only by its own range.
    m_ui->IDC_FADE_IN->setRange(0, 10);
    m_ui->IDC_FADE_IN->setTickInterval(1);
    m_ui->IDC_FADE_OUT->setRange(0, 10);
    m_ui->IDC_FADE_OUT->setTickInterval(1);
    m_ui->IDC_MAIN_VOLUME->setRange(0, 2000);
    m_ui->IDC_MAIN_VOLUME->setTickInterval(100);
    DoDataExchange(false);
    ShowValues(true);
    // The dialog starts with no control chosen for the focus but the default button's.
    m_ui->IDOK->setFocus();
}

void CVolumeDlg::DoDataExchange(bool bSaveAndValidate)
{
    if (bSaveAndValidate) {
        m_nLevel = ShownLevel();
        m_nFeedIn = m_ui->IDC_FADE_IN->value();
        m_nFeedOut = m_ui->IDC_FADE_OUT->value();
    } else {
        m_bSetting = true;
        m_bLevelMoved = false;
        m_ui->IDC_MAIN_VOLUME->setValue(m_nLevel);
        m_ui->IDC_FADE_IN->setValue(m_nFeedIn);
        m_ui->IDC_FADE_OUT->setValue(m_nFeedOut);
        m_bSetting = false;
    }
}

int CVolumeDlg::exec()
{
    OnInitDialog();
    return QDialog::exec();
}

void CVolumeDlg::accept()
{
    DoDataExchange(true);
    QDialog::accept();
}

} // namespace kadrune
