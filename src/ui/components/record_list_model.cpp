/*
 * Serves each RecordRow's fields to views under Qt's standard roles and the model's own, and names
 * the extra roles. Rows come from the keyed base through rowAt.
 */
#include "components/record_list_model.h"
#include "components/ui_helpers.h"

namespace korva {

// When rowAt returns no row, every role gives an empty QVariant.
QVariant RecordListModel::data(const QModelIndex& index, int role) const {
    const RecordRow* row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    // The title doubles as the accessible text, and the subtitle as the accessible description.
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row->title;
    case Qt::AccessibleDescriptionRole:
    case SubtitleRole:
        return row->subtitle;
    case Qt::ToolTipRole:
        // An empty markTooltip yields an invalid QVariant, so no tooltip appears. Otherwise the
        // text goes through plainToolTip first.
        return row->markTooltip.isEmpty() ? QVariant() : QVariant(plainToolTip(row->markTooltip));
    case IdRole:
        return row->id;
    case MarkIconRole:
        return row->markIcon;
    case MarkColorRole:
        return row->markColor;
    case LeadIconRole:
        return row->leadIcon;
    case LeadColorRole:
        return row->leadColor;
    default:
        return {};
    }
}

QHash<int, QByteArray> RecordListModel::roleNames() const {
    // Starts from the base's names so the standard roles keep theirs, then adds one name for each
    // custom role.
    QHash<int, QByteArray> names = KeyedListModel::roleNames();
    names.insert(IdRole, "id");
    names.insert(SubtitleRole, "subtitle");
    names.insert(MarkIconRole, "markIcon");
    names.insert(MarkColorRole, "markColor");
    names.insert(LeadIconRole, "leadIcon");
    names.insert(LeadColorRole, "leadColor");
    return names;
}

} // namespace korva
