#pragma once

#include "api_reply.h"
#include "api_request.h"

#include <QString>

namespace korva::demo {

class DemoServer;

// The test controls over HTTP under /_sim/: loopback peers only, with the per-start key in X-Sim-Key.
class SimApi {
public:
    SimApi(DemoServer& server, const QString& key);

    ApiReply handle(const ApiRequest& req);

private:
    bool authorized(const ApiRequest& req) const;
    ApiReply push(const ApiRequest& req);
    ApiReply respondNext(const ApiRequest& req);
    ApiReply abrirOcorrencia(const ApiRequest& req);
    ApiReply evento(const ApiRequest& req);
    ApiReply conexao(const ApiRequest& req);
    ApiReply delayNext(const ApiRequest& req);
    ApiReply requests() const;

    DemoServer& m_server;
    QByteArray m_key;
};

} // namespace korva::demo
