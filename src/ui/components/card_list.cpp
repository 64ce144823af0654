/*
 * Turns CardRow records into a filterable list of painted cards. CardListModel exposes each field
 * under its own role. CardFilterModel narrows rows by filter key and lower-case search, reading
 * CardRow directly when its source is a CardListModel. CardDelegate paints each card from roles
 * alone and caches the card shape, badge and elided lines in bounded hashes. CardListView turns
 * clicks, Enter and menu requests into signals that carry the row's id, and sends a click on an
 * action's trailing button to actionTriggered instead of activated.
 */
#include "components/card_list.h"

#include "components/ui_helpers.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace korva {

namespace {
constexpr int kInset = 4; // between two cards
constexpr int kPadding = 16;
constexpr int kBadge = 40;
constexpr int kButton = 40;

// Signals carry the id read through IdRole, so this works through any proxy over the card model.
qint64 idOf(const QModelIndex& index) {
    return index.data(CardListModel::IdRole).toLongLong();
}
} // namespace

QVariant CardListModel::data(const QModelIndex& index, int role) const {
    const CardRow* row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row->title;
    case Qt::AccessibleDescriptionRole:
    case SubtitleRole:
        return row->subtitle;
    case Qt::ToolTipRole:
        // An action's tooltip shows only over its button, from helpEvent. A plain trailing mark's
        // tooltip covers the whole row: it is returned here and shown by the base delegate.
        return row->trailingIsAction || row->trailingTooltip.isEmpty()
                   ? QVariant()
                   : QVariant(plainToolTip(row->trailingTooltip));
    case IdRole:
        return row->id;
    case DetailRole:
        return row->detail;
    case BadgeIconRole:
        return row->badgeIcon;
    case BadgeColorRole:
        return row->badgeColor;
    case TrailingIconRole:
        return row->trailingIcon;
    case TrailingColorRole:
        return row->trailingColor;
    case TrailingIsActionRole:
        return row->trailingIsAction;
    case TrailingTooltipRole:
        return row->trailingTooltip;
    case ChipTextRole:
        return row->chipText;
    case ChipColorRole:
        return row->chipColor;
    case FilterKeyRole:
        return row->filterKey;
    case SearchTextRole:
        return row->searchText;
    default:
        return {};
    }
}

void CardFilterModel::setAcceptedKeys(const QStringList& keys) {
    // An unchanged list returns early, since invalidateFilter runs filterAcceptsRow again over
    // every row.
    if (keys == m_keys)
        return;
    m_keys = keys;
    invalidateFilter();
}

void CardFilterModel::setSearch(const QString& text) {
    // "  Portão " becomes "portão". The row's searchText is matched case-sensitively, so it has to
    // be lower case already.
    const QString search = text.trimmed().toLower();
    if (search == m_search)
        return;
    m_search = search;
    invalidateFilter();
}

void CardFilterModel::setSourceModel(QAbstractItemModel* model) {
    // This is null for any other model, which sends filterAcceptsRow down the role path.
    m_cards = qobject_cast<const CardListModel*>(model);
    QSortFilterProxyModel::setSourceModel(model);
}

bool CardFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (m_keys.isEmpty() && m_search.isEmpty())
        return true;
    // A top-level row of a card model is read straight from its CardRow, skipping a QVariant per
    // role. The bounds check keeps row() in range.
    if (m_cards && !sourceParent.isValid() && sourceRow >= 0 && sourceRow < m_cards->rowCount()) {
        const CardRow& row = m_cards->row(sourceRow);
        return (m_keys.isEmpty() || m_keys.contains(row.filterKey)) &&
               (m_search.isEmpty() || row.searchText.contains(m_search));
    }
    // Any other source answers through the same two roles.
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    if (!m_keys.isEmpty() && !m_keys.contains(index.data(CardListModel::FilterKeyRole).toString()))
        return false;
    return m_search.isEmpty() || index.data(CardListModel::SearchTextRole).toString().contains(m_search);
}

CardDelegate::CardDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
    , m_titleFont(AppTheme::font(TypeStyle::titleMedium))
    , m_subtitleFont(AppTheme::font(TypeStyle::bodyMedium))
    , m_titleMetrics(m_titleFont)
    , m_subtitleMetrics(m_subtitleFont) {}

QRect CardDelegate::trailingRect(const QRect& rowRect) {
    // Gives a 40 px square, centred vertically, with its right edge 8 px in from the row's. For a
    // row spanning x 0 to 399, left is 399 − 8 − 40 = 351. paint, helpEvent and rowClicked all use
    // it, so drawing and hit-testing agree.
    return QRect(rowRect.right() - kPadding / 2 - kButton, rowRect.center().y() - kButton / 2, kButton,
                 kButton);
}

QSize CardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // A row is 76 px high, or 96 px when a detail adds a third line; its width follows the view.
    return QSize(option.rect.width(), index.data(CardListModel::DetailRole).toString().isEmpty() ? 76 : 96);
}

namespace {
// Caches are dropped whole past this size: a resize or a theme change leaves old looks behind.
constexpr qsizetype kMaxPixmaps = 64;
constexpr qsizetype kMaxLines = 2048;
} // namespace

