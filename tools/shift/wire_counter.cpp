/*
 * Counts what one console sends and reports the answers to occurrence actions. Each request goes
 * first to the base class, which builds the reply; createRequest then names its method, turns its
 * URL into an endpoint key through endpointOf, and appends that key with the run clock's time to
 * m_sent. A POST whose path is one of the four occurrence actions also gets a slot on the reply's
 * finished signal, which hands the id, the action and the HTTP status to the answer handler.
 */
#include "wire_counter.h"

#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrlQuery>

namespace korva::shift {

WireCounter::WireCounter(const QElapsedTimer& runClock, QObject* parent)
    : QNetworkAccessManager(parent)
    , m_runClock(runClock) {}

QString WireCounter::endpointOf(const QByteArray& method, const QUrl& url) {
    // Only a slash followed by digits up to the next slash or the end is replaced, so
    // "/ocorrencias/42/travar" becomes "/ocorrencias/{id}/travar".
    static const QRegularExpression number(QStringLiteral("/\\d+(?=/|$)"));
    QString path = url.path();
    path.replace(number, QStringLiteral("/{id}"));
    // Any other query item is dropped: "/ocorrencias?status=aberta&page=2" gives "GET
    // /ocorrencias?status=aberta".
    const QString status = QUrlQuery(url).queryItemValue(QStringLiteral("status"));
    if (!status.isEmpty())
        path += QStringLiteral("?status=") + status;
    return QString::fromLatin1(method) + u' ' + path;
}

QNetworkReply* WireCounter::createRequest(Operation op, const QNetworkRequest& request,
                                          QIODevice* outgoingData) {
    QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, outgoingData);
    // Operations without a case here, such as HEAD, are counted as "OTHER".
    const QByteArray method = reply->operation() == CustomOperation
                                  ? request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray()
                                  : QByteArray(op == GetOperation      ? "GET"
                                               : op == PostOperation   ? "POST"
                                               : op == PutOperation    ? "PUT"
                                               : op == DeleteOperation ? "DELETE"
                                                                       : "OTHER");
    m_sent.append({m_runClock.elapsed(), endpointOf(method, request.url())});

    // POST /ocorrencias/<id>/<action>
    static const QRegularExpression action(
        QStringLiteral("^/ocorrencias/(\\d+)/(travar|liberar|espera|resolver)$"));
    // This matches the raw path, so the id captured is the real number and not "{id}".
    const QRegularExpressionMatch match = action.match(request.url().path());
    if (match.hasMatch() && method == "POST") {
        const qint64 id = match.captured(1).toLongLong();
        const QString what = match.captured(2);
        // The handler is looked up when the answer arrives, so one set after the request was sent
        // still receives it.
        connect(reply, &QNetworkReply::finished, this, [this, reply, id, what] {
            if (m_onAnswer)
                m_onAnswer(id, what, reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
        });
    }
    return reply;
}

} // namespace korva::shift
