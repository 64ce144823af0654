/*
 * Draws a push button whose leading icon is swapped for a turning ring while busy. setBusy
 * disables the button, changes its text and starts a timer; each tick advances m_angle and paints
 * the ring into the icon. Leaving busy stops the timer and rebuilds the themed icon from
 * m_iconName. The constructor and setBusy build the same Normal/Disabled icon pair from iconColor,
 * which picks a colour by variant.
 */
#include "components/busy_icon_button.h"

#include "shell/icons.h"
#include "shell/theme.h"

#include <QPainter>

namespace korva {

namespace {
constexpr int kIconSize = 20;
} // namespace

BusyIconButton::BusyIconButton(const QString& text, const QString& iconName, const QString& variant,
                               QWidget* parent)
    : QPushButton(text, parent)
    , m_label(text)
    , m_iconName(iconName)
    , m_variant(variant) {
    setProperty("variant", variant);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(kIconSize, kIconSize));
    QIcon icon;
    icon.addPixmap(Icons::pixmap(iconName, iconColor(true), kIconSize), QIcon::Normal);
    icon.addPixmap(Icons::pixmap(iconName, iconColor(false), kIconSize), QIcon::Disabled);
    setIcon(icon);
    // At 33 ms per tick and 12 degrees per step, 30 steps make a full turn in about one second.
    m_timer.setInterval(33);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 12) % 360;
        paintRing();
    });
}

QColor BusyIconButton::iconColor(bool enabled) const {
    const AppColors& colors = AppTheme::current();
    if (!enabled) {
        QColor disabled = colors.primaryText;
        // Any disabled icon is the primary text colour at 38% opacity, whatever the variant.
        disabled.setAlphaF(0.38f);
        return disabled;
    }
    if (m_variant == QLatin1String("filled"))
        return colors.onPrimary;
    if (m_variant == QLatin1String("danger"))
        return colors.onError;
    if (m_variant == QLatin1String("tonal"))
        return colors.onPrimaryContainer;
    return colors.accent;
}

// Returns early only when the call changes nothing: not busy again, or busy again with the same
// text. Busy with a new text repaints the ring and restarts the timer.
void BusyIconButton::setBusy(bool busy, const QString& busyText) {
    if (busy == m_busy && (!busy || text() == (busyText.isEmpty() ? m_label : busyText)))
        return;
    m_busy = busy;
    setEnabled(!busy);
    if (busy) {
        setText(busyText.isEmpty() ? m_label : busyText);
        paintRing();
        m_timer.start();
    } else {
        m_timer.stop();
        setText(m_label);
        QIcon icon;
        icon.addPixmap(Icons::pixmap(m_iconName, iconColor(true), kIconSize), QIcon::Normal);
        icon.addPixmap(Icons::pixmap(m_iconName, iconColor(false), kIconSize), QIcon::Disabled);
        setIcon(icon);
    }
}

void BusyIconButton::setLabel(const QString& text) {
    m_label = text;
    if (!m_busy)
        setText(text);
}

void BusyIconButton::paintRing() {
    const qreal dpr = devicePixelRatioF();
    QPixmap pixmap(QSize(kIconSize, kIconSize) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal stroke = 2.5;
        // With a 2.5 px pen the box starts at 2.25 px and is 15.5 px wide, so the stroke and its
        // round caps stay 1 px inside the 20 px pixmap.
        const QRectF box(stroke / 2 + 1, stroke / 2 + 1, kIconSize - stroke - 2, kIconSize - stroke - 2);
        QPen pen(iconColor(false), stroke);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // Qt arcs are in sixteenths of a degree and positive angles run anticlockwise, so a start
        // of −m_angle makes the 270° arc turn clockwise as m_angle grows.
        painter.drawArc(box, -m_angle * 16, 270 * 16);
    }
    QIcon icon;
    // The same pixmap goes in both modes because the button is disabled while busy, so the
    // Disabled slot is the one shown.
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Disabled);
    setIcon(icon);
}

} // namespace korva
