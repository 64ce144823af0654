#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>

namespace korva::demo {

// Failed logins per login (company and login) and per address: past the limit in the last minute,
// every login attempt of that login or from that address is refused until the minute has passed.
class LoginThrottle {
public:
    static constexpr int kMaxFailures = 10;
    static constexpr qint64 kWindowMs = 60'000;

    LoginThrottle() { m_clock.start(); }

    bool blocked(const QString& login, const QString& address);
    void failed(const QString& login, const QString& address);
    // A login that worked starts that login's count over (the address keeps its own).
    void succeeded(const QString& login) { m_byLogin.remove(login); }

private:
    void forgetOld(QList<qint64>& times) const;

    QElapsedTimer m_clock;
    QHash<QString, QList<qint64>> m_byLogin;
    QHash<QString, QList<qint64>> m_byAddress;
};

} // namespace korva::demo
