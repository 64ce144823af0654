#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace korva {

// A screen's top bar: the menu button (or a back arrow), the title and action buttons at the end.
class TopBar : public QWidget {
    Q_OBJECT
public:
    enum class Leading { Menu, Back, None };

    TopBar(const QString& title, Leading leading, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    // An icon button at the end of the bar, in the order added.
    QToolButton* addAction(const QString& iconName, const QString& toolTip, const QString& objectName);
    // Any widget at the end of the bar (a chip, a switch).
    void addWidget(QWidget* widget);
    // A status shown between the title and the actions (the channel's state on every screen).
    void setStatusWidget(QWidget* widget);
    // Another background and foreground (title, icons) than the theme's, e.g. a red bar for an
    // urgent item; none restores the theme's.
    void setColors(std::optional<QColor> background, std::optional<QColor> foreground);
    std::optional<QColor> background() const { return m_background; }
    std::optional<QColor> foreground() const { return m_foreground; }

Q_SIGNALS:
    void menuClicked();
    void backClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_status;
    QHBoxLayout* m_actions;
    QLabel* m_title;
    std::optional<QColor> m_background;
    std::optional<QColor> m_foreground;
};

} // namespace korva
