// Redraw costs of the occurrence screens (offscreen, in-process demo back end):
//   1. dashboard: AppServices::changed() handled by the screen after a reload of 10 open
//      occurrences and 8 events (list unchanged, and list changed), then one paint of the window;
//   2. queue: 1,000 occurrences replaced (model reset) and one frame of the list painted;
//   3. client list: 5,000 clients drawn, a reload where one client changed, one scroll step painted.
// Floors measured in the same run: a bare window's repaint of the dashboard's size, and a bare list
// (QListView over a QStringListModel) showing as many rows as the queue, one scroll step painted.
// Budgets: dashboard redraw < 4 ms; figures are printed, nothing passes or fails.

#include "app_state/app_services.h"
#include "bench_support.h"
#include "bench_ui_app.h"
#include "components/ocorrencia_list_view.h"
#include "components/record_list_view.h"
#include "pages/live_clientes_page/live_clientes_page.h"
#include "run_task.h"
#include "services_fixture.h"
#include "shell/main_window.h"
#include "shell/router.h"
#include "shell/theme.h"
#include "shell/ui_assets.h"
#include "test_env.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QSet>
#include <QStringListModel>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace korva;
using bench::report;
using json = nlohmann::json;

namespace {

const int kSamples = bench::iterations(200, 4);

json ocorrencia(qint64 id, const QDateTime& now) {
    return {{"id", id},
            {"cliente_id", 1},
            {"cliente_nome", "Cliente " + std::to_string(id)},
            {"codigo_conta", std::to_string(1000 + id)},
            {"fabricante", "intelbras"},
            {"tipo", id % 3 ? "disparo" : "panico"},
            {"status", "aberta"},
            {"nivel", id % 2 ? "normal" : "atencao"},
            {"setores", {"Sala", "Cozinha"}},
            {"criado_em", now.addSecs(-(id * 7) % 400).toUTC().toString(Qt::ISODate).toStdString()},
            {"prioridade", id % 5}};
}

QList<OcorrenciaModel> decoded(const json& list) {
    QList<OcorrenciaModel> result;
    for (const json& item : list)
        result.append(OcorrenciaModel::fromJson(item));
    return result;
}

qint64 median(std::vector<qint64> ns) {
    std::sort(ns.begin(), ns.end());
    return ns[ns.size() / 2];
}

void ratioLine(const char* what, qint64 figureNs, const char* floorName, qint64 floorNs) {
    std::printf("%s: %.1f us, floor (%s) %.1f us, ratio %.2f\n", what, double(figureNs) / 1000, floorName,
                double(floorNs) / 1000, double(figureNs) / double(floorNs));
}

// `widget` repainted at once, median over kSamples repaints.
qint64 repaintTime(QWidget& widget) {
    std::vector<qint64> ns;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kSamples; ++i) {
        const qint64 t0 = clock.nsecsElapsed();
        widget.repaint();
        ns.push_back(clock.nsecsElapsed() - t0);
    }
    return median(ns);
}

// The floor of a redraw: a bare window of the same size repainted.
qint64 bareWindowRepaint(QSize size) {
    QLabel label(QStringLiteral("KORVA"));
    label.resize(size);
    label.show();
    QCoreApplication::processEvents();
    return repaintTime(label);
}

// Rows of a list view at least partly on screen.
int visibleRows(const QAbstractItemView& view) {
    QSet<int> rows;
    for (int y = 0; y < view.viewport()->height(); y += 2) {
        const QModelIndex index = view.indexAt(QPoint(view.viewport()->width() / 2, y));
        if (index.isValid())
            rows.insert(index.row());
    }
    return int(rows.size());
}

// One scroll step of a list painted, median over kSamples steps.
qint64 scrollFrame(QAbstractItemView& view) {
    std::vector<qint64> ns;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kSamples; ++i) {
        const qint64 t0 = clock.nsecsElapsed();
        view.verticalScrollBar()->setValue((i * 977) % std::max(1, view.verticalScrollBar()->maximum()));
        const QPixmap frame = view.viewport()->grab();
        Q_UNUSED(frame);
        ns.push_back(clock.nsecsElapsed() - t0);
    }
    return median(ns);
}

// The floor of a list frame: a bare list of plain rows, as many visible as `rows` in `size`.
qint64 bareListFrame(QSize size, int rows) {
    class Rows : public QStyledItemDelegate {
    public:
        explicit Rows(int height)
            : m_height(height) {}
        QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
            return {QStyledItemDelegate::sizeHint(option, index).width(), m_height};
        }

    private:
        int m_height;
    } delegate(std::max(1, size.height() / std::max(1, rows)));
    QStringList lines;
    for (int i = 1; i <= 1000; ++i)
        lines.append(QStringLiteral("#%1 Cliente %1 — disparo").arg(i));
    QStringListModel model(lines);
    QListView view;
    view.setItemDelegate(&delegate);
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.resize(size);
    view.show();
    QCoreApplication::processEvents();
    std::printf("bare list: %d rows visible in %dx%d\n", visibleRows(view), view.viewport()->width(),
                view.viewport()->height());
    return scrollFrame(view);
}

