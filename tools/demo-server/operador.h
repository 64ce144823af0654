#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

namespace korva::demo {

// The console's module keys, in the order its operator editor shows them.
inline constexpr std::array<std::string_view, 16> kModulos = {
    "dashboard",        "fila",         "espera",   "ocorrencias",
    "eventos",          "conexoes",     "clientes", "mapa",
    "centrais_armadas", "cameras",      "ordens",   "relatorios",
    "estatisticas",     "notificacoes", "logs",     "configuracoes",
};

using Permissoes = std::array<bool, kModulos.size()>;
// Module keys of which an operator needs one (any of them); empty: none is needed.
using Modulos = std::vector<std::string_view>;

// An operator account. It belongs to one company (its home); only a platform super administrator
// may work inside other companies.
struct Operador {
    qint64 id = 0;
    qint64 empresaId = 0; // home company
    QString login;
    QString nome;
    bool admin = false;
    bool ativo = true;
    bool superAdmin = false;
    Permissoes permissoes{};
    QByteArray salt;
    QByteArray senhaHash;

    static Permissoes todasPermissoes();
    // Every module allowed except the given ones.
    static Permissoes permissoesSem(const std::vector<std::string_view>& negados);

    nlohmann::json permissoesJson() const;
    // The operator record as the console reads it, for a session inside `empresaId`/`empresaSlug`.
    nlohmann::json toJson(qint64 sessaoEmpresaId, const QString& sessaoEmpresaSlug,
                          const QString& homeSlug) const;
};

} // namespace korva::demo
