#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

class QPainter;

#include <optional>

namespace korva {

// A small indeterminate circular progress indicator: a turning arc in the brand colour on a track.
// It only animates while visible.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(int diameter = 24, QWidget* parent = nullptr);

    // Colours other than the theme's primary on alternate (white on a filled button).
    void setColors(std::optional<QColor> arc, std::optional<QColor> track);

    QSize sizeHint() const override;

    // One frame of the ring in `box`: the track, then the arc turned by `angle` degrees.
    static void paintArc(QPainter& painter, const QRectF& box, int angle, const QColor& arc,
                         const QColor& track);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    int m_angle = 0;
    std::optional<QColor> m_arc;
    std::optional<QColor> m_track;
    QTimer m_timer;
};

} // namespace korva
