#pragma once

#include "components/activatable_button.h"
#include <QColor>
#include <QString>

namespace korva {

// One of the dashboard's counters: a large number over its label, tinted with its colour. A
// tappable counter behaves as a button (mouse, Enter, Space); the others only show their value.
class CounterCard : public ActivatableButton {
    Q_OBJECT
public:
    CounterCard(const QString& label, const QColor& color, bool tappable, QWidget* parent = nullptr);

    void setValue(const QString& value);
    QString value() const { return text(); }
    QString label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_label;
    QColor m_color;
    bool m_hovered = false;
};

} // namespace korva
