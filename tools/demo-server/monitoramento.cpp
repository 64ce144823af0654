/*
 * Turns panel reports into a tenant's events and occurrences, and pushes each change through
 * DemoContext. registrar appends the event and updates the client's arm state. receberEvento then
 * decides whether the code is an unsuppressed alarm, and either joins the client's pending
 * occurrence or opens a new one. abrirOcorrencia opens one unconditionally. mudarStatusConexao
 * feeds an online-to-offline drop back into receberEvento, and expirarEsperas reopens expired
 * holds. The static builders take their ids from the store and their time from the caller, so the
 * seed reuses them without pushing.
 */
#include "monitoramento.h"

#include "contact_id.h"
#include "demo_clock.h"
#include "demo_context.h"
#include "demo_store.h"
#include "tenant.h"

#include <QSet>

namespace korva::demo {

namespace {

// Author name written into log entries the system makes itself.
const QString kSistema = QStringLiteral("Sistema");

// Reports repeat a few hundred texts tens of thousands of times; they share one copy each.
QString compartilhado(const QString& texto) {
    static QSet<QString> textos;
    const auto it = textos.constFind(texto);
    if (it != textos.cend())
        return *it;
    textos.insert(texto);
    return texto;
}

} // namespace

Monitoramento::Monitoramento(DemoContext& ctx)
    : m_ctx(ctx) {}

// The event id is drawn from the store first; the seed relies on this, so an event's id is lower
// than that of an occurrence built from it afterwards. An empty via falls back to "Ethernet".
Evento Monitoramento::novoEvento(DemoStore& store, const Cliente& cliente, const QString& cid, int zona,
                                 qint64 quando, const QString& via) {
    Evento e;
    e.id = store.nextId();
    e.clienteId = cliente.id;
    e.clienteNome = cliente.nome;
    e.codigoConta = cliente.codigoConta;
    e.fabricante = cliente.fabricante;
    e.codigoCid = compartilhado(cid);
    e.zona = zona;
    e.particao = cliente.particao;
    e.descricao = compartilhado(ContactId::descrever(cid, zona, cliente.nomeDaZona(zona)));
    e.via = via.isEmpty() ? QStringLiteral("Ethernet") : via;
    e.timestamp = quando;
    return e;
}

// An unknown code, or one without a type, opens a "disparo". Sectors are filled only for codes
// reported per zone, and the log starts with a "criada" entry at `quando`.
Ocorrencia Monitoramento::novaOcorrencia(DemoStore& store, const Cliente& cliente, const Evento& origem,
                                         qint64 quando) {
    const ContactId::Codigo* codigo = ContactId::procurar(origem.codigoCid);
    Ocorrencia o;
    o.id = store.nextId();
    o.clienteId = cliente.id;
    o.clienteNome = cliente.nome;
    o.codigoConta = cliente.codigoConta;
    o.fabricante = cliente.fabricante;
    o.tipo = codigo && codigo->tipo ? QString::fromLatin1(codigo->tipo) : QStringLiteral("disparo");
    o.status = QStringLiteral("aberta");
    o.nivel = ContactId::nivelDoTipo(o.tipo);
    o.prioridade = ContactId::prioridadeDoTipo(o.tipo);
    o.descricao = origem.descricao;
    o.setores = codigo && codigo->porZona ? cliente.setoresDaZona(origem.zona) : QStringList();
    o.criadoEm = quando;
    o.eventoIds.push_back(origem.id);
    o.log(QStringLiteral("criada"), origem.descricao, kSistema, quando);
    return o;
}

// Maintenance or patrol suppresses every type, travel only "disparo", and the disconnection flag
// only "desconexao"; no other flag suppresses anything.
bool Monitoramento::suprimido(const Cliente& cliente, const QString& tipo) {
    if (cliente.flagManutencao || cliente.flagRonda)
        return true;
    if (tipo == u"disparo")
        return cliente.flagViagem;
    if (tipo == u"desconexao")
        return cliente.suprimirDesconexao;
    return false;
}

// Returns a reference to the element just appended. A caller-given description replaces the
// standard text after the event is built, so it is stored as given, without the shared copy. Only
// the arm and disarm codes change statusAlarme.
Evento& Monitoramento::registrar(Tenant& empresa, Cliente& cliente, const QString& cid, int zona,
                                 const QString& descricao) {
    const Conexao* conexao = empresa.conexaoDoCliente(cliente.id);
    empresa.eventos.push_back(
        novoEvento(m_ctx.store(), cliente, cid, zona, m_ctx.agora(), conexao ? conexao->meio : QString()));
    if (!descricao.isEmpty())
        empresa.eventos.back().descricao = descricao;
    if (cid == QLatin1String(ContactId::kArme))
        cliente.statusAlarme = QStringLiteral("armado");
    else if (cid == QLatin1String(ContactId::kDesarme))
        cliente.statusAlarme = QStringLiteral("desarmado");
    return empresa.eventos.back();
}

Monitoramento::Relato Monitoramento::receberEvento(Tenant& empresa, Cliente& cliente, const QString& cid,
                                                   int zona, const QString& descricao) {
    Evento& evento = registrar(empresa, cliente, cid, zona, descricao);
    Relato relato;
    relato.eventoId = evento.id;
    const ContactId::Codigo* codigo = ContactId::procurar(cid);
    // An unknown or typeless code, or a suppressed one, only records and pushes the event;
    // relato.ocorrenciaId then stays 0.
    const bool alarme = codigo && codigo->tipo && !suprimido(cliente, QString::fromLatin1(codigo->tipo));

    if (alarme) {
        if (Ocorrencia* pendente = empresa.ocorrenciaPendenteDoCliente(cliente.id)) {
            // A new alarm of a site already in handling joins its occurrence.
            const QString tipo = QString::fromLatin1(codigo->tipo);
            pendente->eventoIds.push_back(evento.id);
            // A joining alarm can raise the priority and move the level to "atencao", but never
            // lowers either.
            pendente->prioridade = qMax(pendente->prioridade, ContactId::prioridadeDoTipo(tipo));
            if (ContactId::nivelDoTipo(tipo) == u"atencao")
                pendente->nivel = QStringLiteral("atencao");
            pendente->log(QStringLiteral("nova_ativacao"), evento.descricao, kSistema, evento.timestamp);
            evento.ocorrenciaId = pendente->id;
            relato.ocorrenciaId = pendente->id;
        } else {
            empresa.ocorrencias.push_back(novaOcorrencia(m_ctx.store(), cliente, evento, evento.timestamp));
            evento.ocorrenciaId = empresa.ocorrencias.back().id;
            relato.ocorrenciaId = evento.ocorrenciaId;
            relato.novaOcorrencia = true;
        }
    }

    // "event" always goes first and already carries the occurrence id, so clients see the event
    // before the "ocorrencia" or "ativacao" that refers to it.
    m_ctx.push(empresa, QStringLiteral("event"), payloadEvento(evento));
    if (relato.novaOcorrencia) {
        pushOcorrencia(empresa, empresa.ocorrencias.back());
    } else if (relato.ocorrenciaId > 0) {
        m_ctx.push(empresa, QStringLiteral("ativacao"),
                   {{"ocorrencia_id", relato.ocorrenciaId},
                    {"cliente_id", cliente.id},
                    {"cliente_nome", cliente.nome.toStdString()},
                    {"codigo_conta", cliente.codigoConta.toStdString()},
                    {"codigo_cid", evento.codigoCid.toStdString()},
                    {"descricao", evento.descricao.toStdString()},
                    {"timestamp", m_ctx.clock().iso(evento.timestamp).toStdString()}});
    }
    return relato;
}

qint64 Monitoramento::abrirOcorrencia(Tenant& empresa, Cliente& cliente, const QString& tipo) {
    // Neither suppression nor a pending occurrence is checked here. A per-zone code is reported on
    // the client's first configured zone, or on zone 1 when there are none.
    const ContactId::Codigo* codigo = ContactId::procurar(ContactId::cidDoTipo(tipo));
    int zona = 0;
    if (codigo && codigo->porZona)
        zona = cliente.zonas.empty() ? 1 : cliente.zonas.front().numero;
    Evento& evento = registrar(empresa, cliente, ContactId::cidDoTipo(tipo), zona, {});
    empresa.ocorrencias.push_back(novaOcorrencia(m_ctx.store(), cliente, evento, evento.timestamp));
    Ocorrencia& o = empresa.ocorrencias.back();
    evento.ocorrenciaId = o.id;
    m_ctx.push(empresa, QStringLiteral("event"), payloadEvento(evento));
    pushOcorrencia(empresa, o);
    return o.id;
}

void Monitoramento::mudarStatusConexao(Tenant& empresa, Conexao& conexao, const QString& status) {
    // A repeated status pushes nothing and reports nothing.
    if (conexao.status == status)
        return;
    // Read before the overwrite below; it decides whether a drop to offline counts as a lost
    // communication.
    const bool estavaAtiva = conexao.status == u"online" || conexao.status == u"sem_sinal";
    conexao.status = status;
    if (status == u"online") {
        conexao.conectadoEm = m_ctx.agora();
        conexao.ultimoKeepalive = conexao.conectadoEm;
    }
    const Cliente* dono = empresa.clientePorId(conexao.clienteId);
    m_ctx.push(empresa, QStringLiteral("connection"),
               {{"id", conexao.id},
                {"cliente_id", conexao.clienteId > 0 ? nlohmann::json(conexao.clienteId) : nlohmann::json()},
                {"cliente_nome", dono ? nlohmann::json(dono->nome.toStdString()) : nlohmann::json()},
                {"ip", conexao.ip.toStdString()},
                {"fabricante", conexao.fabricante.toStdString()},
                {"status", status.toStdString()}});
    // Only online or sem_sinal going offline reports a failure; bloqueado to offline does not. The
    // report still passes the client's suppression flags in receberEvento.
    if (status == u"offline" && estavaAtiva && conexao.clienteId > 0) {
        if (Cliente* cliente = empresa.clientePorId(conexao.clienteId))
            receberEvento(empresa, *cliente, QLatin1String(ContactId::kFalhaComunicacao), 0);
    }
}

int Monitoramento::expirarEsperas(Tenant& empresa) {
    const qint64 agora = m_ctx.agora();
    int reativadas = 0;
    for (Ocorrencia& o : empresa.ocorrencias) {
        // A hold ends when its time is at or before now; a hold until 10:00:00 is reopened by a
        // check at 10:00:00.
        if (!o.emEspera() || o.emEsperaAte > agora)
            continue;
        o.status = QStringLiteral("aberta");
        o.emEsperaAte = 0;
        o.log(QStringLiteral("reativada_espera"), QStringLiteral("Fim do tempo em espera."), kSistema, agora);
        // The status push goes first, then the full occurrence push, so clients see the status
        // change before the occurrence re-enters the queue.
        pushStatus(empresa, o);
        // Back in the queue it needs an operator again, like a new alarm.
        pushOcorrencia(empresa, o);
        ++reativadas;
    }
    return reativadas;
}

void Monitoramento::pushStatus(const Tenant& empresa, const Ocorrencia& o) const {
    nlohmann::json payload = {{"ocorrencia_id", o.id}, {"status", o.status.toStdString()}};
    // No hold time is sent as null rather than as a timestamp for 0.
    payload["em_espera_ate"] =
        o.emEsperaAte > 0 ? nlohmann::json(m_ctx.clock().iso(o.emEsperaAte).toStdString()) : nlohmann::json();
    m_ctx.push(empresa, QStringLiteral("ocorrencia_status"), payload);
}

void Monitoramento::pushTrava(const Tenant& empresa, const Ocorrencia& o) const {
    // The operator id and name are both null when no one holds the lock.
    const bool travada = o.travadoPorId > 0;
    m_ctx.push(empresa, QStringLiteral("ocorrencia_trava"),
               {{"ocorrencia_id", o.id},
                {"operador_travado_id", travada ? nlohmann::json(o.travadoPorId) : nlohmann::json()},
                {"operador_travado_nome",
                 travada ? nlohmann::json(o.travadoPorNome.toStdString()) : nlohmann::json()}});
}

void Monitoramento::pushOcorrencia(const Tenant& empresa, const Ocorrencia& o) const {
    m_ctx.push(empresa, QStringLiteral("ocorrencia"),
               {{"ocorrencia_id", o.id},
                {"cliente_id", o.clienteId},
                {"cliente_nome", o.clienteNome.toStdString()},
                {"codigo_conta", o.codigoConta.toStdString()},
                {"fabricante", o.fabricante.toStdString()},
                {"tipo", o.tipo.toStdString()},
                {"nivel", o.nivel.toStdString()},
                {"prioridade", o.prioridade},
                {"status", o.status.toStdString()},
                {"descricao", o.descricao.toStdString()},
                {"criado_em", m_ctx.clock().iso(o.criadoEm).toStdString()}});
}

nlohmann::json Monitoramento::payloadEvento(const Evento& e) const {
    // The zone is sent as text from zonaTexto, and the occurrence id is null while the event has
    // none.
    return {{"id", e.id},
            {"cliente_id", e.clienteId},
            {"cliente_nome", e.clienteNome.toStdString()},
            {"codigo_conta", e.codigoConta.toStdString()},
            {"fabricante", e.fabricante.toStdString()},
            {"codigo_cid", e.codigoCid.toStdString()},
            {"descricao", e.descricao.toStdString()},
            {"zona", e.zonaTexto().toStdString()},
            {"timestamp", m_ctx.clock().iso(e.timestamp).toStdString()},
            {"ocorrencia_id", e.ocorrenciaId > 0 ? nlohmann::json(e.ocorrenciaId) : nlohmann::json()}};
}

} // namespace korva::demo
