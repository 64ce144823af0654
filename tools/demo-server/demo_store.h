#pragma once

#include "operador.h"
#include "tenant.h"

#include <QRandomGenerator64>
#include <QString>

#include <memory>
#include <vector>

namespace korva::demo {

// The in-memory database of the demo back end: the companies (tenants) with their records and the one
// id sequence shared by every record, so an id never names records of two companies.
class DemoStore {
public:
    explicit DemoStore(quint64 seed);

    qint64 nextId() { return m_nextId++; }
    // Deterministic for the seed, so a seeded run is reproducible.
    QRandomGenerator64& rng() { return m_rng; }

    const std::vector<std::unique_ptr<Tenant>>& tenants() const { return m_tenants; }
    Tenant* tenantPorId(qint64 id) const;
    Tenant* tenantPorSlug(const QString& slug) const;
    Tenant& criarTenant(const QString& slug, const QString& nome, const QString& email);

    struct NovoOperador {
        QString login;
        QString nome;
        QString senha;
        bool admin = false;
        bool superAdmin = false;
        Permissoes permissoes = Operador::todasPermissoes();
    };
    Operador& criarOperador(Tenant& tenant, const NovoOperador& novo);
    Operador* operadorPorId(qint64 id) const;
    // A new salt and hash for the operator's password.
    void definirSenha(Operador& op, const QString& senha);

    // The operator whose password matches, or nullptr. Takes the same time whether or not the login exists.
    Operador* autenticar(Tenant* tenant, const QString& login, const QString& senha);

    static bool slugValido(const QString& slug);

private:
    QRandomGenerator64 m_rng;
    qint64 m_nextId = 1;
    std::vector<std::unique_ptr<Tenant>> m_tenants;
    QByteArray m_saltFicticio;
    QByteArray m_hashFicticio;
};

} // namespace korva::demo
