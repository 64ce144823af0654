#pragma once

#include "router.h"

#include <functional>
#include <optional>

namespace korva::demo {

class DemoContext;
class Monitoramento;
class JsonWriter;
struct Ocorrencia;
struct Operador;

// /ocorrencias: the queue, locks, holds, conclusion, observations, communications and history.
class OcorrenciasApi {
public:
    OcorrenciasApi(DemoContext& ctx, Monitoramento& monitoramento);
    void registerRoutes(Router& router);

private:
    ApiReply listar(ApiRequest& req);
    ApiReply detalhe(ApiRequest& req);
    ApiReply travar(ApiRequest& req);
    ApiReply liberar(ApiRequest& req);
    ApiReply espera(ApiRequest& req);
    ApiReply resolver(ApiRequest& req);
    ApiReply reabrir(ApiRequest& req);
    ApiReply observacao(ApiRequest& req);
    ApiReply comunicacao(ApiRequest& req);
    ApiReply eventos(ApiRequest& req);
    ApiReply logs(ApiRequest& req);
    ApiReply comunicacaoLogs(ApiRequest& req);

    Ocorrencia* buscar(const ApiRequest& req);
    // One of the occurrence's sub-lists as a JSON array; 404 for an unknown occurrence.
    ApiReply subLista(ApiRequest& req, const std::function<void(const Ocorrencia&, JsonWriter&)>& escrever);
    // 409 when another operator holds the lock, or when the occurrence is already concluded.
    static std::optional<ApiReply> recusaPorTrava(const Ocorrencia& o, const Operador& op);
    static std::optional<ApiReply> recusaSeConcluida(const Ocorrencia& o);
    ApiReply objeto(const Ocorrencia& o) const;

    DemoContext& m_ctx;
    Monitoramento& m_monitoramento;
};

} // namespace korva::demo
