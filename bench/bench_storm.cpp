// An event storm as the console lives it: signed in as an administrator, the dashboard on screen, the
// real-time channel up. The in-process demo back end receives 1,000 panel reports evenly over 10 s
// (each recorded and pushed as "event", as a receiver would), then opens one occurrence.
// Printed: event-loop latency during the storm (a zero-interval timer: the gap between two turns),
// the requests the console sent meanwhile, and how long the occurrence took to be listed and to
// sound. Budgets beside each figure; nothing passes or fails.
//
// The demo back end runs in the same thread: its own work (recording, pushing, answering the
// reloads) is inside the measured gaps, as a remote server's would not be.

#include "app_state/app_services.h"
#include "bench_support.h"
#include "bench_ui_app.h"
#include "demo_server.h"
#include "run_task.h"
#include "services/alert_service.h"
#include "services/api_client.h"
#include "services/websocket_service.h"
#include "services_fixture.h"
#include "shell/main_window.h"
#include "shell/router.h"
#include "shell/theme.h"
#include "shell/ui_assets.h"
#include "test_env.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QMap>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

using namespace korva;
using bench::settle;
using bench::waitUntil;

namespace {

// A smoke run: 100 reports over 1 s, at the same pace.
const int kEventos = bench::smoke() ? 100 : 1000;
const qint64 kStormMs = kEventos * 10;
const int kPaceMs = int(kStormMs / kEventos);

// Reports that open no occurrence and raise no alert: test, arm, disarm, AC loss and return, zone
// restore, low battery. The bulk of a centre's traffic.
const char* const kCodigos[] = {"1602", "3401", "1401", "1301", "3301", "3130", "1302"};

// Gaps between two timeouts of a zero-interval timer, to the microsecond (longer than a second in
// the last bucket; the maximum is kept apart).
class LoopProbe {
public:
    struct Gaps {
        std::vector<quint32> buckets = std::vector<quint32>(kBuckets + 1, 0);
        quint64 count = 0;
        qint64 maxNs = 0;
        qint64 totalNs = 0;
        int over16 = 0;
        int over50 = 0;
        qint64 heldOver16Ns = 0;

        double percentileMs(double q) const {
            const auto want = quint64(q * double(count));
            quint64 seen = 0;
            for (size_t us = 0; us < buckets.size(); ++us) {
                seen += buckets[us];
                if (seen > want)
                    return us == kBuckets ? double(maxNs) / 1e6 : double(us) / 1000.0;
            }
            return double(maxNs) / 1e6;
        }
    };

