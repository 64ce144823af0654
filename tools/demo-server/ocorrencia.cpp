/*
 * Serializes an occurrence, its history entries and its communication records as JSON objects
 * through a JsonWriter, turning stored instants into ISO text with the DemoClock. It also appends
 * history entries to the occurrence.
 */
#include "ocorrencia.h"

#include "demo_clock.h"
#include "json_writer.h"

namespace korva::demo {

// One history entry becomes an object with its action, detail, operator name and ISO creation
// time.
void Ocorrencia::Log::write(JsonWriter& w, const DemoClock& clock) const {
    w.beginObject()
        .field("acao", acao)
        .field("detalhe", detalhe)
        .textOrNull("operador_nome", operadorNome)
        .field("criado_em", clock.iso(criadoEm))
        .endObject();
}

void Ocorrencia::Comunicacao::write(JsonWriter& w, const DemoClock& clock) const {
    w.beginObject()
        .field("tipo", tipo)
        .field("status", status)
        .field("destino", destino)
        .field("detalhe", detalhe)
        .textOrNull("contato_nome", contatoNome)
        .textOrNull("operador_nome", operadorNome)
        .field("criado_em", clock.iso(criadoEm))
        .endObject();
}

// Appends and never replaces, so entries keep the order in which the handlers call log.
void Ocorrencia::log(const QString& acao, const QString& detalhe, const QString& operadorNome,
                     qint64 quando) {
    logs.push_back(Log{acao, detalhe, operadorNome, quando});
}

void Ocorrencia::write(JsonWriter& w, const DemoClock& clock) const {
    w.beginObject()
        .field("id", id)
        .idOrNull("cliente_id", clienteId)
        .textOrNull("cliente_nome", clienteNome)
        .field("codigo_conta", codigoConta)
        .field("fabricante", fabricante)
        .field("tipo", tipo)
        .field("status", status)
        .field("nivel", nivel)
        .field("descricao", descricao);
    // Sectors are written as an array of strings in stored order, in the middle of the scalar
    // fields.
    w.key("setores").beginArray();
    for (const QString& s : setores)
        w.text(s);
    w.endArray()
        .textOrNull("observacao_operador", observacaoOperador)
        .field("criado_em", clock.iso(criadoEm))
        .textOrNull("em_espera_ate", clock.isoOuVazio(emEsperaAte))
        .field("prioridade", prioridade)
        .idOrNull("operador_travado_id", travadoPorId)
        .textOrNull("operador_travado_nome", travadoPorId > 0 ? travadoPorNome : QString())
        .textOrNull("travado_em", travadoPorId > 0 ? clock.iso(travadoEm) : QString())
        .textOrNull("atendida_em", clock.isoOuVazio(atendidaEm))
        .textOrNull("resolvida_em", clock.isoOuVazio(resolvidaEm))
        .textOrNull("conclusao_motivo", motivoConclusao)
        .textOrNull("conclusao_descricao", descricaoConclusao)
        .endObject();
}

} // namespace korva::demo
