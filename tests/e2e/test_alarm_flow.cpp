// Whole flows against the demo back end over loopback: the alarm road from a new occurrence to its
// conclusion, and the catalogue answering with real data.
#include "app_state/app_services.h"
#include "config/settings_store.h"
#include "errors.h"
#include "run_task.h"
#include "services/alert_service.h"
#include "services/api_client.h"
#include "services/websocket_service.h"
#include "services_fixture.h"
#include "test_env.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QTest>

using namespace korva;
using korva::test::ServicesFixture;
using json = nlohmann::json;

namespace {

// Picks the demo account whose company slug is central-sul and whose login matches, then logs the
// services in with its password. KORVA_BASE_URL points at the demo server only around the login
// call and is removed at once, so nothing after it sees the variable. An unknown login calls
// qFatal, which ends the whole test run rather than failing one case.
void loginAs(ServicesFixture& f, const QString& login) {
    for (const demo::DemoLogin& who : f.demo.server.demoLogins()) {
        if (who.empresaSlug == QLatin1String("central-sul") && who.login == login) {
            qputenv("KORVA_BASE_URL", f.demo.server.baseUrl().toUtf8());
            test::runTask(f.services->login(who.login, who.senha, who.empresaSlug));
            qunsetenv("KORVA_BASE_URL");
            return;
        }
    }
    qFatal("demo login missing");
}

// Reads the fake audio output, which is separate from the alert service's own loopActive flag, so
// the test can check both.
bool sirenLooping(ServicesFixture& f) {
    return f.fake.audio->sirenLooping();
}

} // namespace

class TestAlarmFlow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before any test, so settings and files written by the fixture stay away from the
    // real user directories.
    void initTestCase() { test::isolateUserDirs(); }

    // Follows one occurrence from the push that opens it, through being taken, to its conclusion,
    // checking the siren at each stage.
    void pushedOccurrenceSoundsUntilTakenAndStopsWhenConcluded() {
        ServicesFixture f;
        loginAs(f, QStringLiteral("admin"));
        QTRY_VERIFY(f.services->ws().socketOpen());
        // An open socket is not enough: connected() is awaited only after the fake clock has moved
        // forward by upCheckDelay.
        f.clock.advance(WebSocketService::upCheckDelay);
        QTRY_VERIFY(f.services->ws().connected());
        // Start from a quiet centre: conclude what the seed left open.
        for (const OcorrenciaModel& aberta :
             test::runTask(f.services->fetchOcorrencias(QStringLiteral("aberta")))) {
            // Each occurrence the seed left open is locked first and then resolved with the reason
            // "Teste".
            test::runTask(f.services->travarOcorrencia(aberta.id, true));
            test::runTask(f.services->resolverOcorrencia(aberta.id, QStringLiteral("Teste"), QString()));
        }
        // QTRY_VERIFY polls while the event loop runs, so this waits until the cleanup has stopped
        // any siren loop.
        QTRY_VERIFY(!f.alerts->loopActive());
        const QList<ClienteModel> clientes = test::runTask(f.services->fetchClientes());
        QVERIFY(!clientes.isEmpty());

        // A panel alarm opens an occurrence; the back end pushes it and the siren starts.
        const qint64 id = f.demo.server.abrirOcorrencia(QStringLiteral("central-sul"), clientes.first().id);
        QVERIFY(id > 0);
        // Both conditions are in one check: a current alert must exist before its id is compared
        // with the new occurrence.
        QTRY_VERIFY(f.services->alertaAtual() && f.services->alertaAtual()->id == id);
        QTRY_VERIFY(sirenLooping(f));
        QTRY_VERIFY(!f.services->ocorrencias().isEmpty());
        // The occurrence list has been reloaded by now, and the loop must still be active after
        // that reload.
        QVERIFY(f.alerts->loopActive()); // the reload keeps it sounding

        // The operator takes it: silence, and reloads do not bring the siren back.
        f.services->atenderOcorrenciaAlarm();
        QTRY_VERIFY(!f.alerts->loopActive());
        // The one-argument lock must come back with the locking operator's name filled in.
        const OcorrenciaModel travada = test::runTask(f.services->travarOcorrencia(int(id)));
        QVERIFY(travada.operador_travado_nome.has_value());
        // Another reload of the open list, after which the siren must still be silent.
        test::runTask(f.services->fetchOcorrencias(QStringLiteral("aberta")));
        QVERIFY(!f.alerts->loopActive());

        // Conclusion: removed everywhere, nothing left to sound.
        test::runTask(f.services->resolverOcorrencia(int(id), QStringLiteral("Falso alarme, cliente avisado"),
                                                     QString()));
        QVERIFY(!f.services->alertaAtual());
        for (const OcorrenciaModel& ocorrencia : f.services->ocorrencias())
            QVERIFY(ocorrencia.id != id);
        QVERIFY(!f.alerts->loopActive());
        QVERIFY(!f.services->alarmeAtendido());
        // The demo settings keep the active ids as text, so the id is converted to a string before
        // it is looked up.
        QVERIFY(!f.demo.settings->textList(SettingsKeys::activeOccurrenceIds).contains(QString::number(id)));
    }

    // A KorvaError thrown anywhere in the round trip becomes a QFAIL carrying its message, instead
    // of escaping the test slot.
    void catalogueRoundTripsWithRealData() {
        try {
            catalogueRoundTrips();
        } catch (const KorvaError& error) {
            QFAIL(qPrintable(error.message()));
        }
    }

