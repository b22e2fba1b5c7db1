// SPDX-License-Identifier: MIT
// "Convert Format": the rate, bits, channels and dither the selected rows
// are delivered in; "as the source" for each. The caller loads the last
// values, runs the dialog and takes m_target back on OK, which also
// remembers it.
#pragma once

#include <QDialog>

#include "wave/TargetFormat.h"

class QComboBox;
class QPushButton;
namespace Ui {
class ConvertDlg;
}

namespace kadrune {

class CConvertDlg : public QDialog {
    Q_OBJECT

public:
    explicit CConvertDlg(QWidget* parent);
    ~CConvertDlg() override;

    void LoadSettings();
    void SaveSettings() const;

    // Sets the controls from m_target and shows the dialog; on Accepted
    // m_target holds the controls' values (0 or Keep: as the source).
    int exec() override;

    QComboBox* Rate() const;
    QComboBox* Bits() const;
    QComboBox* Channels() const;
    QComboBox* Dither() const;
    QPushButton* OkButton() const;
    QPushButton* CancelButton() const;

    TargetFormat m_target;

public slots:
    void accept() override;

private:
    void DoDataExchange(bool bSaveAndValidate);

    Ui::ConvertDlg* m_ui;
};

} // namespace kadrune
