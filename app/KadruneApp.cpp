// SPDX-License-Identifier: MIT
#include "app/KadruneApp.h"

#include <QDir>
#include <algorithm>
#include <memory>
#include <utility>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "app/AboutDlg.h"
#include "app/CloseFilter.h"
#include "app/KadruneDoc.h"
#include "app/ScreenFit.h"
#include "app/WhenPainted.h"
#include "dialogs/UserPrompts.h"
#include "platform/EventLoop.h"
#include "res/Language.h"
#include "res/Resources.h"
#include "res/Texts.h"
#include "view/ClipCommands.h"
#include "view/KadruneView.h"
#include "view/SessionList.h"

namespace kadrune {


CKadruneApp::CKadruneApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setOrganizationName(QString::fromUtf8(texts::kSettingsOrganization));
    setApplicationName(QString::fromUtf8(texts::kSettingsApplication));
    setDesktopFileName(QStringLiteral("kadrune"));
    res::InitResources();
    setWindowIcon(res::AppIcon());
    // --lang, KADRUNE_LANG, the View menu's choice, then the locale; Qt's
    // own dialogs and buttons follow.
    const QString stored = res::StoredLanguage();
    std::optional<Language> storedLanguage;
    if (!stored.isEmpty())
        storedLanguage = ParseLanguage(stored.toStdString());
    res::UseLanguage(ChooseLanguage(res::LanguageAsked(arguments().mid(1)), storedLanguage));
    // The player's completions run on this loop, and inside a job's pump.
    SetEventLoop(&m_eventLoop);
}

CKadruneApp::~CKadruneApp()
{
    ExitInstance();
    SetEventLoop(nullptr);
}

QStringList CKadruneApp::FilesFromCommandLine(const QStringList& args)
{
    QStringList files;
    bool options = true;
    bool skipValue = false;
    for (const QString& arg : args) {
        if (options && arg == QLatin1String("--")) {
            options = false;
            continue;
        }
        if (options && arg.startsWith(QLatin1Char('-'))) {
            skipValue = arg == QLatin1String("--lang");
            continue;
        }
        if (std::exchange(skipValue, false))
            continue;
        if (!arg.isEmpty())
            files.append(arg);
    }
    return files;
}

bool CKadruneApp::InitInstance(const QStringList& args, const CMainFrame::ViewFactory& makeView)
{
    ExitInstance();
    LoadStdProfileSettings();

    m_pDoc = std::make_unique<CKadruneDoc>();
    m_pDoc->OnNewDocument();
    m_pMainFrame = std::make_unique<CMainFrame>(m_pDoc.get(), makeView);
    connect(m_pMainFrame.get(), &CMainFrame::fileNewRequested, this, &CKadruneApp::OnFileNew);
    connect(m_pMainFrame.get(), &CMainFrame::appAboutRequested, this, &CKadruneApp::OnAbout);

    CKadruneView* view = m_pMainFrame->GetActiveView();
    view->OnInitialUpdate();
    // Every change of the list or its edits is on disk soon after.
    m_autosave = std::make_unique<CAutosave>(CAutosave::DefaultFolder());
    CClipCommands* commands = &view->Commands();
    connect(commands, &CClipCommands::editsChanged, this, [this, commands] {
        if (m_autosave && m_pMainFrame)
            m_autosave->Schedule(RowsOfList(m_pMainFrame->GetActiveView()->Model()),
                                 commands->Identities());
    });
    RestoreWindowPlace();
    m_pMainFrame->show();
    m_pMainFrame->OnUpdateFrameTitle();
    m_pMainFrame->UpdateCommandUI();

    // The files named on the command line are listed once the window has
    // painted, under a progress window; the document stays untitled.
    m_pendingFiles = FilesFromCommandLine(args);
    m_bCommandLineListed = m_pendingFiles.isEmpty();
    const bool orphans = !CAutosave::Orphans(CAutosave::DefaultFolder()).empty();
    if (!m_bCommandLineListed || orphans)
        WhenPainted(m_pMainFrame.get(), this, [this] {
            ListCommandLineFiles();
            OfferRestore();
        });

    m_pCloseFilter = CreateCloseFilter(m_pMainFrame.get());
    if (m_pCloseFilter)
        installNativeEventFilter(m_pCloseFilter.get());
    return true;
}