// The floor of a list's repaint: a bare list of plain rows filling `size`, in a window of the
// dashboard's size, its viewport repainted.
qint64 bareListRepaint(QSize size) {
    QWidget window;
    window.resize(1280, 800);
    QStringList lines;
    for (int i = 1; i <= 100; ++i)
        lines.append(QStringLiteral("#%1 Cliente %1 — disparo").arg(i));
    QStringListModel model(lines);
    auto* view = new QListView(&window);
    view->setModel(&model);
    view->setGeometry(QRect(QPoint(80, 300), size));
    window.show();
    QCoreApplication::processEvents();
    return repaintTime(*view->viewport());
}

struct DashboardFigures {
    qint64 redraw = 0;  // handled + repaint
    qint64 repaint = 0; // what Qt repaints for it
    QSize repainted;    // the queue's part on screen
};

DashboardFigures benchDashboard() {
    test::ServicesFixture f;
    f.signIn(1);
    MainWindow window(*f.services, f.clock);
    window.resize(1280, 800);
    window.show();
    const QDateTime now = f.clock.now();
    json first = json::array();
    json second = json::array();
    // The same occurrences in another order (a model reset); the head stays, so no new prompt opens.
    for (int i = 1; i <= 10; ++i) {
        first.push_back(ocorrencia(i, now));
        second.push_back(ocorrencia(i == 1 ? 1 : 12 - i, now));
    }
    json eventos = json::array();
    for (int i = 1; i <= 8; ++i)
        eventos.push_back({{"id", i},
                           {"codigo_conta", "1234"},
                           {"cliente_nome", "Loja"},
                           {"timestamp", "2026-12-16T08:50:00"},
                           {"descricao", "Disparo de alarme"},
                           {"zona", "00" + std::to_string(i)}});
    f.demo.server.respondNext("GET", QStringLiteral("/eventos"), 100000, 200,
                              QByteArray::fromStdString(eventos.dump()));

    // The screen's own reaction to changed() lies between these two connections.
    QElapsedTimer clock;
    qint64 start = 0;
    qint64 handled = 0;
    QObject::connect(f.services.get(), &AppServices::changed, [&] { start = clock.nsecsElapsed(); });
    window.router().go(QStringLiteral("/dashboard"));
    QObject::connect(f.services.get(), &AppServices::changed,
                     [&] { handled = clock.nsecsElapsed() - start; });
    clock.start();
    test::runTask(f.services->fetchEventos(20));

    std::vector<qint64> same, changed, dirty, paint;
    for (int i = 0; i < kSamples; ++i) {
        const bool swap = i % 2;
        f.demo.server.respondNext("GET", QStringLiteral("/ocorrencias"), 1, 200,
                                  QByteArray::fromStdString((swap ? second : first).dump()));
        test::runTask(f.services->fetchOcorrencias(QStringLiteral("aberta")));
        (i < 2 ? same : changed).push_back(handled);
        // What Qt repaints for it: the dirty widgets, on the next event-loop turn.
        const qint64 dirtyStart = clock.nsecsElapsed();
        QCoreApplication::processEvents();
        dirty.push_back(clock.nsecsElapsed() - dirtyStart);
        f.demo.server.respondNext("GET", QStringLiteral("/ocorrencias"), 1, 200,
                                  QByteArray::fromStdString((swap ? second : first).dump()));
        test::runTask(f.services->fetchOcorrencias(QStringLiteral("aberta")));
        same.push_back(handled);
        const qint64 before = clock.nsecsElapsed();
        window.repaint();
        paint.push_back(clock.nsecsElapsed() - before);
    }
    report("dashboard: changed() handled, lists unchanged", same);
    report("dashboard: changed() handled, queue reordered", changed);
    report("dashboard: repaint of what changed (the queue rows)", dirty);
    std::vector<qint64> total;
    for (size_t i = 0; i < changed.size() && i < dirty.size(); ++i)
        total.push_back(changed[i] + dirty[i]);
    report("dashboard: redraw after a notification (handled + repaint)", total);
    report("dashboard: full paint of the 1280x800 window (worst case)", paint);
    const QWidget* queue = window.findChild<QAbstractItemView*>(QStringLiteral("dashboardFila"))->viewport();
    return {median(total), median(dirty), queue->visibleRegion().boundingRect().size()};
}

