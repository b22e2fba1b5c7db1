// SPDX-License-Identifier: MIT
// "Trim Silence": the threshold, the margin kept around the sound and which
// ends are trimmed. The caller loads the last values, runs the dialog and
// takes the members back on OK, which also remembers them.
#pragma once

#include <QDialog>

#include "jobs/SilenceTrim.h"

class QDoubleSpinBox;
class QPushButton;
class QRadioButton;
namespace Ui {
class TrimSilenceDlg;
}

namespace kadrune {

class CTrimSilenceDlg : public QDialog {
    Q_OBJECT

public:
    explicit CTrimSilenceDlg(QWidget* parent);
    ~CTrimSilenceDlg() override;

    // The members from the settings; the defaults where there are none.
    void LoadSettings();
    void SaveSettings() const;

    // Sets the controls from the members and shows the dialog; on Accepted
    // the members hold the controls' values.
    int exec() override;

    QDoubleSpinBox* Threshold() const;
    QDoubleSpinBox* Margin() const;
    QRadioButton* Ends(TrimEnds ends) const;
    QPushButton* OkButton() const;
    QPushButton* CancelButton() const;

    SilenceOptions m_options;

public slots:
    void accept() override;

private:
    void DoDataExchange(bool bSaveAndValidate);

    Ui::TrimSilenceDlg* m_ui;
};

} // namespace kadrune
