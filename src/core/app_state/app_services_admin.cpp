// Operators and companies.
#include "app_state/app_services.h"

#include "app_state/catalogue_support.h"
#include "services/api_client.h"

namespace korva {

using namespace catalogue;

// The list is decoded by awaiting decodedRecords on the response, unlike the single-record calls
// below, which pass the response straight to recordOf.
QCoro::Task<QList<OperadorModel>> AppServices::fetchOperadores() {
    const ApiResponse response = co_await m_api->get(QStringLiteral("/operadores"));
    co_return co_await decodedRecords<OperadorModel>(response);
}

QCoro::Task<OperadorModel> AppServices::createOperador(bool admin, QString login, QString nome,
                                                       OperadorPermissoes::Set permissoes, QString senha) {
    // The four scalar fields are always sent, even when empty. Permissions are added afterwards as
    // whatever OperadorPermissoes::toPayload builds from the set.
    nlohmann::json body = {{"login", login.toStdString()},
                           {"nome", nome.toStdString()},
                           {"senha", senha.toStdString()},
                           {"admin", admin}};
    body["permissoes"] = OperadorPermissoes::toPayload(permissoes);
    co_return recordOf<OperadorModel>(co_await m_api->post(QStringLiteral("/operadores"), body));
}

// The body goes out as the caller built it, with no shaping here, so the caller decides which
// fields change.
QCoro::Task<OperadorModel> AppServices::updateOperador(int id, nlohmann::json body) {
    co_return recordOf<OperadorModel>(co_await m_api->patch(path("/operadores/%1", id), body));
}

// Companies stay raw JSON from listOf rather than being decoded into a model.
QCoro::Task<nlohmann::json> AppServices::fetchEmpresas() {
    co_return listOf(co_await m_api->get(QStringLiteral("/empresas")));
}

} // namespace korva
