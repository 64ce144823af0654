#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

namespace korva::soak {

// The demo back end as a process of its own (so its memory is not the console's): started on a
// free port with its alarm simulation, its base URL and an administrator's login read from what
// it prints at start. Everything it prints afterwards (a line per request) is read and counted.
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

    // Starts `program` and waits (running the event loop) until it has printed its address and
    // logins; false with a reason in error() when it did not.
    bool start(const QString& program, int alarmIntervalSeconds, quint64 seed, int startLimitMs);
    void stop();

    QString baseUrl() const { return m_baseUrl; }
    const Login& admin() const { return m_admin; }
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
    QString m_baseUrl;
    Login m_admin;
    qint64 m_requests = 0;
    QString m_error;
};

} // namespace korva::soak
