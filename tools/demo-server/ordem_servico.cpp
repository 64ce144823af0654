/*
 * Writes a work order, and each of its attachments, into a JsonWriter as flat objects, with stored
 * millisecond times turned into text by clock.iso.
 */
#include "ordem_servico.h"

#include "demo_clock.h"
#include "json_writer.h"

namespace korva::demo {

void OrdemServico::Anexo::write(JsonWriter& w, const DemoClock& clock) const {
    w.beginObject()
        .field("id", id)
        .field("nome_arquivo", nomeArquivo)
        .field("tamanho", qint64(conteudo.size()))
        .textOrNull("enviado_por", enviadoPor)
        .field("criado_em", clock.iso(criadoEm))
        .endObject();
}

void OrdemServico::write(JsonWriter& w, const DemoClock& clock) const {
    w.beginObject()
        .field("id", id)
        .idOrNull("cliente_id", clienteId)
        .textOrNull("cliente_nome", clienteNome)
        .textOrNull("motivo", motivo)
        .textOrNull("problema", problema)
        .field("prioridade", prioridade)
        .textOrNull("tecnico", tecnico)
        .field("status", status)
        .textOrNull("observacoes", observacoes)
        .textOrNull("data_agendada", dataAgendada)
        .field("criado_em", clock.iso(criadoEm))
        .field("atualizado_em", clock.iso(atualizadoEm))
        .field("anexos", qint64(anexos.size()))
        .endObject();
}

} // namespace korva::demo
