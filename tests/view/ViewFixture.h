// A clip list whose dialogs, message boxes and progress windows are
// scripted by the test, and a fixture that writes WAV files for it.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "support/WavBuilder.h"
#include "dialogs/SkipWaveDlg.h"
#include "dialogs/VolumeDlg.h"
#include "view/KadruneView.h"

namespace kadrune::test {

class TestView : public CKadruneView {
public:
    using CKadruneView::CKadruneView;

    std::vector<QString> messages;
    std::deque<QStringList> openResults; // one per Open; none left: cancelled
    int openAsks = 0;
    QString joinName; // empty: the dialog is cancelled
    int joinAsks = 0;
    bool realProgress = false;
    std::vector<std::string> progressTexts;
    // Unset: the real dialog runs (the test must close it).
    std::function<int(CVolumeDlg&)> onVolume;
    std::function<int(CSkipWaveDlg&)> onSkip;
    std::function<QAction*(QMenu&, const QPoint&)> onPopup;
    std::function<bool(QPrinter&)> onPrint;
    int volumeRuns = 0;
    int skipRuns = 0;
    int popupRuns = 0;

    // The program's own versions, for the tests of the real dialogs.
    QStringList RealOpenFileNames() { return CKadruneView::GetOpenFileNames(); }
    QString RealJoinFileName() { return CKadruneView::GetJoinFileName(); }
    void RealShowMessage(const QString& text) { CKadruneView::ShowMessage(text); }

protected:
    void ShowMessage(const QString& text) override { messages.push_back(text); }
    QStringList GetOpenFileNames() override;
    QString GetJoinFileName() override
    {
        ++joinAsks;
        return joinName;
    }
    std::unique_ptr<IProgress> CreateProgress() override;
    int ExecVolumeDlg(CVolumeDlg& dlg) override;
    int ExecSkipWaveDlg(CSkipWaveDlg& dlg) override;
    QAction* ExecPopupMenu(QMenu& menu, const QPoint& globalPos) override;
    bool ExecPrintDialog(QPrinter& printer) override;
};

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a PCM file of `bytes` data bytes into the temporary folder.
    QString Wav(const std::string& name, uint16_t channels = 1, uint32_t rate = 8000,
                uint16_t bits = 8, size_t bytes = 8000, uint32_t seed = 1);
    // The same, then adds it to the list.
    QString AddWav(const std::string& name, uint16_t channels = 1, uint32_t rate = 8000,
                   uint16_t bits = 8, size_t bytes = 8000, uint32_t seed = 1);
    QString Text(const std::string& name, const std::string& content);

    // Exactly these rows selected.
    void Select(std::initializer_list<int> rows);
    std::vector<int> SelectedRows() const;
    // The texts of one column, row by row.
    std::vector<QString> Column(int column) const;
    CWaveFile* Clip(int row) const { return view->m_ppWave[view->GetItemData(row)]; }

    TempDir dir;
    std::unique_ptr<TestView> view;
};

QString Q(const char* utf8);

} // namespace kadrune::test
