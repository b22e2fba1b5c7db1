// SPDX-License-Identifier: MIT
#include "dialogs/LoudnessDlg.h"

#include <cmath>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>

#include "res/Texts.h"
#include "ui_LoudnessDlg.h"

namespace kadrune {

namespace {

const QString kKeyTarget = QStringLiteral("LoudnessNormalize/Target");
const QString kKeyCeiling = QStringLiteral("LoudnessNormalize/Ceiling");
const QString kKeyAlbum = QStringLiteral("LoudnessNormalize/Album");

} // namespace

CLoudnessDlg::CLoudnessDlg(QWidget* parent) : QDialog(parent), m_ui(new Ui::LoudnessDlg)
{
    m_ui->setupUi(this);
    setWindowTitle(texts::Tr(texts::kLoudnessCaption));
    m_ui->groupTarget->setTitle(texts::Tr(texts::kLoudnessTarget));
    for (int i = 0; i < kPresets; ++i)
        Preset(i)->setText(QString::fromUtf8(texts::kLoudnessPresets[i]));
    m_ui->IDC_TARGET_OTHER->setText(texts::Tr(texts::kLoudnessOther));
    m_ui->groupCeiling->setTitle(texts::Tr(texts::kLoudnessCeiling));
    m_ui->IDC_ALBUM->setText(texts::Tr(texts::kLoudnessAlbum));
    m_ui->IDOK->setText(texts::Tr(texts::kOk));
    m_ui->IDCANCEL->setText(texts::Tr(texts::kCancel));
    for (int i = 0; i < kPresets; ++i)
        connect(Preset(i), &QRadioButton::toggled, this, &CLoudnessDlg::OnPreset);
    connect(Other(), &QRadioButton::toggled, this, &CLoudnessDlg::OnPreset);
    setFixedSize(size());
}

CLoudnessDlg::~CLoudnessDlg()
{
    delete m_ui;
}

QRadioButton* CLoudnessDlg::Preset(int i) const
{
    QRadioButton* buttons[kPresets] = {m_ui->IDC_TARGET_EBU, m_ui->IDC_TARGET_16,
                                       m_ui->IDC_TARGET_14};
    return buttons[i];
}

QRadioButton* CLoudnessDlg::Other() const
{
    return m_ui->IDC_TARGET_OTHER;
}

QDoubleSpinBox* CLoudnessDlg::TargetValue() const
{
    return m_ui->IDC_TARGET_VALUE;
}

QDoubleSpinBox* CLoudnessDlg::Ceiling() const
{
    return m_ui->IDC_CEILING;
}

QCheckBox* CLoudnessDlg::Album() const
{
    return m_ui->IDC_ALBUM;
}

QPushButton* CLoudnessDlg::OkButton() const
{
    return m_ui->IDOK;
}

QPushButton* CLoudnessDlg::CancelButton() const
{
    return m_ui->IDCANCEL;
}

void CLoudnessDlg::LoadSettings()
{
    QSettings settings;
    m_dTarget = settings.value(kKeyTarget, kPresetLufs[0]).toDouble();
    m_dCeiling = settings.value(kKeyCeiling, -1.0).toDouble();
    m_bAlbum = settings.value(kKeyAlbum, false).toBool();
}

void CLoudnessDlg::SaveSettings() const
{
    QSettings settings;
    settings.setValue(kKeyTarget, m_dTarget);
    settings.setValue(kKeyCeiling, m_dCeiling);
    settings.setValue(kKeyAlbum, m_bAlbum);
}

void CLoudnessDlg::OnPreset()
{
    // A preset shows its value; the box is for a value of one's own.
    for (int i = 0; i < kPresets; ++i)
        if (Preset(i)->isChecked())
            TargetValue()->setValue(kPresetLufs[i]);
    TargetValue()->setEnabled(Other()->isChecked());
}

void CLoudnessDlg::DoDataExchange(bool bSaveAndValidate)
{
    if (bSaveAndValidate) {
        m_dTarget = TargetValue()->value();
        m_dCeiling = Ceiling()->value();
        m_bAlbum = Album()->isChecked();
        return;
    }
    // The ranges clamp a value from elsewhere, as the command line does.
    TargetValue()->setValue(m_dTarget);
    Ceiling()->setValue(m_dCeiling);
    Album()->setChecked(m_bAlbum);
    QRadioButton* chosen = Other();
    for (int i = 0; i < kPresets; ++i)
        if (std::abs(TargetValue()->value() - kPresetLufs[i]) < 0.05)
            chosen = Preset(i);
    chosen->setChecked(true);
    OnPreset();
}

int CLoudnessDlg::exec()
{
    DoDataExchange(false);
    m_ui->IDOK->setFocus();
    return QDialog::exec();
}

void CLoudnessDlg::accept()
{
    DoDataExchange(true);
    SaveSettings();
    QDialog::accept();
}

} // namespace kadrune
