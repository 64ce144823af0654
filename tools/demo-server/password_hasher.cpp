/*
 * Derives a 32-byte key from the UTF-8 password and the salt with 10000 PBKDF2 iterations, and
 * verifies a password by deriving it again and comparing against the stored hash.
 */
#include "password_hasher.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>

namespace korva::demo {

QByteArray PasswordHasher::derive(const QString& senha, const QByteArray& salt) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, senha.toUtf8(), salt, kIteracoes,
                                              kTamanhoChave);
}

bool PasswordHasher::verify(const QString& senha, const QByteArray& salt, const QByteArray& hash) {
    return equalConstantTime(derive(senha, salt), hash);
}

bool PasswordHasher::equalConstantTime(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    // The OR of the byte XORs stays zero only when every pair matches.
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace korva::demo
