/*
 * Paints each row of an occurrence list as a rounded card: a leading icon or round badge, a title
 * over a subtitle, and a trailing chevron, SLA chip or menu icon depending on the Style given at
 * construction. paint reads the row from model roles into a Look value, then either draws it
 * straight or renders it into a pixmap stored in m_cards under that Look and reused while the same
 * look recurs. Fonts, their metrics and the chip width are fixed in the constructor, so the layout
 * in paintCard and menuRect depends only on the row rectangle and the style.
 */
#include "components/ocorrencia_delegate.h"

#include "components/opening_list_view.h"
#include "components/ui_helpers.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace korva {

namespace {
using Style = OcorrenciaListModel::Style;
using Badge = OcorrenciaListModel::Badge;

// The card is inset this much at both the top and the bottom of its row, so neighbouring cards are
// 8 px apart.
constexpr int kOcorrenciaDelegateInset = 4; // space between two cards
constexpr int kOcorrenciaDelegatePadding = 16;
// Side of the round badge and of the menu square, and the width reserved before the text in every
// style.
constexpr int kOcorrenciaDelegateBadge = 40;

// Priority maps to an empty name; in the lists its badge shows badgeText instead of an icon.
QString iconOf(Badge badge) {
    switch (badge) {
    case Badge::Warning:
        return QStringLiteral("warning");
    case Badge::Info:
        return QStringLiteral("info");
    case Badge::Person:
        return QStringLiteral("person");
    case Badge::Lock:
        return QStringLiteral("lock");
    case Badge::Pause:
        return QStringLiteral("pause");
    case Badge::Priority:
        break;
    }
    return {};
}

} // namespace

// The chip width is the bold "SLA" advance plus 8 px on each side, measured once and shared by
// drawSlaChip and the text layout in paintCard.
OcorrenciaDelegate::OcorrenciaDelegate(Style style, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_style(style)
    , m_titleFont(AppTheme::font(TypeStyle::titleMedium))
    , m_subtitleFont(AppTheme::font(TypeStyle::bodyMedium))
    , m_chipFont(AppTheme::font(TypeStyle::labelSmall, 700))
    , m_badgeFont(AppTheme::font(TypeStyle::titleMedium, 700))
    , m_titleMetrics(m_titleFont)
    , m_subtitleMetrics(m_subtitleFont)
    , m_chipWidth(QFontMetrics(m_chipFont).horizontalAdvance(QStringLiteral("SLA")) + 16) {}

// A 20 px high pill with fully round ends (radius 10); callers centre it vertically themselves.
void OcorrenciaDelegate::drawSlaChip(QPainter* painter, QPoint topLeft) const {
    const QRect chip(topLeft, QSize(m_chipWidth, 20));
    painter->setPen(Qt::NoPen);
    painter->setBrush(StateColors::slaChip);
    painter->drawRoundedRect(chip, 10, 10);
    painter->setFont(m_chipFont);
    painter->setPen(StateColors::inkOnLight);
    painter->drawText(chip, Qt::AlignCenter, QStringLiteral("SLA"));
}

// With the 4 px insets a Fila card is 68 px tall, the other styles 60 px.
int OcorrenciaDelegate::rowHeight(Style style) {
    return style == Style::Fila ? 76 : 68;
}

// The 40 px square 8 px inside the row's right edge, centred vertically: for a row spanning x 0 to
// 399 it starts at 399 - 8 - 40 = 351. paintCard centres the Espera menu icon in it.
QRect OcorrenciaDelegate::menuRect(const QRect& rowRect) {
    return QRect(rowRect.right() - kOcorrenciaDelegatePadding / 2 - kOcorrenciaDelegateBadge,
                 rowRect.center().y() - kOcorrenciaDelegateBadge / 2, kOcorrenciaDelegateBadge,
                 kOcorrenciaDelegateBadge);
}

// The width comes from the view and the height only from the style; the index is not read.
QSize OcorrenciaDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), rowHeight(m_style));
}

void OcorrenciaDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    // Roles only: a sort or filter proxy may sit between the model and the view.
    Look look;
    look.row.title = index.data(Qt::DisplayRole).toString();
    look.row.subtitle = index.data(OcorrenciaListModel::SubtitleRole).toString();
    look.row.overSla = index.data(OcorrenciaListModel::OverSlaRole).toBool();
    look.row.badge = Badge(index.data(OcorrenciaListModel::BadgeRole).toInt());
    look.row.badgeColor = index.data(OcorrenciaListModel::BadgeColorRole).value<QColor>();
    look.row.badgeText = index.data(OcorrenciaListModel::BadgeTextRole).toString();
    look.size = option.rect.size();
    // Without a paint device the ratio falls back to 1.
    look.dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    look.selected = option.state & QStyle::State_Selected;
    look.hovered = option.state & QStyle::State_MouseOver;
    look.focusRing = hasFocusRing(option);
    // Only the opaque RGB goes into the Look, so the key and the colour the pixmap is pre-filled
    // with match.
    look.background = OpeningListView::windowBackground(option.widget).rgb();
    look.dark = AppTheme::darkApplied();
    // Every field of Look, from size and pixel ratio to states and theme, is part of the key, so a
    // cached card is reused only when all of them match.
    if (const QPixmap* card = m_cards.object(look)) {
        painter->drawPixmap(option.rect.topLeft(), *card);
        return;
    }
    // A look seen once is painted straight (a scroll through a long queue meets most rows once);
    // seen again, it is kept.
    const size_t seen = qHash(look, 0);
    // Only hashes are remembered, so two looks with equal hashes count as one; the second of them
    // is cached on its first paint.
    if (!m_seenOnce.contains(seen)) {
        // The set is capped by starting over: after a clear, a look must be painted twice again
        // before it is cached.
        if (m_seenOnce.size() >= 4096)
            m_seenOnce.clear();
        m_seenOnce.insert(seen);
        // paintCard changes brush, pen, font and render hints, so the view's painter is saved and
        // restored around it.
        painter->save();
        painter->fillRect(option.rect, QColor(look.background));
        paintCard(painter, option.rect, look);
        painter->restore();
        return;
    }
    // Sized in device pixels: a 400×68 card at ratio 2 is an 800×136 pixmap, drawn back at 400×68
    // logical pixels.
    QPixmap card(look.size * look.dpr);
    card.setDevicePixelRatio(look.dpr);
    // Opaque, on the list's own background: copied, not blended, onto the screen.
    card.fill(QColor(look.background));
    QPainter cardPainter(&card);
    paintCard(&cardPainter, QRect(QPoint(0, 0), look.size), look);
    cardPainter.end();
    painter->drawPixmap(option.rect.topLeft(), card);
    // Cost in KiB at 4 bytes per pixel: 800 × 136 × 4 / 1024 = 425; the floor of 1 keeps tiny
    // cards from costing nothing.
    m_cards.insert(look, new QPixmap(card), std::max(1, card.width() * card.height() * 4 / 1024));
}

