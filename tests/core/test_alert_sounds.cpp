// The operator's own alarm sounds folder, import and selection.
#include "app_state/app_services.h"
#include "config/credential_store.h"
#include "config/settings_store.h"
#include "errors.h"
#include "run_task.h"
#include "services/alert_service.h"
#include "services/sound_decode_guard.h"
#include "services/sound_import.h"
#include "services_fixture.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace korva;
using namespace Qt::StringLiterals;
using korva::test::ServicesFixture;

namespace {
// Opening for WriteOnly truncates an existing file, so a second call on the same path replaces its
// whole content; if the open fails, QVERIFY marks the test failed and leaves only this helper, not
// the calling test.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A RIFF/WAVE header and a few 16-bit mono samples.
QByteArray smallWav() {
    // The sample bytes follow the data tag; the import test compares the copy byte for byte with a
    // fresh call, so the content only has to come out the same on every call.
    const QByteArray samples(64, '\x10');
    return QByteArray("RIFF", 4) + QByteArray("\x00\x00\x00\x00", 4) + "WAVEfmt " +
           QByteArray("\x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00",
                      20) +
           "data" + QByteArray("\x40\x00\x00\x00", 4) + samples;
}

// The exact text expected for a sound whose decoding the console died in, compared verbatim
// against both AppServices and a freshly built AlertService.
const QString kRefusal =
    u"O som escolhido não foi carregado: o console foi encerrado enquanto o decodificava. "
    u"Escolha-o de novo ou outro som."_s;
} // namespace

