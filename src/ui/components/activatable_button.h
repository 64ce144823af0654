#pragma once

#include <QAbstractButton>
#include <QKeyEvent>

namespace korva {

// A painted button (counter card, menu entry) that Enter activates as well as Space, as the
// operator expects of anything that takes the keyboard focus.
class ActivatableButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isEnabled() &&
            !event->isAutoRepeat()) {
            click();
            event->accept();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
};

} // namespace korva
