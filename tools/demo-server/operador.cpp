/*
 * Builds permission arrays indexed in kModulos order and turns an operator into the JSON object
 * the console reads, with permissions sent as an object that maps each module key to its flag.
 */
#include "operador.h"

#include <algorithm>

namespace korva::demo {

Permissoes Operador::todasPermissoes() {
    Permissoes p;
    p.fill(true);
    return p;
}

Permissoes Operador::permissoesSem(const std::vector<std::string_view>& negados) {
    Permissoes p = todasPermissoes();
    for (std::size_t i = 0; i < kModulos.size(); ++i)
        p[i] = std::find(negados.begin(), negados.end(), kModulos[i]) == negados.end();
    return p;
}

nlohmann::json Operador::permissoesJson() const {
    nlohmann::json out = nlohmann::json::object();
    for (std::size_t i = 0; i < kModulos.size(); ++i)
        out[std::string(kModulos[i])] = permissoes[i];
    return out;
}

nlohmann::json Operador::toJson(qint64 sessaoEmpresaId, const QString& sessaoEmpresaSlug,
                                const QString& homeSlug) const {
    return {
        {"id", id},
        {"login", login.toStdString()},
        {"nome", nome.toStdString()},
        {"admin", admin},
        {"ativo", ativo},
        {"empresa_id", sessaoEmpresaId},
        {"empresa_slug", sessaoEmpresaSlug.toStdString()},
        {"empresa_home_id", empresaId},
        {"empresa_home_slug", homeSlug.toStdString()},
        {"super_admin", superAdmin},
        {"permissoes", permissoesJson()},
        {"nivel", admin ? "admin" : "operador"},
    };
}

} // namespace korva::demo
