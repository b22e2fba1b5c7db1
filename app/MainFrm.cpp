// SPDX-License-Identifier: MIT
#include "app/MainFrm.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QActionGroup>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>

#include "app/KadruneDoc.h"
#include "app/LockPanes.h"
#include "app/ScreenFit.h"
#include "dialogs/UserPrompts.h"
#include "dialogs/WaitDlg.h"
#include "res/Resource.h"
#include "res/Resources.h"
#include "res/Language.h"
#include "res/Texts.h"
#include "view/ClipCommands.h"
#include "view/CommandActions.h"
#include "view/KadruneView.h"

namespace kadrune {


namespace {

QString Text(const char* s)
{
    return texts::Tr(s);
}

constexpr const char* kSmoothFadesKey = "Settings/SmoothFades";

// View > Language: the stored choice, used from the next start.
void AddLanguageMenu(QMenu* view)
{
    view->addSeparator();
    QMenu* menu = view->addMenu(QCoreApplication::translate("Language", "言語(&L)"));
    menu->setObjectName(QStringLiteral("ID_VIEW_LANGUAGE"));
    auto* group = new QActionGroup(menu);
    const QString stored = res::StoredLanguage();
    const struct {
        const char* code;
        QString text;
    } choices[] = {
        // Each language's own name, in either language.
        {"ja", QString::fromUtf8("日本語(&J)")},
        {"en", QStringLiteral("&English")},
        {"", QCoreApplication::translate("Language", "ｼｽﾃﾑの設定(&S)")},
    };
    for (const auto& choice : choices) {
        QAction* action = menu->addAction(choice.text);
        const QString code = QLatin1String(choice.code);
        action->setObjectName(QStringLiteral("ID_VIEW_LANGUAGE_") +
                              (code.isEmpty() ? QStringLiteral("SYSTEM") : code.toUpper()));
        action->setCheckable(true);
        action->setChecked(code == stored);
        action->setStatusTip(QCoreApplication::translate("Language", "次回の起動から、この言語で表示"));
        group->addAction(action);
        QObject::connect(action, &QAction::triggered, menu, [code] { res::StoreLanguage(code); });
    }
}

} // namespace

CMainFrame::CMainFrame(CKadruneDoc* pDoc, const ViewFactory& makeView) : m_pDoc(pDoc)
{
    res::InitResources();
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowIcon(res::AppIcon());
    m_pView = makeView ? makeView(this) : new CKadruneView(this);
    setCentralWidget(m_pView);
    // The window's keys go to the list.
    setFocusProxy(m_pView);
    OnCreate();
    OnUpdateFrameTitle();
    // Wide enough for every column, where the screen allows.
    resize(FitToScreen(QRect(QPoint(), QSize(m_pView->FullWidth() + 2, 520)), screen()).size());

    // The view's actions follow its commandStateChanged themselves.
    UpdateCommandUI();
}

CMainFrame::~CMainFrame() = default;

QAction* CMainFrame::Action(int id) const
{
    return m_pView->Actions().Action(id);
}

bool CMainFrame::OnCreate()
{
    CCommandActions& commands = m_pView->Actions();
    commands.SetWindow(this);
    commands.AddKeys(*this);

    // Menu bar.
    m_pViewMenu = commands.AddMenus(*menuBar()).at(Menu::View);
    AddLanguageMenu(m_pViewMenu);

    // Tool bar: 18 slots, 13 of them buttons.
    m_toolBar = new QToolBar(Text(texts::kToolBarTitle), this);
    m_toolBar->setObjectName(QStringLiteral("AFX_IDW_TOOLBAR"));
    m_toolBar->setIconSize(QSize(16, 15));
    m_toolBar->setMovable(true);
    m_toolBar->setFloatable(true);
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    commands.AddToolBar(*m_toolBar);
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    // Status bar: the message pane. Prompts shown on hover cover it; it
    // reads "ﾚﾃﾞｨ" otherwise.
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("AFX_IDW_STATUS_BAR"));
    m_pMessagePane = new QLabel(Text(texts::kIdle), m_statusBar);
    m_pMessagePane->setObjectName(QStringLiteral("ID_SEPARATOR"));
    m_statusBar->addWidget(m_pMessagePane, 1);
    new CLockPanes(m_statusBar);
    setStatusBar(m_statusBar);
    connect(&m_pView->Commands(), &CClipCommands::statusMessage, m_statusBar,
            [this](const QString& text) { m_statusBar->showMessage(text); });

