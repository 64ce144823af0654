/*
 * Paints a counter as a rounded card: a translucent tint of its colour over the theme background,
 * a border that strengthens with focus, the value in large type, and the label along the bottom.
 * The value is the button's own text, so setValue and value() go through QAbstractButton. Hover is
 * tracked by hand in enterEvent and leaveEvent and sets the strength of the tint.
 */
#include "pages/dashboard_page/counter_card.h"

#include "shell/theme.h"

#include <QPainter>

namespace korva {

CounterCard::CounterCard(const QString& label, const QColor& color, bool tappable, QWidget* parent)
    : ActivatableButton(parent)
    , m_label(label)
    , m_color(color) {
    setText(QStringLiteral("0"));
    setEnabled(true);
    setFocusPolicy(tappable ? Qt::StrongFocus : Qt::NoFocus);
    // A non-tappable card passes mouse events to what lies beneath it and takes no focus, so
    // neither clicks nor keys can activate it.
    setAttribute(Qt::WA_TransparentForMouseEvents, !tappable);
    if (tappable)
        setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CounterCard::setValue(const QString& value) {
    if (value == text())
        return;
    setText(value);
}

QSize CounterCard::sizeHint() const {
    return {150, 96};
}

QSize CounterCard::minimumSizeHint() const {
    return {96, 96};
}

void CounterCard::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CounterCard::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CounterCard::paintEvent(QPaintEvent*) {
    const AppColors& colors = AppTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_color;
    // The fill alpha is 0.12 at rest, 0.18 on hover and 0.24 while pressed; pressed wins over
    // hover.
    fill.setAlphaF(isDown() ? 0.24f : m_hovered ? 0.18f : 0.12f);
    QColor border = m_color;
    border.setAlphaF(hasFocus() ? 1.0f : 0.35f);
    painter.setBrush(colors.secondaryBackground);
    painter.setPen(Qt::NoPen);
    // The half-pixel inset puts a 1 px pen on whole pixels instead of splitting it across two.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(card, 12, 12);
    painter.setBrush(fill);
    painter.setPen(QPen(border, hasFocus() ? 2 : 1));
    // The same shape is drawn twice. The first pass is opaque theme background, so the translucent
    // tint never shows what is behind the card; the second adds the tint and the border.
    painter.drawRoundedRect(card, 12, 12);

    // The number in the counter's colour, darker on light screens so it stays readable.
    const QColor ink = colors.dark ? m_color.lighter(125) : m_color.darker(125);
    const QRect inner = rect().adjusted(16, 12, -16, -12);
    QFont number = AppTheme::fontOverride(TypeStyle::headlineLarge, FontFamily::InterTight, 700);
    painter.setFont(number);
    painter.setPen(ink);
    const QFontMetrics numberMetrics(number);
    // The number fills the top line of the inner area at its font height. It is elided on the
    // right when wider than the card minus 32 px of padding.
    painter.drawText(QRect(inner.left(), inner.top(), inner.width(), numberMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     numberMetrics.elidedText(text(), Qt::ElideRight, inner.width()));
    const QFont labelFont = AppTheme::font(TypeStyle::labelMedium);
    painter.setFont(labelFont);
    painter.setPen(colors.secondaryText);
    const QFontMetrics labelMetrics(labelFont);
    // The label is anchored to the inner bottom, so extra card height opens space between the
    // number and the label.
    painter.drawText(
        QRect(inner.left(), inner.bottom() - labelMetrics.height(), inner.width(), labelMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, labelMetrics.elidedText(m_label, Qt::ElideRight, inner.width()));
}

} // namespace korva
