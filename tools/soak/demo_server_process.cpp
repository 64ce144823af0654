/*
 * Runs the demo back end as a child process and reads what it prints on standard output. start
 * launches it on port 0 with the alarm interval and seed, then waits until the base URL and an
 * administrator login have been parsed, the process ends, or the time limit passes. readOutput
 * splits the output into whole lines, and readLine reads the start banner until an administrator
 * login is known. From then on it only counts request lines. The destructor stops the process.
 */
#include "demo_server_process.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

namespace korva::soak {

DemoServerProcess::DemoServerProcess(QObject* parent)
    : QObject(parent) {
    // Its standard error passes through to this tool's standard error, so only standard output is
    // parsed.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &DemoServerProcess::readOutput);
}

DemoServerProcess::~DemoServerProcess() {
    stop();
}

bool DemoServerProcess::start(const QString& program, int alarmIntervalSeconds, quint64 seed,
                              int startLimitMs) {
    m_process.start(program,
                    {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--alarm-interval"),
                     QString::number(alarmIntervalSeconds), QStringLiteral("--seed"), QString::number(seed)});
    if (!m_process.waitForStarted(startLimitMs)) {
        m_error = QStringLiteral("could not start %1: %2").arg(program, m_process.errorString());
        return false;
    }
    // This limit starts after the process has started, so with startLimitMs 30000 the whole start
    // can take up to 60 s.
    QDeadlineTimer deadline(startLimitMs);
    while ((m_baseUrl.isEmpty() || m_admin.login.isEmpty()) && running() && !deadline.hasExpired())
        m_process.waitForReadyRead(100); // reads through readOutput()
    if (m_baseUrl.isEmpty() || m_admin.login.isEmpty()) {
        m_error = running() ? QStringLiteral("the demo back end printed no address and logins in time")
                            : QStringLiteral("the demo back end ended at start");
        return false;
    }
    return true;
}

void DemoServerProcess::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // The process gets 5 s to end after terminate before it is killed; the last wait collects it.
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(2000);
}

void DemoServerProcess::readOutput() {
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    // A line without its newline stays in m_pending until the rest arrives.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_pending.left(end));
        m_pending.remove(0, end + 1);
        readLine(line);
    }
}

void DemoServerProcess::readLine(const QString& line) {
    // A known login means the banner is over: each later line is counted, and the first
    // administrator row found stays in m_admin.
    if (!m_admin.login.isEmpty()) {
        // "GET /dashboard → 200": one per answer.
        m_requests += line.contains(u'→');
        return;
    }
    if (line.startsWith(QLatin1String("URL base: "))) {
        // 10 is the length of "URL base: ".
        m_baseUrl = line.mid(10).trimmed();
        return;
    }
    if (line.startsWith(QLatin1String("Empresas e logins"))) {
        m_inLogins = true;
        return;
    }
    if (!m_inLogins)
        return;
    // "  central-sul         admin       <senha>            administrador"
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList parts = line.trimmed().split(spaces);
    // Columns from the fourth on are joined, so "central-sul admin <senha> administrador" gives
    // empresa "central-sul", login "admin" and the third column as the password.
    if (parts.size() >= 4 && parts.mid(3).join(u' ') == QLatin1String("administrador"))
        m_admin = Login{parts[0], parts[1], parts[2]};
}

} // namespace korva::soak
