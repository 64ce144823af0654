// korva-soak [--minutes M | --seconds S] [--report-every S]
//
// The console left running against a busy centre: the module as the korva executable builds it
// (AppServices, the main window, the router and its screens) runs offscreen against the demo back
// end started as a separate process with its alarm simulation, while an operator robot takes and
// concludes the occurrences it raises. A line per report gives the process's resident memory, open
// file descriptors and live QObjects; the run fails when memory or descriptors grew past their
// limits after warm-up, or when nothing was concluded. Linux only (/proc).
#include "app.h"
#include "app_state/app_services.h"
#include "config/credential_store.h"
#include "demo_server_process.h"
#include "headless_platform.h"
#include "operator_robot.h"
#include "platform/allocator.h"
#include "platform/clock.h"
#include "process_stats.h"
#include "services/async.h"
#include "shell/main_window.h"
#include "soak_monitor.h"
#include "tool_process.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace korva;
using namespace korva::tools;

namespace {

// Growth allowed after warm-up. The console keeps no history (its lists are replaced, its screens
// deleted), so a sound run is flat: +0.0 MB from 30 s to 120 s here. What may still grow is bounded
// by Qt itself: the pixmap cache (10 MB at most) and the allocator's slack. A fixed bound rather
// than a share, so that a long run catches a slow leak too.
constexpr double kRssGrowthMb = 16;
// The network manager keeps up to six connections per server, opened as the load needs them.
constexpr int kFdGrowth = 6;

} // namespace

