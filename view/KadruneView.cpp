// SPDX-License-Identifier: MIT
#include "view/KadruneView.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QStyle>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPrinter>
#include <QUrl>

#include "dialogs/JobBridge.h"
#include "dialogs/UserPrompts.h"
#include "res/Texts.h"
#include "view/ClipCommands.h"
#include "view/ClipListModel.h"
#include "view/CommandActions.h"
#include "view/LoudnessColumns.h"
#include "view/RowPrinter.h"
#include "view/SortKey.h"
#include "wave/FormatTime.h"
#include "wave/RowTexts.h"

namespace kadrune {

namespace {

static_assert(kListColumnCount == CClipListModel::kColumns);
constexpr int kColumnWidths[kListColumnCount] = {200, 70, 70, 70, 70, 70, 70, 70, 70, 70, 70,
                                                 // Loudness, TruePeak, Clip
                                                 70, 70, 50};

QString Utf8(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

CKadruneView::CKadruneView(QWidget* parent)
    : QTreeView(parent),
      m_pModel(new CClipListModel(this)),
      m_pOwnPrompts(std::make_unique<CQtPrompts>(this))
{
    setModel(m_pModel);
    m_pCommands = std::make_unique<CClipCommands>(*m_pModel, *selectionModel(), *m_pOwnPrompts, this);
    connect(m_pCommands.get(), &CClipCommands::commandStateChanged, this,
            &CKadruneView::commandStateChanged);
    m_pActions = new CCommandActions(*this, *m_pCommands, this);
    connect(this, &CKadruneView::commandStateChanged, m_pActions, &CCommandActions::Refresh);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSortingEnabled(false);

    QHeaderView* head = header();
    head->setStretchLastSection(false);
    head->setSectionsMovable(false);
    head->setSectionsClickable(true);
    head->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    head->setSectionResizeMode(QHeaderView::Interactive);
    connect(head, &QHeaderView::sectionClicked, this, &CKadruneView::OnColumnClick);
    // Play follows the selection.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CKadruneView::commandStateChanged);

    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setAccessibleName(texts::Tr(texts::kFileListName));
    setAccessibleDescription(texts::Tr(texts::kFileListHelp));
    setDropIndicatorShown(false);

    OnInitialUpdate();
}

CKadruneView::~CKadruneView()
{
    // The actions go before the commands they run; the playing clip stops
    // before the model deletes the clips.
    delete m_pActions;
    m_pActions = nullptr;
    m_pCommands.reset();
}

void CKadruneView::SetPrompts(IUserPrompts* prompts)
{
    m_pCommands->SetPrompts(prompts ? *prompts : *m_pOwnPrompts);
}

void CKadruneView::SetJobs(IJobBridge* jobs)
{
    m_pCommands->SetJobs(jobs ? *jobs : RealJobs());
}

IUserPrompts& CKadruneView::Prompts() const
{
    return m_pCommands->Prompts();
}

void CKadruneView::OnInitialUpdate()
{
    QStringList titles;
    for (const char* title : texts::kColumnTitles)
        titles << Utf8(title);
    for (const char* title : texts::kLoudnessColumnTitles)
        titles << Utf8(title);
    m_pModel->Reset(titles);
    if (m_pCommands)
        m_pCommands->ClearHistory();
    // Each title keeps room for the sort arrow beside it.
    header()->setSortIndicatorShown(true);
    for (int c = 0; c < kListColumnCount; ++c)
        header()->resizeSection(c, std::max(kColumnWidths[c], header()->sectionSizeHint(c)));
    header()->setSortIndicatorShown(false);
    emit commandStateChanged();
}

int CKadruneView::FullWidth() const
{
    return header()->length() + 2 * frameWidth() +
           style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

void CKadruneView::FormatTime(QString& text, int32_t seconds)
{
    text = QString::fromStdString(kadrune::FormatTime(seconds));
}

// --- The list-control operations -----------------------------------------

int CKadruneView::GetItemCount() const
{
    return m_pModel->Count();
}

QString CKadruneView::GetItemText(int row, int column) const
{
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= kListColumnCount)
        return QString();
    return m_pModel->Text(row, column);
}

int CKadruneView::GetItemData(int row) const
{
    if (row < 0 || row >= GetItemCount())
        return -1;
    return m_pModel->Slot(row);
}

bool CKadruneView::IsItemSelected(int row) const
{
    return m_pCommands->IsItemSelected(row);
}

void CKadruneView::SetItemState(int row, bool selected, int column)
{
    if (row < 0 || row >= GetItemCount())
        return;
    QModelIndex index = m_pModel->index(row, 0);
    QItemSelectionModel* sel = selectionModel();
    if (selected) {
        sel->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const QModelIndex cell = m_pModel->index(row, std::clamp(column, 0, kListColumnCount - 1));
        sel->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
    } else {
        sel->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        if (sel->currentIndex().row() == row)
            sel->clearCurrentIndex();
    }
}

void CKadruneView::ClearAllItemStates()
{
    selectionModel()->clearSelection();
    selectionModel()->clearCurrentIndex();
}

int CKadruneView::HitTestRow(int y) const
{
    if (GetItemCount() == 0 || m_pModel->columnCount() == 0)
        return -1;
    // Any x inside the columns finds the row; the left edge of column 0 lies
    // inside them however far the list is scrolled.
    QModelIndex index = indexAt(QPoint(header()->sectionViewportPosition(0), y));
    if (!index.isValid())
        return -1;
    QRect rect = visualRect(index);
    return rect.top() <= y && y <= rect.bottom() ? index.row() : -1;
}

int CKadruneView::HitTestColumn(int x) const
{
    // The sums of the column widths from the first column's left edge, which
    // stands left of the window by the horizontal scroll.
    int x0 = -horizontalOffset();
    for (int j = 0; j < m_pModel->columnCount(); ++j) {
        int w = header()->sectionSize(j);
        if (w <= 0)
            return -1;
        if (x0 <= x && x < x0 + w)
            return j;
        x0 += w;
    }
    return -1;
}

// --- Drops ---------------------------------------------------------------

void CKadruneView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CKadruneView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CKadruneView::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QList<QUrl> urls = event->mimeData()->urls();
    QStringList paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    m_pCommands->AddWaves(paths);
}

// --- Sorting --------------------------------------------------------------

void CKadruneView::OnColumnClick(int column)
{
    if (column < 0 || column >= kListColumnCount)
        return;
    m_bSortDescending = column == m_nSortColumn ? !m_bSortDescending : false;
    m_nSortColumn = column;
    const int sub = 0; // ties go by file name
    if (IsLoudnessColumn(column)) {
        SortByLoudness(column);
        return;
    }

    const int n = GetItemCount();
    size_t units = 0;
    for (int r = 0; r < n; ++r)
        units += size_t(m_pModel->Text(r, column).size() + m_pModel->Text(r, sub).size()) + 1;
    kadrune::view::CSortKeys keys(static_cast<size_t>(n), units);
    for (int r = 0; r < n; ++r) {
        if (column == sub)
            keys.Add(m_pModel->Text(r, column));
        else
            keys.Add(m_pModel->Text(r, column), m_pModel->Text(r, sub));
    }
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // The direction swaps the rows before the keys are compared, so the
    // tie-break runs the same way as the main key.
    if (m_bSortDescending)
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return keys[size_t(b)] < keys[size_t(a)]; });
    else
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    m_pModel->Reorder(order);
    ShowSortIndicator();
}

