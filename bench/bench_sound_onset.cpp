// The siren's onset as a real sound server hears it: an "ocorrencia" frame pushed by the in-process
// demo back end until the first audible 10 ms window on the monitor of a private PulseAudio null
// sink, through the console's whole path and the host's real sound output. Beside it, the floor:
// a tone played by pacat into the same sink (process start included) until it is heard.
// Goal: < 150 ms median.

#include "bench_support.h"
#include "demo_server.h"
#include "platform/audio_output.h"
#include "pulse_server.h"
#include "run_task.h"
#include "services/alert_service.h"
#include "services/websocket_service.h"
#include "services_fixture.h"
#include "test_env.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <vector>

using namespace korva;
using bench::waitUntil;

namespace {

const int kOccurrences = bench::iterations(20, 3);
const int kFloorRuns = bench::iterations(10, 3);

void print(const char* what, std::vector<qint64> ms) {
    std::sort(ms.begin(), ms.end());
    const auto at = [&ms](double q) { return ms[size_t(std::ceil(q * double(ms.size())) - 1)]; };
    std::printf("%-58s median %5lld ms   p95 %5lld ms   max %5lld ms   (n=%zu)\n", what, (long long)at(0.5),
                (long long)at(0.95), (long long)ms.back(), ms.size());
}

// A second of a 440 Hz tone, 16 kHz mono s16le.
QByteArray tone() {
    QByteArray pcm(16000 * 2, Qt::Uninitialized);
    for (int i = 0; i < 16000; ++i)
        qToLittleEndian<qint16>(qint16(20000 * std::sin(2 * M_PI * 440 * i / 16000.0)), pcm.data() + 2 * i);
    return pcm;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    test::isolateUserDirs();
    test::PulseServer pulse;
    QString error;
    if (!pulse.start(&error) || !pulse.record(QStringLiteral("korva_test"))) {
        std::fprintf(stderr, "no private sound server: %s\n", qPrintable(error + pulse.lastError()));
        return 1;
    }

    // The floor: the sound server and the recorder alone.
    QTemporaryDir dir;
    const QString tonePath = dir.filePath(QStringLiteral("tone.raw"));
    {
        QFile file(tonePath);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(tone());
    }
    std::vector<qint64> floor;
    for (int i = 0; i < kFloorRuns; ++i) {
        QProcess pacat;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), pulse.serverAddress());
        pacat.setProcessEnvironment(env);
        const qint64 started = pulse.now();
        pacat.start(QStringLiteral("pacat"), {QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                                              QStringLiteral("--rate=16000"), QStringLiteral("--channels=1"),
                                              QStringLiteral("--latency-msec=10"), QStringLiteral("-d"),
                                              QStringLiteral("korva_test"), tonePath});
        if (!pulse.waitAudible(started, 5000))
            return 1;
        floor.push_back(*pulse.firstAudible(started) - started);
        pacat.waitForFinished(5000);
        pulse.waitSilent(pulse.now(), 200, 5000);
    }

    // The console: frame -> AppServices -> AlertService -> the host's PCM player -> the sink.
    auto output = std::make_shared<AudioOutput>();
    test::ServicesFixture f({}, {}, output);
    f.signIn(1);
    f.services->ws().connect();
    waitUntil([&f] { return f.services->ws().socketOpen(); });
    f.clock.advance(WebSocketService::upCheckDelay);
    if (!waitUntil([&f] { return f.services->ws().connected(); }))
        return 1;
    // Real occurrences, opened and pushed by the back end as a receiver's alarm would be: a bare
    // message for an occurrence the back end does not list is forgotten at the list's reload, and
    // its siren with it (sometimes before it is heard).
    const QString empresa = f.demo.server.demoLogins().at(1).empresaSlug;
    const QList<ClienteModel> clientes = test::runTask(f.services->fetchClientes());
    if (clientes.isEmpty())
        return 1;
    std::vector<qint64> onset;
    for (int i = 0; i < kOccurrences; ++i) {
        const qint64 sent = pulse.now();
        const qint64 id = f.demo.server.abrirOcorrencia(empresa, clientes.at(i % clientes.size()).id);
        if (id == 0)
            return 1;
        if (!pulse.waitAudible(sent, 5000)) {
            std::fprintf(stderr, "occurrence %d never heard\n", i);
            return 1;
        }
        onset.push_back(*pulse.firstAudible(sent) - sent);
        f.services->atenderOcorrenciaAlarm(id, QStringLiteral("bench"));
        pulse.waitSilent(pulse.now(), 300, 5000);
        // Idle a while: the output must not depend on how recently it played.
        QTest::qWait(i % 5 == 4 ? 3000 : 200);
    }
    print("sound server floor: pacat tone -> first audible", floor);
    print("ocorrencia frame -> first audible sample (console)", onset);
    return 0;
}