const QPixmap& CardDelegate::cardPixmap(const QSize& size, bool selected, bool hover, qreal dpr) const {
    const AppColors& colors = AppTheme::current();
    const QColor border = selected ? colors.primary : colors.outlineVariant;
    // The key holds everything the pixmap depends on, theme colours included, so a theme change
    // misses the cache instead of reusing old colours.
    const LookKey key{selected ? QStringLiteral("selected") : QString(),
                      size.width(),
                      size.height(),
                      colors.secondaryBackground.rgba(),
                      border.rgba(),
                      hover ? colors.primaryText.rgba() : 0u,
                      dpr};
    // The returned reference lives inside the hash and is valid only until the next insert into or
    // clear of that cache, so callers draw it at once.
    if (const auto it = m_cards.constFind(key); it != m_cards.cend())
        return *it;
    if (m_cards.size() >= kMaxPixmaps)
        m_cards.clear();
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Each card leaves kInset free above and below within its row. The half-pixel offsets put a 1
    // px border on pixel centres.
    const QRectF card = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, kInset + 0.5, -0.5, -kInset - 0.5);
    painter.setBrush(colors.secondaryBackground);
    painter.setPen(QPen(border, selected ? 2 : 1));
    painter.drawRoundedRect(card, 12, 12);
    // Hover lays a 4% wash of the text colour over the card instead of changing its fill.
    if (hover) {
        QColor veil = colors.primaryText;
        veil.setAlphaF(0.04f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(veil);
        painter.drawRoundedRect(card, 12, 12);
    }
    painter.end();
    return *m_cards.insert(key, pixmap);
}

namespace {
constexpr int kBadgeMargin = 2; // room for the antialiased edge
}

