// The sounds as the output gets them: the built-in WAVs read without a decoder, and every sound
// brought to the one output format.
#include "platform/assets.h"
#include "platform/pcm_sound.h"
#include "platform/sound_library.h"
#include "run_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace korva;

namespace {

// A RIFF/WAVE file: a format chunk (tag, channels, rate, bits), then the given chunks after it.
QByteArray wav(quint16 tag, quint16 channels, quint32 rate, quint16 bits, const QByteArray& data,
               const QByteArray& extraChunk = {}) {
    const auto u16 = [](quint16 v) {
        QByteArray b(2, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    const auto u32 = [](quint32 v) {
        QByteArray b(4, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    const quint16 frame = quint16(channels * bits / 8);
    QByteArray fmt = u16(tag) + u16(channels) + u32(rate) + u32(rate * frame) + u16(frame) + u16(bits);
    QByteArray body = QByteArray("WAVE") + "fmt " + u32(quint32(fmt.size())) + fmt + extraChunk + "data" +
                      u32(quint32(data.size())) + data;
    return QByteArray("RIFF") + u32(quint32(body.size())) + body;
}

QByteArray int16s(std::initializer_list<qint16> values) {
    QByteArray out;
    for (qint16 v : values) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    }
    return out;
}

qint16 at(const QByteArray& pcm, qsizetype index) {
    return qFromLittleEndian<qint16>(pcm.constData() + index * 2);
}

} // namespace

class TestPcmSound : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void builtInSoundsReadAndConvert_data() {
        QTest::addColumn<QString>("resource");
        QTest::newRow("siren") << QStringLiteral(":/audios/sirene_ocorrencia.wav");
        QTest::newRow("connection lost") << QStringLiteral(":/audios/conexao_perdida.wav");
    }

    void builtInSoundsReadAndConvert() {
        QFETCH(QString, resource);
        registerAssets();
        QFile file(resource);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString why;
        const std::optional<PcmSound> pcm = pcmFromWav(file.readAll(), &why);
        QVERIFY2(pcm, qPrintable(why));
        QVERIFY(pcm->durationUs() >= 1'900'000);
        const PcmSound out = toOutputFormat(*pcm);
        QCOMPARE(out.format, outputFormat());
        // The same length in time, within a frame; and not silent.
        QVERIFY(qAbs(out.durationUs() - pcm->durationUs()) < 100);
        qint16 loudest = 0;
        for (qsizetype i = 0; i < out.data.size() / 2; ++i)
            loudest = std::max<qint16>(loudest, qAbs(at(out.data, i)));
        QVERIFY(loudest > 8000);
    }

    // Mono doubles to both channels; samples that fall on the source's own instants keep their
    // value, those between are interpolated.
    void conversionKeepsTheWave() {
        const std::optional<PcmSound> pcm = pcmFromWav(wav(1, 1, 24000, 16, int16s({0, 1000, -1000, 3000})));
        QVERIFY(pcm);
        const PcmSound out = toOutputFormat(*pcm);
        QCOMPARE(out.data.size(), qsizetype(8 * 2 * 2)); // 4 frames at 24 kHz -> 8 at 48 kHz, stereo
        const QList<qint16> left{at(out.data, 0), at(out.data, 2),  at(out.data, 4), at(out.data, 6),
                                 at(out.data, 8), at(out.data, 10), at(out.data, 12)};
        QCOMPARE(left, (QList<qint16>{0, 500, 1000, 0, -1000, 1000, 3000}));
        for (qsizetype frame = 0; frame < 8; ++frame)
            QCOMPARE(at(out.data, frame * 2 + 1), at(out.data, frame * 2));
    }

    void malformedFilesAreRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray one = int16s({1, 2});
        QTest::newRow("not RIFF") << QByteArray("OggS and more bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("24-bit") << wav(1, 1, 44100, 24, QByteArray(6, 0));
        QTest::newRow("no channels") << wav(1, 0, 44100, 16, one);
        QTest::newRow("absurd rate") << wav(1, 1, 1, 16, one);
        QTest::newRow("compressed") << wav(2, 1, 44100, 16, one);
        QTest::newRow("no samples") << wav(1, 1, 44100, 16, QByteArray());
        QByteArray truncated = wav(1, 1, 44100, 16, int16s({1, 2, 3, 4}));
        truncated.chop(4);
        QTest::newRow("data runs past the end") << truncated;
    }

    void malformedFilesAreRefused() {
        QFETCH(QByteArray, bytes);
        QString why;
        QVERIFY(!pcmFromWav(bytes, &why));
        QVERIFY(!why.isEmpty());
    }

    void otherChunksAreSkipped() {
        const QByteArray list = QByteArray("LIST") + QByteArray("\x03\0\0\0abc\0", 8); // odd size, padded
        const std::optional<PcmSound> pcm = pcmFromWav(wav(1, 2, 44100, 16, int16s({5, 6, 7, 8}), list));
        QVERIFY(pcm);
        QCOMPARE(pcm->format.channelCount(), 2);
        QCOMPARE(pcm->data, int16s({5, 6, 7, 8}));
    }

    // Decoded files are held for the kept ones (the chosen sound) and the one decoded last (a
    // preview, an import) only: a minute of sound is some 11 MB.
    void onlyTheKeptFilesAndTheLastOneStayDecoded() {
        QTemporaryDir dir;
        QStringList files;
        for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
            files << dir.filePath(QLatin1String(name));
            QFile file(files.last());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(wav(1, 1, 8000, 16, QByteArray(1600, '\x20')));
        }
        const QString &a = files[0], &b = files[1], &c = files[2];
        SoundLibrary library;
        const auto decode = [&library](const QString& path) {
            const SoundLibrary::Loaded loaded = test::runTask(library.load(AudioPlayer::Source::file(path)));
            QVERIFY2(loaded.sound, qPrintable(loaded.problem));
        };
        library.keepOnly({a});
        decode(a);
        decode(b);
        QVERIFY(library.isKnown(a) && library.isKnown(b));
        decode(c);
        QVERIFY(library.isKnown(a) && library.isKnown(c));
        QVERIFY(!library.isKnown(b));
        QCOMPARE(library.decodedFiles(), 2);

        // Another sound chosen: the one chosen before goes, and so does the last preview.
        library.keepOnly({b});
        QCOMPARE(library.decodedFiles(), 0);
        decode(b);
        library.keepOnly({});
        QVERIFY(!library.isKnown(b));
        QCOMPARE(library.decodedFiles(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPcmSound)
#include "test_pcm_sound.moc"
