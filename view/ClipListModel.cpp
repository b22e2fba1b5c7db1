// SPDX-License-Identifier: MIT
#include "view/ClipListModel.h"

#include <algorithm>
#include <new>
#include <string>

#include <QColor>
#include <QFile>

#include "res/Texts.h"
#include "wave/FormatTime.h"
#include "wave/RowTexts.h"
#include "wave/SampleFormat.h"

namespace kadrune {

// Holds the clips and presents them to Qt as a flat table. Clips live in m_clips under slot
// numbers that do not change, while m_rows lists which slots are shown and in what order, and
// m_onList marks the slots that have a row. Removing a row leaves its clip in the slot, so
// PlacesOf, RemoveRowsOf and later PutBack can take rows off and restore them; DeleteClip and
// DeleteClips free the clip as well. ReserveSlot has to succeed before Append. Row changes are
// wrapped in Qt's begin and end calls, and edits to a clip are announced through the Changed
// methods.
CClipListModel::CClipListModel(QObject* parent) : QAbstractTableModel(parent)
{
    m_clips.resize(kGrowBy);
    m_onList.resize(kGrowBy);
}

CClipListModel::~CClipListModel() = default;

int CClipListModel::rowCount(const QModelIndex& parent) const
{
    // A table has no children, so a valid parent must yield 0, or views would take the cells for
    // tree nodes.
    return parent.isValid() ? 0 : Count();
}

int CClipListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_titles.size());
}

QString CClipListModel::Text(int row, int column) const
{
    if (row < 0 || row >= Count() || column < 0 || column >= kColumns)
        return QString();
    const CWaveFile* clip = ClipOfRow(row);
    if (!clip)
        return QString();
    switch (column) {
    case kColFileName:
        return QFile::decodeName(QByteArray::fromStdString(FileNameOf(clip->Path())));
    case kColFeedIn:
    case kColFeedOut:
        // plainFades belongs to the row and is set by VolumeChanged. With it a fade of 3 reads "3"
        // and a fade of 0 is blank; without it the case leaves the switch and ColumnText words the
        // cell.
        if (m_rows[size_t(row)].plainFades) {
            // A fade set in Volume Control shows plain seconds, and none an empty cell.
            const int32_t fade = column == kColFeedIn ? clip->FeedIn() : clip->FeedOut();
            return fade > 0 ? QString::number(fade) : QString();
        }
        break;
    default:
        if (IsLoudnessColumn(column))
            return LoudnessCellText(*clip, column);
        break;
    }
    return QString::fromStdString(ColumnText(*clip, column));
}

QVariant CClipListModel::data(const QModelIndex& index, int role) const
{
    // Until Reset has set titles, columnCount is 0 and every index is turned away here.
    if (!index.isValid() || index.row() >= Count() || index.column() >= columnCount())
        return QVariant();
    if (role == Qt::DisplayRole)
        return Text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    if (role == Qt::ToolTipRole)
        return ToolTip(index.row(), index.column());
    // A screen reader reads the cell, then the exact value its tip shows.
    if (role == Qt::AccessibleTextRole)
        return Text(index.row(), index.column());
    if (role == Qt::AccessibleDescriptionRole)
        return ToolTip(index.row(), index.column());
    if (role == Qt::ForegroundRole && index.column() == kColClip)
        return QColor(Qt::red);
    return QVariant();
}