int main(int argc, char* argv[]) {
    countQObjects();
    pinLocalTimeZone();
    tuneAllocator(); // as the console's main does
    tools::hideOffscreenDialogWarnings();
    QTemporaryDir home;
    tools::usePrivateUserFolders(home);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KORVA"));
    QApplication::setOrganizationName(QStringLiteral("KORVA"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs the console offscreen against the demo back end "
                                                    "with an operator robot and reports memory over time."));
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("minutes"), QStringLiteral("Duration in minutes."), QStringLiteral("m")});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("Duration in seconds (default 120)."),
                      QStringLiteral("s")});
    parser.addOption({QStringLiteral("report-every"), QStringLiteral("Seconds between reports (default 60)."),
                      QStringLiteral("s")});
    parser.addOption({QStringLiteral("alarm-interval"),
                      QStringLiteral("Seconds between the demo back end's panel reports (default 2)."),
                      QStringLiteral("s")});
    parser.addOption(
        {QStringLiteral("seed"), QStringLiteral("Seed of the demo data (default 1)."), QStringLiteral("n")});
    parser.addOption({QStringLiteral("server"), QStringLiteral("The korva-demo-server executable."),
                      QStringLiteral("path"), QStringLiteral(KORVA_DEMO_SERVER)});
    parser.process(app);
    int minutes = 0;
    int seconds = 120;
    int reportEvery = 60;
    int alarmInterval = 2;
    int seed = 1;
    if (!tools::positiveOption(parser, QStringLiteral("minutes"), &minutes) ||
        !tools::positiveOption(parser, QStringLiteral("seconds"), &seconds) ||
        !tools::positiveOption(parser, QStringLiteral("report-every"), &reportEvery) ||
        !tools::positiveOption(parser, QStringLiteral("alarm-interval"), &alarmInterval) ||
        !tools::positiveOption(parser, QStringLiteral("seed"), &seed)) {
        std::fprintf(stderr, "Invalid --minutes, --seconds, --report-every, --alarm-interval or --seed.\n");
        return 2;
    }
    const int duration = minutes > 0 ? minutes * 60 : seconds;

    DemoServerProcess server;
    if (!server.start(parser.value(QStringLiteral("server")),
                      {QStringLiteral("--alarm-interval"), QString::number(alarmInterval),
                       QStringLiteral("--seed"), QString::number(seed)},
                      30000)) {
        std::fprintf(stderr, "%s\n", qPrintable(server.error()));
        return 2;
    }
    // The console's built-in address is this back end for the whole run.
    qputenv("KORVA_BASE_URL", server.baseUrl().toUtf8());
    std::printf(
        "korva-soak: %d s, a report every %d s; demo back end %s (pid %lld), a panel report every %d s "
        "per company; operator %s of %s\n",
        duration, reportEvery, qPrintable(server.baseUrl()), static_cast<long long>(server.pid()),
        alarmInterval, qPrintable(server.admin().login), qPrintable(server.admin().empresa));
    std::fflush(stdout);

    HeadlessPlatform platform;
    AppHost host;
    host.platform = platform.platform();
    // No keychain service on a build machine; the session stays in memory.
    host.credentials = std::make_shared<InMemoryCredentialStore>();
    MainWindow* window = nullptr;
    host.showWindow = [&window](QWidget& shown) {
        window = qobject_cast<MainWindow*>(&shown);
        shown.resize(1280, 800);
        shown.show();
    };
    run(host, {});

    std::unique_ptr<OperatorRobot> robot;
    SoakMonitor monitor({kRssGrowthMb, kFdGrowth}, stdout);
    // Announced occurrences with an id above every earlier one: the back end numbers its records in
    // order, so these are the new ones (not those back from a hold); nothing grows with the run.
    qint64 lastSeenId = 0;
    int created = 0;
    QElapsedTimer elapsed;
    const auto sample = [&] {
        SoakMonitor::Counters counters;
        counters.created = created;
        counters.concluded = robot ? robot->concluded() : 0;
        counters.sirenStarts = platform.audio->sirenStarts;
        counters.widgets = int(QApplication::allWidgets().size());
        counters.serverRequests = server.requestsAnswered();
        counters.serverRssMb = readStats(server.pid()).rssMb;
        monitor.report(double(elapsed.elapsed()) / 1000.0, readStats(), counters);
    };

    // Once the window is up, the operator sits down.
    QTimer waitForWindow;
    waitForWindow.setInterval(50);
    QObject::connect(&waitForWindow, &QTimer::timeout, [&] {
        if (!window)
            return;
        waitForWindow.stop();
        AppServices& services = AppServices::I();
        QObject::connect(&services, &AppServices::notificationReceived, [&](const WsNotification& message) {
            const auto id = message.payload.find("ocorrencia_id");
            if (message.kind != u"ocorrencia" || id == message.payload.end() || !id->is_number_integer())
                return;
            if (id->get<qint64>() > lastSeenId) {
                lastSeenId = id->get<qint64>();
                ++created;
            }
        });
        robot = std::make_unique<OperatorRobot>(*window, services, server.admin());
        detach(robot->run(), "soak operator");
        elapsed.start();
    });
    waitForWindow.start();

    // One tick drives the reports and the end: the last report is the end's.
    int exitCode = 0;
    qint64 nextReportMs = 0;
    QElapsedTimer stopping;
    QTimer tick;
    tick.setInterval(200);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!robot)
            return;
        const qint64 now = elapsed.elapsed();
        if (!stopping.isValid()) {
            if (now >= qint64(duration) * 1000) {
                sample();
                robot->stop();
                stopping.start();
            } else if (now >= nextReportMs) {
                sample();
                nextReportMs += qint64(reportEvery) * 1000;
            }
            return;
        }
        // Up to 15 s for the occurrence at hand.
        if (!robot->finished() && stopping.elapsed() < 15000)
            return;
        tick.stop();
        QStringList failures = monitor.verdict();
        if (!robot->signedIn())
            failures << (robot->fatalError().isEmpty() ? QStringLiteral("the operator never signed in")
                                                       : robot->fatalError());
        if (!server.running())
            failures << QStringLiteral("the demo back end ended during the run");
        std::printf("operator: %d taken, %d concluded, %d refused%s%s\n", robot->taken(), robot->concluded(),
                    robot->refusals(), robot->refusals() ? " (last: " : "",
                    robot->refusals() ? qPrintable(robot->lastRefusal() + u')') : "");
        for (const QString& failure : failures)
            std::printf("FAILED: %s\n", qPrintable(failure));
        if (failures.isEmpty())
            std::printf("OK\n");
        std::fflush(stdout);
        exitCode = failures.isEmpty() ? 0 : 1;
        server.stop();
        QCoreApplication::exit(exitCode);
    });
    tick.start();

    const int status = QApplication::exec();
    return status == 0 ? exitCode : status;
}
