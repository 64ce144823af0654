/*
 * Exercises the alarm journal, which appends one text line per fact to alarmes.log in a folder it
 * is given, and rotates that file into numbered ones. Each line is an ISO timestamp with
 * milliseconds and offset, a fact token, then space-separated key=value fields. Each test builds a
 * journal on a temporary directory, usually with a fixed clock from at(), and calls its fact
 * methods or the generic record(). It then reads the files back through readAll and readLines, and
 * for escaped values through parseLine. QTRY_COMPARE is used where a line is expected only after
 * the event loop turns, plain QCOMPARE where it must be on disk when the call returns.
 */
#include "services/alarm_journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cstdlib>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace korva;

namespace {

// A negative offset and nonzero milliseconds, so the written stamp must carry both; stamp below is
// the exact text this instant must produce.
const QDateTime fixedNow(QDate(2026, 12, 17), QTime(9, 48, 55, 123), QTimeZone(-3 * 3600));
const QString stamp = QStringLiteral("2026-12-17T09:48:55.123-03:00");

// The lambda captures the instant by value, so the returned clock outlives its argument and every
// line written through it gets the same stamp.
std::function<QDateTime()> at(const QDateTime& time) {
    return [time] { return time; };
}

// An unopenable or missing file reads as empty bytes rather than failing here, so QTRY_COMPARE can
// keep polling until the file appears.
QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// An empty file gives one empty piece, which is dropped, so it reads as no lines; a torn last line
// without '\n' is kept as a line of its own.
QStringList readLines(const QString& path) {
    const QByteArray bytes = readAll(path);
    QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    // Every line ends with '\n', so the last piece is empty when nothing is torn.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// ok is set only after the whole line has been consumed, so any early return leaves it false.
struct ParsedLine {
    QString time;
    QString fact;
    AlarmJournal::Fields fields;
    bool ok = false;
};

// Reads a line back the way a tool would: bare tokens up to the next space, quoted ones as JSON strings.
ParsedLine parseLine(const QString& line) {
    ParsedLine parsed;
    // The first space ends the timestamp; a line with no space at all fails.
    const qsizetype timeEnd = line.indexOf(u' ');
    if (timeEnd < 0)
        return parsed;
    parsed.time = line.left(timeEnd);
    qsizetype pos = timeEnd + 1;
    // The fact runs to the next space or to the end, so a fact with no fields parses.
    qsizetype factEnd = line.indexOf(u' ', pos);
    if (factEnd < 0)
        factEnd = line.size();
    parsed.fact = line.mid(pos, factEnd - pos);
    pos = factEnd;
    // Each field must be preceded by exactly one space: a doubled or trailing space fails, because
    // the next character is not '=' or no '=' follows.
    while (pos < line.size()) {
        if (line.at(pos) != u' ')
            return parsed;
        ++pos;
        // The key stops at the first '=', so a key cannot hold '=' while a bare value after it
        // may.
        const qsizetype eq = line.indexOf(u'=', pos);
        if (eq < 0)
            return parsed;
        const QString key = line.mid(pos, eq - pos);
        pos = eq + 1;
        QString value;
        if (pos < line.size() && line.at(pos) == u'"') {
            qsizetype end = pos + 1;
            // A backslash skips the character after it, so an escaped quote does not end the
            // string; for "diz \"oi\"" the scan stops only at the final unescaped quote.
            while (end < line.size() && line.at(end) != u'"')
                end += line.at(end) == u'\\' ? 2 : 1;
            // A quote that is never closed makes the line unparseable.
            if (end >= line.size())
                return parsed;
            // Qt's JSON parser accepts only an array or object at top level, so the quoted token
            // is wrapped in brackets and read back as the first element with all JSON escapes
            // undone.
            const QJsonDocument doc =
                QJsonDocument::fromJson('[' + line.mid(pos, end + 1 - pos).toUtf8() + ']');
            if (!doc.isArray() || !doc.array().at(0).isString())
                return parsed;
            value = doc.array().at(0).toString();
            pos = end + 1;
        } else {
            // A bare value ends at the next space, and it may be empty.
            qsizetype end = line.indexOf(u' ', pos);
            if (end < 0)
                end = line.size();
            value = line.mid(pos, end - pos);
            pos = end;
        }
        parsed.fields.append({key, value});
    }
    parsed.ok = true;
    return parsed;
}

} // namespace

class TestAlarmJournal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Covers every named fact: its token, which fields it adds, and that an absent id (nullopt)
    // drops the id field rather than writing an empty one. Values with a space are quoted; accents
    // and dots stay bare.
    void factsInOrder() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        AlarmJournal journal(dir.path(), at(fixedNow));
        QCOMPARE(journal.folder(), dir.path());
        // The current file is alarmes.log directly inside the folder given to the constructor.
        QCOMPARE(journal.currentFile(), dir.filePath(QStringLiteral("alarmes.log")));

