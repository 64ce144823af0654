#pragma once

#include <QString>

namespace korva::demo {

class JsonWriter;

// The receiver and communication settings of a company. The SMTP password and the SMS key are kept
// (the demo would need them to send) but never written out: only whether one is on record.
struct Configuracao {
    int intelbrasPort = 9884;
    int jflPort = 9876;
    int apiPort = 8080;
    int offlineSeconds = 300;
    int ocorrenciaDesconexaoSeconds = 300;
    int ocorrenciaEsperaMinutes = 5;
    QString bindHost = QStringLiteral("0.0.0.0");
    QString apiBindHost = QStringLiteral("127.0.0.1");

    bool smtpEnabled = false; // a new company has nothing configured yet
    QString smtpHost, smtpUser, smtpFrom;
    int smtpPort = 587;
    bool smtpTls = true;
    QString smtpPassword;
    bool smsEnabled = false;
    QString smsApiUrl, smsSender;
    QString smsApiKey;

    void writeServidor(JsonWriter& w) const;
    void writeComunicacao(JsonWriter& w) const;
};

} // namespace korva::demo
