#pragma once

#include <QString>

namespace korva::demo {

class DemoClock;
class JsonWriter;

// One line of the audit trail: who changed what, and when.
struct RegistroAuditoria {
    qint64 id = 0;
    QString acao; // "cliente_criado", "ocorrencia_resolvida", ...
    QString detalhe;
    qint64 operadorId = 0;
    QString operadorNome;
    qint64 criadoEm = 0;

    void write(JsonWriter& w, const DemoClock& clock) const;
};

} // namespace korva::demo
