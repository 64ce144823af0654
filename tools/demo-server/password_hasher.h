#pragma once

#include <QByteArray>
#include <QString>

namespace korva::demo {

// Salted PBKDF2-HMAC-SHA256 password hashes.
class PasswordHasher {
public:
    static constexpr int kIteracoes = 10000;
    static constexpr int kTamanhoChave = 32;
    static constexpr int kTamanhoSalt = 16;

    static QByteArray derive(const QString& senha, const QByteArray& salt);
    static bool verify(const QString& senha, const QByteArray& salt, const QByteArray& hash);
    // Compares without an early exit, so the time taken does not tell where two secrets differ.
    static bool equalConstantTime(const QByteArray& a, const QByteArray& b);
};

} // namespace korva::demo
