// SPDX-License-Identifier: MIT
#include "view/ClipCommands.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QItemSelectionModel>

#include "dialogs/JobBridge.h"
#include "dialogs/UserPrompts.h"
#include "platform/Progress.h"
#include "platform/WaveOut.h"
#include "res/Texts.h"
#include "view/ClipListModel.h"
#include "view/CommandHelpers.h"
#include "wave/RowTexts.h"

namespace kadrune {

using namespace commands;

namespace {

#ifdef Q_OS_WIN
constexpr const char* kLineEnd = "\r\n";
#else
constexpr const char* kLineEnd = "\n";
#endif

} // namespace

// Each file's bytes, the weight of its share of a batch's bar.
std::vector<uint64_t> FileSizes(const std::vector<std::string>& paths)
{
    std::vector<uint64_t> sizes;
    sizes.reserve(paths.size());
    for (const std::string& path : paths) {
        struct stat st;
        sizes.push_back(stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0);
    }
    return sizes;
}

CClipCommands::CClipCommands(CClipListModel& model, QItemSelectionModel& selection,
                             IUserPrompts& prompts, QWidget* owner)
    : m_model(model), m_selection(selection), m_pPrompts(&prompts), m_pJobs(&RealJobs()),
      m_pOwner(owner)
{
}

CClipCommands::~CClipCommands()
{
    StopPlaying();
}

bool CClipCommands::IsItemSelected(int row) const
{
    if (row < 0 || row >= m_model.Count())
        return false;
    return m_selection.isSelected(m_model.index(row, 0));
}

std::vector<int> CClipCommands::SelectedRows() const
{
    const int n = m_model.Count();
    std::vector<bool> marked(size_t(n), false);
    for (const QItemSelectionRange& range : m_selection.selection()) {
        if (range.model() != &m_model || range.parent().isValid())
            continue;
        for (int r = std::max(0, range.top()); r <= std::min(range.bottom(), n - 1); ++r)
            marked[size_t(r)] = true;
    }
    std::vector<int> rows;
    for (int r = 0; r < n; ++r)
        if (marked[size_t(r)])
            rows.push_back(r);
    return rows;
}

void CClipCommands::SelectRows(std::vector<int> rows)
{
    std::sort(rows.begin(), rows.end());
    QItemSelection selection;
    const int last = m_model.columnCount() - 1;
    for (size_t i = 0; i < rows.size();) {
        size_t end = i + 1;
        while (end < rows.size() && rows[end] <= rows[end - 1] + 1)
            ++end;
        selection.append(QItemSelectionRange(m_model.index(rows[i], 0),
                                             m_model.index(rows[end - 1], std::max(0, last))));
        i = end;
    }
    m_selection.select(selection, QItemSelectionModel::ClearAndSelect);
}

CClipCommands::SelectedClips CClipCommands::SelectedClipsNow() const
{
    SelectedClips chosen;
    for (int r : SelectedRows()) {
        if (CWaveFile* clip = m_model.ClipOfRow(r)) {
            chosen.rowSlots.push_back(m_model.Slot(r));
            chosen.clips.push_back(clip);
        }
    }
    return chosen;
}

// --- Adding files ---------------------------------------------------------

// The files listed when a command began adding, by name and by device and
// inode (./, a link, a hard link): one stat per file, however long the list.
struct CClipCommands::Listed {
    std::map<std::pair<dev_t, ino_t>, int> ids; // slot by identity
    std::unordered_map<std::string, int> names; // slot by name

