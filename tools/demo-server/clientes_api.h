#pragma once

#include "router.h"

namespace korva::demo {

class DemoContext;
class Monitoramento;
struct Cliente;

// /clientes: the client list and record, what the occurrence screen reads about a client, the panel
// password status and remote arming. The sub-resource lists are ClienteItensApi.
class ClientesApi {
public:
    ClientesApi(DemoContext& ctx, Monitoramento& monitoramento);
    void registerRoutes(Router& router);

private:
    ApiReply listar(ApiRequest& req);
    ApiReply detalhe(ApiRequest& req);
    ApiReply criar(ApiRequest& req);
    ApiReply atualizar(ApiRequest& req);
    ApiReply excluir(ApiRequest& req);
    ApiReply info(ApiRequest& req);
    ApiReply conexao(ApiRequest& req);
    ApiReply contatos(ApiRequest& req);
    ApiReply senhasStatus(ApiRequest& req);
    ApiReply comandoRemoto(ApiRequest& req);

    ApiReply objeto(const Cliente& c, int status = 200) const;

    DemoContext& m_ctx;
    Monitoramento& m_monitoramento;
};

} // namespace korva::demo
