// SPDX-License-Identifier: MIT
// The Skip Wave dialog: the user places the start and the end of a clip's
// region with two sliders, sees one second of waveform around each point and
// test-plays three seconds at each. CUT exports the region to a new file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QDialog>
#include <QSlider>
#include <QString>

#include "wave/ZoomDrawing.h"

class QKeyEvent;
class QLineEdit;
class QMouseEvent;
class QEvent;
class QShowEvent;
class QTimerEvent;

namespace Ui {
class CSkipWaveDlg;
}

namespace kadrune {

class CWaveFile;
class IJobBridge;
class IUserPrompts;

// A slider over byte positions 0..max (64-bit: RF64 data). QSlider holds a
// signed 32-bit value, so a range beyond INT_MAX is shown scaled; a position
// set from code is kept exact until the user moves the slider.
class CByteSlider : public QSlider {
    Q_OBJECT
public:
    explicit CByteSlider(QWidget* parent = nullptr);

    void SetByteRange(uint64_t max);
    uint64_t ByteMax() const { return m_max; }
    // Bytes per slider step: 1 unless the range is beyond INT_MAX.
    uint64_t ByteScale() const { return m_scale; }
    uint64_t BytePos() const { return m_pos; }
    // Clamped to 0..max, as a track bar clamps its position.
    void SetBytePos(int64_t pos);
    // The keys' steps in bytes: Left and Right move by `small` (by `frame`
    // with Ctrl), PageUp and PageDown by `page`, Home and End to the ends.
    // Unset (0), the keys move as a slider's do.
    void SetKeySteps(uint64_t frame, uint64_t small, uint64_t page);
    // What a screen reader hears as the slider's value (a time).
    void SetValueText(const QString& text) { m_valueText = text; }
    const QString& ValueText() const { return m_valueText; }

signals:
    // A key asks for this position (not yet clamped to the other point).
    void keyMoved(qint64 pos);
    // The mouse has let go of the slider, after a drag or a click on the
    // groove.
    void released();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void OnValueChanged(int value);

    uint64_t m_frame = 0, m_small = 0, m_page = 0;
    QString m_valueText;

    uint64_t m_max = 0;
    uint64_t m_scale = 1;
    uint64_t m_pos = 0;
    bool m_bSetting = false;
};

// A typed time: "h:mm:ss.mmm", "m:ss.mmm" or seconds ("6.5"); none for
// anything else.
std::optional<double> ParseTimeText(const QString& text);

class CSkipWaveDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSkipWaveDlg(QWidget* parent = nullptr);
    ~CSkipWaveDlg() override;

    // Offset of each point inside the one-second window last drawn for it.
    int32_t m_nAfterShift = 0;
    int32_t m_nBeforeShift = 0;
    // Id of the test-play timer last started; 0 if none was. Kept after the
    // timer is killed.
    int m_nTimer = 0;
    // The clip being trimmed; set by the caller before the dialog is shown.
    CWaveFile* m_pWave = nullptr;
    // End and start point: byte offsets into the data chunk.
    uint64_t m_dwAfter = 0;
    uint64_t m_dwBefore = 0;

    // CUT asks for its output, shows its progress and its failure here; the
    // dialog's own Qt windows when unset. The list view passes its own.
    IUserPrompts* m_pPrompts = nullptr;
    // CUT's export runs here; the real jobs when unset.
    IJobBridge* m_pJobs = nullptr;

    // Sliders to the points (save) or the points to the sliders.
    void UpdateData(bool save = true);

    void OnInitDialog();
    void OnPlayBefore();
    void OnPlayAfter();
    void OnReleasedCaptureAfter();
    void OnReleasedCaptureBefore();
    void OnLButtonDown(const QPoint& point);
    void OnTimer();
    void OnCut();
    void OnOK();

    // True while CUT's export runs.
    bool IsExporting() const { return m_bExporting; }
    // Whether the test-play timer is running.
    bool IsTimerActive() const { return m_bTimerActive; }

    // The controls, by their template ids.
    CByteSlider* SliderBefore() const;
    CByteSlider* SliderAfter() const;
    QRect PictureRect(bool before) const;
    // The points' times and the region's length, as shown.
    QString TimeText(int which) const; // 0 before, 1 after, 2 the region
    // The fields that take each point's time, h:mm:ss.mmm or seconds.
    QLineEdit* TimeEdit(bool before) const { return before ? m_editBefore : m_editAfter; }

public slots:
    void accept() override;
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    // The pictures are painted in their own paint events: a child paints over
    // its parent, and some styles shade the inside of a group box.
    bool eventFilter(QObject* watched, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    void InvalidateControl(QWidget* control);
    void KillTestTimer();
    void StartTestTimer();
    void OnPaint(QWidget* picture);
    // Holds the slider being moved at or beyond the other one.
    void KeepOrder(CByteSlider* moved, int action);
    void OnSliderAction(CByteSlider* slider);
    void ShowTimes();
    // Moves a point to pos (bytes), held by the other point, as the mouse
    // would; its picture is drawn again.
    void MovePoint(CByteSlider* slider, int64_t pos);
    void OnTimeTyped(bool before);
    void NameControls();

    Ui::CSkipWaveDlg* m_ui;
    QLineEdit* m_editBefore = nullptr;
    QLineEdit* m_editAfter = nullptr;
    bool m_bTimerActive = false;
    bool m_bExporting = false;
    bool m_bSetting = false; // the sliders are being set from code
    // What each picture showed last: repainted as it stands while an export
    // holds the clip's file, or when the file cannot be read.
    ZoomDrawing m_lastBefore;
    ZoomDrawing m_lastAfter;
};

} // namespace kadrune
