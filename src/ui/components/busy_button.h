#pragma once

#include <QPushButton>
#include <QString>

namespace korva {

class ProgressRing;

// A push button that, while busy, is disabled and shows a small turning ring instead of its label.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    // variant: the style sheet's button variant ("filled", "tonal", "text", "danger").
    BusyButton(const QString& text, const QString& variant, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // The label, also while busy.
    QString label() const { return m_label; }
    void setLabel(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ProgressRing* m_ring;
    QString m_label;
    bool m_busy = false;
};

} // namespace korva