void CKadruneView::ShowSortIndicator()
{
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(m_nSortColumn,
                               m_bSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void CKadruneView::SortByLoudness(int column)
{
    const int n = GetItemCount();
    std::vector<LoudnessSortValue> values(static_cast<size_t>(n));
    std::vector<std::u16string> names(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) {
        if (const CWaveFile* clip = m_pModel->ClipOfRow(r))
            values[size_t(r)] = LoudnessSortOf(*clip, column);
        names[size_t(r)] = kadrune::view::SortKey(m_pModel->Text(r, kColFileName));
    }
    m_pModel->Reorder(LoudnessOrder(values, names, m_bSortDescending));
    ShowSortIndicator();
}

// --- The mouse ------------------------------------------------------------

void CKadruneView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        QTreeView::mousePressEvent(event);
        OnRButtonDown(event->position().toPoint());
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_bLeftPressed = true;
        m_ptPress = event->position().toPoint();
    }
    QTreeView::mousePressEvent(event);
}

void CKadruneView::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !m_bLeftPressed)
        return;
    m_bLeftPressed = false;
    const QPoint p = event->position().toPoint();
    // A drag is not a click.
    if ((p - m_ptPress).manhattanLength() >= QApplication::startDragDistance())
        return;
    // Ctrl toggles the row and Shift extends from the anchor (the list did
    // both on the press); only a plain click opens a cell's dialog.
    if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))
        return;
    OnClick(p);
}

