// Queue and hold list: badges, SLA, lock owners, the channel strip, reloads that keep the place,
// and the hold list's menu.
#include "app_state/app_services.h"
#include "components/notice_card.h"
#include "components/ocorrencia_delegate.h"
#include "components/ocorrencia_list_view.h"
#include "run_task.h"
#include "screen_data.h"
#include "services/api_client.h"
#include "services/websocket_service.h"
#include "shell/page.h"
#include "shell/router.h"
#include "shell_fixture.h"

#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QtTest>

using namespace korva;
using namespace korva::test;
using json = nlohmann::json;
using Badge = OcorrenciaListModel::Badge;

namespace {
// Clears earlier prepared replies so that a stale one cannot answer the next load. The 10000 lets
// this list keep answering every later `/ocorrencias` GET, including the page's own reloads, until
// the next call replaces it.
void serveOcorrencias(ShellFixture& shell, const json& list) {
    shell.server().clearPrepared();
    shell.server().respondNext("GET", QStringLiteral("/ocorrencias"), 10000, 200,
                               QByteArray::fromStdString(list.dump()));
}

// Polls until the API client has no request in flight, so the test ends with nothing outstanding.
void waitIdle(ShellFixture& shell) {
    QTRY_COMPARE(shell.app().api().pendingRequests(), 0);
}

// Looks the occurrence up by id only, and returns false for an empty list.
bool lists(const QList<OcorrenciaModel>& list, qint64 id) {
    return std::any_of(list.cbegin(), list.cend(), [id](const OcorrenciaModel& o) { return o.id == id; });
}
} // namespace

// Each slot builds its own `ShellFixture` and logs in, so no state carries between slots. Fixed
// JSON goes through `serveOcorrencias`; otherwise the demo server's own data is used.
class TestLiveFilaPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initUiTestCase(); }
    void queueMarksLockOwnersAndSla();
    void reloadKeepsSelectionAndScroll();
    void holdListAndItsMenu();
};

