#pragma once

#include "router.h"

namespace korva::demo {

class DemoContext;

// Operators with their permissions, the receiver and communication settings, and the audit log.
class AdminApi {
public:
    explicit AdminApi(DemoContext& ctx);
    void registerRoutes(Router& router);

private:
    ApiReply operadores(ApiRequest& req);
    ApiReply criarOperador(ApiRequest& req);
    ApiReply atualizarOperador(ApiRequest& req);
    ApiReply config(ApiRequest& req);
    ApiReply atualizarConfig(ApiRequest& req);
    ApiReply comunicacao(ApiRequest& req);
    ApiReply atualizarComunicacao(ApiRequest& req);
    ApiReply auditoria(ApiRequest& req);

    DemoContext& m_ctx;
};

} // namespace korva::demo
