/*
 * Turns a list of TLS errors into one translated sentence for the operator, and loads a PEM file
 * of extra certificate authorities. In tlsFailureText the first error of a known kind decides the
 * text. loadCaBundle throws KorvaError instead of returning an empty list.
 */
#include "services/tls_trust.h"

#include "errors.h"

#include <QCoreApplication>
#include <QFile>

namespace korva {

namespace {
QString trTls(const char* text) {
    // Every text here shares the translation context korva::tls.
    return QCoreApplication::translate("korva::tls", text);
}
} // namespace

QString tlsFailureText(const QList<QSslError>& errors) {
    const QString prefix = trTls("Conexão segura recusada: ");
    for (const QSslError& error : errors) {
        // Example: [UnableToGetLocalIssuerCertificate, HostNameMismatch] gives the
        // untrusted-authority text, because that error comes first.
        switch (error.error()) {
        case QSslError::HostNameMismatch:
            return prefix +
                   trTls("o certificado do servidor é de outro endereço. Confira o endereço do servidor.");
        case QSslError::CertificateExpired:
        case QSslError::CertificateNotYetValid:
            return prefix + trTls("o certificado do servidor está fora da validade.");
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::CertificateUntrusted:
            return prefix + trTls("o certificado do servidor não é de uma autoridade confiável.");
        case QSslError::CertificateRevoked:
            return prefix + trTls("o certificado do servidor foi revogado.");
        // A kind not listed is passed over, so a later, known error can still decide.
        default:
            break;
        }
    }
    // Reached with an empty list or when no error is of a listed kind.
    return prefix + trTls("não foi possível verificar a identidade do servidor.");
}

QList<QSslCertificate> loadCaBundle(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw KorvaError(trTls("Não foi possível ler o arquivo de autoridades certificadoras %1: %2")
                             .arg(path, file.errorString()));
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    // A file with no PEM certificate is an error rather than an empty list of authorities.
    if (certificates.isEmpty())
        throw KorvaError(trTls("O arquivo %1 não contém certificados PEM.").arg(path));
    return certificates;
}

} // namespace korva
