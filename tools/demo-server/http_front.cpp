/*
 * Forwards QAbstractHttpServer's two request hooks to the callbacks given at construction.
 */
#include "http_front.h"

namespace korva::demo {

HttpFront::HttpFront(Handler handler, Missing missing, QObject* parent)
    : QAbstractHttpServer(parent)
    , m_handler(std::move(handler))
    , m_missing(std::move(missing)) {}

// The callback's result is returned unchanged and decides whether the request counts as handled.
bool HttpFront::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    return m_handler(request, socket);
}

void HttpFront::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    m_missing(request, socket);
}

} // namespace korva::demo
