// SPDX-License-Identifier: MIT
#include "dialogs/UserPrompts.h"

#include <QApplication>
#include <QPointer>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QPrinter>
#include <QScreen>
#include <QSettings>

#include "dialogs/LoudnessDlg.h"
#include "dialogs/TrimSilenceDlg.h"
#include "dialogs/ConvertDlg.h"
#include "dialogs/SkipWaveDlg.h"
#include "dialogs/VolumeDlg.h"
#include "dialogs/WaitDlg.h"
#include "res/Texts.h"

namespace kadrune {

namespace {

QString Utf8(const char* text)
{
    return QString::fromUtf8(text);
}

// Where each chooser was last left, remembered between runs.
constexpr const char* kOpenFolderKey = "Folders/Open";
constexpr const char* kJoinFolderKey = "Folders/Join";
constexpr const char* kCutFolderKey = "Folders/Cut";
constexpr const char* kSessionFolderKey = "Folders/Session";

QString LastFolder(const char* key, const QString& fallback)
{
    const QString folder = QSettings().value(QLatin1String(key)).toString();
    return !folder.isEmpty() && QDir(folder).exists() ? folder : fallback;
}

void RememberFolder(const char* key, const QString& file)
{
    if (!file.isEmpty())
        QSettings().setValue(QLatin1String(key), QFileInfo(file).absolutePath());
}

// Qt's own choosers open at their smallest, with their columns cut: give
// them room for the columns, as far as the screen allows.
void OpenRoomy(QDialog& dlg, const QSize& wanted)
{
    QSize size = dlg.sizeHint().expandedTo(wanted);
    if (const QScreen* screen = dlg.parentWidget() ? dlg.parentWidget()->screen() : dlg.screen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    dlg.resize(size);
    // The detail view's columns: the name takes what the others leave, and
    // size, type and date are as wide as their texts.
    if (auto* files = qobject_cast<QFileDialog*>(&dlg)) {
        if (auto* tree = files->findChild<QTreeView*>(QStringLiteral("treeView"))) {
            QHeaderView* head = tree->header();
            head->setStretchLastSection(false);
            head->setSectionResizeMode(0, QHeaderView::Stretch);
            for (int c = 1; c < head->count(); ++c)
                head->setSectionResizeMode(c, QHeaderView::ResizeToContents);
        }
    }
}

// Name, size, type and date side by side.
const QSize kFileDialogSize(860, 520);
const QSize kPrintDialogSize(560, 0);

// What a file chooser shows: its kind of file, and for a save the name proposed.
struct Chooser {
    QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen;
    QFileDialog::FileMode mode = QFileDialog::ExistingFile;
    QString filter;
    QString suffix;
    QString proposed;
};

// Runs the chooser in the folder last used for `key`, and remembers the
// folder of what was chosen; empty when cancelled.
QStringList Choose(QWidget* parent, const char* key, const QString& fallback, const Chooser& c)
{
    QFileDialog dlg(parent, QString(), LastFolder(key, fallback));
    dlg.setAcceptMode(c.accept);
    dlg.setFileMode(c.mode);
    if (!c.suffix.isEmpty())
        dlg.setDefaultSuffix(c.suffix);
    dlg.setNameFilters({c.filter, Utf8(texts::kAllFilter)});
    if (!c.proposed.isEmpty())
        dlg.selectFile(c.proposed);
    OpenRoomy(dlg, kFileDialogSize);
    if (dlg.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dlg.selectedFiles();
    if (!files.isEmpty())
        RememberFolder(key, files.first());
    return files;
}

QString ChooseOne(QWidget* parent, const char* key, const QString& fallback, const Chooser& c)
{
    const QStringList files = Choose(parent, key, fallback, c);
    return files.isEmpty() ? QString() : files.first();
}

// The save chooser of join and CUT: wave files first, "Audio" proposed.
QString AskOutputName(QWidget* parent, const char* key, const QString& fallback)
{
    return ChooseOne(parent, key, fallback,
                     {QFileDialog::AcceptSave, QFileDialog::AnyFile, Utf8(texts::kWaveFilter),
                      Utf8(texts::kDefaultSuffix), Utf8(texts::kDefaultOutputName)});
}

} // namespace

void ReturnFocus(QWidget* owner)
{
    if (!owner)
        return;
    QWidget* top = owner->window();
    if (!top->isVisible())
        return;
    // Qt may keep the closed window as its active one though the window
    // manager gave the focus back; then no key reaches the list.
    top->activateWindow();
    QApplication::setActiveWindow(top);
    QWidget* target = owner;
    if (owner == top && top->focusWidget())
        target = top->focusWidget();
    target->setFocus(Qt::ActiveWindowFocusReason);
}

namespace {

// Gives the focus back to the owner when the scope ends.
class CFocusBack {
public:
    explicit CFocusBack(QWidget* owner) : m_owner(owner) {}
    ~CFocusBack() { ReturnFocus(m_owner); }

private:
    QPointer<QWidget> m_owner;
};

} // namespace

void CQtPrompts::ShowMessage(const QString& text)
{
    CFocusBack back(m_pOwner);
    QMessageBox box(QMessageBox::NoIcon, Utf8(texts::kAppTitle), text, QMessageBox::Ok,
                    m_pOwner ? m_pOwner->window() : nullptr);
    box.exec();
}

bool CQtPrompts::AskYesNo(const QString& text, bool yesByDefault)
{
    CFocusBack back(m_pOwner);
    QMessageBox box(QMessageBox::Question, Utf8(texts::kAppTitle), text,
                    QMessageBox::Yes | QMessageBox::No, m_pOwner ? m_pOwner->window() : nullptr);
    box.setDefaultButton(yesByDefault ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QStringList CQtPrompts::GetOpenFileNames()
{
    CFocusBack back(m_pOwner);
    return Choose(m_pOwner, kOpenFolderKey, QString(),
                  {QFileDialog::AcceptOpen, QFileDialog::ExistingFiles, Utf8(texts::kWaveFilter),
                   Utf8(texts::kDefaultSuffix), QString()});
}

QString CQtPrompts::GetJoinFileName()
{
    CFocusBack back(m_pOwner);
    return AskOutputName(m_pOwner, kJoinFolderKey, QString());
}

QString CQtPrompts::GetExportFileName(QWidget* parent)
{
    return AskOutputName(parent, kCutFolderKey, QDir::currentPath());
}

QString CQtPrompts::GetSessionOpenName()
{
    CFocusBack back(m_pOwner);
    return ChooseOne(m_pOwner, kSessionFolderKey, QString(),
                     {QFileDialog::AcceptOpen, QFileDialog::ExistingFile,
                      texts::Tr(texts::kSessionFilter), QString(), QString()});
}

QString CQtPrompts::GetSessionSaveName()
{
    CFocusBack back(m_pOwner);
    return ChooseOne(m_pOwner, kSessionFolderKey, QString(),
                     {QFileDialog::AcceptSave, QFileDialog::AnyFile, texts::Tr(texts::kSessionFilter),
                      Utf8(texts::kSessionSuffix), Utf8(texts::kDefaultSessionName)});
}

IUserPrompts::CloseAnswer CQtPrompts::AskBeforeClose(const QString& text)
{
    CFocusBack back(m_pOwner);
    // The program's own box: its caption, no icon, and the answer in words.
    QMessageBox box(QMessageBox::NoIcon, Utf8(texts::kAppTitle), text, QMessageBox::NoButton,
                    m_pOwner ? m_pOwner->window() : nullptr);
    QPushButton* save = box.addButton(texts::Tr(texts::kCloseSaveSession), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(texts::Tr(texts::kCloseDiscard), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(texts::Tr(texts::kCancel), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return CloseAnswer::SaveSession;
    if (box.clickedButton() == discard)
        return CloseAnswer::Discard;
    return CloseAnswer::Cancel;
}

std::unique_ptr<IProgress> CQtPrompts::CreateProgress(QWidget* parent)
{
    return std::make_unique<CWaitDlg>(parent);
}

int CQtPrompts::ExecVolumeDlg(CVolumeDlg& dlg)
{
    CFocusBack back(m_pOwner);
    return dlg.exec();
}

int CQtPrompts::ExecLoudnessDlg(CLoudnessDlg& dlg)
{
    CFocusBack back(m_pOwner);
    return dlg.exec();
}

int CQtPrompts::ExecTrimSilenceDlg(CTrimSilenceDlg& dlg)
{
    CFocusBack back(m_pOwner);
    return dlg.exec();
}

int CQtPrompts::ExecConvertDlg(CConvertDlg& dlg)
{
    CFocusBack back(m_pOwner);
    return dlg.exec();
}

int CQtPrompts::ExecSkipWaveDlg(CSkipWaveDlg& dlg)
{
    CFocusBack back(m_pOwner);
    return dlg.exec();
}

QAction* CQtPrompts::ExecPopupMenu(QMenu& menu, const QPoint& globalPos)
{
    CFocusBack back(m_pOwner);
    return menu.exec(globalPos);
}

bool CQtPrompts::ExecPrintDialog(QPrinter& printer)
{
    QPrintDialog dlg(&printer, m_pOwner);
    OpenRoomy(dlg, kPrintDialogSize);
    return dlg.exec() == QDialog::Accepted;
}

} // namespace kadrune
