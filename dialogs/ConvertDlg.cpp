// SPDX-License-Identifier: MIT
#include "dialogs/ConvertDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>

#include "res/Texts.h"
#include "ui_ConvertDlg.h"

namespace kadrune {

namespace {

const QString kKeyRate = QStringLiteral("ConvertFormat/Rate");
const QString kKeyBits = QStringLiteral("ConvertFormat/Bits");
const QString kKeyChannels = QStringLiteral("ConvertFormat/Channels");
const QString kKeyDither = QStringLiteral("ConvertFormat/Dither");

constexpr uint32_t kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 384000};
constexpr TargetCoding kCodings[] = {TargetCoding::Int8, TargetCoding::Int16, TargetCoding::Int24,
                                     TargetCoding::Int32, TargetCoding::Float32, TargetCoding::Float64};
constexpr int kCodingBits[] = {8, 16, 24, 32, 32, 64};

// Each field is named by its label, for a screen reader too.
void Name(QLabel* label, QComboBox* box, const char* text)
{
    label->setText(texts::Tr(text));
    label->setBuddy(box);
    // Without the mnemonic: "(&R)" in Japanese, "&" in English.
    QString name = texts::Tr(text);
    name.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    box->setAccessibleName(name.remove(QLatin1Char('&')));
}

void Select(QComboBox* box, int data)
{
    const int at = box->findData(data);
    box->setCurrentIndex(at < 0 ? 0 : at);
}

} // namespace

CConvertDlg::CConvertDlg(QWidget* parent) : QDialog(parent), m_ui(new Ui::ConvertDlg)
{
    m_ui->setupUi(this);
    setWindowTitle(texts::Tr(texts::kConvertCaption));
    Name(m_ui->labelRate, m_ui->IDC_RATE, texts::kConvertRate);
    Name(m_ui->labelBits, m_ui->IDC_BITS, texts::kConvertBits);
    Name(m_ui->labelChannels, m_ui->IDC_CHANNELS, texts::kConvertChannels);
    Name(m_ui->labelDither, m_ui->IDC_DITHER, texts::kConvertDither);
    const QString keep = texts::Tr(texts::kConvertKeep);
    m_ui->IDC_RATE->addItem(keep, 0);
    for (uint32_t rate : kRates)
        m_ui->IDC_RATE->addItem(QStringLiteral("%1 Hz").arg(rate), int(rate));
    m_ui->IDC_BITS->addItem(keep, int(TargetCoding::Keep));
    for (size_t i = 0; i < std::size(kCodings); ++i) {
        const bool isFloat = kCodings[i] == TargetCoding::Float32 || kCodings[i] == TargetCoding::Float64;
        m_ui->IDC_BITS->addItem(texts::Tr(isFloat ? texts::kConvertFloat : texts::kConvertInteger).arg(kCodingBits[i]),
                                int(kCodings[i]));
    }
    m_ui->IDC_CHANNELS->addItem(keep, 0);
    m_ui->IDC_CHANNELS->addItem(texts::Tr(texts::kConvertMono), 1);
    m_ui->IDC_CHANNELS->addItem(texts::Tr(texts::kConvertStereo), 2);
    m_ui->IDC_DITHER->addItem(texts::Tr(texts::kConvertTpdf), int(DitherMode::Tpdf));
    m_ui->IDC_DITHER->addItem(texts::Tr(texts::kConvertShaped), int(DitherMode::Shaped));
    m_ui->IDC_DITHER->addItem(texts::Tr(texts::kConvertNoDither), int(DitherMode::None));
    m_ui->IDOK->setText(texts::Tr(texts::kOk));
    m_ui->IDCANCEL->setText(texts::Tr(texts::kCancel));
    setFixedSize(size());
}

CConvertDlg::~CConvertDlg()
{
    delete m_ui;
}

QComboBox* CConvertDlg::Rate() const { return m_ui->IDC_RATE; }
QComboBox* CConvertDlg::Bits() const { return m_ui->IDC_BITS; }
QComboBox* CConvertDlg::Channels() const { return m_ui->IDC_CHANNELS; }
QComboBox* CConvertDlg::Dither() const { return m_ui->IDC_DITHER; }
QPushButton* CConvertDlg::OkButton() const { return m_ui->IDOK; }
QPushButton* CConvertDlg::CancelButton() const { return m_ui->IDCANCEL; }

void CConvertDlg::LoadSettings()
{
    QSettings settings;
    m_target.rate = settings.value(kKeyRate, 0).toUInt();
    const int coding = settings.value(kKeyBits, 0).toInt();
    m_target.coding = coding >= 0 && coding <= int(TargetCoding::Float64) ? TargetCoding(coding) : TargetCoding::Keep;
    m_target.channels = uint16_t(settings.value(kKeyChannels, 0).toUInt());
    const int dither = settings.value(kKeyDither, 0).toInt();
    m_target.dither = dither >= 0 && dither <= int(DitherMode::None) ? DitherMode(dither) : DitherMode::Tpdf;
}

void CConvertDlg::SaveSettings() const
{
    QSettings settings;
    settings.setValue(kKeyRate, m_target.rate);
    settings.setValue(kKeyBits, int(m_target.coding));
    settings.setValue(kKeyChannels, m_target.channels);
    settings.setValue(kKeyDither, int(m_target.dither));
}

void CConvertDlg::DoDataExchange(bool bSaveAndValidate)
{
    if (bSaveAndValidate) {
        m_target.rate = uint32_t(Rate()->currentData().toInt());
        m_target.coding = TargetCoding(Bits()->currentData().toInt());
        m_target.channels = uint16_t(Channels()->currentData().toInt());
        m_target.dither = DitherMode(Dither()->currentData().toInt());
        return;
    }
    // A value the lists do not have is "as the source".
    Select(Rate(), int(m_target.rate));
    Select(Bits(), int(m_target.coding));
    Select(Channels(), m_target.channels);
    Select(Dither(), int(m_target.dither));
}

int CConvertDlg::exec()
{
    DoDataExchange(false);
    m_ui->IDOK->setFocus();
    return QDialog::exec();
}

void CConvertDlg::accept()
{
    DoDataExchange(true);
    SaveSettings();
    QDialog::accept();
}

} // namespace kadrune
