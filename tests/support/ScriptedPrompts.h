// SPDX-License-Identifier: MIT
// What the commands ask of the user, answered by the test: messages and
// progress texts are recorded, file choosers return what the test queued,
// dialogs run the test's function (or the real dialog when none is set).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "dialogs/UserPrompts.h"

namespace kadrune::test {

class CScriptedPrompts : public IUserPrompts {
public:
    // owner: parent of the real windows used where the test scripts none.
    explicit CScriptedPrompts(QWidget* owner = nullptr) : m_real(owner) {}

    std::vector<QString> messages;
    // Yes/No questions asked, and the answer given to each.
    std::vector<QString> questions;
    bool answerYes = false;
    std::deque<QStringList> openResults; // one per Open; none left: cancelled
    int openAsks = 0;
    QString joinName; // empty: the dialog is cancelled
    int joinAsks = 0;
    // CUT's output; unset: the dialog is cancelled.
    std::function<QString(QWidget*)> onExport;
    int exportAsks = 0;
    // Session choosers: each returns the name queued (empty: cancelled).
    QString sessionOpenName, sessionSaveName;
    int sessionOpenAsks = 0, sessionSaveAsks = 0;
    // The question before a close, and the answers to give, in turn
    // (none left: Cancel).
    std::vector<QString> closeQuestions;
    std::deque<CloseAnswer> closeAnswers;
    // Called while the close question is open.
    std::function<void()> onCloseQuestion;
    bool realProgress = false;
    std::vector<std::string> progressTexts;
    // Each Begin's total, and every step's position, in order.
    std::vector<uint64_t> progressTotals;
    std::vector<uint64_t> progressSteps;
    // Called at each step, before it answers.
    std::function<void(uint64_t)> onStep;
    // Called with each message as it is shown; and how many progress
    // windows had ended by then.
    std::function<void(const QString&)> onMessage;
    std::vector<int> endsBeforeMessage;
    // Progress windows asked for, and how many of them ended.
    int progressWindows = 0;
    int progressEnds = 0;
    // Steps answer "stop" once this many texts were shown; 0 never.
    size_t cancelInText = 0;
    // Unset: the real dialog runs (the test must close it).
    std::function<int(CVolumeDlg&)> onVolume;
    std::function<int(CSkipWaveDlg&)> onSkip;
    std::function<int(CLoudnessDlg&)> onLoudness;
    std::function<int(CTrimSilenceDlg&)> onTrimSilence;
    std::function<int(CConvertDlg&)> onConvert;
    int convertRuns = 0;
    // Unset: the menu is dismissed, and printing cancelled.
    std::function<QAction*(QMenu&, const QPoint&)> onPopup;
    std::function<bool(QPrinter&)> onPrint;
    int volumeRuns = 0;
    int skipRuns = 0;
    int loudnessRuns = 0;
    int trimSilenceRuns = 0;
    int popupRuns = 0;
    int printAsks = 0;

    // The program's own windows.
    CQtPrompts& Real() { return m_real; }

    void ShowMessage(const QString& text) override
    {
        messages.push_back(text);
        endsBeforeMessage.push_back(progressEnds);
        if (onMessage)
            onMessage(text);
    }
    // Whether each question had Yes as its default.
    std::vector<bool> questionYesDefaults;
    bool AskYesNo(const QString& text, bool yesByDefault = false) override
    {
        questionYesDefaults.push_back(yesByDefault);
        questions.push_back(text);
        return answerYes;
    }
    QStringList GetOpenFileNames() override;
    QString GetJoinFileName() override;
    QString GetExportFileName(QWidget* parent) override;
    QString GetSessionOpenName() override
    {
        ++sessionOpenAsks;
        return sessionOpenName;
    }
    QString GetSessionSaveName() override
    {
        ++sessionSaveAsks;
        return sessionSaveName;
    }
    CloseAnswer AskBeforeClose(const QString& text) override
    {
        closeQuestions.push_back(text);
        if (onCloseQuestion)
            onCloseQuestion();
        if (closeAnswers.empty())
            return CloseAnswer::Cancel;
        const CloseAnswer answer = closeAnswers.front();
        closeAnswers.pop_front();
        return answer;
    }
    std::unique_ptr<IProgress> CreateProgress(QWidget* parent) override;
    int ExecVolumeDlg(CVolumeDlg& dlg) override;
    int ExecSkipWaveDlg(CSkipWaveDlg& dlg) override;
    int ExecLoudnessDlg(CLoudnessDlg& dlg) override;
    int ExecTrimSilenceDlg(CTrimSilenceDlg& dlg) override;
    int ExecConvertDlg(CConvertDlg& dlg) override;
    QAction* ExecPopupMenu(QMenu& menu, const QPoint& globalPos) override;
    bool ExecPrintDialog(QPrinter& printer) override;

private:
    CQtPrompts m_real;
};

} // namespace kadrune::test
