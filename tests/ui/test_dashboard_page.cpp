// Dashboard: counters, the head of the queue with SLA marks, latest events, reloads by message
// kind, permission checks and the "Ocorrência pendente" prompt.
#include "app_state/app_services.h"
#include "components/channel_status_indicator.h"
#include "components/confirm_dialog.h"
#include "components/notice_card.h"
#include "components/ocorrencia_list_view.h"
#include "components/snack_bar.h"
#include "pages/dashboard_page/counter_card.h"
#include "pages/dashboard_page/dashboard_page.h"
#include "run_task.h"
#include "screen_data.h"
#include "services/api_client.h"
#include "services/websocket_service.h"
#include "shell/router.h"
#include "shell_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace korva;
using namespace korva::test;
using json = nlohmann::json;

namespace {
// Serves `list` for every occurrence list request from now on.
void serveOcorrencias(ShellFixture& shell, const json& list) {
    // The list is serialized to bytes here, so changing the json value after this call does not
    // change what the server returns.
    shell.server().respondNext("GET", QStringLiteral("/ocorrencias"), 10000, 200,
                               QByteArray::fromStdString(list.dump()));
}

// QTRY_COMPARE polls until no API request is in flight or its timeout runs out. On timeout the
// failure is recorded but only this helper returns, so the calling test keeps going with whatever
// state it has.
void waitIdle(ShellFixture& shell) {
    QTRY_COMPARE(shell.app().api().pendingRequests(), 0);
}

// Shows the dashboard and waits for its first load.
DashboardPage* openDashboard(ShellFixture& shell) {
    // Waiting for the count to rise above zero first is needed: right after navigation nothing may
    // have been sent yet, so a bare wait for zero could pass before the load even starts. If
    // either wait times out the helper returns nullptr instead of the page.
    auto* page = qobject_cast<DashboardPage*>(shell.go(QStringLiteral("/dashboard")));
    const bool started = QTest::qWaitFor([&] { return shell.app().api().pendingRequests() > 0; });
    const bool ended = QTest::qWaitFor([&] { return shell.app().api().pendingRequests() == 0; });
    return started && ended ? page : nullptr;
}

// Reads the text a CounterCard shows, found by its object name, so tests compare the displayed
// strings rather than the numbers behind them.
QString counter(ShellFixture& shell, const char* name) {
    return shell.find<CounterCard>(QString::fromLatin1(name))->value();
}
} // namespace

// Every slot builds its own ShellFixture with its own server, clock and login. No queued response,
// log or prompt state carries from one test to the next.
class TestDashboardPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first test slot, ahead of any ShellFixture being created.
    void initTestCase() { initUiTestCase(); }
    void countersWithAndWithoutDashboard();
    void headOfQueueWithSlaAndLatestEvents();
    void reloadsByMessageKind_data();
    void reloadsByMessageKind();
    void counterNeedsPermission();
    void promptOncePerHeadAndClosedWhenResolvedElsewhere();
    void promptKeyboard();
    void channelAndOtherCompanyNotices();
    void promptOffersAnOccurrenceNobodyElseHolds();
    void aColleagueFirstLeadsToTheNextFreeOne();
};

