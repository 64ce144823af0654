/*
 * Turns a monitored site and its five sub-lists into JSON through a chained JsonWriter, and
 * derives the texts the console shows from its fields. Optional texts go through textOrNull, while
 * ids, flags and the partition use field. write() needs a DemoClock to turn criadoEm into an ISO
 * time; writeInfo() is a shorter view that needs no clock. No write method here emits the three
 * panel passwords.
 */
#include "cliente.h"

#include "demo_clock.h"
#include "json_writer.h"

#include <QStringList>

namespace korva::demo {

void Cliente::Contato::write(JsonWriter& w) const {
    w.beginObject()
        .field("id", id)
        .field("nome", nome)
        .textOrNull("telefone", telefone)
        .textOrNull("ramal", ramal)
        .textOrNull("celular", celular)
        .textOrNull("local", local)
        .textOrNull("email", email)
        .endObject();
}

void Cliente::Usuario::write(JsonWriter& w) const {
    w.beginObject()
        .field("id", id)
        .field("codigo_usuario", codigoUsuario)
        .field("nome", nome)
        .textOrNull("telefone", telefone)
        .textOrNull("celular", celular)
        .textOrNull("palavra_chave", palavraChave);
    // An unset ativo leaves the key out entirely instead of writing false.
    if (ativo)
        w.field("ativo", *ativo);
    w.endObject();
}

void Cliente::Zona::write(JsonWriter& w) const {
    w.beginObject()
        .field("id", id)
        .field("numero", numero)
        .field("nome", nome)
        .textOrNull("equipamento", equipamento)
        .endObject();
}

void Cliente::Setor::write(JsonWriter& w) const {
    w.beginObject()
        .field("id", id)
        .field("nome", nome)
        .field("zona_inicio", zonaInicio)
        .field("zona_fim", zonaFim)
        .endObject();
}

// The camera does not hold its client's id, so the caller passes it in for cliente_id. Both
// stream_url and configuracoes are written from the same configuracoes field.
void Cliente::Camera::write(JsonWriter& w, qint64 clienteId) const {
    w.beginObject()
        .field("id", id)
        .field("cliente_id", clienteId)
        .field("local", local)
        .field("equipamento", equipamento)
        .textOrNull("endereco_ip", enderecoIp)
        .textOrNull("stream_url", configuracoes)
        .textOrNull("configuracoes", configuracoes)
        .field("ativo", ativo)
        .endObject();
}

// The remote-access password is checked first. With no passwords at all, the operator sees the
// remote-access message; the master/installer message appears only once that password is on
// record.
QString Cliente::pendenciaSenhas() const {
    if (senhaAcessoRemoto.isEmpty())
        return QStringLiteral("Senha de acesso remoto não cadastrada.");
    if (!temSenhaOperacao())
        return QStringLiteral("Cadastre a senha master ou a de instalador.");
    return {};
}

// Labels follow this fixed order no matter which flags are set. Example: maintenance plus ronda
// gives "Manutenção, Ronda".
QString Cliente::flagsLabel() const {
    QStringList flags;
    if (flagManutencao)
        flags << QStringLiteral("Manutenção");
    if (flagViagem)
        flags << QStringLiteral("Viagem");
    if (flagRonda)
        flags << QStringLiteral("Ronda");
    if (suprimirDesconexao)
        flags << QStringLiteral("Suprimir desconexão");
    return flags.join(QStringLiteral(", "));
}

QStringList Cliente::setoresDaZona(int zona) const {
    QStringList nomes;
    // Ranges are inclusive and may overlap, so one zone can yield several sector names. Example:
    // sectors 1–10 "Térreo" and 5–20 "Galpão" both match zone 7.
    for (const Setor& s : setores) {
        if (zona >= s.zonaInicio && zona <= s.zonaFim)
            nomes << s.nome;
    }
    if (nomes.isEmpty())
        nomes << QStringLiteral("Zona %1").arg(zona, 3, 10, QLatin1Char('0'));
    return nomes;
}

QString Cliente::nomeDaZona(int zona) const {
    for (const Zona& z : zonas) {
        if (z.numero == zona)
            return z.nome;
    }
    // An empty text means no zone with that number is registered. With duplicate numbers, the
    // first one in the list wins.
    return {};
}

const Cliente::Contato* Cliente::contatoPorNome(const QString& procurado) const {
    const QString alvo = procurado.trimmed();
    for (const Contato& c : contatos) {
        // An empty target matches the first contact, so the result is null only when the list is
        // empty or no name matches.
        if (alvo.isEmpty() || c.nome.trimmed().compare(alvo, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

// Full record used by the list, detail and create/update replies. flags_label is derived on each
// write rather than stored.
void Cliente::write(JsonWriter& w, const DemoClock& clock) const {
    w.beginObject()
        .field("id", id)
        .field("codigo_conta", codigoConta)
        .field("nome", nome)
        .field("fabricante", fabricante)
        .textOrNull("status_alarme", statusAlarme)
        .textOrNull("telefones", telefones)
        .textOrNull("cidade", cidade)
        .textOrNull("uf", uf)
        .textOrNull("observacoes", observacoes)
        .textOrNull("endereco", endereco)
        .textOrNull("numero", numero)
        .textOrNull("bairro", bairro)
        .textOrNull("cep", cep)
        .textOrNull("empresa", empresa)
        .field("particao", particao)
        .textOrNull("latitude", latitude)
        .textOrNull("longitude", longitude)
        .textOrNull("palavra_chave", palavraChave)
        .textOrNull("mac", mac)
        .textOrNull("ip_referencia", ipReferencia)
        .field("flag_manutencao", flagManutencao)
        .field("flag_viagem", flagViagem)
        .field("flag_ronda", flagRonda)
        .field("suprimir_desconexao", suprimirDesconexao)
        .field("flags_label", flagsLabel())
        .field("ativo", ativo)
        .field("criado_em", clock.iso(criadoEm))
        .endObject();
}

// Reduced view for the info endpoint. It has the address, phones, notes and flags label, but no
// manufacturer, coordinates, flag booleans, network fields or time.
void Cliente::writeInfo(JsonWriter& w) const {
    w.beginObject()
        .field("id", id)
        .field("codigo_conta", codigoConta)
        .field("nome", nome)
        .field("flags_label", flagsLabel())
        .textOrNull("endereco", endereco)
        .textOrNull("numero", numero)
        .textOrNull("bairro", bairro)
        .textOrNull("cidade", cidade)
        .textOrNull("uf", uf)
        .textOrNull("cep", cep)
        .textOrNull("telefones", telefones)
        .textOrNull("palavra_chave", palavraChave)
        .textOrNull("empresa", empresa)
        .textOrNull("observacoes", observacoes)
        .endObject();
}

} // namespace korva::demo
