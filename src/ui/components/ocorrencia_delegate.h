#pragma once

#include "components/ocorrencia_list_model.h"

#include <QStyledItemDelegate>

namespace korva {

// Paints an occurrence row of OcorrenciaListModel as a card: badge or level icon, title (with the
// "SLA" chip in the queue), subtitle, and the chevron, chip or menu button at the end.
class OcorrenciaDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit OcorrenciaDelegate(OcorrenciaListModel::Style style, QObject* parent = nullptr);

    static int rowHeight(OcorrenciaListModel::Style style);
    // Where the hold list's menu button is drawn in a row.
    static QRect menuRect(const QRect& rowRect);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    OcorrenciaListModel::Style m_style;
};

} // namespace korva