    // View menu: checked while the bar shows.
    QAction* viewToolBar = Action(ID_VIEW_TOOLBAR);
    QAction* viewStatusBar = Action(ID_VIEW_STATUS_BAR);
    viewToolBar->setChecked(true);
    viewStatusBar->setChecked(true);
    connect(m_pViewMenu, &QMenu::aboutToShow, this, [this, viewToolBar, viewStatusBar] {
        viewToolBar->setChecked(!m_toolBar->isHidden());
        viewStatusBar->setChecked(!m_statusBar->isHidden());
    });
    // Smooth fades: off until chosen, then remembered.
    const bool smooth = QSettings().value(QLatin1String(kSmoothFadesKey), false).toBool();
    Action(ID_WAVE_SMOOTH_FADES)->setChecked(smooth);
    m_pView->Commands().SetSmoothFades(smooth);
    // Undo and Redo may turn it too.
    connect(&m_pView->Commands(), &CClipCommands::smoothFadesChanged, this, [this](bool on) {
        Action(ID_WAVE_SMOOTH_FADES)->setChecked(on);
        QSettings().setValue(QLatin1String(kSmoothFadesKey), on);
    });
    return true;
}

void CMainFrame::OnFileNew()
{
    emit fileNewRequested();
}

void CMainFrame::OnAppExit()
{
    close();
}

void CMainFrame::OnAppAbout()
{
    emit appAboutRequested();
}

void CMainFrame::OnViewToolBar(bool shown)
{
    m_toolBar->setVisible(shown);
}

void CMainFrame::OnViewStatusBar(bool shown)
{
    m_statusBar->setVisible(shown);
}

void CMainFrame::OnWaveSmoothFades(bool on)
{
    m_pView->Commands().ToggleSmoothFades(on);
    QSettings().setValue(QLatin1String(kSmoothFadesKey), on);
}

void CMainFrame::OnUpdateFrameTitle()
{
    setWindowTitle(m_pDoc->GetTitle() + QString::fromUtf8(texts::kTitleSeparator) +
                   QString::fromUtf8(texts::kAppTitle));
}

void CMainFrame::UpdateCommandUI()
{
    m_pView->Actions().Refresh();
}

bool CMainFrame::AskBeforeClose(QString& sessionPath)
{
    IUserPrompts& prompts = m_pView->Prompts();
    switch (prompts.AskBeforeClose(texts::Tr(texts::kCloseQuestion))) {
    case IUserPrompts::CloseAnswer::SaveSession:
        sessionPath = prompts.GetSessionSaveName();
        return !sessionPath.isEmpty();
    case IUserPrompts::CloseAnswer::Discard:
        sessionPath.clear();
        return true;
    case IUserPrompts::CloseAnswer::Cancel:
        break;
    }
    return false;
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    CClipCommands& commands = m_pView->Commands();
    if (CWaitDlg::IsJobRunning()) {
        // The job still uses the clips: the question is asked now, and the
        // answer carried out once the job has ended. Cancel keeps the window.
        event->ignore();
        if (m_bCloseDeferred)
            return;
        QString sessionPath;
        const bool ask = !m_bCloseAnswered && commands.HasPendingEdits();
        if (ask && !AskBeforeClose(sessionPath))
            return;
        m_bCloseDeferred = true;
        QPointer<CMainFrame> self(this);
        CWaitDlg::WhenJobsEnd([self, ask, sessionPath] {
            if (!self)
                return;
            self->m_bCloseDeferred = false;
            // A session that could not be written keeps the window open.
            if (!sessionPath.isEmpty() && !self->m_pView->Commands().SaveSession(sessionPath))
                return;
            self->m_bCloseAnswered = ask;
            self->close();
        });
        return;
    }
    if (!m_bCloseAnswered && commands.HasPendingEdits()) {
        QString sessionPath;
        if (!AskBeforeClose(sessionPath) ||
            (!sessionPath.isEmpty() && !commands.SaveSession(sessionPath))) {
            event->ignore();
            return;
        }
    }
    m_bCloseAnswered = false;
    event->accept();
}

} // namespace kadrune
