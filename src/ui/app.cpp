#include "app.h"

#include "app_state/app_services.h"
#include "config/credential_store.h"
#include "config/settings_store.h"
#include "platform/clock.h"
#include "platform/file_dialogs.h"
#include "services/alarm_journal.h"
#include "services/alert_service.h"
#include "services/async.h"
#include "services/background_monitor_service.h"
#include "shell/after_first_frame.h"
#include "shell/main_window.h"
#include "shell/router.h"
#include "shell/theme.h"
#include "shell/ui_assets.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTimer>

namespace korva {

namespace {
Q_LOGGING_CATEGORY(lcApp, "korva.app")

QCoro::Task<> prepareAlerts() {
    try {
        co_await AlertService::I().init();
    } catch (const std::exception& error) {
        // The console runs without notifications then; the siren does not depend on them.
        qCWarning(lcApp).noquote() << "notifications:" << error.what();
    }
}

QCoro::Task<> startUp(AppHost* host) {
    registerUiAssets();

    // The theme opens the settings store and keeps it for the theme mode; AppServices shares it.
    auto settings = std::make_shared<SettingsStore>();
    AppTheme::initialize(*settings);
    AppTheme::apply(AppTheme::wantsDark());

    try {
        co_await BackgroundMonitorService::init();
    } catch (const std::exception& error) {
        qCWarning(lcApp).noquote() << "background monitor:" << error.what();
    }

    AlertService::install(host->platform);
    if (host->restartedAfterCrash)
        AlertService::I().journal().consoleRestarted(*host->restartedAfterCrash);
    AppServices::Dependencies dependencies;
    dependencies.settings = settings;
    dependencies.credentials = host->credentials;
    dependencies.clock = host->platform.clock.get();
    dependencies.alerts = &AlertService::I();
    dependencies.fileDialogs = host->fileDialogs;
    dependencies.fileManager = host->fileManager;
    AppServices* services = co_await AppServices::init(std::move(dependencies));

    // The window lives until it is closed; closing it ends the event loop and the process.
    auto* window =
        new MainWindow(*services, *host->platform.clock, host->urlLauncher, host->clipboard, host->autostart);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->context().restartedAfterCrash = host->restartedAfterCrash;
    window->context().restartedUnresponsive = host->restartedUnresponsive;
    window->router().start();
    window->ensurePolished();
    if (host->showWindow)
        host->showWindow(*window);
    else
        window->show();
    // Connecting to the notification service (the session bus) waits for the first frame; a
    // notification wanted before then prepares it on the spot.
    new AfterFirstFrame(*window, [] { detach(prepareAlerts(), "alerts: notifications"); });
}

QCoro::Task<> runStartUp(AppHost* host) {
    try {
        co_await startUp(host);
    } catch (const std::exception& error) {
        // Nothing is shown: the console cannot run without its settings or services.
        qCCritical(lcApp).noquote() << "start-up failed:" << error.what();
        QCoreApplication::exit(1);
    }
}
} // namespace

void run(AppHost& host, const QStringList& args) {
    Q_UNUSED(args);
    AppHost* hostPtr = &host;
    // Start once the event loop runs, so every wait of the start-up has a loop to resume on.
    QTimer::singleShot(0, qApp, [hostPtr] { detach(runStartUp(hostPtr), "start-up"); });
}

void quitWithoutAsking() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<MainWindow*>(widget)) {
            // Closed once the locks are back; the event loop ends with it (also when it was hidden).
            QObject::connect(window, &QObject::destroyed, qApp, &QCoreApplication::quit);
            window->closeWithoutAsking();
            return;
        }
    }
    QCoreApplication::quit();
}

} // namespace korva
