/*
 * Keeps the demo back end's companies and operators in memory. Ids come from the one counter, and
 * salts are drawn from the seeded generator, so the same seed and call order give the same salts
 * and hashes. Lookups scan the tenants in order and return the first match. autenticar falls back
 * to a dummy salt and hash made in the constructor, so an unknown login or a null tenant still
 * runs one verification.
 */
#include "demo_store.h"

#include "password_hasher.h"

#include <QRegularExpression>

namespace korva::demo {

namespace {

// Each byte is a separate draw from the shared generator, so every salt advances m_rng and shifts
// all later random values of the run.
QByteArray randomBytes(QRandomGenerator64& rng, int size) {
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        out[i] = static_cast<char>(rng.bounded(256));
    return out;
}

} // namespace

DemoStore::DemoStore(quint64 seed)
    : m_rng(seed) {
    // Unknown logins are checked against this hash so that they cost as much as a wrong password.
    m_saltFicticio = randomBytes(m_rng, PasswordHasher::kTamanhoSalt);
    m_hashFicticio = PasswordHasher::derive(QStringLiteral("-"), m_saltFicticio);
}

// A linear scan over the tenants; nullptr when no id matches.
Tenant* DemoStore::tenantPorId(qint64 id) const {
    for (const auto& t : m_tenants) {
        if (t->id == id)
            return t.get();
    }
    return nullptr;
}

Tenant* DemoStore::tenantPorSlug(const QString& slug) const {
    for (const auto& t : m_tenants) {
        if (t->slug == slug)
            return t.get();
    }
    return nullptr;
}

Tenant& DemoStore::criarTenant(const QString& slug, const QString& nome, const QString& email) {
    auto tenant = std::make_unique<Tenant>();
    tenant->id = nextId();
    tenant->slug = slug;
    tenant->nome = nome;
    tenant->email = email;
    m_tenants.push_back(std::move(tenant));
    return *m_tenants.back();
}

// admin is set when either flag is set, so a super administrator always counts as an administrator
// too.
Operador& DemoStore::criarOperador(Tenant& tenant, const NovoOperador& novo) {
    Operador op;
    op.id = nextId();
    op.empresaId = tenant.id;
    op.login = novo.login;
    op.nome = novo.nome;
    op.admin = novo.admin || novo.superAdmin;
    op.superAdmin = novo.superAdmin;
    op.permissoes = novo.permissoes;
    // The operator's salt comes from m_rng, so creating operators in another order changes the
    // salts of all later ones.
    definirSenha(op, novo.senha);
    tenant.operadores.push_back(std::move(op));
    return tenant.operadores.back();
}

void DemoStore::definirSenha(Operador& op, const QString& senha) {
    op.salt = randomBytes(m_rng, PasswordHasher::kTamanhoSalt);
    op.senhaHash = PasswordHasher::derive(senha, op.salt);
}

Operador* DemoStore::operadorPorId(qint64 id) const {
    for (const auto& t : m_tenants) {
        if (Operador* op = t->operadorPorId(id))
            return op;
    }
    return nullptr;
}

// A null tenant is handled like an unknown login: the dummy verification still runs and its result
// is ignored.
Operador* DemoStore::autenticar(Tenant* tenant, const QString& login, const QString& senha) {
    Operador* op = tenant ? tenant->operadorPorLogin(login) : nullptr;
    if (!op) {
        PasswordHasher::verify(senha, m_saltFicticio, m_hashFicticio);
        return nullptr;
    }
    return PasswordHasher::verify(senha, op->salt, op->senhaHash) ? op : nullptr;
}

// Accepts 3 to 40 characters of lowercase ASCII letters, digits and hyphens: "acme-01" matches,
// while "Acme" and "ab" do not. The expression is compiled once and then reused.
bool DemoStore::slugValido(const QString& slug) {
    static const QRegularExpression re(QStringLiteral("^[a-z0-9-]{3,40}$"));
    return re.match(slug).hasMatch();
}

} // namespace korva::demo