    static std::optional<std::pair<dev_t, ino_t>> IdOf(const std::string& path)
    {
        struct stat st;
        if (stat(path.c_str(), &st) != 0)
            return std::nullopt;
        return std::pair{st.st_dev, st.st_ino};
    }
    void Add(const std::string& path, int slot)
    {
        names.emplace(path, slot);
        if (const auto id = IdOf(path))
            ids.emplace(*id, slot);
    }
    std::optional<int> Find(const std::string& path) const
    {
        if (const auto it = names.find(path); it != names.end())
            return it->second;
        if (const auto id = IdOf(path))
            if (const auto it = ids.find(*id); it != ids.end())
                return it->second;
        return std::nullopt;
    }
};

CClipCommands::Listed CClipCommands::ListedNow() const
{
    Listed listed;
    for (int r = 0; r < m_model.Count(); ++r)
        if (const CWaveFile* clip = m_model.ClipOfRow(r))
            listed.Add(clip->Path(), m_model.Slot(r));
    return listed;
}

void CClipCommands::AddWave(const QString& path)
{
    CStepScope step(*this, {});
    Listed listed = ListedNow();
    AddWave(path, listed);
}

bool CClipCommands::AddWave(const QString& path, Listed& listed)
{
    // A file already listed, by any name, is selected rather than listed twice.
    const std::string wanted = QFile::encodeName(path).toStdString();
    if (const std::optional<int> slot = listed.Find(wanted)) {
        if (const int r = m_model.FindSlot(*slot); r >= 0) {
            m_selection.select(m_model.index(r, 0),
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            return false;
        }
    }
    if (!m_model.ReserveSlot()) {
        Report(QString::fromUtf8(MessageText(texts::kAllocError)));
        return false;
    }
    auto clip = std::make_unique<CWaveFile>();
    if (!clip->SetFile(wanted) || !IsUsableFormat(clip->Format())) {
        Result why = clip->LastOpen();
        // A file that could not be opened at all (missing, unreadable) says
        // so with the system's reason; anything else is no usable WAV file.
        const bool unopened = why.status == Status::OpenFailed && why.error != 0;
        if (!unopened)
            why.status = Status::NotWave;
        // The clip is gone before the message box lets anything else in.
        clip.reset();
        if (unopened)
            Report(texts::Tr(texts::kCannotOpenFile) + QLatin1Char('\n') +
                   QString::fromStdString(AboutFile(why, path).Reason()));
        else
            Report(FailureText(JobKind::Open, AboutFile(why, path)));
        return false;
    }
    clip->SetSmoothFades(m_bSmoothFades);
    const int slot = m_model.Append(std::move(clip));
    listed.Add(wanted, slot);
    if (m_stepDepth > 0)
        m_stepAdded.push_back(slot);
    emit commandStateChanged();
    return true;
}

std::vector<int> CClipCommands::ListEach(const QStringList& paths)
{
    std::vector<int> out;
    out.reserve(size_t(paths.size()));
    Listed listed = ListedNow();
    for (const QString& path : paths) {
        const int before = m_model.SlotCount();
        out.push_back(AddWave(path, listed) && m_model.SlotCount() > before ? m_model.SlotCount() - 1
                                                                          : -1);
    }
    return out;
}

void CClipCommands::SetSmoothFades(bool on)
{
    m_bSmoothFades = on;
    for (int slot = 0; slot < m_model.SlotCount(); ++slot)
        if (CWaveFile* clip = m_model.ClipAt(slot))
            clip->SetSmoothFades(on);
}

void CClipCommands::OnFileOpen()
{
    AddWaves(Prompts().GetOpenFileNames());
}

QStringList CClipCommands::AddWaves(const QStringList& paths, IProgress* progress)
{
    QStringList failures;
    QStringList added;
    CStepScope step(*this, {});
    QStringList* outer = m_pCollect;
    m_pCollect = &failures;
    Listed listed = ListedNow();
    std::optional<CProgressScope> scope;
    if (progress) {
        scope.emplace(*progress);
        scope->Begin(texts::Tr(texts::kAddingFiles).toStdString(), uint64_t(paths.size()));
    }
    uint64_t done = 0;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isDir()) {
            if (AddWave(path, listed))
                added.append(path);
        } else {
            QDir folder(path);
            const QStringList names =
                folder.entryList({QStringLiteral("*.wav")}, QDir::Files | QDir::Readable,
                                 QDir::Name | QDir::IgnoreCase);
            for (const QString& name : names)
                if (AddWave(folder.filePath(name), listed))
                    added.append(folder.filePath(name));
        }
        // Cancel keeps what is listed and adds no more.
        if (scope && !scope->Step(++done))
            break;
    }
    scope.reset();
    m_pCollect = outer;
    ShowCollected(failures);
    return added;
}

void CClipCommands::Report(const QString& text)
{
    if (text.isEmpty())
        return;
    if (m_pCollect)
        m_pCollect->append(text);
    else
        Prompts().ShowMessage(text);
}

void CClipCommands::ShowCollected(const QStringList& texts)
{
    if (texts.isEmpty())
        return;
    // Failures with the same first line share it; the files follow, one a line.
    QStringList heads;
    std::vector<QStringList> files;
    for (const QString& text : texts) {
        const qsizetype cut = text.indexOf(QLatin1Char('\n'));
        const QString head = cut < 0 ? text : text.left(cut);
        qsizetype at = heads.indexOf(head);
        if (at < 0) {
            heads.append(head);
            files.emplace_back();
            at = heads.size() - 1;
        }
        if (cut >= 0)
            files[size_t(at)].append(text.mid(cut + 1));
    }
    QStringList blocks;
    for (qsizetype i = 0; i < heads.size(); ++i)
        blocks.append(heads[i] +
                      (files[size_t(i)].isEmpty() ? QString()
                                                  : QLatin1Char('\n') + files[size_t(i)].join(QLatin1Char('\n'))));
    Prompts().ShowMessage(blocks.join(QStringLiteral("\n\n")));
}

