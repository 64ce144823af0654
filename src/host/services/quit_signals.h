#pragma once

#include <QObject>

class QSocketNotifier;

namespace korva {

// SIGTERM, SIGINT and SIGHUP (the desktop session ending, Ctrl+C, the terminal gone) reach the
// event loop as received() instead of ending the process on the spot, so that it can end in order.
// One instance per process; the default handling comes back when it goes. Nothing on Windows.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

Q_SIGNALS:
    void received(int signal);

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace korva
