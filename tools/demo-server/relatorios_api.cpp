/*
 * Serves three report routes over one tenant's occurrences and events, answering as JSON, CSV or
 * PDF. Each handler first calls lerFiltro, which parses the shared query into a Filtro and returns
 * a finished refusal when the query is invalid or PDF output is impossible. The handler then
 * selects records and either writes them as JSON or builds string rows that feed the csv helper or
 * RelatorioPdf. Downloads go through arquivo, which names the file after the local day of the
 * context's clock. The TMA route averages durations instead of listing records.
 */
#include "relatorios_api.h"

#include "csv_field.h"
#include "demo_clock.h"
#include "demo_context.h"
#include "json_writer.h"
#include "query_reader.h"
#include "relatorio_pdf.h"
#include "tenant.h"

#include <QUrl>

#include <algorithm>

namespace korva::demo {

namespace {

// Writes the header line first, then one line per row. Fields are escaped through csvField, joined
// with semicolons and ended with CRLF, and the whole text is encoded as UTF-8. With no rows the
// output is only the header line.
QByteArray csv(const QStringList& colunas, const QList<QStringList>& linhas) {
    QString out;
    const auto linha = [&out](const QStringList& campos) {
        QStringList escapados;
        for (const QString& c : campos)
            escapados << csvField(c);
        out += escapados.join(u';') + QStringLiteral("\r\n");
    };
    linha(colunas);
    for (const QStringList& l : linhas)
        linha(l);
    return out.toUtf8();
}

// "2m 05s", "42s", "—": the same text the console shows for the day's mean handling time.
QString formatarTma(std::optional<double> segundos) {
    if (!segundos)
        return QStringLiteral("—");
    // Whole minutes are truncated and the remaining seconds are rounded. For example, 125.4 s
    // gives 2 and 5, so "2m 05s", while 42.6 s gives 0 minutes and "43s".
    const auto minutos = qint64(*segundos / 60);
    const auto resto = qint64(std::llround(*segundos - double(minutos) * 60));
    if (minutos > 0)
        return QStringLiteral("%1m %2s").arg(minutos).arg(resto, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1s").arg(resto);
}

// "05/03/2024 14:32" reads better in a spreadsheet or on paper than the full ISO form.
QString legivel(const DemoClock& clock, qint64 ms) {
    // An instant of zero or less means that step never happened, such as an occurrence not yet
    // attended, so the cell stays empty.
    if (ms <= 0)
        return {};
    const QString iso = clock.iso(ms);
    // Picks slices of the ISO text by position, which relies on clock.iso starting with
    // yyyy-MM-ddTHH:mm; that prefix is rearranged to dd/MM/yyyy HH:mm.
    return iso.mid(8, 2) + u'/' + iso.mid(5, 2) + u'/' + iso.left(4) + u' ' + iso.mid(11, 5);
}

} // namespace

RelatoriosApi::RelatoriosApi(DemoContext& ctx)
    : m_ctx(ctx) {}

// All three routes are GET and bind member handlers to this object, so it must stay alive as long
// as the router can dispatch to it.
void RelatoriosApi::registerRoutes(Router& router) {
    router.add("GET", QStringLiteral("/relatorios/ocorrencias"), this, &RelatoriosApi::ocorrencias);
    router.add("GET", QStringLiteral("/relatorios/eventos"), this, &RelatoriosApi::eventos);
    router.add("GET", QStringLiteral("/relatorios/tma"), this, &RelatoriosApi::tma);
}

// The first line always gives the period, with open ends shown as início and hoje. A second line
// appears only when a text filter is set, joining them with a middle dot in the order Conta,
// Status, Tipo, Fabricante, CID. The status shown is the one lerFiltro has already normalized.
QStringList RelatoriosApi::Filtro::descricao() const {
    QStringList linhas;
    const QString inicio = de ? de->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("início");
    const QString fim = ate ? ate->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("hoje");
    linhas << QStringLiteral("Período: %1 a %2").arg(inicio, fim);
    QStringList filtros;
    const std::pair<const char*, const QString*> campos[] = {{"Conta", &codigoConta},
                                                             {"Status", &status},
                                                             {"Tipo", &tipo},
                                                             {"Fabricante", &fabricante},
                                                             {"CID", &codigoCid}};
    for (const auto& [rotulo, valor] : campos) {
        if (!valor->isEmpty())
            filtros << QStringLiteral("%1: %2").arg(QString::fromUtf8(rotulo), *valor);
    }
    if (!filtros.isEmpty())
        linhas << filtros.join(QStringLiteral(" · "));
    return linhas;
}

std::optional<ApiReply> RelatoriosApi::lerFiltro(ApiRequest& req, const QStringList& formatos,
                                                 qint64 limiteMaximo, Filtro* f) const {
    QueryReader q(req.query);
    // An absent format falls back to the route's first listed one. The limit on the next line
    // defaults to 500, accepts 1 up to int max, and is then capped at the route's maximum, so
    // limit=20000 on eventos becomes 10000.
    f->formato = q.choice("formato", formatos).value_or(formatos.front());
    // The screen shows the maxima without enforcing them; a larger limit is cut to the maximum.
    f->limit = qMin(q.integer("limit", 500, 1, std::numeric_limits<int>::max()).value_or(500), limiteMaximo);
    f->de = q.date("de");
    f->ate = q.date("ate");
    // Trimming lets a code pasted with surrounding spaces still match the stored code exactly.
    f->codigoConta = q.text("codigo_conta").value_or(QString()).trimmed();
    f->status =
        q.choice("status", {QStringLiteral("aberta"), QStringLiteral("em_espera"), QStringLiteral("espera"),
                            QStringLiteral("resolvida"), QStringLiteral("cancelada")})
            .value_or(QString());
    f->tipo = q.choice("tipo", {QStringLiteral("disparo"), QStringLiteral("desconexao"),
                                QStringLiteral("panico"), QStringLiteral("incendio")})
                  .value_or(QString());
    f->fabricante =
        q.choice("fabricante", {QStringLiteral("intelbras"), QStringLiteral("jfl")}).value_or(QString());
    f->codigoCid = q.text("codigo_cid").value_or(QString()).trimmed();
    // Errors from every parameter are collected first and returned together in one reply.
    if (!q.ok())
        return ApiReply::validation(q.errors());
    // Both spellings are accepted, but records hold espera. The alias is folded here, before
    // filtering compares against it and before descricao prints it.
    if (f->status == u"em_espera")
        f->status = QStringLiteral("espera");
    // De and ate on the same day are allowed; only an end date strictly before the start is
    // refused, with an error in the same loc/msg/type shape QueryReader produces.
    if (f->de && f->ate && *f->ate < *f->de) {
        return ApiReply::validation(nlohmann::json::array({{{"loc", {"query", "ate"}},
                                                            {"msg", "a data final é anterior à inicial"},
                                                            {"type", "value_error"}}}));
    }
    // Both bounds are local midnights from QDate::startOfDay, and zero leaves an end open. The end
    // is the midnight that starts the day after ate, and noPeriodo treats it as exclusive, so all
    // of ate is included.
    f->deMs = f->de ? f->de->startOfDay().toMSecsSinceEpoch() : 0;
    f->ateMs = f->ate ? f->ate->addDays(1).startOfDay().toMSecsSinceEpoch() : 0;
    // This check comes after validation, so query errors are reported before the 503.
    if (f->formato == u"pdf" && !RelatorioPdf::disponivel())
        return ApiReply::detail(503, QStringLiteral("Geração de PDF indisponível neste servidor."));
    return std::nullopt;
}

ApiReply RelatoriosApi::arquivo(QByteArray corpo, const QByteArray& contentType, const QString& nome) const {
    ApiReply reply = ApiReply::bytes(std::move(corpo), contentType);
    // The filename* form with UTF-8'' carries the percent-encoded name, so accented characters
    // reach the client intact.
    reply.headers.emplaceBack("Content-Disposition",
                              "attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(nome));
    return reply;
}

ApiReply RelatoriosApi::ocorrencias(ApiRequest& req) {
    Filtro f;
    if (auto recusa =
            lerFiltro(req, {QStringLiteral("csv"), QStringLiteral("json"), QStringLiteral("pdf")}, 5000, &f))
        return *recusa;
    // The tenant is dereferenced without a check, so the request must already carry its resolved
    // company when this handler runs.
    const Tenant& t = *req.empresa;
    std::vector<const Ocorrencia*> lista;
    // An empty filter matches everything; the period, account, status and type conditions must all
    // hold.
    for (const Ocorrencia& o : t.ocorrencias) {
        if (f.noPeriodo(o.criadoEm) && (f.codigoConta.isEmpty() || o.codigoConta == f.codigoConta) &&
            (f.status.isEmpty() || o.status == f.status) && (f.tipo.isEmpty() || o.tipo == f.tipo))
            lista.push_back(&o);
    }
    // Sorts newest first by creation instant, and stable_sort keeps the stored order among equal
    // instants. Sorting comes before the cut, so limit keeps the newest matches rather than the
    // first ones stored.
    std::stable_sort(lista.begin(), lista.end(),
                     [](const Ocorrencia* a, const Ocorrencia* b) { return a->criadoEm > b->criadoEm; });
    if (lista.size() > std::size_t(f.limit))
        lista.resize(std::size_t(f.limit));

    // For example relatorio_ocorrencias_yyyy-MM-dd.csv, dated by the local day of the context's
    // current time.
    const QString nome = QStringLiteral("relatorio_ocorrencias_%1.%2")
                             .arg(DemoClock::diaLocal(m_ctx.agora()).toString(Qt::ISODate), f.formato);
    if (f.formato == u"json") {
        JsonWriter w(lista.size() * 600 + 2);
        w.beginArray();
        for (const Ocorrencia* o : lista)
            o->write(w, m_ctx.clock());
        w.endArray();
        return ApiReply::jsonText(w.take());
    }
    // The column order must match the cell order built below and the 13 PDF weights.
    const QStringList colunas = {
        QStringLiteral("ID"),           QStringLiteral("Aberta em"), QStringLiteral("Conta"),
        QStringLiteral("Cliente"),      QStringLiteral("Tipo"),      QStringLiteral("Nível"),
        QStringLiteral("Status"),       QStringLiteral("Setores"),   QStringLiteral("Atendida em"),
        QStringLiteral("Concluída em"), QStringLiteral("Operador"),  QStringLiteral("Motivo"),
        QStringLiteral("Conclusão")};
    QList<QStringList> linhas;
    for (const Ocorrencia* o : lista) {
        linhas << QStringList{QString::number(o->id),
                              legivel(m_ctx.clock(), o->criadoEm),
                              o->codigoConta,
                              o->clienteNome,
                              o->tipo,
                              o->nivel,
                              o->status,
                              o->setores.join(QStringLiteral(", ")),
                              legivel(m_ctx.clock(), o->atendidaEm),
                              legivel(m_ctx.clock(), o->resolvidaEm),
                              o->resolvidaPor,
                              o->motivoConclusao,
                              o->descricaoConclusao};
    }
    if (f.formato == u"csv")
        return arquivo(csv(colunas, linhas), "text/csv; charset=utf-8", nome);
    // Subtitle lines are the tenant name, the period and filter lines, then the count of rows left
    // after the limit cut. The 13 weights sum to 120, so Cliente gets 16/120 of the width.
    RelatorioPdf::Tabela tabela{QStringLiteral("Relatório de ocorrências"),
                                QStringList{t.nome} + f.descricao() +
                                    QStringList{QStringLiteral("%1 ocorrências").arg(linhas.size())},
                                colunas,
                                {5, 11, 5, 16, 7, 6, 7, 9, 11, 11, 10, 8, 14},
                                linhas};
    return arquivo(RelatorioPdf::tabela(tabela), "application/pdf", nome);
}

ApiReply RelatoriosApi::eventos(ApiRequest& req) {
    Filtro f;
    if (auto recusa =
            lerFiltro(req, {QStringLiteral("csv"), QStringLiteral("json"), QStringLiteral("pdf")}, 10000, &f))
        return *recusa;
    const Tenant& t = *req.empresa;
    std::vector<const Evento*> lista;
    // Scans t.eventos from the back and stops once limit matches are found, so only the last
    // matches in stored order are seen, already in reverse order; no sort follows.
    for (auto it = t.eventos.rbegin(); it != t.eventos.rend() && lista.size() < std::size_t(f.limit); ++it) {
        const Evento& e = *it;
        // A stored CID whose tail after the first character equals the filter also matches, so
        // filter 602 matches a stored 1602 as well as 602.
        if (f.noPeriodo(e.timestamp) && (f.codigoConta.isEmpty() || e.codigoConta == f.codigoConta) &&
            (f.fabricante.isEmpty() || e.fabricante == f.fabricante) &&
            (f.codigoCid.isEmpty() || e.codigoCid == f.codigoCid || e.codigoCid.mid(1) == f.codigoCid))
            lista.push_back(&e);
    }
    const QString nome = QStringLiteral("relatorio_eventos_%1.%2")
                             .arg(DemoClock::diaLocal(m_ctx.agora()).toString(Qt::ISODate), f.formato);
    if (f.formato == u"json") {
        JsonWriter w(lista.size() * 330 + 2);
        w.beginArray();
        for (const Evento* e : lista)
            e->write(w, m_ctx.clock());
        w.endArray();
        return ApiReply::jsonText(w.take());
    }
    // Nine columns, matching the nine cells of each row and the nine PDF weights.
    const QStringList colunas = {
        QStringLiteral("ID"),        QStringLiteral("Data/hora"),  QStringLiteral("Conta"),
        QStringLiteral("Cliente"),   QStringLiteral("Fabricante"), QStringLiteral("CID"),
        QStringLiteral("Descrição"), QStringLiteral("Zona"),       QStringLiteral("Via")};
    QList<QStringList> linhas;
    for (const Evento* e : lista) {
        linhas << QStringList{QString::number(e->id),
                              legivel(m_ctx.clock(), e->timestamp),
                              e->codigoConta,
                              e->clienteNome,
                              e->fabricante,
                              e->codigoCid,
                              e->descricao,
                              e->zonaTexto(),
                              e->via};
    }
    if (f.formato == u"csv")
        return arquivo(csv(colunas, linhas), "text/csv; charset=utf-8", nome);
    // The weights sum to 91, so Descrição gets 26/91 of the width.
    RelatorioPdf::Tabela tabela{QStringLiteral("Relatório de eventos"),
                                QStringList{t.nome} + f.descricao() +
                                    QStringList{QStringLiteral("%1 eventos").arg(linhas.size())},
                                colunas,
                                {6, 12, 5, 18, 7, 5, 26, 5, 7},
                                linhas};
    return arquivo(RelatorioPdf::tabela(tabela), "application/pdf", nome);
}

ApiReply RelatoriosApi::tma(ApiRequest& req) {
    Filtro f;
    // csv is not among the allowed formats for this route, and an absent format gives json.
    if (auto recusa = lerFiltro(req, {QStringLiteral("json"), QStringLiteral("pdf")}, 5000, &f))
        return *recusa;
    const Tenant& t = *req.empresa;
    // total also serves as the counter the loop compares with limit, so at most limit matches are
    // averaged.
    qint64 total = 0, comAtendimento = 0, resolvidas = 0;
    double somaAtendimento = 0, somaResolucao = 0;
    // The newest `limit` occurrences of the period.
    for (auto it = t.ocorrencias.rbegin(); it != t.ocorrencias.rend() && total < f.limit; ++it) {
        // Uses the same filter as ocorrencias but walks from the back without sorting.
        const Ocorrencia& o = *it;
        if (!f.noPeriodo(o.criadoEm) || (!f.codigoConta.isEmpty() && o.codigoConta != f.codigoConta) ||
            (!f.status.isEmpty() && o.status != f.status) || (!f.tipo.isEmpty() && o.tipo != f.tipo))
            continue;
        ++total;
        // An atendidaEm of zero means the occurrence was never attended, so it counts in total but
        // not in the attendance mean. Durations are in milliseconds, and dividing by 1000 gives
        // seconds.
        if (o.atendidaEm > 0) {
            ++comAtendimento;
            somaAtendimento += double(o.atendidaEm - o.criadoEm) / 1000.0;
        }
        // Only occurrences that report resolvida() add their creation-to-resolution time.
        if (o.resolvida()) {
            ++resolvidas;
            somaResolucao += double(o.resolvidaEm - o.criadoEm) / 1000.0;
        }
    }
    // Attended after 60 s and 150 s gives 105 s, shown as "1m 45s". With none, the value stays
    // empty, which gives null in JSON and "—" in text.
    const std::optional<double> tmaAtendimento =
        comAtendimento > 0 ? std::optional<double>(somaAtendimento / double(comAtendimento)) : std::nullopt;
    const std::optional<double> tmaResolucao =
        resolvidas > 0 ? std::optional<double>(somaResolucao / double(resolvidas)) : std::nullopt;

    if (f.formato == u"json") {
        JsonWriter w;
        w.beginObject()
            .field("total_ocorrencias", total)
            .field("com_atendimento", comAtendimento)
            .field("resolvidas", resolvidas)
            .numberOrNull("tma_atendimento_segundos", tmaAtendimento)
            .field("tma_atendimento_formatado", formatarTma(tmaAtendimento))
            .numberOrNull("tma_resolucao_segundos", tmaResolucao)
            .field("tma_resolucao_formatado", formatarTma(tmaResolucao))
            .textOrNull("de", f.de ? f.de->toString(Qt::ISODate) : QString())
            .textOrNull("ate", f.ate ? f.ate->toString(Qt::ISODate) : QString())
            .endObject();
        return ApiReply::jsonText(w.take());
    }
    // Three cards give two on the first row and the count alone on the second.
    const QList<QPair<QString, QString>> itens = {
        {QStringLiteral("TMA atendimento (%1 com registro)").arg(comAtendimento),
         formatarTma(tmaAtendimento)},
        {QStringLiteral("TMA resolução (%1 resolvidas)").arg(resolvidas), formatarTma(tmaResolucao)},
        {QStringLiteral("Ocorrências no período"), QString::number(total)},
    };
    return arquivo(
        RelatorioPdf::indicadores(QStringLiteral("Tempo médio de atendimento (TMA)"),
                                  QStringList{t.nome} + f.descricao(), itens),
        "application/pdf",
        QStringLiteral("relatorio_tma_%1.pdf").arg(DemoClock::diaLocal(m_ctx.agora()).toString(Qt::ISODate)));
}

} // namespace korva::demo
