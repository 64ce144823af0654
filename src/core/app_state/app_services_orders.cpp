// Service orders and their attached files.
#include "app_state/app_services.h"

#include "app_state/catalogue_support.h"
#include "app_state/request_body.h"
#include "models/payload_values.h"
#include "models/query_string.h"
#include "services/api_client.h"

namespace korva {

using namespace catalogue;

// A status, when given, is the only parameter added to the query; without one, no filter is added.
QCoro::Task<QList<OrdemServicoModel>> AppServices::fetchOrdens(std::optional<QString> status) {
    QueryString query;
    if (status)
        query.add(QStringLiteral("status"), *status);
    const ApiResponse response =
        co_await m_api->get(QStringLiteral("/ordens-servico") + query.withQuestionMark());
    // The records are decoded asynchronously, so the decoding itself is awaited before the list is
    // returned.
    co_return co_await decodedRecords<OrdemServicoModel>(response);
}

QCoro::Task<OrdemServicoModel> AppServices::fetchOrdem(int id) {
    co_return recordOf<OrdemServicoModel>(co_await m_api->get(path("/ordens-servico/%1", id)));
}

QCoro::Task<OrdemServicoModel> AppServices::createOrdem(std::optional<int> clienteId, QString motivo,
                                                        QString observacoes, QString prioridade,
                                                        QString problema, QString tecnico) {
    nlohmann::json body = nlohmann::json::object();
    // cliente_id is sent only when a client is given.
    if (clienteId)
        body["cliente_id"] = *clienteId;
    body::putIfNotEmpty(body, "motivo", motivo);
    body::putIfNotEmpty(body, "problema", problema);
    // prioridade is set unconditionally, even when empty, unlike the other text fields, which go
    // through putIfNotEmpty.
    body["prioridade"] = prioridade.toStdString();
    body::putIfNotEmpty(body, "tecnico", tecnico);
    body::putIfNotEmpty(body, "observacoes", observacoes);
    co_return recordOf<OrdemServicoModel>(co_await m_api->post(QStringLiteral("/ordens-servico"), body));
}

QCoro::Task<OrdemServicoModel> AppServices::updateOrdem(int id, nlohmann::json fields) {
    nlohmann::json body = nlohmann::json::object();
    // All four text keys are written on every update, whatever fields holds, so a key absent from
    // fields is still sent as whatever textOrNull makes of it.
    for (const char* key : {"motivo", "problema", "tecnico", "observacoes"})
        body[key] = body::textOrNull(payload::text(fields, key));
    // prioridade and status are always sent as plain text strings.
    body["prioridade"] = payload::text(fields, "prioridade").toStdString();
    body["status"] = payload::text(fields, "status").toStdString();
    co_return recordOf<OrdemServicoModel>(co_await m_api->patch(path("/ordens-servico/%1", id), body));
}

QCoro::Task<nlohmann::json> AppServices::fetchOrdemAnexos(int id) {
    co_return listOf(co_await m_api->get(path("/ordens-servico/%1/anexos", id)));
}

QCoro::Task<nlohmann::json> AppServices::uploadOrdemAnexo(int id, QIODevice* source, QString fileName,
                                                          Transfer* transfer) {
    // The source device and the transfer object go straight to postFile, and the server's answer
    // comes back as a JSON object.
    co_return objectOf(
        co_await m_api->postFile(path("/ordens-servico/%1/anexos", id), source, fileName, transfer));
}

QCoro::Task<> AppServices::downloadOrdemAnexo(int id, int anexoId, QIODevice* sink, Transfer* transfer) {
    // The attachment is written into sink, and nothing is returned.
    co_await m_api->download(path("/ordens-servico/%1/anexos/%2", id, anexoId), sink, transfer);
}

QCoro::Task<> AppServices::deleteOrdemAnexo(int id, int anexoId) {
    // The attachment is addressed by both the order id and its own id.
    co_await m_api->del(path("/ordens-servico/%1/anexos/%2", id, anexoId));
}

} // namespace korva
