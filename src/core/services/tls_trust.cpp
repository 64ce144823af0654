#include "services/tls_trust.h"

#include "errors.h"

#include <QCoreApplication>
#include <QFile>

namespace korva {

namespace {
QString tr(const char* text) {
    return QCoreApplication::translate("korva::tls", text);
}
} // namespace

QString tlsFailureText(const QList<QSslError>& errors) {
    const QString prefix = tr("Conexão segura recusada: ");
    for (const QSslError& error : errors) {
        switch (error.error()) {
        case QSslError::HostNameMismatch:
            return prefix +
                   tr("o certificado do servidor é de outro endereço. Confira o endereço do servidor.");
        case QSslError::CertificateExpired:
        case QSslError::CertificateNotYetValid:
            return prefix + tr("o certificado do servidor está fora da validade.");
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::CertificateUntrusted:
            return prefix + tr("o certificado do servidor não é de uma autoridade confiável.");
        case QSslError::CertificateRevoked:
            return prefix + tr("o certificado do servidor foi revogado.");
        default:
            break;
        }
    }
    return prefix + tr("não foi possível verificar a identidade do servidor.");
}

QList<QSslCertificate> loadCaBundle(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw KorvaError(tr("Não foi possível ler o arquivo de autoridades certificadoras %1: %2")
                             .arg(path, file.errorString()));
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certificates.isEmpty())
        throw KorvaError(tr("O arquivo %1 não contém certificados PEM.").arg(path));
    return certificates;
}

} // namespace korva
