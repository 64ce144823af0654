#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>
#include <optional>
#include <utility>

namespace korva {

// A reload told by the builder that kept the last one: the ids in their new order, and the rows it
// built because they are new or changed, by position in `ids` (ascending). The other ids keep the
// rows the model shows, so a reload where a few changed copies no row (see updateRows()).
template <class Row> struct RowUpdate {
    QList<qint64> ids;
    QList<std::pair<qsizetype, Row>> built;
};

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

    // The same keyed diff as replaceRows(), for a builder that hands over only what it built: the
    // model must have shown that builder's previous update (an id it neither built nor shows is
    // left out).
    void updateRows(RowUpdate<Row> update) {
        if (sameIds(update.ids.size(), [&update](qsizetype i) { return update.ids.at(i); })) {
            QList<std::pair<int, int>> runs;
            for (auto& [at, row] : update.built) {
                if (m_rows.at(at) == row)
                    continue;
                m_rows[at] = std::move(row);
                addToRuns(runs, int(at));
            }
            emitRuns(runs);
            return;
        }
        // Rows came, went or moved: the whole list for the keyed diff.
        QHash<qint64, qsizetype> shown;
        shown.reserve(m_rows.size());
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (!shown.contains(m_rows.at(i).id)) // a repeated id: its first row
                shown.insert(m_rows.at(i).id, i);
        }
        QList<Row> rows;
        rows.reserve(update.ids.size());
        auto next = update.built.begin();
        for (qsizetype i = 0; i < update.ids.size(); ++i) {
            if (next != update.built.end() && next->first == i) {
                rows.append(std::move(next->second));
                ++next;
            } else if (const auto it = shown.constFind(update.ids.at(i)); it != shown.cend()) {
                rows.append(m_rows.at(*it));
            } else {
                Q_ASSERT_X(false, "KeyedListModel::updateRows", "an id neither built nor shown");
            }
        }
        replaceRows(std::move(rows));
    }

    void replaceRows(QList<Row> rows) {
        // The usual reload: the same rows in the same order, a few of them changed. One pass, no
        // sets, and one dataChanged per run of changed rows.
        if (sameIds(rows.size(), [&rows](qsizetype i) { return rows.at(i).id; })) {
            replaceInPlace(std::move(rows));
            return;
        }
        QSet<qint64> wanted;
        wanted.reserve(rows.size());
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
        present.reserve(m_rows.size());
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
    template <class IdAt> bool sameIds(qsizetype size, IdAt idAt) const {
        if (size != m_rows.size())
            return false;
        for (qsizetype i = 0; i < size; ++i) {
            if (idAt(i) != m_rows.at(i).id)
                return false;
        }
        return true;
    }

    static void addToRuns(QList<std::pair<int, int>>& runs, int row) {
        if (!runs.isEmpty() && runs.last().second == row - 1)
            runs.last().second = row;
        else
            runs.append({row, row});
    }

    void emitRuns(const QList<std::pair<int, int>>& runs) {
        for (const auto& [first, last] : runs)
            Q_EMIT this->dataChanged(this->index(first), this->index(last));
    }

    // `rows` has the ids of m_rows in their order: the new list is taken whole (no row copied),
    // then each run of changed rows is signalled once.
    void replaceInPlace(QList<Row> rows) {
        QList<std::pair<int, int>> runs;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (!(rows.at(i) == m_rows.at(i)))
                addToRuns(runs, int(i));
        }
        if (runs.isEmpty())
            return;
        m_rows = std::move(rows);
        emitRuns(runs);
    }

    QList<Row> m_rows;
};

} // namespace korva
