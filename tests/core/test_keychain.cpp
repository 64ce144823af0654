// The session tokens in a real system keychain: a private gnome-keyring on a private D-Bus session.
#include "config/keychain_credential_store.h"
#include "keyring_session.h"
#include "run_task.h"
#include "test_env.h"

#include <QTest>

using namespace korva;

namespace {
const QString kKey = QStringLiteral("lumetra_access_token");

QString chunk(int index) {
    return kKey + u'.' + QString::number(index);
}
} // namespace

class TestKeychain : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        test::isolateUserDirs();
        if (!test::KeyringSession::available())
            QSKIP("dbus-daemon or gnome-keyring-daemon is not installed (scripts/install-deps.sh)");
        QString error;
        QVERIFY2(m_keyring.start(&error), qPrintable(error));
    }
    void cleanupTestCase() { m_keyring.stop(); }

    // A value longer than one entry is split into chunks; whatever replaces it, and its removal,
    // leaves none of them behind (an old token would otherwise stay in the keychain for good).
    void noChunkOutlivesItsValue_data() {
        QTest::addColumn<int>("replacedBy"); // characters; 0: removed
        QTest::newRow("a short value over a long one") << 40;
        QTest::newRow("a shorter chunked value over a long one") << 1500;
        QTest::newRow("removed") << 0;
    }
    void noChunkOutlivesItsValue() {
        QFETCH(int, replacedBy);
        KeychainCredentialStore store(QStringLiteral("korva-test"));
        const QString longo = QString(3500, u'a') + QStringLiteral("fim");
        test::runTask(store.write(kKey, longo));
        QVERIFY(!store.usingMemoryFallback());
        QCOMPARE(test::runTask(store.read(kKey)), longo);
        QVERIFY(test::runTask(store.read(chunk(4))).has_value());

        if (replacedBy > 0) {
            const QString novo = QString(replacedBy, u'b');
            test::runTask(store.write(kKey, novo));
            QCOMPARE(test::runTask(store.read(kKey)), novo);
        } else {
            test::runTask(store.remove(kKey));
            QVERIFY(!test::runTask(store.read(kKey)));
        }
        const int kept = replacedBy > KeychainCredentialStore::kChunkChars
                             ? (replacedBy + KeychainCredentialStore::kChunkChars - 1) /
                                   KeychainCredentialStore::kChunkChars
                             : 0;
        for (int i = kept + 1; i <= 4; ++i)
            QVERIFY2(!test::runTask(store.read(chunk(i))), qPrintable(chunk(i)));
        QVERIFY(!store.usingMemoryFallback());
        test::runTask(store.remove(kKey));
    }

    // A write that stopped after some of its chunks (the keychain failed midway) leaves them next to
    // the old ones under the old header: their mix is no value, never a token made of two.
    void chunksOfTwoWritesAreNotRead() {
        KeychainCredentialStore store(QStringLiteral("korva-test"));
        test::runTask(store.write(kKey, QString(3500, u'a')));
        QVERIFY(!store.usingMemoryFallback());
        test::runTask(store.write(chunk(2), QString(KeychainCredentialStore::kChunkChars, u'b')));
        QCOMPARE(test::runTask(store.read(kKey)), std::nullopt);
        test::runTask(store.remove(kKey));
    }

private:
    test::KeyringSession m_keyring;
};

QTEST_GUILESS_MAIN(TestKeychain)
#include "test_keychain.moc"
