/*
 * Serializes one panel report as JSON in two forms: the full event-list object and the shorter
 * object shown inside an occurrence. Both forms go through a JsonWriter chain, with times
 * formatted by the demo clock.
 */
#include "evento.h"

#include "contact_id.h"
#include "demo_clock.h"
#include "json_writer.h"

namespace korva::demo {

bool Evento::disparo() const {
    return ContactId::abreOcorrencia(codigoCid);
}

// The zone is written as three zero-padded digits, so zona 7 becomes "007".
void Evento::write(JsonWriter& w, const DemoClock& clock) const {
    w.beginObject()
        .field("id", id)
        .idOrNull("cliente_id", clienteId)
        .textOrNull("cliente_nome", clienteNome)
        .field("codigo_conta", codigoConta)
        .field("fabricante", fabricante)
        .field("timestamp", clock.iso(timestamp))
        .field("codigo_cid", codigoCid)
        .field("descricao", descricao)
        .field("zona", zonaTexto())
        .field("particao", particao)
        .textOrNull("via", via)
        .idOrNull("ocorrencia_id", ocorrenciaId)
        .endObject();
}

// Unlike write, this form writes via as a plain field and adds the disparo flag computed from
// codigoCid.
void Evento::writeDaOcorrencia(JsonWriter& w, const DemoClock& clock) const {
    w.beginObject()
        .field("id", id)
        .field("disparo", disparo())
        .field("descricao", descricao)
        .field("hora", clock.iso(timestamp))
        .field("cid", codigoCid)
        .field("zona", zonaTexto())
        .field("via", via)
        .endObject();
}

} // namespace korva::demo
