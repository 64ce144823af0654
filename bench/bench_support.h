#pragma once

// What every benchmark shares: one way to print a series, to wait on the event loop and to wait
// until the console is quiet.
#include "app_state/app_services.h"
#include "bench_iterations.h"
#include "services/api_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace korva::bench {

// One line: the median, p10, p90 and max of the samples (nanoseconds), in microseconds.
inline void report(const char* what, std::vector<qint64> ns) {
    std::sort(ns.begin(), ns.end());
    const auto at = [&ns](double q) { return double(ns[size_t(q * double(ns.size() - 1))]) / 1000.0; };
    std::printf("%-62s median %8.1f us   p10 %8.1f   p90 %8.1f   max %8.1f   (n=%zu)\n", what, at(0.5),
                at(0.1), at(0.9), at(1.0), ns.size());
}

// Processes events until `done` or the limit; false when the limit came first.
inline bool waitUntil(const std::function<bool()>& done, int limitMs = 10000) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The records the big-list benchmarks feed the console, as the server sends them (the i-th one).
inline nlohmann::json conexao(int i) {
    return {{"id", i},
            {"cliente_id", i % 7 ? nlohmann::json(1000 + i) : nlohmann::json(nullptr)},
            {"cliente_nome", "Cliente " + std::to_string(i)},
            {"ip", "10." + std::to_string(i / 65536 % 256) + "." + std::to_string(i / 256 % 256) + "." +
                       std::to_string(i % 256)},
            {"fabricante", i % 2 ? "intelbras" : "jfl"},
            {"status", i % 11 ? "online" : "bloqueado"},
            {"codigo_conta_detectada", std::to_string(1000 + i)},
            {"mac_detectado", "AA:BB:CC:DD:EE:" + std::to_string(10 + i % 89)},
            {"porta_local", 9884},
            {"conectado_em", "2026-12-16T10:00:00-03:00"},
            {"ultimo_keepalive", "2026-12-16T10:05:00-03:00"},
            {"meio", "GPRS"}};
}

inline nlohmann::json cliente(int i) {
    return {{"id", i},
            {"codigo_conta", std::to_string(1000 + i)},
            {"nome", "Cliente " + std::to_string(i)},
            {"fabricante", "jfl"},
            {"cidade", "Recife"},
            {"endereco", "Rua " + std::to_string(i)},
            {"status_alarme", i % 2 ? "armado" : "desarmado"}};
}

// No request in flight for a few turns in a row: the reloads a message started have ended.
inline bool settle(AppServices& app) {
    int quiet = 0;
    return waitUntil([&] {
        quiet = app.api().pendingRequests() == 0 ? quiet + 1 : 0;
        return quiet >= 20;
    });
}

} // namespace korva::bench
