#pragma once

#include <QString>
#include <QWidget>

namespace korva {

// A small rounded label with a coloured dot, as the top bar shows states (the channel, the sound).
// Hidden while its tone is Hidden.
class StatusPill : public QWidget {
    Q_OBJECT
public:
    enum class Tone { Hidden, Ok, Warning, Danger };
    struct View {
        Tone tone = Tone::Hidden;
        QString text;
    };

    explicit StatusPill(QWidget* parent = nullptr);

    const View& view() const { return m_view; }
    QSize sizeHint() const override;

protected:
    // Shows `view`, with `tooltip` as its tooltip and accessible name; false when nothing changed.
    bool display(const View& view, const QString& tooltip);
    void paintEvent(QPaintEvent* event) override;

private:
    View m_view;
};

} // namespace korva
