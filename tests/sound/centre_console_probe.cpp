// One console of a centre for test_centre_siren: the host's real sound output (into whatever
// PulseAudio server PULSE_SERVER names), a real AlertService, AppServices and the main window
// offscreen, signed in as the operator given on the command line.
//
// It prints "estado aviso=<id|-> sirene=<0|1>" whenever either changes, and takes commands on
// standard input, one per line:
//   atender   presses "Atender" on the open "Ocorrência pendente" prompt ("ok" or "sem-aviso")
//   voltar    goes back to the dashboard (leaving an occurrence's screen gives its lock back)
//   sair      closes the sound output and exits 0
#include "app_state/app_services.h"
#include "components/confirm_dialog.h"
#include "config/credential_store.h"
#include "config/route_paths.h"
#include "config/settings_store.h"
#include "pages/dashboard_page/dashboard_page.h"
#include "platform/clock.h"
#include "platform/host_platform.h"
#include "platform/platform.h"
#include "services/alert_service.h"
#include "services/async.h"
#include "shell/main_window.h"
#include "shell/router.h"

#include <QApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using namespace korva;

namespace {

struct Console {
    Platform platform;
    std::unique_ptr<AlertService> alerts;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<MainWindow> window;
    QString lastState;
};

void say(const QString& line) {
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

DashboardPage* dashboard(Console& console) {
    return console.window->findChild<DashboardPage*>();
}

void report(Console& console) {
    DashboardPage* page = dashboard(console);
    const std::optional<qint64> prompt = page ? page->openPromptId() : std::nullopt;
    const QString state = QStringLiteral("estado aviso=%1 sirene=%2")
                              .arg(prompt ? QString::number(*prompt) : QStringLiteral("-"))
                              .arg(console.alerts->loopActive() ? 1 : 0);
    if (state != console.lastState) {
        console.lastState = state;
        say(state);
    }
}

void command(Console& console, const QByteArray& line) {
    if (line == "atender") {
        DashboardPage* page = dashboard(console);
        ConfirmDialog* prompt = page ? page->openPrompt() : nullptr;
        auto* atender =
            prompt ? prompt->findChild<QPushButton*>(QStringLiteral("ocorrenciaPendenteAtender")) : nullptr;
        if (!atender) {
            say(QStringLiteral("sem-aviso"));
            return;
        }
        atender->click();
        say(QStringLiteral("ok"));
    } else if (line == "voltar") {
        console.window->router().go(routes::dashboard);
        say(QStringLiteral("ok"));
    } else if (line == "sair") {
        closeHostPlatform(console.platform);
        QCoreApplication::exit(0);
    }
}

QCoro::Task<> start(Console* console, QStringList args) {
    console->platform = createHostPlatform();
    console->alerts = std::make_unique<AlertService>(console->platform);
    co_await console->alerts->init();
    AppServices::Dependencies dependencies;
    dependencies.settings =
        std::make_shared<SettingsStore>(QDir::home().filePath(QStringLiteral("probe.ini")));
    // No tiles from the internet.
    dependencies.settings->setText(SettingsKeys::mapTileUrl, QString());
    dependencies.credentials = std::make_shared<InMemoryCredentialStore>();
    dependencies.network = std::make_shared<QNetworkAccessManager>();
    dependencies.alerts = console->alerts.get();
    console->services = co_await AppServices::create(std::move(dependencies));
    co_await console->services->login(args.at(1), args.at(2), args.at(3));
    console->window = std::make_unique<MainWindow>(*console->services, Clock::system());
    console->window->resize(1280, 800);
    console->window->router().start();
    console->window->show();
    say(QStringLiteral("pronto"));
}

QCoro::Task<> startOrExit(Console* console, QStringList args) {
    try {
        co_await start(console, std::move(args));
    } catch (const std::exception& error) {
        say(QStringLiteral("erro ") + QString::fromUtf8(error.what()));
        QCoreApplication::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
        std::fputs("usage: centre_console_probe LOGIN SENHA EMPRESA\n", stderr);
        return 2;
    }
    Console console;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&console] {
        if (console.window)
            report(console);
    });
    ticker.start(50);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            // The test went away: nothing to sound for.
            closeHostPlatform(console.platform);
            QCoreApplication::exit(0);
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (console.window)
                command(console, line);
        }
    });
    detach(startOrExit(&console, args), "console probe: start");
    const int code = app.exec();
    console.window.reset();
    console.services.reset();
    console.alerts.reset();
    return code;
}
