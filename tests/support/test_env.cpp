/*
 * Keeps a test process, and the daemons it starts, out of the real user's folders and no longer
 * alive than the test. One temporary folder, made on first use and removed when the process ends,
 * backs both the isolated folders and the settings paths.
 */
#include "test_env.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif
#include <QUuid>

namespace korva::test {

namespace {
// A function-local static, so the folder is created on first call and every caller shares the same
// path.
QTemporaryDir& root() {
    static QTemporaryDir dir;
    return dir;
}
} // namespace

void isolateUserDirs(QProcessEnvironment& env, const QString& home) {
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    const QString runtime = home + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    // XDG runtime folders are expected to be owner-only (0700); tools that find looser rights may
    // refuse them.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
}

void isolateUserDirs() {
    QProcessEnvironment env;
    isolateUserDirs(env, root().path());
    // Copies the built environment into this process so child lookups and Qt read the private
    // folders.
    for (const QString& name : env.keys())
        qputenv(name.toLocal8Bit().constData(), env.value(name).toUtf8());
    QStandardPaths::setTestModeEnabled(true);
}

QString tempSettingsPath() {
    return root().path() + QStringLiteral("/settings-") + QUuid::createUuid().toString(QUuid::WithoutBraces) +
           QStringLiteral(".ini");
}

void endProcess(std::unique_ptr<QProcess>& process) {
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        // A polite stop first; kill only after 3 s without an exit.
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
    process.reset();
}

void dieWithParent(QProcess& process) {
#ifdef Q_OS_LINUX
    // Runs in the child before exec: the kernel sends it SIGKILL when this process dies, crash
    // included.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#else
    Q_UNUSED(process);
#endif
}

} // namespace korva::test
