#include "ClipListModel.h"

CClipListModel::CClipListModel(QObject* parent) : QAbstractTableModel(parent) {}

int CClipListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CClipListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_titles.size());
}

QVariant CClipListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= Count() || index.column() >= columnCount())
        return QVariant();
    if (role == Qt::DisplayRole)
        return Text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return QVariant();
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

void CClipListModel::Reset(const QStringList& titles)
{
    if (!m_rows.empty()) {
        beginRemoveRows(QModelIndex(), 0, Count() - 1);
        m_rows.clear();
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

void CClipListModel::Append(int slot, Texts texts)
{
    int row = Count();
    beginInsertRows(QModelIndex(), row, row);
    m_rows.push_back(Row{slot, std::move(texts)});
    endInsertRows();
}

void CClipListModel::Remove(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

void CClipListModel::SetText(int row, int column, const QString& text)
{
    m_rows[size_t(row)].texts[size_t(column)] = text;
    QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

int CClipListModel::FindSlot(int slot) const
{
    for (int r = 0; r < Count(); ++r)
        if (m_rows[size_t(r)].slot == slot)
            return r;
    return -1;
}

void CClipListModel::Reorder(const std::vector<int>& order)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRow(m_rows.size());
    std::vector<Row> rows;
    rows.reserve(m_rows.size());
    for (size_t i = 0; i < order.size(); ++i) {
        rows.push_back(std::move(m_rows[size_t(order[i])]));
        newRow[size_t(order[i])] = int(i);
    }
    m_rows = std::move(rows);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& idx : from)
        to.append(index(newRow[size_t(idx.row())], idx.column()));
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
