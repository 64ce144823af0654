/*
 * Implements the test helpers declared in demo_http.h against a DemoServer's base URL, over real
 * network requests. Every request goes through finish, which blocks until the reply ends or 20 s
 * pass and turns it into an Answer with status, headers, raw bytes and the body parsed as JSON.
 * login finds a demo login's password on the server and posts it to get a bearer token.
 * SocketEscuta opens the notification socket with that token, keeps each text frame as parsed
 * JSON, and lets tests count or fetch frames by their kind member.
 */
#include "demo_http.h"

#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QSignalSpy>

#include <memory>

using nlohmann::json;

QString Answer::detail() const {
    // Gives an empty text unless the body is an object whose detail member is a string. A list
    // detail, such as a validation error, also gives an empty text.
    return body.is_object() && body.contains("detail") && body["detail"].is_string()
               ? QString::fromStdString(body["detail"].get<std::string>())
               : QString();
}

DemoHttp::DemoHttp(korva::demo::DemoServer& server)
    : m_server(server) {}

namespace {

Answer finish(QNetworkReply* raw) {
    // Taking ownership deletes the reply on every return, the timeout included.
    std::unique_ptr<QNetworkReply> reply(raw);
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // The spy is connected after the request has started, so a reply that has already finished is
    // not waited on. Waiting 20000 ms with no finish returns a default Answer whose status is 0.
    if (!reply->isFinished() && !finished.wait(20000))
        return {};
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    a.contentDisposition = reply->rawHeader("Content-Disposition");
    a.raw = reply->readAll();
    // With exceptions turned off, bytes that are not JSON, such as a PDF download, give a
    // discarded value, while raw keeps the bytes.
    a.body = json::parse(a.raw.constBegin(), a.raw.constEnd(), nullptr, false);
    return a;
}

} // namespace

Answer DemoHttp::call(const QByteArray& method, const QString& pathAndQuery, const QByteArray& body,
                      const QByteArray& bearer) {
    QNetworkRequest req(QUrl(m_server.baseUrl() + pathAndQuery));
    // Every call is labelled as JSON, even a GET or DELETE that has no body.
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // An empty bearer sends no Authorization header, which is how tests make calls without a
    // session.
    if (!bearer.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + bearer);
    return finish(m_nam.sendCustomRequest(req, method, body));
}

Answer DemoHttp::post(const QString& path, const json& body, const QByteArray& bearer) {
    return call("POST", path, QByteArray::fromStdString(body.dump()), bearer);
}

Answer DemoHttp::patch(const QString& path, const json& body, const QByteArray& bearer) {
    return call("PATCH", path, QByteArray::fromStdString(body.dump()), bearer);
}

Answer DemoHttp::upload(const QString& path, const QString& fileName, const QByteArray& bytes,
                        const QByteArray& bearer) {
    // Reparented to the reply below, so it is deleted when finish deletes the reply.
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QByteArray("form-data; name=\"file\"; filename=\"") + fileName.toUtf8() + '"');
    part.setBody(bytes);
    multi->append(part);
    QNetworkRequest req(QUrl(m_server.baseUrl() + path));
    // Unlike call, this sets the header even when the bearer is empty.
    req.setRawHeader("Authorization", "Bearer " + bearer);
    QNetworkReply* reply = m_nam.post(req, multi);
    multi->setParent(reply);
    return finish(reply);
}

QByteArray DemoHttp::login(const QString& empresaSlug, const QString& login) {
    // Only a pair listed by the server's demoLogins is tried, and its stored password is used.
    for (const korva::demo::DemoLogin& l : m_server.demoLogins()) {
        if (l.empresaSlug != empresaSlug || l.login != login)
            continue;
        const Answer a = post(QStringLiteral("/auth/login"),
                              {{"empresa", empresaSlug.toStdString()},
                               {"login", login.toStdString()},
                               {"senha", l.senha.toStdString()}},
                              {});
        // A body without an access_token member gives an empty token.
        return QByteArray::fromStdString(a.body.value("access_token", ""));
    }
    return {};
}

SocketEscuta::SocketEscuta(const korva::demo::DemoServer& server, const QByteArray& token) {
    // A frame that is not JSON is still appended as a discarded value, so frames holds one entry
    // for each text frame received.
    connect(&m_socket, &QWebSocket::textMessageReceived, this,
            [this](const QString& text) { frames.append(json::parse(text.toStdString(), nullptr, false)); });
    // The token travels in the query string, appended as it is.
    QString url = server.baseUrl() + QStringLiteral("/ws/notifications?token=") + QString::fromLatin1(token);
    // Replaces the first four characters, the http scheme, with ws. An https base URL would
    // therefore become wss.
    url.replace(0, 4, QStringLiteral("ws"));
    m_socket.open(QUrl(url));
}

int SocketEscuta::contar(const std::string& kind) const {
    int n = 0;
    // Frames that are not objects, or that lack kind, are never counted.
    for (const json& f : frames)
        n += f.is_object() && f.value("kind", "") == kind ? 1 : 0;
    return n;
}

json SocketEscuta::ultima(const std::string& kind) const {
    // Walks backwards so that the most recent frame of the kind is the one returned.
    for (auto it = frames.crbegin(); it != frames.crend(); ++it) {
        if (it->is_object() && it->value("kind", "") == kind)
            return *it;
    }
    return json::object();
}
