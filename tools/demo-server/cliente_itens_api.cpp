/*
 * Builds the CRUD routes for the five lists that hang under a client, with one template
 * registering list, create, update and delete for any item kind. Each kind supplies a Tipo: a
 * pointer to the Cliente member holding its deque, the texts used in paths, messages and audit
 * keys, and ler/escrever/rotulo functions. A ler function fills an item from the body, leaves
 * field errors in the BodyReader, and returns a reply only for a conflict with the client's other
 * items. The handlers then check the reader, take an id from the store, change the client's deque
 * in place and record an audit entry.
 */
#include "cliente_itens_api.h"

#include "api_guards.h"
#include "body_reader.h"
#include "demo_context.h"
#include "demo_store.h"
#include "json_writer.h"
#include "tenant.h"

#include <algorithm>

namespace korva::demo {

namespace {

using Contato = Cliente::Contato;
using Usuario = Cliente::Usuario;
using Zona = Cliente::Zona;
using Setor = Cliente::Setor;
using Camera = Cliente::Camera;

// Optional texts: absent keeps the value, null or an empty text clears it.
void lerTextos(BodyReader& body, std::initializer_list<std::pair<const char*, QString*>> campos) {
    // An absent key leaves the destination unchanged, so the same reader serves both create
    // (defaults stay) and PATCH (partial update). Values are trimmed before they are stored.
    for (const auto& [chave, destino] : campos) {
        if (const auto valor = body.textOrNull(chave))
            *destino = valor->trimmed();
    }
}

void lerNome(BodyReader& body, QString* destino, bool obrigatorio) {
    // The name is required only on create. On update it is read only when sent, and a blank name
    // is refused in both cases.
    if (const auto nome = body.nonBlank("nome", obrigatorio))
        *destino = *nome;
}

std::optional<ApiReply> lerContato(BodyReader& body, const Cliente&, Contato& c, bool criar) {
    lerNome(body, &c.nome, criar);
    lerTextos(body, {{"telefone", &c.telefone},
                     {"ramal", &c.ramal},
                     {"celular", &c.celular},
                     {"local", &c.local},
                     {"email", &c.email}});
    // The check runs on the item's resulting e-mail. So on update, an address already stored is
    // checked again even when the body does not send one.
    if (!c.email.isEmpty() && !c.email.contains(u'@'))
        body.fail("email", QStringLiteral("e-mail inválido"), "value_error");
    return std::nullopt;
}

std::optional<ApiReply> lerUsuario(BodyReader& body, const Cliente& cliente, Usuario& u, bool criar) {
    // The user code is read only on create, so a PATCH cannot change it. It must have 1 to 4
    // digits: "0123" passes, while "12345" and "12a" fail.
    if (criar) {
        if (const auto codigo = body.nonBlank("codigo_usuario")) {
            const bool digitos =
                std::all_of(codigo->begin(), codigo->end(), [](QChar ch) { return ch.isDigit(); });
            if (!digitos || codigo->size() > 4)
                body.fail("codigo_usuario", QStringLiteral("use de 1 a 4 dígitos"),
                          "string_pattern_mismatch");
            // The code is stored even when it failed the pattern. The error already in the reader
            // makes the handler refuse the item before it is saved.
            u.codigoUsuario = *codigo;
        }
    }
    lerNome(body, &u.nome, criar);
    lerTextos(body, {{"telefone", &u.telefone}, {"celular", &u.celular}, {"palavra_chave", &u.palavraChave}});
    if (const auto ativo = body.boolean("ativo", false))
        u.ativo = *ativo;
    // Items are compared by id so the one being edited is skipped. A new item still has id 0 here,
    // because the handler assigns the id only after validation.
    const bool repetido =
        std::any_of(cliente.usuarios.begin(), cliente.usuarios.end(), [&u](const Usuario& outro) {
            return outro.id != u.id && outro.codigoUsuario == u.codigoUsuario;
        });
    // The 409 is returned only on create and only when the fields were valid. Field errors are
    // therefore reported first, and an update never conflicts on a code it cannot change.
    if (criar && body.ok() && repetido)
        return ApiReply::detail(409,
                                QStringLiteral("Já existe um usuário com o código %1.").arg(u.codigoUsuario));
    return std::nullopt;
}

std::optional<ApiReply> lerZona(BodyReader& body, const Cliente& cliente, Zona& z, bool criar) {
    // The number is required on create and checked for duplicates on both create and update.
    // Example: moving zone 3 to 5 is refused with 409 when zone 5 already exists.
    if (const auto numero = body.integerInRange("numero", 1, 999, criar))
        z.numero = int(*numero);
    lerNome(body, &z.nome, criar);
    lerTextos(body, {{"equipamento", &z.equipamento}});
    const bool repetida = std::any_of(cliente.zonas.begin(), cliente.zonas.end(), [&z](const Zona& outra) {
        return outra.id != z.id && outra.numero == z.numero;
    });
    if (body.ok() && repetida)
        return ApiReply::detail(409, QStringLiteral("A zona %1 já está cadastrada.").arg(z.numero));
    return std::nullopt;
}

std::optional<ApiReply> lerSetor(BodyReader& body, const Cliente&, Setor& s, bool criar) {
    lerNome(body, &s.nome, criar);
    if (const auto inicio = body.integerInRange("zona_inicio", 1, 999, criar))
        s.zonaInicio = int(*inicio);
    if (const auto fim = body.integerInRange("zona_fim", 1, 999, criar))
        s.zonaFim = int(*fim);
    // The order check uses the merged values, and only when the fields themselves were valid.
    // Example: a PATCH with only zona_inicio 50 over a stored zona_fim of 20 fails on zona_fim.
    if (body.ok() && s.zonaInicio > s.zonaFim)
        body.fail("zona_fim", QStringLiteral("deve ser maior ou igual à zona inicial"), "value_error");
    return std::nullopt;
}

std::optional<ApiReply> lerCamera(BodyReader& body, const Cliente&, Camera& c, bool criar) {
    if (const auto local = body.nonBlank("local", criar))
        c.local = *local;
    // Equipment is optional even on create. Unlike lerTextos, a null here counts as absent and
    // keeps the stored value; only an empty text clears it.
    if (const auto equipamento = body.text("equipamento", false))
        c.equipamento = equipamento->trimmed();
    lerTextos(body, {{"endereco_ip", &c.enderecoIp}, {"configuracoes", &c.configuracoes}});
    if (!c.configuracoes.isEmpty() &&
        !c.configuracoes.startsWith(QStringLiteral("rtsp://"), Qt::CaseInsensitive) &&
        !c.configuracoes.startsWith(QStringLiteral("rtsps://"), Qt::CaseInsensitive))
        body.fail("configuracoes", QStringLiteral("endereço RTSP deve começar com rtsp://"), "value_error");
    if (const auto ativo = body.boolean("ativo", false))
        c.ativo = *ativo;
    return std::nullopt;
}

} // namespace

ClienteItensApi::ClienteItensApi(DemoContext& ctx)
    : m_ctx(ctx) {}

// The handlers copy tipo into their captures because registerRoutes passes a temporary that is
// gone once this returns. `this` is captured so handlers can reach the store and audit through
// m_ctx.
template <typename Item> void ClienteItensApi::registrar(Router& router, const Tipo<Item>& tipo) {
    const QString base = QStringLiteral("/clientes/{id}/") + tipo.caminho;
    const QString o = tipo.feminino ? QStringLiteral("a") : QStringLiteral("o");
    // Builds the not-found text from the gender flag. Example: "Zona" with feminino true gives
    // "Zona não encontrada."
    const QString naoAchado = tipo.nome + QStringLiteral(" não encontrad") + o + u'.';
    using Access = Router::Access;

    router.add("GET", base, Access::Session, [tipo](ApiRequest& req) {
        // ids.value(0) is the client id from the path and ids.value(1) the item id. The client is
        // looked up only within the request's company.
        const Cliente* c = req.empresa->clientePorId(req.ids.value(0));
        if (!c)
            return naoEncontrado(QStringLiteral("Cliente não encontrado."));
        JsonWriter w;
        w.beginArray();
        // c->*tipo.lista selects this kind's deque through the member pointer, for example
        // Cliente::zonas for zones.
        for (const Item& item : c->*tipo.lista)
            tipo.escrever(w, *c, item);
        w.endArray();
        return ApiReply::jsonText(w.take());
    });

    router.add("POST", base, Access::Session, [this, tipo, o](ApiRequest& req) {
        BodyReader body(req.raw.body);
        Cliente* c = req.empresa->clientePorId(req.ids.value(0));
        if (!c)
            return naoEncontrado(QStringLiteral("Cliente não encontrado."));
        Item novo;
        // A reply returned by ler is sent as it is. Otherwise, any field error collected in the
        // reader becomes a validation reply and nothing is stored.
        if (auto recusa = tipo.ler(body, *c, novo, true))
            return *recusa;
        if (!body.ok())
            return ApiReply::validation(body.errors());
        // The id is taken from the store only after validation passed. The new item is then
        // appended to the client's deque.
        novo.id = m_ctx.store().nextId();
        (c->*tipo.lista).push_back(novo);
        // The audit text uses the kind's label. Example: "Zona 5 — Portão criada no cliente 0049."
        m_ctx.auditar(req, tipo.auditoria + QStringLiteral("_criado"),
                      QStringLiteral("%1 %2 criad%3 no cliente %4.")
                          .arg(tipo.nome, tipo.rotulo(novo), o, c->codigoConta));
        JsonWriter w;
        tipo.escrever(w, *c, novo);
        return ApiReply::jsonText(w.take(), 201);
    });

    router.add("PATCH", base + QStringLiteral("/{id}"), Access::Session,
               [this, tipo, naoAchado, o](ApiRequest& req) {
                   BodyReader body(req.raw.body);
                   Cliente* c = req.empresa->clientePorId(req.ids.value(0));
                   if (!c)
                       return naoEncontrado(QStringLiteral("Cliente não encontrado."));
                   std::deque<Item>& lista = c->*tipo.lista;
                   const auto it = std::find_if(lista.begin(), lista.end(),
                                                [&req](const Item& i) { return i.id == req.ids.value(1); });
                   if (it == lista.end())
                       return naoEncontrado(naoAchado);
                   // The update works on a copy, so the stored item is replaced only when the
                   // whole body is valid; a refused PATCH leaves it untouched.
                   Item novo = *it;
                   if (auto recusa = tipo.ler(body, *c, novo, false))
                       return *recusa;
                   if (!body.ok())
                       return ApiReply::validation(body.errors());
                   *it = novo;
                   m_ctx.auditar(req, tipo.auditoria + QStringLiteral("_atualizado"),
                                 QStringLiteral("%1 %2 atualizad%3 no cliente %4.")
                                     .arg(tipo.nome, tipo.rotulo(novo), o, c->codigoConta));
                   JsonWriter w;
                   tipo.escrever(w, *c, novo);
                   return ApiReply::jsonText(w.take());
               });

    router.add(
        "DELETE", base + QStringLiteral("/{id}"), Access::Session,
        [this, tipo, naoAchado, o](ApiRequest& req) {
            Cliente* c = req.empresa->clientePorId(req.ids.value(0));
            if (!c)
                return naoEncontrado(QStringLiteral("Cliente não encontrado."));
            std::deque<Item>& lista = c->*tipo.lista;
            const auto it = std::find_if(lista.begin(), lista.end(),
                                         [&req](const Item& i) { return i.id == req.ids.value(1); });
            if (it == lista.end())
                return naoEncontrado(naoAchado);
            // The label is taken before erase because the iterator is no longer valid afterwards.
            const QString rotulo = tipo.rotulo(*it);
            lista.erase(it);
            m_ctx.auditar(
                req, tipo.auditoria + QStringLiteral("_excluido"),
                QStringLiteral("%1 %2 excluíd%3 do cliente %4.").arg(tipo.nome, rotulo, o, c->codigoConta));
            return ApiReply::ok();
        });
}

void ClienteItensApi::registerRoutes(Router& router) {
    // Each call passes a braced Tipo that lives only while registrar runs. Example: contacts get
    // /clientes/{id}/contatos-providencia and the audit keys contato_criado, contato_atualizado
    // and contato_excluido.
    registrar<Contato>(router, {&Cliente::contatos, QStringLiteral("contatos-providencia"),
                                QStringLiteral("Contato"), false, QStringLiteral("contato"), lerContato,
                                [](JsonWriter& w, const Cliente&, const Contato& c) { c.write(w); },
                                [](const Contato& c) { return c.nome; }});
    registrar<Usuario>(router,
                       {&Cliente::usuarios, QStringLiteral("usuarios"), QStringLiteral("Usuário"), false,
                        QStringLiteral("usuario"), lerUsuario,
                        [](JsonWriter& w, const Cliente&, const Usuario& u) { u.write(w); },
                        [](const Usuario& u) { return u.codigoUsuario + QStringLiteral(" — ") + u.nome; }});
    registrar<Zona>(router,
                    {&Cliente::zonas, QStringLiteral("setores-zona"), QStringLiteral("Zona"), true,
                     QStringLiteral("zona"), lerZona,
                     [](JsonWriter& w, const Cliente&, const Zona& z) { z.write(w); },
                     [](const Zona& z) { return QStringLiteral("%1 — %2").arg(z.numero).arg(z.nome); }});
    registrar<Setor>(router, {&Cliente::setores, QStringLiteral("setores"), QStringLiteral("Setor"), false,
                              QStringLiteral("setor"), lerSetor,
                              [](JsonWriter& w, const Cliente&, const Setor& s) { s.write(w); },
                              [](const Setor& s) { return s.nome; }});
    // Cameras are the only kind whose writer uses the client, to fill cliente_id.
    registrar<Camera>(router, {&Cliente::cameras, QStringLiteral("cameras"), QStringLiteral("Câmera"), true,
                               QStringLiteral("camera"), lerCamera,
                               [](JsonWriter& w, const Cliente& c, const Camera& cam) { cam.write(w, c.id); },
                               [](const Camera& c) { return c.local; }});
}

} // namespace korva::demo
