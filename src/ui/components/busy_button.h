#pragma once

#include <QPushButton>
#include <QString>
#include <QTimer>

namespace korva {

class ProgressRing;

// A push button that, while busy, is disabled and shows a small turning ring: in place of its
// label, or, when it has a leading icon, in place of the icon while it reads a busy text
// ("Concluindo…").
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    // variant: the style sheet's button variant ("filled", "tonal", "text", "danger").
    BusyButton(const QString& text, const QString& variant, QWidget* parent = nullptr);

    // A Material icon before the label.
    void setLeadingIcon(const QString& iconName);
    // `busyText`: what a button with an icon reads while busy (empty: its label).
    void setBusy(bool busy, const QString& busyText = {});
    bool isBusy() const { return m_busy; }
    // The label, also while busy.
    QString label() const { return m_label; }
    void setLabel(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QColor iconColor(bool enabled) const;
    void showIcon();
    void showRingFrame();

    ProgressRing* m_ring;
    QString m_label;
    QString m_variant;
    QString m_iconName;
    bool m_busy = false;
    int m_angle = 0;
    // Turns the ring drawn in the icon's place. Visual only: real time, not the injectable clock.
    QTimer m_frames;
};

} // namespace korva
