// SPDX-License-Identifier: MIT
// "Loudness Normalize": a loudness target (a preset or a value of one's
// own), a true-peak ceiling and album mode. The caller loads the last
// values, runs the dialog and takes the members back on OK, which also
// remembers them.
#pragma once

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QPushButton;
class QRadioButton;
namespace Ui {
class LoudnessDlg;
}

namespace kadrune {

class CLoudnessDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kPresets = 3;
    static constexpr double kPresetLufs[kPresets] = {-23.0, -16.0, -14.0};

    explicit CLoudnessDlg(QWidget* parent);
    ~CLoudnessDlg() override;

    // The members from the settings; the defaults where there are none.
    void LoadSettings();
    void SaveSettings() const;

    // Sets the controls from the members and shows the dialog; on Accepted
    // the members hold the controls' values.
    int exec() override;

    QRadioButton* Preset(int i) const;
    QRadioButton* Other() const;
    QDoubleSpinBox* TargetValue() const;
    QDoubleSpinBox* Ceiling() const;
    QCheckBox* Album() const;
    QPushButton* OkButton() const;
    QPushButton* CancelButton() const;

    double m_dTarget = kPresetLufs[0]; // LUFS
    double m_dCeiling = -1.0;          // dBTP
    bool m_bAlbum = false;

public slots:
    void accept() override;

private:
    void DoDataExchange(bool bSaveAndValidate);
    void OnPreset();

    Ui::LoudnessDlg* m_ui;
};

} // namespace kadrune
