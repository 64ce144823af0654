// Clients and everything that hangs under a client.
#include "app_state/app_services.h"

#include "app_state/catalogue_support.h"
#include "app_state/request_body.h"
#include "errors.h"
#include "models/payload_values.h"
#include "models/query_string.h"
#include "services/api_client.h"

namespace korva {

using namespace catalogue;

namespace {

// Zones: the typed number, 0 when it is not one. Sectors: limits 1 and 999 when not numbers.
nlohmann::json zonaBody(const nlohmann::json& fields, bool create) {
    nlohmann::json body = {{"numero", body::integerOr(payload::text(fields, "numero"), 0)},
                           {"nome", body::trimmed(payload::text(fields, "nome"))}};
    // Creating and updating differ only here. Creating with an empty equipamento leaves the key
    // out. Updating always sends the key through textOrNull. So
    // {"numero":"7","nome":"Sala","equipamento":""} creates without equipamento, but updates with
    // the key present.
    if (create)
        body::putIfNotEmpty(body, "equipamento", payload::text(fields, "equipamento"));
    else
        body["equipamento"] = body::textOrNull(payload::text(fields, "equipamento"));
    return body;
}

// The same body serves create and update. Example: zona_inicio "" and zona_fim "40" give the range
// 1 to 40; both empty give 1 to 999.
nlohmann::json setorBody(const nlohmann::json& fields) {
    return {{"nome", body::trimmed(payload::text(fields, "nome"))},
            {"zona_inicio", body::integerOr(payload::text(fields, "zona_inicio"), 1)},
            {"zona_fim", body::integerOr(payload::text(fields, "zona_fim"), 999)}};
}

// Only an address that begins with lower-case "rtsp" is a stream URL; anything else is an IP.
nlohmann::json cameraBody(const nlohmann::json& fields) {
    const QString endereco = payload::text(fields, "endereco").trimmed();
    const bool stream = endereco.startsWith(QLatin1String("rtsp"));
    return {{"local", body::trimmed(payload::text(fields, "local"))},
            {"equipamento", body::trimmed(payload::text(fields, "equipamento"))},
            {"endereco_ip", stream ? nlohmann::json(nullptr) : nlohmann::json(endereco.toStdString())},
            {"configuracoes", stream ? nlohmann::json(endereco.toStdString()) : nlohmann::json(nullptr)}};
}

// Reads a flag only when it is a real JSON boolean. A missing key, or a string such as "true",
// yields the fallback.
bool boolOf(const nlohmann::json& fields, const char* key, bool fallback) {
    const auto it = fields.find(key);
    return it != fields.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

} // namespace

// The result of every call, filtered or not, replaces m_clientes, so the shared list shows
// whatever was fetched last.
QCoro::Task<QList<ClienteModel>> AppServices::fetchClientes(QString query) {
    QueryString search;
    search.addIfNotEmpty(QStringLiteral("query"), query);
    // The generation is captured before the request and handed to ensureSession after decoding, so
    // the check runs against the session that sent the request.
    const quint64 session = m_sessionGeneration;
    const ApiResponse response = co_await m_api->get(QStringLiteral("/clientes") + search.withQuestionMark());
    QList<ClienteModel> clientes = co_await decodedRecords<ClienteModel>(response);
    ensureSession(session);
    replaceAndNotify(m_clientes, clientes);
    co_return clientes;
}

QCoro::Task<ClienteModel> AppServices::fetchCliente(int id) {
    co_return recordOf<ClienteModel>(co_await m_api->get(path("/clientes/%1", id)));
}

QCoro::Task<ClienteModel> AppServices::createCliente(QString codigoConta, QString fabricante, QString mac,
                                                     QString nome, QString senhaAcessoRemoto,
                                                     QString senhaMaster) {
    nlohmann::json body = {{"codigo_conta", codigoConta.toStdString()},
                           {"nome", nome.toStdString()},
                           {"fabricante", fabricante.toStdString()}};
    // mac is added only when non-empty. The two passwords that follow use putIfNotEmpty for the
    // same effect.
    if (!mac.isEmpty())
        body["mac"] = mac.toStdString();
    body::putIfNotEmpty(body, "senha_acesso_remoto", senhaAcessoRemoto);
    body::putIfNotEmpty(body, "senha_master", senhaMaster);
    // The created record is decoded before the list is refreshed, so it is returned even though
    // the refresh reloads the shared list.
    ClienteModel cliente = recordOf<ClienteModel>(co_await m_api->post(QStringLiteral("/clientes"), body));
    // A failure in this refresh propagates to the caller even though the server has already
    // accepted the creation.
    co_await fetchClientes();
    co_return cliente;
}

QCoro::Task<ClienteModel> AppServices::updateCliente(int id, nlohmann::json body) {
    // As with creation, the shared list is refreshed after the patch, and a refresh error surfaces
    // after a successful update.
    ClienteModel cliente = recordOf<ClienteModel>(co_await m_api->patch(path("/clientes/%1", id), body));
    co_await fetchClientes();
    co_return cliente;
}

// Deleting returns nothing of its own; the refreshed list is how listeners see the removal.
QCoro::Task<> AppServices::deleteCliente(int id) {
    co_await m_api->del(path("/clientes/%1", id));
    co_await fetchClientes();
}

QCoro::Task<nlohmann::json> AppServices::fetchClienteInfo(int id) {
    co_return objectOf(co_await m_api->get(path("/clientes/%1/info", id)));
}

QCoro::Task<nlohmann::json> AppServices::fetchClienteConexao(int id) {
    co_return objectOf(co_await m_api->get(path("/clientes/%1/conexao", id)));
}

QCoro::Task<nlohmann::json> AppServices::fetchClienteContatos(int id) {
    co_return listOf(co_await m_api->get(path("/clientes/%1/contatos", id)));
}

QCoro::Task<ClienteSenhasStatusModel> AppServices::fetchClienteSenhasStatus(int id) {
    co_return recordOf<ClienteSenhasStatusModel>(co_await m_api->get(path("/clientes/%1/senhas-remoto", id)));
}

// An ApiException becomes an ordinary answer {"ok":false,"message":...}, so callers can test ok
// instead of catching. Any other exception still propagates.
QCoro::Task<nlohmann::json> AppServices::comandoRemoto(int id, bool arm) {
    const nlohmann::json body = {{"arm", arm}};
    // No co_return inside try/catch: g++ 12 mishandles it in coroutines.
    nlohmann::json answer;
    // refusal records whether the request was refused. The answer is built after the try block,
    // which keeps co_return outside it.
    std::optional<QString> refusal;
    try {
        // On success the answer is whatever objectOf makes of the response, with no ok field added
        // here.
        const ApiResponse response = co_await m_api->post(path("/clientes/%1/comando-remoto", id), body);
        answer = objectOf(response);
    } catch (const ApiException& error) {
        refusal = error.message();
    }
    if (refusal) {
        answer = nlohmann::json::object();
        answer["ok"] = false;
        answer["message"] = refusal->toStdString();
    }
    co_return answer;
}

QCoro::Task<nlohmann::json> AppServices::fetchContatosProvidencia(int clienteId) {
    co_return listOf(co_await m_api->get(path("/clientes/%1/contatos-providencia", clienteId)));
}

QCoro::Task<nlohmann::json> AppServices::createContato(int clienteId, nlohmann::json fields) {
    // nome, telefone and celular are always sent. local is added only when filled in.
    nlohmann::json body = {{"nome", body::trimmed(payload::text(fields, "nome"))},
                           {"telefone", body::trimmed(payload::text(fields, "telefone"))},
                           {"celular", body::trimmed(payload::text(fields, "celular"))}};
    body::putIfNotEmpty(body, "local", payload::text(fields, "local"));
    co_return objectOf(co_await m_api->post(path("/clientes/%1/contatos-providencia", clienteId), body));
}

QCoro::Task<nlohmann::json> AppServices::updateContato(int clienteId, int contatoId, nlohmann::json fields) {
    // Unlike creation, an update sends every optional field through textOrNull, so leaving a field
    // empty does not drop its key from the body.
    nlohmann::json body = {{"nome", body::trimmed(payload::text(fields, "nome"))}};
    for (const char* key : {"telefone", "ramal", "celular", "local", "email"})
        body[key] = body::textOrNull(payload::text(fields, key));
    co_return objectOf(
        co_await m_api->patch(path("/clientes/%1/contatos-providencia/%2", clienteId, contatoId), body));
}

QCoro::Task<> AppServices::deleteContato(int clienteId, int contatoId) {
    co_await m_api->del(path("/clientes/%1/contatos-providencia/%2", clienteId, contatoId));
}

QCoro::Task<nlohmann::json> AppServices::fetchUsuarios(int clienteId) {
    co_return listOf(co_await m_api->get(path("/clientes/%1/usuarios", clienteId)));
}

QCoro::Task<nlohmann::json> AppServices::createUsuario(int clienteId, nlohmann::json fields) {
    // codigo_usuario and nome are always sent. The phone numbers are added only when non-empty.
    nlohmann::json body = {{"codigo_usuario", body::trimmed(payload::text(fields, "codigo_usuario"))},
                           {"nome", body::trimmed(payload::text(fields, "nome"))}};
    body::putIfNotEmpty(body, "telefone", payload::text(fields, "telefone"));
    body::putIfNotEmpty(body, "celular", payload::text(fields, "celular"));
    co_return objectOf(co_await m_api->post(path("/clientes/%1/usuarios", clienteId), body));
}

QCoro::Task<nlohmann::json> AppServices::updateUsuario(int clienteId, int usuarioId, nlohmann::json fields) {
    nlohmann::json body = {{"nome", body::trimmed(payload::text(fields, "nome"))}};
    for (const char* key : {"telefone", "celular", "palavra_chave"})
        body[key] = body::textOrNull(payload::text(fields, key));
    // ativo defaults to true when the form gives no boolean, so an update without the flag marks
    // the user active.
    body["ativo"] = boolOf(fields, "ativo", true);
    co_return objectOf(co_await m_api->patch(path("/clientes/%1/usuarios/%2", clienteId, usuarioId), body));
}

QCoro::Task<> AppServices::deleteUsuario(int clienteId, int usuarioId) {
    co_await m_api->del(path("/clientes/%1/usuarios/%2", clienteId, usuarioId));
}

QCoro::Task<nlohmann::json> AppServices::fetchSetoresZona(int clienteId) {
    co_return listOf(co_await m_api->get(path("/clientes/%1/setores-zona", clienteId)));
}

QCoro::Task<nlohmann::json> AppServices::createSetorZona(int clienteId, nlohmann::json fields) {
    // The create form of the zone body, so an empty equipamento is left out.
    const nlohmann::json body = zonaBody(fields, true);
    co_return objectOf(co_await m_api->post(path("/clientes/%1/setores-zona", clienteId), body));
}

QCoro::Task<nlohmann::json> AppServices::updateSetorZona(int clienteId, int zonaId, nlohmann::json fields) {
    // The update form of the zone body, so equipamento is always present.
    const nlohmann::json body = zonaBody(fields, false);
    co_return objectOf(co_await m_api->patch(path("/clientes/%1/setores-zona/%2", clienteId, zonaId), body));
}

QCoro::Task<> AppServices::deleteSetorZona(int clienteId, int zonaId) {
    co_await m_api->del(path("/clientes/%1/setores-zona/%2", clienteId, zonaId));
}

QCoro::Task<nlohmann::json> AppServices::fetchSetores(int clienteId) {
    co_return listOf(co_await m_api->get(path("/clientes/%1/setores", clienteId)));
}

QCoro::Task<nlohmann::json> AppServices::createSetor(int clienteId, nlohmann::json fields) {
    // Sectors share one body for create and update, so both apply the 1 and 999 limits.
    const nlohmann::json body = setorBody(fields);
    co_return objectOf(co_await m_api->post(path("/clientes/%1/setores", clienteId), body));
}

QCoro::Task<nlohmann::json> AppServices::updateSetor(int clienteId, int setorId, nlohmann::json fields) {
    const nlohmann::json body = setorBody(fields);
    co_return objectOf(co_await m_api->patch(path("/clientes/%1/setores/%2", clienteId, setorId), body));
}

QCoro::Task<> AppServices::deleteSetor(int clienteId, int setorId) {
    co_await m_api->del(path("/clientes/%1/setores/%2", clienteId, setorId));
}

// Cameras are decoded into CameraModel, while the other sub-lists under a client stay raw JSON.
QCoro::Task<QList<CameraModel>> AppServices::fetchClienteCameras(int clienteId) {
    const ApiResponse response = co_await m_api->get(path("/clientes/%1/cameras", clienteId));
    co_return co_await decodedRecords<CameraModel>(response);
}

QCoro::Task<nlohmann::json> AppServices::createCamera(int clienteId, nlohmann::json fields) {
    // For cameras, create and update send the same body, so the stream-or-IP split holds for both.
    const nlohmann::json body = cameraBody(fields);
    co_return objectOf(co_await m_api->post(path("/clientes/%1/cameras", clienteId), body));
}

QCoro::Task<nlohmann::json> AppServices::updateCamera(int clienteId, int cameraId, nlohmann::json fields) {
    const nlohmann::json body = cameraBody(fields);
    co_return objectOf(co_await m_api->patch(path("/clientes/%1/cameras/%2", clienteId, cameraId), body));
}

QCoro::Task<> AppServices::deleteCamera(int clienteId, int cameraId) {
    co_await m_api->del(path("/clientes/%1/cameras/%2", clienteId, cameraId));
}

} // namespace korva
