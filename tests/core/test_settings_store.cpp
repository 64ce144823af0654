/*
 * Checks SettingsStore, which keeps flags, texts, text lists and a theme mode in a settings file
 * at a given path. Each test opens a store on a path from test::tempSettingsPath. Tests that check
 * persistence first destroy the writing store, by leaving an inner scope or by using a temporary,
 * and then open the same path again. The tests cover defaults on first start, writes that are
 * visible at once and after reopening, list round trips, remove restoring defaults, and the theme
 * mode read from a file written by hand.
 */
#include "config/app_config.h"
#include "config/settings_store.h"
#include "test_env.h"

#include <QFile>
#include <QTest>

using namespace korva;

class TestSettingsStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first test, so every store below is opened after test::isolateUserDirs
    // has run.
    void initTestCase() { test::isolateUserDirs(); }

    void firstStartReadsEveryDefault() {
        SettingsStore store(test::tempSettingsPath());
        QVERIFY(store.flag(SettingsKeys::alertSound));
        QVERIFY(store.flag(SettingsKeys::alertNotif));
        QVERIFY(store.flag(SettingsKeys::alertHaptic));
        QVERIFY(!store.text(SettingsKeys::alertSoundFile));
        // The server address falls back to the built-in one (or KORVA_BASE_URL).
        QCOMPARE(store.text(SettingsKeys::baseUrl), AppConfig::defaultBaseUrl());
        // text returns the default while contains stays false, so a default is not written as a
        // stored key.
        QVERIFY(!store.contains(SettingsKeys::baseUrl));
        QVERIFY(!store.text(SettingsKeys::empresaSlug));
        QVERIFY(!store.text(SettingsKeys::login));
        QVERIFY(store.textList(SettingsKeys::activeOccurrenceIds).isEmpty());
        // themeMode is a std::optional<bool>, and the negation holds only when it has no value.
        QVERIFY(!store.themeMode());
    }

    void writesAreVisibleAtOnceAndSurviveARestart() {
        const QString path = test::tempSettingsPath();
        {
            SettingsStore store(path);
            store.setFlag(SettingsKeys::alertSound, false);
            store.setText(SettingsKeys::login, QStringLiteral("joão"));
            store.setTextList(SettingsKeys::activeOccurrenceIds, {QStringLiteral("12"), QStringLiteral("7")});
            QVERIFY(!store.flag(SettingsKeys::alertSound));
            QCOMPARE(store.text(SettingsKeys::login), QStringLiteral("joão"));
        }
        SettingsStore reopened(path);
        QVERIFY(!reopened.flag(SettingsKeys::alertSound));
        // A flag that was never written still reads its default true after the reopen.
        QVERIFY(reopened.flag(SettingsKeys::alertNotif));
        QCOMPARE(reopened.text(SettingsKeys::login), QStringLiteral("joão"));
        QCOMPARE(reopened.textList(SettingsKeys::activeOccurrenceIds),
                 QStringList({QStringLiteral("12"), QStringLiteral("7")}));
    }

    void idListsKeepTheirShapeOnDisk_data() {
        QTest::addColumn<QStringList>("ids");
        // An empty list must come back empty, not as a list holding one empty text.
        QTest::newRow("empty") << QStringList();
        QTest::newRow("one") << QStringList{QStringLiteral("5")};
        QTest::newRow("several") << QStringList{QStringLiteral("5"), QStringLiteral("10"),
                                                QStringLiteral("3")};
    }
    void idListsKeepTheirShapeOnDisk() {
        QFETCH(QStringList, ids);
        const QString path = test::tempSettingsPath();
        {
            SettingsStore store(path);
            store.setTextList(SettingsKeys::activeOccurrenceIds, ids);
        }
        QCOMPARE(SettingsStore(path).textList(SettingsKeys::activeOccurrenceIds), ids);
    }

    void removeBringsBackTheDefault() {
        SettingsStore store(test::tempSettingsPath());
        store.setFlag(SettingsKeys::alertHaptic, false);
        store.setTextList(SettingsKeys::activeOccurrenceIds, {QStringLiteral("1")});
        store.remove(SettingsKeys::alertHaptic);
        store.remove(SettingsKeys::activeOccurrenceIds);
        // Removing the stored false brings back the default true, and removing the list leaves no
        // key at all.
        QVERIFY(store.flag(SettingsKeys::alertHaptic));
        QVERIFY(!store.contains(SettingsKeys::activeOccurrenceIds));
    }

    void themeModeIsReadFromTheFile_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("expected"); // -1 none, 0 light, 1 dark
        // An empty line leaves only the [General] header in the file, so the theme key is absent.
        QTest::newRow("absent") << QByteArray() << -1;
        QTest::newRow("dark") << QByteArray("__theme_mode__=true\n") << 1;
        QTest::newRow("light") << QByteArray("__theme_mode__=false\n") << 0;
    }
    void themeModeIsReadFromTheFile() {
        QFETCH(QByteArray, line);
        QFETCH(int, expected);
        const QString path = test::tempSettingsPath();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\n" + line);
        file.close();
        const std::optional<bool> mode = SettingsStore(path).themeMode();
        // Maps no value to -1, false to 0 and true to 1. The dark row writes true and expects 1.
        QCOMPARE(mode.has_value() ? int(*mode) : -1, expected);
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "test_settings_store.moc"
