// The big lists as the operator feels them (offscreen, release build):
//   1. connections: 10,000 rows replaced in the model (a reload where a few changed and every
//      keepalive moved) and one frame
//      of the list painted, through the screen's own row builder and filter proxy;
//   2. connections: one keystroke of the search over 10,000 rows (filter + paint);
//   3. clients: 10,000 rows replaced and one frame painted.
//   4. the floor, in the same run: a bare QListView over a QStringListModel of as many rows, replaced
//      and painted the same way; each replace figure is printed as a ratio to it;
//   5. how the cost grows: connections replaced + painted at 1,000 / 10,000 / 100,000 rows.
// Budget: replace + paint < 16 ms. Figures are printed; nothing passes or fails.
#include "bench_support.h"
#include "bench_ui_app.h"
#include "components/card_list.h"
#include "components/record_list_view.h"
#include "pages/live_clientes_page/live_clientes_page.h"
#include "pages/live_conexoes_page/conexao_status.h"
#include "shell/theme.h"
#include "shell/ui_assets.h"
#include "test_env.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace korva;
using bench::report;

namespace {

constexpr int kRows = 10000;
const int kSamples = bench::iterations(100, 4);

QList<ConexaoModel> conexoesDeTeste(int changed, int count = kRows) {
    QList<ConexaoModel> list;
    list.reserve(count);
    for (int i = 1; i <= count; ++i) {
        ConexaoModel c;
        c.id = i;
        c.cliente_id = 1000 + i;
        c.cliente_nome = QStringLiteral("Cliente %1 — Ed. Solar das Palmeiras").arg(i);
        c.ip = QStringLiteral("10.%1.%2.%3").arg(i / 65536 % 256).arg(i / 256 % 256).arg(i % 256);
        c.fabricante = i % 2 ? QStringLiteral("intelbras") : QStringLiteral("jfl");
        c.status = (i + changed) % 13 ? QStringLiteral("online") : QStringLiteral("bloqueado");
        c.codigo_conta_detectada = QString::number(1000 + i);
        c.porta_local = 9884;
        c.conectado_em = QStringLiteral("2026-12-16T10:00:00-03:00");
        // Keepalives move between two reloads; the cards do not show them.
        c.ultimo_keepalive = QStringLiteral("2026-12-16T10:05:%1-03:00").arg(10 + changed);
        list.append(c);
    }
    return list;
}

// The view lays its rows out on the next event-loop turn, then paints: both are the frame.
void paintFrame(QAbstractItemView* view) {
    QCoreApplication::processEvents();
    const QPixmap frame = view->viewport()->grab();
    Q_UNUSED(frame);
}

qint64 median(std::vector<qint64> ns) {
    std::sort(ns.begin(), ns.end());
    return ns[ns.size() / 2];
}

// The floor: a bare list of `count` plain rows, replaced (two lists in turn) and painted.
qint64 bareListMedian(int count, int samples = kSamples) {
    QStringListModel model;
    QListView view;
    view.setModel(&model);
    view.setUniformItemSizes(true);
    view.resize(928, 620);
    view.show();
    QStringList a, b;
    for (int i = 1; i <= count; ++i) {
        a.append(QStringLiteral("Cliente %1 — Ed. Solar das Palmeiras").arg(i));
        b.append(QStringLiteral("Cliente %1 — Ed. Solar das Palmeiras").arg(i + 1));
    }
    model.setStringList(a);
    paintFrame(&view);
    std::vector<qint64> replace;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < samples; ++i) {
        view.verticalScrollBar()->setValue((i * 977) % std::max(1, view.verticalScrollBar()->maximum()));
        const qint64 t0 = clock.nsecsElapsed();
        model.setStringList(i % 2 ? a : b);
        paintFrame(&view);
        replace.push_back(clock.nsecsElapsed() - t0);
    }
    return median(replace);
}

void ratioLine(const char* what, qint64 figureNs, qint64 floorNs) {
    std::printf("%s: %.1f us, floor (bare list) %.1f us, ratio %.2f\n", what, double(figureNs) / 1000,
                double(floorNs) / 1000, double(figureNs) / double(floorNs));
}

// Connections replaced (rows built as the screen builds them) and painted, median.
qint64 conexoesReplaceMedian(int count, int samples) {
    CardListModel model;
    CardFilterModel filtro;
    filtro.setSourceModel(&model);
    CardListView view;
    view.setModel(&filtro);
    view.setUniformItemSizes(true);
    view.resize(928, 620);
    view.show();
    const QList<ConexaoModel> a = conexoesDeTeste(0, count);
    const QList<ConexaoModel> b = conexoesDeTeste(1, count);
    conexoes::ConexaoRows cards;
    model.setRows(cards.update(a));
    paintFrame(&view);
    std::vector<qint64> replace;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < samples; ++i) {
        const qint64 t0 = clock.nsecsElapsed();
        model.setRows(cards.update(i % 2 ? a : b));
        paintFrame(&view);
        replace.push_back(clock.nsecsElapsed() - t0);
    }
    return median(replace);
}

void benchScale() {
    std::printf("connections scale (replace + paint, per row):");
    for (const int count : {1000, 10000, 100000}) {
        // As many rows measured at each size (at least three samples).
        const int samples = std::max(3, kSamples * 1000 / count);
        std::printf("   %d rows %.3f us/row (floor %.3f)", count,
                    double(conexoesReplaceMedian(count, samples)) / 1000 / count,
                    double(bareListMedian(count, samples)) / 1000 / count);
        std::fflush(stdout);
    }
    std::printf("\n");
}

