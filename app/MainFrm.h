// SPDX-License-Identifier: MIT
// The main window: menu bar, tool bar, status bar and keys around the clip
// list view, whose commands handle nearly every menu item.
#pragma once

#include <functional>

#include <QMainWindow>

#include "view/CommandTable.h"

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;
namespace kadrune {

class CKadruneDoc;
class CClipCommands;
class CKadruneView;

class CMainFrame : public QMainWindow, public IWindowCommands {
    Q_OBJECT

public:
    using ViewFactory = std::function<CKadruneView*(QWidget* parent)>;

    // makeView: the list view to host; a plain CKadruneView when empty.
    explicit CMainFrame(CKadruneDoc* pDoc, const ViewFactory& makeView = {});
    ~CMainFrame() override;

    CKadruneView* GetActiveView() const { return m_pView; }
    CKadruneDoc* GetActiveDocument() const { return m_pDoc; }

    // The action of a command id (ID_FILE_OPEN, ...), the view's; null for an unknown id.
    QAction* Action(int id) const;
    QToolBar* ToolBar() const { return m_toolBar; }
    QStatusBar* StatusBar() const { return m_statusBar; }
    QLabel* MessagePane() const { return m_pMessagePane; }
    QMenu* ViewMenu() const { return m_pViewMenu; }

    // "<document title> - Kadrune".
    void OnUpdateFrameTitle();
    // Brings the enabling of Play and Stop up to date with the view.
    void UpdateCommandUI();

    // A close asked for while a job ran, to be carried out when it ends.
    bool IsCloseDeferred() const { return m_bCloseDeferred; }

signals:
    // Commands the application handles.
    void fileNewRequested();
    void appAboutRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool OnCreate();
    // The question before pending edits are lost: false when the user keeps
    // the window; sessionPath is where to save them, empty to discard.
    bool AskBeforeClose(QString& sessionPath);
    // The window's own commands of the command table.
    void OnFileNew() override;
    void OnAppExit() override;
    void OnAppAbout() override;
    void OnViewToolBar(bool shown) override;
    void OnViewStatusBar(bool shown) override;
    void OnWaveSmoothFades(bool on) override;

    CKadruneDoc* m_pDoc;
    CKadruneView* m_pView = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_pMessagePane = nullptr;
    QMenu* m_pViewMenu = nullptr;
    bool m_bCloseDeferred = false;
    // The question was answered for the close under way.
    bool m_bCloseAnswered = false;
};

} // namespace kadrune
