#include "operator_robot.h"

#include "app_state/app_services.h"
#include "config/route_paths.h"
#include "platform/clock.h"
#include "shell/main_window.h"
#include "shell/router.h"

#include <chrono>

namespace korva::tools {

namespace {
// How long the operator looks at an occurrence before concluding it, and at an empty queue.
constexpr int kReadingMs = 300;
constexpr int kIdleMs = 1000;
// Every this many rounds he opens the queue screen for a moment.
constexpr int kQueueEvery = 5;
} // namespace

OperatorRobot::OperatorRobot(MainWindow& window, AppServices& services, Login login, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_services(services)
    , m_login(std::move(login)) {}

QCoro::Task<> OperatorRobot::pause(int ms) {
    co_await Clock::system().sleep(std::chrono::milliseconds(ms));
}

QCoro::Task<> OperatorRobot::signIn() {
    // As an operator would: once the splash has given way to the login screen.
    while (!m_stop && m_window.router().location() != routes::login)
        co_await pause(100);
    if (m_stop)
        co_return;
    co_await m_services.login(m_login.login, m_login.senha, m_login.empresa);
    m_signedIn = true;
}

QCoro::Task<> OperatorRobot::run() {
    try {
        co_await signIn();
    } catch (const std::exception& error) {
        m_fatalError = QStringLiteral("login failed: ") + QString::fromUtf8(error.what());
    }
    while (m_signedIn && !m_stop) {
        ++m_rounds;
        // A copy: every conclusion reloads the list.
        const QList<OcorrenciaModel> abertas = m_services.ocorrencias();
        for (const OcorrenciaModel& ocorrencia : abertas) {
            if (m_stop)
                break;
            co_await work(ocorrencia.id);
        }
        if (m_rounds % kQueueEvery == 0 && !m_stop) {
            m_window.router().go(routes::liveFila);
            co_await pause(kReadingMs);
            m_window.router().go(routes::dashboard);
        }
        if (!m_stop)
            co_await pause(abertas.isEmpty() ? kIdleMs : kReadingMs);
    }
    m_finished = true;
}

QCoro::Task<> OperatorRobot::work(qint64 id) {
    m_window.router().go(routes::ocorrenciaDetalhe(id));
    m_services.atenderOcorrenciaAlarm();
    const QString descricao = QStringLiteral("Falso alarme, cliente avisado (robô de teste)");
    try {
        // An administrator takes it even from a colleague who left it locked.
        co_await m_services.travarOcorrencia(int(id), true);
        ++m_taken;
        co_await pause(kReadingMs);
        co_await m_services.resolverOcorrencia(int(id), descricao, QString());
        m_services.clearAlerta();
        ++m_concluded;
        if (m_services.holdsLock(id))
            co_await m_services.liberarOcorrencia(int(id));
    } catch (const std::exception& error) {
        ++m_refusals;
        m_lastRefusal = QString::fromUtf8(error.what());
    }
    m_window.router().go(routes::dashboard);
}

} // namespace korva::tools
