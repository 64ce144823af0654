#pragma once

#include <QString>
#include <QWidget>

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

Q_SIGNALS:
    void menuClicked();
    void backClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_actions;
    QLabel* m_title;
};

} // namespace korva
