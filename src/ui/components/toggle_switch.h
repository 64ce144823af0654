#pragma once

#include <QAbstractButton>
#include <QColor>

namespace korva {

// An on/off switch in the Material look: a track and a thumb that moves to the end when on.
// Checkable; Space toggles it and it shows keyboard focus like every other control.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    // The thumb's colour when on (the theme's primary colour unless set).
    void setOnColor(const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_onColor;
};

} // namespace korva
