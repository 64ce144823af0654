/*
 * Writes a company's settings as two JSON objects: one for the receiver's ports, bind hosts and
 * timeouts, and one for e-mail and SMS, where the stored secrets appear only as booleans.
 */
#include "configuracao.h"

#include "json_writer.h"

namespace korva::demo {

void Configuracao::writeServidor(JsonWriter& w) const {
    // listen_ports_label is built from the two ports; the defaults 9884 and 9876 give "Intelbras
    // 9884 · JFL 9876".
    w.beginObject()
        .field("intelbras_port", intelbrasPort)
        .field("jfl_port", jflPort)
        .field("api_port", apiPort)
        .field("offline_seconds", offlineSeconds)
        .field("ocorrencia_desconexao_seconds", ocorrenciaDesconexaoSeconds)
        .field("ocorrencia_espera_minutes", ocorrenciaEsperaMinutes)
        .field("bind_host", bindHost)
        .field("api_bind_host", apiBindHost)
        .field("listen_ports_label", QStringLiteral("Intelbras %1 · JFL %2").arg(intelbrasPort).arg(jflPort))
        .endObject();
}

void Configuracao::writeComunicacao(JsonWriter& w) const {
    // smtp_senha_cadastrada and sms_chave_cadastrada are true for any non-empty password or key.
    w.beginObject()
        .field("smtp_enabled", smtpEnabled)
        .field("smtp_host", smtpHost)
        .field("smtp_port", smtpPort)
        .field("smtp_user", smtpUser)
        .field("smtp_from", smtpFrom)
        .field("smtp_tls", smtpTls)
        .field("smtp_senha_cadastrada", !smtpPassword.isEmpty())
        .field("sms_enabled", smsEnabled)
        .field("sms_api_url", smsApiUrl)
        .field("sms_sender", smsSender)
        .field("sms_chave_cadastrada", !smsApiKey.isEmpty())
        .endObject();
}

} // namespace korva::demo
