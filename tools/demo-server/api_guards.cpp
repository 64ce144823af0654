/*
 * Holds the refusal checks shared by the endpoints. Each returns a ready 403 or 404 reply, or
 * nothing when the request may go on.
 */
#include "api_guards.h"

#include "operador.h"

#include <algorithm>

namespace korva::demo {

std::optional<ApiReply> exigirAdmin(const ApiRequest& req) {
    if (req.operador && req.operador->admin)
        return std::nullopt;
    return ApiReply::detail(403, QStringLiteral("Apenas administradores podem fazer esta alteração."));
}

std::optional<ApiReply> exigirModulo(const ApiRequest& req, const Modulos& modulos) {
    // An empty module list means no restriction.
    if (modulos.empty() || (req.operador && req.operador->admin))
        return std::nullopt;
    const auto permitido = [&req](std::string_view modulo) {
        const auto it = std::find(kModulos.begin(), kModulos.end(), modulo);
        // A module name missing from kModulos counts as not permitted.
        return it != kModulos.end() && req.operador->permissoes[std::size_t(it - kModulos.begin())];
    };
    // Checking req.operador first keeps the lambda from dereferencing a null operator.
    if (req.operador && std::any_of(modulos.begin(), modulos.end(), permitido))
        return std::nullopt;
    return ApiReply::detail(403, QStringLiteral("Sem permissão para acessar este módulo."));
}

ApiReply naoEncontrado(const QString& detalhe) {
    return ApiReply::detail(404, detalhe);
}

} // namespace korva::demo
