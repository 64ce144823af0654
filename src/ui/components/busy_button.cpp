#include "components/busy_button.h"

#include "components/progress_ring.h"

namespace korva {

BusyButton::BusyButton(const QString& text, const QString& variant, QWidget* parent)
    : QPushButton(text, parent)
    , m_ring(new ProgressRing(20, this))
    , m_label(text) {
    setProperty("variant", variant);
    setCursor(Qt::PointingHandCursor);
    m_ring->hide();
}

void BusyButton::setBusy(bool busy) {
    m_busy = busy;
    // The button keeps its width while its label is away.
    setMinimumWidth(busy ? width() : 0);
    setEnabled(!busy);
    setText(busy ? QString() : m_label);
    m_ring->setVisible(busy);
    m_ring->move((width() - m_ring->width()) / 2, (height() - m_ring->height()) / 2);
}

void BusyButton::setLabel(const QString& text) {
    m_label = text;
    if (!m_busy)
        setText(text);
}

void BusyButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    m_ring->move((width() - m_ring->width()) / 2, (height() - m_ring->height()) / 2);
}

} // namespace korva
