#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace korva {

class AppServices;
class Clock;
class ClockTimer;

// Brief messages at the bottom of the main window, one at a time in the order asked for: 4 seconds
// unless a screen asks for another duration, in the standard dark look or in red. Screens change,
// the queue stays. Times come from the Clock, so tests advance them.
class SnackBar : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Normal, Error };
    // A button at the end of the message ("Abrir", "Abrir pasta"): runs and dismisses it.
    struct Action {
        QString label;
        std::function<void()> run;
    };
    struct Message {
        QString text;
        std::chrono::milliseconds duration;
        Kind kind;
        QList<Action> actions = {};
    };
    static constexpr std::chrono::milliseconds defaultDuration{4000};

    SnackBar(Clock& clock, QWidget* window);
    ~SnackBar() override;

    void showMessage(const QString& text, std::chrono::milliseconds duration = defaultDuration,
                     Kind kind = Kind::Normal);
    void showError(const QString& text, std::chrono::milliseconds duration = defaultDuration);
    // A message with buttons stays longer: there is something to click.
    void showMessage(const QString& text, QList<Action> actions,
                     std::chrono::milliseconds duration = std::chrono::milliseconds(8000));
    // The message on screen goes at once; the next one follows.
    void dismiss();

    // Every message asked for during the run, in order (tests and diagnostics).
    const QList<Message>& history() const { return m_history; }
    // The message on screen, if any.
    std::optional<Message> current() const { return m_current; }
    int queued() const { return int(m_queue.size()); }

Q_SIGNALS:
    void messageShown(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showMessage(const Message& message);
    void showNext();
    void place();

    Clock& m_clock;
    std::unique_ptr<ClockTimer> m_timer;
    QLabel* m_text;
    QList<QPushButton*> m_buttons;
    QList<Message> m_history;
    QList<Message> m_queue;
    std::optional<Message> m_current;
};

// Awaits `task`; a failure is shown in red as the one error text. False when it failed. The snack
// bar outlives every screen, so the screen that asked may be gone by then.
QCoro::Task<bool> reportingFailure(SnackBar& snackBar, QCoro::Task<> task);

// `text` about a file the operator saved at `path`, with "Abrir" and "Abrir pasta".
void showSavedFile(SnackBar& snackBar, AppServices& services, const QString& text, const QString& path);

} // namespace korva