void TestDashboardPage::countersWithAndWithoutDashboard() {
    ShellFixture shell;
    shell.login(1);
    // The first dashboard load fails with 500, so the page has no dashboard data. Each count then
    // shows "0" and the average time shows a dash instead of a duration.
    shell.server().respondNext("GET", QStringLiteral("/dashboard"), 10000, 500, R"({"detail":"falhou"})");
    openDashboard(shell);
    QVERIFY(!shell.app().dashboard());
    for (const char* name :
         {"contadorPendentes", "contadorEmEspera", "contadorOnline", "contadorOffline", "contadorArmadas"})
        QCOMPARE(counter(shell, name), QStringLiteral("0"));
    QCOMPARE(counter(shell, "contadorTma"), QStringLiteral("—"));

    // Drops the failing reply queued above, so the next dashboard request gets the 200 body below
    // instead of another 500.
    shell.server().clearPrepared();
    shell.server().respondNext(
        "GET", QStringLiteral("/dashboard"), 10000, 200,
        R"({"pendentes":3,"em_espera":2,"online":40,"offline":5,"armadas":7,"tma_segundos_hoje":3725})");
    // F5 reloads the screen shown.
    QTest::keyClick(shell.window.get(), Qt::Key_F5);
    // QTRY is needed because the F5 reload finishes asynchronously. The remaining counters are
    // read only after the first one has changed.
    QTRY_COMPARE(counter(shell, "contadorPendentes"), QStringLiteral("3"));
    QCOMPARE(counter(shell, "contadorEmEspera"), QStringLiteral("2"));
    QCOMPARE(counter(shell, "contadorOnline"), QStringLiteral("40"));
    QCOMPARE(counter(shell, "contadorOffline"), QStringLiteral("5"));
    QCOMPARE(counter(shell, "contadorArmadas"), QStringLiteral("7"));
    // The duration is built from whole minutes and padded seconds, with no hours field: 3725 s =
    // 62 × 60 + 5, shown as "62m 05s".
    QCOMPARE(counter(shell, "contadorTma"), QStringLiteral("62m 05s"));

    // A failing reload keeps what was shown.
    shell.server().clearPrepared();
    shell.server().respondNext("GET", QStringLiteral("/dashboard"), 10000, 500, R"({"detail":"falhou"})");
    // The count is taken before the clock moves, so the wait below checks for a new dashboard
    // request rather than counting earlier ones.
    const int antes = shell.server().requestCount(QStringLiteral("/dashboard"), "GET");
    // Moving the fixture clock 10 s on is what starts the periodic reload; no key or call is
    // involved.
    shell.services.clock.advance(std::chrono::seconds(10));
    QTRY_VERIFY(shell.server().requestCount(QStringLiteral("/dashboard"), "GET") > antes);
    waitIdle(shell);
    // The earlier "3" is still shown after the 500, so a failed reload leaves the previous values
    // on screen.
    QCOMPARE(counter(shell, "contadorPendentes"), QStringLiteral("3"));
}

