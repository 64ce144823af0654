/*
 * Paints a status chip as a widget, sized and drawn by the same chipSize and paintChip helpers,
 * with its text as the accessible name.
 */
#include "components/status_chip.h"

#include "components/ui_helpers.h"

#include <QPainter>

namespace korva {

StatusChip::StatusChip(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusChip::setStatus(const QString& text, const QColor& color) {
    m_text = text;
    m_color = color;
    setAccessibleName(text);
    // The text sets the size hint, so the layout is told to ask for it again.
    updateGeometry();
    update();
}

QSize StatusChip::sizeHint() const {
    return chipSize(m_text);
}

void StatusChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintChip(painter, rect(), m_text, m_color);
}

} // namespace korva
