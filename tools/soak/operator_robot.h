#pragma once

#include "demo_server_process.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

namespace korva {
class AppServices;
class MainWindow;
} // namespace korva

namespace korva::tools {

// An operator at the console for as long as the soak runs: signs in on the login screen's behalf,
// then takes every open occurrence ("Atender" and its lock, through AppServices, with the
// occurrence's screen shown), concludes it and goes back to the dashboard; now and then he looks
// at the queue. Refusals (an occurrence concluded meanwhile) are counted, not fatal.
class OperatorRobot : public QObject {
    Q_OBJECT
public:
    using Login = DemoServerProcess::Login;

    OperatorRobot(MainWindow& window, AppServices& services, Login login, QObject* parent = nullptr);

    QCoro::Task<> run();
    // Ends the run after the occurrence at hand.
    void stop() { m_stop = true; }
    bool finished() const { return m_finished; }
    bool signedIn() const { return m_signedIn; }

    int taken() const { return m_taken; }
    int concluded() const { return m_concluded; }
    int refusals() const { return m_refusals; }
    const QString& lastRefusal() const { return m_lastRefusal; }
    const QString& fatalError() const { return m_fatalError; }

private:
    QCoro::Task<> signIn();
    QCoro::Task<> work(qint64 id);
    QCoro::Task<> pause(int ms);

    MainWindow& m_window;
    AppServices& m_services;
    Login m_login;
    bool m_stop = false;
    bool m_finished = false;
    bool m_signedIn = false;
    int m_rounds = 0;
    int m_taken = 0;
    int m_concluded = 0;
    int m_refusals = 0;
    QString m_lastRefusal;
    QString m_fatalError;
};

} // namespace korva::tools
