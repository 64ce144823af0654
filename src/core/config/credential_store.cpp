/*
 * Writes the stored session as compact JSON and reads it back, and keeps credentials in a hash for
 * the in-memory store. decode accepts any JSON object, treating missing, non-string or empty
 * members as absent. The in-memory coroutines finish without suspending.
 */
#include "config/credential_store.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace korva {

QString StoredSession::encode() const {
    // The origin is always written, even when empty, while absent tokens are left out of the
    // object.
    QJsonObject object{{QStringLiteral("origem"), origin}};
    if (access)
        object.insert(QStringLiteral("access_token"), *access);
    if (refresh)
        object.insert(QStringLiteral("refresh_token"), *refresh);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<StoredSession> StoredSession::decode(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto member = [&object](const char* key) -> std::optional<QString> {
        const QJsonValue value = object.value(QLatin1String(key));
        // An empty string reads as absent, so an empty token never comes back as present.
        if (!value.isString() || value.toString().isEmpty())
            return std::nullopt;
        return value.toString();
    };
    StoredSession session;
    // A missing origin becomes an empty string rather than rejecting the entry.
    session.origin = member("origem").value_or(QString());
    session.access = member("access_token");
    session.refresh = member("refresh_token");
    return session;
}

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
