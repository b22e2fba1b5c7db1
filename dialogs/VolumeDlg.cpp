// SPDX-License-Identifier: MIT
#include "dialogs/VolumeDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "res/Texts.h"
#include "ui_VolumeDlg.h"
#include "wave/FormatTime.h"

namespace kadrune {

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
    connect(m_ui->IDC_FADE_IN, &QSlider::valueChanged, this, &CVolumeDlg::ShowValues);
    connect(m_ui->IDC_FADE_OUT, &QSlider::valueChanged, this, &CVolumeDlg::ShowValues);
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

void CVolumeDlg::ShowValues()
{
    const int32_t level = ShownLevel();
    m_ui->IDC_MAIN_VOLUME_TEXT->setText(
        QString::number(level) + QLatin1Char(' ') +
        QString::fromStdString(FormatLevelDb(level)));
    m_ui->IDC_FADE_IN_TEXT->setText(QString::number(m_ui->IDC_FADE_IN->value()) +
                                    QStringLiteral(" s"));
    m_ui->IDC_FADE_OUT_TEXT->setText(QString::number(m_ui->IDC_FADE_OUT->value()) +
                                     QStringLiteral(" s"));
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
    ShowValues();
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