        journal.occurrenceReceived(123, QStringLiteral("alarme"));
        journal.notificationShown(123);
        journal.promptShown(123);
        journal.sirenAudible(QStringLiteral("sirene padrão"));
        journal.sirenAudible(QStringLiteral("intrusao.mp3"));
        journal.soundFailed(QStringLiteral("dispositivo de áudio ausente"));
        journal.soundRestored();
        journal.acknowledged(123, QStringLiteral("Maria Souza"), QStringLiteral("botao"));
        journal.acknowledged(std::nullopt, QStringLiteral("João"), QStringLiteral("notificacao"));
        journal.sirenSilent();
        journal.channelLost(QStringLiteral("tempo esgotado"));
        journal.channelRestored();

        // Read while the journal is still in use: each line is already with the OS once the turn of
        // the occurrence is over.
        const QStringList expected = {
            stamp + QStringLiteral(" ocorrencia_recebida id=123 tipo=alarme"),
            stamp + QStringLiteral(" notificacao_exibida id=123"),
            stamp + QStringLiteral(" aviso_exibido id=123"),
            stamp + QStringLiteral(" sirene_audivel som=\"sirene padrão\""),
            stamp + QStringLiteral(" sirene_audivel som=intrusao.mp3"),
            stamp + QStringLiteral(" som_falhou motivo=\"dispositivo de áudio ausente\""),
            stamp + QStringLiteral(" som_restabelecido"),
            stamp + QStringLiteral(" atendida id=123 operador=\"Maria Souza\" como=botao"),
            stamp + QStringLiteral(" atendida operador=João como=notificacao"),
            stamp + QStringLiteral(" sirene_silenciada"),
            stamp + QStringLiteral(" canal_perdido motivo=\"tempo esgotado\""),
            stamp + QStringLiteral(" canal_restabelecido"),
        };
        // Polls while turning the event loop, because occurrenceReceived's line, and any line
        // recorded after it, is only expected on disk once the turn is over.
        QTRY_COMPARE(readLines(journal.currentFile()), expected);
        // A final '\n' is what keeps the next writer's line from being glued to this one.
        QVERIFY(readAll(journal.currentFile()).endsWith('\n'));
    }

    // The occurrence is on the way to the siren: nothing touches the disk in its turn, and what is
    // recorded after it waits behind it.
    void occurrenceIsWrittenOnTheNextTurn() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("registro-alarmes"));
        const QString received7 = stamp + QStringLiteral(" ocorrencia_recebida id=7 tipo=alarme");
        const QString shown7 = stamp + QStringLiteral(" notificacao_exibida id=7");
        const QString received8 = stamp + QStringLiteral(" ocorrencia_recebida id=8 tipo=alarme");
        {
            AlarmJournal journal(folder, at(fixedNow));
            journal.occurrenceReceived(7, QStringLiteral("alarme"));
            journal.notificationShown(7);
            // The folder does not exist yet: the journal is expected to create it only when it
            // first writes, and not during the turn of the occurrence.
            QVERIFY(!QFileInfo::exists(folder));
            QTRY_COMPARE(readLines(journal.currentFile()), (QStringList{received7, shown7}));
            // Destroyed before its turn comes: still written.
            journal.occurrenceReceived(8, QStringLiteral("alarme"));
        }
        // The journal is gone, so the path is rebuilt from the folder; id 8, recorded just before
        // destruction, must still be there after id 7's lines.
        QCOMPARE(readLines(QDir(folder).filePath(QStringLiteral("alarmes.log"))),
                 (QStringList{received7, shown7, received8}));
    }

    void timestamps_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("written");
        // The offset is always written as ±HH:MM, even for UTC, and milliseconds are always three
        // digits, so 7 ms becomes ".007".
        QTest::newRow("west of UTC") << fixedNow << stamp;
        QTest::newRow("half-hour offset")
            << QDateTime(QDate(2026, 1, 2), QTime(23, 5, 0, 7), QTimeZone(5 * 3600 + 30 * 60))
            << QStringLiteral("2026-01-02T23:05:00.007+05:30");
        QTest::newRow("UTC still says so") << QDateTime(QDate(2026, 6, 1), QTime(0, 0), QTimeZone::utc())
                                           << QStringLiteral("2026-06-01T00:00:00.000+00:00");
    }
    void timestamps() {
        QFETCH(QDateTime, now);
        QFETCH(QString, written);
        QTemporaryDir dir;
        AlarmJournal journal(dir.path(), at(now));
        // Compared without waiting: a fact other than an occurrence must already be on disk when
        // the call returns.
        journal.sirenSilent();
        QCOMPARE(readLines(journal.currentFile()),
                 QStringList{written + QStringLiteral(" sirene_silenciada")});
    }

    // Without a clock the journal uses the local time, and a local time needs its offset written too.
    void defaultClockWritesLocalOffset() {
        QTemporaryDir dir;
        AlarmJournal journal(dir.path());
        // Taken just before the write; the offset check catches a stamp written in UTC or with the
        // wrong offset, and the 5 s window allows for a slow run.
        const QDateTime before = QDateTime::currentDateTime();
        journal.sirenSilent();
        const QStringList lines = readLines(journal.currentFile());
        QCOMPARE(lines.size(), 1);
        const QRegularExpression shape(QStringLiteral(
            "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d sirene_silenciada$"));
        QVERIFY2(shape.match(lines.first()).hasMatch(), qPrintable(lines.first()));
        // section(0, 0) takes the text before the first space, which is the timestamp.
        const QDateTime read = QDateTime::fromString(lines.first().section(u' ', 0, 0), Qt::ISODateWithMs);
        QVERIFY(read.isValid());
        QCOMPARE(read.offsetFromUtc(), before.offsetFromUtc());
        QVERIFY(std::abs(before.msecsTo(read)) < 5000);
    }

    // A value is quoted when it has a control character, DEL, a quote, a backslash, a space, '=',
    // U+2028, or is empty; escapes are JSON's. Printable non-ASCII, emoji included, stays bare.
    void hostileValues_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("written");
        QTest::newRow("newline") << QStringLiteral("linha1\nlinha2") << QStringLiteral("\"linha1\\nlinha2\"");
        QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QStringLiteral("\"a\\r\\nb\"");
        QTest::newRow("quote") << QStringLiteral("diz \"oi\"") << QStringLiteral("\"diz \\\"oi\\\"\"");
        QTest::newRow("quote alone at the start") << QStringLiteral("\"x") << QStringLiteral("\"\\\"x\"");
        QTest::newRow("backslash") << QStringLiteral("C:\\sons\\a.wav")
                                   << QStringLiteral("\"C:\\\\sons\\\\a.wav\"");
        QTest::newRow("control") << QStringLiteral("a\x01z") << QStringLiteral("\"a\\u0001z\"");
        QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("\"a\\tb\"");
        QTest::newRow("DEL") << QStringLiteral("\x7f") << QStringLiteral("\"\\u007f\"");
        QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QStringLiteral("\"a\\u2028b\"");
        QTest::newRow("looks like fields") << QStringLiteral("x=1 y=2") << QStringLiteral("\"x=1 y=2\"");
        QTest::newRow("looks like one field") << QStringLiteral("x=1") << QStringLiteral("\"x=1\"");
        QTest::newRow("empty") << QString() << QStringLiteral("\"\"");
        QTest::newRow("only a space") << QStringLiteral(" ") << QStringLiteral("\" \"");
        QTest::newRow("accents stay bare") << QStringLiteral("Conceição") << QStringLiteral("Conceição");
        QTest::newRow("emoji stays bare") << QStringLiteral("\U0001F6A8") << QStringLiteral("\U0001F6A8");
    }
    void hostileValues() {
        QFETCH(QString, value);
        QFETCH(QString, written);
        QTemporaryDir dir;
        AlarmJournal journal(dir.path(), at(fixedNow));
        // The trailing depois=fim field checks that a quoted value ends exactly where it should,
        // so the next field still reads as its own.
        journal.record(QStringLiteral("teste"),
                       {{QStringLiteral("v"), value}, {QStringLiteral("depois"), QStringLiteral("fim")}});

        const QStringList lines = readLines(journal.currentFile());
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first(),
                 stamp + QStringLiteral(" teste v=") + written + QStringLiteral(" depois=fim"));

        // Parsing the line back must return the original value, so the quoting is reversible and
        // not only well formed.
        const ParsedLine parsed = parseLine(lines.first());
        QVERIFY(parsed.ok);
        QCOMPARE(parsed.time, stamp);
        QCOMPARE(parsed.fact, QStringLiteral("teste"));
        const AlarmJournal::Fields expected = {{QStringLiteral("v"), value},
                                               {QStringLiteral("depois"), QStringLiteral("fim")}};
        QCOMPARE(parsed.fields, expected);
    }

    // A lone surrogate is escaped instead of turning into U+FFFD; UTF-8 could not carry it.
    void loneSurrogateIsEscaped() {
        QTemporaryDir dir;
        AlarmJournal journal(dir.path(), at(fixedNow));
        journal.soundFailed(QString(QChar(0xD800)) + u'x');
        QCOMPARE(readLines(journal.currentFile()),
                 QStringList{stamp + QStringLiteral(" som_falhou motivo=\"\\ud800x\"")});
    }

    // A value from outside is cut at the cap, so it cannot push the history out of the kept files.
    void longValuesAreCut_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("written");
        // The cap counts UTF-16 units: a value over 200 keeps 199 and gets an ellipsis, so 201 'a'
        // becomes 199 'a' plus '…', 200 units in all.
        const QString cut = QString(199, u'a') + QChar(u'\u2026');
        QTest::newRow("at the cap") << QString(200, u'a') << QString(200, u'a');
        QTest::newRow("one over") << QString(201, u'a') << cut;
        QTest::newRow("4 MiB") << QString(4 * 1024 * 1024, u'a') << cut;
        // The cut comes before escaping: 199 newlines survive, each written as the two characters
        // \n, then the ellipsis, all quoted.
        QTest::newRow("4 MiB of line breaks")
            << QString(4 * 1024 * 1024, u'\n')
            << u'"' + QStringLiteral("\\n").repeated(199) + QChar(u'\u2026') + u'"';
        // 198 'a', a two-unit emoji and 'b' make 201 units; cutting at 199 would split the pair,
        // so the whole pair goes and only 198 'a' remain before the ellipsis.
        QTest::newRow("pair at the cut")
            << QString(198, u'a') + QStringLiteral("\U0001F6A8b") << QString(198, u'a') + QChar(u'\u2026');
    }
    void longValuesAreCut() {
        QFETCH(QString, value);
        QFETCH(QString, written);
        QTemporaryDir dir;
        AlarmJournal journal(dir.path(), at(fixedNow));
        journal.sirenSilent();
        // Written a turn late, behind the sirenSilent line already on disk, hence QTRY_COMPARE.
        journal.occurrenceReceived(1, value);
        QTRY_COMPARE(readLines(journal.currentFile()),
                     (QStringList{stamp + QStringLiteral(" sirene_silenciada"),
                                  stamp + QStringLiteral(" ocorrencia_recebida id=1 tipo=") + written}));
        // Even the 4 MiB input leaves a single file, so it never set off a rotation under the
        // default limits.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("alarmes.log")});
    }

    // Fact names and keys are ours, but the generic record() must not let them break a line either.
    void namesStayOneToken() {
        QTemporaryDir dir;
        AlarmJournal journal(dir.path(), at(fixedNow));
        // Spaces, newlines and '=' in fact names and keys turn into '_', and an empty key becomes
        // "_": "a=b c" is written as a_b_c.
        journal.record(QStringLiteral("fato estranho\n"),
                       {{QStringLiteral("a=b c"), QStringLiteral("1")}, {QString(), QStringLiteral("2")}});
        QCOMPARE(readLines(journal.currentFile()),
                 QStringList{stamp + QStringLiteral(" fato_estranho_ a_b_c=1 _=2")});
    }

    void rotation_data() {
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<int>("keepFiles");
        QTest::addColumn<int>("linesPerFile");
        // Every line here is 56 bytes: "<stamp> notificacao_exibida id=NN\n".
        QTest::newRow("three lines a file") << qint64(3 * 56 + 10) << 3 << 3;
        QTest::newRow("exactly full") << qint64(3 * 56) << 4 << 3;
        // With keepFiles 1 only alarmes.log remains, holding the last two lines.
        QTest::newRow("only the current file") << qint64(3 * 56 + 10) << 1 << 3;
        // A line longer than the limit is neither split nor dropped: each one gets a file to
        // itself.
        QTest::newRow("line longer than the limit") << qint64(20) << 3 << 1;
    }
    void rotation() {
        QFETCH(qint64, maxBytes);
        QFETCH(int, keepFiles);
        QFETCH(int, linesPerFile);
        QTemporaryDir dir;
        AlarmJournal journal(dir.path(), at(fixedNow), maxBytes, keepFiles);
        const int total = 20;
        for (int id = 10; id < 10 + total; ++id)
            journal.notificationShown(id);

        QStringList names = {QStringLiteral("alarmes.log")};
        // keepFiles counts the current file, so keep 3 means alarmes.log, alarmes.1.log and
        // alarmes.2.log.
        for (int n = 1; n < keepFiles; ++n)
            names.append(QStringLiteral("alarmes.%1.log").arg(n));
        QStringList present = QDir(dir.path()).entryList(QDir::Files);
        present.sort();
        names.sort();
        QCOMPARE(present, names);

        // Oldest file first: together they must be the last lines written, in order, none split.
        QStringList kept;
        // Higher numbers hold older lines, so reading from keepFiles-1 down to 0 gives oldest
        // first.
        for (int n = keepFiles - 1; n >= 0; --n) {
            const QString path = dir.filePath(n == 0 ? QStringLiteral("alarmes.log")
                                                     : QStringLiteral("alarmes.%1.log").arg(n));
            const QByteArray bytes = readAll(path);
            QVERIFY(bytes.endsWith('\n'));
            const QStringList lines = readLines(path);
            // The current file holds what is left over: 20 lines at 3 a file leaves 20 % 3 = 2
            // there, while at 1 a file the remainder 0 means one full line.
            if (n == 0)
                QCOMPARE(lines.size(), total % linesPerFile == 0 ? linesPerFile : total % linesPerFile);
            else
                QCOMPARE(lines.size(), linesPerFile);
            // Only where more than one line fits is the size bound checked, since a lone oversized
            // line must exceed it.
            if (linesPerFile > 1)
                QVERIFY(bytes.size() <= maxBytes);
            kept += lines;
        }
        QStringList expected;
        // The expected ids are the last kept.size() ones ending at 29: with files of 3, 3 and 2
        // lines that is ids 22 to 29.
        for (int id = 10 + total - kept.size(); id < 10 + total; ++id)
            expected.append(stamp + QStringLiteral(" notificacao_exibida id=%1").arg(id));
        QCOMPARE(kept, expected);
        QCOMPARE(kept.last().section(u' ', -1), QStringLiteral("id=29"));
    }

    // Files left by a larger keepFiles go at the next rotation.
    void rotationDropsFilesBeyondKeep() {
        QTemporaryDir dir;
        // Four stale numbered files stand in for history kept under a larger keepFiles.
        for (int n = 1; n <= 4; ++n) {
            QFile old(dir.filePath(QStringLiteral("alarmes.%1.log").arg(n)));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("antigo\n");
        }
        // A 60-byte limit holds one 56-byte line, so the second fact rotates: id 10 replaces the
        // stale alarmes.1.log and files 2 to 4 are removed.
        AlarmJournal journal(dir.path(), at(fixedNow), 60, 2);
        journal.notificationShown(10);
        journal.notificationShown(11);
        QStringList present = QDir(dir.path()).entryList(QDir::Files);
        present.sort();
        QCOMPARE(present, (QStringList{QStringLiteral("alarmes.1.log"), QStringLiteral("alarmes.log")}));
        QCOMPARE(readLines(dir.filePath(QStringLiteral("alarmes.1.log"))),
                 QStringList{stamp + QStringLiteral(" notificacao_exibida id=10")});
        QCOMPARE(readLines(journal.currentFile()),
                 QStringList{stamp + QStringLiteral(" notificacao_exibida id=11")});
    }

    // A rename that fails (a file held open on Windows) never costs a kept file, and the files stay
    // within their limit; two consoles of one user writing here rotate as one.
    void rotationKeepsHistoryWhenARenameFails_data() {
        QTest::addColumn<QString>("renames"); // per rename call: x fails, . works; * all fail
        QTest::addColumn<bool>("twoWriters");
        QTest::addColumn<int>("firstKept");
        QTest::addColumn<int>("lastKept");
        // Ids 10 to 18 fill the three files exactly before failures begin; the expected ranges
        // show the kept lines stay one contiguous run ending at 27 after a single failure, and
        // with every rename failing the files keep ids 10 to 18 and no later id appears in any
        // file.
        QTest::newRow("moving up an old file fails once") << "x" << false << 20 << 27;
        QTest::newRow("moving the full file fails once") << ".x" << false << 20 << 27;
        QTest::newRow("every rename fails") << "*" << false << 10 << 18;
        QTest::newRow("two writers") << "" << true << 19 << 27;
    }
    void rotationKeepsHistoryWhenARenameFails() {
        QFETCH(QString, renames);
        QFETCH(bool, twoWriters);
        QFETCH(int, firstKept);
        QFETCH(int, lastKept);
        QTemporaryDir dir;
        // Three 56-byte lines a file, three files.
        const qint64 maxBytes = 3 * 56 + 10;
        // Both journals share the folder; second writes only in the two-writers row, and its
        // rotations must agree with first's.
        AlarmJournal first(dir.path(), at(fixedNow), maxBytes, 3);
        AlarmJournal second(dir.path(), at(fixedNow), maxBytes, 3);
        // In the two-writers row odd ids go to second, so each file mixes lines from both.
        const auto writer = [&](int id) -> AlarmJournal& { return twoWriters && id % 2 ? second : first; };
        for (int id = 10; id < 19; ++id)
            writer(id).notificationShown(id);

        int calls = 0;
        // Only first's renames go through this hook. Call n fails when character n of renames is
        // 'x'. The destination is removed first because QFile::rename does not overwrite an
        // existing file.
        first.setRename([&](const QString& from, const QString& to) {
            const int call = calls++;
            if (renames == u"*" || (call < renames.size() && renames.at(call) == u'x'))
                return false;
            QFile::remove(to);
            return QFile::rename(from, to);
        });
        // Rows with a failing rename expect a warning matching "cannot be rotated"; the empty row
        // expects none.
        if (!renames.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be rotated")));
        for (int id = 19; id < 28; ++id)
            writer(id).notificationShown(id);

        QStringList present = QDir(dir.path()).entryList(QDir::Files);
        present.sort();
        QCOMPARE(present, (QStringList{QStringLiteral("alarmes.1.log"), QStringLiteral("alarmes.2.log"),
                                       QStringLiteral("alarmes.log")}));
        QStringList kept;
        for (const char* name : {"alarmes.2.log", "alarmes.1.log", "alarmes.log"}) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            // Each file must stay within maxBytes however the renames went.
            QVERIFY2(QFileInfo(path).size() <= maxBytes, name);
            kept += readLines(path);
        }
        QStringList expected;
        for (int id = firstKept; id <= lastKept; ++id)
            expected.append(stamp + QStringLiteral(" notificacao_exibida id=%1").arg(id));
        QCOMPARE(kept, expected);
    }

    void reopeningAppends() {
        QTemporaryDir dir;
        {
            // Destroyed at the end of the block; the second journal must then append to the same
            // file rather than truncate it.
            AlarmJournal first(dir.path(), at(fixedNow));
            first.occurrenceReceived(1, QStringLiteral("alarme"));
            first.sirenSilent();
        }
        AlarmJournal second(dir.path(), at(fixedNow));
        second.channelRestored();
        QCOMPARE(readLines(second.currentFile()),
                 (QStringList{
                     stamp + QStringLiteral(" ocorrencia_recebida id=1 tipo=alarme"),
                     stamp + QStringLiteral(" sirene_silenciada"),
                     stamp + QStringLiteral(" canal_restabelecido"),
                 }));
    }

    // A crash in the middle of a write leaves a torn last line; the next fact must not be glued to it.
    void tornLastLineIsEnded() {
        QTemporaryDir dir;
        const QString torn = stamp + QStringLiteral(" ocorrencia_rece");
        {
            // A line with no '\n', as a crash in the middle of a write would leave it.
            QFile file(dir.filePath(QStringLiteral("alarmes.log")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(torn.toUtf8());
        }
        AlarmJournal journal(dir.path(), at(fixedNow));
        journal.sirenSilent();
        QCOMPARE(readLines(journal.currentFile()),
                 (QStringList{torn, stamp + QStringLiteral(" sirene_silenciada")}));
    }

#ifdef Q_OS_UNIX
    // Only its owner reads the journal, whatever the umask, and a folder or file an earlier version
    // left readable is closed up too.
    void onlyTheOwnerReadsIt_data() {
        QTest::addColumn<bool>("leftReadable");
        QTest::newRow("new") << false;
        QTest::newRow("left readable") << true;
    }
    void onlyTheOwnerReadsIt() {
        QFETCH(bool, leftReadable);
        // Umask 022 would leave a new folder 0755 and a new file 0644, so seeing 0700 and 0600
        // shows the journal sets the modes itself; the old umask is restored after the writes.
        const mode_t umaskBefore = ::umask(022);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("registro-alarmes"));
        const QString file = QDir(folder).filePath(QStringLiteral("alarmes.log"));
        if (leftReadable) {
            QVERIFY(QDir().mkpath(folder));
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("antigo\n");
            old.close();
            // Gives the left-behind folder and file the readable modes the journal is expected to
            // narrow.
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
            QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
        }
        // 48-byte sirene_silenciada lines under a 60-byte limit: the second one moves the first
        // into alarmes.1.log.
        AlarmJournal journal(folder, at(fixedNow), 60, 2);
        journal.sirenSilent();
        journal.sirenSilent(); // the second one rotates: the new file is the owner's too
        ::umask(umaskBefore);
        const auto mode = [](const QString& path) {
            // Masking with 0777 keeps only the permission bits; a path that cannot be stat'ed
            // gives -1 and fails its compare.
            struct stat info {};
            return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
        };
        QCOMPARE(mode(folder), 0700);
        QCOMPARE(mode(file), 0600);
        QCOMPARE(mode(QDir(folder).filePath(QStringLiteral("alarmes.1.log"))), 0600);
    }
#endif

    void unwritableFolderIsHarmless() {
        QTemporaryDir dir;
        // The folder is placed under a regular file, so it can never be created.
        const QString regular = dir.filePath(QStringLiteral("arquivo"));
        {
            QFile file(regular);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString folder = regular + QStringLiteral("/registro-alarmes");
        // One warning mentioning "alarm journal" is allowed and any other warning fails the test,
        // so three facts that cannot be written must produce one warning, not one each.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("alarm journal")));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        {
            // Destruction is inside the block, so any write still pending at the end must also
            // fail quietly.
            AlarmJournal journal(folder, at(fixedNow));
            journal.occurrenceReceived(1, QStringLiteral("alarme"));
            journal.sirenAudible(QStringLiteral("sirene padrão"));
            journal.acknowledged(1, QStringLiteral("Ana"), QStringLiteral("botao"));
        }
        QVERIFY(!QFile::exists(folder));
        // The regular file is left untouched and empty.
        QCOMPARE(QFileInfo(regular).size(), 0);
    }
};

// A GUI-less main still runs a QCoreApplication, whose event loop QTRY_COMPARE turns while the
// journal's delayed writes land.
QTEST_GUILESS_MAIN(TestAlarmJournal)
#include "test_alarm_journal.moc"
