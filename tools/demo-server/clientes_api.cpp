/*
 * Handles the client routes of the demo server: search listing, create, detail, partial update and
 * delete. It also serves read-only views of info, connection, contacts and password status, plus
 * the remote arm/disarm command. Every handler works within the request's company (req.empresa)
 * and finds the client by the path id. Bodies are read through BodyReader, so all field errors
 * come back together before anything changes. Updates are built on a copy and written back only
 * when valid, each change is audited through the DemoContext, and the remote command hands an arm
 * or disarm Contact ID event to Monitoramento.
 */
#include "clientes_api.h"

#include "api_guards.h"
#include "body_reader.h"
#include "contact_id.h"
#include "demo_clock.h"
#include "demo_context.h"
#include "demo_store.h"
#include "json_writer.h"
#include "monitoramento.h"
#include "query_reader.h"
#include "tenant.h"

#include <QRegularExpression>

#include <algorithm>

namespace korva::demo {

namespace {

// Only these two values are accepted when creating a client or changing its manufacturer. Matching
// is exact, so "Intelbras" is refused.
const QStringList kFabricantes = {QStringLiteral("intelbras"), QStringLiteral("jfl")};

// Plain text fields a PATCH may set; an empty text or null clears them.
struct CampoTexto {
    const char* chave;
    QString Cliente::*membro;
};
// atualizar loops over this table through member pointers. codigo_conta is not listed, so a PATCH
// cannot change the account code.
constexpr CampoTexto kCamposTexto[] = {
    {"telefones", &Cliente::telefones},
    {"endereco", &Cliente::endereco},
    {"numero", &Cliente::numero},
    {"bairro", &Cliente::bairro},
    {"cep", &Cliente::cep},
    {"cidade", &Cliente::cidade},
    {"uf", &Cliente::uf},
    {"palavra_chave", &Cliente::palavraChave},
    {"observacoes", &Cliente::observacoes},
    {"empresa", &Cliente::empresa},
    {"ip_referencia", &Cliente::ipReferencia},
};

struct CampoFlag {
    const char* chave;
    bool Cliente::*membro;
};
// These fields accept only JSON booleans; an absent or null key keeps the stored flag.
constexpr CampoFlag kCamposFlag[] = {
    {"flag_manutencao", &Cliente::flagManutencao},
    {"flag_viagem", &Cliente::flagViagem},
    {"flag_ronda", &Cliente::flagRonda},
    {"suprimir_desconexao", &Cliente::suprimirDesconexao},
    {"ativo", &Cliente::ativo},
};

struct CampoSenha {
    const char* chave;
    QString Cliente::*membro;
    int minimo;
    int maximo;
    const char* rotulo;
};
// minimo and maximo are lengths in digits. The remote-access password must have exactly 6 digits,
// and master or installer from 4 to 8.
constexpr CampoSenha kCamposSenha[] = {
    {"senha_acesso_remoto", &Cliente::senhaAcessoRemoto, 6, 6, "acesso remoto"},
    {"senha_master", &Cliente::senhaMaster, 4, 8, "master"},
    {"senha_instalador", &Cliente::senhaInstalador, 4, 8, "instalador"},
};

bool soDigitos(const QString& s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.isDigit(); });
}

// Panel passwords: digits only, within the length the panels accept. Empty texts are left alone.
void lerSenhas(BodyReader& body, Cliente& c, QStringList* alteradas) {
    for (const CampoSenha& campo : kCamposSenha) {
        // Each field is optional: an absent, null or blank value skips it, so a password cannot be
        // cleared through this path.
        const auto valor = body.text(campo.chave, false);
        if (!valor || valor->trimmed().isEmpty())
            continue;
        const QString senha = valor->trimmed();
        if (!soDigitos(senha) || senha.size() < campo.minimo || senha.size() > campo.maximo) {
            // The message follows the bounds: equal bounds give "deve ter 6 dígitos", otherwise
            // "deve ter de 4 a 8 dígitos".
            body.fail(campo.chave,
                      campo.minimo == campo.maximo
                          ? QStringLiteral("deve ter %1 dígitos").arg(campo.minimo)
                          : QStringLiteral("deve ter de %1 a %2 dígitos").arg(campo.minimo).arg(campo.maximo),
                      "string_pattern_mismatch");
            continue;
        }
        c.*campo.membro = senha;
        // Only the label is collected, so the audit messages built from this list carry no
        // password.
        alteradas->append(QString::fromLatin1(campo.rotulo));
    }
}

