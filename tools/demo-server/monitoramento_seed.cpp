/*
 * Seeds a tenant's demo monitoring state: connections first, then a week of reports replayed in
 * time order. eventos reads the connections' medium, status and last keepalive, so popular must
 * call conexoes first. Report plans are drawn per client, plus eight occurrences pinned as
 * current. The plans are sorted by time before any id is taken from the store, so ids grow with
 * time. Each plan becomes an event through the Monitoramento builders, and some also become an
 * occurrence taken to a chosen final state. Audit entries are collected, sorted, and written last
 * so they too are numbered in time order.
 */
#include "monitoramento_seed.h"

#include "clientes_seed.h"
#include "contact_id.h"
#include "demo_clock.h"
#include "demo_store.h"
#include "monitoramento.h"
#include "seed_sorteio.h"
#include "tenant.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace korva::demo {

namespace {

constexpr qint64 kSegundo = 1000;
constexpr qint64 kMinuto = 60 * kSegundo;
constexpr qint64 kHora = 60 * kMinuto;

constexpr std::array<const char*, 4> kMeios = {"Ethernet", "GPRS", "Wi-Fi", "4G"};
constexpr std::array<int, 7> kFaixasIp = {177, 179, 187, 189, 191, 200, 201};

// How an occurrence opened by a seeded report stands now.
enum class Final { Nenhum, Resolvida, Aberta, TravadaAdmin, TravadaOperador, Espera };

// One planned report: when it happens, the client's index in empresa.clientes, the code, the zone,
// the occurrence's final state, and the end of a hold when there is one.
struct Plano {
    qint64 quando;
    std::size_t cliente;
    const char* cid;
    int zona;
    Final final = Final::Nenhum;
    qint64 esperaAte = 0;
};

struct Conclusao {
    const char* motivo;
    const char* descricao;
};
constexpr std::array<Conclusao, 8> kConclusoes = {{
    {"falso_alarme", "Cliente confirmou entrada sem desarmar a central."},
    {"falso_alarme", "Sensor disparado por animal de estimação."},
    {"falso_alarme", "Vento forte abriu a janela; cliente fechou e rearmou."},
    {"cliente_ok", "Contato com o responsável, palavra-chave conferida, tudo em ordem."},
    {"cliente_ok", "Funcionário esqueceu o código de desarme; senha confirmada."},
    {"teste", "Teste do sistema combinado com o técnico."},
    {"despacho", "Viatura enviada ao local; perímetro verificado sem sinais de invasão."},
    {"outro", "Queda de energia na região; central voltou a comunicar."},
}};

// Builds an address whose first octet comes from kFaixasIp; the last octet is drawn from 1 to 254.
QString ip(SeedSorteio& sorte) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(sorte.um(kFaixasIp))
        .arg(sorte.entre(1, 254))
        .arg(sorte.entre(0, 254))
        .arg(sorte.entre(1, 254));
}

struct Auditoria {
    qint64 quando;
    const Operador* op;
    QString acao;
    QString detalhe;
};

} // namespace

void MonitoramentoSeed::popular(DemoStore& store, const DemoClock& clock, Tenant& empresa, SeedSorteio& sorte,
                                int escala) {
    // The order matters: eventos looks up the connections made here.
    conexoes(store, clock.agoraMs(), empresa, sorte, escala);
    eventos(store, clock, empresa, sorte);
}

