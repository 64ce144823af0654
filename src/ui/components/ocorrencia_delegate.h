#pragma once

#include "components/ocorrencia_list_model.h"

#include <QCache>
#include <QFont>
#include <QFontMetrics>
#include <QPixmap>
#include <QSet>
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
    // What a card looks like: a card is painted once per look and then copied, so a frame after an
    // update costs a copy per row (the cards are the most drawn items of the console).
    struct Look {
        OcorrenciaListModel::Row row;
        QSize size;
        qreal dpr = 1;
        bool selected = false;
        bool hovered = false;
        bool focusRing = false;
        QRgb background = 0;
        bool dark = false;
        bool operator==(const Look&) const = default;
    };
    friend size_t qHash(const Look& look, size_t seed) {
        return qHashMulti(seed, look.row.title, look.row.subtitle, look.row.badgeText, int(look.row.badge),
                          look.row.badgeColor.rgba(), look.row.overSla, look.size.width(), look.size.height(),
                          look.dpr, look.selected, look.hovered, look.focusRing, look.background, look.dark);
    }
    void paintCard(QPainter* painter, const QRect& rect, const Look& look) const;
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
    // Cost in kilobytes: a few screens of cards, the least recently used dropped first.
    mutable QCache<Look, QPixmap> m_cards{6 * 1024};
    mutable QSet<size_t> m_seenOnce;
};

} // namespace korva
