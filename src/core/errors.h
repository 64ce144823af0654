#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace korva {

// Base of every error the console raises itself. Screens show message() to the operator.
class KorvaError : public std::exception {
public:
    explicit KorvaError(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toUtf8()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// The back end answered with a status of 400 or more.
class ApiException : public KorvaError {
public:
    ApiException(QString message, int statusCode)
        : KorvaError(std::move(message))
        , m_statusCode(statusCode) {}
    int statusCode() const noexcept { return m_statusCode; }

private:
    int m_statusCode;
};

// No HTTP answer at all: connection refused, host not found, TLS failure, aborted.
class TransportError : public KorvaError {
public:
    TransportError(QString message, int networkError)
        : KorvaError(std::move(message))
        , m_networkError(networkError) {}
    int networkError() const noexcept { return m_networkError; }

private:
    int m_networkError;
};

// The secure connection was refused (an untrusted certificate, one of another host, an expired one):
// nothing was sent. The message says which, in the operator's words.
class TlsError : public TransportError {
public:
    using TransportError::TransportError;
};

// No answer within the time an operation allows (only where an operation sets a limit).
class TimeoutError : public KorvaError {
public:
    using KorvaError::KorvaError;
};

// An answer that arrived after its session ended or its company was switched: it is dropped.
class SessionChangedError : public KorvaError {
public:
    SessionChangedError()
        : KorvaError(QStringLiteral("A sessão mudou antes da resposta chegar.")) {}
};

// The operator stopped a transfer (Transfer::cancel): nothing to report.
class CancelledError : public KorvaError {
public:
    CancelledError()
        : KorvaError(QStringLiteral("Transferência cancelada.")) {}
};

// A response body that is not JSON, or JSON of the wrong shape or types.
class DecodeError : public KorvaError {
public:
    using KorvaError::KorvaError;
};

// The one sentence the operator reads for a failure, the same on every screen: the server's own
// message when it refused, a plain Portuguese statement for a lost connection, a time-out or an
// answer the console cannot read, and "Falha na operação: …" for anything else.
QString errorText(const std::exception& error);
QString errorText(const std::exception_ptr& error);

} // namespace korva
