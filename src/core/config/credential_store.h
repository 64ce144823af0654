#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <optional>

namespace korva {

namespace CredentialKeys {
// The session: both tokens and the server they came from, in one entry written at once, so the
// tokens and their server can never disagree.
inline constexpr char session[] = "korva_sessao";
// Tokens stored one per entry before their server was recorded: never used, deleted at logout.
inline constexpr char accessToken[] = "lumetra_access_token";
inline constexpr char refreshToken[] = "lumetra_refresh_token";
} // namespace CredentialKeys

// What the session entry holds. `origin` is "scheme://host:port" of the server that issued the
// tokens (ApiClient::originOf).
struct StoredSession {
    QString origin;
    std::optional<QString> access;
    std::optional<QString> refresh;

    QString encode() const;
    // nullopt for anything that is not a session written by encode().
    static std::optional<StoredSession> decode(const QString& text);
};

// The platform's encrypted store for the session tokens. Never backed by a plain file.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Throws KorvaError when the platform store refused to delete (the value may still be there).
    virtual QCoro::Task<> remove(QString key) = 0;
    // Whether what is written now is found at the next start (false once a keychain that failed
    // keeps the tokens in memory for the rest of the run).
    virtual bool storesAcrossRuns() const { return true; }
};

// Tokens held for this run only (tests, and the fallback when no keychain service answers).
class InMemoryCredentialStore : public CredentialStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // Synchronous view for tests.
    std::optional<QString> value(const QString& key) const;
    void setValue(const QString& key, const QString& value) { m_values.insert(key, value); }

private:
    QHash<QString, QString> m_values;
};

} // namespace korva
