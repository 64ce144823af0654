/*
 * Turns connection records and IP/MAC blocks into JSON objects through JsonWriter, with times
 * formatted by DemoClock. IpBloqueado::cobre decides whether a block applies to a given
 * connection.
 */
#include "conexao.h"

#include "demo_clock.h"
#include "json_writer.h"

namespace korva::demo {

void Conexao::write(JsonWriter& w, const DemoClock& clock, const QString& clienteNome) const {
    w.beginObject()
        .field("id", id)
        .idOrNull("cliente_id", clienteId)
        .textOrNull("cliente_nome", clienteNome)
        .field("ip", ip)
        .field("fabricante", fabricante)
        .field("status", status)
        .textOrNull("codigo_conta_detectada", codigoContaDetectada)
        .textOrNull("mac_detectado", macDetectado)
        .field("porta_local", portaLocal)
        .textOrNull("conectado_em", clock.isoOuVazio(conectadoEm))
        .textOrNull("ultimo_keepalive", clock.isoOuVazio(ultimoKeepalive))
        .textOrNull("meio", meio)
        .endObject();
}

// Writes only some of the keys that write() does: id 0, an empty ip, status "offline" and
// porta_local 0. "mac_detectado", both times and "meio" are left out rather than written as null.
void Conexao::writeSemRegistro(JsonWriter& w, qint64 clienteId, const QString& clienteNome,
                               const QString& fabricante) {
    w.beginObject()
        .field("id", qint64(0))
        .field("cliente_id", clienteId)
        .field("cliente_nome", clienteNome)
        .field("ip", "")
        .field("fabricante", fabricante)
        .field("status", "offline")
        .textOrNull("codigo_conta_detectada", QString())
        .field("porta_local", 0)
        .endObject();
}

// A MAC match covers the connection on any IP, and case does not matter. Without one, the IP and
// the manufacturer must both be equal, so a block on one address does not cover another
// manufacturer's panel there. An empty mac or ip never matches.
bool IpBloqueado::cobre(const Conexao& c) const {
    if (!mac.isEmpty() && c.macDetectado.compare(mac, Qt::CaseInsensitive) == 0)
        return true;
    return !ip.isEmpty() && c.ip == ip && c.fabricante == fabricante;
}

void IpBloqueado::write(JsonWriter& w, const DemoClock& clock) const {
    w.beginObject()
        .field("id", id)
        .field("ip", ip)
        .textOrNull("mac", mac)
        .field("fabricante", fabricante)
        .textOrNull("codigo_conta", codigoConta)
        .textOrNull("motivo", motivo)
        .textOrNull("operador_nome", operadorNome)
        .field("criado_em", clock.iso(criadoEm))
        .endObject();
}

} // namespace korva::demo
