/*
 * Serves the /ordens-servico routes for the company of each request: listing, detail, creation,
 * partial update, and attachments kept in memory. Each handler works on req.empresa's orders,
 * finds an order by the first path id and an attachment by the second. Input is checked with the
 * query, body or multipart readers before anything is changed. Every change takes its times from
 * m_ctx.agora(), its new ids from the store's nextId(), and records an audit entry through
 * m_ctx.auditar. Replies are JSON written by OrdemServico::write, except downloads, which return
 * the raw bytes.
 */
#include "ordens_api.h"

#include "api_guards.h"
#include "body_reader.h"
#include "demo_clock.h"
#include "demo_context.h"
#include "demo_store.h"
#include "json_writer.h"
#include "multipart_reader.h"
#include "query_reader.h"
#include "tenant.h"

#include <QDate>
#include <QUrl>

#include <algorithm>

namespace korva::demo {

namespace {

// Allowed values for the status filter and for status updates; the readers refuse any other value.
const QStringList kStatus = {QStringLiteral("aberta"), QStringLiteral("em_andamento"),
                             QStringLiteral("concluida"), QStringLiteral("cancelada")};
// Priorities accepted on create and update; create falls back to "media" when none is sent.
const QStringList kPrioridades = {QStringLiteral("baixa"), QStringLiteral("media"), QStringLiteral("alta")};

// The content type a download is served with. Markup is never served as such: an uploaded page
// opened from the demo's address must not run there.
QByteArray tipoDoArquivo(const QString& nome) {
    // section(-1) takes the text after the last dot and lowercases it, so "Foto.JPG" gives "jpg"
    // and image/jpeg; a name with no dot yields the whole name, which matches nothing here.
    const QString ext = nome.section(u'.', -1).toLower();
    if (ext == u"pdf")
        return "application/pdf";
    if (ext == u"jpg" || ext == u"jpeg")
        return "image/jpeg";
    if (ext == u"png")
        return "image/png";
    if (ext == u"txt" || ext == u"log")
        return "text/plain; charset=utf-8";
    if (ext == u"csv")
        return "text/csv; charset=utf-8";
    if (ext == u"json")
        return "application/json";
    // Any extension not listed above, html or svg included, is sent as opaque bytes.
    return "application/octet-stream";
}

// The name an accepted upload is kept under (the reader already refused paths and control
// characters): without quotes, trimmed and short enough for a list row.
QString nomeGuardado(const QString& nome) {
    QString limpo = nome;
    // Quotes are removed before trimming, so `  "laudo".pdf  ` becomes `laudo.pdf`; left(200) cuts
    // after 200 UTF-16 units.
    limpo = limpo.remove(u'"').trimmed().left(200);
    return limpo.isEmpty() ? QStringLiteral("anexo") : limpo;
}

void lerTextosOrdens(BodyReader& body, OrdemServico& o) {
    // Each pair maps a body key to the field it fills, so create and PATCH share one reader.
    const std::pair<const char*, QString*> campos[] = {{"motivo", &o.motivo},
                                                       {"problema", &o.problema},
                                                       {"tecnico", &o.tecnico},
                                                       {"observacoes", &o.observacoes}};
    for (const auto& [chave, destino] : campos) {
        // A key that yields no value leaves the field as it was, which lets PATCH change only the
        // fields it sends; a value that is present is trimmed.
        if (const auto valor = body.textOrNull(chave))
            *destino = valor->trimmed();
    }
    if (const auto data = body.textOrNull("data_agendada")) {
        const QString texto = data->trimmed();
        // Only the first ten characters are checked as an ISO date, so a value with a time after
        // the day passes and is stored whole; an empty string passes and clears the schedule.
        if (!texto.isEmpty() && !QDate::fromString(texto.left(10), Qt::ISODate).isValid())
            body.fail("data_agendada", QStringLiteral("use uma data no formato AAAA-MM-DD"), "date_parsing");
        // This is assigned even after a failure; the callers check body.ok() and then throw the
        // order copy away.
        o.dataAgendada = texto;
    }
}

} // namespace

OrdensApi::OrdensApi(DemoContext& ctx)
    : m_ctx(ctx) {}

void OrdensApi::registerRoutes(Router& router) {
    router.add("GET", QStringLiteral("/ordens-servico"), this, &OrdensApi::listar);
    router.add("POST", QStringLiteral("/ordens-servico"), this, &OrdensApi::criar);
    router.add("GET", QStringLiteral("/ordens-servico/{id}"), this, &OrdensApi::detalhe);
    router.add("PATCH", QStringLiteral("/ordens-servico/{id}"), this, &OrdensApi::atualizar);
    router.add("GET", QStringLiteral("/ordens-servico/{id}/anexos"), this, &OrdensApi::anexos);
    router.add("POST", QStringLiteral("/ordens-servico/{id}/anexos"), this, &OrdensApi::enviarAnexo);
    // The two {id} placeholders arrive in order in req.ids: index 0 is the order and index 1 is
    // the attachment.
    router.add("GET", QStringLiteral("/ordens-servico/{id}/anexos/{id}"), this, &OrdensApi::baixarAnexo);
    router.add("DELETE", QStringLiteral("/ordens-servico/{id}/anexos/{id}"), this, &OrdensApi::excluirAnexo);
}

ApiReply OrdensApi::objeto(const OrdemServico& o, int status) const {
    JsonWriter w(512);
    o.write(w, m_ctx.clock());
    return ApiReply::jsonText(w.take(), status);
}

ApiReply OrdensApi::listar(ApiRequest& req) {
    QueryReader query(req.query);
    // An unknown status records an error, and the request gets a validation reply before any
    // filtering.
    const auto status = query.choice("status", kStatus);
    if (!query.ok())
        return ApiReply::validation(query.errors());
    std::vector<const OrdemServico*> lista;
    for (const OrdemServico& o : req.empresa->ordens) {
        if (!status || o.status == *status)
            lista.push_back(&o);
    }
    // Orders are sorted newest first, and the stable sort keeps stored order among equal creation
    // times. The pointers point into the company's list and are used only within this call.
    std::stable_sort(lista.begin(), lista.end(),
                     [](const OrdemServico* a, const OrdemServico* b) { return a->criadoEm > b->criadoEm; });
    JsonWriter w(lista.size() * 400 + 2);
    w.beginArray();
    for (const OrdemServico* o : lista)
        o->write(w, m_ctx.clock());
    w.endArray();
    return ApiReply::jsonText(w.take());
}

ApiReply OrdensApi::detalhe(ApiRequest& req) {
    const OrdemServico* o = req.empresa->ordemPorId(req.ids.value(0));
    return o ? objeto(*o) : naoEncontrado(QStringLiteral("Ordem de serviço não encontrada."));
}

ApiReply OrdensApi::criar(ApiRequest& req) {
    BodyReader body(req.raw.body);
    OrdemServico nova;
    // All fields are read and their errors collected before any lookup, so a bad body gets
    // validation errors even when the client id is also unknown.
    const auto clienteId = body.integer("cliente_id", false);
    const auto prioridade = body.choice("prioridade", kPrioridades, false);
    lerTextosOrdens(body, nova);
    if (!body.ok())
        return ApiReply::validation(body.errors());
    Tenant& t = *req.empresa;
    // A client id that is not in this company answers 404 and creates nothing; without a client id
    // the order keeps clienteId 0 and an empty name.
    if (clienteId) {
        const Cliente* c = t.clientePorId(*clienteId);
        if (!c)
            return naoEncontrado(QStringLiteral("Cliente não encontrado."));
        nova.clienteId = c->id;
        // The name is copied at creation, so a later change to the client does not reach the
        // order.
        nova.clienteNome = c->nome;
    }
    nova.id = m_ctx.store().nextId();
    nova.prioridade = prioridade.value_or(QStringLiteral("media"));
    nova.criadoEm = nova.atualizadoEm = m_ctx.agora();
    t.ordens.push_back(nova);
    // The audit text reads, for example, "OS #42 criada para Loja Centro." or, without a client,
    // "OS #42 criada."
    m_ctx.auditar(
        req, QStringLiteral("ordem_criada"),
        QStringLiteral("OS #%1 criada%2.")
            .arg(nova.id)
            .arg(nova.clienteNome.isEmpty() ? QString() : QStringLiteral(" para ") + nova.clienteNome));
    // back() is the stored copy that was just pushed, not the local one.
    return objeto(t.ordens.back(), 201);
}

ApiReply OrdensApi::atualizar(ApiRequest& req) {
    BodyReader body(req.raw.body);
    OrdemServico* atual = req.empresa->ordemPorId(req.ids.value(0));
    if (!atual)
        return naoEncontrado(QStringLiteral("Ordem de serviço não encontrada."));
    // Changes go to a copy, so a validation failure leaves the stored order untouched. The client
    // fields are never read here and keep their values.
    OrdemServico nova = *atual;
    lerTextosOrdens(body, nova);
    if (const auto prioridade = body.choice("prioridade", kPrioridades, false))
        nova.prioridade = *prioridade;
    // Any listed status may replace any other; this handler checks no transition order.
    if (const auto status = body.choice("status", kStatus, false))
        nova.status = *status;
    if (!body.ok())
        return ApiReply::validation(body.errors());
    // Captured before the move assignment overwrites atual.
    const QString statusAnterior = atual->status;
    nova.atualizadoEm = m_ctx.agora();
    *atual = std::move(nova);
    // The audit names the transition only when the status changed, for example "OS #7: aberta →
    // concluida."; otherwise it reads "OS #7 atualizada."
    m_ctx.auditar(req, QStringLiteral("ordem_atualizada"),
                  statusAnterior == atual->status
                      ? QStringLiteral("OS #%1 atualizada.").arg(atual->id)
                      : QStringLiteral("OS #%1: %2 → %3.").arg(atual->id).arg(statusAnterior, atual->status));
    return objeto(*atual);
}

ApiReply OrdensApi::anexos(ApiRequest& req) {
    const OrdemServico* o = req.empresa->ordemPorId(req.ids.value(0));
    if (!o)
        return naoEncontrado(QStringLiteral("Ordem de serviço não encontrada."));
    JsonWriter w;
    w.beginArray();
    // Only attachment metadata is listed; the content bytes are served only by baixarAnexo.
    for (const OrdemServico::Anexo& a : o->anexos)
        a.write(w, m_ctx.clock());
    w.endArray();
    return ApiReply::jsonText(w.take());
}

ApiReply OrdensApi::enviarAnexo(ApiRequest& req) {
    OrdemServico* o = req.empresa->ordemPorId(req.ids.value(0));
    if (!o)
        return naoEncontrado(QStringLiteral("Ordem de serviço não encontrada."));
    const MultipartReader::Leitura leitura =
        MultipartReader::ler(req.raw.header("Content-Type"), req.raw.body, "file");
    using Falha = MultipartReader::Falha;
    // A missing part or a body that is not multipart maps to a "missing" error on body.file, and a
    // refused file name maps to value_error. A missing boundary or a malformed body gets a 400
    // carrying the reader's own message. Nenhuma continues.
    switch (leitura.falha) {
    case Falha::Nenhuma:
        break;
    case Falha::NaoMultipart:
    case Falha::SemCampo:
        return ApiReply::validation(nlohmann::json::array({{{"loc", {"body", "file"}},
                                                            {"msg", "envie o arquivo no campo \"file\""},
                                                            {"type", "missing"}}}));
    case Falha::NomeInvalido:
        return ApiReply::validation(nlohmann::json::array(
            {{{"loc", {"body", "file"}}, {"msg", "nome de arquivo inválido"}, {"type", "value_error"}}}));
    case Falha::SemBoundary:
    case Falha::Malformado:
        return ApiReply::detail(400, leitura.detalhe);
    }
    const MultipartReader::Arquivo& arquivo = *leitura.arquivo;
    // The size is checked after the whole body is parsed. Exactly kMaxAnexoBytes (10,485,760
    // bytes) is accepted; one byte more gets 413.
    if (arquivo.conteudo.size() > kMaxAnexoBytes)
        return ApiReply::detail(413, QStringLiteral("Arquivo maior que 10 MB."));

    OrdemServico::Anexo anexo;
    anexo.id = m_ctx.store().nextId();
    anexo.nomeArquivo = nomeGuardado(arquivo.nome);
    anexo.conteudo = arquivo.conteudo;
    // The uploader's display name is stored, not the login.
    anexo.enviadoPor = req.operador->nome;
    anexo.criadoEm = m_ctx.agora();
    o->anexos.push_back(anexo);
    // An upload counts as a change to the order, so it moves atualizadoEm.
    o->atualizadoEm = anexo.criadoEm;
    m_ctx.auditar(req, QStringLiteral("anexo_enviado"),
                  QStringLiteral("Anexo \"%1\" enviado na OS #%2.").arg(anexo.nomeArquivo).arg(o->id));
    JsonWriter w;
    anexo.write(w, m_ctx.clock());
    return ApiReply::jsonText(w.take(), 201);
}

ApiReply OrdensApi::baixarAnexo(ApiRequest& req) {
    const OrdemServico* o = req.empresa->ordemPorId(req.ids.value(0));
    if (!o)
        return naoEncontrado(QStringLiteral("Ordem de serviço não encontrada."));
    // Only this order's attachments are searched, so an attachment id that belongs to another
    // order gives 404.
    const auto it = std::find_if(o->anexos.begin(), o->anexos.end(),
                                 [&req](const OrdemServico::Anexo& a) { return a.id == req.ids.value(1); });
    if (it == o->anexos.end())
        return naoEncontrado(QStringLiteral("Anexo não encontrado."));
    // The content type comes from the stored name's extension, not from what the upload declared.
    ApiReply reply = ApiReply::bytes(it->conteudo, tipoDoArquivo(it->nomeArquivo));
    // filename* carries the name as percent-encoded UTF-8, so "relatório.txt" becomes
    // "relat%C3%B3rio.txt"; "attachment" asks the browser to save the file rather than show it.
    reply.headers.emplaceBack("Content-Disposition",
                              "attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(it->nomeArquivo));
    // nosniff stops browsers from guessing a type other than the one sent.
    reply.headers.emplaceBack("X-Content-Type-Options", "nosniff");
    return reply;
}

ApiReply OrdensApi::excluirAnexo(ApiRequest& req) {
    OrdemServico* o = req.empresa->ordemPorId(req.ids.value(0));
    if (!o)
        return naoEncontrado(QStringLiteral("Ordem de serviço não encontrada."));
    const auto it = std::find_if(o->anexos.begin(), o->anexos.end(),
                                 [&req](const OrdemServico::Anexo& a) { return a.id == req.ids.value(1); });
    if (it == o->anexos.end())
        return naoEncontrado(QStringLiteral("Anexo não encontrado."));
    // The name is copied before erase, since erasing from the deque invalidates the iterator.
    const QString nome = it->nomeArquivo;
    o->anexos.erase(it);
    o->atualizadoEm = m_ctx.agora();
    m_ctx.auditar(req, QStringLiteral("anexo_excluido"),
                  QStringLiteral("Anexo \"%1\" excluído da OS #%2.").arg(nome).arg(o->id));
    return ApiReply::ok();
}

} // namespace korva::demo
