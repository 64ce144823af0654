/*
 * An indeterminate spinner widget: a timer advances the angle and requests a repaint, and
 * paintEvent draws the track and turning arc through the static paintArc, which other code can
 * call to draw the ring with its own painter. The timer runs only between show and hide. Colours
 * fall back to the theme's primary and alternate when unset.
 */
#include "components/progress_ring.h"

#include "shell/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace korva {

ProgressRing::ProgressRing(int diameter, QWidget* parent)
    : QWidget(parent)
    , m_diameter(diameter) {
    setObjectName(QStringLiteral("progressRing"));
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Visual only: real time, not the injectable clock.
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The modulo keeps the angle within 0 to 359 however long the ring turns.
        m_angle = (m_angle + 8) % 360;
        update();
    });
}

void ProgressRing::setColors(std::optional<QColor> arc, std::optional<QColor> track) {
    m_arc = arc;
    m_track = track;
    update();
}

QSize ProgressRing::sizeHint() const {
    return {m_diameter, m_diameter};
}

void ProgressRing::paintArc(QPainter& painter, const QRectF& outer, int angle, const QColor& arc,
                            const QColor& track) {
    painter.setRenderHint(QPainter::Antialiasing);
    // A tenth of the diameter but never under 2: a 24-pixel ring gets 2.4, a 12-pixel one 2.
    const qreal stroke = qMax(2.0, outer.width() / 10.0);
    // A pen is centred on its path, so insetting by half the stroke keeps the whole ring inside
    // the rectangle.
    const QRectF box = outer.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    painter.setPen(QPen(track, stroke));
    painter.drawEllipse(box);
    // Round caps soften the arc's ends; the arc always spans 100 degrees.
    painter.setPen(QPen(arc, stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt angles are in 1/16 degree, counter-clockwise: turn clockwise.
    painter.drawArc(box, -angle * 16, 100 * 16);
}

void ProgressRing::paintEvent(QPaintEvent*) {
    const AppColors& colors = AppTheme::current();
    QPainter painter(this);
    paintArc(painter, QRectF(rect()), m_angle, m_arc.value_or(colors.primary),
             m_track.value_or(colors.alternate));
}

void ProgressRing::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_timer.start();
}

void ProgressRing::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer.stop();
}

} // namespace korva