// Checks the queue rows: the badge and subtitle depend on who holds the lock, and the SLA flag and
// badge colour depend on age and level. It also checks that the strip hides once the socket has
// been up, that time alone pushes a row over its SLA, that a click opens the detail page, and that
// an empty reply shows the empty label.
void TestLiveFilaPage::queueMarksLockOwnersAndSla() {
    ShellFixture shell;
    shell.login(1);
    // `me` is the logged-in operator. Row 1 is locked by `me`, and `me + 100` gives a lock owner
    // that cannot be `me`.
    const qint64 me = shell.app().me()->id;
    const QDateTime now = shell.services.clock.now();
    serveOcorrencias(
        shell,
        json::array({
            ocorrenciaJson(1, QStringLiteral("Minha"), 10, now, {{"operador_travado_id", me}}),
            ocorrenciaJson(2, QStringLiteral("Outro"), 10, now,
                           {{"operador_travado_id", me + 100}, {"operador_travado_nome", "Juliana Ramos"}}),
            ocorrenciaJson(3, QStringLiteral("Sem nome"), 10, now, {{"operador_travado_id", me + 100}}),
            ocorrenciaJson(4, QStringLiteral("Livre"), 130, now, {{"prioridade", 0}, {"nivel", "atencao"}}),
            ocorrenciaJson(5, QStringLiteral("Atenção"), 10, now, {{"nivel", "atencao"}, {"prioridade", 7}}),
        }));
    Page* page = shell.go(QStringLiteral("/liveFila"));
    auto* lista = page->findChild<OcorrenciaListView*>(QStringLiteral("filaLista"));
    // Loading is asynchronous, so this waits for all five rows before attaching the tester. The
    // tester then watches every later model signal until the slot ends.
    QTRY_COMPARE(lista->listModel()->rowCount(), 5);
    QAbstractItemModelTester tester(lista->listModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    const OcorrenciaListModel* model = lista->listModel();

    QCOMPARE(model->row(0).badge, Badge::Person);
    QCOMPARE(model->row(0).subtitle, QStringLiteral("disparo | Sala, Cozinha"));
    QCOMPARE(model->row(1).badge, Badge::Lock);
    QCOMPARE(model->row(1).subtitle, QStringLiteral("disparo | Em atendimento: Juliana Ramos"));
    // Row 2 has a foreign lock with no name, so the subtitle falls back to the generic "outro
    // operador".
    QCOMPARE(model->row(2).subtitle, QStringLiteral("disparo | Em atendimento: outro operador"));
    // 130 s with the default SLA of 120 s: marked whatever the level; priority 0 is shown.
    QVERIFY(model->row(3).overSla);
    QCOMPARE(model->row(3).badge, Badge::Priority);
    QCOMPARE(model->row(3).badgeText, QStringLiteral("0"));
    QCOMPARE(model->row(3).badgeColor, QColor(0xB7, 0x1C, 0x1C));
    QVERIFY(!model->row(4).overSla);
    QCOMPARE(model->row(4).badgeColor, QColor(0xF4, 0x43, 0x36));
    QCOMPARE(model->row(4).badgeText, QStringLiteral("7"));
    QCOMPARE(model->row(0).badgeColor, QColor(0xFF, 0x98, 0x00));
    QVERIFY(!page->findChild<QLabel*>(QStringLiteral("filaVazia"))->isVisible());

    // The strip follows the real-time channel.
    auto* strip = page->findChild<NoticeCard*>(QStringLiteral("filaSemSync"));
    QVERIFY(strip->isVisible());
    QTRY_VERIFY(shell.app().ws().socketOpen());
    // The fake clock has to pass `upCheckDelay` after the socket opens before the strip hides.
    // Without the advance the strip would stay visible.
    shell.services.clock.advance(WebSocketService::upCheckDelay);
    QTRY_VERIFY(!strip->isVisible());

    // Time alone brings an occurrence over its SLA.
    QVERIFY(!model->row(4).overSla);
    // Row 4 is 10 s old. After 115 s more it is 125 s old, which is past the 120 s default, so
    // `overSla` flips with no reload.
    shell.services.clock.advance(std::chrono::seconds(115));
    QTRY_VERIFY(model->row(4).overSla);

    // A click opens the occurrence.
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualRect(model->index(1)).center());
    QTRY_COMPARE(shell.router().location(), QStringLiteral("/ocorrenciaDetalhe?id=2"));

    // Serving an empty list and navigating again builds a fresh page, whose empty label must show.
    serveOcorrencias(shell, json::array());
    page = shell.go(QStringLiteral("/liveFila"));
    QTRY_VERIFY(page->findChild<QLabel*>(QStringLiteral("filaVazia"))->isVisible());
    QCOMPARE(page->findChild<QLabel*>(QStringLiteral("filaVazia"))->text(), QStringLiteral("Fila vazia."));
}

