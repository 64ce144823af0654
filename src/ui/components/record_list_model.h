#pragma once

#include "components/keyed_list_model.h"

#include <QColor>
#include <QString>

namespace korva {

// One record as a plain list shows it: a title over a subtitle, optionally a status icon at the end.
struct RecordRow {
    qint64 id = 0;
    QString title;
    QString subtitle;
    QString markIcon; // Material icon name; none when empty
    QColor markColor;
    QString markTooltip;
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
    };

    using KeyedListModel::KeyedListModel;

    void setRows(QList<RecordRow> rows) { replaceRows(std::move(rows)); }

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

} // namespace korva
