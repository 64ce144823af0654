/*
 * Draws a rounded pill with a tone-coloured dot and a text, sized from the font and that text.
 * Subclasses call display with a View. Only a real change updates visibility, tooltip, accessible
 * name and geometry, and a Hidden tone hides the widget.
 */
#include "components/status_pill.h"
#include "components/ui_helpers.h"

#include "shell/theme.h"

#include <QPainter>

namespace korva {

namespace {
constexpr int kDot = 8;
constexpr int kStatusPillPadding = 10;

// Ok is green and Warning orange; Danger and any other tone fall to red.
QColor toneColor(StatusPill::Tone tone) {
    switch (tone) {
    case StatusPill::Tone::Ok:
        return StateColors::green;
    case StatusPill::Tone::Warning:
        return StateColors::orange;
    default:
        return StateColors::red;
    }
}
} // namespace

StatusPill::StatusPill(QWidget* parent)
    : QWidget(parent) {
    setFont(AppTheme::font(TypeStyle::labelMedium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setVisible(false);
}

bool StatusPill::display(const View& view, const QString& tooltip) {
    // Compares against the cleaned tooltip, since toolTip() holds the plainToolTip form.
    if (view.tone == m_view.tone && view.text == m_view.text && plainToolTip(tooltip) == toolTip())
        return false;
    m_view = view;
    setVisible(view.tone != Tone::Hidden);
    setToolTip(plainToolTip(tooltip));
    // The accessible name keeps the tooltip as given, without plainToolTip.
    setAccessibleName(tooltip);
    updateGeometry();
    update();
    return true;
}

QSize StatusPill::sizeHint() const {
    const QFontMetrics metrics(font());
    // Width is 10 padding, 8 dot, 6 gap, the text, then 10 padding; height is the font's line plus
    // 10. For example, a 60-px text gives 94 px.
    return {kStatusPillPadding + kDot + 6 + metrics.horizontalAdvance(m_view.text) + kStatusPillPadding,
            metrics.height() + 10};
}

void StatusPill::paintEvent(QPaintEvent*) {
    if (m_view.tone == Tone::Hidden)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = toneColor(m_view.tone);
    QColor fill = accent;
    fill.setAlphaF(0.16f);
    // Inset by half a pixel so the antialiased edge stays inside the widget.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // A radius of half the height makes both ends semicircles.
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setBrush(accent);
    painter.drawEllipse(QRectF(kStatusPillPadding, (height() - kDot) / 2.0, kDot, kDot));
    painter.setPen(AppTheme::current().primaryText);
    painter.drawText(
        QRect(kStatusPillPadding + kDot + 6, 0, width() - kStatusPillPadding * 2 - kDot - 6, height()),
        Qt::AlignVCenter | Qt::AlignLeft, m_view.text);
}

} // namespace korva
