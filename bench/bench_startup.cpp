// Start-up as the operator feels it: process start to the first painted frame of the console's
// main window (the splash, no stored session), beside a bare Qt Widgets window (one QLabel) started
// and measured the same way in the same run. Each is started 10 times; the medians and their ratio
// are printed. Budget: the console within 2x the bare window.
#include "bench_iterations.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int kRuns = korva::bench::iterations(10, 2);

// Milliseconds from start() to the child's "first-frame" line; negative when it never came.
double once(const QString& program, const QProcessEnvironment& env) {
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProgram(program);
    QElapsedTimer clock;
    clock.start();
    child.start();
    while (child.waitForReadyRead(20000)) {
        if (child.readAllStandardOutput().contains("first-frame")) {
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            child.waitForFinished(5000);
            return ms;
        }
    }
    child.kill();
    child.waitForFinished();
    return -1;
}

double median(const QString& name, const QString& program, const QProcessEnvironment& env) {
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        const double t = once(program, env);
        if (t < 0)
            qFatal("%s never painted a frame", qPrintable(name));
        ms.push_back(t);
    }
    std::sort(ms.begin(), ms.end());
    const double m = (ms[kRuns / 2 - 1] + ms[kRuns / 2]) / 2;
    std::printf("start -> first frame: %-28s median %7.1f ms   min %7.1f   max %7.1f   (n=%d)\n",
                qPrintable(name), m, ms.front(), ms.back(), kRuns);
    return m;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Each run starts as a first start on this computer: its own home, no stored session.
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    // Its own desktop session's single-instance socket: a console running on this desktop must not
    // be the one that answers.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    // The console itself, as its supervising parent starts it (korva's own start as that parent
    // comes before it and is not measured).
    env.insert(QStringLiteral("KORVA_SUPERVISED"), QStringLiteral("1"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KORVA_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    // Nothing listens there: the splash is painted before any answer could come.
    env.insert(QStringLiteral("KORVA_BASE_URL"), QStringLiteral("http://127.0.0.1:9"));
    const double bare =
        median(QStringLiteral("bare Qt Widgets window"), QStringLiteral(KORVA_BARE_WINDOW), env);
    const double korva = median(QStringLiteral("console (splash)"), QStringLiteral(KORVA_EXECUTABLE), env);
    std::printf("start -> first frame: console / bare window ratio %.2f (budget <= 2.00)\n", korva / bare);
    return 0;
}
