#pragma once

#include <QAbstractHttpServer>

#include <functional>

namespace korva::demo {

// The listening side: hands every parsed request to one callback. QtHttpServer 6.4 only upgrades a
// WebSocket request when the handler returns true without writing anything; for a refused upgrade
// the handler returns false and the answer is written from missingHandler.
class HttpFront : public QAbstractHttpServer {
public:
    using Handler = std::function<bool(const QHttpServerRequest&, QTcpSocket*)>;
    using Missing = std::function<void(const QHttpServerRequest&, QTcpSocket*)>;

    HttpFront(Handler handler, Missing missing, QObject* parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    Handler m_handler;
    Missing m_missing;
};

} // namespace korva::demo
