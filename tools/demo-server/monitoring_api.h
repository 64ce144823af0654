/*
 * A set of monitoring handlers that holds a DemoContext and a Monitoramento by reference, so both
 * must outlive it. The handlers are private and share one shape, ApiRequest in and ApiReply out,
 * so registerRoutes is the public way to hand them to a Router.
 */
#pragma once

#include "router.h"

namespace korva::demo {

class DemoContext;
class Monitoramento;

// Dashboard counters, statistics, events, connections with blocked addresses, the map and the
// armed-panel overview.
class MonitoringApi {
public:
    MonitoringApi(DemoContext& ctx, Monitoramento& monitoramento);
    void registerRoutes(Router& router);

private:
    ApiReply dashboard(ApiRequest& req);
    ApiReply estatisticas(ApiRequest& req);
    ApiReply eventos(ApiRequest& req);
    ApiReply buscarEventos(ApiRequest& req);
    ApiReply conexoes(ApiRequest& req);
    ApiReply bloqueados(ApiRequest& req);
    ApiReply bloquear(ApiRequest& req);
    ApiReply desbloquear(ApiRequest& req);
    ApiReply excluirConexao(ApiRequest& req);
    ApiReply mapaPontos(ApiRequest& req);
    ApiReply centraisArmadas(ApiRequest& req);

    DemoContext& m_ctx;
    Monitoramento& m_monitoramento;
};

} // namespace korva::demo
