/*
 * Serializes one audit-trail entry as a JSON object through the writer, rendering its creation
 * instant as ISO text through the demo clock.
 */
#include "registro_auditoria.h"

#include "demo_clock.h"
#include "json_writer.h"

namespace korva::demo {

void RegistroAuditoria::write(JsonWriter& w, const DemoClock& clock) const {
    w.beginObject()
        .field("id", id)
        .field("acao", acao)
        .field("detalhe", detalhe)
        .idOrNull("operador_id", operadorId)
        .textOrNull("operador_nome", operadorNome)
        .field("criado_em", clock.iso(criadoEm))
        .endObject();
}

} // namespace korva::demo
