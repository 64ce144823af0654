#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>

#include <optional>

namespace korva::demo {

// Opaque bearer tokens. Each one knows its operator and the company its session works in.
class TokenRegistry {
public:
    struct Grant {
        qint64 operadorId = 0;
        qint64 empresaId = 0;
        qint64 sessao = 0; // given by issue() when 0; kept by rotate()
    };
    struct Pair {
        QByteArray access;
        QByteArray refresh;
    };

    TokenRegistry(int accessTtlSeconds, int refreshTtlSeconds);

    Pair issue(const Grant& grant);
    std::optional<Grant> access(const QByteArray& token) const;
    std::optional<Grant> refreshGrant(const QByteArray& token) const;
    // Spends the refresh token and issues a new pair for the same session.
    std::optional<Pair> rotate(const QByteArray& refreshToken);
    // Every access token issued so far stops working; refresh tokens are untouched.
    void expireAccessTokens();
    // Forgets every token, access and refresh (a restarted server).
    void revokeAll();
    // Forgets every token of one operator (deactivated: his sessions end for good), but those of
    // the session `keep` (his password changed from that session).
    void revokeOperador(qint64 operadorId, qint64 keep = 0);

    static QByteArray randomToken();

private:
    struct Entry {
        Grant grant;
        qint64 expiresAtMs = 0;
    };
    bool alive(const Entry& entry) const { return m_clock.elapsed() < entry.expiresAtMs; }
    void purge();

    qint64 m_accessTtlMs;
    qint64 m_refreshTtlMs;
    QElapsedTimer m_clock;
    QHash<QByteArray, Entry> m_access;
    QHash<QByteArray, Entry> m_refresh;
    qint64 m_lastSessao = 0;
};

} // namespace korva::demo
