// SPDX-License-Identifier: MIT
// What the commands ask of the user: message boxes, file choosers, the
// progress window and the dialogs they run. The program uses CQtPrompts;
// tests script their own.
#pragma once

#include <memory>

#include <QString>
#include <QStringList>

#include "platform/Progress.h"

class QAction;
class QMenu;
class QPoint;
class QPrinter;
class QWidget;

namespace kadrune {

class CLoudnessDlg;
class CSkipWaveDlg;
class CTrimSilenceDlg;
class CConvertDlg;
class CVolumeDlg;

// A progress window, dialog or box has closed: its owner's window becomes
// the active one again and the keys go to the owner (a window: the widget
// that had them, else the window itself), so the list answers at once.
void ReturnFocus(QWidget* owner);

class IUserPrompts {
public:
    virtual ~IUserPrompts() = default;

    // One OK button, no icon, the application's title as caption.
    virtual void ShowMessage(const QString& text) = 0;
    // Yes and No, No the default unless yesByDefault; true for Yes.
    virtual bool AskYesNo(const QString& text, bool yesByDefault = false) = 0;
    // The files to add; empty when cancelled.
    virtual QStringList GetOpenFileNames() = 0;
    // The full path of the join's output; empty when cancelled.
    virtual QString GetJoinFileName() = 0;
    // The full path of CUT's output, asked over `parent`; empty when cancelled.
    virtual QString GetExportFileName(QWidget* parent) = 0;
    // A session file to open, or to save the list into; empty when cancelled.
    virtual QString GetSessionOpenName() = 0;
    virtual QString GetSessionSaveName() = 0;
    // Asked before pending edits would be lost at close.
    enum class CloseAnswer { SaveSession, Discard, Cancel };
    virtual CloseAnswer AskBeforeClose(const QString& text) = 0;
    // The progress window of one job, over `parent`.
    virtual std::unique_ptr<IProgress> CreateProgress(QWidget* parent) = 0;
    virtual int ExecVolumeDlg(CVolumeDlg& dlg) = 0;
    virtual int ExecSkipWaveDlg(CSkipWaveDlg& dlg) = 0;
    virtual int ExecLoudnessDlg(CLoudnessDlg& dlg) = 0;
    virtual int ExecTrimSilenceDlg(CTrimSilenceDlg& dlg) = 0;
    virtual int ExecConvertDlg(CConvertDlg& dlg) = 0;
    // The chosen item; null when the menu was dismissed.
    virtual QAction* ExecPopupMenu(QMenu& menu, const QPoint& globalPos) = 0;
    virtual bool ExecPrintDialog(QPrinter& printer) = 0;
};

// The real windows. Message boxes belong to the owner's main window. The
// file choosers start in the folder last used for the same purpose.
class CQtPrompts : public IUserPrompts {
public:
    explicit CQtPrompts(QWidget* owner) : m_pOwner(owner) {}

    void ShowMessage(const QString& text) override;
    bool AskYesNo(const QString& text, bool yesByDefault = false) override;
    QStringList GetOpenFileNames() override;
    QString GetJoinFileName() override;
    QString GetExportFileName(QWidget* parent) override;
    QString GetSessionOpenName() override;
    QString GetSessionSaveName() override;
    CloseAnswer AskBeforeClose(const QString& text) override;
    std::unique_ptr<IProgress> CreateProgress(QWidget* parent) override;
    int ExecVolumeDlg(CVolumeDlg& dlg) override;
    int ExecSkipWaveDlg(CSkipWaveDlg& dlg) override;
    int ExecLoudnessDlg(CLoudnessDlg& dlg) override;
    int ExecTrimSilenceDlg(CTrimSilenceDlg& dlg) override;
    int ExecConvertDlg(CConvertDlg& dlg) override;
    QAction* ExecPopupMenu(QMenu& menu, const QPoint& globalPos) override;
    bool ExecPrintDialog(QPrinter& printer) override;

private:
    QWidget* m_pOwner;
};

} // namespace kadrune
