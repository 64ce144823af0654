/*
 * Implements the occurrence endpoints: list, detail, lock and release, hold, conclusion,
 * reopening, operator note, contact communication, and the per-occurrence event, history and
 * communication lists. Each handler finds its occurrence through the request's company and the
 * first id captured from the path. It applies the lock and conclusion rules kept in recusaPorTrava
 * and recusaSeConcluida, then changes the Ocorrencia in place. A change appends a history entry,
 * records an audit entry through DemoContext and, for status or lock changes, notifies through
 * Monitoramento. Replies are JSON built with JsonWriter or ApiReply::json.
 */
#include "ocorrencias_api.h"

#include "api_guards.h"
#include "body_reader.h"
#include "demo_clock.h"
#include "demo_context.h"
#include "json_writer.h"
#include "monitoramento.h"
#include "query_reader.h"
#include "tenant.h"

#include <algorithm>

namespace korva::demo {

namespace {

struct Motivo {
    const char* valor;
    const char* rotulo;
};
// Conclusion reasons. valor is what the API accepts and stores; rotulo is the label used in
// history and audit text.
constexpr Motivo kMotivos[] = {{"falso_alarme", "Falso alarme"},
                               {"teste", "Teste"},
                               {"cliente_ok", "Cliente OK"},
                               {"despacho", "Despacho"},
                               {"outro", "Outro"}};

QStringList valoresMotivo() {
    QStringList out;
    for (const Motivo& m : kMotivos)
        out << QLatin1String(m.valor);
    return out;
}

// An unknown value comes back unchanged, so a stored reason outside the table still shows as
// itself.
QString rotuloMotivo(const QString& valor) {
    for (const Motivo& m : kMotivos) {
        if (valor == QLatin1String(m.valor))
            return QString::fromUtf8(m.rotulo);
    }
    return valor;
}

// "+5511987654321" from "(11) 98765-4321".
QString telUri(const QString& telefone) {
    QString digitos;
    for (const QChar c : telefone) {
        if (c.isDigit())
            digitos += c;
    }
    // Leading zeros are dropped before the country check.
    while (digitos.startsWith(u'0'))
        digitos.remove(0, 1);
    if (digitos.isEmpty())
        return {};
    // 55 is added unless the digits already start with it and have at least 12 digits. For
    // example, (55) 9876-5432 gives 5598765432, only 10 digits, so the result is
    // tel:+555598765432.
    if (!(digitos.startsWith(QStringLiteral("55")) && digitos.size() >= 12))
        digitos.prepend(QStringLiteral("55"));
    return QStringLiteral("tel:+") + digitos;
}

} // namespace

// Both are held by reference and must outlive this object.
OcorrenciasApi::OcorrenciasApi(DemoContext& ctx, Monitoramento& monitoramento)
    : m_ctx(ctx)
    , m_monitoramento(monitoramento) {}

void OcorrenciasApi::registerRoutes(Router& router) {
    router.add("GET", QStringLiteral("/ocorrencias"), this, &OcorrenciasApi::listar);
    router.add("GET", QStringLiteral("/ocorrencias/{id}"), this, &OcorrenciasApi::detalhe);
    router.add("POST", QStringLiteral("/ocorrencias/{id}/travar"), this, &OcorrenciasApi::travar);
    router.add("POST", QStringLiteral("/ocorrencias/{id}/liberar"), this, &OcorrenciasApi::liberar);
    router.add("POST", QStringLiteral("/ocorrencias/{id}/espera"), this, &OcorrenciasApi::espera);
    router.add("POST", QStringLiteral("/ocorrencias/{id}/resolver"), this, &OcorrenciasApi::resolver);
    router.add("POST", QStringLiteral("/ocorrencias/{id}/reabrir"), this, &OcorrenciasApi::reabrir);
    router.add("PATCH", QStringLiteral("/ocorrencias/{id}/observacao"), this, &OcorrenciasApi::observacao);
    router.add("POST", QStringLiteral("/ocorrencias/{id}/comunicacao"), this, &OcorrenciasApi::comunicacao);
    router.add("GET", QStringLiteral("/ocorrencias/{id}/eventos"), this, &OcorrenciasApi::eventos);
    router.add("GET", QStringLiteral("/ocorrencias/{id}/logs"), this, &OcorrenciasApi::logs);
    router.add("GET", QStringLiteral("/ocorrencias/{id}/comunicacao/logs"), this,
               &OcorrenciasApi::comunicacaoLogs);
}

// The lookup goes through the request's company, using the first id taken from the path.
Ocorrencia* OcorrenciasApi::buscar(const ApiRequest& req) {
    return req.empresa->ocorrenciaPorId(req.ids.value(0));
}

// Returns 409 naming the holder when another operator holds the lock; otherwise it returns
// whatever recusaSeConcluida returns. Callers that have already seen a foreign lock dereference
// the result directly, because that case always yields a reply.
std::optional<ApiReply> OcorrenciasApi::recusaPorTrava(const Ocorrencia& o, const Operador& op) {
    if (o.travadoPorId > 0 && o.travadoPorId != op.id)
        return ApiReply::detail(409,
                                QStringLiteral("Ocorrência em atendimento por %1.").arg(o.travadoPorNome));
    return recusaSeConcluida(o);
}

std::optional<ApiReply> OcorrenciasApi::recusaSeConcluida(const Ocorrencia& o) {
    if (o.resolvida())
        return ApiReply::detail(409, QStringLiteral("Ocorrência já concluída."));
    return std::nullopt;
}

ApiReply OcorrenciasApi::objeto(const Ocorrencia& o) const {
    JsonWriter w(1024);
    o.write(w, m_ctx.clock());
    return ApiReply::jsonText(w.take());
}

ApiReply OcorrenciasApi::listar(ApiRequest& req) {
    QueryReader query(req.query);
    const auto status = query.choice(
        "status", {QStringLiteral("aberta"), QStringLiteral("espera"), QStringLiteral("resolvida")});
    const auto limit = query.integer("limit", 500, 1, 5000);
    if (!query.ok())
        return ApiReply::validation(query.errors());

    std::vector<const Ocorrencia*> lista;
    for (const Ocorrencia& o : req.empresa->ocorrencias) {
        if (!status || o.status == *status)
            lista.push_back(&o);
    }
    // Open: most urgent first, then oldest first. On hold: the next to come back first. Others: newest first.
    std::stable_sort(lista.begin(), lista.end(), [&status](const Ocorrencia* a, const Ocorrencia* b) {
        if (status == u"aberta") {
            if (a->prioridade != b->prioridade)
                return a->prioridade > b->prioridade;
            return a->criadoEm < b->criadoEm;
        }
        if (status == u"espera")
            return a->emEsperaAte < b->emEsperaAte;
        return a->criadoEm > b->criadoEm;
    });
    // The limit is applied after sorting, so it keeps the first entries of the chosen order.
    if (lista.size() > std::size_t(*limit))
        lista.resize(std::size_t(*limit));

    // Capacity guess of about 600 bytes per occurrence, plus the two brackets.
    JsonWriter w(lista.size() * 600 + 2);
    w.beginArray();
    for (const Ocorrencia* o : lista)
        o->write(w, m_ctx.clock());
    w.endArray();
    return ApiReply::jsonText(w.take());
}

ApiReply OcorrenciasApi::detalhe(ApiRequest& req) {
    const Ocorrencia* o = buscar(req);
    return o ? objeto(*o) : naoEncontrado(QStringLiteral("Ocorrência não encontrada."));
}

ApiReply OcorrenciasApi::travar(ApiRequest& req) {
    // No body is a plain lock request.
    BodyReader body(req.raw.body.trimmed().isEmpty() ? QByteArrayLiteral("{}") : req.raw.body);
    // forcar asks to take over another operator's lock; it defaults to false.
    const bool forcar = body.boolean("forcar", false).value_or(false);
    if (!body.ok())
        return ApiReply::validation(body.errors());
    Ocorrencia* o = buscar(req);
    if (!o)
        return naoEncontrado(QStringLiteral("Ocorrência não encontrada."));
    if (auto recusa = recusaSeConcluida(*o))
        return *recusa;

    const Operador& op = *req.operador;
    // The refusals come in this order: concluded gives 409, a foreign lock without forcar gives
    // 409, and forcar by a non-admin gives 403.
    const bool deOutro = o->travadoPorId > 0 && o->travadoPorId != op.id;
    if (deOutro && !forcar)
        return *recusaPorTrava(*o, op);
    if (deOutro && !op.admin) {
        return ApiReply::detail(
            403, QStringLiteral("Apenas administradores podem assumir uma ocorrência em atendimento."));
    }

    const qint64 agora = m_ctx.agora();
    // When the same holder locks again, travadoEm is refreshed, but no history or audit entry is
    // written and no notification is sent.
    const bool mudou = o->travadoPorId != op.id;
    const QString anterior = o->travadoPorNome;
    o->travadoPorId = op.id;
    o->travadoPorNome = op.nome;
    o->travadoEm = agora;
    // atendidaEm is set only by the first lock; later locks leave it alone.
    if (o->atendidaEm == 0)
        o->atendidaEm = agora;
    if (mudou) {
        if (deOutro) {
            o->log(QStringLiteral("travada_forcada"), QStringLiteral("Assumida de %1.").arg(anterior),
                   op.nome, agora);
            m_ctx.auditar(req, QStringLiteral("ocorrencia_assumida"),
                          QStringLiteral("Ocorrência #%1 assumida de %2.").arg(o->id).arg(anterior));
        } else {
            o->log(QStringLiteral("travada"), QStringLiteral("Atendimento iniciado."), op.nome, agora);
            m_ctx.auditar(req, QStringLiteral("ocorrencia_travada"),
                          QStringLiteral("Atendimento da ocorrência #%1 iniciado.").arg(o->id));
        }
        m_monitoramento.pushTrava(*req.empresa, *o);
    }
    return objeto(*o);
}

ApiReply OcorrenciasApi::liberar(ApiRequest& req) {
    Ocorrencia* o = buscar(req);
    if (!o)
        return naoEncontrado(QStringLiteral("Ocorrência não encontrada."));
    // Releasing a free occurrence succeeds and changes nothing.
    if (o->travadoPorId == 0)
        return ApiReply::ok();
    if (o->travadoPorId != req.operador->id)
        return *recusaPorTrava(*o, *req.operador);
    // All three lock fields are cleared together, matching write, which shows no holder when
    // travadoPorId is 0.
    o->travadoPorId = 0;
    o->travadoPorNome.clear();
    o->travadoEm = 0;
    o->log(QStringLiteral("liberada"), QStringLiteral("Trava liberada."), req.operador->nome, m_ctx.agora());
    m_ctx.auditar(req, QStringLiteral("ocorrencia_liberada"),
                  QStringLiteral("Trava da ocorrência #%1 liberada.").arg(o->id));
    m_monitoramento.pushTrava(*req.empresa, *o);
    return ApiReply::ok();
}

ApiReply OcorrenciasApi::espera(ApiRequest& req) {
    BodyReader body(req.raw.body);
    const auto observacao = body.textOrNull("observacao");
    // The hold lasts 1 to 1440 minutes. An occurrence already on hold may be held again, which
    // restarts its hold.
    const auto minutos = body.integerInRange("espera_minutos", 1, 1440);
    if (!body.ok())
        return ApiReply::validation(body.errors());
    Ocorrencia* o = buscar(req);
    if (!o)
        return naoEncontrado(QStringLiteral("Ocorrência não encontrada."));
    if (auto recusa = recusaPorTrava(*o, *req.operador))
        return *recusa;

    const qint64 agora = m_ctx.agora();
    const bool estavaTravada = o->travadoPorId > 0;
    o->status = QStringLiteral("espera");
    // agora is in milliseconds here: 30 minutes gives agora + 1,800,000.
    o->emEsperaAte = agora + *minutos * 60 * 1000;
    // Whoever takes it up after the hold takes the lock again.
    o->travadoPorId = 0;
    o->travadoPorNome.clear();
    o->travadoEm = 0;
    QString detalhe = QStringLiteral("Em espera por %1 min.").arg(*minutos);
    // A blank note keeps the previous observation. A non-blank one replaces it and is appended to
    // the history detail.
    if (observacao && !observacao->trimmed().isEmpty()) {
        o->observacaoOperador = observacao->trimmed();
        detalhe += u' ' + o->observacaoOperador;
    }
    o->log(QStringLiteral("em_espera"), detalhe, req.operador->nome, agora);
    m_ctx.auditar(req, QStringLiteral("ocorrencia_em_espera"),
                  QStringLiteral("Ocorrência #%1 em espera por %2 min.").arg(o->id).arg(*minutos));
    m_monitoramento.pushStatus(*req.empresa, *o);
    // The lock notification goes out only when a lock was actually cleared.
    if (estavaTravada)
        m_monitoramento.pushTrava(*req.empresa, *o);
    return ApiReply::ok();
}

ApiReply OcorrenciasApi::resolver(ApiRequest& req) {
    BodyReader body(req.raw.body);
    const auto descricao = body.nonBlank("descricao");
    // descricao must not be blank. When motivo is absent, outro is stored below.
    const auto motivo = body.choice("motivo", valoresMotivo(), false);
    if (!body.ok())
        return ApiReply::validation(body.errors());
    Ocorrencia* o = buscar(req);
    if (!o)
        return naoEncontrado(QStringLiteral("Ocorrência não encontrada."));
    if (auto recusa = recusaPorTrava(*o, *req.operador))
        return *recusa;

    const qint64 agora = m_ctx.agora();
    const bool estavaTravada = o->travadoPorId > 0;
    o->status = QStringLiteral("resolvida");
    o->resolvidaEm = agora;
    // An occurrence concluded without ever being locked counts as attended at its conclusion.
    if (o->atendidaEm == 0)
        o->atendidaEm = agora;
    // Conclusion clears both the hold and the lock, so a resolved occurrence carries neither.
    o->emEsperaAte = 0;
    o->travadoPorId = 0;
    o->travadoPorNome.clear();
    o->travadoEm = 0;
    o->descricaoConclusao = *descricao;
    o->motivoConclusao = motivo.value_or(QStringLiteral("outro"));
    o->resolvidaPor = req.operador->nome;
    o->log(QStringLiteral("resolvida"), rotuloMotivo(o->motivoConclusao) + QStringLiteral(": ") + *descricao,
           req.operador->nome, agora);
    m_ctx.auditar(
        req, QStringLiteral("ocorrencia_resolvida"),
        QStringLiteral("Ocorrência #%1 concluída (%2).").arg(o->id).arg(rotuloMotivo(o->motivoConclusao)));
    m_monitoramento.pushStatus(*req.empresa, *o);
    if (estavaTravada)
        m_monitoramento.pushTrava(*req.empresa, *o);
    return ApiReply::ok();
}

ApiReply OcorrenciasApi::reabrir(ApiRequest& req) {
    Ocorrencia* o = buscar(req);
    if (!o)
        return naoEncontrado(QStringLiteral("Ocorrência não encontrada."));
    if (auto recusa = recusaSeConcluida(*o))
        return *recusa;
    // Only an occurrence on hold changes. Concluded ones were refused above, and open ones get ok
    // unchanged. The lock needs no clearing because espera already dropped it.
    if (!o->emEspera())
        return ApiReply::ok(); // already in the queue
    o->status = QStringLiteral("aberta");
    o->emEsperaAte = 0;
    o->log(QStringLiteral("reaberta_manual"), QStringLiteral("Retirada da espera."), req.operador->nome,
           m_ctx.agora());
    m_ctx.auditar(req, QStringLiteral("ocorrencia_reaberta"),
                  QStringLiteral("Ocorrência #%1 retirada da espera.").arg(o->id));
    m_monitoramento.pushStatus(*req.empresa, *o);
    return ApiReply::ok();
}

ApiReply OcorrenciasApi::observacao(ApiRequest& req) {
    BodyReader body(req.raw.body);
    const auto texto = body.text("texto");
    if (!body.ok())
        return ApiReply::validation(body.errors());
    Ocorrencia* o = buscar(req);
    if (!o)
        return naoEncontrado(QStringLiteral("Ocorrência não encontrada."));
    // Unlike the other writes, a note is allowed on a concluded occurrence; only a foreign lock
    // refuses it.
    if (o->travadoPorId > 0 && o->travadoPorId != req.operador->id)
        return *recusaPorTrava(*o, *req.operador);
    // Text that trims to empty clears the note, and the history still records the change.
    o->observacaoOperador = texto->trimmed();
    o->log(QStringLiteral("observacao"), o->observacaoOperador, req.operador->nome, m_ctx.agora());
    m_ctx.auditar(req, QStringLiteral("ocorrencia_observacao"),
                  QStringLiteral("Observação registrada na ocorrência #%1.").arg(o->id));
    return ApiReply::ok();
}

// Nothing here contacts a recipient. The outcome is decided from the client's contact data and the
// company's configuration, and every attempt, failed or not, is stored and audited.
ApiReply OcorrenciasApi::comunicacao(ApiRequest& req) {
    BodyReader body(req.raw.body);
    const auto tipo =
        body.choice("tipo", {QStringLiteral("sms"), QStringLiteral("email"), QStringLiteral("ligacao")});
    const auto contatoNome = body.text("contato_nome", false);
    if (!body.ok())
        return ApiReply::validation(body.errors());
    Ocorrencia* o = buscar(req);
    if (!o)
        return naoEncontrado(QStringLiteral("Ocorrência não encontrada."));
    if (auto recusa = recusaPorTrava(*o, *req.operador))
        return *recusa;

    const Cliente* cliente = req.empresa->clientePorId(o->clienteId);
    // The contact is looked up by name within the occurrence's client; a missing client or contact
    // makes the attempt fail.
    const Cliente::Contato* contato =
        cliente ? cliente->contatoPorNome(contatoNome.value_or(QString())) : nullptr;
    const Configuracao& cfg = req.empresa->config;

    Ocorrencia::Comunicacao registro;
    registro.tipo = *tipo;
    // The registered contact name is preferred; otherwise the requested name is kept for the
    // failure record.
    registro.contatoNome = contato ? contato->nome : contatoNome.value_or(QString());
    registro.operadorNome = req.operador->nome;
    registro.criadoEm = m_ctx.agora();
    QString telefone;
    // Mobile is preferred, with the landline as fallback; both are trimmed.
    if (contato)
        telefone =
            !contato->celular.trimmed().isEmpty() ? contato->celular.trimmed() : contato->telefone.trimmed();

    QString falha;
    QString uri;
    if (!contato) {
        falha = QStringLiteral("Contato não encontrado no cadastro do cliente.");
    } else if (*tipo == u"email") {
        registro.destino = contato->email.trimmed();
        if (registro.destino.isEmpty())
            falha = QStringLiteral("Contato sem e-mail cadastrado.");
        else if (!cfg.smtpEnabled)
            falha = QStringLiteral("Envio de e-mail desativado na configuração de comunicação.");
        // When the e-mail checks failed, this detail is replaced below by the failure text.
        registro.detalhe = QStringLiteral("E-mail enviado via %1.").arg(cfg.smtpHost);
    } else {
        registro.destino = telefone;
        if (telefone.isEmpty())
            falha = QStringLiteral("Contato sem telefone cadastrado.");
        else if (*tipo == u"sms" && !cfg.smsEnabled)
            falha = QStringLiteral("Envio de SMS desativado na configuração de comunicação.");
        // A call depends only on a phone being present; only SMS is also gated by smsEnabled.
        if (*tipo == u"sms") {
            registro.detalhe = QStringLiteral("SMS aceito pelo gateway.");
        } else {
            uri = telUri(telefone);
            registro.detalhe = QStringLiteral("Ligação registrada.");
        }
    }
    const bool ok = falha.isEmpty();
    // On failure the detail becomes the reason, and no tel URI is returned.
    if (!ok) {
        registro.detalhe = falha;
        uri.clear();
    }
    registro.status = !ok ? QStringLiteral("falha")
                          : (*tipo == u"ligacao" ? QStringLiteral("registrada") : QStringLiteral("enviado"));
    o->comunicacoes.push_back(registro);

    // Only successes enter the occurrence history; the communication list and the audit get every
    // attempt.
    if (ok) {
        const QString acao = *tipo == u"sms"     ? QStringLiteral("sms_enviado")
                             : *tipo == u"email" ? QStringLiteral("email_enviado")
                                                 : QStringLiteral("ligacao_registrada");
        o->log(acao, QStringLiteral("%1 → %2").arg(registro.contatoNome, registro.destino),
               req.operador->nome, registro.criadoEm);
    }
    m_ctx.auditar(req, QStringLiteral("comunicacao_") + *tipo,
                  QStringLiteral("Ocorrência #%1: %2 para %3 (%4).")
                      .arg(o->id)
                      .arg(tipo->toUpper(),
                           registro.contatoNome.isEmpty() ? QStringLiteral("—") : registro.contatoNome,
                           registro.status));
    // An empty destino or tel_uri is sent as JSON null.
    return ApiReply::json(
        {{"ok", ok},
         {"tipo", tipo->toStdString()},
         {"destino",
          registro.destino.isEmpty() ? nlohmann::json() : nlohmann::json(registro.destino.toStdString())},
         {"tel_uri", uri.isEmpty() ? nlohmann::json() : nlohmann::json(uri.toStdString())},
         {"detalhe", registro.detalhe.toStdString()},
         {"status", registro.status.toStdString()}});
}

// Shared wrapper for the sub-lists: it answers not-found, or writes the items from escrever inside
// one JSON array.
ApiReply OcorrenciasApi::subLista(ApiRequest& req,
                                  const std::function<void(const Ocorrencia&, JsonWriter&)>& escrever) {
    const Ocorrencia* o = buscar(req);
    if (!o)
        return naoEncontrado(QStringLiteral("Ocorrência não encontrada."));
    JsonWriter w;
    w.beginArray();
    escrever(*o, w);
    w.endArray();
    return ApiReply::jsonText(w.take());
}

ApiReply OcorrenciasApi::eventos(ApiRequest& req) {
    return subLista(req, [&](const Ocorrencia& o, JsonWriter& w) {
        // Ids whose event is no longer found are left out of the list.
        for (const qint64 id : o.eventoIds) {
            if (const Evento* e = req.empresa->eventoPorId(id))
                e->writeDaOcorrencia(w, m_ctx.clock());
        }
    });
}

ApiReply OcorrenciasApi::logs(ApiRequest& req) {
    return subLista(req, [&](const Ocorrencia& o, JsonWriter& w) {
        for (const Ocorrencia::Log& l : o.logs)
            l.write(w, m_ctx.clock());
    });
}

ApiReply OcorrenciasApi::comunicacaoLogs(ApiRequest& req) {
    return subLista(req, [&](const Ocorrencia& o, JsonWriter& w) {
        for (const Ocorrencia::Comunicacao& c : o.comunicacoes)
            c.write(w, m_ctx.clock());
    });
}

} // namespace korva::demo