void benchQueue() {
    OcorrenciaListView view(OcorrenciaListModel::Style::Fila);
    view.resize(1280, 736);
    view.show();
    const QDateTime now = QDateTime::currentDateTime();
    json a = json::array();
    json b = json::array();
    for (int i = 1; i <= 1000; ++i) {
        a.push_back(ocorrencia(i, now));
        b.push_back(ocorrencia(i + 1000, now));
    }
    const QList<OcorrenciaModel> listA = decoded(a);
    const QList<OcorrenciaModel> listB = decoded(b);
    const OcorrenciaListModel::Context context{now, 120, 7};
    std::vector<qint64> reset, paint;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kSamples; ++i) {
        view.verticalScrollBar()->setValue((i * 977) % std::max(1, view.verticalScrollBar()->maximum()));
        const qint64 t0 = clock.nsecsElapsed();
        view.setOcorrencias(i % 2 ? listB : listA, context);
        const qint64 t1 = clock.nsecsElapsed();
        // The view lays its rows out on the next event-loop turn, then paints: both are the frame.
        QCoreApplication::processEvents();
        const QPixmap frame = view.viewport()->grab();
        const qint64 t2 = clock.nsecsElapsed();
        Q_UNUSED(frame);
        reset.push_back(t1 - t0);
        paint.push_back(t2 - t1);
    }
    report("queue: replace 1,000 occurrences (model reset)", reset);
    report("queue: paint one frame of the list", paint);
    std::vector<qint64> total;
    for (size_t i = 0; i < reset.size(); ++i)
        total.push_back(reset[i] + paint[i]);
    report("queue: reset + paint", total);
    std::printf("queue: per occurrence (reset) %.2f us\n",
                double(*std::min_element(reset.begin(), reset.end())) / 1000.0 / 1000.0);
    // One frame as the operator scrolls the queue, beside a bare list frame with as many rows.
    const int rows = visibleRows(view);
    const qint64 frame = scrollFrame(view);
    std::printf("queue: %d rows visible in %dx%d\n", rows, view.viewport()->width(),
                view.viewport()->height());
    ratioLine("queue: one frame (scroll step) / bare list frame", frame, "bare list",
              bareListFrame(view.size(), rows));
}

void benchClientes() {
    RecordListView view;
    view.resize(928, 620);
    view.show();
    constexpr int kClientes = 5000;
    QList<ClienteModel> clientes;
    for (int i = 1; i <= kClientes; ++i) {
        ClienteModel c;
        c.id = i;
        c.nome = QStringLiteral("Cliente %1 — Ed. Solar das Palmeiras").arg(i);
        c.codigo_conta = QStringLiteral("%1").arg(i, 4, 16, QLatin1Char('0')).toUpper();
        c.fabricante = i % 3 ? QStringLiteral("intelbras") : QStringLiteral("jfl");
        c.cidade = QStringLiteral("Florianópolis");
        if (i % 2)
            c.status_alarme = QStringLiteral("armado");
        clientes.append(c);
    }
    const auto rows = [](const QList<ClienteModel>& list) {
        QList<RecordRow> out;
        out.reserve(list.size());
        for (const ClienteModel& c : list)
            out.append(LiveClientesPage::rowFor(c));
        return out;
    };
    std::vector<qint64> first, reload, scroll;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 40; ++i) {
        view.setRows({});
        const qint64 t0 = clock.nsecsElapsed();
        view.setRows(rows(clientes));
        QCoreApplication::processEvents();
        const QPixmap frame = view.viewport()->grab();
        Q_UNUSED(frame);
        first.push_back(clock.nsecsElapsed() - t0);
    }
    for (int i = 0; i < kSamples; ++i) {
        // The usual reload: the same clients, one of them armed or disarmed meanwhile.
        QList<ClienteModel> next = clientes;
        next[(i * 37) % kClientes].status_alarme =
            i % 2 ? std::optional<QString>() : QStringLiteral("armado");
        const qint64 t0 = clock.nsecsElapsed();
        view.setRows(rows(next));
        QCoreApplication::processEvents();
        const QPixmap frame = view.viewport()->grab();
        Q_UNUSED(frame);
        reload.push_back(clock.nsecsElapsed() - t0);
        const qint64 t1 = clock.nsecsElapsed();
        view.verticalScrollBar()->setValue((i * 977) % std::max(1, view.verticalScrollBar()->maximum()));
        const QPixmap scrolled = view.viewport()->grab();
        Q_UNUSED(scrolled);
        scroll.push_back(clock.nsecsElapsed() - t1);
    }
    report("clients: 5,000 clients drawn into an empty list (+ paint)", first);
    report("clients: reload of 5,000 with one changed (+ paint)", reload);
    report("clients: one scroll step painted", scroll);
}

} // namespace

int main(int argc, char* argv[]) {
    bench::UiBenchApp ui(argc, argv);
    const DashboardFigures dashboard = benchDashboard();
    ratioLine("dashboard: redraw after a notification / bare window repaint", dashboard.redraw,
              "bare 1280x800 window", bareWindowRepaint(QSize(1280, 800)));
    const QByteArray area = QByteArray::number(dashboard.repainted.width()) + 'x' +
                            QByteArray::number(dashboard.repainted.height());
    ratioLine("dashboard: repaint of what changed / bare list repaint of the same area", dashboard.repaint,
              ("bare list, " + area).constData(), bareListRepaint(dashboard.repainted));
    benchQueue();
    benchClientes();
    return 0;
}
