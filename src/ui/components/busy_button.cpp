/*
 * A push button that can show it is working. With a leading icon, setBusy() replaces the icon with
 * a turning arc drawn into the icon slot and may swap the label. Without an icon, it blanks the
 * label and shows a ProgressRing centred on the button instead. The button is disabled for as long
 * as it is busy. A 33 ms timer advances the arc angle and redraws the frame.
 */
#include "components/busy_button.h"

#include "components/progress_ring.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QPainter>

namespace korva {

namespace {
constexpr int kIconSize = 20;
} // namespace

BusyButton::BusyButton(const QString& text, const QString& variant, QWidget* parent)
    : QPushButton(text, parent)
    , m_ring(new ProgressRing(20, this))
    , m_label(text)
    , m_variant(variant) {
    setProperty("variant", variant);
    setCursor(Qt::PointingHandCursor);
    m_ring->hide();
    // At 12 degrees every 33 ms, one turn takes 30 frames, about one second.
    m_frames.setInterval(33);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 12) % 360;
        showRingFrame();
    });
}

void BusyButton::setLeadingIcon(const QString& iconName) {
    m_iconName = iconName;
    setIconSize(QSize(kIconSize, kIconSize));
    if (!m_busy)
        showIcon();
}

// Disabled icons use the text colour at 38% opacity. Enabled icons take the colour that matches
// the variant's fill, and the accent for any other variant.
QColor BusyButton::iconColor(bool enabled) const {
    const AppColors& colors = AppTheme::current();
    if (!enabled) {
        QColor disabled = colors.primaryText;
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

void BusyButton::showIcon() {
    QIcon icon;
    // Both states get their own pixmap so the icon dims with the button when it is disabled.
    icon.addPixmap(Icons::pixmap(m_iconName, iconColor(true), kIconSize), QIcon::Normal);
    icon.addPixmap(Icons::pixmap(m_iconName, iconColor(false), kIconSize), QIcon::Disabled);
    setIcon(icon);
}

// Draws at the screen's device pixel ratio so the arc stays sharp. It uses the disabled colour
// because a busy button is always disabled, and it sets the same frame for both states.
void BusyButton::showRingFrame() {
    const qreal dpr = devicePixelRatioF();
    QPixmap pixmap(QSize(kIconSize, kIconSize) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        ProgressRing::paintArc(painter, QRectF(1, 1, kIconSize - 2, kIconSize - 2), m_angle, iconColor(false),
                               Qt::transparent);
    }
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Disabled);
    setIcon(icon);
}

void BusyButton::setBusy(bool busy, const QString& busyText) {
    m_busy = busy;
    setEnabled(!busy);
    if (!m_iconName.isEmpty()) {
        // The ring turns where the icon was; the label says what is going on.
        setText(busy && !busyText.isEmpty() ? busyText : m_label);
        if (busy) {
            showRingFrame();
            m_frames.start();
        } else {
            m_frames.stop();
            showIcon();
        }
        return;
    }
    // The button keeps its width while its label is away.
    setMinimumWidth(busy ? width() : 0);
    setText(busy ? QString() : m_label);
    m_ring->setVisible(busy);
    m_ring->move((width() - m_ring->width()) / 2, (height() - m_ring->height()) / 2);
}

void BusyButton::setLabel(const QString& text) {
    m_label = text;
    if (!m_busy)
        setText(text);
}

// Keeps the ring centred when the button changes size.
void BusyButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    m_ring->move((width() - m_ring->width()) / 2, (height() - m_ring->height()) / 2);
}

} // namespace korva
