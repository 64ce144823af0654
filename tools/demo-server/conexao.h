#pragma once

#include <QString>

namespace korva::demo {

class DemoClock;
class JsonWriter;

// A panel's TCP registration as the receiver sees it. Clients that never connected have none; the
// connection list shows them with id 0.
struct Conexao {
    qint64 id = 0;
    qint64 clienteId = 0;
    QString ip, fabricante;
    QString status; // "online", "sem_sinal", "offline", "bloqueado"
    QString codigoContaDetectada, macDetectado, meio;
    int portaLocal = 0;
    qint64 conectadoEm = 0;
    qint64 ultimoKeepalive = 0;

    void write(JsonWriter& w, const DemoClock& clock, const QString& clienteNome) const;
    // A registered client without a TCP record.
    static void writeSemRegistro(JsonWriter& w, qint64 clienteId, const QString& clienteNome,
                                 const QString& fabricante);
};

// A blocked IP/MAC: the receiver refuses its connections.
struct IpBloqueado {
    qint64 id = 0;
    QString ip, mac, fabricante, codigoConta, motivo, operadorNome;
    qint64 criadoEm = 0;

    bool cobre(const Conexao& c) const;
    void write(JsonWriter& w, const DemoClock& clock) const;
};

} // namespace korva::demo
