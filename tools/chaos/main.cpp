// korva-chaos [--drops N] [--seed N]
//
// The alarm road while the console's WebSocket is dropped again and again, against an in-process
// demo back end (the scenario of the end-to-end test test_chaos, with more drops). Prints each
// failure and a summary; ends with 1 when the console lost an occurrence or its siren went wrong.
#include "chaos_scenario.h"
#include "test_env.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Drops the console's real-time socket again and again against "
                       "the demo back end; checks occurrences and siren."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("drops"), QStringLiteral("Socket drops (default 1000)."),
                      QStringLiteral("n"), QStringLiteral("1000")});
    parser.addOption({QStringLiteral("seed"), QStringLiteral("Seed of the random choices (default 1)."),
                      QStringLiteral("n"), QStringLiteral("1")});
    parser.process(app);
    bool dropsOk = false;
    bool seedOk = false;
    korva::test::ChaosOptions options;
    options.drops = parser.value(QStringLiteral("drops")).toInt(&dropsOk);
    options.seed = parser.value(QStringLiteral("seed")).toULongLong(&seedOk);
    if (!dropsOk || !seedOk || options.drops < 1) {
        err << "Invalid --drops or --seed.\n";
        return 2;
    }
    options.log = [&out](const QString& line) { out << line << Qt::endl; };

    korva::test::isolateUserDirs();
    // Every drop and reconnection would be logged.
    QLoggingCategory::setFilterRules(QStringLiteral("korva.ws.info=false"));
    QElapsedTimer clock;
    clock.start();
    const korva::test::ChaosResult result = korva::test::runChaos(options);
    out << result.summary() << '\n'
        << QStringLiteral("seed %1, %2 s").arg(options.seed).arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1)
        << '\n';
    if (!result.failures.isEmpty()) {
        out << "FAILED:\n";
        for (const QString& failure : result.failures)
            out << "  " << failure << '\n';
        out.flush();
        return 1;
    }
    out << "OK: every occurrence open on the back end was listed, and the siren matched it at every check.\n";
    return 0;
}
