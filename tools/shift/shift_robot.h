#pragma once

#include "demo_server_process.h"

#include <QElapsedTimer>
#include <QObject>

#include <QCoroTask>

#include <random>

namespace korva {
class AppServices;
class DashboardPage;
class MainWindow;
class OcorrenciaDetalhePage;
} // namespace korva

namespace korva::shift {

class ShiftLedger;

// How a person works a shift, in milliseconds (drawn uniformly from each range).
struct Behaviour {
    int answerMinMs = 500; // from the prompt appearing to "Atender"
    int answerMaxMs = 3000;
    int workMinMs = 5000; // on the occurrence's screen before concluding or holding it
    int workMaxMs = 40000;
    double concludeShare = 0.8; // the rest is put on hold
    double awayChance = 0.1;    // after each occurrence, away from the console
    int awayMs = 60000;
};

// An operator at one console: signs in, waits on the dashboard for the "Ocorrência pendente" prompt,
// answers "Atender" after a human delay, works the occurrence on its screen and concludes it or puts
// it on hold with the screen's own buttons; now and then leaves the console for a minute.
class ShiftRobot : public QObject {
    Q_OBJECT
public:
    using Login = tools::DemoServerProcess::Login;

    ShiftRobot(int index, MainWindow& window, AppServices& services, Login login, ShiftLedger& ledger,
               const QElapsedTimer& runClock, const Behaviour& behaviour, quint64 seed,
               QObject* parent = nullptr);

    QCoro::Task<> run();
    // Ends the run after the occurrence at hand.
    void stop() { m_stop = true; }
    bool finished() const { return m_finished; }
    bool signedIn() const { return m_signedIn; }
    // At the console with nothing in hand.
    bool free() const { return m_signedIn && !m_away && !m_busy && !m_finished; }
    // An occurrence in hand (from "Atender" until its screen is left).
    bool busy() const { return m_busy; }
    // At the dashboard with nothing offered: idle unless the console offers something.
    bool waitingForPrompt() const { return free() && m_waitingForPrompt; }
    const QString& fatalError() const { return m_fatalError; }

private:
    QCoro::Task<> signIn();
    QCoro::Task<> answer(DashboardPage* page);
    QCoro::Task<> work(OcorrenciaDetalhePage* page, qint64 id);
    QCoro::Task<> pause(int ms);
    int draw(int minMs, int maxMs);
    DashboardPage* dashboard() const;
    OcorrenciaDetalhePage* detail() const;
    qint64 now() const;

    int m_index;
    MainWindow& m_window;
    AppServices& m_services;
    Login m_login;
    ShiftLedger& m_ledger;
    const QElapsedTimer& m_runClock;
    Behaviour m_behaviour;
    std::mt19937_64 m_random;
    bool m_stop = false;
    bool m_finished = false;
    bool m_signedIn = false;
    bool m_away = false;
    bool m_busy = false;
    bool m_waitingForPrompt = false;
    QString m_fatalError;
};

} // namespace korva::shift
