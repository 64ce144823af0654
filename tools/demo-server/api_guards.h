#pragma once

#include "api_reply.h"
#include "api_request.h"
#include "operador.h"

#include <optional>

namespace korva::demo {

// Refusals shared by the endpoints. Each returns the answer to send, or nothing when the request may go on.

// 403 unless the session's operator is an administrator of the company.
std::optional<ApiReply> exigirAdmin(const ApiRequest& req);
// 403 unless the operator may open one of the modules (administrators may open every module).
std::optional<ApiReply> exigirModulo(const ApiRequest& req, const Modulos& modulos);

// 404 with a text that names what was not found ("Cliente não encontrado.").
ApiReply naoEncontrado(const QString& detalhe);

} // namespace korva::demo
