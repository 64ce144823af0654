#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QSet>

#include <algorithm>
#include <optional>

namespace korva {

// The base of every list model of the console: rows with an `id` (qint64) and `operator==`, shown
// in the given order. replaceRows() removes, moves, inserts and changes rows one run at a time, never
// a reset while an id is in common, so views keep their selection and scroll position by themselves
// and an update that changes nothing signals nothing.
template <class Row> class KeyedListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    const Row& row(int index) const { return m_rows.at(index); }
    const QList<Row>& rows() const { return m_rows; }
    std::optional<int> rowOf(qint64 id) const {
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (m_rows.at(i).id == id)
                return int(i);
        }
        return std::nullopt;
    }

protected:
    // The row under a valid index of this model; nullptr otherwise.
    const Row* rowAt(const QModelIndex& index) const {
        if (!this->checkIndex(index, QAbstractItemModel::CheckIndexOption::IndexIsValid |
                                         QAbstractItemModel::CheckIndexOption::ParentIsInvalid))
            return nullptr;
        return &m_rows.at(index.row());
    }

    void replaceRows(QList<Row> rows) {
        if (rows == m_rows)
            return;
        QSet<qint64> wanted;
        for (const Row& row : std::as_const(rows))
            wanted.insert(row.id);
        // A different list altogether (another company, the first load): nothing to keep, one reset
        // is cheaper than removing and inserting everything.
        if (std::none_of(m_rows.cbegin(), m_rows.cend(),
                         [&wanted](const Row& row) { return wanted.contains(row.id); })) {
            this->beginResetModel();
            m_rows = std::move(rows);
            this->endResetModel();
            return;
        }
        for (qsizetype last = m_rows.size() - 1; last >= 0; --last) {
            if (wanted.contains(m_rows.at(last).id))
                continue;
            qsizetype first = last;
            while (first > 0 && !wanted.contains(m_rows.at(first - 1).id))
                --first;
            this->beginRemoveRows({}, int(first), int(last));
            m_rows.remove(first, last - first + 1);
            this->endRemoveRows();
            last = first;
        }
        QSet<qint64> present;
        for (const Row& row : std::as_const(m_rows))
            present.insert(row.id);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Row& want = rows.at(i);
            if (!present.contains(want.id)) {
                qsizetype end = i;
                while (end + 1 < rows.size() && !present.contains(rows.at(end + 1).id))
                    ++end;
                this->beginInsertRows({}, int(i), int(end));
                for (qsizetype k = i; k <= end; ++k) {
                    m_rows.insert(k, rows.at(k));
                    present.insert(rows.at(k).id);
                }
                this->endInsertRows();
                i = end;
                continue;
            }
            if (m_rows.at(i).id != want.id) {
                qsizetype from = i + 1;
                while (from < m_rows.size() && m_rows.at(from).id != want.id)
                    ++from;
                if (from < m_rows.size()) {
                    this->beginMoveRows({}, int(from), int(from), {}, int(i));
                    m_rows.move(from, i);
                    this->endMoveRows();
                }
            }
            if (i < m_rows.size() && m_rows.at(i).id == want.id && !(m_rows.at(i) == want)) {
                m_rows[i] = want;
                const QModelIndex changed = this->index(int(i));
                Q_EMIT this->dataChanged(changed, changed);
            }
        }
        // Only with repeated ids can rows be left over.
        if (m_rows.size() > rows.size()) {
            this->beginRemoveRows({}, int(rows.size()), int(m_rows.size() - 1));
            m_rows.resize(rows.size());
            this->endRemoveRows();
        }
    }

private:
    QList<Row> m_rows;
};

} // namespace korva
