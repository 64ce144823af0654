#pragma once

#include <QColor>
#include <QWidget>

namespace korva {

// A status chip as a widget: the label on its colour at 15 % opacity (as the lists paint it).
class StatusChip : public QWidget {
    Q_OBJECT
public:
    explicit StatusChip(QWidget* parent = nullptr);
    void setStatus(const QString& text, const QColor& color);
    QString text() const { return m_text; }
    QColor color() const { return m_color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_color;
};

} // namespace korva
