// Decoding the big lists: 10,000 records of each kind as the server sends them, turned into records
// (MB/s), beside the floor measured in the same run on the same bytes: simdjson's own parse (its
// DOM, a parser reused as the console's worker would); a raw nlohmann parse and the console's own
// parse are printed too. Then how the cost grows (connections at 1,000 / 10,000 / 100,000 records,
// per record), and the longest time the UI thread is held while a list of 10,000 connections arrives
// through AppServices (a zero-interval timer probes the event loop). Figures are printed; nothing
// passes or fails.
#include "app_state/app_services.h"
#include "bench_support.h"
#include "models/api_models.h"
#include "models/json_parse.h"
#include "platform/allocator.h"
#include "platform/clock.h"
#include "run_task.h"
#include "services_fixture.h"
#include "test_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <simdjson.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace korva;
using bench::cliente;
using bench::conexao;
using json = nlohmann::json;

namespace {

constexpr int kRecords = 10000;
const int kRuns = bench::iterations(5, 1);

json ocorrencia(int i) {
    return {{"id", i},
            {"cliente_id", 1},
            {"cliente_nome", "Cliente " + std::to_string(i)},
            {"codigo_conta", std::to_string(1000 + i)},
            {"fabricante", "intelbras"},
            {"tipo", i % 3 ? "disparo" : "panico"},
            {"status", "aberta"},
            {"setores", {"Sala", "Cozinha"}},
            {"criado_em", "2026-12-16T10:00:00-03:00"},
            {"prioridade", i % 5}};
}

json evento(int i) {
    return {{"id", i},
            {"fabricante", "intelbras"},
            {"cliente_nome", "Cliente " + std::to_string(i % 500)},
            {"codigo_conta", std::to_string(1000 + i % 500)},
            {"timestamp", "2026-12-16T10:00:00-03:00"},
            {"codigo_cid", "E130"},
            {"descricao", "Disparo de alarme zona " + std::to_string(i % 16)},
            {"zona", std::to_string(i % 16)}};
}

QByteArray lista(const std::function<json(int)>& item, int count = kRecords) {
    json all = json::array();
    for (int i = 1; i <= count; ++i)
        all.push_back(item(i));
    return QByteArray::fromStdString(all.dump());
}

double bestMs(const std::function<void()>& work) {
    qint64 best = std::numeric_limits<qint64>::max();
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed());
    }
    return double(best) / 1e6;
}

// simdjson's parse of the bytes into its DOM: the floor every decoding figure is a ratio to.
double floorMs(const QByteArray& bytes) {
    const simdjson::padded_string padded(bytes.constData(), size_t(bytes.size()));
    simdjson::dom::parser parser;
    // Its buffers sized by a first parse, as a parser kept by the worker would have them.
    simdjson::dom::element warm;
    if (parser.parse(padded).get(warm) != simdjson::SUCCESS)
        qFatal("simdjson refused the list");
    return bestMs([&] {
        simdjson::dom::element root;
        if (parser.parse(padded).get(root) != simdjson::SUCCESS)
            qFatal("simdjson refused the list");
    });
}

template <class T> double recordsMs(const QByteArray& bytes, int count) {
    return bestMs([&] {
        const QList<T> decoded = decodeRecordList<T>(bytes);
        if (decoded.size() != count)
            qFatal("decoded %lld records", qlonglong(decoded.size()));
    });
}

template <class T> void benchKind(const char* name, const std::function<json(int)>& item) {
    const QByteArray bytes = lista(item);
    const double mb = double(bytes.size()) / 1e6;
    const double floor = floorMs(bytes);
    const double raw = bestMs([&] {
        const json parsed = json::parse(bytes.constBegin(), bytes.constEnd());
        Q_UNUSED(parsed);
    });
    const double console = bestMs([&] {
        const json parsed = parseJson(bytes);
        Q_UNUSED(parsed);
    });
    const double records = recordsMs<T>(bytes, kRecords);
    std::printf(
        "decode %-12s %6.2f MB: records %6.1f ms (%6.1f MB/s)   floor (simdjson parse) %6.1f ms "
        "(%7.1f MB/s)   records/floor %.3f   raw nlohmann parse %6.1f MB/s   console parse %6.1f MB/s\n",
        name, mb, records, mb / records * 1000, floor, mb / floor * 1000, floor / records, mb / raw * 1000,
        mb / console * 1000);
}

// The same decoding at three sizes, per record: a cost that grows faster than the list shows here.
template <class T> void benchScale(const char* name, const std::function<json(int)>& item) {
    std::printf("decode %s scale:", name);
    for (const int count : {1000, 10000, 100000}) {
        const QByteArray bytes = lista(item, count);
        std::printf("   %d records %.3f us/record (floor %.3f)", count,
                    recordsMs<T>(bytes, count) * 1000 / count, floorMs(bytes) * 1000 / count);
    }
    std::printf("\n");
}

// The longest gap between two turns of the event loop while `work` runs.
qint64 longestHoldNs(const std::function<void()>& work) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    probe.start();
    work();
    probe.stop();
    return longest;
}

void benchUiHold() {
    test::ServicesFixture f;
    f.signIn(1);
    const QByteArray bytes = lista(conexao);
    for (int run = 0; run < 3; ++run) {
        f.demo.server.respondNext("GET", QStringLiteral("/conexoes"), 1, 200, bytes);
        const qint64 hold = longestHoldNs([&] { test::runTask(f.services->fetchConexoes()); });
        if (f.services->conexoes().size() != kRecords)
            qFatal("connections not loaded");
        std::printf("UI thread: longest hold while 10,000 connections (%.2f MB) arrive: %.1f ms (run %d)\n",
                    double(bytes.size()) / 1e6, double(hold) / 1e6, run + 1);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    pinLocalTimeZone();
    tuneAllocator(); // as the console's main does
    QCoreApplication app(argc, argv);
    test::isolateUserDirs();
    benchKind<ConexaoModel>("conexoes", conexao);
    benchKind<OcorrenciaModel>("ocorrencias", ocorrencia);
    benchKind<EventoModel>("eventos", evento);
    benchKind<ClienteModel>("clientes", cliente);
    benchScale<ConexaoModel>("conexoes", conexao);
    benchUiHold();
    return 0;
}
