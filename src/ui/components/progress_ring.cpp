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

void ProgressRing::paintEvent(QPaintEvent*) {
    const AppColors& colors = AppTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = qMax(2.0, m_diameter / 10.0);
    const QRectF box = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QPen track(m_track.value_or(colors.alternate), stroke);
    painter.setPen(track);
    painter.drawEllipse(box);
    QPen arc(m_arc.value_or(colors.primary), stroke, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(arc);
    // Qt angles are in 1/16 degree, counter-clockwise: turn clockwise.
    painter.drawArc(box, -m_angle * 16, 100 * 16);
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