QString CClipListModel::ToolTip(int row, int column) const
{
    // The cells round to whole seconds; the tip has the exact value.
    const CWaveFile* clip = ClipOfRow(row);
    if (!clip)
        return QString();
    // Seconds from the frame size, not the header's byte rate.
    const uint64_t perSecond = BytesPerSecond(clip->Format());
    // The byte rate is computed in 64 bits and capped at the largest 32-bit value, since a plain
    // cast would wrap a huge rate round to a small one.
    const uint32_t rate = perSecond > UINT32_MAX ? UINT32_MAX : uint32_t(perSecond);
    if (IsLoudnessColumn(column))
        return LoudnessCellTip(*clip, column, clip->Note());
    std::string tip;
    switch (column) {
    case kColTime:
        tip = FormatExactTime(clip->DataOnDisk(), rate);
        // When the file holds fewer data bytes than its header claims, the time covers the bytes
        // present and a second line gives both figures.
        if (clip->DataOnDisk() < clip->DataSize())
            tip += "\n" + texts::Tr(texts::kTruncatedData)
                               .arg(clip->DataOnDisk())
                               .arg(clip->DataSize())
                               .toStdString();
        break;
    case kColLevel:
        tip = std::to_string(clip->Level()) + " (" + FormatLevelDb(clip->Level()) + ")";
        break;
    case kColFeedIn:
        tip = std::to_string(clip->FeedIn()) + " s";
        break;
    case kColFeedOut:
        tip = std::to_string(clip->FeedOut()) + " s";
        break;
    case kColSkipIn:
        tip = FormatExactTime(clip->SkipIn(), rate);
        break;
    case kColSkipOut:
        tip = FormatExactTime(clip->SkipOut(), rate);
        break;
    case kColChannel:
    case kColFreq:
    case kColBits:
        // A pending conversion replaces the tip of these three cells with the conversion text;
        // otherwise the tip repeats the cell.
        if (clip->Target().Any())
            return texts::Tr(texts::kConvertTip).arg(QString::fromStdString(ConversionText(*clip)));
        return Text(row, column);
    default:
        return Text(row, column);
    }
    return QString::fromStdString(tip);
}

QVariant CClipListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_titles.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_titles[section];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return QVariant();
}

Qt::ItemFlags CClipListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// Empties the rows, then replaces the columns. The clips stay in their slots and the slot count is
// not reset, so slot numbers held elsewhere keep their meaning.
void CClipListModel::Reset(const QStringList& titles)
{
    // The checks for empty matter: removing or inserting nothing would announce a range from 0 to
    // -1, which Qt does not accept.
    if (!m_rows.empty()) {
        beginRemoveRows(QModelIndex(), 0, Count() - 1);
        for (const Row& row : m_rows)
            m_onList[size_t(row.slot)] = false;
        m_rows.clear();
        RowsMoved();
        endRemoveRows();
    }
    if (!m_titles.empty()) {
        beginRemoveColumns(QModelIndex(), 0, int(m_titles.size()) - 1);
        m_titles.clear();
        endRemoveColumns();
    }
    if (!titles.empty()) {
        beginInsertColumns(QModelIndex(), 0, int(titles.size()) - 1);
        m_titles = titles;
        endInsertColumns();
    }
}

