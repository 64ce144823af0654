#include "shift_robot.h"

#include "app_state/app_services.h"
#include "components/confirm_dialog.h"
#include "config/route_paths.h"
#include "pages/dashboard_page/dashboard_page.h"
#include "pages/ocorrencia_detalhe_page/ocorrencia_detalhe_page.h"
#include "platform/clock.h"
#include "shell/main_window.h"
#include "shell/router.h"
#include "shift_ledger.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <chrono>

namespace korva::shift {

namespace {
// How often the robot looks at the screen while it waits for something.
constexpr int kLookMs = 100;
// The screen answers a click within this, or the robot gives up on it.
constexpr int kScreenLimitMs = 15000;
} // namespace

ShiftRobot::ShiftRobot(int index, MainWindow& window, AppServices& services, Login login, ShiftLedger& ledger,
                       const QElapsedTimer& runClock, const Behaviour& behaviour, quint64 seed,
                       QObject* parent)
    : QObject(parent)
    , m_index(index)
    , m_window(window)
    , m_services(services)
    , m_login(std::move(login))
    , m_ledger(ledger)
    , m_runClock(runClock)
    , m_behaviour(behaviour)
    , m_random(seed) {}

qint64 ShiftRobot::now() const {
    return m_runClock.elapsed();
}

int ShiftRobot::draw(int minMs, int maxMs) {
    return std::uniform_int_distribution<int>(minMs, std::max(minMs, maxMs))(m_random);
}

QCoro::Task<> ShiftRobot::pause(int ms) {
    // In short steps: the end of the run does not wait for a person's minute away.
    for (int left = ms; left > 0 && !m_stop; left -= kLookMs)
        co_await Clock::system().sleep(std::chrono::milliseconds(std::min(left, kLookMs)));
}

DashboardPage* ShiftRobot::dashboard() const {
    return qobject_cast<DashboardPage*>(m_window.currentPage());
}

OcorrenciaDetalhePage* ShiftRobot::detail() const {
    return qobject_cast<OcorrenciaDetalhePage*>(m_window.currentPage());
}

QCoro::Task<> ShiftRobot::signIn() {
    while (!m_stop && m_window.router().location() != routes::login)
        co_await pause(kLookMs);
    if (m_stop)
        co_return;
    co_await m_services.login(m_login.login, m_login.senha, m_login.empresa);
    m_signedIn = true;
}

QCoro::Task<> ShiftRobot::run() {
    try {
        co_await signIn();
    } catch (const std::exception& error) {
        m_fatalError =
            QStringLiteral("login of %1 failed: %2").arg(m_login.login, QString::fromUtf8(error.what()));
    }
    while (m_signedIn && !m_stop) {
        DashboardPage* page = dashboard();
        if (!page) {
            // Back from the queue (where a conclusion lands), as an operator clicks "Dashboard".
            m_window.router().go(routes::dashboard);
            co_await pause(kLookMs);
            continue;
        }
        m_waitingForPrompt = !page->openPrompt();
        if (page->openPrompt())
            co_await answer(page);
        else
            co_await pause(kLookMs);
    }
    m_finished = true;
}

QCoro::Task<> ShiftRobot::answer(DashboardPage* page) {
    const QPointer<ConfirmDialog> prompt = page->openPrompt();
    co_await pause(draw(m_behaviour.answerMinMs, m_behaviour.answerMaxMs));
    // Closed or replaced while the operator read it: he looks again.
    page = dashboard();
    if (m_stop || !prompt || !page || page->openPrompt() != prompt.data())
        co_return;
    const std::optional<qint64> id = page->openPromptId();
    m_busy = true;
    m_waitingForPrompt = false;
    m_ledger.acknowledged(m_index, now());
    prompt->confirmButton()->click();

    // The occurrence's screen takes the lock, or the console brings the operator back.
    OcorrenciaDetalhePage* screen = nullptr;
    const qint64 limit = now() + kScreenLimitMs;
    while (now() < limit) {
        screen = detail();
        if (!screen || !screen->isLoading())
            break;
        co_await pause(kLookMs);
    }
    screen = detail();
    if (screen && !screen->isLoading() && screen->lockHeld() && id && !m_stop)
        co_await work(screen, *id);
    else if (screen && screen->somenteLeitura() && id)
        m_ledger.landedReadOnly(m_index, *id);
    m_busy = false;
    if (m_stop)
        co_return;
    if (std::bernoulli_distribution(m_behaviour.awayChance)(m_random)) {
        m_away = true;
        m_waitingForPrompt = false;
        m_window.router().go(routes::dashboard);
        co_await pause(m_behaviour.awayMs);
        m_away = false;
    }
}

QCoro::Task<> ShiftRobot::work(OcorrenciaDetalhePage* page, qint64 id) {
    QPointer<OcorrenciaDetalhePage> screen(page);
    co_await pause(draw(m_behaviour.workMinMs, m_behaviour.workMaxMs));
    // The run's end leaves it open (and its lock is given back as the screen goes).
    if (!screen || !screen->lockHeld() || m_stop)
        co_return;
    if (std::bernoulli_distribution(m_behaviour.concludeShare)(m_random)) {
        screen->findChild<QPlainTextEdit*>(QStringLiteral("detalheConclusao"))
            ->setPlainText(
                QStringLiteral("Cliente contatado, falso alarme (operador de turno %1)").arg(m_index + 1));
        screen->findChild<QPushButton*>(QStringLiteral("detalheConcluir"))->click();
    } else {
        screen->findChild<QPushButton*>(QStringLiteral("detalheColocarEspera"))->click();
    }
    // The screen leaves by itself once the server answered; a refusal keeps it (then he leaves).
    const qint64 limit = now() + kScreenLimitMs;
    while (screen && (screen->isBusy() || detail() == screen.data()) && now() < limit)
        co_await pause(kLookMs);
    if (screen && detail() == screen.data())
        qWarning("shift: console %d could not finish #%lld", m_index + 1, static_cast<long long>(id));
    m_window.router().go(routes::dashboard);
}

} // namespace korva::shift
