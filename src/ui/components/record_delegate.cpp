/*
 * Paints a record row: a tinted veil when selected or hovered, a hairline, action buttons at the
 * right end, an optional status mark left of them, an optional lead icon, then the title over the
 * subtitle lines. actionRect is the one layout rule for buttons, so painting, actionAt hit tests
 * and helpEvent tooltips all use the same rectangles. Row height follows the configured subtitle
 * line count, and extra subtitle lines are folded into the last one.
 */
#include "components/record_delegate.h"

#include "components/record_list_model.h"
#include "components/ui_helpers.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace korva {

namespace {
constexpr int kRecordDelegatePadding = 16;
constexpr int kRecordDelegateButton = 40;
constexpr int kMark = 20;
constexpr int kLead = 24;
} // namespace

RecordDelegate::RecordDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
    , m_titleFont(AppTheme::font(TypeStyle::bodyLarge))
    , m_subtitleFont(AppTheme::font(TypeStyle::bodyMedium))
    , m_titleMetrics(m_titleFont)
    , m_subtitleMetrics(m_subtitleFont) {}

QRect RecordDelegate::actionRect(const QRect& rowRect, int action) const {
    // Buttons are placed from the right, the last action against the end padding. E.g. with 2
    // actions on a row whose right edge is 599, action 1 starts at 599 - 8 - 40 + 1 = 552 and
    // action 0 at 512.
    const int fromEnd = int(m_actions.size()) - action;
    return QRect(rowRect.right() - kRecordDelegatePadding / 2 - fromEnd * kRecordDelegateButton + 1,
                 rowRect.center().y() - kRecordDelegateButton / 2, kRecordDelegateButton,
                 kRecordDelegateButton);
}

std::optional<QString> RecordDelegate::actionAt(const QRect& rowRect, const QPoint& pos) const {
    // The first button containing pos wins; buttons are 40 wide and 40 apart, so they never
    // overlap.
    for (int i = 0; i < m_actions.size(); ++i) {
        if (actionRect(rowRect, i).contains(pos))
            return m_actions.at(i).key;
    }
    return std::nullopt;
}

QSize RecordDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // One subtitle line fits the base 64; each further line adds a subtitle line height, e.g. 3
    // lines at 18 pixels give 100.
    return QSize(option.rect.width(), kRowHeight + (m_subtitleLines - 1) * m_subtitleMetrics.height());
}

void RecordDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    const AppColors& colors = AppTheme::current();
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString subtitle = index.data(RecordListModel::SubtitleRole).toString();
    const QString markIcon = index.data(RecordListModel::MarkIconRole).toString();
    const QColor markColor = index.data(RecordListModel::MarkColorRole).value<QColor>();
    const QString leadIcon = index.data(RecordListModel::LeadIconRole).toString();
    const QColor leadColor = index.data(RecordListModel::LeadColorRole).value<QColor>();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    // Selection uses the primary colour at 12% opacity, hover the text colour at 4%; selection
    // wins when both hold.
    if (selected || hovered) {
        QColor veil = selected ? colors.primary : colors.primaryText;
        veil.setAlphaF(selected ? 0.12f : 0.04f);
        painter->fillRect(option.rect, veil);
    }
    // A hairline between rows.
    painter->setPen(colors.outlineVariant);
    painter->drawLine(option.rect.left() + kRecordDelegatePadding, option.rect.bottom(),
                      option.rect.right() - kRecordDelegatePadding, option.rect.bottom());

    const int centreY = option.rect.center().y();
    // Icons are rendered for the device's pixel ratio so they stay sharp on high-density screens;
    // without a device 1.0 is used.
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    int textRight = option.rect.right() - kRecordDelegatePadding;
    if (!m_actions.isEmpty()) {
        for (int i = 0; i < m_actions.size(); ++i) {
            const RowAction& action = m_actions.at(i);
            const QRect button = actionRect(option.rect, i);
            const QColor tint = action.color.isValid() ? action.color : colors.secondaryText;
            // The 22-pixel icon is centred in the 40-pixel button, hence the offset of 11.
            painter->drawPixmap(button.center().x() - 11, button.center().y() - 11,
                                Icons::pixmap(action.icon, tint, 22, dpr));
        }
        // Text stops 4 pixels left of action 0, the leftmost button.
        textRight = actionRect(option.rect, 0).left() - 4;
    }
    if (!markIcon.isEmpty()) {
        // The mark sits right against the text's end, and the text then gives up the mark's width
        // plus a 12-pixel gap.
        painter->drawPixmap(textRight - kMark, centreY - kMark / 2,
                            Icons::pixmap(markIcon, markColor, kMark, dpr));
        textRight -= kMark + 12;
    }

    int textLeft = option.rect.left() + kRecordDelegatePadding;
    if (!leadIcon.isEmpty()) {
        painter->drawPixmap(textLeft, centreY - kLead / 2, Icons::pixmap(leadIcon, leadColor, kLead, dpr));
        textLeft += kLead + kRecordDelegatePadding;
    }
    // Clamped at zero so a narrow row elides everything instead of drawing into a negative width.
    const int room = std::max(0, textRight - textLeft);
    const int gap = 2;
    // Extra lines beyond the room the list gives go on the last one.
    QStringList lines = subtitle.split(u'\n');
    // E.g. with room for 2 lines, "a\nb\nc" becomes "a" and "b c": each pass appends the last line
    // to the one before it.
    while (lines.size() > m_subtitleLines)
        lines[lines.size() - 2] += u' ' + lines.takeLast();
    // The title and subtitle lines form one block centred in the row, sized by the lines actually
    // drawn rather than m_subtitleLines.
    const int block = m_titleMetrics.height() + gap + int(lines.size()) * m_subtitleMetrics.height();
    const int top = centreY - block / 2;
    painter->setFont(m_titleFont);
    painter->setPen(colors.primaryText);
    painter->drawText(QRect(textLeft, top, room, m_titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      m_titleMetrics.elidedText(title, Qt::ElideRight, room));
    painter->setFont(m_subtitleFont);
    painter->setPen(colors.secondaryText);
    int lineTop = top + m_titleMetrics.height() + gap;
    for (const QString& line : std::as_const(lines)) {
        painter->drawText(QRect(textLeft, lineTop, room, m_subtitleMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          m_subtitleMetrics.elidedText(line, Qt::ElideRight, room));
        lineTop += m_subtitleMetrics.height();
    }
    // Drawn last so the focus ring sits over every other part of the row.
    paintFocusRing(*painter, option, option.rect, 6);
    painter->restore();
}

bool RecordDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
    if (event && view) {
        for (int i = 0; i < m_actions.size(); ++i) {
            // Over a button the tooltip is that action's text and true is returned, so the base
            // handler never shows the row's own tooltip; elsewhere the base handles the event.
            if (actionRect(option.rect, i).contains(event->pos())) {
                QToolTip::showText(event->globalPos(), plainToolTip(m_actions.at(i).tooltip),
                                   view->viewport());
                return true;
            }
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace korva
