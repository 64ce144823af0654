#include "demo_seed.h"

#include "demo_store.h"

#include <vector>

namespace korva::demo {

namespace {

struct SeedOperador {
    const char* login;
    const char* nome;
    const char* senha;
    bool superAdmin;
    bool admin;
    std::vector<std::string_view> negados;
};

struct SeedEmpresa {
    const char* slug;
    const char* nome;
    const char* email;
    std::vector<SeedOperador> operadores;
};

QString papel(const SeedOperador& op) {
    if (op.superAdmin)
        return QStringLiteral("super administrador");
    return op.admin ? QStringLiteral("administrador") : QStringLiteral("operador");
}

} // namespace

QList<DemoLogin> DemoSeed::populate(DemoStore& store) {
    const std::vector<SeedEmpresa> empresas = {
        {"central-sul",
         "Central Sul Monitoramento",
         "contato@centralsul.com.br",
         {
             {"super", "Helena Duarte", "korva-super", true, true, {}},
             {"admin", "Ricardo Menezes", "sul-admin", false, true, {}},
             {"operador",
              "Juliana Ramos",
              "sul-operador",
              false,
              false,
              {"configuracoes", "logs", "relatorios"}},
         }},
        {"vigilancia-norte",
         "Vigilância Norte Segurança Eletrônica",
         "contato@vigilancianorte.com.br",
         {
             {"admin", "Marcos Oliveira", "norte-admin", false, true, {}},
             {"operador",
              "Patrícia Nogueira",
              "norte-operador",
              false,
              false,
              {"configuracoes", "logs", "relatorios", "estatisticas"}},
         }},
    };

    QList<DemoLogin> logins;
    for (const SeedEmpresa& e : empresas) {
        Tenant& tenant = store.criarTenant(QString::fromUtf8(e.slug), QString::fromUtf8(e.nome),
                                           QString::fromUtf8(e.email));
        for (const SeedOperador& o : e.operadores) {
            DemoStore::NovoOperador novo;
            novo.login = QString::fromUtf8(o.login);
            novo.nome = QString::fromUtf8(o.nome);
            novo.senha = QString::fromUtf8(o.senha);
            novo.admin = o.admin;
            novo.superAdmin = o.superAdmin;
            novo.permissoes = Operador::permissoesSem(o.negados);
            store.criarOperador(tenant, novo);
            logins.append(DemoLogin{tenant.slug, tenant.nome, novo.login, novo.senha, papel(o)});
        }
    }
    return logins;
}

} // namespace korva::demo
