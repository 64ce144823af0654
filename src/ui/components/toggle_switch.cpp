/*
 * Draws a checkable button as a rounded track with a round thumb. The constructor makes it a
 * fixed-size, focusable, checkable control. paintEvent takes every colour from the checked,
 * enabled and focus state, and setOnColor replaces the theme's primary colour for the on state.
 */
#include "components/toggle_switch.h"

#include "shell/theme.h"

#include <QPainter>

namespace korva {

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::setOnColor(const QColor& color) {
    m_onColor = color;
    update();
}

QSize ToggleSwitch::sizeHint() const {
    return {56, 36};
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    const AppColors& colors = AppTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 44×20 track leaves 6 px on each side and 8 px above and below in the 56×36 hint, room
    // for the focus ring 4 px outside it.
    const QRectF track(6, 8, 44, 20);
    const bool on = isChecked();
    const QColor accent = m_onColor.isValid() ? m_onColor : colors.primary;
    QColor trackColor = on ? accent : colors.outline;
    trackColor.setAlphaF(on ? 0.5f : 0.45f);
    if (!isEnabled())
        trackColor.setAlphaF(0.2f);
    if (hasFocus()) {
        painter.setPen(QPen(colors.accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-4, -4, 4, 4), 14, 14);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor);
    painter.drawRoundedRect(track, 10, 10);
    const qreal d = 24;
    // The 24 px thumb overhangs the track by 2 px. When on, its left edge is 50 - 24 + 2 = 28.
    // When off, it is 6 - 2 = 4. It is centred on y 18.
    const QRectF thumb(on ? track.right() - d + 2 : track.left() - 2, track.center().y() - d / 2, d, d);
    QColor thumbColor = on ? accent : colors.secondaryBackground;
    if (!isEnabled())
        thumbColor = colors.outlineVariant;
    painter.setBrush(thumbColor);
    painter.setPen(on ? Qt::NoPen : QPen(colors.outline, 1));
    painter.drawEllipse(thumb);
}

} // namespace korva
