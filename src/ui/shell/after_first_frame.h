#pragma once

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <utility>

namespace korva {

// Runs work once, right after the window's first frame (its first paint has been handled), or after
// a second when no frame comes (a window that starts hidden): what the first frame does not show
// waits until then. Owned by the window (nothing runs once the window is gone); gone once run.
class AfterFirstFrame : public QObject {
public:
    AfterFirstFrame(QWidget& window, std::function<void()> work)
        : QObject(&window)
        , m_work(std::move(work)) {
        window.installEventFilter(this);
        QTimer::singleShot(std::chrono::seconds(1), this, &AfterFirstFrame::run);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched == parent())
            QTimer::singleShot(0, this, &AfterFirstFrame::run);
        return false;
    }

private:
    void run() {
        if (!m_work)
            return;
        parent()->removeEventFilter(this);
        std::exchange(m_work, nullptr)();
        deleteLater();
    }

    std::function<void()> m_work;
};

} // namespace korva
