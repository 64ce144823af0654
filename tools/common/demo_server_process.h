#pragma once

#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace korva::tools {

// The demo back end as a process of its own (so its memory is not the console's): started on a
// free port, its base URL, test-control key and logins read from what it prints at start.
// Everything it prints afterwards (a line per request) is read and counted.
class DemoServerProcess : public QObject {
    Q_OBJECT
public:
    struct Login {
        QString empresa;
        QString login;
        QString senha;
    };

    explicit DemoServerProcess(QObject* parent = nullptr);
    ~DemoServerProcess() override;

    // Starts `program` with its options (the port is chosen here) and waits until it has printed
    // its address and logins; false with a reason in error() when it did not.
    bool start(const QString& program, const QStringList& options, int startLimitMs);
    void stop();

    QString baseUrl() const { return m_baseUrl; }
    const Login& admin() const { return m_admin; }
    // Every login printed, in the order printed.
    const QList<Login>& logins() const { return m_logins; }
    // The X-Sim-Key of the test controls under /_sim/.
    const QByteArray& simKey() const { return m_simKey; }
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }
    // Requests the server answered so far (its log lines after the start).
    qint64 requestsAnswered() const { return m_requests; }
    QString error() const { return m_error; }

private:
    void readOutput();
    void readLine(const QString& line);

    QProcess m_process;
    QByteArray m_pending;
    bool m_inLogins = false;
    bool m_loginsEnded = false;
    QString m_baseUrl;
    QByteArray m_simKey;
    Login m_admin;
    QList<Login> m_logins;
    qint64 m_requests = 0;
    QString m_error;
};

} // namespace korva::tools