// Sixty rows make the list scrollable. Three reloads then insert and remove, change a row in
// place, and reorder. After each one the selected id stays 41 and no model reset happens.
void TestLiveFilaPage::reloadKeepsSelectionAndScroll() {
    ShellFixture shell;
    shell.login(1);
    const QDateTime now = shell.services.clock.now();
    json list = json::array();
    for (int id = 1; id <= 60; ++id)
        list.push_back(ocorrenciaJson(id, QStringLiteral("Cliente %1").arg(id), 10, now));
    serveOcorrencias(shell, list);
    Page* page = shell.go(QStringLiteral("/liveFila"));
    auto* lista = page->findChild<OcorrenciaListView*>(QStringLiteral("filaLista"));
    QTRY_COMPARE(lista->listModel()->rowCount(), 60);
    QAbstractItemModelTester tester(lista->listModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Row 40 holds id 41, the id that every later check expects to stay selected.
    lista->setCurrentIndex(lista->listModel()->index(40));
    lista->verticalScrollBar()->setValue(1500);
    // The value is read back because `setValue` clamps to the scroll bar's maximum. The later
    // check compares against what actually applied.
    const int scroll = lista->verticalScrollBar()->value();
    QVERIFY(scroll > 0);

    // A new occurrence at the top and one gone: rows inserted and removed, the place is kept.
    list.erase(list.begin() + 5);
    list.insert(list.begin(), ocorrenciaJson(99, QStringLiteral("Nova"), 1, now));
    serveOcorrencias(shell, list);
    page->refresh();
    QTRY_COMPARE(lista->listModel()->row(0).id, qint64(99));
    QCOMPARE(lista->selectedId(), std::optional<qint64>(41));
    QCOMPARE(lista->verticalScrollBar()->value(), scroll);

    // Same occurrences, one of them changed: updated in place, nothing reset.
    QSignalSpy resets(lista->listModel(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(lista->listModel(), &QAbstractItemModel::dataChanged);
    // After the insert the list reads 99, 1, 2, 3…, so index 3 is id 3. Only its type changes, so
    // exactly one `dataChanged` is expected.
    list[3]["tipo"] = "panico";
    serveOcorrencias(shell, list);
    page->refresh();
    QTRY_COMPARE(changes.size(), 1);
    QCOMPARE(resets.size(), 0);
    QVERIFY(lista->listModel()->row(3).subtitle.startsWith(QStringLiteral("panico | ")));
    QCOMPARE(lista->selectedId(), std::optional<qint64>(41));

    // Reordered (the selected one rises to the top): rows move, still no reset, the selection follows.
    QSignalSpy moves(lista->listModel(), &QAbstractItemModel::rowsMoved);
    const auto selecionada =
        std::find_if(list.begin(), list.end(), [](const json& o) { return o.at("id") == 41; });
    // Rotating `[begin, sel+1)` brings id 41 to the front and shifts the rows before it down by
    // one, keeping their order.
    std::rotate(list.begin(), selecionada, selecionada + 1);
    serveOcorrencias(shell, list);
    page->refresh();
    QTRY_COMPARE(lista->listModel()->row(0).id, qint64(41));
    // The check is `>= 1`, not an exact count, so the test doesn't depend on how the model splits
    // the move into `rowsMoved` signals.
    QVERIFY(moves.size() >= 1);
    QCOMPARE(resets.size(), 0);
    QCOMPARE(lista->selectedId(), std::optional<qint64>(41));
    QCOMPARE(lista->listModel()->rowCount(), int(list.size()));

    // Enter opens the selected occurrence.
    lista->setFocus();
    QTest::keyClick(lista, Qt::Key_Return);
    QTRY_COMPARE(shell.router().location(), QStringLiteral("/ocorrenciaDetalhe?id=41"));
}

// Uses the demo server's real open occurrences, then locks the first two and puts them on hold. It
// checks the hold subtitle and badge and the two-action row menu: "Reabrir" sends a POST and moves
// the row out, and "Atender" opens the detail page. It also checks the "—" fallback and the empty
// label.
void TestLiveFilaPage::holdListAndItsMenu() {
    ShellFixture shell;
    shell.login(1);
    AppServices& app = shell.app();
    const QList<OcorrenciaModel> abertas = runTask(app.fetchOcorrencias(QStringLiteral("aberta")));
    QVERIFY(abertas.size() >= 2);
    const qint64 primeira = abertas.at(0).id;
    const qint64 segunda = abertas.at(1).id;
    // Each one is locked and then put on hold, so both must appear on `/liveEspera`.
    for (qint64 id : {primeira, segunda}) {
        runTask(app.travarOcorrencia(int(id), true));
        runTask(app.esperaOcorrencia(int(id), 30, QString()));
    }
    Page* page = shell.go(QStringLiteral("/liveEspera"));
    auto* lista = page->findChild<OcorrenciaListView*>(QStringLiteral("esperaLista"));
    // `rowOf` returns an optional, which is empty until the id is listed. The wait covers both ids
    // because the page loads asynchronously.
    QTRY_VERIFY(lista->listModel()->rowOf(primeira) && lista->listModel()->rowOf(segunda));
    const int row = *lista->listModel()->rowOf(primeira);
    // The return time in local time, "dd/MM/yyyy HH:mm:ss".
    QVERIFY(QRegularExpression(QStringLiteral(" \\| Retorno: \\d\\d/\\d\\d/20\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                .match(lista->listModel()->row(row).subtitle)
                .hasMatch());
    QCOMPARE(lista->listModel()->row(row).badge, Badge::Pause);

    // "Reabrir" moves it to the queue.
    shell.server().clearRequestLog();
    // Clicking the delegate's menu area, not the row body, opens the menu. The route check below
    // confirms that the click did not navigate.
    QTest::mouseClick(
        lista->viewport(), Qt::LeftButton, {},
        OcorrenciaDelegate::menuRect(lista->visualRect(lista->listModel()->index(row))).center());
    QTRY_VERIFY(page->findChild<QMenu*>(QStringLiteral("esperaMenu")));
    auto* menu = page->findChild<QMenu*>(QStringLiteral("esperaMenu"));
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Atender"));
    QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Reabrir"));
    QCOMPARE(shell.router().routeName(), QStringLiteral("LiveEsperaPage"));
    menu->findChild<QAction*>(QStringLiteral("esperaReabrir"))->trigger();
    menu->close();
    QTRY_VERIFY(!lista->listModel()->rowOf(primeira));
    // After reopening, the occurrence is gone from the hold list but still present in
    // `app.ocorrencias()`.
    QVERIFY(lists(app.ocorrencias(), primeira));
    bool reaberta = false;
    // The request log is scanned for a POST to this occurrence's `reabrir` path.
    for (const demo::LoggedRequest& request : shell.server().requestLog())
        reaberta |= request.method == "POST" &&
                    request.path == QStringLiteral("/ocorrencias/%1/reabrir").arg(primeira);
    QVERIFY(reaberta);

    // "Atender" opens the other one.
    const int other = *lista->listModel()->rowOf(segunda);
    QTest::mouseClick(
        lista->viewport(), Qt::LeftButton, {},
        OcorrenciaDelegate::menuRect(lista->visualRect(lista->listModel()->index(other))).center());
    // The first menu can still be a child of the page after closing, so `findChildren` is searched
    // for the visible one.
    QMenu* second = nullptr;
    QTRY_VERIFY((second = [&]() -> QMenu* {
        for (QMenu* m : page->findChildren<QMenu*>(QStringLiteral("esperaMenu")))
            if (m->isVisible())
                return m;
        return nullptr;
    }()));
    second->findChild<QAction*>(QStringLiteral("esperaAtender"))->trigger();
    QTRY_COMPARE(shell.router().location(), QStringLiteral("/ocorrenciaDetalhe?id=%1").arg(segunda));

    // Without a return time the line says "—"; an empty list says so.
    const json semRetorno = ocorrenciaJson(77, QStringLiteral("Sem retorno"), 10, shell.services.clock.now(),
                                           {{"status", "espera"}});
    serveOcorrencias(shell, json::array({semRetorno}));
    page = shell.go(QStringLiteral("/liveEspera"));
    lista = page->findChild<OcorrenciaListView*>(QStringLiteral("esperaLista"));
    QTRY_COMPARE(lista->listModel()->rowCount(), 1);
    QCOMPARE(lista->listModel()->row(0).subtitle, QStringLiteral("disparo | Retorno: —"));
    serveOcorrencias(shell, json::array());
    page = shell.go(QStringLiteral("/liveEspera"));
    QTRY_VERIFY(page->findChild<QLabel*>(QStringLiteral("esperaVazia"))->isVisible());
    QCOMPARE(page->findChild<QLabel*>(QStringLiteral("esperaVazia"))->text(),
             QStringLiteral("Nenhuma ocorrência em espera."));
    // Waits for the last page's requests to finish before the fixture is destroyed.
    waitIdle(shell);
}

QTEST_MAIN(TestLiveFilaPage)
#include "test_live_fila_page.moc"
