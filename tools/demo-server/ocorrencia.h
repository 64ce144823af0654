#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace korva::demo {

class DemoClock;
class JsonWriter;

// An alarm occurrence with its lock, hold, conclusion, history and communication records.
struct Ocorrencia {
    struct Log {
        QString acao; // "criada", "travada", "em_espera", "resolvida", ...
        QString detalhe;
        QString operadorNome;
        qint64 criadoEm = 0;
        void write(JsonWriter& w, const DemoClock& clock) const;
    };
    struct Comunicacao {
        QString tipo;   // "sms", "email", "ligacao"
        QString status; // "enviado", "registrada", "falha"
        QString destino, detalhe, contatoNome, operadorNome;
        qint64 criadoEm = 0;
        void write(JsonWriter& w, const DemoClock& clock) const;
    };

    qint64 id = 0;
    qint64 clienteId = 0;
    QString clienteNome, codigoConta, fabricante;
    QString tipo;      // "disparo", "panico", "incendio", "desconexao"
    QString status;    // "aberta", "espera", "resolvida"
    QString nivel;     // "normal" or "atencao"
    QString descricao; // what the panel reported
    QStringList setores;
    QString observacaoOperador;
    int prioridade = 0; // higher is more urgent
    qint64 criadoEm = 0;
    qint64 emEsperaAte = 0;  // 0: not on hold
    qint64 travadoPorId = 0; // 0: free
    QString travadoPorNome;
    qint64 travadoEm = 0;
    qint64 atendidaEm = 0; // first lock: the end of the waiting time
    qint64 resolvidaEm = 0;
    QString motivoConclusao, descricaoConclusao, resolvidaPor;
    std::vector<qint64> eventoIds;
    std::vector<Log> logs;
    std::vector<Comunicacao> comunicacoes;

    bool aberta() const { return status == u"aberta"; }
    bool emEspera() const { return status == u"espera"; }
    bool resolvida() const { return status == u"resolvida"; }
    void log(const QString& acao, const QString& detalhe, const QString& operadorNome, qint64 quando);

    void write(JsonWriter& w, const DemoClock& clock) const;
};

} // namespace korva::demo
