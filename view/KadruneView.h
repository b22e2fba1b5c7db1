// SPDX-License-Identifier: MIT
// The clip list window: shows the model's rows, sorts them on a header
// click and routes the mouse, the popup menu and drops to the commands.
#pragma once

#include <cstdint>
#include <memory>

#include <QPoint>
#include <QString>
#include <QTreeView>

class QPagedPaintDevice;
class QPainter;

namespace kadrune {

class CClipCommands;
class CCommandActions;
class CClipListModel;
class IJobBridge;
class IUserPrompts;

class CKadruneView : public QTreeView {
    Q_OBJECT

public:
    explicit CKadruneView(QWidget* parent = nullptr);
    ~CKadruneView() override;

    CClipListModel& Model() const { return *m_pModel; }
    CClipCommands& Commands() const { return *m_pCommands; }
    // One action per command of the table, shared by the window's menus,
    // tool bar and keys and by the list's popup.
    CCommandActions& Actions() const { return *m_pActions; }
    // What the commands ask of the user goes here from now on; the view's
    // own Qt windows when given null. Not owned.
    void SetPrompts(IUserPrompts* prompts);
    IUserPrompts& Prompts() const;
    // The jobs the commands run go here from now on; the real ones when
    // given null. Not owned.
    void SetJobs(IJobBridge* jobs);

    // File New: empties the list and sets up the columns again; the clips
    // stay in their slots until the view goes.
    void OnInitialUpdate();
    static void FormatTime(QString& text, int32_t seconds);
    // The width that shows every column whole, a vertical scroll bar included.
    int FullWidth() const;

    // The list-control operations the commands are written against.
    int GetItemCount() const;
    QString GetItemText(int row, int column) const;
    int GetItemData(int row) const; // the row's slot in the model; -1 for no row
    bool IsItemSelected(int row) const;
    // Selects and focuses the row, or clears both. The focus goes to the
    // given column's cell, so the list keeps that column in view.
    void SetItemState(int row, bool selected, int column = 0);
    // The first row whose vertical extent holds y (viewport coordinates); -1 for none.
    int HitTestRow(int y) const;
    // The column under x (viewport coordinates), found from the column widths
    // and the horizontal scroll; -1 right of the last column.
    int HitTestColumn(int x) const;

    // The current sort: column of the last header click (-1 before any) and direction.
    int SortColumn() const { return m_nSortColumn; }
    bool SortDescending() const { return m_bSortDescending; }

    // Printing, through the rows' printer with the columns as they stand.
    void PrintRows(QPagedPaintDevice& device) const;
    int PaintPage(QPainter& painter, const QSize& size, int first) const;

public slots:
    void OnFilePrint();
    void OnColumnClick(int column);

signals:
    // Play or Stop may have changed their enabling.
    void commandStateChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnClick(const QPoint& p);
    void OnDblclk(const QPoint& p);
    void OnRButtonDown(const QPoint& p);
    // The popup over the selected rows, at p (viewport coordinates).
    void TrackPopup(const QPoint& p);
    void ClearAllItemStates();
    // A key other than a move, with nothing selected: the row with the focus
    // frame (the first one when none has it) is selected first, so that the
    // key's command has a row to act on.
    void SelectCurrentForKey(const QKeyEvent& key);
    void SortByLoudness(int column);
    void ShowSortIndicator();

    CClipListModel* m_pModel;
    std::unique_ptr<IUserPrompts> m_pOwnPrompts;
    std::unique_ptr<CClipCommands> m_pCommands;
    CCommandActions* m_pActions = nullptr; // a child
    int m_nSortColumn = -1;
    bool m_bSortDescending = false;
    QPoint m_ptPress;
    bool m_bLeftPressed = false;
};

} // namespace kadrune
