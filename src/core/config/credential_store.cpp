#include "config/credential_store.h"

namespace korva {

QCoro::Task<std::optional<QString>> InMemoryCredentialStore::read(QString key) {
    co_return value(key);
}

QCoro::Task<> InMemoryCredentialStore::write(QString key, QString value) {
    m_values.insert(key, value);
    co_return;
}

QCoro::Task<> InMemoryCredentialStore::remove(QString key) {
    m_values.remove(key);
    co_return;
}

std::optional<QString> InMemoryCredentialStore::value(const QString& key) const {
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

} // namespace korva