private:
    void catalogueRoundTrips() {
        ServicesFixture f;
        loginAs(f, QStringLiteral("admin"));

        const DashboardModel dashboard = test::runTask(f.services->fetchDashboard());
        QCOMPARE(f.services->dashboard()->pendentes, dashboard.pendentes);
        QVERIFY(!test::runTask(f.services->fetchConexoes()).isEmpty());
        QVERIFY(!test::runTask(f.services->fetchEventos(20)).isEmpty());
        QVERIFY(!test::runTask(f.services->fetchMapaPontos()).isEmpty());
        // The statistics must hold exactly seven entries per-day events.
        QCOMPARE(test::runTask(f.services->fetchEstatisticas()).eventos_por_dia.size(), std::size_t(7));

        // A client with its sub-resources, created, changed and removed.
        const ClienteModel cliente = test::runTask(
            f.services->createCliente(QStringLiteral("0F7A"), QStringLiteral("intelbras"), QString(),
                                      QStringLiteral("Padaria Teste"), QString(), QString()));
        QCOMPARE(cliente.nome, QStringLiteral("Padaria Teste"));
        QVERIFY(test::runTask(f.services->fetchClientes(QStringLiteral("Padaria Teste"))).size() >= 1);
        // The name is sent with spaces on both sides. The check below expects "Maria" back, so the
        // spaces are trimmed before the contact is stored.
        json contato = {{"nome", " Maria "}, {"telefone", "11 3333-4444"}, {"celular", ""}, {"local", ""}};
        const json criado = test::runTask(f.services->createContato(cliente.id, contato));
        QCOMPARE(QString::fromStdString(criado.at("nome").get<std::string>()), QStringLiteral("Maria"));
        json camera = {{"local", "Portão"}, {"equipamento", "DVR"}, {"endereco", "rtsp://10.0.0.9/stream1"}};
        test::runTask(f.services->createCamera(cliente.id, camera));
        const QList<CameraModel> cameras = test::runTask(f.services->fetchClienteCameras(cliente.id));
        QCOMPARE(cameras.size(), 1);
        QCOMPARE(cameras.first().stream_url, QStringLiteral("rtsp://10.0.0.9/stream1"));
        const ClienteSenhasStatusModel senhas =
            test::runTask(f.services->fetchClienteSenhasStatus(cliente.id));
        QVERIFY(!senhas.tem_master);
        const json comando = test::runTask(f.services->comandoRemoto(cliente.id, true));
        QCOMPARE(comando.at("ok").get<bool>(), false); // offline, no passwords: refused, not thrown
        test::runTask(f.services->deleteCliente(cliente.id));
        bool gone = false;
        // Reading the deleted client must throw an ApiException with status 404. Another status,
        // or no exception at all, leaves gone false and fails the test.
        try {
            test::runTask(f.services->fetchCliente(cliente.id));
        } catch (const ApiException& error) {
            gone = error.statusCode() == 404;
        }
        QVERIFY(gone);

        // A service order with an attachment that comes back byte for byte.
        const OrdemServicoModel ordem = test::runTask(f.services->createOrdem(
            int(test::runTask(f.services->fetchClientes()).first().id), QStringLiteral("Sirene muda"),
            QString(), QStringLiteral("alta"), QString(), QString()));
        // The payload mixes raw non-text bytes with ASCII, so the byte-for-byte comparison catches
        // any change made to the data on its way up or down.
        const QByteArray bytes = QByteArray::fromHex("89504e470d0a1a0a00ff") + QByteArray("foto");
        QBuffer source;
        source.setData(bytes);
        // The buffer must be open for reading before the upload reads from it.
        source.open(QIODevice::ReadOnly);
        const json anexo =
            test::runTask(f.services->uploadOrdemAnexo(int(ordem.id), &source, QStringLiteral("foto.png")));
        QBuffer sink;
        // The download writes into this buffer, so it is opened for writing first.
        sink.open(QIODevice::WriteOnly);
        test::runTask(f.services->downloadOrdemAnexo(int(ordem.id), anexo.at("id").get<int>(), &sink));
        QCOMPARE(sink.data(), bytes);

        // Reports, configuration.
        RelatorioParams params;
        params.formato = QStringLiteral("pdf");
        // A PDF report is recognised by its "%PDF" header. The CSV format is then checked only for
        // a non-empty answer.
        QVERIFY(test::runTask(f.services->fetchRelatorioBytes(params)).startsWith("%PDF"));
        params.formato = QStringLiteral("csv");
        QVERIFY(!test::runTask(f.services->fetchRelatorio(params)).isEmpty());
        const int minutos = test::runTask(f.services->fetchEsperaMinutosPadrao());
        QVERIFY(minutos > 0);
        const json comunicacao = test::runTask(f.services->fetchComunicacaoConfig());
        // The communication settings come back without the SMTP password field.
        QVERIFY(!comunicacao.contains("smtp_password"));
    }
};

// A GUI application: the demo back end draws its PDF reports with QPdfWriter.
QTEST_MAIN(TestAlarmFlow)
#include "test_alarm_flow.moc"
