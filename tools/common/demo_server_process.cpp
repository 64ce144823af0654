/*
 * Runs the demo back end as a child process with its stderr forwarded, and reads what it prints
 * through readOutput() and readLine(). Before the login table, lines give the base URL and the
 * X-Sim-Key. A "Empresas e logins" line opens the table, each row becomes a Login, and the first
 * "administrador" becomes admin. An empty line after at least one row closes the table. From then
 * on, each line with an arrow counts as an answered request. start() blocks, reading output, until
 * the table has closed, the process has ended or the deadline has passed.
 */
#include "demo_server_process.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

namespace korva::tools {

DemoServerProcess::DemoServerProcess(QObject* parent)
    : QObject(parent) {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &DemoServerProcess::readOutput);
}

DemoServerProcess::~DemoServerProcess() {
    stop();
}

bool DemoServerProcess::start(const QString& program, const QStringList& options, int startLimitMs) {
    // "--port 0" comes before the caller's options.
    m_process.start(program, QStringList{QStringLiteral("--port"), QStringLiteral("0")} + options);
    if (!m_process.waitForStarted(startLimitMs)) {
        m_error = QStringLiteral("could not start %1: %2").arg(program, m_process.errorString());
        return false;
    }
    // The deadline starts only after the process has started, so start() can take up to twice
    // startLimitMs.
    QDeadlineTimer deadline(startLimitMs);
    while (!m_loginsEnded && running() && !deadline.hasExpired())
        m_process.waitForReadyRead(100); // reads through readOutput()
    if (m_baseUrl.isEmpty() || m_admin.login.isEmpty() || !m_loginsEnded) {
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
    // If the process has not ended 5 s after terminate(), it is killed.
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(2000);
}

void DemoServerProcess::readOutput() {
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    // A trailing partial line stays in m_pending until its newline arrives.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_pending.left(end));
        m_pending.remove(0, end + 1);
        readLine(line);
    }
}

void DemoServerProcess::readLine(const QString& line) {
    if (m_loginsEnded) {
        // "GET /dashboard → 200": one per answer.
        m_requests += line.contains(u'→');
        return;
    }
    if (line.startsWith(QLatin1String("URL base: "))) {
        // 10 is the length of "URL base: ".
        m_baseUrl = line.mid(10).trimmed();
        return;
    }
    static const QLatin1String simKeyLabel("X-Sim-Key: ");
    if (const qsizetype at = line.indexOf(simKeyLabel); at >= 0) {
        m_simKey = line.mid(at + simKeyLabel.size()).trimmed().toLatin1();
        return;
    }
    if (line.startsWith(QLatin1String("Empresas e logins"))) {
        m_inLogins = true;
        return;
    }
    if (!m_inLogins)
        return;
    // The table ends with an empty line.
    if (line.trimmed().isEmpty()) {
        // An empty line before any login row does not close the table.
        m_loginsEnded = !m_logins.isEmpty();
        return;
    }
    // "  central-sul         admin       <senha>            administrador"
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList parts = line.trimmed().split(spaces);
    // Short lines and the header row, whose first column is "empresa", are skipped.
    if (parts.size() < 4 || parts[0] == QLatin1String("empresa"))
        return;
    const Login login{parts[0], parts[1], parts[2]};
    m_logins.append(login);
    // The role may span several words, so the columns from the fourth on are joined before the
    // comparison.
    if (m_admin.login.isEmpty() && parts.mid(3).join(u' ') == QLatin1String("administrador"))
        m_admin = login;
}

} // namespace korva::tools
