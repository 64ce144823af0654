/*
 * Keeps access and refresh tokens in two hashes keyed by the token. Each entry holds its grant and
 * an expiry on a monotonic clock started at construction. Lookups check the expiry without
 * removing anything; expired entries are purged only when a new pair is issued. rotate() spends a
 * refresh token and issues a new pair with the same grant.
 */
#include "token_registry.h"

#include <QRandomGenerator>

#include <array>

namespace korva::demo {

TokenRegistry::TokenRegistry(int accessTtlSeconds, int refreshTtlSeconds)
    : m_accessTtlMs(qint64(accessTtlSeconds) * 1000)
    , m_refreshTtlMs(qint64(refreshTtlSeconds) * 1000) {
    m_clock.start();
}

QByteArray TokenRegistry::randomToken() {
    std::array<quint32, 8> words{};
    // Eight 32-bit words make 32 bytes from the system generator, which encode to 43 base64url
    // characters without padding.
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray raw(reinterpret_cast<const char*>(words.data()), sizeof(words));
    return raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

TokenRegistry::Pair TokenRegistry::issue(const Grant& given) {
    purge();
    Grant grant = given;
    // Session numbers start at 1, so 0 never names a session; revokeOperador relies on this for
    // its "keep none" case.
    if (grant.sessao == 0)
        grant.sessao = ++m_lastSessao;
    const qint64 now = m_clock.elapsed();
    Pair pair{randomToken(), randomToken()};
    // With a 60 s access lifetime, a pair issued at 5,000 ms has an access token that stays alive
    // until 65,000 ms.
    m_access.insert(pair.access, Entry{grant, now + m_accessTtlMs});
    m_refresh.insert(pair.refresh, Entry{grant, now + m_refreshTtlMs});
    return pair;
}

std::optional<TokenRegistry::Grant> TokenRegistry::access(const QByteArray& token) const {
    const auto it = m_access.constFind(token);
    if (it == m_access.cend() || !alive(*it))
        return std::nullopt;
    return it->grant;
}

std::optional<TokenRegistry::Grant> TokenRegistry::refreshGrant(const QByteArray& token) const {
    const auto it = m_refresh.constFind(token);
    if (it == m_refresh.cend() || !alive(*it))
        return std::nullopt;
    return it->grant;
}

std::optional<TokenRegistry::Pair> TokenRegistry::rotate(const QByteArray& refreshToken) {
    const auto it = m_refresh.constFind(refreshToken);
    if (it == m_refresh.cend() || !alive(*it))
        return std::nullopt;
    const Grant grant = it->grant;
    // The old access token is left untouched and keeps working until it expires.
    m_refresh.erase(it);
    return issue(grant);
}

void TokenRegistry::revokeAll() {
    m_access.clear();
    m_refresh.clear();
}

void TokenRegistry::revokeOperador(qint64 operadorId, qint64 keep) {
    const auto doOperador = [operadorId, keep](const auto& it) {
        return it.value().grant.operadorId == operadorId && (keep == 0 || it.value().grant.sessao != keep);
    };
    m_access.removeIf(doOperador);
    m_refresh.removeIf(doOperador);
}

void TokenRegistry::expireAccessTokens() {
    m_access.clear();
}

void TokenRegistry::purge() {
    const qint64 now = m_clock.elapsed();
    // The <= here matches the < in alive(), so purge removes exactly the entries that lookups
    // already refuse.
    m_access.removeIf([now](const auto& it) { return it.value().expiresAtMs <= now; });
    m_refresh.removeIf([now](const auto& it) { return it.value().expiresAtMs <= now; });
}

} // namespace korva::demo
