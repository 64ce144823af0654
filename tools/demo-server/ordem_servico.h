#pragma once

#include <QByteArray>
#include <QString>

#include <deque>

namespace korva::demo {

class DemoClock;
class JsonWriter;

// A work order for a technician, with its attached files kept in memory.
struct OrdemServico {
    struct Anexo {
        qint64 id = 0;
        QString nomeArquivo;
        QByteArray conteudo;
        QString enviadoPor;
        qint64 criadoEm = 0;
        void write(JsonWriter& w, const DemoClock& clock) const;
    };

    qint64 id = 0;
    qint64 clienteId = 0;
    QString clienteNome;
    QString motivo, problema, tecnico, observacoes;
    QString prioridade = QStringLiteral("media"); // "baixa", "media", "alta"
    QString status = QStringLiteral("aberta");    // "aberta", "em_andamento", "concluida", "cancelada"
    QString dataAgendada;                         // yyyy-MM-dd, empty when not scheduled
    qint64 criadoEm = 0;
    qint64 atualizadoEm = 0;
    std::deque<Anexo> anexos;

    void write(JsonWriter& w, const DemoClock& clock) const;
};

} // namespace korva::demo
