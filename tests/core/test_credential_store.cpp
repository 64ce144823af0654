/*
 * Checks that KeychainCredentialStore keeps working when no keychain service answers. It writes a
 * long access token and a refresh token, reads both back, removes one, and then searches every
 * file under the home directory for the refresh secret. If the store reports that it is not on its
 * memory fallback, the test skips after the writes.
 */
#include "config/keychain_credential_store.h"
#include "run_task.h"
#include "test_env.h"

#include <QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

using namespace korva;

// Without a reachable keychain service (as on CI) the store must keep working for the run and
// must not leave the token in any file.
class TestCredentialStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        test::isolateUserDirs();
        // Without a session bus address the store normally cannot reach a D-Bus keychain service.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    void tokensSurviveTheRunWhenNoKeychainAnswers() {
        KeychainCredentialStore store(QStringLiteral("korva-test"), std::chrono::seconds(3),
                                      std::chrono::milliseconds(10));
        // The value is 3003 characters ending in "fim", so a read that lost its tail would compare
        // unequal.
        const QString longToken = QString(3000, u'x') + QStringLiteral("fim");
        test::runTask(store.write(QStringLiteral("lumetra_access_token"), longToken));
        test::runTask(
            store.write(QStringLiteral("lumetra_refresh_token"), QStringLiteral("segredo-refresh")));
        if (!store.usingMemoryFallback())
            QSKIP("a keychain service answered on this machine");

        QCOMPARE(test::runTask(store.read(QStringLiteral("lumetra_access_token"))), longToken);
        QCOMPARE(test::runTask(store.read(QStringLiteral("lumetra_refresh_token"))),
                 QStringLiteral("segredo-refresh"));
        test::runTask(store.remove(QStringLiteral("lumetra_refresh_token")));
        QVERIFY(!test::runTask(store.read(QStringLiteral("lumetra_refresh_token"))));

        // Walks regular and hidden files recursively, so a token written to any dot-directory
        // would still be found.
        QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            // Files that cannot be opened are skipped rather than failing the test.
            if (file.open(QIODevice::ReadOnly))
                QVERIFY2(!file.readAll().contains("segredo-refresh"), qPrintable(file.fileName()));
        }
    }
};

QTEST_GUILESS_MAIN(TestCredentialStore)
#include "test_credential_store.moc"
