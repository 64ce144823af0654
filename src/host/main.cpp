// korva: the console's executable. Started by the operator (or the desktop) it is the supervising
// parent (supervisor/supervisor.h), which runs it again as the console: that one owns the process,
// the main window's placement and the event loop; everything else is the application module
// (korva_ui).
#include "app.h"
#include "config/keychain_credential_store.h"
#include "platform/allocator.h"
#include "platform/clock.h"
#include "platform/host_platform.h"
#include "platform/run_key_autostart.h"
#include "platform/xdg_autostart.h"
#include "services/desktop_url_launcher.h"
#include "services/process_file_manager.h"
#include "services/qt_clipboard.h"
#include "services/qt_file_dialogs.h"
#include "services/quit_signals.h"
#include "services/single_instance.h"
#include "shell/after_first_frame.h"
#include "supervisor/heartbeat.h"
#include "supervisor/supervisor.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_WIN
#include "win32/com_apartment.h"
#include "win32/console.h"
#include "win32/title_bar.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>

namespace {
// Offers every window message to the title-bar handling (system colour mode changes); the
// windows' contents are told too, since Qt 6.4 does not always report the new colour mode.
class TitleBarThemeFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType == "windows_generic_MSG" && korva::win32::onWindowMessage(message)) {
            for (QWidget* window : QApplication::topLevelWidgets())
                QCoreApplication::postEvent(window, new QEvent(QEvent::ThemeChange));
        }
        return false;
    }
};
} // namespace
#endif

namespace {
// The start-up benchmark's probe (KORVA_EXIT_AFTER_FIRST_FRAME=1): says when the main window has
// painted for the first time and ends the process there.
class FirstFrameProbe : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            std::fputs("first-frame\n", stdout);
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }
};

int runConsole(int argc, char* argv[]);
} // namespace

int main(int argc, char* argv[]) {
    // The session may end (SIGTERM) at any moment of the start: that is an end, never a crash.
    korva::QuitSignals::catchEarly();
    korva::tuneAllocator();
#ifdef Q_OS_WIN
    korva::win32::attachConsole();
#endif
    if (!korva::Supervisor::isConsoleProcess())
        return korva::runSupervisor(argc, argv);
    return runConsole(argc, argv);
}

namespace {
int runConsole(int argc, char* argv[]) {
#ifdef Q_OS_WIN
    const korva::win32::ComApartment com;
#endif
    // Read once; nothing the console starts inherits them.
    const std::optional<QDateTime> restartedAfterCrash = korva::Supervisor::restartedAfterCrash();
    const bool restartedUnresponsive = korva::Supervisor::restartedUnresponsive();
    const qintptr heartbeatLine = korva::Heartbeat::takeFromEnvironment();
    qunsetenv(korva::Supervisor::kSupervisedVariable);
    qunsetenv(korva::Supervisor::kCrashTimeVariable);
    qunsetenv(korva::Supervisor::kRestartReasonVariable);
    korva::pinLocalTimeZone();

    QApplication app(argc, argv);
    // Beats once the event loop runs (the supervisor allows the start more time).
    korva::Heartbeat heartbeat(heartbeatLine);
    FirstFrameProbe firstFrame;
    if (qEnvironmentVariableIntValue("KORVA_EXIT_AFTER_FIRST_FRAME") == 1)
        app.installEventFilter(&firstFrame);
    QApplication::setApplicationName(QStringLiteral("KORVA"));
    QApplication::setOrganizationName(QStringLiteral("KORVA"));
    QApplication::setApplicationDisplayName(QString());

    const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(ptBR);
    // Qt's own texts (standard buttons, file dialogs) in Portuguese.
    QTranslator qtTranslator;
    if (qtTranslator.load(ptBR, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

#ifdef Q_OS_WIN
    TitleBarThemeFilter titleBarFilter;
    app.installNativeEventFilter(&titleBarFilter);
#endif

    // A console already runs in this desktop session: it comes to the front, this start ends.
    korva::SingleInstance instance;
    const korva::SingleInstance::Claim claim = instance.claimInstance();
    // Asked to stop while it waited for the claim (up to seconds): nothing to close yet.
    if (korva::QuitSignals::caught() != 0 || claim == korva::SingleInstance::Claim::Activated)
        return 0;
    // One of this user's consoles holds the session but hangs: said, never doubled.
    if (claim == korva::SingleInstance::Claim::Unresponsive) {
        std::fprintf(stderr, "%s\n", qPrintable(instance.errorString()));
        return korva::SingleInstance::unresponsiveExitStatus;
    }
    QPointer<QWidget> mainWindow;
    QObject::connect(
        &instance, &korva::SingleInstance::activationRequested, &app,
        [&mainWindow](const QByteArray& token) { korva::SingleInstance::bringToFront(mainWindow, token); });
    // The session ends, Ctrl+C, the supervisor passes on a stop: closed without a question, held
    // locks back first, status 0.
    korva::QuitSignals quitSignals;
    QObject::connect(&quitSignals, &korva::QuitSignals::received, &app, [] { korva::quitWithoutAsking(); });

    korva::AppHost host;
    // The siren can only be wanted after sign-in, which comes after the splash: the sound output is
    // made right after the splash's first frame (or at its first use).
    host.platform = korva::createHostPlatform(korva::AudioStart::Deferred);
    host.credentials = std::make_shared<korva::KeychainCredentialStore>();
    host.fileDialogs = std::make_shared<korva::QtFileDialogs>();
    host.fileManager = std::make_shared<korva::ProcessFileManager>();
    host.urlLauncher = std::make_shared<korva::DesktopUrlLauncher>();
    host.clipboard = std::make_shared<korva::QtClipboard>();
#ifdef Q_OS_WIN
    host.autostart = std::make_shared<korva::RunKeyAutostart>();
#else
    host.autostart = std::make_shared<korva::XdgAutostart>();
#endif
    host.restartedAfterCrash = restartedAfterCrash;
    host.restartedUnresponsive = restartedUnresponsive;
    host.showWindow = [&mainWindow, &host](QWidget& window) {
        mainWindow = &window;
        window.setWindowTitle(QStringLiteral("KORVA"));
        new korva::AfterFirstFrame(window, [&window, &host] {
            korva::startDeferredAudio(host.platform);
            // The icon is the module's resource, registered by now. Reading it loads Qt's image
            // format plugins, which the first frame does not need (Windows shows resource 101).
            const QIcon icon(QStringLiteral(":/icons/korva.png"));
            QApplication::setWindowIcon(icon);
            window.setWindowIcon(icon);
        });
        // Logical pixels: Qt scales them by the monitor's factor (1920 x 1200 at (15, 15) on 150 %).
        window.move(10, 10);
        window.resize(1280, 800);
#ifdef Q_OS_WIN
        korva::win32::applyTitleBarTheme(std::uintptr_t(window.winId()));
#endif
        window.show();
    };
    // Arguments are handed on and ignored.
    QStringList args = QApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    korva::run(host, args);
    const int status = QApplication::exec();
    heartbeat.end();
    // The alarm service lives on with the process; its siren must not: the sound stops and the audio
    // threads end while the application object still exists (a loop sounding into Qt's teardown
    // crashed, and the supervisor then started again a console the operator had closed).
    korva::closeHostPlatform(host.platform);
    return status;
}
} // namespace