void lerCoordenada(BodyReader& body, const char* chave, double limite, QString* destino) {
    const auto valor = body.textOrNull(chave);
    if (!valor)
        return;
    // A decimal comma is accepted and normalized. Example: "-23,55" is stored as "-23.55".
    const QString texto = valor->trimmed().replace(u',', u'.');
    // An empty text is valid and clears the coordinate. Otherwise the value must parse and lie
    // within ±limite, so 95 fails as a latitude but passes as a longitude.
    bool ok = texto.isEmpty();
    if (!ok) {
        const double v = texto.toDouble(&ok);
        ok = ok && v >= -limite && v <= limite;
    }
    if (!ok) {
        body.fail(chave, QStringLiteral("deve ser um número entre -%1 e %1").arg(limite), "value_error");
        return;
    }
    *destino = texto;
}

std::optional<QString> lerMac(BodyReader& body) {
    const auto mac = body.textOrNull("mac");
    if (!mac)
        return std::nullopt;
    // The pattern is static, so it is built once and shared across calls.
    static const QRegularExpression re(QStringLiteral("^([0-9A-F]{2}:){5}[0-9A-F]{2}$"));
    // Case and separator are normalized before matching. Example: "aa-bb-cc-dd-ee-ff" becomes
    // "AA:BB:CC:DD:EE:FF". An empty text passes and clears the stored address.
    const QString normal = mac->trimmed().toUpper().replace(u'-', u':');
    if (!normal.isEmpty() && !re.match(normal).hasMatch()) {
        body.fail("mac", QStringLiteral("use o formato AA:BB:CC:DD:EE:FF"), "value_error");
        return std::nullopt;
    }
    return normal;
}

} // namespace

ClientesApi::ClientesApi(DemoContext& ctx, Monitoramento& monitoramento)
    : m_ctx(ctx)
    , m_monitoramento(monitoramento) {}

void ClientesApi::registerRoutes(Router& router) {
    router.add("GET", QStringLiteral("/clientes"), this, &ClientesApi::listar);
    router.add("POST", QStringLiteral("/clientes"), this, &ClientesApi::criar);
    router.add("GET", QStringLiteral("/clientes/{id}"), this, &ClientesApi::detalhe);
    router.add("PATCH", QStringLiteral("/clientes/{id}"), this, &ClientesApi::atualizar);
    router.add("DELETE", QStringLiteral("/clientes/{id}"), this, &ClientesApi::excluir);
    router.add("GET", QStringLiteral("/clientes/{id}/info"), this, &ClientesApi::info);
    router.add("GET", QStringLiteral("/clientes/{id}/conexao"), this, &ClientesApi::conexao);
    router.add("GET", QStringLiteral("/clientes/{id}/contatos"), this, &ClientesApi::contatos);
    router.add("GET", QStringLiteral("/clientes/{id}/senhas-remoto"), this, &ClientesApi::senhasStatus);
    router.add("POST", QStringLiteral("/clientes/{id}/comando-remoto"), this, &ClientesApi::comandoRemoto);
}

ApiReply ClientesApi::objeto(const Cliente& c, int status) const {
    JsonWriter w(1024);
    c.write(w, m_ctx.clock());
    return ApiReply::jsonText(w.take(), status);
}

ApiReply ClientesApi::listar(ApiRequest& req) {
    // The search is trimmed and matched ignoring case against name, account code, city, district
    // and address. An empty search lists every client.
    const QString busca = QueryReader(req.query).text("query").value_or(QString()).trimmed();
    std::vector<const Cliente*> lista;
    for (const Cliente& c : req.empresa->clientes) {
        if (busca.isEmpty() || c.nome.contains(busca, Qt::CaseInsensitive) ||
            c.codigoConta.contains(busca, Qt::CaseInsensitive) ||
            c.cidade.contains(busca, Qt::CaseInsensitive) || c.bairro.contains(busca, Qt::CaseInsensitive) ||
            c.endereco.contains(busca, Qt::CaseInsensitive))
            lista.push_back(&c);
    }
    // The stable sort keeps store order among clients whose names compare equal when case is
    // ignored.
    std::stable_sort(lista.begin(), lista.end(), [](const Cliente* a, const Cliente* b) {
        return a->nome.compare(b->nome, Qt::CaseInsensitive) < 0;
    });
    JsonWriter w(lista.size() * 700 + 2);
    w.beginArray();
    for (const Cliente* c : lista)
        c->write(w, m_ctx.clock());
    w.endArray();
    return ApiReply::jsonText(w.take());
}