void MonitoramentoSeed::conexoes(DemoStore& store, qint64 agora, Tenant& empresa, SeedSorteio& sorte,
                                 int escala) {
    // Records a blocked panel. The blocking operator is the tenant's last operator, or empty when
    // there are none.
    const auto bloquear = [&](const Conexao& c, const QString& motivo, qint64 quando) {
        IpBloqueado b;
        b.id = store.nextId();
        b.ip = c.ip;
        b.mac = c.macDetectado;
        b.fabricante = c.fabricante;
        b.codigoConta = c.codigoContaDetectada;
        b.motivo = motivo;
        b.operadorNome = empresa.operadores.empty() ? QString() : empresa.operadores.back().nome;
        b.criadoEm = quando;
        empresa.bloqueados.push_back(b);
    };

    for (std::size_t i = 0; i < empresa.clientes.size(); ++i) {
        const Cliente& cliente = empresa.clientes[i];
        // The first clients cover every state; the rest are drawn.
        QString status;
        // Clients 1–4 get sem_sinal, offline, bloqueado and no connection in that order; client 0
        // is drawn like the rest.
        if (i >= 1 && i <= 4) {
            const std::array<const char*, 4> fixos = {"sem_sinal", "offline", "bloqueado", ""};
            status = QLatin1String(fixos[i - 1]);
        } else if (!sorte.chance(15)) {
            // Of d drawn between 1 and 100, values up to 82 give online, 83–89 sem_sinal, 90–97
            // offline and 98–100 bloqueado.
            const int d = sorte.entre(1, 100);
            status = d <= 82   ? QStringLiteral("online")
                     : d <= 89 ? QStringLiteral("sem_sinal")
                     : d <= 97 ? QStringLiteral("offline")
                               : QStringLiteral("bloqueado");
        }
        if (status.isEmpty())
            continue; // never connected: no TCP registration

        Conexao c;
        c.id = store.nextId();
        c.clienteId = cliente.id;
        c.ip = ip(sorte);
        c.fabricante = cliente.fabricante;
        c.status = status;
        c.codigoContaDetectada = cliente.codigoConta;
        c.macDetectado = cliente.mac.isEmpty() ? QString() : cliente.mac;
        c.meio = QLatin1String(sorte.um(kMeios));
        // The local port depends only on the manufacturer: 9876 for jfl, 9884 for any other.
        c.portaLocal = cliente.fabricante == u"jfl" ? 9876 : 9884;
        c.conectadoEm = agora - sorte.entre64(1 * kHora, 20 * 24 * kHora);
        // Keepalive ages follow the status: 5–55 s for online, 6–14 min for sem_sinal, and 1–30 h
        // for offline and bloqueado.
        if (status == u"online")
            c.ultimoKeepalive = agora - sorte.entre64(5, 55) * kSegundo;
        else if (status == u"sem_sinal")
            c.ultimoKeepalive = agora - sorte.entre64(6, 14) * kMinuto;
        else
            c.ultimoKeepalive = agora - sorte.entre64(1 * kHora, 30 * kHora);
        // A blocked client's entry is dated at its last keepalive.
        if (status == u"bloqueado")
            bloquear(c, QStringLiteral("Central retirada do monitoramento por inadimplência."),
                     c.ultimoKeepalive);
        empresa.conexoes.push_back(c);
    }

    // Panels that report an account this company does not know.
    for (int k = 0; k < 3 * escala; ++k) {
        Conexao c;
        c.id = store.nextId();
        c.ip = ip(sorte);
        c.fabricante = sorte.chance(60) ? QStringLiteral("intelbras") : QStringLiteral("jfl");
        c.codigoContaDetectada = QStringLiteral("F") + sorte.hex(3);
        c.macDetectado = QStringLiteral("00:%1:%2:%3:%4:%5")
                             .arg(sorte.hex(2), sorte.hex(2), sorte.hex(2), sorte.hex(2), sorte.hex(2));
        c.meio = QLatin1String(sorte.um(kMeios));
        c.portaLocal = c.fabricante == u"jfl" ? 9876 : 9884;
        c.conectadoEm = agora - sorte.entre64(10 * kMinuto, 6 * kHora);
        c.ultimoKeepalive = agora - sorte.entre64(5, 50) * kSegundo;
        c.status = k == 0 ? QStringLiteral("bloqueado") : QStringLiteral("online");
        if (k == 0)
            bloquear(c, QStringLiteral("Conta não cadastrada: tentativas repetidas de conexão."),
                     c.conectadoEm);
        empresa.conexoes.push_back(c);
    }
}