qint64 benchConexoes() {
    CardListModel model;
    CardFilterModel filtro;
    filtro.setSourceModel(&model);
    CardListView view;
    view.setModel(&filtro);
    view.setUniformItemSizes(true); // as the connections screen has it
    view.resize(928, 620);
    view.show();
    const QList<ConexaoModel> a = conexoesDeTeste(0);
    const QList<ConexaoModel> b = conexoesDeTeste(1);
    // As the screen builds them: a reload builds again only the cards that changed.
    conexoes::ConexaoRows cards;
    model.setRows(cards.update(a));
    paintFrame(&view);
    std::vector<qint64> replace, build, update, paint, firstLoad;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kSamples; ++i) {
        view.verticalScrollBar()->setValue((i * 977) % std::max(1, view.verticalScrollBar()->maximum()));
        const qint64 t0 = clock.nsecsElapsed();
        auto rows = cards.update(i % 2 ? a : b);
        const qint64 t1 = clock.nsecsElapsed();
        model.setRows(std::move(rows));
        const qint64 t2 = clock.nsecsElapsed();
        paintFrame(&view);
        const qint64 t3 = clock.nsecsElapsed();
        replace.push_back(t3 - t0);
        build.push_back(t1 - t0);
        update.push_back(t2 - t1);
        paint.push_back(t3 - t2);
    }
    report("connections: replace 10,000 rows (rows built) + paint", replace);
    const qint64 replaceMedian = median(replace);
    report("connections:   of which rows built", build);
    report("connections:   of which model update (through the filter proxy)", update);
    report("connections:   of which layout + paint", paint);
    // The screen opened on a list it has never shown: every card is built.
    for (int i = 0; i < kSamples / 4; ++i) {
        const qint64 t0 = clock.nsecsElapsed();
        conexoes::ConexaoRows fresh;
        model.setRows(fresh.update(i % 2 ? a : b));
        paintFrame(&view);
        firstLoad.push_back(clock.nsecsElapsed() - t0);
    }
    report("connections: first load, 10,000 rows all built + paint", firstLoad);

    // Typing "cliente 12" one key at a time, then erasing it.
    const QString typed = QStringLiteral("cliente 12");
    std::vector<qint64> keystroke;
    for (int round = 0; round < 5; ++round) {
        for (int n = 1; n <= typed.size(); ++n) {
            const qint64 t0 = clock.nsecsElapsed();
            filtro.setSearch(typed.left(n));
            paintFrame(&view);
            keystroke.push_back(clock.nsecsElapsed() - t0);
        }
        const qint64 t0 = clock.nsecsElapsed();
        filtro.setSearch(QString());
        paintFrame(&view);
        keystroke.push_back(clock.nsecsElapsed() - t0);
    }
    report("connections: one search keystroke over 10,000 (+ paint)", keystroke);

    std::vector<qint64> chip;
    for (int i = 0; i < 40; ++i) {
        const qint64 t0 = clock.nsecsElapsed();
        filtro.setAcceptedKeys(i % 2 ? QStringList{QStringLiteral("bloqueado")} : QStringList());
        paintFrame(&view);
        chip.push_back(clock.nsecsElapsed() - t0);
    }
    report("connections: status chip toggled over 10,000 (+ paint)", chip);
    return replaceMedian;
}

qint64 benchClientes() {
    RecordListView view;
    view.resize(928, 620);
    view.show();
    QList<ClienteModel> clientes;
    for (int i = 1; i <= kRows; ++i) {
        ClienteModel c;
        c.id = i;
        c.nome = QStringLiteral("Cliente %1 — Ed. Solar das Palmeiras").arg(i);
        c.codigo_conta = QString::number(1000 + i);
        c.fabricante = i % 3 ? QStringLiteral("intelbras") : QStringLiteral("jfl");
        c.cidade = QStringLiteral("Florianópolis");
        clientes.append(c);
    }
    const auto rows = [](const QList<ClienteModel>& list) {
        QList<RecordRow> out;
        out.reserve(list.size());
        for (const ClienteModel& c : list)
            out.append(LiveClientesPage::rowFor(c));
        return out;
    };
    view.setRows(rows(clientes));
    paintFrame(&view);
    std::vector<qint64> replace;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kSamples; ++i) {
        QList<ClienteModel> next = clientes;
        next[(i * 37) % kRows].status_alarme = i % 2 ? std::optional<QString>() : QStringLiteral("armado");
        const qint64 t0 = clock.nsecsElapsed();
        view.setRows(rows(next));
        paintFrame(&view);
        replace.push_back(clock.nsecsElapsed() - t0);
    }
    report("clients: replace 10,000 rows (rows built) + paint", replace);
    return median(replace);
}

} // namespace

int main(int argc, char* argv[]) {
    bench::UiBenchApp ui(argc, argv);
    const qint64 conexoes = benchConexoes();
    const qint64 clientes = benchClientes();
    const qint64 floor = bareListMedian(kRows);
    std::printf(
        "bare list (QListView over QStringListModel, 928x620): replace 10,000 rows + paint median %.1f us\n",
        double(floor) / 1000);
    ratioLine("connections: replace 10,000 + paint / bare list", conexoes, floor);
    ratioLine("clients: replace 10,000 + paint / bare list", clientes, floor);
    benchScale();
    return 0;
}