ApiReply ClientesApi::detalhe(ApiRequest& req) {
    const Cliente* c = req.empresa->clientePorId(req.ids.value(0));
    return c ? objeto(*c) : naoEncontrado(QStringLiteral("Cliente não encontrado."));
}

ApiReply ClientesApi::criar(ApiRequest& req) {
    BodyReader body(req.raw.body);
    Cliente novo;
    // All three fields are required, so once ok() holds below, every one of these optionals has a
    // value and can be dereferenced.
    const auto conta = body.nonBlank("codigo_conta");
    const auto nome = body.nonBlank("nome");
    const auto fabricante = body.choice("fabricante", kFabricantes);
    static const QRegularExpression contaRe(QStringLiteral("^[0-9A-F]{4}$"));
    // The pattern is tested on the upper-cased code, so "00af" passes and is stored as "00AF".
    if (conta && !contaRe.match(conta->toUpper()).hasMatch())
        body.fail("codigo_conta", QStringLiteral("use 4 dígitos (0–9, A–F), como 0049"),
                  "string_pattern_mismatch");
    const auto mac = lerMac(body);
    QStringList senhas;
    // Passwords are validated straight into the new client before the ok() check, so one bad
    // password refuses the whole create.
    lerSenhas(body, novo, &senhas);
    if (!body.ok())
        return ApiReply::validation(body.errors());

    Tenant& t = *req.empresa;
    // Account codes are unique per manufacturer within a company. The same code may exist once for
    // Intelbras and once for JFL.
    if (t.clientePorConta(conta->toUpper(), *fabricante)) {
        return ApiReply::detail(
            409, QStringLiteral("Já existe um cliente %1 com a conta %2.")
                     .arg(*fabricante == u"jfl" ? QStringLiteral("JFL") : QStringLiteral("Intelbras"),
                          conta->toUpper()));
    }
    novo.id = m_ctx.store().nextId();
    novo.codigoConta = conta->toUpper();
    novo.nome = *nome;
    novo.fabricante = *fabricante;
    novo.mac = mac.value_or(QString());
    novo.criadoEm = m_ctx.agora();
    t.clientes.push_back(novo);
    m_ctx.auditar(req, QStringLiteral("cliente_criado"),
                  QStringLiteral("Cliente %1 — %2 criado%3.")
                      .arg(novo.codigoConta, novo.nome,
                           senhas.isEmpty()
                               ? QString()
                               : QStringLiteral(" com senhas (%1)").arg(senhas.join(QStringLiteral(", ")))));
    // Replies with the copy held in the list, which push_back just placed at the back.
    return objeto(t.clientes.back(), 201);
}

