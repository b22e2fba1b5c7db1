// SPDX-License-Identifier: MIT
#include "dialogs/TrimSilenceDlg.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>

#include "res/Texts.h"
#include "ui_TrimSilenceDlg.h"

namespace kadrune {

namespace {

const QString kKeyThreshold = QStringLiteral("TrimSilence/Threshold");
const QString kKeyMargin = QStringLiteral("TrimSilence/Margin");
const QString kKeyEnds = QStringLiteral("TrimSilence/Ends");

} // namespace

CTrimSilenceDlg::CTrimSilenceDlg(QWidget* parent) : QDialog(parent), m_ui(new Ui::TrimSilenceDlg)
{
    m_ui->setupUi(this);
    setWindowTitle(texts::Tr(texts::kTrimCaption));
    m_ui->labelThreshold->setText(texts::Tr(texts::kTrimThreshold));
    m_ui->labelMargin->setText(texts::Tr(texts::kTrimMargin));
    // Each field is named by its label, for a screen reader too.
    m_ui->labelThreshold->setBuddy(m_ui->IDC_THRESHOLD);
    m_ui->labelMargin->setBuddy(m_ui->IDC_MARGIN);
    m_ui->IDC_THRESHOLD->setAccessibleName(texts::Tr(texts::kTrimThreshold).remove(QLatin1Char('&')));
    m_ui->IDC_MARGIN->setAccessibleName(texts::Tr(texts::kTrimMargin).remove(QLatin1Char('&')));
    m_ui->groupEnds->setTitle(texts::Tr(texts::kTrimEnds));
    m_ui->IDC_ENDS_START->setText(texts::Tr(texts::kTrimEndsStart));
    m_ui->IDC_ENDS_END->setText(texts::Tr(texts::kTrimEndsEnd));
    m_ui->IDC_ENDS_BOTH->setText(texts::Tr(texts::kTrimEndsBoth));
    m_ui->IDOK->setText(texts::Tr(texts::kOk));
    m_ui->IDCANCEL->setText(texts::Tr(texts::kCancel));
    setFixedSize(size());
}

CTrimSilenceDlg::~CTrimSilenceDlg()
{
    delete m_ui;
}

QDoubleSpinBox* CTrimSilenceDlg::Threshold() const
{
    return m_ui->IDC_THRESHOLD;
}

QDoubleSpinBox* CTrimSilenceDlg::Margin() const
{
    return m_ui->IDC_MARGIN;
}

QRadioButton* CTrimSilenceDlg::Ends(TrimEnds ends) const
{
    switch (ends) {
    case TrimEnds::Start:
        return m_ui->IDC_ENDS_START;
    case TrimEnds::End:
        return m_ui->IDC_ENDS_END;
    default:
        return m_ui->IDC_ENDS_BOTH;
    }
}

QPushButton* CTrimSilenceDlg::OkButton() const
{
    return m_ui->IDOK;
}

QPushButton* CTrimSilenceDlg::CancelButton() const
{
    return m_ui->IDCANCEL;
}

void CTrimSilenceDlg::LoadSettings()
{
    QSettings settings;
    m_options.thresholdDb = settings.value(kKeyThreshold, kDefaultSilenceDb).toDouble();
    m_options.marginSeconds = settings.value(kKeyMargin, kDefaultTrimMargin).toDouble();
    const int ends = settings.value(kKeyEnds, int(TrimEnds::Both)).toInt();
    m_options.ends = ends == int(TrimEnds::Start) ? TrimEnds::Start
                     : ends == int(TrimEnds::End) ? TrimEnds::End
                                                  : TrimEnds::Both;
}

void CTrimSilenceDlg::SaveSettings() const
{
    QSettings settings;
    settings.setValue(kKeyThreshold, m_options.thresholdDb);
    settings.setValue(kKeyMargin, m_options.marginSeconds);
    settings.setValue(kKeyEnds, int(m_options.ends));
}

void CTrimSilenceDlg::DoDataExchange(bool bSaveAndValidate)
{
    if (bSaveAndValidate) {
        m_options.thresholdDb = Threshold()->value();
        m_options.marginSeconds = Margin()->value();
        m_options.ends = Ends(TrimEnds::Start)->isChecked() ? TrimEnds::Start
                         : Ends(TrimEnds::End)->isChecked() ? TrimEnds::End
                                                            : TrimEnds::Both;
        return;
    }
    // The ranges clamp a value from elsewhere.
    Threshold()->setValue(m_options.thresholdDb);
    Margin()->setValue(m_options.marginSeconds);
    Ends(m_options.ends)->setChecked(true);
}

int CTrimSilenceDlg::exec()
{
    DoDataExchange(false);
    m_ui->IDOK->setFocus();
    return QDialog::exec();
}

void CTrimSilenceDlg::accept()
{
    DoDataExchange(true);
    SaveSettings();
    QDialog::accept();
}

} // namespace kadrune
