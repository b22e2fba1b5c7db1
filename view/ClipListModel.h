// SPDX-License-Identifier: MIT
// The clip list's data: the owner of every clip, and its rows. Each row
// points at a clip's slot; a cell's text is worked out from that clip when
// it is shown, so nothing has to be kept in step with the clips.
#pragma once

#include <memory>
#include <vector>

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include "view/LoudnessColumns.h"
#include "wave/WaveFile.h"

namespace kadrune {

class CClipListModel : public QAbstractTableModel {
public:
    // The eleven of every row, then the loudness ones.
    static constexpr int kColumns = kListColumnCount;
    // Slots come in steps of this many.
    static constexpr int kGrowBy = 16;

    explicit CClipListModel(QObject* parent = nullptr);
    ~CClipListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Removes every row, then every column, then inserts the given columns.
    // The clips stay in their slots.
    void Reset(const QStringList& titles);

    // Makes room for one more slot; false when memory ran out.
    bool ReserveSlot();
    // Puts the clip into the next slot (after ReserveSlot) and appends its row.
    int Append(std::unique_ptr<CWaveFile> clip);
    // Deletes the slot's clip; its row goes too. The slot is not handed out again.
    void DeleteClip(int slot);
    // Deletes the slots' clips; their rows go in one removal per run of
    // neighbouring rows.
    void DeleteClips(const std::vector<int>& which);
    // Takes the slots' rows off the list, in the same runs; the clips stay
    // until DeleteClips. Returns the slots marked, by slot.
    std::vector<bool> RemoveRowsOf(const std::vector<int>& which);
    // Where a slot's row stood and how it showed its fades, to put it back.
    struct RowPlace {
        int slot = -1;
        int row = -1;
        bool plainFades = false;
    };
    // The rows of the slots, top to bottom, as they stand now.
    std::vector<RowPlace> PlacesOf(const std::vector<int>& which) const;
    // Puts rows taken off back at their places (clamped to the list's end),
    // in the order given, which must be top to bottom. A slot without a
    // clip, or already on the list, is skipped.
    void PutBack(const std::vector<RowPlace>& places);

    // Slots handed out so far, and slots there is room for.
    int SlotCount() const { return m_nSlots; }
    int SlotCapacity() const { return int(m_clips.size()); }
    CWaveFile* ClipAt(int slot) const;
    // The slot's clip while its row is on the list; null when the row was
    // taken off (its clip may stay for an undo).
    CWaveFile* ListedClip(int slot) const;

    int Count() const { return int(m_rows.size()); }
    int Slot(int row) const { return m_rows[size_t(row)].slot; }
    CWaveFile* ClipOfRow(int row) const;
    // The row whose slot is `slot`; -1 when there is none.
    int FindSlot(int slot) const;
    QString Text(int row, int column) const;
    // The exact value behind the cell's text.
    QString ToolTip(int row, int column) const;

    // The row's clip changed: its level, its fades, its trims.
    void LevelChanged(int row);
    // Fades set in Volume Control show plain seconds from then on.
    void VolumeChanged(int row);
    void TrimsChanged(int row);
    // Anything of the row's clip may have changed (an undo).
    void ClipChanged(int row);
    // A scan filled the clip's loudness cache.
    void LoudnessChanged(int row);
    // Loudness Normalize set the row's level; its tool tips say how.
    void NoteChanged(int row);

    // order[i] is the row that becomes row i. Selection and focus go with the rows.
    void Reorder(const std::vector<int>& order);

private:
    struct Row {
        int slot;
        bool plainFades; // Volume Control has run on this row
    };
    void CellsChanged(int row, int first, int last);
    // The rows changed places: the slots' rows are found again when asked.
    void RowsMoved() { m_rowOfSlotValid = false; }


    std::vector<std::unique_ptr<CWaveFile>> m_clips;
    // Per slot: its row is on the list.
    std::vector<bool> m_onList;
    int m_nSlots = 0;
    std::vector<Row> m_rows;
    // Per slot: its row, worked out again after rows moved.
    mutable std::vector<int> m_rowOfSlot;
    mutable bool m_rowOfSlotValid = true;
    QStringList m_titles;
};

} // namespace kadrune