ApiReply ClientesApi::atualizar(ApiRequest& req) {
    Cliente* atual = req.empresa->clientePorId(req.ids.value(0));
    BodyReader body(req.raw.body);
    // A body that is not a JSON object is refused before the client check. A bad body sent to an
    // unknown id therefore gets the validation reply, not not-found.
    if (!body.ok())
        return ApiReply::validation(body.errors());
    if (!atual)
        return naoEncontrado(QStringLiteral("Cliente não encontrado."));

    // All edits go to a copy. *atual is replaced only after every field and the conflict check
    // pass.
    Cliente novo = *atual;
    if (const auto nome = body.nonBlank("nome", false))
        novo.nome = *nome;
    // A manufacturer outside the known ones (an older record's "Paradox") may be sent back unchanged.
    const auto enviado = body.value().find("fabricante");
    // The sent JSON value is compared to the stored text. When they match, the choice check is
    // skipped, so a manufacturer outside kFabricantes can be kept.
    const bool mesmoFabricante = enviado != body.value().end() && *enviado == atual->fabricante.toStdString();
    if (!mesmoFabricante) {
        if (const auto fabricante = body.choice("fabricante", kFabricantes, false))
            novo.fabricante = *fabricante;
    }
    for (const CampoTexto& campo : kCamposTexto) {
        if (const auto valor = body.textOrNull(campo.chave))
            novo.*campo.membro = valor->trimmed();
    }
    for (const CampoFlag& campo : kCamposFlag) {
        if (const auto valor = body.boolean(campo.chave, false))
            novo.*campo.membro = *valor;
    }
    lerCoordenada(body, "latitude", 90, &novo.latitude);
    lerCoordenada(body, "longitude", 180, &novo.longitude);
    if (const auto mac = lerMac(body))
        novo.mac = *mac;
    QStringList senhas;
    lerSenhas(body, novo, &senhas);
    if (!body.ok())
        return ApiReply::validation(body.errors());
    // The account code cannot change here, so a conflict can arise only when the manufacturer
    // changes. The client itself is excluded by id.
    if (novo.fabricante != atual->fabricante) {
        const Cliente* outro = req.empresa->clientePorConta(novo.codigoConta, novo.fabricante);
        if (outro && outro->id != novo.id)
            return ApiReply::detail(409,
                                    QStringLiteral("Já existe um cliente com a conta %1 deste fabricante.")
                                        .arg(novo.codigoConta));
    }

    *atual = novo;
    // The audit names the passwords that changed, never their values.
    if (!senhas.isEmpty()) {
        m_ctx.auditar(req, QStringLiteral("cliente_senhas_atualizadas"),
                      QStringLiteral("Senhas da central %1 atualizadas: %2.")
                          .arg(atual->codigoConta, senhas.join(QStringLiteral(", "))));
    }
    // Any key not starting with "senha_" counts, even if its value is unchanged. Example: a body
    // with only senha_master produces just the password audit, and an empty object produces no
    // audit at all.
    bool outrosCampos = false;
    for (const auto& item : body.value().items())
        outrosCampos = outrosCampos || item.key().rfind("senha_", 0) != 0;
    if (outrosCampos) {
        m_ctx.auditar(req, QStringLiteral("cliente_atualizado"),
                      QStringLiteral("Cliente %1 — %2 atualizado.").arg(atual->codigoConta, atual->nome));
    }
    return objeto(*atual);
}

ApiReply ClientesApi::excluir(ApiRequest& req) {
    Tenant& t = *req.empresa;
    const qint64 id = req.ids.value(0);
    const auto it =
        std::find_if(t.clientes.begin(), t.clientes.end(), [id](const Cliente& c) { return c.id == id; });
    if (it == t.clientes.end())
        return naoEncontrado(QStringLiteral("Cliente não encontrado."));
    // The description is built before erase, which invalidates the iterator.
    const QString descricao = QStringLiteral("%1 — %2").arg(it->codigoConta, it->nome);
    t.clientes.erase(it);
    // The panel's TCP registration stays, now without a client (it shows as "Sem cadastro").
    for (Conexao& c : t.conexoes) {
        if (c.clienteId == id)
            c.clienteId = 0;
    }
    m_ctx.auditar(req, QStringLiteral("cliente_excluido"),
                  QStringLiteral("Cliente %1 excluído.").arg(descricao));
    return ApiReply::ok();
}

ApiReply ClientesApi::info(ApiRequest& req) {
    const Cliente* c = req.empresa->clientePorId(req.ids.value(0));
    if (!c)
        return naoEncontrado(QStringLiteral("Cliente não encontrado."));
    JsonWriter w;
    c->writeInfo(w);
    return ApiReply::jsonText(w.take());
}

ApiReply ClientesApi::conexao(ApiRequest& req) {
    const Tenant& t = *req.empresa;
    const Cliente* c = req.empresa->clientePorId(req.ids.value(0));
    if (!c)
        return naoEncontrado(QStringLiteral("Cliente não encontrado."));
    const Conexao* conexao = t.conexaoDoCliente(c->id);
    JsonWriter w;
    // With no registered connection, status is "offline", the texts are empty and porta_local is
    // 0. registrada tells that case apart from a registered panel that is offline.
    w.beginObject()
        .field("status", conexao ? conexao->status : QStringLiteral("offline"))
        .textOrNull("ip", conexao ? conexao->ip : QString())
        .textOrNull("ultimo", conexao ? m_ctx.clock().isoOuVazio(conexao->ultimoKeepalive) : QString())
        .textOrNull("meio", conexao ? conexao->meio : QString())
        .textOrNull("mac", conexao ? conexao->macDetectado : QString())
        .field("porta_local", conexao ? conexao->portaLocal : 0)
        .field("registrada", conexao != nullptr)
        .endObject();
    return ApiReply::jsonText(w.take());
}

