#pragma once

#include "config/credential_store.h"

#include <chrono>

namespace QKeychain {
class Job;
}

namespace korva {

// Tokens in the system keychain (Windows Credential Manager, libsecret/KWallet on Linux) through
// QtKeychain. When no keychain service answers, it keeps the tokens in memory for the rest of the
// run and says so once in the log; it never falls back to a plain file.
class KeychainCredentialStore : public CredentialStore {
public:
    explicit KeychainCredentialStore(
        QString service = QStringLiteral("KORVA"),
        std::chrono::milliseconds jobTimeout = std::chrono::seconds(10),
        std::chrono::milliseconds readRetryDelay = std::chrono::milliseconds(500));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // True once the keychain failed and tokens are kept in memory only.
    bool usingMemoryFallback() const { return m_fallbackActive; }
    bool storesAcrossRuns() const override { return !m_fallbackActive; }

    // Windows limits one credential to 2,560 bytes; longer values are split into numbered chunks.
    static constexpr int kChunkChars = 1000;

private:
    enum class Outcome { Ok, NotFound, Failed };
    struct ReadResult {
        Outcome outcome;
        QString value;
    };

    QCoro::Task<ReadResult> readEntry(QString key);
    QCoro::Task<Outcome> writeEntry(QString key, QString value);
    QCoro::Task<Outcome> deleteEntry(QString key);
    // Deletes key.first, key.first+1, ... until one is not there (or cannot be deleted).
    QCoro::Task<> deleteChunksFrom(QString key, int first);
    QCoro::Task<Outcome> runJob(QKeychain::Job* job);
    void switchToMemory(const QString& reason);

    QString m_service;
    std::chrono::milliseconds m_jobTimeout;
    std::chrono::milliseconds m_readRetryDelay;
    bool m_fallbackActive = false;
    InMemoryCredentialStore m_memory;
};

} // namespace korva
