// SPDX-License-Identifier: MIT
#include "app/MainFrm.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>

#include "app/KadruneDoc.h"
#include "app/LockPanes.h"
#include "app/ScreenFit.h"
#include "dialogs/WaitDlg.h"
#include "res/Resource.h"
#include "res/Resources.h"
#include "res/Texts.h"
#include "view/ClipCommands.h"
#include "view/KadruneView.h"

namespace kadrune {


namespace {

QString Text(const char* s)
{
    return QString::fromUtf8(s);
}

constexpr const char* kSmoothFadesKey = "Settings/SmoothFades";

} // namespace

CMainFrame::CMainFrame(CKadruneDoc* pDoc, const ViewFactory& makeView) : m_pDoc(pDoc)
{
    res::InitResources();
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowIcon(res::AppIcon());
    m_pView = makeView ? makeView(this) : new CKadruneView(this);
    setCentralWidget(m_pView);
    OnCreate();
    OnUpdateFrameTitle();
    // Wide enough for every column, where the screen allows.
    resize(FitToScreen(QRect(QPoint(), QSize(m_pView->FullWidth() + 2, 520)), screen()).size());

    // The view signals every change of Play's and Stop's enabling, also a
    // clip that plays out by itself (the player tells the commands).
    connect(m_pView, &CKadruneView::commandStateChanged, this, &CMainFrame::UpdateCommandUI);
    UpdateCommandUI();
}

CMainFrame::~CMainFrame() = default;

QAction* CMainFrame::AddCommand(int id, const char* menuText, const char* command,
                                const char* icon)
{
    auto* action = new QAction(this);
    action->setData(id);
    if (menuText)
        action->setText(Text(menuText));
    else if (command)
        action->setText(res::ToolTip(command));
    if (command) {
        action->setStatusTip(res::StatusPrompt(command));
        action->setToolTip(res::ToolTip(command));
    }
    if (icon)
        action->setIcon(res::ToolBarIcon(icon));
    // Keys work wherever the focus is inside the window, bars hidden or not.
    addAction(action);
    m_actions[id] = action;
    return action;
}

void CMainFrame::Route(int id, void (CClipCommands::*handler)())
{
    connect(m_actions.at(id), &QAction::triggered, m_pView,
            [this, handler] { (m_pView->Commands().*handler)(); });
}

QAction* CMainFrame::Action(int id) const
{
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

bool CMainFrame::OnCreate()
{
    using namespace texts;

    // Commands, with their menu texts, prompts, tips and pictures.
    QAction* fileNew = AddCommand(ID_FILE_NEW, nullptr, kCmdFileNew);
    QAction* fileOpen = AddCommand(ID_FILE_OPEN, kMenuFileOpen, kCmdFileOpen, "open");
    QAction* fileSave = AddCommand(ID_FILE_SAVE, kMenuFileSave, kCmdFileSave, "save");
    QAction* filePrint = AddCommand(ID_FILE_PRINT, nullptr, kCmdFilePrint);
    QAction* appExit = AddCommand(ID_APP_EXIT, kMenuAppExit, kCmdAppExit);
    QAction* editUndo = AddCommand(ID_EDIT_UNDO, kMenuEditUndo, kCmdEditUndo);
    QAction* editCut = AddCommand(ID_EDIT_CUT, kMenuEditCut, kCmdEditCut, "cut");
    QAction* editCopy = AddCommand(ID_EDIT_COPY, kMenuEditCopy, kCmdEditCopy, "copy");
    QAction* editPaste = AddCommand(ID_EDIT_PASTE, kMenuEditPaste, kCmdEditPaste, "paste");
    QAction* viewToolBar = AddCommand(ID_VIEW_TOOLBAR, kMenuViewToolBar, kCmdViewToolBar);
    QAction* viewStatusBar = AddCommand(ID_VIEW_STATUS_BAR, kMenuViewStatusBar, kCmdViewStatusBar);
    QAction* appAbout = AddCommand(ID_APP_ABOUT, kMenuAppAbout, kCmdAppAbout, "about");
    QAction* nextPane = AddCommand(ID_NEXT_PANE, nullptr, kCmdNextPane);
    QAction* prevPane = AddCommand(ID_PREV_PANE, nullptr, kCmdPrevPane);
    QAction* wavePlay = AddCommand(ID_WAVE_PLAY, kMenuWavePlay, kCmdWavePlay, "play");
    QAction* waveStop = AddCommand(ID_WAVE_STOP, kMenuWaveStop, kCmdWaveStop, "stop");
    QAction* waveNormalize = AddCommand(ID_WAVE_NORMALIZE, kMenuWaveNormalize, kCmdWaveNormalize, "normalize");
    QAction* waveVolume = AddCommand(ID_WAVE_VOLUME, kMenuWaveVolume, kCmdWaveVolume, "volume");
    QAction* waveJoin = AddCommand(ID_WAVE_JOIN, kMenuWaveJoin, kCmdWaveJoin, "join");
    QAction* waveSkip = AddCommand(ID_WAVE_SKIP, kMenuWaveSkip, kCmdWaveSkip, "skip");
    QAction* waveMeasure = AddCommand(ID_WAVE_MEASURE, kMenuWaveMeasure, kCmdWaveMeasure, "measure");
    QAction* waveLoudness = AddCommand(ID_WAVE_LOUDNESS, kMenuWaveLoudness, kCmdWaveLoudness, "loudness");
    QAction* editDelete = AddCommand(ID_EDIT_CLEAR, kMenuEditDelete, kCmdEditDelete);
    QAction* waveSmoothFades = AddCommand(ID_WAVE_SMOOTH_FADES, kMenuWaveSmoothFades, kCmdWaveSmoothFades);

    // Keys.
    fileNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    fileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    fileSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    filePrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    editUndo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)});
    editCut->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
    editCopy->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    editPaste->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
    // The window has a single pane, so pane switching finds nothing to do.
    nextPane->setShortcut(QKeySequence(Qt::Key_F6));
    prevPane->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
    wavePlay->setShortcut(QKeySequence(Qt::Key_F5));
    waveStop->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5));
    waveNormalize->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    waveVolume->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    waveSkip->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    waveJoin->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    waveMeasure->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    waveLoudness->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    editDelete->setShortcut(QKeySequence(Qt::Key_Delete));

    // Nothing handles these: they stay disabled everywhere.
    editUndo->setEnabled(false);
    editCut->setEnabled(false);
    editPaste->setEnabled(false);

    // Where the commands go.
    connect(fileNew, &QAction::triggered, this, &CMainFrame::fileNewRequested);
    connect(appAbout, &QAction::triggered, this, &CMainFrame::appAboutRequested);
    connect(appExit, &QAction::triggered, this, &QWidget::close);
    Route(ID_FILE_OPEN, &CClipCommands::OnFileOpen);
    Route(ID_FILE_SAVE, &CClipCommands::OnFileSave);
    connect(m_actions.at(ID_FILE_PRINT), &QAction::triggered, m_pView, &CKadruneView::OnFilePrint);
    Route(ID_EDIT_COPY, &CClipCommands::OnEditCopy);
    Route(ID_WAVE_NORMALIZE, &CClipCommands::OnWaveNormalize);
    Route(ID_WAVE_VOLUME, &CClipCommands::OnWaveVolume);
    Route(ID_WAVE_JOIN, &CClipCommands::OnWaveJoin);
    Route(ID_WAVE_SKIP, &CClipCommands::OnWaveSkip);
    Route(ID_WAVE_MEASURE, &CClipCommands::OnWaveMeasure);
    Route(ID_WAVE_LOUDNESS, &CClipCommands::OnWaveLoudnessNormalize);
    Route(ID_EDIT_CLEAR, &CClipCommands::OnEditDelete);
    // The enabling can be a moment old; ask again before carrying out.
    connect(wavePlay, &QAction::triggered, m_pView, [this] {
        if (m_pView->Commands().OnUpdateWavePlay())
            m_pView->Commands().OnWavePlay();
        UpdateCommandUI();
    });
    connect(waveStop, &QAction::triggered, m_pView, [this] {
        if (m_pView->Commands().OnUpdateWaveStop())
            m_pView->Commands().OnWaveStop();
        UpdateCommandUI();
    });

    // Menu bar.
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(Text(kMenuFile));
    file->addAction(fileOpen);
    file->addAction(fileSave);
    file->addSeparator();
    file->addAction(appExit);
    QMenu* edit = bar->addMenu(Text(kMenuEdit));
    edit->addAction(editUndo);
    edit->addSeparator();
    edit->addAction(editCut);
    edit->addAction(editCopy);
    edit->addAction(editPaste);
    edit->addSeparator();
    edit->addAction(editDelete);
    QMenu* wave = bar->addMenu(Text(kMenuWave));
    wave->addAction(wavePlay);
    wave->addAction(waveStop);
    wave->addSeparator();
    wave->addAction(waveNormalize);
    wave->addAction(waveVolume);
    wave->addAction(waveSkip);
    wave->addSeparator();
    wave->addAction(waveMeasure);
    wave->addAction(waveLoudness);
    wave->addSeparator();
    wave->addAction(waveJoin);
    wave->addSeparator();
    wave->addAction(waveSmoothFades);
    m_pViewMenu = bar->addMenu(Text(kMenuView));
    m_pViewMenu->addAction(viewToolBar);
    m_pViewMenu->addAction(viewStatusBar);
    QMenu* help = bar->addMenu(Text(kMenuHelp));
    help->addAction(appAbout);

    // Tool bar: 18 slots, 13 of them buttons.
    m_toolBar = new QToolBar(Text(kToolBarTitle), this);
    m_toolBar->setObjectName(QStringLiteral("AFX_IDW_TOOLBAR"));
    m_toolBar->setIconSize(QSize(16, 15));
    m_toolBar->setMovable(true);
    m_toolBar->setFloatable(true);
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_toolBar->addAction(fileOpen);
    m_toolBar->addAction(fileSave);
    m_toolBar->addSeparator();
    m_toolBar->addAction(waveJoin);
    m_toolBar->addSeparator();
    m_toolBar->addAction(editCut);
    m_toolBar->addAction(editCopy);
    m_toolBar->addAction(editPaste);
    m_toolBar->addSeparator();
    m_toolBar->addAction(wavePlay);
    m_toolBar->addAction(waveStop);
    m_toolBar->addSeparator();
    m_toolBar->addAction(waveNormalize);
    m_toolBar->addAction(waveVolume);
    m_toolBar->addAction(waveSkip);
    m_toolBar->addAction(waveMeasure);
    m_toolBar->addSeparator();
    m_toolBar->addAction(appAbout);
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    // Status bar: the message pane. Prompts shown on hover cover it; it
    // reads "ﾚﾃﾞｨ" otherwise.
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("AFX_IDW_STATUS_BAR"));
    m_pMessagePane = new QLabel(Text(kIdle), m_statusBar);
    m_pMessagePane->setObjectName(QStringLiteral("ID_SEPARATOR"));
    m_statusBar->addWidget(m_pMessagePane, 1);
    new CLockPanes(m_statusBar);
    setStatusBar(m_statusBar);

    // View menu: show or hide the bars, checked while shown.
    viewToolBar->setCheckable(true);
    viewStatusBar->setCheckable(true);
    viewToolBar->setChecked(true);
    viewStatusBar->setChecked(true);
    connect(viewToolBar, &QAction::triggered, this, [this](bool on) { m_toolBar->setVisible(on); });
    connect(viewStatusBar, &QAction::triggered, this,
            [this](bool on) { m_statusBar->setVisible(on); });
    connect(m_pViewMenu, &QMenu::aboutToShow, this, [this, viewToolBar, viewStatusBar] {
        viewToolBar->setChecked(!m_toolBar->isHidden());
        viewStatusBar->setChecked(!m_statusBar->isHidden());
    });
    // Smooth fades: off until chosen, then remembered.
    waveSmoothFades->setCheckable(true);
    const bool smooth = QSettings().value(QLatin1String(kSmoothFadesKey), false).toBool();
    waveSmoothFades->setChecked(smooth);
    m_pView->Commands().SetSmoothFades(smooth);
    connect(waveSmoothFades, &QAction::toggled, this, [this](bool on) {
        m_pView->Commands().SetSmoothFades(on);
        QSettings().setValue(QLatin1String(kSmoothFadesKey), on);
    });
    return true;
}

void CMainFrame::OnUpdateFrameTitle()
{
    setWindowTitle(m_pDoc->GetTitle() + QString::fromUtf8(texts::kTitleSeparator) +
                   QString::fromUtf8(texts::kAppTitle));
}

void CMainFrame::UpdateCommandUI()
{
    m_actions.at(ID_WAVE_PLAY)->setEnabled(m_pView->Commands().OnUpdateWavePlay());
    m_actions.at(ID_WAVE_STOP)->setEnabled(m_pView->Commands().OnUpdateWaveStop());
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (CWaitDlg::IsJobRunning()) {
        // The job still uses the clips; quit once it has ended.
        event->ignore();
        if (!m_bCloseDeferred) {
            m_bCloseDeferred = true;
            QPointer<CMainFrame> self(this);
            CWaitDlg::WhenJobsEnd([self] {
                if (!self)
                    return;
                self->m_bCloseDeferred = false;
                self->close();
            });
        }
        return;
    }
    // The document is never modified: nothing to ask.
    event->accept();
}

} // namespace kadrune
