#pragma once

#include "components/keyed_list_model.h"

#include <QColor>
#include <QString>

namespace korva {

// One record as a plain list shows it: a title over a subtitle (lines split at '\n'), optionally a
// status icon at the end and a coloured icon at the start.
struct RecordRow {
    qint64 id = 0;
    QString title;
    QString subtitle;
    QString markIcon; // Material icon name; none when empty
    QColor markColor;
    QString markTooltip; // the row's tooltip
    QString leadIcon;    // Material icon name; none when empty
    QColor leadColor;
    bool operator==(const RecordRow&) const = default;
};

// The model of the record lists (clients, a client's sectors, zones, users, contacts, cameras...).
// Screens turn their records into rows once per update; the delegate reads the roles only.
class RecordListModel : public KeyedListModel<RecordRow> {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        SubtitleRole,  // QString
        MarkIconRole,  // QString
        MarkColorRole, // QColor
        LeadIconRole,  // QString
        LeadColorRole, // QColor
    };

    using KeyedListModel::KeyedListModel;

    void setRows(QList<RecordRow> rows) { replaceRows(std::move(rows)); }

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

} // namespace korva
