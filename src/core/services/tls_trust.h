#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QString>

namespace korva {

// Why a secure connection was refused, for the operator: the first certificate problem decides.
QString tlsFailureText(const QList<QSslError>& errors);

// The certificates of a PEM bundle (a company's own certificate authority, given by the deployment).
// Fails with KorvaError when the file cannot be read or holds no certificate.
QList<QSslCertificate> loadCaBundle(const QString& path);

} // namespace korva