void OcorrenciaDelegate::paintCard(QPainter* painter, const QRect& rect, const Look& look) const {
    const AppColors& colors = AppTheme::current();
    const OcorrenciaListModel::Row& row = look.row;
    painter->setRenderHint(QPainter::Antialiasing);

    // The card.
    const QRectF card =
        QRectF(rect).adjusted(0.5, kOcorrenciaDelegateInset + 0.5, -0.5, -kOcorrenciaDelegateInset - 0.5);
    const bool selected = look.selected;
    const bool hovered = look.hovered;
    painter->setBrush(row.overSla ? StateColors::lightRed : colors.secondaryBackground);
    // Selection overrides the SLA outline colour and doubles its width to 2 px.
    painter->setPen(QPen(selected      ? colors.primary
                         : row.overSla ? StateColors::slaChip
                                       : colors.outlineVariant,
                         selected ? 2 : 1));
    painter->drawRoundedRect(card, 12, 12);
    // Hover lays a 4 % veil of the ink colour over the card rather than changing its fill.
    if (hovered) {
        QColor veil = row.overSla ? StateColors::inkOnLight : colors.primaryText;
        veil.setAlphaF(0.04f);
        painter->setPen(Qt::NoPen);
        painter->setBrush(veil);
        painter->drawRoundedRect(card, 12, 12);
    }
    const QColor ink = row.overSla ? StateColors::inkOnLight : colors.primaryText;
    const QColor inkSecondary = row.overSla ? StateColors::inkOnLightSecondary : colors.secondaryText;
    // Padding is only horizontal; vertically inner keeps the card's bounds, so centreY is the
    // row's centre.
    const QRect inner = rect.adjusted(kOcorrenciaDelegatePadding, kOcorrenciaDelegateInset,
                                      -kOcorrenciaDelegatePadding, -kOcorrenciaDelegateInset);
    const int centreY = inner.center().y();

    // Leading: the level icon on the dashboard, a round badge in the lists.
    if (m_style == Style::Dashboard) {
        painter->drawPixmap(inner.left() + 6, centreY - 14,
                            Icons::pixmap(iconOf(row.badge), row.badgeColor, 28));
    } else {
        const QRect badge(inner.left(), centreY - kOcorrenciaDelegateBadge / 2, kOcorrenciaDelegateBadge,
                          kOcorrenciaDelegateBadge);
        painter->setPen(Qt::NoPen);
        painter->setBrush(row.badgeColor);
        painter->drawEllipse(badge);
        // Priority badges show their text in white; other badges a 22 px white icon centred in the
        // circle.
        if (row.badge == Badge::Priority) {
            painter->setFont(m_badgeFont);
            painter->setPen(Qt::white);
            painter->drawText(badge, Qt::AlignCenter, row.badgeText);
        } else {
            painter->drawPixmap(badge.center().x() - 11, badge.center().y() - 11,
                                Icons::pixmap(iconOf(row.badge), Qt::white, 22));
        }
    }

    // Trailing: chevron or "SLA" chip on the dashboard, the menu button in the hold list.
    int textRight = inner.right();
    // The chip or the 24 px chevron sits at the inner right edge, and the text stops before it
    // plus a 12 px gap: the chip width + 12, or 24 + 12 = 36.
    if (m_style == Style::Dashboard) {
        if (row.overSla) {
            drawSlaChip(painter, QPoint(inner.right() - m_chipWidth, centreY - 10));
            textRight -= m_chipWidth + 12;
        } else {
            painter->drawPixmap(inner.right() - 24, centreY - 12,
                                Icons::pixmap(QStringLiteral("chevron_right"), inkSecondary, 24));
            textRight -= 36;
        }
    } else if (m_style == Style::Espera) {
        // Espera text stops 8 px before the menu square; Fila keeps the whole width up to
        // inner.right().
        const QRect menu = menuRect(rect);
        painter->drawPixmap(menu.center().x() - 12, menu.center().y() - 12,
                            Icons::pixmap(QStringLiteral("more_vert"), inkSecondary, 24));
        textRight = menu.left() - 8;
    }

    // Title (+ chip in the queue) over the subtitle.
    const int textLeft = inner.left() + kOcorrenciaDelegateBadge + kOcorrenciaDelegatePadding;
    const QFontMetrics& titleMetrics = m_titleMetrics;
    const QFontMetrics& subtitleMetrics = m_subtitleMetrics;
    const int gap = 4;
    // Title and subtitle form one block centred on centreY: line heights of 24 and 20 make a 48 px
    // block starting 24 px above the centre.
    const int block = titleMetrics.height() + gap + subtitleMetrics.height();
    const int top = centreY - block / 2;
    int titleRoom = textRight - textLeft;
    // Only a Fila row over its SLA puts the chip after the title, which gives up the chip width
    // plus an 8 px gap.
    const bool chipInTitle = m_style == Style::Fila && row.overSla;
    if (chipInTitle)
        titleRoom -= m_chipWidth + 8;
    // A row too narrow for any text gets a room clamped to 0 rather than a negative width.
    const QString title = titleMetrics.elidedText(row.title, Qt::ElideRight, std::max(0, titleRoom));
    painter->setFont(m_titleFont);
    painter->setPen(ink);
    painter->drawText(QRect(textLeft, top, std::max(0, titleRoom), titleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, title);
    // The chip follows the elided title's real width, not the full room, and is centred on the
    // title line.
    if (chipInTitle)
        drawSlaChip(painter, QPoint(textLeft + titleMetrics.horizontalAdvance(title) + 8,
                                    top + (titleMetrics.height() - 20) / 2));
    painter->setFont(m_subtitleFont);
    painter->setPen(inkSecondary);
    // The subtitle uses the full text width even when the title made room for a chip.
    const int subtitleRoom = std::max(0, textRight - textLeft);
    painter->drawText(
        QRect(textLeft, top + titleMetrics.height() + gap, subtitleRoom, subtitleMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        subtitleMetrics.elidedText(row.subtitle, Qt::ElideRight, subtitleRoom));

    // The focus ring is drawn last, over the card, with 10 px corners.
    if (look.focusRing)
        paintFocusRing(*painter, card, 10);
}

} // namespace korva