// Grows both slot arrays by kGrowBy when the last slot is taken. Running out of memory comes back
// as false, so the caller can report it instead of being ended by an exception.
bool CClipListModel::ReserveSlot()
{
    if (m_nSlots < SlotCapacity())
        return true;
    try {
        m_clips.resize(m_clips.size() + kGrowBy);
        m_onList.resize(m_clips.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Needs a successful ReserveSlot just before, because the slot is indexed without a check. The new
// row goes to the bottom, and the returned slot stays the clip's number even when rows are sorted
// or removed.
int CClipListModel::Append(std::unique_ptr<CWaveFile> clip)
{
    const int slot = m_nSlots++;
    m_clips[size_t(slot)] = std::move(clip);
    const int row = Count();
    beginInsertRows(QModelIndex(), row, row);
    m_rows.push_back(Row{slot, false});
    m_onList[size_t(slot)] = true;
    // A valid row lookup is extended rather than thrown away, since a new bottom row moves no
    // other row. Adding many files therefore does not rebuild it for each one.
    if (m_rowOfSlotValid) {
        if (m_rowOfSlot.size() <= size_t(slot))
            m_rowOfSlot.resize(m_clips.size(), -1);
        m_rowOfSlot[size_t(slot)] = row;
    }
    endInsertRows();
    return slot;
}

void CClipListModel::DeleteClip(int slot)
{
    if (slot < 0 || slot >= SlotCapacity())
        return;
    // Looked up while m_onList is still true, because FindSlot answers -1 for a slot that is off
    // the list.
    const int row = FindSlot(slot);
    if (row >= 0) {
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.erase(m_rows.begin() + row);
        RowsMoved();
        endRemoveRows();
    }
    m_onList[size_t(slot)] = false;
    // Freed after the row has gone, so a view that redraws during the removal does not ask for a
    // row whose clip is missing.
    m_clips[size_t(slot)].reset();
}

// Also frees marked clips that had no row, such as those taken off earlier by RemoveRowsOf.
void CClipListModel::DeleteClips(const std::vector<int>& which)
{
    const std::vector<bool> gone = RemoveRowsOf(which);
    for (size_t slot = 0; slot < gone.size(); ++slot)
        if (gone[slot])
            m_clips[slot].reset();
}

// Returns a bitmap by slot of the requested slots, whether or not they had a row; DeleteClips uses
// it to free the clips. With rows 0 to 5 and rows 1, 2 and 4 marked, row 4 goes first and then 1
// to 2 together. Slots outside the capacity are ignored.
std::vector<bool> CClipListModel::RemoveRowsOf(const std::vector<int>& which)
{
    std::vector<bool> gone(size_t(SlotCapacity()), false);
    for (int slot : which)
        if (slot >= 0 && slot < SlotCapacity())
            gone[size_t(slot)] = true;
    // Each run of neighbouring rows goes in one removal, from the bottom up
    // so the rows above keep their numbers.
    for (int end = Count(); end > 0;) {
        if (!gone[size_t(Slot(end - 1))]) {
            --end;
            continue;
        }
        int first = end - 1;
        while (first > 0 && gone[size_t(Slot(first - 1))])
            --first;
        beginRemoveRows(QModelIndex(), first, end - 1);
        // Done before the erase, while Slot(r) still gives the slots of the rows that are leaving.
        for (int r = first; r < end; ++r)
            m_onList[size_t(Slot(r))] = false;
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + end);
        RowsMoved();
        endRemoveRows();
        end = first;
    }
    return gone;
}

// Answers for clips off the list too, which undo relies on; ListedClip is the variant that insists
// on a row. Both give null for an empty slot or one out of range.
CWaveFile* CClipListModel::ClipAt(int slot) const
{
    return slot >= 0 && slot < SlotCapacity() ? m_clips[size_t(slot)].get() : nullptr;
}

CWaveFile* CClipListModel::ListedClip(int slot) const
{
    return slot >= 0 && slot < SlotCapacity() && m_onList[size_t(slot)] ? m_clips[size_t(slot)].get()
                                                                         : nullptr;
}

// Walks the rows, so the places come out from top to bottom whatever the order of the request.
// PutBack depends on that order.
std::vector<CClipListModel::RowPlace> CClipListModel::PlacesOf(const std::vector<int>& which) const
{
    std::vector<bool> wanted(size_t(SlotCapacity()), false);
    for (int slot : which)
        if (slot >= 0 && slot < SlotCapacity())
            wanted[size_t(slot)] = true;
    std::vector<RowPlace> places;
    for (int r = 0; r < Count(); ++r)
        if (wanted[size_t(Slot(r))])
            places.push_back({Slot(r), r, m_rows[size_t(r)].plainFades});
    return places;
}

// Expects the places in ascending row order, as PlacesOf gives them, so that each insertion finds
// the rows above it already restored. If rows 1, 2 and 4 were taken from six, 1 and 2 go in
// together at 1, and then 4 is again the right position.
void CClipListModel::PutBack(const std::vector<RowPlace>& places)
{
    // Places that follow each other on the list come back in one insertion.
    std::vector<RowPlace> coming;
    coming.reserve(places.size());
    for (const RowPlace& place : places)
        if (place.slot >= 0 && place.slot < SlotCapacity() && m_clips[size_t(place.slot)] &&
            !m_onList[size_t(place.slot)])
            coming.push_back(place);
    for (size_t i = 0; i < coming.size();) {
        // The list may have become shorter since the places were noted; a row past the end is then
        // inserted at the bottom.
        const int row = std::clamp(coming[i].row, 0, Count());
        size_t end = i + 1;
        while (end < coming.size() && coming[end].row == coming[end - 1].row + 1)
            ++end;
        beginInsertRows(QModelIndex(), row, row + int(end - i) - 1);
        std::vector<Row> rows;
        rows.reserve(end - i);
        for (size_t k = i; k < end; ++k) {
            rows.push_back(Row{coming[k].slot, coming[k].plainFades});
            m_onList[size_t(coming[k].slot)] = true;
        }
        m_rows.insert(m_rows.begin() + row, rows.begin(), rows.end());
        RowsMoved();
        endInsertRows();
        i = end;
    }
}

CWaveFile* CClipListModel::ClipOfRow(int row) const
{
    return row >= 0 && row < Count() ? ClipAt(Slot(row)) : nullptr;
}

// The lookup from slot to row is built on demand in one walk over the rows and then reused, so a
// loop over many slots does not search the list for each.
int CClipListModel::FindSlot(int slot) const
{
    if (slot < 0 || slot >= SlotCapacity() || !m_onList[size_t(slot)])
        return -1;
    if (!m_rowOfSlotValid || m_rowOfSlot.size() < m_clips.size()) {
        m_rowOfSlot.assign(m_clips.size(), -1);
        for (int r = 0; r < Count(); ++r)
            m_rowOfSlot[size_t(m_rows[size_t(r)].slot)] = r;
        m_rowOfSlotValid = true;
    }
    return m_rowOfSlot[size_t(slot)];
}

void CClipListModel::CellsChanged(int row, int first, int last)
{
    // Callers may pass FindSlot's result directly: -1 for a row that has left the list is dropped
    // here.
    if (row < 0 || row >= Count())
        return;
    emit dataChanged(index(row, first), index(row, last), {Qt::DisplayRole});
}

// The loudness cells show the figures at the pending level, and a trim
// drops the scan behind them.
void CClipListModel::LevelChanged(int row)
{
    CellsChanged(row, kColLevel, kColLevel);
    LoudnessChanged(row);
}

void CClipListModel::VolumeChanged(int row)
{
    // Guarded separately, because this write to the row comes before the check in CellsChanged.
    if (row >= 0 && row < Count())
        m_rows[size_t(row)].plainFades = true;
    CellsChanged(row, kColLevel, kColFeedOut);
    LoudnessChanged(row);
}

void CClipListModel::TrimsChanged(int row)
{
    CellsChanged(row, kColSkipIn, kColSkipOut);
    LoudnessChanged(row);
}

void CClipListModel::ClipChanged(int row)
{
    // Covers everything from the level to the last column; cells before kColLevel are not
    // announced.
    CellsChanged(row, kColLevel, kListColumnCount - 1);
}

void CClipListModel::LoudnessChanged(int row)
{
    CellsChanged(row, kColLoudness, kListColumnCount - 1);
}

void CClipListModel::NoteChanged(int row)
{
    if (row < 0 || row >= Count())
        return;
    CellsChanged(row, kColLevel, kColLevel);
    LoudnessChanged(row);
}

// order[i] is the old row that moves to position i, and it must name each row exactly once: a
// missing one would drop its clip from the list. For {2, 0, 1} old row 2 comes to the top, and
// newRow holds the inverse {1, 2, 0}.
void CClipListModel::Reorder(const std::vector<int>& order)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRow(m_rows.size());
    std::vector<Row> rows;
    rows.reserve(m_rows.size());
    for (size_t i = 0; i < order.size(); ++i) {
        rows.push_back(m_rows[size_t(order[i])]);
        newRow[size_t(order[i])] = int(i);
    }
    m_rows = std::move(rows);
    RowsMoved();
    // Persistent indexes, such as those behind the selection, still carry old row numbers here.
    // Each is moved to its clip's new row; without this the selection would stay at the old
    // positions and cover other clips.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& idx : from)
        to.append(index(newRow[size_t(idx.row())], idx.column()));
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace kadrune
