// SPDX-License-Identifier: MIT
// "Volume Control": a clip's level and fade times on three sliders. The
// caller copies the values in, runs the dialog and takes them back on OK.
#pragma once

#include <cstdint>
#include <optional>

#include <QDialog>

class QLabel;
class QLineEdit;
class QSlider;
class QString;
namespace Ui {
class VolumeDlg;
}

namespace kadrune {

// A typed level: thousandths ("800") or decibels ("-3 dB", "+1.5dB"), in
// 0..kMaxLevel; none for anything else.
std::optional<int32_t> ParseLevelText(const QString& text);
// A typed fade: whole seconds ("2", "2 s") in 0..kMaxFade.
std::optional<int32_t> ParseFadeText(const QString& text);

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
    // The fields that take the values typed.
    QLineEdit* LevelEdit() const;
    QLineEdit* FadeInEdit() const;
    QLineEdit* FadeOutEdit() const;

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
    // fields: the fields show the values too, even the one being typed in.
    void ShowValues(bool fields = false);
    // A level typed: on the slider, or kept exactly past its end.
    void SetLevel(int32_t level);
    void NameControls();

    Ui::VolumeDlg* m_ui;
};

} // namespace kadrune
