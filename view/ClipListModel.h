// The rows of the clip list: eleven cell texts and the clip's slot each.
#pragma once

#include <array>
#include <vector>

#include <QAbstractTableModel>
#include <QString>

class CClipListModel : public QAbstractTableModel {
public:
    static constexpr int kColumns = 11;
    using Texts = std::array<QString, kColumns>;

    explicit CClipListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Removes every row, then every column, then inserts the given columns.
    void Reset(const QStringList& titles);
    void Append(int slot, Texts texts);
    void Remove(int row);
    void SetText(int row, int column, const QString& text);
    const QString& Text(int row, int column) const { return m_rows[size_t(row)].texts[size_t(column)]; }
    int Slot(int row) const { return m_rows[size_t(row)].slot; }
    int Count() const { return int(m_rows.size()); }
    // The row whose slot is `slot`; -1 when there is none.
    int FindSlot(int slot) const;
    // order[i] is the row that becomes row i. Selection and focus go with the rows.
    void Reorder(const std::vector<int>& order);

private:
    struct Row {
        int slot;
        Texts texts;
    };
    std::vector<Row> m_rows;
    QStringList m_titles;
};
