/*
 * Builds the demo data from a fixed table of two companies. Each company gets its operators and
 * communication settings, and the first one also gets the extra shift operators. Afterwards every
 * company is filled by ClientesSeed, MonitoramentoSeed and OrdensSeed, all drawing from that
 * company's own SeedSorteio. The returned DemoLogin list keeps the readable passwords in the order
 * the operators were created.
 */
#include "demo_seed.h"

#include "clientes_seed.h"
#include "demo_clock.h"
#include "demo_store.h"
#include "monitoramento_seed.h"
#include "ordens_seed.h"
#include "seed_sorteio.h"

#include <algorithm>
#include <vector>

namespace korva::demo {

namespace {

// negados holds permission names that are passed to Operador::permissoesSem; an empty list is what
// the administrators and shift operators get.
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
    const char* dominio;   // of the company's own e-mail and SMS settings
    const char* remetente; // SMS sender name
    std::vector<SeedOperador> operadores;
};

// The client count of a company at escala 1; escala multiplies it.
constexpr int kClientesPorEmpresa = 56;

void configurar(Tenant& t, const SeedEmpresa& e) {
    const QString dominio = QString::fromUtf8(e.dominio);
    Configuracao& c = t.config;
    c.smtpEnabled = true;
    c.smsEnabled = true;
    c.smtpHost = QStringLiteral("smtp.") + dominio;
    c.smtpUser = QStringLiteral("alertas@") + dominio;
    c.smtpFrom = t.nome + QStringLiteral(" <alertas@") + dominio + u'>';
    c.smtpPassword = QStringLiteral("demo-smtp-") + t.slug;
    c.smsApiUrl = QStringLiteral("https://sms.") + dominio + QStringLiteral("/api/enviar");
    c.smsSender = QString::fromUtf8(e.remetente);
    c.smsApiKey = QStringLiteral("demo-sms-") + t.slug;
}

// superAdmin is checked first, so the super user, who is also marked admin, is labelled "super
// administrador".
QString papel(const SeedOperador& op) {
    if (op.superAdmin)
        return QStringLiteral("super administrador");
    return op.admin ? QStringLiteral("administrador") : QStringLiteral("operador");
}

} // namespace

QList<DemoLogin> DemoSeed::populate(DemoStore& store, const DemoClock& clock, quint64 seed, int escala,
                                    int turno) {
    const std::vector<SeedEmpresa> empresas = {
        {"central-sul",
         "Central Sul Monitoramento",
         "contato@centralsul.com.br",
         "centralsul.com.br",
         "CENTRALSUL",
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
         "vigilancianorte.com.br",
         "VIGNORTE",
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
        configurar(tenant, e);
        // The shift's operators come after the company's own, so those keep their ids.
        for (int i = 1; &e == &empresas.front() && i <= turno; ++i) {
            const QString numero = QString::number(i).rightJustified(2, u'0');
            DemoStore::NovoOperador novo;
            novo.login = QStringLiteral("turno") + numero;
            novo.nome = QStringLiteral("Operador de turno ") + numero;
            novo.senha = QStringLiteral("turno-") + numero;
            novo.permissoes = Operador::permissoesSem({});
            store.criarOperador(tenant, novo);
            logins.append(
                DemoLogin{tenant.slug, tenant.nome, novo.login, novo.senha, QStringLiteral("operador")});
        }
    }

    // The data comes after every company and operator, so their ids do not depend on its amount.
    // Account codes have four hexadecimal digits, which bounds the clients of a company.
    escala = qBound(1, escala, ClientesSeed::kMaxContas / kClientesPorEmpresa);
    // The clamp above keeps 56 × escala within kMaxContas (65509 codes, so escala at most 1169). n
    // numbers the companies from 1 for their seeds.
    quint64 n = 0;
    // Seed 42 gives the sequences 42 × 1000003 + 1 and 42 × 1000003 + 2, so the two companies
    // never share a sequence, and adding data to one does not shift the other's draws.
    for (const auto& tenant : store.tenants()) {
        // Each company draws from its own sequence.
        SeedSorteio sorte(seed * 1000003ULL + ++n);
        ClientesSeed::popular(store, *tenant, sorte, kClientesPorEmpresa * escala, clock.agoraMs());
        MonitoramentoSeed::popular(store, clock, *tenant, sorte, escala);
        OrdensSeed::popular(store, clock, *tenant, sorte);
        // The seeds' audit lines are put in time order; stable_sort keeps lines with equal times
        // in the order they were added.
        std::stable_sort(
            tenant->auditoria.begin(), tenant->auditoria.end(),
            [](const RegistroAuditoria& a, const RegistroAuditoria& b) { return a.criadoEm < b.criadoEm; });
    }
    return logins;
}

} // namespace korva::demo