ApiReply ClientesApi::contatos(ApiRequest& req) {
    const Cliente* c = req.empresa->clientePorId(req.ids.value(0));
    if (!c)
        return naoEncontrado(QStringLiteral("Cliente não encontrado."));
    JsonWriter w;
    w.beginArray();
    for (const Cliente::Contato& contato : c->contatos)
        contato.write(w);
    w.endArray();
    return ApiReply::jsonText(w.take());
}

// Reports readiness for the remote command. comando_remoto_disponivel repeats the manufacturer and
// connection checks of comandoRemoto, while the password check is reported separately in erro.
ApiReply ClientesApi::senhasStatus(ApiRequest& req) {
    const Cliente* c = req.empresa->clientePorId(req.ids.value(0));
    if (!c)
        return naoEncontrado(QStringLiteral("Cliente não encontrado."));
    const Conexao* conexao = req.empresa->conexaoDoCliente(c->id);
    // Online means a registered connection whose status is exactly "online".
    const bool online = conexao && conexao->status == u"online";
    // Only whether each password is on record; the passwords never leave the server.
    return ApiReply::json({{"ok", true},
                           {"erro", c->pendenciaSenhas().toStdString()},
                           {"fabricante", c->fabricante.toStdString()},
                           {"tem_acesso_remoto", !c->senhaAcessoRemoto.isEmpty()},
                           {"tem_senha_operacao", c->temSenhaOperacao()},
                           {"tem_master", !c->senhaMaster.isEmpty()},
                           {"tem_instalador", !c->senhaInstalador.isEmpty()},
                           {"online", online},
                           {"comando_remoto_disponivel", c->fabricante == u"intelbras" && online}});
}

ApiReply ClientesApi::comandoRemoto(ApiRequest& req) {
    BodyReader body(req.raw.body);
    // arm is required, so after the ok() check the optional always holds a value.
    const auto armar = body.boolean("arm");
    if (!body.ok())
        return ApiReply::validation(body.errors());
    Tenant& t = *req.empresa;
    Cliente* c = t.clientePorId(req.ids.value(0));
    if (!c)
        return naoEncontrado(QStringLiteral("Cliente não encontrado."));
    // A refusal keeps its error status; the console reads `detail`, other callers `ok` and `message`.
    const auto recusa = [](int status, const QString& motivo) {
        return ApiReply::json(
            {{"ok", false}, {"message", motivo.toStdString()}, {"detail", motivo.toStdString()}}, status);
    };
    // The checks run in this order: manufacturer, connection, passwords. Example: an offline JFL
    // panel gets 400 for the manufacturer, not 409 for being offline.
    if (c->fabricante != u"intelbras")
        return recusa(400, QStringLiteral("Comando remoto disponível apenas para Intelbras."));
    const Conexao* conexao = t.conexaoDoCliente(c->id);
    if (!conexao || conexao->status != u"online")
        return recusa(409, QStringLiteral("Central offline."));
    if (const QString pendencia = c->pendenciaSenhas(); !pendencia.isEmpty())
        return recusa(409, QStringLiteral("Senhas da central incompletas. ") + pendencia);

    // The Contact ID code is picked by the requested action and passed on as the event, together
    // with a description that names the operator.
    const QString cid = QLatin1String(*armar ? ContactId::kArme : ContactId::kDesarme);
    const QString acao = *armar ? QStringLiteral("armada") : QStringLiteral("desarmada");
    // The panel answers with its arm report, which also sets status_alarme.
    m_monitoramento.receberEvento(
        t, *c, cid, 0,
        (*armar ? QStringLiteral("Arme remoto por ") : QStringLiteral("Desarme remoto por ")) +
            req.operador->nome);
    m_ctx.auditar(req, QStringLiteral("comando_remoto"),
                  QStringLiteral("Central %1 — %2 %3 remotamente.").arg(c->codigoConta, c->nome, acao));
    // status_alarme is read after receberEvento has run, so the reply shows the value that step
    // left on the client.
    return ApiReply::json({{"ok", true},
                           {"message", QStringLiteral("Central %1.").arg(acao).toStdString()},
                           {"status_alarme", c->statusAlarme.toStdString()}});
}

} // namespace korva::demo