const QPixmap& CardDelegate::badgePixmap(const QString& icon, const QColor& color, qreal dpr) const {
    const LookKey key{icon, kBadge, kBadge, color.rgba(), 0, 0, dpr};
    if (const auto it = m_badges.constFind(key); it != m_badges.cend())
        return *it;
    if (m_badges.size() >= kMaxPixmaps)
        m_badges.clear();
    // The pixmap is a 44 px square: the 40 px badge plus a 2 px margin on each side.
    const int side = kBadge + 2 * kBadgeMargin;
    QPixmap pixmap(QSize(side, side) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect badge(kBadgeMargin, kBadgeMargin, kBadge, kBadge);
    QColor tint = color;
    tint.setAlphaF(0.15f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(badge);
    // QRect::center rounds down: the badge spans 2..41 and has centre 21, so 21 − 11 + 1 = 11 puts
    // the 22 px icon at 11..33, truly centred.
    if (!icon.isEmpty())
        painter.drawPixmap(badge.center().x() - 11 + 1, badge.center().y() - 11 + 1,
                           Icons::pixmap(icon, color, 22, dpr));
    painter.end();
    return *m_badges.insert(key, pixmap);
}

const QStaticText& CardDelegate::textLine(const QString& text, int room, bool title) const {
    // The third field keeps title and subtitle lines apart, since they use different fonts.
    const LookKey key{text, room, title ? 1 : 0};
    if (const auto it = m_lines.constFind(key); it != m_lines.cend())
        return *it;
    if (m_lines.size() >= kMaxLines)
        m_lines.clear();
    const QFont& font = title ? m_titleFont : m_subtitleFont;
    const QFontMetrics& metrics = title ? m_titleMetrics : m_subtitleMetrics;
    // The line is elided to `room` pixels and prepared with its font, so later frames draw it
    // without shaping it again.
    QStaticText line(metrics.elidedText(text, Qt::ElideRight, room));
    line.setTextFormat(Qt::PlainText); // server data, never markup
    line.prepare(QTransform(), font);
    return *m_lines.insert(key, line);
}

void CardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    const AppColors& colors = AppTheme::current();
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString subtitle = index.data(CardListModel::SubtitleRole).toString();
    const QString detail = index.data(CardListModel::DetailRole).toString();
    const QString badgeIcon = index.data(CardListModel::BadgeIconRole).toString();
    const QColor badgeColor = index.data(CardListModel::BadgeColorRole).value<QColor>();
    const QString trailingIcon = index.data(CardListModel::TrailingIconRole).toString();
    QColor trailingColor = index.data(CardListModel::TrailingColorRole).value<QColor>();
    if (!trailingColor.isValid())
        trailingColor = colors.secondaryText;
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;

    // Font, pen and render hints change below, and restore hands the painter back unchanged for
    // the next item.
    painter->save();
    const QRectF card = QRectF(option.rect).adjusted(0.5, kInset + 0.5, -0.5, -kInset - 0.5);
    painter->drawPixmap(option.rect.topLeft(),
                        cardPixmap(option.rect.size(), option.state & QStyle::State_Selected,
                                   option.state & QStyle::State_MouseOver, dpr));
    const QRect inner = option.rect.adjusted(kPadding, kInset, -kPadding, -kInset);
    const int centreY = inner.center().y();
    const QRect badge(inner.left(), centreY - kBadge / 2, kBadge, kBadge);
    painter->drawPixmap(badge.left() - kBadgeMargin, badge.top() - kBadgeMargin,
                        badgePixmap(badgeIcon, badgeColor, dpr));

    // textRight moves left as the trailing icon and chip take their places: 8 px left of the icon,
    // then 12 px left of the chip.
    int textRight = inner.right();
    if (!trailingIcon.isEmpty()) {
        const QRect trailing = trailingRect(option.rect);
        painter->drawPixmap(trailing.center().x() - 12 + 1, trailing.center().y() - 12 + 1,
                            Icons::pixmap(trailingIcon, trailingColor, 24, dpr));
        textRight = trailing.left() - 8;
    }
    // Antialiasing is turned on only here, for the chip and the focus ring; the pixmaps already
    // carry their own.
    painter->setRenderHint(QPainter::Antialiasing);
    const QString chip = index.data(CardListModel::ChipTextRole).toString();
    if (!chip.isEmpty()) {
        const QSize size = chipSize(chip);
        const QRect chipRect(textRight - size.width(), centreY - size.height() / 2, size.width(),
                             size.height());
        paintChip(*painter, chipRect, chip, index.data(CardListModel::ChipColorRole).value<QColor>());
        textRight = chipRect.left() - 12;
    }
    const QFontMetrics& titleMetrics = m_titleMetrics;
    const QFontMetrics& subtitleMetrics = m_subtitleMetrics;
    const int textLeft = badge.right() + kPadding;
    // Clamped at 0 so a crowded row never passes a negative width to elision.
    const int room = std::max(0, textRight - textLeft);
    const int lines = detail.isEmpty() ? 1 : 2;
    const int gap = 4;
    // The text block is centred on the row. With a title 20 px high, subtitles 18 px high and one
    // line below, the block is 20 + (4 + 18) = 42, so the title starts 21 px above centre.
    const int block = titleMetrics.height() + lines * (gap + subtitleMetrics.height());
    int top = centreY - block / 2;
    painter->setFont(m_titleFont);
    painter->setPen(colors.primaryText);
    painter->drawStaticText(textLeft, top, textLine(title, room, true));
    painter->setFont(m_subtitleFont);
    painter->setPen(colors.secondaryText);
    for (const QString& line : {subtitle, detail}) {
        if (line.isEmpty())
            continue;
        // The first line after the title steps past the title's height, and later lines past a
        // subtitle's. A top still equal to its start value marks the first. Empty lines are
        // skipped and take no room.
        top += (top == centreY - block / 2 ? titleMetrics.height() : subtitleMetrics.height()) + gap;
        painter->drawStaticText(textLeft, top, textLine(line, room, false));
    }
    paintFocusRing(*painter, option, card, 10);
    painter->restore();
}

bool CardDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
    // Applies only to an action's trailing button, and only over its rectangle. Returning true
    // keeps the base delegate from showing ToolTipRole.
    if (event && view && index.data(CardListModel::TrailingIsActionRole).toBool() &&
        trailingRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(),
                           plainToolTip(index.data(CardListModel::TrailingTooltipRole).toString()),
                           view->viewport());
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

CardListView::CardListView(QWidget* parent)
    : OpeningListView(parent) {
    // The delegate is parented to the view, which therefore deletes it.
    setItemDelegate(new CardDelegate(this));
    prepareListView(this);
    setCursor(Qt::PointingHandCursor);
}

void CardListView::setEmptyText(const QString& text) {
    m_emptyText = text;
    viewport()->update();
}

std::optional<qint64> CardListView::currentId() const {
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return std::nullopt;
    return idOf(current);
}

void CardListView::rowClicked(const QModelIndex& index, const QMouseEvent& event) {
    // A click inside the trailing rectangle of an action row triggers the action and does not also
    // open the card.
    if (index.data(CardListModel::TrailingIsActionRole).toBool() &&
        CardDelegate::trailingRect(visualRect(index)).contains(event.position().toPoint())) {
        Q_EMIT actionTriggered(idOf(index));
        return;
    }
    Q_EMIT activated(idOf(index));
}

void CardListView::rowEntered(const QModelIndex& index) {
    Q_EMIT activated(idOf(index));
}

void CardListView::contextMenuEvent(QContextMenuEvent* event) {
    // A mouse request targets the card under the pointer and the menu key targets the current
    // card. Nothing is emitted over empty space.
    const QModelIndex index =
        event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    if (!index.isValid())
        return;
    // The card whose menu opens becomes current, so currentId() agrees with it afterwards.
    setCurrentIndex(index);
    const QPoint at = event->reason() == QContextMenuEvent::Mouse
                          ? event->globalPos()
                          : viewport()->mapToGlobal(visualRect(index).center());
    Q_EMIT contextRequested(idOf(index), at);
}

void CardListView::paintEvent(QPaintEvent* event) {
    // The empty text is painted after the rows, so it lies on top.
    QListView::paintEvent(event);
    paintEmptyText(this, m_emptyText);
}

} // namespace korva
