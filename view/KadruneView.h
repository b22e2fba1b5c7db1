// The clip list: one row per WAV file, the owner of every clip, and the
// commands that act on the selected rows.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>
#include <QTimer>
#include <QTreeView>

#include "wave/WaveFile.h"

class QMenu;
class QPrinter;
class QPagedPaintDevice;
class QPainter;
class CVolumeDlg;
class CSkipWaveDlg;
class CClipListModel;

class CKadruneView : public QTreeView {
    Q_OBJECT

public:
    explicit CKadruneView(QWidget* parent = nullptr);
    ~CKadruneView() override;

    // File New: empties the list and sets up the columns again; the clips
    // stay in their slots until the view goes.
    void OnInitialUpdate();
    void AddWave(const QString& path);
    static void FormatTime(QString& text, int32_t seconds);

    // The list-control operations the commands are written against.
    int GetItemCount() const;
    QString GetItemText(int row, int column) const;
    int GetItemData(int row) const; // the row's slot in m_ppWave; -1 for no row
    bool IsItemSelected(int row) const;
    // Selects and focuses the row, or clears both.
    void SetItemState(int row, bool selected);
    // The first row whose vertical extent holds y (viewport coordinates); -1 for none.
    int HitTestRow(int y) const;
    // The column under x (viewport coordinates), found from the column widths
    // and the horizontal scroll; -1 right of the last column.
    int HitTestColumn(int x) const;

    // The current sort: column of the last header click (-1 before any) and direction.
    int SortColumn() const { return m_nSortColumn; }
    bool SortDescending() const { return m_bSortDescending; }

public slots:
    void OnFileOpen();
    void OnFileSave();
    void OnEditCopy();
    void OnWavePlay();
    void OnWaveStop();
    void OnWaveNormalize();
    void OnWaveVolume();
    void OnWaveSkip();
    void OnWaveJoin();
    void OnFilePrint();
    void OnColumnClick(int column);

public:
    bool OnUpdateWavePlay() const;
    bool OnUpdateWaveStop() const;

    // Paints the rows as a table, page after page, onto a device already set
    // up (a printer after its dialog, or a PDF writer).
    void PrintRows(QPagedPaintDevice& device) const;
    // Paints one page of that table, a page of `size` device pixels, from
    // row `first` on; returns the first row that did not fit.
    int PaintPage(QPainter& painter, const QSize& size, int first) const;

    int32_t m_nWaveCount;
    int32_t m_nWaveAlloc;
    kadrune::CWaveFile** m_ppWave;
    kadrune::CWaveFile* m_pPlaying;

signals:
    // Play or Stop may have changed their enabling.
    void commandStateChanged();

protected:
    // The dialogs and message boxes, overridable so tests need not drive
    // native windows. The program uses these versions.
    virtual void ShowMessage(const QString& text);
    virtual QStringList GetOpenFileNames();
    // The full path of the join's output; empty when cancelled.
    virtual QString GetJoinFileName();
    virtual std::unique_ptr<kadrune::IProgress> CreateProgress();
    virtual int ExecVolumeDlg(CVolumeDlg& dlg);
    virtual int ExecSkipWaveDlg(CSkipWaveDlg& dlg);
    virtual QAction* ExecPopupMenu(QMenu& menu, const QPoint& globalPos);
    virtual bool ExecPrintDialog(QPrinter& printer);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnClick(const QPoint& p);
    void OnDblclk(const QPoint& p);
    void OnRButtonDown(const QPoint& p);
    void ClearAllItemStates();
    kadrune::CWaveFile* ClipOfRow(int row) const;
    // Visits the selected rows among those counted at the start, with their
    // clips; the visit may pump messages that remove rows.
    template <typename Visit>
    void ForEachSelectedClip(Visit visit)
    {
        const int n = GetItemCount();
        for (int r = 0; r < n && r < GetItemCount(); ++r) {
            if (!IsItemSelected(r))
                continue;
            if (kadrune::CWaveFile* clip = ClipOfRow(r))
                visit(r, *clip);
        }
    }
    void SetLevelCell(int row, const kadrune::CWaveFile& clip);
    void SetVolumeCells(int row, const kadrune::CWaveFile& clip);
    void SetSkipCells(int row, const kadrune::CWaveFile& clip);
    void WatchPlayer();
    void CheckPlayer();

    CClipListModel* m_pModel;
    int m_nSortColumn = -1;
    bool m_bSortDescending = false;
    QTimer m_playerTimer;
    bool m_bLastStopEnabled = false;
    QPoint m_ptPress;
    bool m_bLeftPressed = false;
};