void TestDashboardPage::headOfQueueWithSlaAndLatestEvents() {
    ShellFixture shell;
    shell.login(1);
    // Ages passed to ocorrenciaJson are measured back from this fixture clock time. The subtitle
    // check below depends on that same instant.
    const QDateTime now = shell.services.clock.now();
    json list = json::array();
    list.push_back(ocorrenciaJson(1, QStringLiteral("Padaria Pão Quente"), 121, now));
    // Ages 121 and 120 sit one second either side of the 120 s SLA served below, which tests the
    // boundary. Row 1 also carries the "atencao" level.
    list.push_back(ocorrenciaJson(2, QStringLiteral("Farmácia"), 120, now, {{"nivel", "atencao"}}));
    // A null client name and an empty sector list cover the fallback title and the empty sector
    // field.
    list.push_back(
        ocorrenciaJson(3, QString(), 30, now, {{"cliente_nome", nullptr}, {"setores", json::array()}}));
    // 22 more rows make 25 in all, more than the head of the queue shows.
    for (int id = 4; id <= 25; ++id)
        list.push_back(ocorrenciaJson(id, QStringLiteral("Cliente %1").arg(id), 10, now));
    serveOcorrencias(shell, list);
    shell.server().respondNext("GET", QStringLiteral("/dashboard"), 10000, 200,
                               R"({"sla_segundos_atencao":120})");
    json eventos = json::array();
    // Only event 0 has a real client name, padded with spaces. The other 19 names are blank, and
    // the minute digit of the timestamp cycles with i % 10.
    for (int i = 0; i < 20; ++i)
        eventos.push_back({{"id", i + 1},
                           {"codigo_conta", "1234"},
                           {"cliente_nome", i == 0 ? "  Loja Centro  " : "   "},
                           {"timestamp", "2026-12-16T08:5" + std::to_string(i % 10) + ":00"},
                           {"codigo_cid", "1130"},
                           {"descricao", "Disparo de alarme"},
                           {"zona", std::to_string(i + 1)}});
    shell.server().respondNext("GET", QStringLiteral("/eventos"), 10000, 200,
                               QByteArray::fromStdString(eventos.dump()));
    openDashboard(shell);

    auto* fila = shell.find<OcorrenciaListView>(QStringLiteral("dashboardFila"));
    OcorrenciaListModel* model = fila->listModel();
    // 25 occurrences were served but the head shows only the first 10.
    QCOMPARE(model->rowCount(), 10);
    QVERIFY(fila->isVisible());
    QVERIFY(!shell.find<QLabel>(QStringLiteral("dashboardFilaVazia"))->isVisible());
    // 121 s is over an SLA of 120 s, 120 s is not.
    QVERIFY(model->row(0).overSla);
    // Row 0 gets a colour of its own from being over the SLA, even though its badge kind is Info.
    QCOMPARE(model->row(0).badgeColor, QColor(0xB7, 0x1C, 0x1C));
    QCOMPARE(model->row(0).badge, OcorrenciaListModel::Badge::Info);
    QVERIFY(!model->row(1).overSla);
    // Row 1's "atencao" level makes its badge a Warning with a different colour. Row 2, with
    // neither condition, has a third colour.
    QCOMPARE(model->row(1).badge, OcorrenciaListModel::Badge::Warning);
    QCOMPARE(model->row(1).badgeColor, QColor(0xF4, 0x43, 0x36));
    QCOMPARE(model->row(2).badgeColor, QColor(0xFF, 0x98, 0x00));
    QCOMPARE(model->row(0).title, QStringLiteral("Padaria Pão Quente"));
    // With cliente_nome null, the title expected for id 3 is "C3".
    QCOMPARE(model->row(2).title, QStringLiteral("C3"));
    // The subtitle joins type, sectors joined by ", " and the opening time with " | ". The opening
    // time is now minus the 121 s age, in local time, as dd/MM/yyyy HH:mm:ss.
    QCOMPARE(model->row(0).subtitle,
             QStringLiteral("disparo | Sala, Cozinha | ") +
                 now.addSecs(-121).toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    // An empty sector list still keeps its field, which leaves two separators side by side.
    QVERIFY(model->row(2).subtitle.startsWith(QStringLiteral("disparo |  | ")));

    QStringList titles;
    QStringList subtitles;
    // Indices 0 to 19 are probed because 20 events were served. The null and visibility checks
    // skip rows that are absent or hidden, and 8 remain.
    for (int i = 0; i < 20; ++i) {
        auto* row = shell.find<QWidget>(QStringLiteral("dashboardEvento_%1").arg(i));
        if (row && row->isVisible()) {
            titles.append(row->findChild<QLabel*>(QStringLiteral("eventoTitulo"))->text());
            subtitles.append(row->findChild<QLabel*>(QStringLiteral("eventoSubtitulo"))->text());
        }
    }
    QCOMPARE(titles.size(), 8);
    // The ISO timestamp is shown reformatted as day/month/year and time, followed by " — " and the
    // description.
    QCOMPARE(titles.first(), QStringLiteral("16/12/2026 08:50:00 — Disparo de alarme"));
    // The padded name is trimmed and added after the account code. Zona "1" is shown as "Zona 1".
    QCOMPARE(subtitles.at(0), QStringLiteral("1234 — Loja Centro | Zona 1"));
    // A name made only of spaces is left out together with its " — " separator.
    QCOMPARE(subtitles.at(1), QStringLiteral("1234 | Zona 2"));
    QVERIFY(!shell.find<QLabel>(QStringLiteral("dashboardEventosVazios"))->isVisible());

    // Opening an occurrence of the head needs no permission check.
    fila->setFocus();
    // Row 1 (id 2) is selected so that Return opens an occurrence other than the first one.
    fila->setCurrentIndex(model->index(1));
    QTest::keyClick(fila, Qt::Key_Return);
    QTRY_COMPARE(shell.router().location(), QStringLiteral("/ocorrenciaDetalhe?id=2"));

    // Empty lists.
    shell.server().clearPrepared();
    // Fresh empty replies for both lists, then a new visit to the dashboard, check each section's
    // empty-state label.
    serveOcorrencias(shell, json::array());
    shell.server().respondNext("GET", QStringLiteral("/eventos"), 10000, 200, "[]");
    openDashboard(shell);
    QTRY_VERIFY(shell.find<QLabel>(QStringLiteral("dashboardFilaVazia"))->isVisible());
    QCOMPARE(shell.find<QLabel>(QStringLiteral("dashboardFilaVazia"))->text(),
             QStringLiteral("Nenhuma ocorrência aberta."));
    // With no occurrences the list view itself is hidden, not just left empty.
    QVERIFY(!shell.find<OcorrenciaListView>(QStringLiteral("dashboardFila"))->isVisible());
    QTRY_VERIFY(shell.find<QLabel>(QStringLiteral("dashboardEventosVazios"))->isVisible());
}

void TestDashboardPage::reloadsByMessageKind_data() {
    // Each row gives one websocket message kind and the exact number of events and dashboard
    // requests that one push of it should cause.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("eventos");
    QTest::addColumn<int>("dashboard");
    // AppServices reloads some lists itself; the rest is the screen's own reload. Both ask in the
    // same turn, so they share one load of each list.
    QTest::newRow("event: events only") << QStringLiteral("event") << 1 << 0;
    QTest::newRow("ocorrencia: everything") << QStringLiteral("ocorrencia") << 1 << 1;
    QTest::newRow("connection: everything") << QStringLiteral("connection") << 1 << 1;
    // A keepalive reloads only the dashboard counters, not the events.
    QTest::newRow("keepalive: nothing") << QStringLiteral("keepalive") << 0 << 1;
    // Lock and status messages cause neither request here.
    QTest::newRow("ocorrencia_trava: nothing") << QStringLiteral("ocorrencia_trava") << 0 << 0;
    QTest::newRow("ocorrencia_status: nothing") << QStringLiteral("ocorrencia_status") << 0 << 0;
}

void TestDashboardPage::reloadsByMessageKind() {
    QFETCH(QString, kind);
    QFETCH(int, eventos);
    QFETCH(int, dashboard);
    ShellFixture shell;
    shell.login(1);
    // The socket must be open, or the pushed message below would never reach the client.
    QTRY_VERIFY(shell.app().ws().socketOpen());
    openDashboard(shell);
    // Clears the log after the first load so the counts below include only requests caused by the
    // push.
    shell.server().clearRequestLog();
    QSignalSpy received(&shell.app().ws(), &WebSocketService::notificationReceived);
    shell.server().pushWs(kind, json::object());
    // The spy confirms the message arrived before waitIdle runs. Without it, waitIdle could pass
    // before any reload had started.
    QTRY_COMPARE(received.size(), 1);
    waitIdle(shell);
    QCOMPARE(shell.server().requestCount(QStringLiteral("/eventos"), "GET"), eventos);
    QCOMPARE(shell.server().requestCount(QStringLiteral("/dashboard"), "GET"), dashboard);
}

void TestDashboardPage::counterNeedsPermission() {
    ShellFixture shell;
    shell.login(2); // an operator: administrators may open every module
    // The same operator, now without the queue.
    json me = json::parse(
        QByteArray(runTask(shell.app().api().get(QStringLiteral("/auth/me"))).body).toStdString());
    me["permissoes"]["fila"] = false;
    shell.server().respondNext("GET", QStringLiteral("/auth/me"), 1, 200,
                               QByteArray::fromStdString(me.dump()));
    // fetchMe must finish before canAccess is checked, because canAccess reads the refreshed
    // permissions.
    runTask(shell.app().fetchMe());
    QVERIFY(!shell.app().canAccess(QStringLiteral("fila")));
    openDashboard(shell);
    // The queue may open the pending prompt; closing it keeps the clicks below from going to the
    // dialog.
    if (auto* prompt = qobject_cast<DashboardPage*>(shell.page())->openPrompt())
        prompt->reject();

    // Without "fila", clicking the pending counter leaves the route unchanged and only shows the
    // snack bar message.
    QTest::mouseClick(shell.find<CounterCard>(QStringLiteral("contadorPendentes")), Qt::LeftButton);
    QCOMPARE(shell.router().routeName(), QStringLiteral("DashboardPage"));
    QCOMPARE(shell.window->snackBar().history().last().text,
             QStringLiteral("Sem permissão para acessar este módulo."));

    // The waiting counter still navigates, so the "fila" check covers only the pending counter.
    QTest::mouseClick(shell.find<CounterCard>(QStringLiteral("contadorEmEspera")), Qt::LeftButton);
    QTRY_COMPARE(shell.router().location(), QStringLiteral("/liveEspera"));
}

void TestDashboardPage::promptOncePerHeadAndClosedWhenResolvedElsewhere() {
    ShellFixture shell;
    shell.login(1);
    const QDateTime now = shell.services.clock.now();
    const json a = ocorrenciaJson(501, QStringLiteral("Mercado Bom Preço"), 30, now);
    // b overrides the type to "panico"; a keeps the default type shown as "disparo" in the prompt
    // text.
    const json b = ocorrenciaJson(502, QStringLiteral("Escola Aurora"), 10, now, {{"tipo", "panico"}});
    serveOcorrencias(shell, json::array({a}));
    auto* page = openDashboard(shell);
    QTRY_VERIFY(page->openPrompt());
    QCOMPARE(page->openPromptId(), std::optional<qint64>(501));
    // The prompt text is "#id — client name", a newline, then the occurrence type.
    QCOMPARE(page->openPrompt()->findChild<QLabel*>(QStringLiteral("dialogText"))->text(),
             QStringLiteral("#501 — Mercado Bom Preço\ndisparo"));
    QCOMPARE(page->openPrompt()->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(),
             QStringLiteral("Ocorrência pendente"));

    // "Depois", then a reload: the same head is not prompted again.
    page->openPrompt()->findChild<QPushButton*>(QStringLiteral("ocorrenciaPendenteDepois"))->click();
    QTRY_VERIFY(!page->openPrompt());
    QVERIFY(!page->openPromptId());
    // The same list is served again. Both the prompt and its id stay cleared, so a dismissed head
    // is remembered across reloads.
    page->refresh();
    waitIdle(shell);
    // Absence cannot be polled with QTRY, so queued events get one pass before the check.
    QCoreApplication::processEvents();
    QVERIFY(!page->openPrompt());

    // A new head is prompted; when another operator resolves it the prompt closes by itself.
    shell.server().clearPrepared();
    serveOcorrencias(shell, json::array({b}));
    page->refresh();
    QTRY_COMPARE(page->openPromptId(), std::optional<qint64>(502));
    // QPointer goes null if the dialog is deleted when it closes, so the check below accepts
    // either deletion or hiding.
    QPointer<ConfirmDialog> prompt = page->openPrompt();
    QVERIFY(prompt->isVisible());
    QCOMPARE(prompt->findChild<QLabel*>(QStringLiteral("dialogText"))->text(),
             QStringLiteral("#502 — Escola Aurora\npanico"));
    shell.server().clearPrepared();
    // An empty queue stands for the head being resolved elsewhere. The prompt closes and the route
    // does not change.
    serveOcorrencias(shell, json::array());
    page->refresh();
    QTRY_VERIFY(prompt.isNull() || !prompt->isVisible());
    QVERIFY(!page->openPromptId());
    QCOMPARE(shell.router().routeName(), QStringLiteral("DashboardPage"));

    // Back in the queue (a hold that ended, a reopening): offered again.
    shell.server().clearPrepared();
    // Once 502 has left the queue and returned, it is prompted again, so its dismissal is not kept
    // after it leaves.
    serveOcorrencias(shell, json::array({b}));
    page->refresh();
    QTRY_COMPARE(page->openPromptId(), std::optional<qint64>(502));
}

void TestDashboardPage::promptKeyboard() {
    ShellFixture shell;
    shell.login(1);
    const QDateTime now = shell.services.clock.now();
    serveOcorrencias(shell, json::array({ocorrenciaJson(601, QStringLiteral("Posto Avenida"), 5, now)}));
    auto* page = openDashboard(shell);
    QTRY_VERIFY(page->openPrompt());
    // Escape is "Depois".
    QTest::keyClick(page->openPrompt(), Qt::Key_Escape);
    QTRY_VERIFY(!page->openPrompt());
    QCOMPARE(shell.router().routeName(), QStringLiteral("DashboardPage"));

    shell.server().clearPrepared();
    // 602 is now ahead of the dismissed 601 and is prompted. 601 stays dismissed.
    serveOcorrencias(shell, json::array({ocorrenciaJson(602, QStringLiteral("Clínica Vida"), 5, now),
                                         ocorrenciaJson(601, QStringLiteral("Posto Avenida"), 5, now)}));
    page->refresh();
    QTRY_COMPARE(page->openPromptId(), std::optional<qint64>(602));
    // Enter is "Atender": the alarm is taken and the occurrence opens.
    QTest::keyClick(page->openPrompt(), Qt::Key_Return);
    QTRY_COMPARE(shell.router().location(), QStringLiteral("/ocorrenciaDetalhe?id=602"));
    // Confirming with Enter both navigates to the occurrence and marks the alarm as taken in the
    // app state.
    QVERIFY(shell.app().alarmeAtendido());
}

void TestDashboardPage::channelAndOtherCompanyNotices() {
    ShellFixture shell;
    shell.login(0);
    openDashboard(shell);
    auto* semSync = shell.find<NoticeCard>(QStringLiteral("dashboardSemSync"));
    // The notice shows until the channel counts as connected, not merely until the socket opens.
    QVERIFY(semSync->isVisible());
    QCOMPARE(semSync->titleLabel()->text(), QStringLiteral("Sem sync em tempo real — reconectando…"));
    QTRY_VERIFY(shell.app().ws().socketOpen());
    // connected() turns true only after the fixture clock passes upCheckDelay. socketOpen() alone
    // is not enough.
    shell.services.clock.advance(WebSocketService::upCheckDelay);
    QTRY_VERIFY(shell.app().ws().connected());
    QTRY_VERIFY(!semSync->isVisible());
    // The channel's state in the top bar (on every screen), and when the data last came in.
    auto* status = shell.find<ChannelStatusIndicator>(QStringLiteral("channelStatus"));
    QVERIFY(status && status->isVisible());
    QCOMPARE(status->view().text, QStringLiteral("Conectado"));
    QTRY_VERIFY(shell.find<QLabel>(QStringLiteral("dashboardAtualizado"))
                    ->text()
                    .startsWith(QStringLiteral("Atualizado às ")));

    auto* outra = shell.find<NoticeCard>(QStringLiteral("dashboardOutraEmpresa"));
    QVERIFY(!outra->isVisible());
    // The result goes through dump and parse to get a plain json array. The other company is
    // picked by its slug, and outraId staying 0 means it was not found.
    const json empresas = json::parse(runTask(shell.app().fetchEmpresas()).dump());
    qint64 outraId = 0;
    for (const json& empresa : empresas) {
        if (empresa.value("slug", "") == "vigilancia-norte")
            outraId = empresa.at("id").get<qint64>();
    }
    QVERIFY(outraId);
    // Switching company and then reopening the dashboard shows the notice with the active
    // company's slug.
    runTask(shell.app().switchEmpresa(outraId));
    openDashboard(shell);
    outra = shell.find<NoticeCard>(QStringLiteral("dashboardOutraEmpresa"));
    QTRY_VERIFY(outra->isVisible());
    QCOMPARE(outra->titleLabel()->text(), QStringLiteral("Operando como vigilancia-norte"));
    // Closes any pending prompt so the button click reaches the page.
    if (auto* prompt = qobject_cast<DashboardPage*>(shell.page())->openPrompt())
        prompt->reject();
    shell.find<QPushButton>(QStringLiteral("dashboardTrocarEmpresa"))->click();
    QTRY_COMPARE(shell.router().location(), QStringLiteral("/empresas"));
}

// "Atender" must not open an occurrence a colleague is handling while free ones wait.
void TestDashboardPage::promptOffersAnOccurrenceNobodyElseHolds() {
    ShellFixture shell;
    shell.login(1);
    const QDateTime now = shell.services.clock.now();
    // These fields mark an occurrence as locked by another operator, id 999.
    const json emUso = {{"operador_travado_id", 999}, {"operador_travado_nome", "Outro Operador"}};
    serveOcorrencias(shell, json::array({ocorrenciaJson(701, QStringLiteral("Loja Centro"), 50, now, emUso),
                                         ocorrenciaJson(702, QStringLiteral("Farmácia Lima"), 40, now)}));
    auto* page = openDashboard(shell);
    // 701 is older and listed first but locked, so the prompt skips to 702.
    QTRY_COMPARE(page->openPromptId(), std::optional<qint64>(702));
    page->openPrompt()->reject();

    // All held: nothing is offered (taking it would only meet the colleague's lock).
    shell.server().clearPrepared();
    serveOcorrencias(shell,
                     json::array({ocorrenciaJson(703, QStringLiteral("Padaria Sol"), 50, now, emUso)}));
    page->refresh();
    waitIdle(shell);
    // A short fixed wait gives a late prompt a chance to appear, since absence cannot be polled.
    QTest::qWait(50);
    QVERIFY(!page->openPrompt());
}

// Two operators see the same prompt: whoever is second is never left on a read-only screen.
void TestDashboardPage::aColleagueFirstLeadsToTheNextFreeOne() {
    ShellFixture shell;
    shell.login(1);
    const QDateTime now = shell.services.clock.now();
    const json emUso = {{"operador_travado_id", 999}, {"operador_travado_nome", "Outro Operador"}};
    // Each call clears queued replies and serves the given first item, followed by the free 712
    // and 713.
    const auto lista = [&](const json& primeira) {
        shell.server().clearPrepared();
        serveOcorrencias(shell,
                         json::array({primeira, ocorrenciaJson(712, QStringLiteral("Farmácia Lima"), 40, now),
                                      ocorrenciaJson(713, QStringLiteral("Padaria Sol"), 30, now)}));
    };
    lista(ocorrenciaJson(711, QStringLiteral("Loja Centro"), 50, now));
    auto* page = openDashboard(shell);
    QTRY_COMPARE(page->openPromptId(), std::optional<qint64>(711));

    // Taken by a colleague while the prompt is open: the next free one, with a word on the first.
    lista(ocorrenciaJson(711, QStringLiteral("Loja Centro"), 50, now, emUso));
    page->refresh();
    // The open prompt is replaced by one for the next free item rather than being kept or just
    // closed.
    QTRY_COMPARE(page->openPromptId(), std::optional<qint64>(712));
    QString texto;
    // The note about 711 and the text for 712 are joined from every label, so the check does not
    // depend on which label holds which part.
    for (const QLabel* label : page->openPrompt()->findChildren<QLabel*>())
        texto += label->text();
    QVERIFY2(texto.contains(
                 QStringLiteral("#711 já está em atendimento por Outro Operador\n\n#712 — Farmácia Lima")),
             qPrintable(texto));

    // The list was stale: "Atender" meets a lock. Back to the dashboard, offered the next one.
    shell.server().clearPrepared();
    serveOcorrencias(shell, json::array({ocorrenciaJson(711, QStringLiteral("Loja Centro"), 50, now, emUso),
                                         ocorrenciaJson(712, QStringLiteral("Farmácia Lima"), 40, now, emUso),
                                         ocorrenciaJson(713, QStringLiteral("Padaria Sol"), 30, now)}));
    // The lock attempt on 712 gets a 409, and the detail fetch then shows it locked. This sends
    // the flow back to the dashboard.
    shell.server().respondNext("POST", QStringLiteral("/ocorrencias/712/travar"), 1, 409,
                               R"({"detail":"Ocorrência em atendimento por Outro Operador."})");
    shell.server().respondNext(
        "GET", QStringLiteral("/ocorrencias/712"), 2, 200,
        QByteArray::fromStdString(
            ocorrenciaJson(712, QStringLiteral("Farmácia Lima"), 40, now, emUso).dump()));
    page->openPrompt()->confirmButton()->click();
    QTRY_COMPARE(shell.router().location(), QStringLiteral("/dashboard"));
    // The page pointer is fetched again because going to the dashboard may have put up a different
    // DashboardPage object.
    page = qobject_cast<DashboardPage*>(shell.page());
    QVERIFY(page);
    QTRY_COMPARE(page->openPromptId(), std::optional<qint64>(713));
    texto.clear();
    for (const QLabel* label : page->openPrompt()->findChildren<QLabel*>())
        texto += label->text();
    // The note now names 712, the item that failed, and the prompt moves on to 713.
    QVERIFY2(texto.contains(QStringLiteral("#712 já está em atendimento por Outro Operador\n\n#713")),
             qPrintable(texto));

    // Nothing else free: the word alone, on the dashboard.
    shell.server().clearPrepared();
    serveOcorrencias(shell, json::array({ocorrenciaJson(711, QStringLiteral("Loja Centro"), 50, now, emUso),
                                         ocorrenciaJson(713, QStringLiteral("Padaria Sol"), 30, now)}));
    // 713 also fails to lock, and no free item remains in the list served next.
    shell.server().respondNext("POST", QStringLiteral("/ocorrencias/713/travar"), 1, 409,
                               R"({"detail":"Em uso."})");
    shell.server().respondNext(
        "GET", QStringLiteral("/ocorrencias/713"), 2, 200,
        QByteArray::fromStdString(ocorrenciaJson(713, QStringLiteral("Padaria Sol"), 30, now, emUso).dump()));
    page->openPrompt()->confirmButton()->click();
    // The app first goes to the detail route for 713 and returns to the dashboard only after that.
    QTRY_COMPARE(shell.router().location(), QStringLiteral("/ocorrenciaDetalhe?id=713"));
    serveOcorrencias(shell,
                     json::array({ocorrenciaJson(711, QStringLiteral("Loja Centro"), 50, now, emUso),
                                  ocorrenciaJson(713, QStringLiteral("Padaria Sol"), 30, now, emUso)}));
    // After the list shows 713 locked too, the app goes back to the dashboard and reports it only
    // in the snack bar, with no new prompt.
    QTRY_COMPARE(shell.router().location(), QStringLiteral("/dashboard"));
    QTRY_VERIFY(!shell.window->snackBar().history().isEmpty());
    QCOMPARE(shell.window->snackBar().history().last().text,
             QStringLiteral("#713 já está em atendimento por Outro Operador"));
    QVERIFY(!qobject_cast<DashboardPage*>(shell.page())->openPrompt());
}

// QTEST_MAIN builds the application object and runs every private slot in declaration order. The
// moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestDashboardPage)
#include "test_dashboard_page.moc"
