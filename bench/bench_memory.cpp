// Memory of the console process, step by step: resident set (VmRSS), its peak (VmHWM) and the heap
// in use (glibc's own count, which moves only with what is allocated, not with what the allocator
// keeps), in MB.
//   1. start: QApplication, theme and assets, the in-process demo back end, MainWindow shown,
//      signed in with the dashboard on screen;
//   2. 10,000 connections, 200 events and 500 clients in AppServices (synthetic answers prepared
//      with respondNext: the demo's scale option does not give these counts), the connections and
//      clients screens shown once;
//   3. 1,000 occurrences pushed by the demo back end and concluded through AppServices as the
//      occurrence screen does, the console reloading after each: a leak shows as steady growth.
// The in-process demo back end's memory is inside every figure; its share is printed beside.
// Budget: peak < 150 MB with the lists of step 2 loaded. Nothing passes or fails.

#include "app_state/app_services.h"
#include "bench_support.h"
#include "config/credential_store.h"
#include "config/settings_store.h"
#include "demo_server.h"
#include "platform/allocator.h"
#include "platform/clock.h"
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
#include <QFile>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

using namespace korva;
using bench::cliente;
using bench::conexao;
using bench::settle;
using bench::waitUntil;
using json = nlohmann::json;

namespace {

constexpr int kConexoes = 10000;
constexpr int kEventos = 200;
constexpr int kClientes = 500;
// A smoke run still passes the 100 warm-up cycles the growth is measured after.
const int kCiclos = bench::iterations(1000, 150);
// Every reload of these lists gets the synthetic answer for the rest of the run.
constexpr int kSempre = 1000000;

struct Memoria {
    double rss = 0;
    double hwm = 0;
    double heap = 0;
};

Memoria medir() {
    Memoria m;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/status");
    for (const QByteArray& line : status.readAll().split('\n')) {
        const auto kb = [&line] { return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0; };
        if (line.startsWith("VmRSS:"))
            m.rss = kb();
        else if (line.startsWith("VmHWM:"))
            m.hwm = kb();
    }
    const struct mallinfo2 heap = mallinfo2();
    m.heap = double(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
    return m;
}

Memoria passo(const char* what) {
    static std::optional<Memoria> anterior;
    const Memoria m = medir();
    std::printf("%-62s RSS %7.1f MB (%+6.1f)  peak %7.1f MB  heap in use %7.1f MB (%+6.1f)\n", what, m.rss,
                anterior ? m.rss - anterior->rss : 0.0, m.hwm, m.heap,
                anterior ? m.heap - anterior->heap : 0.0);
    std::fflush(stdout);
    anterior = m;
    return m;
}

json evento(int i) {
    return {{"id", i},
            {"fabricante", "intelbras"},
            {"cliente_nome", "Cliente " + std::to_string(i % kClientes)},
            {"codigo_conta", std::to_string(1000 + i % kClientes)},
            {"timestamp", "2026-12-16T10:00:00-03:00"},
            {"codigo_cid", "E130"},
            {"descricao", "Disparo de alarme zona " + std::to_string(i % 16)},
            {"zona", std::to_string(i % 16)}};
}

QByteArray lista(int count, const std::function<json(int)>& item) {
    json all = json::array();
    for (int i = 1; i <= count; ++i)
        all.push_back(item(i));
    return QByteArray::fromStdString(all.dump());
}

// The offscreen platform says this for every dialog shown; one line per cycle would bury the figures.
QtMessageHandler g_avisos = nullptr;
void semAvisoDeDialogo(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!message.contains(u"propagateSizeHints"))
        g_avisos(type, context, message);
}

// The console idle for a moment in its own loop: the screen left is deleted, the new one laid out
// and painted (nested loops do not always get to the deletion).
void ocioso(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void mostrar(MainWindow& window, AppServices& app, const QString& location) {
    window.router().go(location);
    if (!settle(app))
        qFatal("%s did not finish loading", qPrintable(location));
    ocioso(1000);
}

} // namespace

int main(int argc, char* argv[]) {
    pinLocalTimeZone();
    tuneAllocator(); // as the console's main does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    g_avisos = qInstallMessageHandler(semAvisoDeDialogo);
    QElapsedTimer run;
    run.start();
    std::printf("One process: the console and the in-process demo back end together; the back end's share "
                "is measured at the end.\n");
    passo("process started");
    QApplication app(argc, argv);
    passo("QApplication");
    test::isolateUserDirs();
    registerUiAssets();
    AppTheme::apply(false);
    passo("theme and assets registered");

    const Memoria semDemo = medir();
    auto f = std::make_unique<test::ServicesFixture>();
    const Memoria comDemo = passo("demo back end seeded and listening, AppServices created");
    demo::DemoServer& server = f->demo.server;
    AppServices& services = *f->services;
    // The session operations point the client at the built-in default: here, this demo back end.
    qputenv("KORVA_BASE_URL", server.baseUrl().toUtf8());
    const demo::DemoLogin admin = server.demoLogins().at(1);
    QList<qint64> clienteIds;
    double consolePorCiclo = 0;
    {
        MainWindow window(services, f->clock);
        window.resize(1280, 800);
        window.show();
        ocioso(1000);
        passo("MainWindow shown (login screen)");

        test::runTask(services.login(admin.login, admin.senha, admin.empresaSlug));
        if (!waitUntil([&] { return services.ws().socketOpen(); }))
            qFatal("the real-time channel did not open");
        f->clock.advance(WebSocketService::upCheckDelay);
        if (!waitUntil([&] { return services.ws().connected(); }))
            qFatal("the real-time channel did not come up");
        // A quiet centre: what the seed left open is concluded, so each cycle starts and stops the siren.
        for (const OcorrenciaModel& aberta :
             test::runTask(services.fetchOcorrencias(QStringLiteral("aberta")))) {
            test::runTask(services.travarOcorrencia(int(aberta.id), true));
            test::runTask(services.resolverOcorrencia(int(aberta.id), QStringLiteral("Teste"), QString()));
            test::runTask(services.liberarOcorrencia(int(aberta.id)));
        }
        for (const ClienteModel& c : test::runTask(services.fetchClientes()))
            clienteIds.append(c.id);
        if (clienteIds.isEmpty())
            qFatal("the demo company has no clients");
        mostrar(window, services, QStringLiteral("/dashboard"));
        const Memoria inicio = passo("signed in, dashboard on screen  = after start");

        // --- the big lists ---
        {
            const QByteArray conexoes = lista(kConexoes, conexao);
            const QByteArray eventos = lista(kEventos, evento);
            const QByteArray clientes = lista(kClientes, cliente);
            std::printf(
                "  answers prepared: /conexoes %.2f MB, /eventos %.2f MB, /clientes %.2f MB (the demo "
                "back end holds a copy of each)\n",
                double(conexoes.size()) / 1e6, double(eventos.size()) / 1e6, double(clientes.size()) / 1e6);
            server.respondNext("GET", QStringLiteral("/conexoes"), kSempre, 200, conexoes);
            server.respondNext("GET", QStringLiteral("/eventos"), kSempre, 200, eventos);
            server.respondNext("GET", QStringLiteral("/clientes"), kSempre, 200, clientes);
        }
        test::runTask(services.fetchConexoes());
        test::runTask(services.fetchEventos(kEventos));
        test::runTask(services.fetchClientes());
        if (services.conexoes().size() != kConexoes || services.eventos().size() != kEventos ||
            services.clientes().size() != kClientes)
            qFatal("the lists were not loaded (%lld connections, %lld events, %lld clients)",
                   qlonglong(services.conexoes().size()), qlonglong(services.eventos().size()),
                   qlonglong(services.clientes().size()));
        passo("10,000 connections, 200 events, 500 clients in AppServices");
        mostrar(window, services, QStringLiteral("/liveConexoes"));
        passo("connections screen shown");
        // What every "keepalive" and "connection" message starts: the whole list again, screen open.
        test::runTask(services.fetchConexoes());
        ocioso(1000);
        passo("connections screen, the list reloaded once");
        mostrar(window, services, QStringLiteral("/liveClientes"));
        passo("clients screen shown");
        mostrar(window, services, QStringLiteral("/dashboard"));
        const Memoria carregado = passo("back on the dashboard");
        std::printf(
            "peak so far (VmHWM), the lists loaded                        %7.1f MB   (budget: < 150 MB; "
            "demo back end included)\n",
            carregado.hwm);
        std::printf("  the lists cost %+.1f MB RSS, %+.1f MB heap in use since the start\n",
                    carregado.rss - inicio.rss, carregado.heap - inicio.heap);

        // --- occurrences pushed and concluded ---
        std::printf("%d cycles: an occurrence opened by the demo back end (pushed) and listed; \"Atender\", "
                    "locked, concluded and released through AppServices as the occurrence screen does; the "
                    "console reloads after each\n",
                    kCiclos);
        const auto listada = [&](qint64 id) {
            return std::any_of(services.ocorrencias().cbegin(), services.ocorrencias().cend(),
                               [id](const OcorrenciaModel& o) { return o.id == id; });
        };
        const Memoria antes = medir();
        Memoria aquecido = antes;
        QElapsedTimer ciclos;
        ciclos.start();
        int sirenes = 0;
        int depoisDaConclusao = 0;
        int travasPresas = 0;
        bool concluindo = false;
        f->fake.audio->onPlay = [&](const test::FakeAudio::Play& play) {
            if (!play.loop)
                return;
            ++sirenes;
            depoisDaConclusao += concluindo;
        };
        for (int i = 1; i <= kCiclos; ++i) {
            const qint64 id = server.abrirOcorrencia(admin.empresaSlug, clienteIds.at(i % clienteIds.size()));
            if (id == 0)
                qFatal("the demo back end opened no occurrence");
            if (!waitUntil([&] { return listada(id); }))
                qFatal("occurrence %lld was never listed", id);
            services.atenderOcorrenciaAlarm();
            test::runTask(services.travarOcorrencia(int(id), true));
            concluindo = true;
            test::runTask(services.resolverOcorrencia(int(id), QStringLiteral("Falso alarme"), QString()));
            services.clearAlerta();
            test::runTask(services.liberarOcorrencia(int(id)));
            if (!waitUntil([&] { return !listada(id) && !f->alerts->loopActive(); }) || !settle(services))
                qFatal("occurrence %lld did not leave the console", id);
            concluindo = false;
            travasPresas += services.holdsLock(id);
            // The back end's log and the fakes' records are not the console's memory.
            server.clearRequestLog();
            f->fake.audio->plays.clear();
            f->fake.notifier->log.clear();
            if (i % 100 == 0) {
                char what[64];
                std::snprintf(what, sizeof what, "after %d cycles (%.1f ms per cycle)", i,
                              double(ciclos.elapsed()) / i);
                const Memoria m = passo(what);
                if (i == 100)
                    aquecido = m;
            }
        }
        const Memoria fim = medir();
        std::printf("  siren loops started: %d for %d occurrences, %d of them after the conclusion was sent; "
                    "locks still held: %d\n",
                    sirenes, kCiclos, depoisDaConclusao, travasPresas);
        std::printf("growth over the %d cycles: RSS %+.1f MB, heap in use %+.1f MB\n", kCiclos,
                    fim.rss - antes.rss, fim.heap - antes.heap);
        consolePorCiclo = (fim.heap - aquecido.heap) * 1024.0 / (kCiclos - 100);
        std::printf("growth per cycle over cycles 101-%d: RSS %+.2f KB, heap in use %+.2f KB\n", kCiclos,
                    (fim.rss - aquecido.rss) * 1024.0 / (kCiclos - 100), consolePorCiclo);
        std::printf(
            "  still in AppServices: %lld connections, %lld events, %lld clients, %lld open occurrences\n",
            qlonglong(services.conexoes().size()), qlonglong(services.eventos().size()),
            qlonglong(services.clientes().size()), qlonglong(services.ocorrencias().size()));
        test::runTask(services.logout());
        settle(services);
    }

    // The demo back end's share: a second one, seeded alike (same seed, same client ids), put through
    // the same cycles by a bare client (no AppServices, no screens, no socket). It keeps every
    // occurrence with its history.
    {
        ocioso(200);
        const Memoria antes = medir();
        demo::DemoServer outro;
        if (outro.listen() == 0)
            qFatal("the second demo back end could not listen");
        const Memoria semeado = medir();
        SettingsStore settings(test::tempSettingsPath());
        InMemoryCredentialStore credentials;
        std::unique_ptr<ApiClient> client =
            test::runTask(ApiClient::create(f->demo.network.get(), &settings, &credentials));
        client->setBaseUrl(outro.baseUrl());
        const json login = {{"login", admin.login.toStdString()},
                            {"senha", admin.senha.toStdString()},
                            {"empresa", admin.empresaSlug.toStdString()}};
        const ApiResponse answer = test::runTask(client->post(QStringLiteral("/auth/login"), login, false));
        const json tokens = json::parse(answer.body.toStdString());
        test::runTask(client->setToken(QString::fromStdString(tokens.at("access_token").get<std::string>()),
                                       std::nullopt));
        const json travar = {{"forcar", true}};
        const json resolver = {{"descricao", "Falso alarme"}};
        const json liberar = json::object();
        Memoria aquecido = semeado;
        for (int i = 1; i <= kCiclos; ++i) {
            const qint64 id = outro.abrirOcorrencia(admin.empresaSlug, clienteIds.at(i % clienteIds.size()));
            if (id == 0)
                qFatal("the second demo back end opened no occurrence");
            const QString base = QStringLiteral("/ocorrencias/%1/").arg(id);
            test::runTask(client->post(base + QStringLiteral("travar"), travar));
            test::runTask(client->post(base + QStringLiteral("resolver"), resolver));
            test::runTask(client->post(base + QStringLiteral("liberar"), liberar));
            outro.clearRequestLog();
            if (i == 100)
                aquecido = medir();
        }
        const Memoria fim = medir();
        const double demoPorCiclo = (fim.heap - aquecido.heap) * 1024.0 / (kCiclos - 100);
        std::printf("demo back end's share: seeded %+.1f MB heap in use (the first one, with an empty "
                    "AppServices: %+.1f MB RSS, %+.1f MB heap)\n",
                    semeado.heap - antes.heap, comDemo.rss - semDemo.rss, comDemo.heap - semDemo.heap);
        std::printf("demo back end alone through the same cycles (101-%d): heap in use %+.2f KB per cycle; "
                    "the console's own growth is then about %+.2f KB per cycle\n",
                    kCiclos, demoPorCiclo, consolePorCiclo - demoPorCiclo);
    }
    std::printf("run: %.1f s\n", double(run.elapsed()) / 1000.0);
    return 0;
}