// Each slot builds its own ServicesFixture, but the sounds folder and the decode marker live on
// disk, so tests clear or overwrite what earlier ones may have left there.
class TestAlertSounds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before every other slot, so the user-directory isolation is in place before any
    // fixture creates the sounds folder.
    void initTestCase() { test::isolateUserDirs(); }

    // Checks that an uppercase extension is accepted, that a file with another extension is left
    // out, and that a directory with a sound extension is not listed.
    void folderListsAcceptedFilesByCharacterCode() {
        ServicesFixture f;
        const QString folder = test::runTask(f.services->ensureAlertSoundsDirectory());
        QVERIFY(folder.endsWith(QStringLiteral("KORVA/Sons")));
        QCOMPARE(f.services->alertSoundsDirectory(), folder);
        // The folder outlives a single fixture, and other tests leave files such as sirene.ogg in
        // it, so it is emptied first to make the expected list exact.
        for (const QString& old : QDir(folder).entryList(QDir::Files))
            QFile::remove(QDir(folder).filePath(old));
        writeFile(QDir(folder).filePath(QStringLiteral("b.mp3")), "b");
        writeFile(QDir(folder).filePath(QStringLiteral("A.WAV")), "a");
        writeFile(QDir(folder).filePath(QStringLiteral("notes.txt")), "n");
        // A directory named like a sound file, so the listing must test for plain files, not only
        // for names.
        QVERIFY(QDir(folder).mkpath(QStringLiteral("x.mp3")));

        const QStringList files = test::runTask(f.services->listAlertSoundFilesInFolder());

        // The expected list holds full paths in the folder, with A.WAV before b.mp3.
        QCOMPARE(files, QStringList({QDir(folder).filePath(QStringLiteral("A.WAV")),
                                     QDir(folder).filePath(QStringLiteral("b.mp3"))}));
    }

    // Without a replace question, importing a name that already exists in the folder overwrites
    // it, returns the folder path and makes it the selection.
    void importReplacesASameNamedFileAndSelectsIt() {
        ServicesFixture f;
        const QString folder = test::runTask(f.services->ensureAlertSoundsDirectory());
        writeFile(QDir(folder).filePath(QStringLiteral("sirene.ogg")), "antigo");
        QTemporaryDir elsewhere;
        const QString chosen = elsewhere.filePath(QStringLiteral("sirene.ogg"));
        writeFile(chosen, "novo");
        f.fileDialogs->nextAnswer = chosen;

        // The pick has no replace question here, and the existing sirene.ogg is still overwritten.
        const std::optional<QString> copy = test::runTask(f.services->pickAlertSoundFile());

        QCOMPARE(copy, QDir(folder).filePath(QStringLiteral("sirene.ogg")));
        QFile imported(*copy);
        QVERIFY(imported.open(QIODevice::ReadOnly));
        QCOMPARE(imported.readAll(), QByteArray("novo"));
        QCOMPARE(f.services->alertSoundFilePath(), copy);
        QCOMPARE(f.services->alertSoundFileLabel(), QStringLiteral("sirene.ogg"));
        // The dialog must be offered exactly the extensions the service declares for sounds.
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
    // Each row checks the folder's sirene.ogg content afterwards, which names were asked about,
    // whether a copy was returned, and that no temporary file remains.
    void importNeverLosesTheSoundInTheFolder() {
        QFETCH(QString, how);
        QFETCH(QByteArray, kept);
        ServicesFixture f;
        const QString folder = test::runTask(f.services->ensureAlertSoundsDirectory());
        const QString existing = QDir(folder).filePath(u"sirene.ogg"_s);
        // Starts from a freshly written file with known content whatever an earlier test left
        // under this name.
        QFile::remove(existing);
        writeFile(existing, "antigo");
        QTemporaryDir elsewhere;
        const QString chosen = elsewhere.filePath(u"sirene.ogg"_s);
        // The chosen path is a symbolic link to the folder's own file, so the import must
        // recognise that source and target are the same file: no question is asked, the copy is
        // returned and the content stays.
        if (how == u"link"_s)
            QVERIFY(QFile::link(existing, chosen));
        else
            writeFile(chosen, "novo");
        // The fake audio refuses content "novo" with this reason, and the service's error is its
        // fixed prefix followed by that reason.
        if (how == u"undecodable"_s)
            f.fake.audio->undecodable.insert("novo", u"formato desconhecido"_s);
        f.fileDialogs->nextAnswer = chosen;
        QStringList asked;
        // Records each name the service asks about and answers yes except in the declined row.
        AppServices::ReplaceQuestion replace = [&asked, how](QString name) -> QCoro::Task<bool> {
            asked << name;
            co_return how != u"declined"_s;
        };

        std::optional<QString> copy;
        // Only the undecodable row may throw; the catch checks that it was that row and that the
        // message carries the decoder's reason.
        try {
            copy = test::runTask(f.services->pickAlertSoundFile(replace));
        } catch (const KorvaError& error) {
            QCOMPARE(how, u"undecodable"_s);
            QCOMPARE(error.message(), u"Som não importado: formato desconhecido"_s);
        }
        QFile sound(existing);
        QVERIFY(sound.open(QIODevice::ReadOnly));
        QCOMPARE(sound.readAll(), kept);
        // Every row but the link asks exactly once, with the bare file name rather than the full
        // path.
        QCOMPARE(asked, how == u"link"_s ? QStringList() : QStringList{u"sirene.ogg"_s});
        // A declined replace returns an empty optional, and an undecodable file throws before copy
        // is assigned, so only the link and accepted rows return a value.
        QCOMPARE(copy.has_value(), how == u"link"_s || how == u"accepted"_s);
        // Nothing half-copied is left beside it.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(u"importando"_s), QStringList());
    }

    // Only a regular file of at most 50 MB is copied; a FIFO (whose open() would block) is refused
    // without ever being opened. Nothing of a refused one reaches the folder or the choice.
    void importTakesOnlyARegularFileUpTo50MB_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("refusal"); // empty: imported
        const QString notAFile = u"Som não importado: o item escolhido não é um arquivo comum."_s;
        QTest::newRow("FIFO") << u"fifo"_s << notAFile;
        QTest::newRow("directory") << u"directory"_s << notAFile;
        QTest::newRow("51 MB, sparse") << u"large"_s << u"Som não importado: o arquivo tem mais de 50 MB."_s;
        QTest::newRow("small WAV") << u"wav"_s << QString();
    }
    void importTakesOnlyARegularFileUpTo50MB() {
        QFETCH(QString, kind);
        QFETCH(QString, refusal);
        ServicesFixture f;
        const QString folder = test::runTask(f.services->ensureAlertSoundsDirectory());
        const QString target = QDir(folder).filePath(u"alerta.wav"_s);
        QFile::remove(target);
        // A prior selection, so a refused import can be shown to leave it untouched.
        test::runTask(f.services->setAlertSoundFilePath(u"/sons/antes.wav"_s));
        QTemporaryDir elsewhere;
        const QString chosen = elsewhere.filePath(u"alerta.wav"_s);
        if (kind == u"fifo"_s) {
#ifdef Q_OS_UNIX
            // 0600 gives the owner read and write; mkfifo returns 0 on success.
            QCOMPARE(::mkfifo(QFile::encodeName(chosen).constData(), 0600), 0);
#else
            QSKIP("no FIFOs here");
#endif
        } else if (kind == u"directory"_s) {
            QVERIFY(QDir().mkpath(chosen));
        } else if (kind == u"large"_s) {
            QFile large(chosen);
            QVERIFY(large.open(QIODevice::WriteOnly));
            // resize extends the file without writing data, so 51 MB (53,477,376 bytes, above the
            // 50 MB limit) costs little disk.
            QVERIFY(large.resize(51LL * 1024 * 1024));
        } else {
            writeFile(chosen, smallWav());
        }
        f.fileDialogs->nextAnswer = chosen;

        QString error;
        std::optional<QString> copy;
        try {
            // A FIFO opened for reading with no writer would never return: fail fast instead.
            copy = test::runTask(f.services->pickAlertSoundFile(), std::chrono::seconds(10));
        } catch (const KorvaError& failure) {
            error = failure.message();
        }

        // The refusal column is empty for the WAV row, so the comparison also proves that no error
        // was raised there.
        QCOMPARE(error, refusal);
        if (refusal.isEmpty()) {
            QCOMPARE(copy, target);
            QFile imported(target);
            QVERIFY(imported.open(QIODevice::ReadOnly));
            QCOMPARE(imported.readAll(), smallWav());
            QCOMPARE(f.services->alertSoundFilePath(), target);
        } else {
            // A refusal leaves neither a file at the target nor a changed selection.
            QVERIFY(!QFileInfo::exists(target));
            QCOMPARE(f.services->alertSoundFilePath(), u"/sons/antes.wav"_s);
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(u"importando"_s), QStringList());
    }

    // The limit holds while copying too, whatever size the file claimed: a /proc file says it is
    // empty and reads more, as a file that grows during the copy does. Nothing of it is left.
    void copyStopsAtTheLimitWhateverTheFileClaimed() {
#ifndef Q_OS_LINUX
        QSKIP("needs /proc");
#endif
        // This file reports size 0 yet returns text when read, so only a limit counted during the
        // copy can stop it.
        const QString source = u"/proc/self/status"_s;
        QCOMPARE(QFileInfo(source).size(), 0);
        QTemporaryDir folder;
        // With a 64-byte limit the copy is cut off: no temporary path is returned, the problem
        // text starts with the size refusal, and the directory ends up empty.
        const CopiedSound cut = copySoundFile(source, folder.path(), u"wav"_s, 64);
        QVERIFY(cut.temporary.isEmpty());
        QVERIFY2(cut.problem.startsWith(u"o arquivo tem mais de"_s), qPrintable(cut.problem));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

        // With a limit of 1 << 20 (1,048,576 bytes) the same source copies whole, into a temporary
        // file that QTemporaryDir removes at the end of the scope.
        const CopiedSound whole = copySoundFile(source, folder.path(), u"wav"_s, 1 << 20);
        QVERIFY2(whole.problem.isEmpty() && !whole.failed, qPrintable(whole.problem));
        QVERIFY(QFileInfo(whole.temporary).size() > 64);
    }

    // Decoded sounds are held for the chosen one only: choosing another or the built-in siren lets
    // the others' memory go.
    void onlyTheChosenSoundStaysDecoded() {
        // The fake's kept list holds the paths whose decoded data the service still holds.
        ServicesFixture f;
        test::runTask(f.services->setAlertSoundFilePath(u"/sons/a.wav"_s));
        QCOMPARE(f.fake.audio->kept, QStringList{u"/sons/a.wav"_s});
        test::runTask(f.services->setAlertSoundFilePath(u"/sons/b.wav"_s));
        QCOMPARE(f.fake.audio->kept, QStringList{u"/sons/b.wav"_s});
        // Clearing the selection empties the kept list rather than leaving the last sound decoded.
        test::runTask(f.services->clearAlertSoundFile());
        QCOMPARE(f.fake.audio->kept, QStringList());
    }

    // The console died while decoding the chosen sound: the next start does not decode it again
    // (the built-in siren plays and the reason is told) until the operator chooses it again. A
    // file changed since is another file and is decoded.
    void aSoundWhoseDecodingDiedIsNotDecodedAgain_data() {
        QTest::addColumn<bool>("changedSince");
        QTest::newRow("the same file") << false;
        QTest::newRow("the file changed since") << true;
    }
    void aSoundWhoseDecodingDiedIsNotDecodedAgain() {
        QFETCH(bool, changedSince);
        // Removed first so that a marker left by an earlier row cannot cause a refusal before this
        // row sets up its own.
        const QString marker = SoundDecodeGuard::defaultFile();
        QFile::remove(marker);
        QTemporaryDir dir;
        const QString sound = dir.filePath(u"quebra.wav"_s);
        writeFile(sound, "som");
        ServicesFixture f;
        f.fake.audio->undecoded.insert(sound);
        QByteArray onDiskWhileDecoding;
        // Snapshots the marker while the decoder is preparing, which shows the marker is written
        // before decoding starts and names the sound.
        f.fake.audio->onPrepare = [&](const QString&) {
            QFile note(marker);
            if (note.open(QIODevice::ReadOnly))
                onDiskWhileDecoding = note.readAll();
        };
        test::runTask(f.services->setAlertSoundFilePath(sound));
        // QTRY_COMPARE polls because preparation may finish after setAlertSoundFilePath returns.
        QTRY_COMPARE(f.fake.audio->prepared, QStringList{sound});
        QVERIFY(onDiskWhileDecoding.contains("quebra.wav"));
        // A decode that completes removes the marker, so a marker found at start means the process
        // died in between.
        QVERIFY(!QFileInfo::exists(marker));

        // The process died inside the decoder: the next start finds what it had written.
        writeFile(marker, onDiskWhileDecoding);
        if (changedSince)
            writeFile(sound, "outro som");
        // A second platform, clock and AlertService act as a new process, while the settings,
        // credentials and network from the first fixture carry the stored selection over.
        test::FakePlatform fresh;
        fresh.audio->undecoded.insert(sound);
        AlertService alerts(fresh.platform());
        AppServices::Dependencies again{f.demo.settings, f.demo.credentials, f.demo.network,
                                        fresh.clock.get(), &alerts};
        std::unique_ptr<AppServices> services = test::runTask(AppServices::create(again));

        // Only the unchanged file is refused; the changed one reports no problem and is prepared
        // at start.
        QCOMPARE(services->alertSoundFileProblem(), changedSince ? QString() : kRefusal);
        QCOMPARE(fresh.audio->prepared, changedSince ? QStringList{sound} : QStringList());
        // Starting the alarm loop with the refused path plays the built-in siren instead.
        test::runTask(alerts.startOcorrenciaLoop(sound));
        QCOMPARE(fresh.audio->plays.last().source, changedSince ? sound : u"builtin"_s);
        test::runTask(alerts.stopOcorrenciaLoop());
        if (!changedSince) {
            // A preview of the refused sound also falls back to the built-in siren and still
            // prepares nothing.
            test::runTask(services->previewAlertSound());
            QCOMPARE(fresh.audio->plays.last().source, u"builtin"_s);
            QCOMPARE(fresh.audio->prepared, QStringList());
            // Not a one-run matter: a later start still refuses it.
            QCOMPARE(AlertService(fresh.platform()).decodeRefusal(sound), kRefusal);

            // Choosing the sound again clears the problem, decodes it and lets the loop play it.
            test::runTask(services->setAlertSoundFilePath(sound));
            QCOMPARE(services->alertSoundFileProblem(), QString());
            QCOMPARE(fresh.audio->prepared, QStringList{sound});
            test::runTask(alerts.startOcorrenciaLoop(sound));
            QCOMPARE(fresh.audio->plays.last().source, sound);
            test::runTask(alerts.stopOcorrenciaLoop());
        }
        // Both rows end with a completed decode, so the marker must be gone.
        QVERIFY(!QFileInfo::exists(marker));
    }

    // The fixture's dialog is given no answer here, so the pick returns an empty optional and the
    // earlier selection stays.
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

        // Clearing removes the settings key instead of storing an empty path, and the label falls
        // back to the built-in siren's name.
        QVERIFY(!f.demo.settings->contains(SettingsKeys::alertSoundFile));
        QCOMPARE(f.services->alertSoundFileLabel(), QStringLiteral("Sirene (padrão do app)"));
        test::runTask(f.services->previewAlertSound());
        // QTRY_VERIFY waits because playback may be recorded after the preview task returns.
        QTRY_VERIFY(!f.fake.audio->plays.isEmpty());
        QCOMPARE(f.fake.audio->plays.last().source, QStringLiteral("builtin"));
    }

    void openingTheFolderHandsItToTheFileManager() {
        ServicesFixture f;
        test::runTask(f.services->openAlertSoundsFolder());
        // The file manager receives exactly one path, the sounds folder.
        QCOMPARE(f.fileManager->opened, QStringList{*f.services->alertSoundsDirectory()});
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, with no GUI objects.
QTEST_GUILESS_MAIN(TestAlertSounds)
#include "test_alert_sounds.moc"