bool CClipCommands::HasPendingEdits() const
{
    for (int r = 0; r < m_model.Count(); ++r) {
        const CWaveFile* clip = m_model.ClipOfRow(r);
        if (clip && clip->HasEdits())
            return true;
    }
    return false;
}

bool CClipCommands::HasRows() const
{
    return m_model.Count() > 0;
}

void CClipCommands::OnEditDelete()
{
    const std::vector<int> gone = SelectedClipsNow().rowSlots;
    if (gone.empty())
        return;
    for (int slot : gone)
        if (m_model.ClipAt(slot) == m_pPlaying)
            StopPlaying();
    // The clips stay in their slots, so that Undo can put the rows back.
    {
        CStepScope step(*this, {});
        m_step.removed = m_model.PlacesOf(gone);
        m_model.RemoveRowsOf(gone);
    }
    emit commandStateChanged();
}

// --- Copy -----------------------------------------------------------------

void CClipCommands::OnEditCopy()
{
    QString text;
    for (int r : SelectedRows()) {
        text += m_model.Text(r, kColFileName);
        text += QLatin1String(kLineEnd);
    }
    if (text.isEmpty())
        return;
    QApplication::clipboard()->setText(text);
}

// --- Play and Stop --------------------------------------------------------

void CClipCommands::OnWavePlay()
{
    if (const std::vector<int> rows = SelectedRows(); !rows.empty())
        PlayRow(rows.front());
}

void CClipCommands::PlayRow(int row)
{
    if (row < 0 || row >= m_model.Count())
        return;
    StopPlaying();
    m_pPlaying = m_model.ClipOfRow(row);
    if (m_pPlaying) {
        // A clip that plays out by itself changes Stop's enabling.
        m_pPlaying->m_onPlayedOut = [this] { emit commandStateChanged(); };
        if (!m_pPlaying->Play()) {
            CWaveFile* failed = m_pPlaying;
            StopPlaying();
            // The file's own refusal when it could not be read, else the device's.
            Result why = failed->LastOpen();
            if (why.Ok() || why.Reason().empty())
                why = Result::Fail(Status::DeviceFailed, GetWaveOutDriver().LastError());
            emit commandStateChanged();
            Prompts().ShowMessage(
                texts::Tr(texts::kPlayFailed) + QLatin1Char('\n') +
                QString::fromStdString(AboutFile(why,
                                                 PathOf(*failed))
                                           .Reason()));
            return;
        }
    }
    emit commandStateChanged();
}

void CClipCommands::StopPlaying()
{
    if (m_pPlaying) {
        m_pPlaying->m_onPlayedOut = nullptr;
        m_pPlaying->Stop();
    }
    m_pPlaying = nullptr;
}

void CClipCommands::OnWaveStop()
{
    StopPlaying();
    emit commandStateChanged();
}

bool CClipCommands::OnUpdateWavePlay() const
{
    // A clip that has played out leaves Play free again.
    return !OnUpdateWaveStop() && m_model.Count() > 0;
}

bool CClipCommands::OnUpdateWaveStop() const
{
    return m_pPlaying && m_pPlaying->IsPlaying();
}

// --- Normalize, Volume, Skip ----------------------------------------------

void CClipCommands::OnWaveNormalize()
{
    const SelectedClips chosen = SelectedClipsNow();
    if (!chosen.clips.empty()) {
        CStepScope step(*this, chosen.rowSlots);
        std::unique_ptr<IProgress> window = Prompts().CreateProgress(m_pOwner);
        CBatchProgress batch(*window, chosen.clips.size(), ClipFileSizes(chosen.clips));
        for (size_t i = 0; i < chosen.clips.size(); ++i) {
            CWaveFile* clip = chosen.clips[i];
            batch.BeginFile(i);
            clip->Normalize(batch);
            if (batch.Stopped())
                break; // the clip stopped in keeps its level, the rest are not scanned
        }
    }
    // Rows are looked up again: the scan's pump may have let rows in.
    for (int slot : chosen.rowSlots)
        m_model.LevelChanged(m_model.FindSlot(slot));
    emit commandStateChanged();
}

} // namespace kadrune
