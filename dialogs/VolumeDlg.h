// SPDX-License-Identifier: MIT
// "Volume Control": a clip's level and fade times on three sliders. The
// caller copies the values in, runs the dialog and takes them back on OK.
#pragma once

#include <cstdint>

#include <QDialog>

class QLabel;
class QSlider;
namespace Ui {
class VolumeDlg;
}

namespace kadrune {

class CVolumeDlg : public QDialog {
    Q_OBJECT

public:
    explicit CVolumeDlg(QWidget* parent);
    ~CVolumeDlg() override;

    // Sets the sliders from the members, shows the dialog; on Accepted the
    // slider positions are copied into the members.
    int exec() override;

    QSlider* MainVolume() const;
    QSlider* FadeIn() const;
    QSlider* FadeOut() const;
    // The values beside the sliders.
    QLabel* LevelText() const;
    QLabel* FadeInText() const;
    QLabel* FadeOutText() const;

    int32_t m_nLevel = 1000;
    int32_t m_nFeedIn = 0;
    int32_t m_nFeedOut = 0;

public slots:
    void accept() override;

private:
    void OnInitDialog();
    // The level OK would keep: the slider's once moved, else the one given.
    int32_t ShownLevel() const;
    bool m_bSetting = false;
    bool m_bLevelMoved = false;
    void DoDataExchange(bool bSaveAndValidate);
    void ShowValues();

    Ui::VolumeDlg* m_ui;
};

} // namespace kadrune
