#pragma once

#include <QString>

namespace korva::demo {

class DemoClock;
class JsonWriter;

// One panel report in Contact ID form: qualifier + event code ("1130" burglary, "3401" armed by a user).
struct Evento {
    qint64 id = 0;
    qint64 clienteId = 0;
    QString clienteNome, codigoConta, fabricante;
    QString codigoCid;
    QString descricao;
    int zona = 0; // zone, or the user number of arm/disarm reports
    QString particao = QStringLiteral("1");
    QString via; // transmission path ("Ethernet", "GPRS", ...)
    qint64 timestamp = 0;
    qint64 ocorrenciaId = 0; // the occurrence it opened or joined

    QString zonaTexto() const { return QStringLiteral("%1").arg(zona, 3, 10, QLatin1Char('0')); }
    // Reports that open an occurrence: intrusion, panic, fire, duress, lost communication.
    bool disparo() const;

    void write(JsonWriter& w, const DemoClock& clock) const;
    // The occurrence's "Eventos" tab form.
    void writeDaOcorrencia(JsonWriter& w, const DemoClock& clock) const;
};

} // namespace korva::demo
