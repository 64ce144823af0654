/*
 * Declares the service-order handlers; each private handler takes the routed request and returns a
 * reply, and objeto renders one order with a chosen status.
 */
#pragma once

#include "router.h"

namespace korva::demo {

class DemoContext;
struct OrdemServico;

// /ordens-servico: service orders and their attached files (kept in memory).
class OrdensApi {
public:
    explicit OrdensApi(DemoContext& ctx);
    void registerRoutes(Router& router);

    // 10 × 1024 × 1024 = 10,485,760 bytes; enviarAnexo answers 413 above this.
    static constexpr qsizetype kMaxAnexoBytes = 10 * 1024 * 1024;

private:
    ApiReply listar(ApiRequest& req);
    ApiReply detalhe(ApiRequest& req);
    ApiReply criar(ApiRequest& req);
    ApiReply atualizar(ApiRequest& req);
    ApiReply anexos(ApiRequest& req);
    ApiReply enviarAnexo(ApiRequest& req);
    ApiReply baixarAnexo(ApiRequest& req);
    ApiReply excluirAnexo(ApiRequest& req);

    ApiReply objeto(const OrdemServico& o, int status = 200) const;

    DemoContext& m_ctx;
};

} // namespace korva::demo