    LoopProbe() {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    // What was measured so far; counting starts over.
    Gaps take() { return std::exchange(m_gaps, Gaps{}); }

private:
    static constexpr size_t kBuckets = 1000000;

    void tick() {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 gap = now - m_last;
        m_last = now;
        ++m_gaps.buckets[std::min<size_t>(size_t(gap / 1000), kBuckets)];
        ++m_gaps.count;
        m_gaps.totalNs += gap;
        m_gaps.maxNs = std::max(m_gaps.maxNs, gap);
        if (gap > 16'000'000) {
            ++m_gaps.over16;
            m_gaps.heldOver16Ns += gap;
        }
        if (gap > 50'000'000)
            ++m_gaps.over50;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    Gaps m_gaps;
};

void printRequests(const char* when, const QMap<QString, int>& requests) {
    std::printf("  %s:", when);
    if (requests.isEmpty())
        std::printf(" none");
    for (auto it = requests.cbegin(); it != requests.cend(); ++it)
        std::printf("  %s x%d", qPrintable(it.key()), it.value());
    std::printf("\n");
}

} // namespace

int main(int argc, char* argv[]) {
    bench::UiBenchApp ui(argc, argv);

    // The console's own pacing of reloads (a test fixture starts each at once).
    test::ServicesFixture f(AppServices::Dependencies{}.burstReloadGap);
    demo::DemoServer& server = f.demo.server;
    AppServices& services = *f.services;
    // The session operations point the client at the built-in default: here, this demo back end.
    qputenv("KORVA_BASE_URL", server.baseUrl().toUtf8());
    // The console's clock follows the real one throughout: its 1 s reload gap is real time here, as in
    // the console (a fixture clock that never moves would hold every gap-paced reload for ever).
    QElapsedTimer realTime;
    realTime.start();
    qint64 followedMs = 0;
    QTimer follower;
    follower.setInterval(5);
    QObject::connect(&follower, &QTimer::timeout, [&] {
        const qint64 nowMs = realTime.elapsed();
        f.clock.advance(std::chrono::milliseconds(nowMs - followedMs));
        followedMs = nowMs;
    });
    follower.start();
    MainWindow window(services, f.clock);
    window.resize(1280, 800);
    window.show();

    const demo::DemoLogin admin = server.demoLogins().at(1);
    test::runTask(services.login(admin.login, admin.senha, admin.empresaSlug));
    if (!waitUntil([&] { return services.ws().socketOpen(); }))
        qFatal("the real-time channel did not open");
    f.clock.advance(WebSocketService::upCheckDelay);
    if (!waitUntil([&] { return services.ws().connected(); }))
        qFatal("the real-time channel did not come up");

    // A quiet centre first: what the seed left open is concluded, so the new occurrence is the one
    // that starts the siren.
    for (const OcorrenciaModel& aberta : test::runTask(services.fetchOcorrencias(QStringLiteral("aberta")))) {
        test::runTask(services.travarOcorrencia(int(aberta.id), true));
        test::runTask(services.resolverOcorrencia(int(aberta.id), QStringLiteral("Teste"), QString()));
        test::runTask(services.liberarOcorrencia(int(aberta.id)));
    }
    const QList<ClienteModel> clientes = test::runTask(services.fetchClientes());
    if (clientes.isEmpty())
        qFatal("the demo company has no clients");
    window.router().go(QStringLiteral("/dashboard"));
    if (!settle(services) || !waitUntil([&] { return !f.alerts->loopActive(); }))
        qFatal("the console did not settle before the storm");

    // What the console saw and asked for, by phase.
    enum class Phase { Before, Storm, Occurrence } phase = Phase::Before;
    QMap<QString, int> stormRequests, occurrenceRequests;
    QObject::connect(&server, &demo::DemoServer::requestLogged, [&] {
        if (phase == Phase::Before)
            return;
        const demo::LoggedRequest last = server.requestLog().constLast();
        const QString key = QString::fromLatin1(last.method) + u' ' + last.path;
        ++(phase == Phase::Storm ? stormRequests : occurrenceRequests)[key];
    });
    // Each report's push until AppServices has handled its message (what the loop's delays cost a
    // message), by event id.
    QElapsedTimer clock;
    QHash<qint64, qint64> pushedEventos;
    std::vector<qint64> eventoLatencias;
    int eventosRecebidos = 0;
    int changedDuringStorm = 0;
    QObject::connect(&services, &AppServices::notificationReceived, [&](const WsNotification& n) {
        if (phase != Phase::Storm || n.kind != u"event")
            return;
        ++eventosRecebidos;
        const auto id = n.payload.find("id");
        if (id != n.payload.end() && id->is_number_integer()) {
            const auto sentAt = pushedEventos.constFind(id->get<qint64>());
            if (sentAt != pushedEventos.cend())
                eventoLatencias.push_back(clock.nsecsElapsed() - *sentAt);
        }
    });

    qint64 pushedAt = 0;
    qint64 ocorrenciaId = 0;
    std::optional<qint64> handledAt, listedAt, sirenAt;
    const auto listed = [&] {
        return std::any_of(services.ocorrencias().cbegin(), services.ocorrencias().cend(),
                           [&](const OcorrenciaModel& o) { return o.id == ocorrenciaId; });
    };
    QEventLoop loop;
    const auto maybeDone = [&] {
        if (listedAt && sirenAt)
            loop.quit();
    };
    QObject::connect(&services, &AppServices::changed, [&] {
        if (phase == Phase::Storm)
            ++changedDuringStorm;
        if (ocorrenciaId != 0 && !listedAt && listed()) {
            listedAt = clock.nsecsElapsed() - pushedAt;
            maybeDone();
        }
    });
    QObject::connect(&services, &AppServices::notificationReceived, [&](const WsNotification& n) {
        if (ocorrenciaId != 0 && !handledAt && n.kind == u"ocorrencia")
            handledAt = clock.nsecsElapsed() - pushedAt;
    });
    int stormPlays = 0;
    f.fake.audio->onPlay = [&](const test::FakeAudio::Play& play) {
        if (ocorrenciaId == 0) {
            ++stormPlays;
        } else if (play.loop && !sirenAt) {
            sirenAt = clock.nsecsElapsed() - pushedAt;
            maybeDone();
        }
    };

    LoopProbe probe;
    LoopProbe::Gaps storm;
    int sent = 0;
    qint64 stormSentMs = 0;
    QTimer pacer;
    pacer.setTimerType(Qt::PreciseTimer);
    pacer.setInterval(kPaceMs);
    QObject::connect(&pacer, &QTimer::timeout, [&] {
        const qint64 elapsedMs = clock.elapsed();
        // Paced by the clock: a held loop catches up, so the 1,000 still take 10 s.
        const qint64 due = std::min<qint64>(kEventos, elapsedMs / kPaceMs + 1);
        for (; sent < due; ++sent) {
            const ClienteModel& cliente = clientes.at(sent % clientes.size());
            const QString codigo = QString::fromLatin1(kCodigos[sent % std::size(kCodigos)]);
            const qint64 pushed = clock.nsecsElapsed();
            const qint64 id = server.reportarEvento(admin.empresaSlug, cliente.id, codigo, sent % 8 + 1);
            if (id == 0)
                qFatal("the demo back end refused a report");
            pushedEventos.insert(id, pushed);
        }
        if (sent < kEventos || elapsedMs < kStormMs)
            return;
        pacer.stop();
        stormSentMs = elapsedMs;
        storm = probe.take();
        phase = Phase::Occurrence;
        pushedAt = clock.nsecsElapsed();
        ocorrenciaId = server.abrirOcorrencia(admin.empresaSlug, clientes.first().id);
        if (ocorrenciaId == 0)
            qFatal("the demo back end opened no occurrence");
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        qFatal("the occurrence was not %s within 20 s of its push", listedAt ? "sounded" : "listed");
    });

    phase = Phase::Storm;
    clock.start();
    probe.start();
    pacer.start();
    watchdog.start(int(kStormMs) + 20000);
    loop.exec();
    watchdog.stop();
    const bool settled = settle(services);
    probe.stop();
    const LoopProbe::Gaps after = probe.take();
    phase = Phase::Before;
    const double runMs = double(clock.nsecsElapsed()) / 1e6;

    const auto ms = [](qint64 ns) { return double(ns) / 1e6; };
    std::printf("Event storm: %d \"event\" messages over %.2f s from the in-process demo back end, then one "
                "\"ocorrencia\"\n",
                kEventos, double(stormSentMs) / 1000.0);
    std::printf("Console: MainWindow 1280x800 on /dashboard (offscreen), %s of %s, channel through "
                "WebSocketService\n",
                qPrintable(admin.login), qPrintable(admin.empresaSlug));
    std::printf("\"event\" messages handled by AppServices during the storm: %d of %d\n", eventosRecebidos,
                kEventos);
    std::printf("(latency per turn of the loop: most turns find nothing to do; the per-report line below "
                "is what a message waits)\n");
    std::printf("event-loop latency during the storm, p50          %8.3f ms\n", storm.percentileMs(0.50));
    std::printf("event-loop latency during the storm, p99          %8.3f ms   (budget: p99 < 50 ms)\n",
                storm.percentileMs(0.99));
    std::printf("event-loop latency during the storm, p99.9        %8.3f ms\n", storm.percentileMs(0.999));
    std::printf("event-loop latency during the storm, max          %8.3f ms\n", ms(storm.maxNs));
    std::printf("  turns of the loop measured: %llu over %.1f s; gaps > 16 ms: %d (%.0f ms held in all, "
                "%.1f%% of the storm); gaps > 50 ms: %d\n",
                static_cast<unsigned long long>(storm.count), ms(storm.totalNs) / 1000.0, storm.over16,
                ms(storm.heldOver16Ns),
                100.0 * double(storm.heldOver16Ns) / double(std::max<qint64>(1, storm.totalNs)),
                storm.over50);
    std::sort(eventoLatencias.begin(), eventoLatencias.end());
    const auto eventoAt = [&](double q) {
        return eventoLatencias.empty() ? -1.0
                                       : ms(eventoLatencias[size_t(q * double(eventoLatencias.size() - 1))]);
    };
    std::printf(
        "report pushed -> its \"event\" handled by AppServices: p50 %.2f ms, p99 %.2f ms, max %.2f ms "
        "(n=%zu)\n",
        eventoAt(0.5), eventoAt(0.99), eventoAt(1.0), eventoLatencias.size());
    const int stormEventos = stormRequests.value(QStringLiteral("GET /eventos"));
    int stormGets = 0;
    for (auto it = stormRequests.cbegin(); it != stormRequests.cend(); ++it)
        stormGets += it.key().startsWith(u"GET ") ? it.value() : 0;
    std::printf("GET /eventos during the storm                     %5d for %d messages (%.3f per message)   "
                "(budget: bounded by coalescing)\n",
                stormEventos, kEventos, double(stormEventos) / kEventos);
    std::printf("all GET requests during the storm                 %5d\n", stormGets);
    printRequests("requests during the storm, by path", stormRequests);
    std::printf("  changed() emitted during the storm: %d; siren/alert plays during the storm: %d\n",
                changedDuringStorm, stormPlays);
    std::printf("occurrence push -> handled by AppServices        %8.2f ms\n", ms(handledAt.value_or(-1)));
    std::printf("occurrence push -> in AppServices::ocorrencias()  %8.2f ms   (budget: < 500 ms)\n",
                ms(*listedAt));
    std::printf("occurrence push -> siren loop requested           %8.2f ms   (budget: < 500 ms)\n",
                ms(*sirenAt));
    std::printf("event-loop latency from the push until quiet: p99 %.3f ms, max %.3f ms (%llu turns)%s\n",
                after.percentileMs(0.99), ms(after.maxNs), static_cast<unsigned long long>(after.count),
                settled ? "" : "  [requests still in flight after 10 s]");
    printRequests("requests from the occurrence's push until quiet", occurrenceRequests);
    std::printf("run: %.1f s\n", runMs / 1000.0);
    return 0;
}
