#pragma once

#include <QPushButton>
#include <QString>
#include <QTimer>

namespace korva {

// A push button with a leading icon that, while busy, is disabled, reads another text and shows a
// small turning ring in place of its icon.
class BusyIconButton : public QPushButton {
    Q_OBJECT
public:
    // variant: the style sheet's button variant ("filled", "tonal", "text", "danger").
    BusyIconButton(const QString& text, const QString& iconName, const QString& variant,
                   QWidget* parent = nullptr);

    // `busyText`: what the button reads while busy (empty: its label).
    void setBusy(bool busy, const QString& busyText = {});
    bool isBusy() const { return m_busy; }
    // The label, also while busy.
    QString label() const { return m_label; }
    void setLabel(const QString& text);

private:
    void paintRing();
    QColor iconColor(bool enabled) const;

    QString m_label;
    QString m_iconName;
    QString m_variant;
    bool m_busy = false;
    int m_angle = 0;
    // Visual only: real time, not the injectable clock.
    QTimer m_timer;
};

} // namespace korva
