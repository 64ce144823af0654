/*
 * These tests cover the live client map page. Data-driven rows check the pure static helpers:
 * `_centro` takes each coordinate's plain mean, and `rowFor` and `markerFor` pick one icon and
 * colour from the alarm and armed flags, with alarm taking precedence. Shell tests load
 * `/clientes/mapa/pontos` from the demo server and go through the loading ring, the map and list,
 * the empty or failure text, reloads, and opening a client from a list line or a pin. `abrirMapa`
 * points tiles at a dead local port before navigating and waits until loading ends, so each test
 * starts from a loaded, offline map.
 */
#include "app_state/app_services.h"
#include "components/map_view.h"
#include "components/record_list_view.h"
#include "components/snack_bar.h"
#include "components/top_bar.h"
#include "config/route_paths.h"
#include "config/settings_store.h"
#include "pages/live_mapa_page/live_mapa_page.h"
#include "run_task.h"
#include "shell/router.h"
#include "shell/theme.h"
#include "shell_fixture.h"

#include <QLabel>
#include <QToolButton>
#include <QtTest>

using namespace korva;
using namespace korva::test;

namespace {

// This path is shared by the reply override, the delay and the request counts below.
const QString kPontos = QStringLiteral("/clientes/mapa/pontos");
// Nothing listens there: tiles fail at once and the map draws offline.
const QString kSemTiles = QStringLiteral("http://127.0.0.1:1/{z}/{x}/{y}.png");

// Only the coordinates are set; the other fields keep their defaults.
MapaPontoModel ponto(double lat, double lon) {
    MapaPontoModel p;
    p.latitude = lat;
    p.longitude = lon;
    return p;
}

// The tile URL is set before navigating so the new page reads it. If loading has not ended within
// 5 s, `qFatal` aborts the whole run.
LiveMapaPage* abrirMapa(ShellFixture& shell) {
    shell.app().prefs().setText(SettingsKeys::mapTileUrl, kSemTiles);
    auto* page = static_cast<LiveMapaPage*>(shell.go(routes::liveMapa));
    if (!QTest::qWaitFor([page] { return !page->isLoading(); }, 5000))
        qFatal("the map did not load");
    return page;
}

// Collects the column-0 display text of every row, in row order.
QStringList titulos(RecordListView* lista) {
    QStringList out;
    for (int i = 0; i < lista->model()->rowCount(); ++i)
        out << lista->model()->index(i, 0).data().toString();
    return out;
}

} // namespace

class TestLiveMapaPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initUiTestCase(); }

    // Two points: latitude (-23 + -24) / 2 = -23.5 and longitude (-46 + -47) / 2 = -46.5. Three
    // points: (-10 - 20 - 30) / 3 = -20 and (-40 - 40 - 55) / 3 = -45.
    void centro_data() {
        QTest::addColumn<QList<MapaPontoModel>>("pontos");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::newRow("two points") << QList{ponto(-23.0, -46.0), ponto(-24.0, -47.0)} << -23.5 << -46.5;
        QTest::newRow("one point") << QList{ponto(-30.03, -51.22)} << -30.03 << -51.22;
        // Each mean on its own, every point weighing the same.
        QTest::newRow("three points")
            << QList{ponto(-10, -40), ponto(-20, -40), ponto(-30, -55)} << -20.0 << -45.0;
    }
    void centro() {
        QFETCH(QList<MapaPontoModel>, pontos);
        QFETCH(double, lat);
        QFETCH(double, lon);
        const LatLng centro = LiveMapaPage::_centro(pontos);
        QVERIFY2(qAbs(centro.latitude - lat) < 1e-12 && qAbs(centro.longitude - lon) < 1e-12,
                 qPrintable(centro.toString()));
    }

    // Alarm outranks armed, so both "alarm" rows expect the same warning icon and colour. With no
    // city the subtitle still keeps the separator: "0042 | ".
    void marcas_data() {
        QTest::addColumn<bool>("emAlarme");
        QTest::addColumn<bool>("armado");
        QTest::addColumn<QVariant>("cidade");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("subtitle");
        const QVariant recife(QStringLiteral("Recife"));
        QTest::newRow("alarm and armed")
            << true << true << recife << "warning" << QColor(0xF4, 0x43, 0x36) << "0042 | Recife";
        QTest::newRow("alarm only") << true << false << recife << "warning" << QColor(0xF4, 0x43, 0x36)
                                    << "0042 | Recife";
        QTest::newRow("armed") << false << true << recife << "lock" << QColor(0x4C, 0xAF, 0x50)
                               << "0042 | Recife";
        QTest::newRow("neither") << false << false << recife << "place" << QColor(0x21, 0x96, 0xF3)
                                 << "0042 | Recife";
        QTest::newRow("no city") << false << false << QVariant() << "place" << QColor(0x21, 0x96, 0xF3)
                                 << "0042 | ";
    }
    void marcas() {
        QFETCH(bool, emAlarme);
        QFETCH(bool, armado);
        QFETCH(QVariant, cidade);
        QFETCH(QString, icon);
        QFETCH(QColor, color);
        QFETCH(QString, subtitle);
        MapaPontoModel p = ponto(-8.05, -34.9);
        p.id = 17;
        p.nome = QStringLiteral("Farmácia Boa Vista");
        p.codigo_conta = QStringLiteral("0042");
        p.em_alarme = emAlarme;
        p.armado = armado;
        // An invalid `QVariant` in the data row means the city is left unset.
        if (cidade.isValid())
            p.cidade = cidade.toString();

        const RecordRow row = LiveMapaPage::rowFor(p);
        QCOMPARE(row.id, 17);
        QCOMPARE(row.title, p.nome);
        QCOMPARE(row.subtitle, subtitle);
        QCOMPARE(row.markIcon, icon);
        QCOMPARE(row.markColor, color);

        // The pin wears the same colour as the list's mark.
        const MapMarker pin = LiveMapaPage::markerFor(p);
        QCOMPARE(pin.id, QStringLiteral("c17"));
        QCOMPARE(pin.color, color);
        QCOMPARE(pin.position, p.posicao());
    }

    void showsThePointsOnTheMapAndInTheList() {
        ShellFixture shell;
        shell.login(1);
        const QList<MapaPontoModel> esperados = runTask(shell.app().fetchMapaPontos());
        QVERIFY(esperados.size() > 2);

        // Loading: the ring, until the points are there.
        shell.server().delayNext("GET", kPontos, 1, 300);
        shell.app().prefs().setText(SettingsKeys::mapTileUrl, kSemTiles);
        auto* page = static_cast<LiveMapaPage*>(shell.go(routes::liveMapa));
        QCOMPARE(page->topBar()->title(), QStringLiteral("Mapa de Clientes"));
        QVERIFY(page->isLoading());
        QVERIFY(page->findChild<QWidget*>(QStringLiteral("mapaCarregando"))->isVisible());
        QVERIFY(!page->mapa()->isVisible());
        QTRY_VERIFY(!page->isLoading());

        QVERIFY(page->mapa()->isVisible());
        QVERIFY(page->lista()->isVisible());
        QVERIFY(!page->vazio()->isVisible());
        QStringList nomes, ids;
        for (const MapaPontoModel& p : esperados) {
            nomes << p.nome;
            ids << QStringLiteral("c") + QString::number(p.id);
        }
        QCOMPARE(titulos(page->lista()), nomes);
        QStringList marcadores;
        for (const MapMarker& m : page->mapa()->markers())
            marcadores << m.id;
        QCOMPARE(marcadores, ids);

        // The camera starts on the mean position at zoom 11; the map gets three quarters.
        const LatLng centro = LiveMapaPage::_centro(esperados);
        QVERIFY(qAbs(page->mapa()->center().latitude - centro.latitude) < 1e-9);
        QVERIFY(qAbs(page->mapa()->center().longitude - centro.longitude) < 1e-9);
        QCOMPARE(page->mapa()->zoom(), 11);
        // The map is more than twice the list's height, which is consistent with the map taking
        // three quarters.
        QVERIFY(page->mapa()->height() > 2 * page->lista()->height());
        QCOMPARE(page->mapa()->tileUrlTemplate(), kSemTiles);
        // Offline mode only shows after the tile fetches fail, so this waits for it.
        QTRY_VERIFY(page->mapa()->isOffline());

        // A reload keeps the camera where the operator took it.
        page->mapa()->setZoom(6);
        // The request count proves the button really fetched again. The zoom check shows that the
        // reload did not reset the camera to 11.
        const int antes = shell.server().requestCount(kPontos);
        page->findChild<QToolButton*>(QStringLiteral("mapaAtualizar"))->click();
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(shell.server().requestCount(kPontos), antes + 1);
        QCOMPARE(page->mapa()->zoom(), 6);
    }

    void emptyOrFailedShowsTheText_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("snack");
        // An empty 200 and a 500 both end on the same empty text; only the failure also shows a
        // snack with the server's detail.
        QTest::newRow("no points") << 200 << QByteArray("[]") << QString();
        QTest::newRow("failed") << 500 << QByteArray(R"({"detail":"Banco indisponível"})")
                                << QStringLiteral("Banco indisponível");
    }
    void emptyOrFailedShowsTheText() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, snack);
        ShellFixture shell;
        shell.login(1);
        // Only one request gets this reply. F5 then reaches the demo server's real points, which
        // is why the map appears after it.
        shell.server().respondNext("GET", kPontos, 1, status, body);
        LiveMapaPage* page = abrirMapa(shell);

        QVERIFY(page->vazio()->isVisible());
        QCOMPARE(page->vazio()->text(),
                 QStringLiteral("Nenhum cliente com latitude/longitude cadastradas.\n"
                                "Edite o cliente e informe as coordenadas na aba Dados."));
        QVERIFY(!page->mapa()->isVisible());
        QVERIFY(!page->lista()->isVisible());
        const std::optional<SnackBar::Message> shown = shell.window->snackBar().current();
        QCOMPARE(shown ? shown->text : QString(), snack);

        // F5 tries again; this time the points come.
        QTest::keyClick(shell.window.get(), Qt::Key_F5);
        QTRY_VERIFY(page->mapa()->isVisible());
        QVERIFY(page->lista()->model()->rowCount() > 0);
        // The first successful load starts at zoom 11, even after a failed or empty attempt.
        QCOMPARE(page->mapa()->zoom(), 11);
    }

    void aListLineOpensTheClient() {
        ShellFixture shell;
        shell.login(1);
        LiveMapaPage* page = abrirMapa(shell);
        // List row 1 matches `pontos().at(1)` because the list keeps the order of the points, as
        // the titles check above shows.
        const qint64 id = page->pontos().at(1).id;
        page->lista()->setFocus();
        page->lista()->setCurrentIndex(page->lista()->model()->index(1, 0));
        QTest::keyClick(page->lista(), Qt::Key_Return);
        QTRY_COMPARE(shell.router().location(), routes::liveClienteDetalhe(id));
    }

    void aPinOpensTheClient() {
        ShellFixture shell;
        shell.login(1);
        LiveMapaPage* page = abrirMapa(shell);
        const MapaPontoModel alvo = page->pontos().at(2);
        MapView* mapa = page->mapa();
        // Close enough that no other pin covers it.
        mapa->setZoom(18);
        mapa->setCenter(alvo.posicao());
        const QPointF pino = mapa->markerPositions().value(QStringLiteral("c") + QString::number(alvo.id));
        // The click lands 20 px above the position `markerPositions` reports for the target pin.
        QTest::mouseClick(mapa, Qt::LeftButton, {}, (pino - QPointF(0, 20)).toPoint());
        QTRY_COMPARE(shell.router().location(), routes::liveClienteDetalhe(alvo.id));
    }
};

QTEST_MAIN(TestLiveMapaPage)
#include "test_live_mapa_page.moc"
