// The operator's own alarm sounds folder, import and selection.
#include "app_state/app_services.h"
#include "config/settings_store.h"
#include "errors.h"
#include "run_task.h"
#include "services/alert_service.h"
#include "services_fixture.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace korva;
using namespace Qt::StringLiterals;
using korva::test::ServicesFixture;

namespace {
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}
} // namespace

class TestAlertSounds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::isolateUserDirs(); }

    void folderListsAcceptedFilesByCharacterCode() {
        ServicesFixture f;
        const QString folder = test::runTask(f.services->ensureAlertSoundsDirectory());
        QVERIFY(folder.endsWith(QStringLiteral("KORVA/Sons")));
        QCOMPARE(f.services->alertSoundsDirectory(), folder);
        for (const QString& old : QDir(folder).entryList(QDir::Files))
            QFile::remove(QDir(folder).filePath(old));
        writeFile(QDir(folder).filePath(QStringLiteral("b.mp3")), "b");
        writeFile(QDir(folder).filePath(QStringLiteral("A.WAV")), "a");
        writeFile(QDir(folder).filePath(QStringLiteral("notes.txt")), "n");
        QVERIFY(QDir(folder).mkpath(QStringLiteral("x.mp3")));

        const QStringList files = test::runTask(f.services->listAlertSoundFilesInFolder());

        QCOMPARE(files, QStringList({QDir(folder).filePath(QStringLiteral("A.WAV")),
                                     QDir(folder).filePath(QStringLiteral("b.mp3"))}));
    }

    void importReplacesASameNamedFileAndSelectsIt() {
        ServicesFixture f;
        const QString folder = test::runTask(f.services->ensureAlertSoundsDirectory());
        writeFile(QDir(folder).filePath(QStringLiteral("sirene.ogg")), "antigo");
        QTemporaryDir elsewhere;
        const QString chosen = elsewhere.filePath(QStringLiteral("sirene.ogg"));
        writeFile(chosen, "novo");
        f.fileDialogs->nextAnswer = chosen;

        const std::optional<QString> copy = test::runTask(f.services->pickAlertSoundFile());

        QCOMPARE(copy, QDir(folder).filePath(QStringLiteral("sirene.ogg")));
        QFile imported(*copy);
        QVERIFY(imported.open(QIODevice::ReadOnly));
        QCOMPARE(imported.readAll(), QByteArray("novo"));
        QCOMPARE(f.services->alertSoundFilePath(), copy);
        QCOMPARE(f.services->alertSoundFileLabel(), QStringLiteral("sirene.ogg"));
        QCOMPARE(f.fileDialogs->askedExtensions.first(), AppServices::alertSoundExtensions());
    }

    // A sound already in the folder is never lost to an import: not when the chosen file is that
    // same file (through a link), not when the operator declines to replace it, not when the new
    // one cannot be decoded.
    void importNeverLosesTheSoundInTheFolder_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QByteArray>("kept"); // the folder's sirene.ogg afterwards
        QTest::newRow("the same file through a link") << u"link"_s << QByteArray("antigo");
        QTest::newRow("replacing declined") << u"declined"_s << QByteArray("antigo");
        QTest::newRow("replacing accepted") << u"accepted"_s << QByteArray("novo");
        QTest::newRow("the new one does not decode") << u"undecodable"_s << QByteArray("antigo");
    }
    void importNeverLosesTheSoundInTheFolder() {
        QFETCH(QString, how);
        QFETCH(QByteArray, kept);
        ServicesFixture f;
        const QString folder = test::runTask(f.services->ensureAlertSoundsDirectory());
        const QString existing = QDir(folder).filePath(u"sirene.ogg"_s);
        QFile::remove(existing);
        writeFile(existing, "antigo");
        QTemporaryDir elsewhere;
        const QString chosen = elsewhere.filePath(u"sirene.ogg"_s);
        if (how == u"link"_s)
            QVERIFY(QFile::link(existing, chosen));
        else
            writeFile(chosen, "novo");
        if (how == u"undecodable"_s)
            f.fake.audio->undecodable.insert("novo", u"formato desconhecido"_s);
        f.fileDialogs->nextAnswer = chosen;
        QStringList asked;
        AppServices::ReplaceQuestion replace = [&asked, how](QString name) -> QCoro::Task<bool> {
            asked << name;
            co_return how != u"declined"_s;
        };

        std::optional<QString> copy;
        try {
            copy = test::runTask(f.services->pickAlertSoundFile(replace));
        } catch (const KorvaError& error) {
            QCOMPARE(how, u"undecodable"_s);
            QCOMPARE(error.message(), u"Som não importado: formato desconhecido"_s);
        }
        QFile sound(existing);
        QVERIFY(sound.open(QIODevice::ReadOnly));
        QCOMPARE(sound.readAll(), kept);
        QCOMPARE(asked, how == u"link"_s ? QStringList() : QStringList{u"sirene.ogg"_s});
        QCOMPARE(copy.has_value(), how == u"link"_s || how == u"accepted"_s);
        // Nothing half-copied is left beside it.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(u"importando"_s), QStringList());
    }

    void cancelledPickChangesNothing() {
        ServicesFixture f;
        test::runTask(f.services->setAlertSoundFilePath(QStringLiteral("/tmp/x.wav")));
        QVERIFY(!test::runTask(f.services->pickAlertSoundFile()));
        QCOMPARE(f.services->alertSoundFilePath(), QStringLiteral("/tmp/x.wav"));
    }

    void clearingGoesBackToTheBuiltInSiren() {
        ServicesFixture f;
        test::runTask(f.services->setAlertSoundFilePath(QStringLiteral("/sons/alarme.mp3")));
        QCOMPARE(f.services->alertSoundFileLabel(), QStringLiteral("alarme.mp3"));

        test::runTask(f.services->clearAlertSoundFile());

        QVERIFY(!f.demo.settings->contains(SettingsKeys::alertSoundFile));
        QCOMPARE(f.services->alertSoundFileLabel(), QStringLiteral("Sirene (padrão do app)"));
        test::runTask(f.services->previewAlertSound());
        QTRY_VERIFY(!f.fake.audio->plays.isEmpty());
        QCOMPARE(f.fake.audio->plays.last().source, QStringLiteral("builtin"));
    }

    void openingTheFolderHandsItToTheFileManager() {
        ServicesFixture f;
        test::runTask(f.services->openAlertSoundsFolder());
        QCOMPARE(f.fileManager->opened, QStringList{*f.services->alertSoundsDirectory()});
    }
};

QTEST_GUILESS_MAIN(TestAlertSounds)
#include "test_alert_sounds.moc"
