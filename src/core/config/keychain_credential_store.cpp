#include "config/keychain_credential_store.h"

#include "errors.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QCryptographicHash>
#include <QLoggingCategory>
#include <QPointer>

#include <qt6keychain/keychain.h>

namespace korva {

namespace {
Q_LOGGING_CATEGORY(lcCredentials, "korva.credentials")

const QString kChunkHeader = QStringLiteral("#chunks:");

QString chunkKey(const QString& key, int index) {
    return key + u'.' + QString::number(index);
}

// In the header of a chunked value: a write that stopped halfway leaves new chunks next to old ones
// under the old header, and their mix must not be read as a value.
QString digestOf(const QString& value) {
    return QString::fromLatin1(QCryptographicHash::hash(value.toUtf8(), QCryptographicHash::Sha256).toHex());
}

struct JobDeleter {
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};
using JobPtr = std::unique_ptr<QKeychain::Job, JobDeleter>;
} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service, std::chrono::milliseconds jobTimeout,
                                                 std::chrono::milliseconds readRetryDelay)
    : m_service(std::move(service))
    , m_jobTimeout(jobTimeout)
    , m_readRetryDelay(readRetryDelay) {}

QCoro::Task<KeychainCredentialStore::Outcome> KeychainCredentialStore::runJob(QKeychain::Job* rawJob) {
    JobPtr job(rawJob);
    job->setAutoDelete(false);
    // Connect before starting: the keychain backend may answer before we suspend.
    auto finished = qCoro(job.get(), &QKeychain::Job::finished, m_jobTimeout);
    job->start();
    const auto result = co_await finished;
    if (!result)
        co_return Outcome::Failed;
    switch (job->error()) {
    case QKeychain::NoError:
        co_return Outcome::Ok;
    case QKeychain::EntryNotFound:
        co_return Outcome::NotFound;
    default:
        co_return Outcome::Failed;
    }
}

QCoro::Task<KeychainCredentialStore::ReadResult> KeychainCredentialStore::readEntry(QString key) {
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    QPointer<QKeychain::ReadPasswordJob> guard(job);
    job->setKey(key);
    job->setInsecureFallback(false);
    // runJob owns the job until the next event-loop turn (deleteLater), so reading it here is safe.
    const Outcome outcome = co_await runJob(job);
    co_return ReadResult{outcome, outcome == Outcome::Ok && guard ? guard->textData() : QString()};
}

QCoro::Task<KeychainCredentialStore::Outcome> KeychainCredentialStore::writeEntry(QString key,
                                                                                  QString value) {
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setInsecureFallback(false);
    job->setTextData(value);
    co_return co_await runJob(job);
}

QCoro::Task<KeychainCredentialStore::Outcome> KeychainCredentialStore::deleteEntry(QString key) {
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    job->setInsecureFallback(false);
    co_return co_await runJob(job);
}

void KeychainCredentialStore::switchToMemory(const QString& reason) {
    if (m_fallbackActive)
        return;
    m_fallbackActive = true;
    // Never the token itself: only that the keychain is unavailable.
    qCWarning(lcCredentials).nospace().noquote()
        << "Keychain unavailable (" << reason << "); session tokens are kept in memory for this run only.";
}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key) {
    if (m_fallbackActive)
        co_return co_await m_memory.read(key);

    ReadResult head = co_await readEntry(key);
    if (head.outcome == Outcome::Failed) {
        // On Linux the keychain service may come up after the console; try once more.
        co_await QCoro::sleepFor(m_readRetryDelay);
        head = co_await readEntry(key);
    }
    if (head.outcome == Outcome::Failed) {
        switchToMemory(QStringLiteral("read failed"));
        co_return co_await m_memory.read(key);
    }
    if (head.outcome == Outcome::NotFound)
        co_return std::nullopt;
    if (!head.value.startsWith(kChunkHeader))
        co_return head.value;

    // "#chunks:<count>:<digest>"; headers written before the digest have none.
    const QString header = head.value.mid(kChunkHeader.size());
    const int count = header.section(u':', 0, 0).toInt();
    const QString digest = header.section(u':', 1, 1);
    QString whole;
    for (int i = 1; i <= count; ++i) {
        const ReadResult part = co_await readEntry(chunkKey(key, i));
        if (part.outcome != Outcome::Ok)
            co_return std::nullopt; // a torn write: treat as no token
        whole += part.value;
    }
    if (!digest.isEmpty() && digest != digestOf(whole))
        co_return std::nullopt; // chunks of two writes
    co_return whole;
}

QCoro::Task<> KeychainCredentialStore::write(QString key, QString value) {
    if (m_fallbackActive) {
        co_await m_memory.write(key, value);
        co_return;
    }
    bool ok = true;
    int count = 0;
    if (value.size() <= kChunkChars) {
        ok = co_await writeEntry(key, value) == Outcome::Ok;
    } else {
        count = int((value.size() + kChunkChars - 1) / kChunkChars);
        for (int i = 1; ok && i <= count; ++i)
            ok = co_await writeEntry(chunkKey(key, i), value.mid((i - 1) * kChunkChars, kChunkChars)) ==
                 Outcome::Ok;
        if (ok)
            ok = co_await writeEntry(key, kChunkHeader + QString::number(count) + u':' + digestOf(value)) ==
                 Outcome::Ok;
    }
    if (!ok) {
        switchToMemory(QStringLiteral("write failed"));
        co_await m_memory.write(key, value);
        co_return;
    }
    // The chunks of an earlier, longer value would stay in the keychain for good.
    co_await deleteChunksFrom(key, count + 1);
}

QCoro::Task<> KeychainCredentialStore::deleteChunksFrom(QString key, int first) {
    // Far more than any token needs: a keychain that answers Ok to everything cannot loop forever.
    constexpr int kMaxChunks = 64;
    // The outcome is named before it is tested: g++ 12 leaks the frame of a co_await in a condition.
    Outcome outcome = Outcome::Ok;
    for (int i = first; outcome == Outcome::Ok && i < first + kMaxChunks; ++i)
        outcome = co_await deleteEntry(chunkKey(key, i));
}

QCoro::Task<> KeychainCredentialStore::remove(QString key) {
    bool failed = false;
    if (!m_fallbackActive) {
        // Every chunk, whatever the header says (a torn write may have left chunks without one).
        co_await deleteChunksFrom(key, 1);
        const Outcome outcome = co_await deleteEntry(key);
        failed = outcome == Outcome::Failed;
        if (failed)
            switchToMemory(QStringLiteral("delete failed"));
    }
    co_await m_memory.remove(key);
    if (failed)
        throw KorvaError(QStringLiteral("Não foi possível apagar a sessão salva no chaveiro do sistema. "
                                        "Ela não será usada na próxima abertura."));
}

} // namespace korva