void CKadruneApp::ListCommandLineFiles()
{
    if (!m_pMainFrame || m_bCommandLineListed)
        return;
    QStringList paths;
    paths.reserve(m_pendingFiles.size());
    for (const QString& arg : std::as_const(m_pendingFiles))
        paths.append(QFileInfo(arg).absoluteFilePath());
    m_pendingFiles.clear();
    CKadruneView* view = m_pMainFrame->GetActiveView();
    QStringList added;
    {
        std::unique_ptr<IProgress> progress = view->Prompts().CreateProgress(m_pMainFrame.get());
        added = view->Commands().AddWaves(paths, progress.get());
    }
    // Only the last few matter to the list of recent files.
    for (qsizetype i = std::max<qsizetype>(0, added.size() - m_recentFiles.GetSize()); i < added.size(); ++i)
        m_recentFiles.Add(added[i]);
    m_pMainFrame->UpdateCommandUI();
    m_bCommandLineListed = true;
    emit commandLineListed();
}

int CKadruneApp::ExitInstance()
{
    if (m_pCloseFilter) {
        removeNativeEventFilter(m_pCloseFilter.get());
        m_pCloseFilter.reset();
    }
    // A clean end leaves nothing to restore; an ended session leaves its
    // pending edits.
    if (m_autosave) {
        const bool keep = m_bSessionEnded && m_pMainFrame &&
                          m_pMainFrame->GetActiveView()->Commands().HasPendingEdits();
        if (keep)
            m_autosave->Flush();
        else
            m_autosave->Remove();
        m_autosave.reset();
    }
    if (m_pMainFrame) {
        SaveStdProfileSettings();
        SaveWindowPlace();
        // The view stops its clip and releases every clip as it goes.
        m_pMainFrame.reset();
        m_pDoc.reset();
    }
    return 0;
}

void CKadruneApp::EndSession()
{
    m_bSessionEnded = true;
    // exit, not quit: quit would close the window and ask about the edits.
    QCoreApplication::exit(0);
}

int CKadruneApp::OfferRestore()
{
    if (!m_pMainFrame)
        return 0;
    CKadruneView* view = m_pMainFrame->GetActiveView();
    int restored = 0;
    for (const std::string& path : CAutosave::Orphans(CAutosave::DefaultFolder())) {
        if (m_autosave && path == m_autosave->Path())
            continue;
        session::Session left;
        if (session::ReadSession(path, left, nullptr) && !left.files.empty() &&
            view->Prompts().AskYesNo(texts::Tr(texts::kRestoreQuestion)
                                         .arg(qsizetype(left.files.size())),
                                     true)) {
            view->Commands().OpenSession(QFile::decodeName(path.c_str()), true);
            ++restored;
        }
        CAutosave::RemoveOrphan(path);
    }
    m_pMainFrame->UpdateCommandUI();
    return restored;
}

void CKadruneApp::LoadStdProfileSettings()
{
    QSettings settings;
    m_recentFiles.ReadList(settings);
}

void CKadruneApp::SaveStdProfileSettings()
{
    QSettings settings;
    m_recentFiles.WriteList(settings);
}

namespace {
constexpr const char* kGeometryKey = "Window/Geometry";
constexpr const char* kBarsKey = "Window/State";
} // namespace

void CKadruneApp::RestoreWindowPlace()
{
    QSettings settings;
    if (m_pMainFrame->restoreGeometry(settings.value(QLatin1String(kGeometryKey)).toByteArray())) {
        // Saved on another screen or at another scale, it may not fit this one.
        const QRect wanted = m_pMainFrame->normalGeometry();
        const QRect fitted = FitToScreen(wanted, m_pMainFrame->screen(), m_pMainFrame.get());
        if (fitted != wanted &&
            !(m_pMainFrame->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            m_pMainFrame->setGeometry(fitted);
    }
    m_pMainFrame->restoreState(settings.value(QLatin1String(kBarsKey)).toByteArray());
}

void CKadruneApp::SaveWindowPlace()
{
    QSettings settings;
    settings.setValue(QLatin1String(kGeometryKey), m_pMainFrame->saveGeometry());
    settings.setValue(QLatin1String(kBarsKey), m_pMainFrame->saveState());
}

void CKadruneApp::OnAbout()
{
    CAboutDlg dlg(m_pMainFrame.get());
    dlg.exec();
}

void CKadruneApp::OnFileNew()
{
    if (!m_pDoc || !m_pMainFrame)
        return;
    // Only edits that Save would write are worth a question.
    CKadruneView* view = m_pMainFrame->GetActiveView();
    if (view->Commands().HasPendingEdits() &&
        !view->Prompts().AskYesNo(texts::Tr(texts::kDiscardEdits)))
        return;
    m_pDoc->OnNewDocument();
    m_pMainFrame->GetActiveView()->OnInitialUpdate();
    m_pMainFrame->OnUpdateFrameTitle();
    m_pMainFrame->UpdateCommandUI();
}

} // namespace kadrune
