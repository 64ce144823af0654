/*
 * Fills one company with fourteen generated service orders. SeedSorteio draws their client,
 * template, technician, notes, times and schedule, and some concluded orders get text attachments.
 * Orders are built in a local list and sorted by creation time. Each is then appended to
 * empresa.ordens along with an "ordem_criada" audit entry dated at its creation, so the list and
 * the audit trail read in chronological order. Every id comes from store.nextId().
 */
#include "ordens_seed.h"

#include "demo_clock.h"
#include "demo_store.h"
#include "seed_sorteio.h"
#include "tenant.h"

#include <array>

namespace korva::demo {

namespace {

// Milliseconds in a day, 86,400,000; all times in this file are in milliseconds.
constexpr qint64 kDia = 24 * 3600 * 1000LL;

struct Modelo {
    const char* motivo;
    const char* problema;
};
constexpr std::array<Modelo, 12> kModelos = {{
    {"Sensor disparando sem motivo",
     "Zona da sala dispara de madrugada; cliente relata três disparos na semana."},
    {"Troca de bateria da central", "Central reportou bateria baixa repetidas vezes."},
    {"Instalação de câmera adicional", "Cliente pediu câmera cobrindo o portão da garagem."},
    {"Manutenção preventiva", "Revisão semestral de sensores, sirene e bateria."},
    {"Sirene não toca", "No teste com o cliente a sirene externa não soou."},
    {"Central sem comunicação GPRS", "Chip sem sinal; avaliar troca de operadora ou antena externa."},
    {"Reposicionar sensor da garagem", "Sensor pega movimento da rua pelo vão do portão."},
    {"Teclado com defeito", "Teclas 4 e 7 não respondem."},
    {"Ampliação de zonas", "Cliente construiu edícula e quer dois sensores novos."},
    {"Cabo de rede rompido", "Central perde conexão Ethernet; cabo danificado no forro."},
    {"Botão de pânico sem fio", "Instalar botão de pânico no caixa."},
    {"Retirada de equipamento", "Contrato encerrado; recolher central e sensores."},
}};

constexpr std::array<const char*, 5> kTecnicos = {"Eduardo Lima", "Rafael Costa", "Sérgio Antunes",
                                                  "Márcio Prado", "Equipe de campo 2"};

constexpr std::array<const char*, 4> kOrdensObservacoes = {
    "Cliente disponível somente pela manhã.", "Levar escada grande.", "Portaria exige identificação prévia.",
    "Peça encomendada ao fornecedor."};

// The report uses whatever client, technician and date the order has, and any of these may be
// empty.
QByteArray relatorioVisita(const QString& cliente, const QString& tecnico, const QString& data) {
    return QStringLiteral("RELATÓRIO DE VISITA TÉCNICA\n\nCliente: %1\nTécnico: %2\nData: %3\n\n"
                          "Serviço executado conforme solicitado. Sensores testados um a um,\n"
                          "bateria medida em 13,2 V, comunicação com a central de monitoramento OK.\n")
        .arg(cliente, tecnico, data)
        .toUtf8();
}

QByteArray checklist() {
    // Semicolon-separated CSV with a header row.
    return QStringLiteral("item;situação\nSirene;OK\nBateria;OK\nTeclado;OK\nSensores;OK\nComunicação;OK\n")
        .toUtf8();
}

} // namespace

void OrdensSeed::popular(DemoStore& store, const DemoClock& clock, Tenant& empresa, SeedSorteio& sorte) {
    const qint64 agora = clock.agoraMs();
    // One order per entry, which fixes the mix at 5 aberta, 3 em_andamento, 4 concluida and 2
    // cancelada.
    const std::array<const char*, 14> status = {
        "aberta",    "aberta",    "aberta",    "aberta",    "em_andamento", "em_andamento", "em_andamento",
        "concluida", "concluida", "concluida", "concluida", "cancelada",    "cancelada",    "aberta"};
    const std::array<const char*, 3> prioridades = {"baixa", "media", "alta"};
    // The last operator signs the audit entries and attachments; with no operators the author is
    // null and the attachments have no sender.
    const Operador* autor = empresa.operadores.empty() ? nullptr : &empresa.operadores.back();

    std::vector<OrdemServico> ordens;
    for (std::size_t i = 0; i < status.size(); ++i) {
        OrdemServico o;
        o.id = store.nextId();
        const Modelo& m = sorte.um(kModelos);
        // Index 13 is the last "aberta" entry. The non-empty check keeps the draw range 0..size−1
        // valid.
        if (!empresa.clientes.empty() && i != 13) { // one order is for the company's own stock
            const Cliente& c =
                empresa.clientes[std::size_t(sorte.entre(0, int(empresa.clientes.size()) - 1))];
            o.clienteId = c.id;
            o.clienteNome = c.nome;
        }
        o.motivo = QString::fromUtf8(m.motivo);
        o.problema = QString::fromUtf8(m.problema);
        // i % 3 cycles the priorities, giving 5 baixa, 5 media and 4 alta.
        o.prioridade = QLatin1String(prioridades[std::size_t(i % 3)]);
        o.status = QLatin1String(status[i]);
        // Only open orders may lack a technician, with a 50% chance.
        o.tecnico =
            o.status == u"aberta" && sorte.chance(50) ? QString() : QString::fromUtf8(sorte.um(kTecnicos));
        o.observacoes = sorte.chance(40) ? QString::fromUtf8(sorte.um(kOrdensObservacoes)) : QString();
        // Draws of 3 and 3600 give agora − 3 days − 1 hour; the second draw is in seconds, and ×
        // 1000 turns it into milliseconds.
        o.criadoEm = agora - sorte.entre64(1, 30) * kDia - sorte.entre64(0, 8 * 3600) * 1000;
        o.atualizadoEm =
            o.status == u"aberta" ? o.criadoEm : qMin(agora, o.criadoEm + sorte.entre64(1, 5) * kDia);
        if (o.status != u"cancelada" && sorte.chance(70)) {
            // Concluded orders are scheduled on the day they were last updated; open and
            // in-progress ones are scheduled 1–10 days ahead.
            const qint64 quando =
                o.status == u"concluida" ? o.atualizadoEm : agora + sorte.entre64(1, 10) * kDia;
            o.dataAgendada = DemoClock::diaLocal(quando).toString(Qt::ISODate);
        }
        // 70% of concluded orders get a report, and half of those also get a checklist.
        if (o.status == u"concluida" && sorte.chance(70)) {
            OrdemServico::Anexo a;
            a.id = store.nextId();
            a.nomeArquivo = QStringLiteral("relatorio_visita_%1.txt").arg(o.id);
            a.conteudo = relatorioVisita(o.clienteNome, o.tecnico, o.dataAgendada);
            a.enviadoPor = autor ? autor->nome : QString();
            a.criadoEm = o.atualizadoEm;
            o.anexos.push_back(a);
            if (sorte.chance(50)) {
                // This reuses `a`, so the checklist keeps the report's sender and time; only the
                // id, name and content change.
                a.id = store.nextId();
                a.nomeArquivo = QStringLiteral("checklist_%1.csv").arg(o.id);
                a.conteudo = checklist();
                o.anexos.push_back(a);
            }
        }
        ordens.push_back(std::move(o));
    }
    // Ids were assigned in loop order, so after this sort the ids are not in creation order.
    std::stable_sort(ordens.begin(), ordens.end(),
                     [](const OrdemServico& a, const OrdemServico& b) { return a.criadoEm < b.criadoEm; });
    for (OrdemServico& o : ordens) {
        // Each audit entry takes a new id after all the order ids and is dated at its order's
        // creation.
        empresa.auditar(store.nextId(), autor, QStringLiteral("ordem_criada"),
                        QStringLiteral("OS #%1 criada: %2.").arg(o.id).arg(o.motivo), o.criadoEm);
        empresa.ordens.push_back(std::move(o));
    }
}

} // namespace korva::demo
