// SPDX-License-Identifier: MIT
// The application: settings, the one document and its window, the command
// line, and the commands that belong to no window.
#pragma once

#include <memory>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QStringList>

#include "app/Autosave.h"
#include "app/MainFrm.h"
#include "app/QtEventLoop.h"
#include "app/RecentFileList.h"

namespace kadrune {

class CKadruneDoc;

class CKadruneApp : public QApplication {
    Q_OBJECT

public:
    CKadruneApp(int& argc, char** argv);
    ~CKadruneApp() override;

    // Creates the document and the main window and shows it; the WAV files
    // named on the command line (arguments without the program's name) are
    // listed once it has painted (commandLineListed). makeView: the list view to host (tests); empty for the real one.
    bool InitInstance(const QStringList& args, const CMainFrame::ViewFactory& makeView = {});
    // Saves the settings and destroys the window and the document.
    int ExitInstance();

    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
    CKadruneDoc* Document() const { return m_pDoc.get(); }
    CRecentFileList& RecentFiles() { return m_recentFiles; }

    // The paths a command line names, in order: every argument but options
    // (words starting with "-", and the value after "--lang"); "--" ends the options.
    static QStringList FilesFromCommandLine(const QStringList& args);

    // The window's autosave; null before InitInstance.
    CAutosave* Autosave() const { return m_autosave.get(); }
    // Offers to restore each session a window left without ending (a crash,
    // a kill): Yes lists it, either answer removes it. Returns how many were
    // restored.
    int OfferRestore();

    // The session ends (SIGTERM, SIGHUP): the program leaves its event
    // loops without closing its window, so no question is asked, and the
    // autosave stays behind to be offered at the next start when a row has
    // pending edits.
    void EndSession();
    bool SessionEnded() const { return m_bSessionEnded; }

    // The files named on the command line are in the list (at once when none were named).
    bool CommandLineListed() const { return m_bCommandLineListed; }

signals:
    void commandLineListed();

public slots:
    void OnAbout();
    void OnFileNew();

private:
    void LoadStdProfileSettings();
    void SaveStdProfileSettings();
    // The window's size and place and the tool bar's, between runs.
    void RestoreWindowPlace();
    void SaveWindowPlace();

    void ListCommandLineFiles();

    QStringList m_pendingFiles;
    bool m_bCommandLineListed = true;
    bool m_bSessionEnded = false;
    std::unique_ptr<CKadruneDoc> m_pDoc;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    CRecentFileList m_recentFiles{4};
    CQtEventLoop m_eventLoop;
    std::unique_ptr<QAbstractNativeEventFilter> m_pCloseFilter;
    std::unique_ptr<CAutosave> m_autosave;
};

} // namespace kadrune