void MonitoramentoSeed::eventos(DemoStore& store, const DemoClock& clock, Tenant& empresa,
                                SeedSorteio& sorte) {
    const qint64 agora = clock.agoraMs();
    const qint64 hoje = clock.inicioDoDiaMs();
    auto& clientes = empresa.clientes;
    // Maps a client id to its connection. The pointers are into empresa.conexoes, which is not
    // changed during this function.
    QHash<qint64, const Conexao*> conexaoDe;
    for (const Conexao& c : empresa.conexoes) {
        if (c.clienteId > 0)
            conexaoDe.insert(c.clienteId, &c);
    }

    std::vector<Plano> planos;
    planos.reserve(clientes.size() * 14);
    // Drops any plan later than one minute before now, so drawn times that would fall after now,
    // such as tonight's arming, are not recorded.
    const auto noPassado = [&](Plano p) {
        if (p.quando < agora - kMinuto)
            planos.push_back(p);
    };
    // Today's midnight minus whole days, plus the hour, minute and random seconds. With diasAtras
    // 2, hora 7 and minuto 30, the result falls between 07:30:00 and 07:30:59 two days ago.
    const auto momento = [&](int diasAtras, int hora, int minuto) {
        return hoje - diasAtras * 24 * kHora + hora * kHora + minuto * kMinuto +
               sorte.entre(0, 59) * kSegundo;
    };
    // A time between 2 hours and 6 days 23 hours before now.
    const auto umMomentoDaSemana = [&]() { return agora - sorte.entre64(2 * kHora, 7 * 24 * kHora - kHora); };

    for (std::size_t i = 0; i < clientes.size(); ++i) {
        const Cliente& c = clientes[i];
        const int usuarios = qMax(1, int(c.usuarios.size()));
        // A panel whose arm state is unknown has not reported arming.
        if (!c.statusAlarme.isEmpty() && sorte.chance(60)) {
            // One disarm in the morning (6–9 h) and one arm in the evening (18–21 h) for each of
            // the last seven days, by a user numbered from 1 to the panel's user count.
            for (int d = 6; d >= 0; --d) {
                noPassado({momento(d, sorte.entre(6, 9), sorte.entre(0, 59)), i, ContactId::kDesarme,
                           sorte.entre(1, usuarios)});
                noPassado({momento(d, sorte.entre(18, 21), sorte.entre(0, 59)), i, ContactId::kArme,
                           sorte.entre(1, usuarios)});
            }
        }
        if (sorte.chance(50)) {
            const int hora = sorte.entre(0, 23);
            // The hour is drawn once, so the periodic test arrives at about the same time every
            // day.
            for (int d = 6; d >= 0; --d)
                noPassado({momento(d, hora, sorte.entre(0, 5)), i, ContactId::kTeste, 0});
        }
        if (sorte.chance(6)) {
            const qint64 queda = umMomentoDaSemana();
            noPassado({queda, i, ContactId::kFaltaAc, 0});
            // Power returns 10–90 minutes after it failed.
            noPassado({queda + sorte.entre64(10, 90) * kMinuto, i, ContactId::kRetornoAc, 0});
        }
        if (sorte.chance(3))
            noPassado({umMomentoDaSemana(), i, ContactId::kBateriaBaixa, 0});
        // Alarms of the week, all concluded by now.
        const int zonas = qMax(1, int(c.zonas.size()));
        if (sorte.chance(18)) {
            const qint64 quando = umMomentoDaSemana();
            const int zona = sorte.entre(1, zonas);
            noPassado({quando, i, ContactId::kIntrusao, zona, Final::Resolvida});
            // The zone restore follows the intrusion 2–8 minutes later, on the same zone.
            noPassado({quando + sorte.entre64(2, 8) * kMinuto, i, ContactId::kRestauroZona, zona});
        }
        if (sorte.chance(3))
            noPassado({umMomentoDaSemana(), i, ContactId::kPanico, 0, Final::Resolvida});
        if (sorte.chance(2))
            noPassado(
                {umMomentoDaSemana(), i, ContactId::kIncendio, sorte.entre(1, zonas), Final::Resolvida});
        if (sorte.chance(1))
            noPassado({umMomentoDaSemana(), i, ContactId::kCoacao, 0, Final::Resolvida});
        const Conexao* conexao = conexaoDe.value(c.id);
        // The lost communication is dated 5 minutes after the last keepalive, which is at least an
        // hour ago for offline panels, so it always passes noPassado.
        if (conexao && conexao->status == u"offline")
            noPassado({conexao->ultimoKeepalive + 5 * kMinuto, i, ContactId::kFalhaComunicacao, 0,
                       Final::Resolvida});
    }

    // What is on the operators' screens right now: open alarms of various ages, two of them being
    // handled, and two on hold. Clients whose flags would suppress the alarm are skipped.
    struct Atual {
        qint64 idade;
        const char* cid;
        Final final;
        // How long the hold lasts, counted from now; 0 means no hold.
        qint64 esperaPor;
    };
    const std::array<Atual, 8> atuais = {
        {{50 * kMinuto, ContactId::kIntrusao, Final::Espera, 12 * kMinuto},
         {35 * kMinuto, ContactId::kIntrusao, Final::TravadaAdmin, 0},
         {25 * kMinuto, ContactId::kFalhaComunicacao, Final::Espera, 40 * kMinuto},
         {18 * kMinuto, ContactId::kPanico, Final::TravadaOperador, 0},
         {9 * kMinuto, ContactId::kIntrusao, Final::Aberta, 0},
         {4 * kMinuto, ContactId::kIncendio, Final::Aberta, 0},
         {2 * kMinuto + 30 * kSegundo, ContactId::kIntrusao, Final::Aberta, 0},
         {40 * kSegundo, ContactId::kCoacao, Final::Aberta, 0}}};
    // Clients are chosen round-robin, starting a third of the way into the list. Each entry tries
    // at most one full lap and moves to the next client; if every client suppresses that type, the
    // entry is skipped.
    std::size_t proximo = clientes.size() / 3;
    for (const Atual& a : atuais) {
        const ContactId::Codigo* codigo = ContactId::procurar(QLatin1String(a.cid));
        const QString tipo = QString::fromLatin1(codigo->tipo);
        for (std::size_t tentativas = 0; tentativas < clientes.size(); ++tentativas) {
            const std::size_t i = (proximo++) % clientes.size();
            if (Monitoramento::suprimido(clientes[i], tipo))
                continue;
            const int zona = codigo->porZona ? sorte.entre(1, qMax(1, int(clientes[i].zonas.size()))) : 0;
            planos.push_back(
                {agora - a.idade, i, a.cid, zona, a.final, a.esperaPor > 0 ? agora + a.esperaPor : 0});
            break;
        }
    }

    // Sorting before any id is taken makes event, occurrence and log ids grow with time. The sort
    // is stable, so plans at the same instant keep their drawing order.
    std::stable_sort(planos.begin(), planos.end(),
                     [](const Plano& a, const Plano& b) { return a.quando < b.quando; });

    const Operador* admin = empresa.operadorPorLogin(QStringLiteral("admin"));
    const Operador* operador = empresa.operadorPorLogin(QStringLiteral("operador"));
    std::vector<const Operador*> equipe;
    for (const Operador& op : empresa.operadores)
        equipe.push_back(&op);
    std::vector<Auditoria> auditoria;
    // Keyed by client index. The last insert wins, and because the plans are sorted, it holds the
    // latest arm or disarm.
    QHash<std::size_t, QString> ultimoArme;

    empresa.eventos.reserve(planos.size());
    for (const Plano& p : planos) {
        Cliente& cliente = clientes[p.cliente];
        const Conexao* conexao = conexaoDe.value(cliente.id);
        Evento evento = Monitoramento::novoEvento(store, cliente, QLatin1String(p.cid), p.zona, p.quando,
                                                  conexao ? conexao->meio : QString());
        if (evento.codigoCid == QLatin1String(ContactId::kArme) ||
            evento.codigoCid == QLatin1String(ContactId::kDesarme))
            ultimoArme.insert(p.cliente, evento.codigoCid);

        const ContactId::Codigo* codigo = ContactId::procurar(evento.codigoCid);
        const QString tipo = codigo && codigo->tipo ? QString::fromLatin1(codigo->tipo) : QString();
        // Only plans with a final state open an occurrence, and the client's flags are checked
        // again here; a suppressed alarm stays a plain event.
        if (p.final != Final::Nenhum && !Monitoramento::suprimido(cliente, tipo)) {
            Ocorrencia o = Monitoramento::novaOcorrencia(store, cliente, evento, p.quando);
            evento.ocorrenciaId = o.id;
            // A missing admin or operador login falls back to the first operator; the other states
            // draw any operator.
            const Operador* quem = p.final == Final::TravadaAdmin      ? admin
                                   : p.final == Final::TravadaOperador ? operador
                                                                       : sorte.um(equipe);
            if (!quem)
                quem = equipe.front();
            // Open occurrences have no attending time; every other state was taken 15–150 s after
            // the alarm.
            if (p.final != Final::Aberta) {
                o.atendidaEm = p.quando + sorte.entre64(15, 150) * kSegundo;
                o.log(QStringLiteral("travada"), QStringLiteral("Atendimento iniciado."), quem->nome,
                      o.atendidaEm);
                auditoria.push_back({o.atendidaEm, quem, QStringLiteral("ocorrencia_travada"),
                                     QStringLiteral("Atendimento da ocorrência #%1 iniciado.").arg(o.id)});
            }
            if (p.final == Final::TravadaAdmin || p.final == Final::TravadaOperador) {
                o.travadoPorId = quem->id;
                o.travadoPorNome = quem->nome;
                o.travadoEm = o.atendidaEm;
            } else if (p.final == Final::Espera) {
                // The hold is logged 2 min after attending. For the 50-minute intrusion held 12
                // min, the minutes written come out between 57 and 59 through integer division.
                const qint64 quando = o.atendidaEm + 2 * kMinuto;
                o.status = QStringLiteral("espera");
                o.emEsperaAte = p.esperaAte;
                o.observacaoOperador = QStringLiteral("Responsável a caminho do local para verificar.");
                o.log(QStringLiteral("em_espera"),
                      QStringLiteral("Em espera por %1 min. %2")
                          .arg((p.esperaAte - quando) / kMinuto)
                          .arg(o.observacaoOperador),
                      quem->nome, quando);
                auditoria.push_back({quando, quem, QStringLiteral("ocorrencia_em_espera"),
                                     QStringLiteral("Ocorrência #%1 em espera.").arg(o.id)});
            } else if (p.final == Final::Resolvida) {
                if (!cliente.contatos.empty() && sorte.chance(50)) {
                    const Cliente::Contato& contato = cliente.contatos.front();
                    // The mobile number is preferred; with neither mobile nor landline, no call is
                    // logged.
                    const QString fone = contato.celular.isEmpty() ? contato.telefone : contato.celular;
                    if (!fone.isEmpty()) {
                        const qint64 quando = o.atendidaEm + sorte.entre64(30, 90) * kSegundo;
                        o.comunicacoes.push_back({QStringLiteral("ligacao"), QStringLiteral("registrada"),
                                                  fone, QStringLiteral("Ligação registrada."), contato.nome,
                                                  quem->nome, quando});
                        o.log(QStringLiteral("ligacao_registrada"),
                              contato.nome + QStringLiteral(" → ") + fone, quem->nome, quando);
                    }
                }
                const Conclusao& fim = sorte.um(kConclusoes);
                o.status = QStringLiteral("resolvida");
                // Resolved 2–25 minutes after attending, with a reason and text drawn from
                // kConclusoes.
                o.resolvidaEm = o.atendidaEm + sorte.entre64(2, 25) * kMinuto;
                o.motivoConclusao = QLatin1String(fim.motivo);
                o.descricaoConclusao = QString::fromUtf8(fim.descricao);
                o.resolvidaPor = quem->nome;
                o.log(QStringLiteral("resolvida"), o.descricaoConclusao, quem->nome, o.resolvidaEm);
                auditoria.push_back({o.resolvidaEm, quem, QStringLiteral("ocorrencia_resolvida"),
                                     QStringLiteral("Ocorrência #%1 concluída.").arg(o.id)});
            }
            empresa.ocorrencias.push_back(std::move(o));
        }
        empresa.eventos.push_back(std::move(evento));
    }

    // The arm state follows the last arm or disarm report.
    for (auto it = ultimoArme.cbegin(); it != ultimoArme.cend(); ++it)
        clientes[it.key()].statusAlarme =
            *it == QLatin1String(ContactId::kArme) ? QStringLiteral("armado") : QStringLiteral("desarmado");

    // Audit entries are built per occurrence, out of time order; sorting first gives them ids in
    // time order too.
    std::stable_sort(auditoria.begin(), auditoria.end(),
                     [](const Auditoria& a, const Auditoria& b) { return a.quando < b.quando; });
    for (const Auditoria& a : auditoria)
        empresa.auditar(store.nextId(), a.op, a.acao, a.detalhe, a.quando);
}

} // namespace korva::demo