void CKadruneView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The release that follows a double-click is not another click.
    m_bLeftPressed = false;
    if (event->button() == Qt::LeftButton)
        OnDblclk(event->position().toPoint());
    event->accept();
}

void CKadruneView::contextMenuEvent(QContextMenuEvent* event)
{
    // The mouse's popup opens on the button press itself.
    event->accept();
    if (event->reason() == QContextMenuEvent::Keyboard)
        TrackPopup(QPoint());
}

void CKadruneView::keyPressEvent(QKeyEvent* event)
{
    const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if (event->key() == Qt::Key_Menu || shiftF10) {
        event->accept();
        TrackPopup(QPoint());
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        event->accept();
        m_pCommands->PlayRow(currentIndex().isValid() ? currentIndex().row() : -1);
        return;
    }
    QTreeView::keyPressEvent(event);
}

bool CKadruneView::event(QEvent* event)
{
    // A shortcut is matched before the key reaches the list: the override
    // asks first.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        SelectCurrentForKey(*static_cast<QKeyEvent*>(event));
    return QTreeView::event(event);
}

void CKadruneView::SelectCurrentForKey(const QKeyEvent& key)
{
    if (GetItemCount() == 0 || selectionModel()->hasSelection())
        return;
    switch (key.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        return; // the list's own moves select as they go
    default:
        break;
    }
    const QModelIndex current = currentIndex();
    SetItemState(current.isValid() ? current.row() : 0, true, current.isValid() ? current.column() : 0);
}

void CKadruneView::OnClick(const QPoint& p)
{
    const int row = HitTestRow(p.y());
    if (row < 0)
        return;
    const int column = HitTestColumn(p.x());
    if (column < 0)
        return;
    ClearAllItemStates();
    SetItemState(row, true, column);
    // The loudness cells only select.
    if (IsLoudnessColumn(column))
        return;
    if (column >= kadrune::kColSkipIn)
        m_pCommands->OnWaveSkip();
    else if (column >= kadrune::kColLevel)
        m_pCommands->OnWaveVolume();
}

void CKadruneView::OnDblclk(const QPoint& p)
{
    ClearAllItemStates();
    const int row = HitTestRow(p.y());
    if (row < 0)
        return;
    SetItemState(row, true, std::max(0, HitTestColumn(p.x())));
    m_pCommands->OnWavePlay();
}

void CKadruneView::OnRButtonDown(const QPoint& p)
{
    ClearAllItemStates();
    const int row = HitTestRow(p.y());
    if (row < 0)
        return;
    SetItemState(row, true, std::max(0, HitTestColumn(p.x())));
    TrackPopup(p);
}

void CKadruneView::TrackPopup(const QPoint& at)
{
    QPoint p = at;
    if (p.isNull()) {
        // From the keyboard: under the focused row, or the first selected one.
        QModelIndex index = currentIndex();
        if (!index.isValid() || !IsItemSelected(index.row())) {
            const std::vector<int> rows = m_pCommands->SelectedRows();
            index = rows.empty() ? QModelIndex() : m_pModel->index(rows.front(), 0);
        }
        if (!index.isValid())
            return;
        const QRect rect = visualRect(index);
        p = QPoint(std::max(0, rect.left()) + 8, rect.bottom());
    }

    QMenu menu(CommandText(PopupTitle()), this);
    m_pActions->AddPopupEntries(menu);
    m_pActions->RunPopupEntry(Prompts().ExecPopupMenu(menu, viewport()->mapToGlobal(p)));
}

// --- Printing -------------------------------------------------------------

void CKadruneView::OnFilePrint()
{
    QPrinter printer(QPrinter::HighResolution);
    if (!Prompts().ExecPrintDialog(printer))
        return;
    PrintRows(printer);
}

namespace {
std::vector<int> ColumnWidths(const QHeaderView& head)
{
    std::vector<int> widths;
    for (int c = 0; c < kColumnCount; ++c)
        widths.push_back(head.sectionSize(c));
    return widths;
}
} // namespace

void CKadruneView::PrintRows(QPagedPaintDevice& device) const
{
    CRowPrinter(*m_pModel, ColumnWidths(*header()), font()).PrintRows(device);
}

int CKadruneView::PaintPage(QPainter& painter, const QSize& size, int first) const
{
    return CRowPrinter(*m_pModel, ColumnWidths(*header()), font()).PaintPage(painter, size, first);
}

} // namespace kadrune
