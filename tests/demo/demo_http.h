#pragma once

#include "demo_server.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QString>
#include <QWebSocket>

#include <nlohmann/json.hpp>

// Talks to an in-process demo back end over real HTTP and WebSocket connections, as the console does.

struct Answer {
    int status = 0; // 0: no answer
    QByteArray raw;
    QByteArray contentType;
    QByteArray contentDisposition;
    nlohmann::json body; // discarded when the body is not JSON
    QString detail() const;
};

class DemoHttp {
public:
    explicit DemoHttp(korva::demo::DemoServer& server);

    Answer call(const QByteArray& method, const QString& pathAndQuery, const QByteArray& body = {},
                const QByteArray& bearer = {});
    Answer get(const QString& pathAndQuery, const QByteArray& bearer) {
        return call("GET", pathAndQuery, {}, bearer);
    }
    Answer post(const QString& path, const nlohmann::json& body, const QByteArray& bearer);
    Answer patch(const QString& path, const nlohmann::json& body, const QByteArray& bearer);
    Answer del(const QString& path, const QByteArray& bearer) { return call("DELETE", path, {}, bearer); }
    // One file part named "file", as the console's upload sends it.
    Answer upload(const QString& path, const QString& fileName, const QByteArray& bytes,
                  const QByteArray& bearer);

    // Access token of a demo login, empty when the login fails.
    QByteArray login(const QString& empresaSlug, const QString& login);

private:
    korva::demo::DemoServer& m_server;
    QNetworkAccessManager m_nam;
};

// A notification socket of one session, keeping every frame it received.
class SocketEscuta : public QObject {
    Q_OBJECT
public:
    SocketEscuta(const korva::demo::DemoServer& server, const QByteArray& token);

    QList<nlohmann::json> frames;
    int contar(const std::string& kind) const;
    // The last frame of this kind (an empty object when there is none).
    nlohmann::json ultima(const std::string& kind) const;

private:
    QWebSocket m_socket;
};
