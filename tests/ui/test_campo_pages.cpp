// The armed-panels, event-search and cameras screens against the in-process demo back end.
#include "app_state/app_services.h"
#include "clientes_seed.h"
#include "components/busy_button.h"
#include "components/notice_card.h"
#include "components/record_list_view.h"
#include "components/select_field.h"
#include "components/snack_bar.h"
#include "components/top_bar.h"
#include "config/route_paths.h"
#include "models/timestamp_text.h"
#include "pages/centrais_armadas_page/centrais_armadas_page.h"
#include "pages/live_cameras_page/live_cameras_page.h"
#include "pages/live_eventos_page/live_eventos_page.h"
#include "platform/clipboard.h"
#include "run_task.h"
#include "shell/router.h"
#include "shell/theme.h"
#include "shell_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace korva;
using namespace korva::test;

namespace {

// Armed-panel path, used to count GET requests and to read the last query sent.
const QString kCentraisPath = QStringLiteral("/centrais/armadas");
// Event-search path, kept apart from the plain "/eventos" listing fetch.
const QString kBuscaPath = QStringLiteral("/eventos/search");

// Keeps the copied text in memory so the copy button can be checked without touching the system
// clipboard.
class FakeClipboard : public Clipboard {
public:
    void setText(const QString& text) override { m_text = text; }
    QString text() const override { return m_text; }

private:
    QString m_text;
};

// Walks the request log from the newest entry back and returns the query of the latest request to
// that path.
QString ultimaQuery(ShellFixture& shell, const QString& path) {
    const QList<demo::LoggedRequest> log = shell.server().requestLog();
    for (auto it = log.crbegin(); it != log.crend(); ++it) {
        if (it->path == path)
            return it->query;
    }
    // A request that was never sent yields this marker, which matches no expected query and so
    // fails the comparison visibly.
    return QStringLiteral("<none>");
}

// Reads the subtitle role of each row in column 0, in list order.
QStringList subtitulos(RecordListView* lista) {
    QStringList out;
    for (int i = 0; i < lista->model()->rowCount(); ++i)
        out << lista->model()->index(i, 0).data(RecordListModel::SubtitleRole).toString();
    return out;
}

// The length of the snack bar history; tests compare it before and after an action to prove that
// no message appeared.
int snacks(ShellFixture& shell) {
    return int(shell.window->snackBar().history().size());
}

} // namespace

class TestCampoPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initUiTestCase(); }

    // --- Armed panels -------------------------------------------------------------------------

    void rowOfAPanel_data() {
        // Each row gives a panel's JSON, the expected subtitle, the expected icon and the lead
        // colour.
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("icon"); // empty: neither lock
        QTest::addColumn<QColor>("color");
        // The shared JSON is left open; each row appends its own fields and the closing brace.
        const QString base =
            QStringLiteral("{\"id\": 5, \"codigo_conta\": \"0042\", \"nome\": \"Padaria Sol\"");
        // Partition "2" appears as "Part. 2" and the status text gets a capital first letter.
        QTest::newRow("armed") << base +
                                      QStringLiteral(", \"particao\": \"2\", \"status_alarme\": \"armado\"}")
                               << "Part. 2 | Armado"
                               << "lock" << StateColors::green;
        // Without a "particao" field the subtitle falls back to "Part. 1".
        QTest::newRow("disarmed, no partition")
            << base + QStringLiteral(", \"status_alarme\": \"desarmado\"}") << "Part. 1 | Desarmado"
            << "lock_open" << StateColors::orange;
        // An unknown status is shown with its own letters, capital M included, in grey.
        QTest::newRow("other status keeps its letters")
            << base + QStringLiteral(", \"status_alarme\": \"parcialMente\"}") << "Part. 1 | ParcialMente"
            << QString() << StateColors::grey;
        // An empty status and a missing one both show an em dash.
        QTest::newRow("empty status") << base + QStringLiteral(", \"status_alarme\": \"\"}") << "Part. 1 | —"
                                      << QString() << StateColors::grey;
        QTest::newRow("no status") << base + QStringLiteral("}") << "Part. 1 | —" << QString()
                                   << StateColors::grey;
    }
    void rowOfAPanel() {
        QFETCH(QString, json);
        QFETCH(QString, subtitle);
        QFETCH(QString, icon);
        QFETCH(QColor, color);
        // rowFor is called on the class, so the row is built from the model alone, with no page or
        // server.
        const ClienteModel c = ClienteModel::fromJson(nlohmann::json::parse(json.toStdString()));
        const RecordRow row = CentraisArmadasPage::rowFor(c);
        QCOMPARE(row.title, QStringLiteral("0042 — Padaria Sol"));
        QCOMPARE(row.subtitle, subtitle);
        QCOMPARE(row.leadColor, color);
        // An empty expected icon still demands some icon, just neither lock.
        if (icon.isEmpty())
            QVERIFY(row.leadIcon != u"lock" && row.leadIcon != u"lock_open" && !row.leadIcon.isEmpty());
        else
            QCOMPARE(row.leadIcon, icon);
    }

    void segmentTitlesAndEmptyTexts_data() {
        // The key is both the suffix of the segment button's object name and the value expected in
        // "status=".
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("empty");
        QTest::addColumn<int>("status"); // of the prepared answer
        QTest::newRow("armadas") << "armado"
                                 << "Centrais Armadas"
                                 << "Nenhuma central armada." << 200;
        QTest::newRow("desarmadas") << "desarmado"
                                    << "Centrais Desarmadas"
                                    << "Nenhuma central desarmada com status conhecido." << 200;
        QTest::newRow("todas") << "todas"
                               << "Centrais — Todas"
                               << "Nenhuma central com status de arme conhecido." << 200;
        // A failing answer leaves the same empty list and empty text as an empty success, with no
        // snack.
        QTest::newRow("todas, failing") << "todas"
                                        << "Centrais — Todas"
                                        << "Nenhuma central com status de arme conhecido." << 503;
    }
    void segmentTitlesAndEmptyTexts() {
        QFETCH(QString, key);
        QFETCH(QString, title);
        QFETCH(QString, empty);
        QFETCH(int, status);
        ShellFixture shell;
        shell.login(1);
        auto* page = static_cast<CentraisArmadasPage*>(shell.go(routes::centraisArmadas));
        QCOMPARE(page->topBar()->title(), QStringLiteral("Centrais Armadas"));
        // Waits for the first load before reading rows.
        QTRY_VERIFY(!page->isLoading());
        // The demo company has armed panels: the list starts filled.
        QVERIFY(page->lista()->model()->rowCount() > 0);
        // Every initial row must be armed: the count of armed subtitles equals the row count.
        QVERIFY(subtitulos(page->lista()).filter(QStringLiteral("| Armado")).size() ==
                page->lista()->model()->rowCount());
        // Baselines taken before the segment change, so the checks below count only what it
        // causes.
        const int before = shell.server().requestCount(kCentraisPath, "GET");
        const int shown = snacks(shell);

        // An empty array for a success, an error detail for a failure, so the list ends up empty
        // in both cases.
        const QByteArray body =
            status == 200 ? QByteArray("[]") : QByteArray("{\"detail\": \"indisponível\"}");
        shell.server().respondNext("GET", kCentraisPath, 1, status, body);
        auto* segmento = page->findChild<QPushButton*>(QStringLiteral("centraisSegmento_") + key);
        QVERIFY(segmento);
        // Clicking the segment that is already chosen sends nothing, so F5 supplies the single
        // expected request.
        if (key == u"armado") {
            // The chosen segment does not load again; F5 does.
            segmento->click();
            QTest::keyClick(shell.window.get(), Qt::Key_F5);
        } else {
            // The keyboard reaches the segment and Enter picks it.
            segmento->setFocus();
            QTest::keyClick(segmento, Qt::Key_Return);
        }
        // Exactly one more request: the segment change must not fetch twice.
        QTRY_COMPARE(shell.server().requestCount(kCentraisPath, "GET"), before + 1);
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(ultimaQuery(shell, kCentraisPath), QStringLiteral("status=") + key);
        QCOMPARE(page->segmento(), key);
        QVERIFY(segmento->isChecked());
        QCOMPARE(page->topBar()->title(), title);
        // The prepared answer empties the list, so the segment-specific empty text shows.
        QCOMPARE(page->lista()->model()->rowCount(), 0);
        QCOMPARE(page->lista()->emptyText(), empty);
        QCOMPARE(snacks(shell), shown);
    }

    void todasListsBothStates() {
        ShellFixture shell;
        shell.login(1);
        auto* page = static_cast<CentraisArmadasPage*>(shell.go(routes::centraisArmadas));
        QTRY_VERIFY(!page->isLoading());
        const int armadas = page->lista()->model()->rowCount();
        page->findChild<QPushButton*>(QStringLiteral("centraisSegmento_todas"))->click();
        // Waits until the list has grown past the armed-only count, since "todas" adds the
        // disarmed panels.
        QTRY_VERIFY(!page->isLoading() && page->lista()->model()->rowCount() > armadas);
        const QStringList linhas = subtitulos(page->lista());
        QVERIFY(!linhas.filter(QStringLiteral("| Armado")).isEmpty());
        QVERIFY(!linhas.filter(QStringLiteral("| Desarmado")).isEmpty());
        // Nothing opens from a row.
        page->lista()->setCurrentIndex(page->lista()->model()->index(0, 0));
        QTest::keyClick(page->lista(), Qt::Key_Return);
        QCOMPARE(shell.page(), page);
    }

    // --- Event search -------------------------------------------------------------------------

    void rowOfAnEvent_data() {
        QTest::addColumn<QString>("descricao");
        QTest::addColumn<QVariant>("nome");
        QTest::addColumn<QVariant>("timestamp");
        QTest::addColumn<bool>("critical");
        QTest::addColumn<QString>("subtitleAfterTime");
        // One raw timestamp shared by the rows that have a time.
        const QVariant hora(QStringLiteral("2024-05-10T14:03:07Z"));
        // "PÂNICO" in capitals still counts as critical, and the padded name appears trimmed after
        // the account.
        QTest::newRow("panic in capitals") << "DISPARO DE PÂNICO" << QVariant(QStringLiteral(" Ana Souza "))
                                           << hora << true << " | 0042 — Ana Souza | CID 130 | Z3";
        // "incendio" without its accent still matches, and a blank name adds no " — " part.
        QTest::newRow("fire without accent") << "Alarme de incendio" << QVariant(QStringLiteral("   "))
                                             << hora << true << " | 0042 | CID 130 | Z3";
        // With no time the subtitle starts straight at " | ".
        QTest::newRow("panico without accent")
            << "botão panico" << QVariant() << QVariant() << true << " | 0042 | CID 130 | Z3";
        QTest::newRow("none of the words") << "Disparo de zona" << QVariant(QStringLiteral("Ana"))
                                           << QVariant() << false << " | 0042 — Ana | CID 130 | Z3";
        // The list marks panic and fire by name only; duress alone sounds the alert but is not red here.
        QTest::newRow("duress named with panic")
            << "Coação (pânico silencioso)" << QVariant() << QVariant() << true << " | 0042 | CID 130 | Z3";
        QTest::newRow("duress alone")
            << "Coação" << QVariant() << QVariant() << false << " | 0042 | CID 130 | Z3";
    }
    void rowOfAnEvent() {
        QFETCH(QString, descricao);
        QFETCH(QVariant, nome);
        QFETCH(QVariant, timestamp);
        QFETCH(bool, critical);
        QFETCH(QString, subtitleAfterTime);
        // Account, CID and zone are fixed, so every subtitle ends with "0042…| CID 130 | Z3".
        EventoModel e;
        e.descricao = descricao;
        e.codigo_conta = QStringLiteral("0042");
        e.codigo_cid = QStringLiteral("130");
        e.zona = QStringLiteral("3");
        if (nome.isValid())
            e.cliente_nome = nome.toString();
        if (timestamp.isValid())
            e.timestamp = timestamp.toString();
        const RecordRow row = LiveEventosPage::rowFor(e, 1);
        QCOMPARE(row.title, descricao);
        const QString hora = timestamp.isValid() ? formatTimestamp(timestamp.toString()) : QString();
        // The formatted time must differ from the raw text, otherwise the subtitle check below
        // could pass on an unformatted timestamp.
        QVERIFY(!timestamp.isValid() || hora != timestamp.toString());
        QCOMPARE(row.subtitle, hora + subtitleAfterTime);
        // Critical events get a red lead and the "warning" icon, all others a blue lead and some
        // other icon.
        QCOMPARE(row.leadColor, critical ? QColor(0xD3, 0x2F, 0x2F) : QColor(0x21, 0x96, 0xF3));
        QCOMPARE(row.leadIcon == u"warning", critical);
    }

    void searchSendsTrimmedFilters_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("conta");
        QTest::addColumn<QString>("fabricante");
        // enterIn is the object name of the field or button where Enter is pressed, so every route
        // into the search gets exercised.
        QTest::addColumn<QString>("enterIn"); // where Enter is pressed
        QTest::addColumn<QString>("query");
        // Blank and space-only filters are left out, leaving only "limit=200".
        QTest::newRow("all empty") << ""
                                   << "  "
                                   << ""
                                   << "eventosBuscar"
                                   << "limit=200";
        // The manufacturer is trimmed to "jfl" before it is sent.
        QTest::newRow("manufacturer with spaces") << ""
                                                  << ""
                                                  << "  jfl  "
                                                  << "eventosFabricante"
                                                  << "limit=200&fabricante=jfl";
        // Filters are trimmed and percent-encoded as UTF-8, "â" as %C3%A2 and the space as %20,
        // and sent in the order texto, codigo_conta, fabricante after the limit.
        QTest::newRow("all three, encoded")
            << " pânico geral "
            << " 0049 "
            << "intelbras"
            << "eventosTexto"
            << "limit=200&texto=p%C3%A2nico%20geral&codigo_conta=0049&fabricante=intelbras";
        QTest::newRow("account only") << ""
                                      << "0049"
                                      << ""
                                      << "eventosConta"
                                      << "limit=200&codigo_conta=0049";
    }
    void searchSendsTrimmedFilters() {
        QFETCH(QString, texto);
        QFETCH(QString, conta);
        QFETCH(QString, fabricante);
        QFETCH(QString, enterIn);
        QFETCH(QString, query);
        ShellFixture shell;
        shell.login(1);
        auto* page = static_cast<LiveEventosPage*>(shell.go(routes::liveEventos));
        QCOMPARE(page->topBar()->title(), QStringLiteral("Eventos em Tempo Real"));
        // Before any search the screen mirrors the shared event list of the app.
        QTRY_COMPARE(page->lista()->model()->rowCount(), int(shell.app().eventos().size()));
        QTRY_VERIFY(shell.server().requestCount(QStringLiteral("/eventos"), "GET") >= 1);
        // The first listing sends only the limit.
        QCOMPARE(ultimaQuery(shell, QStringLiteral("/eventos")), QStringLiteral("limit=200"));

        page->texto()->setText(texto);
        page->conta()->setText(conta);
        page->fabricante()->setText(fabricante);
        auto* target = page->findChild<QWidget*>(enterIn);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        // Exactly one search request per Enter.
        QTRY_COMPARE(shell.server().requestCount(kBuscaPath, "GET"), 1);
        QCOMPARE(ultimaQuery(shell, kBuscaPath), query);
        QTRY_VERIFY(!page->isSearching());
        // The result replaced the shared list and the screen shows it.
        QCOMPARE(page->lista()->model()->rowCount(), int(shell.app().eventos().size()));
        // With an account filter, every subtitle must contain " | " and that account.
        if (!conta.trimmed().isEmpty()) {
            // Seeded events of that account exist: an account-only search finds some.
            QVERIFY(page->lista()->model()->rowCount() > 0 || !texto.trimmed().isEmpty());
            for (const QString& linha : subtitulos(page->lista()))
                QVERIFY2(linha.contains(QStringLiteral(" | ") + conta.trimmed()), qPrintable(linha));
        }
    }

    void searchCannotRunTwiceAndFailsQuietly() {
        ShellFixture shell;
        shell.login(1);
        auto* page = static_cast<LiveEventosPage*>(shell.go(routes::liveEventos));
        QTRY_VERIFY(page->lista()->model()->rowCount() > 0);
        const int linhas = page->lista()->model()->rowCount();
        const int shown = snacks(shell);

        // A slow search that fails: the button is busy, Enter and clicks do not send another one.
        shell.server().delayNext("GET", kBuscaPath, 1, 400);
        shell.server().respondNext("GET", kBuscaPath, 1, 500, "{\"detail\": \"falhou\"}");
        page->buscarButton()->click();
        // Busy state is set at once by the click, before any reply arrives.
        QVERIFY(page->isSearching());
        QVERIFY(page->buscarButton()->isBusy());
        QVERIFY(!page->buscarButton()->isEnabled());
        // Both repeat attempts fall on the busy button and so send nothing.
        page->buscarButton()->click();
        page->texto()->setFocus();
        QTest::keyClick(page->texto(), Qt::Key_Return);
        QTRY_VERIFY(!page->isSearching());
        QVERIFY(page->buscarButton()->isEnabled());
        // Still one request, and the failure leaves the list untouched and shows no snack.
        QCOMPARE(shell.server().requestCount(kBuscaPath, "GET"), 1);
        QCOMPARE(page->lista()->model()->rowCount(), linhas);
        QCOMPARE(snacks(shell), shown);

        // Free again.
        QTest::keyClick(page->texto(), Qt::Key_Return);
        QTRY_COMPARE(shell.server().requestCount(kBuscaPath, "GET"), 2);
        QTRY_VERIFY(!page->isSearching());
    }

    // --- Cameras ------------------------------------------------------------------------------

    void openingAStream_data() {
        QTest::addColumn<QString>("camera"); // the JSON fields besides id and local
        QTest::addColumn<QString>("stored"); // the address as stored; empty: none
        QTest::addColumn<QString>("opened"); // what the player is asked to open
        QTest::newRow("IP only: prefix added")
            << "\"equipamento\": \"Dome\", \"endereco_ip\": \"192.168.0.10:554/stream1\""
            << "192.168.0.10:554/stream1"
            << "rtsp://192.168.0.10:554/stream1";
        // stream_url wins over endereco_ip and is opened unchanged.
        QTest::newRow("rtsp URL unchanged")
            << "\"equipamento\": \"Dome\", \"stream_url\": \"rtsp://10.0.0.5:554/live?ch=1\", "
               "\"endereco_ip\": \"10.0.0.9\""
            << "rtsp://10.0.0.5:554/live?ch=1"
            << "rtsp://10.0.0.5:554/live?ch=1";
        // With neither address the card shows an em dash and playing gives a message instead.
        QTest::newRow("neither address") << "\"equipamento\": \"Dome\", \"ativo\": false"
                                         << ""
                                         << "";
    }
    void openingAStream() {
        QFETCH(QString, camera);
        QFETCH(QString, stored);
        QFETCH(QString, opened);
        ShellFixture shell;
        auto clipboard = std::make_shared<FakeClipboard>();
        // The fixture's window is replaced with one holding the fake clipboard, then sized and
        // shown before login and navigation.
        shell.window =
            std::make_unique<MainWindow>(shell.app(), shell.services.clock, shell.urlLauncher, clipboard);
        shell.window->resize(1024, 720);
        shell.window->show();
        shell.login(1);
        // Loading the clients fills the screen's combo; at least two are needed because index 1 is
        // chosen below.
        const QList<ClienteModel> clientes = runTask(shell.app().fetchClientes());
        QVERIFY(clientes.size() > 1);
        auto* page = static_cast<LiveCamerasPage*>(shell.go(routes::liveCameras));
        QCOMPARE(page->topBar()->title(), QStringLiteral("Câmeras RTSP"));
        QComboBox* combo = page->clientes()->comboBox();
        QCOMPARE(combo->count(), int(clientes.size()));

        const ClienteModel& cliente = clientes.at(1);
        const QString path = QStringLiteral("/clientes/%1/cameras").arg(cliente.id);
        // A single camera, id 71 at "Portão", with the row's fields spliced in.
        shell.server().respondNext(
            "GET", path, 1, 200,
            (QStringLiteral("[{\"id\": 71, \"cliente_id\": %1, \"local\": \"Portão\", ").arg(cliente.id) +
             camera + QStringLiteral("}]"))
                .toUtf8());
        combo->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, so the test emits it to stand for a user's
        // choice.
        Q_EMIT combo->activated(1);
        QTRY_COMPARE(page->lista()->model()->rowCount(), 1);
        QVERIFY(!page->isLoading());
        QCOMPARE(shell.server().requestCount(path, "GET"), 1);
        const QModelIndex card = page->lista()->model()->index(0, 0);
        QCOMPARE(card.data().toString(), QStringLiteral("Portão"));
        // The subtitle is the equipment, a newline, then the stored address or an em dash.
        QCOMPARE(card.data(RecordListModel::SubtitleRole).toString(),
                 QStringLiteral("Dome\n") + (stored.isEmpty() ? QStringLiteral("—") : stored));

        // The play button.
        const int shown = snacks(shell);
        page->lista()->setCurrentIndex(card);
        // Index 0 is the card's first action, the play button, located inside the card's visual
        // rect.
        const QRect play = page->lista()->delegate()->actionRect(page->lista()->visualRect(card), 0);
        QTest::mouseClick(page->lista()->viewport(), Qt::LeftButton, {}, play.center());
        if (opened.isEmpty()) {
            // No address: one snack with the message, nothing opened and no notice shown.
            QTRY_COMPARE(snacks(shell), shown + 1);
            QCOMPARE(shell.window->snackBar().history().last().text,
                     QStringLiteral("Câmera sem URL de stream configurada."));
            QVERIFY(shell.urlLauncher->opened.isEmpty());
            QVERIFY(page->aviso()->isHidden());
            return;
        }
        QCOMPARE(shell.urlLauncher->opened, QList<QUrl>{QUrl(opened)});
        QVERIFY(page->aviso()->isHidden());
        // A tap on the card opens it too; the rest of a double-click (as the window system sends it:
        // press, release, double-click, release) opens nothing more.
        const QPoint corpo = page->lista()->visualRect(card).center();
        QTest::mouseClick(page->lista()->viewport(), Qt::LeftButton, {}, corpo);
        // A single click on the card body opens the stream a second time.
        QCOMPARE(shell.urlLauncher->opened.size(), 2);
        QTest::mouseDClick(page->lista()->viewport(), Qt::LeftButton, {}, corpo);
        QTest::mouseRelease(page->lista()->viewport(), Qt::LeftButton, {}, corpo);
        // The double-click and the release that follows add nothing to the two opens.
        QCOMPARE(shell.urlLauncher->opened.size(), 2);

        // No player for rtsp: Enter on the card says where to open it, the address as stored.
        shell.urlLauncher->canOpen = false;
        page->lista()->setFocus();
        QTest::keyClick(page->lista(), Qt::Key_Return);
        QCOMPARE(shell.urlLauncher->opened.size(), 3);
        QCOMPARE(shell.urlLauncher->opened.last(), QUrl(opened));
        QVERIFY(page->aviso()->isVisible());
        QCOMPARE(page->aviso()->titleLabel()->text(), QStringLiteral("Abra no VLC: ") + stored);
        QVERIFY(page->aviso()->titleLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
        auto* copiar = page->aviso()->findChild<QPushButton*>(QStringLiteral("camerasCopiar"));
        QVERIFY(copiar && copiar->isVisible());
        copiar->setFocus();
        QTest::keyClick(copiar, Qt::Key_Return);
        // Enter on the copy button puts the stored address, not the prefixed URL, on the
        // clipboard.
        QCOMPARE(clipboard->text(), stored);
    }

    void withoutClientsOrCamerasNothingLoads() {
        ShellFixture shell;
        shell.login(1);
        // No screen has loaded the clients: nothing to choose, and F5 asks for nothing.
        auto* page = static_cast<LiveCamerasPage*>(shell.go(routes::liveCameras));
        QCOMPARE(page->clientes()->comboBox()->count(), 0);
        QCOMPARE(page->lista()->emptyText(), QStringLiteral("Selecione um cliente para ver as câmeras."));
        // With no client chosen, F5 must request no cameras.
        QTest::keyClick(shell.window.get(), Qt::Key_F5);

        // Another screen loads them (after F5 had its chance to ask): the list offers them at once.
        const QList<ClienteModel> clientes = runTask(shell.app().fetchClientes());
        // The log holds the clients fetch, and no path in it ends in "/cameras".
        QVERIFY(!shell.server().requestLog().isEmpty());
        for (const demo::LoggedRequest& pedido : shell.server().requestLog())
            QVERIFY2(!pedido.path.endsWith(QStringLiteral("/cameras")), qPrintable(pedido.path));
        // The combo fills once clients are loaded elsewhere, in the same order as the fetched
        // list.
        QTRY_COMPARE(page->clientes()->comboBox()->count(), int(clientes.size()));
        QCOMPARE(page->clientes()->comboBox()->itemText(0), clientes.first().nome);

        // A failing fetch reads as a client without cameras, with no other message.
        const int shown = snacks(shell);
        // The client with the first seeded account, which has cameras in the demo data.
        const auto vitrine = std::find_if(clientes.cbegin(), clientes.cend(), [](const ClienteModel& c) {
            return c.codigo_conta == demo::ClientesSeed::conta(0);
        });
        QVERIFY(vitrine != clientes.cend());
        // The combo mirrors the list order, so the list position is also the combo index.
        const int indice = int(vitrine - clientes.cbegin());
        const QString path = QStringLiteral("/clientes/%1/cameras").arg(vitrine->id);
        shell.server().respondNext("GET", path, 1, 500, "{\"detail\": \"falhou\"}");
        QComboBox* combo = page->clientes()->comboBox();
        combo->setCurrentIndex(indice);
        Q_EMIT combo->activated(indice);
        QTRY_COMPARE(shell.server().requestCount(path, "GET"), 1);
        QTRY_VERIFY(!page->isLoading());
        // The 500 reads as an empty list with the no-camera text and no snack.
        QCOMPARE(page->lista()->model()->rowCount(), 0);
        QCOMPARE(page->lista()->emptyText(), QStringLiteral("Nenhuma câmera cadastrada."));
        QCOMPARE(snacks(shell), shown);

        // F5 loads the chosen client's cameras again: this demo client has some.
        QTest::keyClick(shell.window.get(), Qt::Key_F5);
        // F5 fetches the chosen client again, and this time the demo cameras arrive.
        QTRY_COMPARE(shell.server().requestCount(path, "GET"), 2);
        QTRY_VERIFY(!page->isLoading());
        QVERIFY(page->lista()->model()->rowCount() > 0);
    }
};

// Creates the application object and runs every private slot above.
QTEST_MAIN(TestCampoPages)
#include "test_campo_pages.moc"
