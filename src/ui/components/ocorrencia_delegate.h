#pragma once

#include "components/ocorrencia_list_model.h"

#include <QFont>
#include <QFontMetrics>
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

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // The small light red "SLA" chip at `topLeft`.
    void drawSlaChip(QPainter* painter, QPoint topLeft) const;

    OcorrenciaListModel::Style m_style;
    // Fonts and their metrics once: rows are painted often, and a storm brings many.
    QFont m_titleFont;
    QFont m_subtitleFont;
    QFont m_chipFont;
    QFont m_badgeFont;
    QFontMetrics m_titleMetrics;
    QFontMetrics m_subtitleMetrics;
    int m_chipWidth;
};

} // namespace korva
