// The operator's road through the console's screens: a pushed occurrence sounds the siren and is
// prompted on the dashboard, "Atender" silences it and opens it with its lock, "Concluir
// Ocorrência" resolves it, and the queue no longer shows it.
#include "app_state/app_services.h"
#include "components/confirm_dialog.h"
#include "components/ocorrencia_list_view.h"
#include "components/snack_bar.h"
#include "components/text_area_field.h"
#include "pages/dashboard_page/dashboard_page.h"
#include "run_task.h"
#include "services/alert_service.h"
#include "services/api_client.h"
#include "services/websocket_service.h"
#include "shell/router.h"
#include "shell_fixture.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

using namespace korva;
using namespace korva::test;

namespace {
bool sirenLooping(ShellFixture& shell) {
    return shell.services.fake.audio->sirenLooping();
}

bool requested(ShellFixture& shell, const QByteArray& method, const QString& path) {
    for (const demo::LoggedRequest& request : shell.server().requestLog()) {
        if (request.method == method && request.path == path)
            return true;
    }
    return false;
}
} // namespace

class TestConsoleFlow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initUiTestCase(); }
    void pushedOccurrenceFromPromptToConclusion();
};

void TestConsoleFlow::pushedOccurrenceFromPromptToConclusion() {
    ShellFixture shell;
    shell.login(1);
    AppServices& app = shell.app();
    QTRY_VERIFY(app.ws().socketOpen());
    shell.services.clock.advance(WebSocketService::upCheckDelay);
    QTRY_VERIFY(app.ws().connected());
    // A quiet centre first: conclude what the seed left open.
    for (const OcorrenciaModel& aberta : runTask(app.fetchOcorrencias(QStringLiteral("aberta")))) {
        runTask(app.travarOcorrencia(int(aberta.id), true));
        runTask(app.resolverOcorrencia(int(aberta.id), QStringLiteral("Teste"), QString()));
    }
    QTRY_VERIFY(!sirenLooping(shell));
    const QList<ClienteModel> clientes = runTask(app.fetchClientes());
    QVERIFY(!clientes.isEmpty());
    auto* dashboard = qobject_cast<DashboardPage*>(shell.go(QStringLiteral("/dashboard")));
    QVERIFY(dashboard);

    // The back end opens an occurrence and pushes it: siren, then the prompt.
    const qint64 id = shell.server().abrirOcorrencia(QStringLiteral("central-sul"), clientes.first().id);
    QVERIFY(id > 0);
    QTRY_VERIFY(sirenLooping(shell));
    QTRY_COMPARE(dashboard->openPromptId(), std::optional<qint64>(id));
    QVERIFY(sirenLooping(shell));

    // "Atender": silence, and the occurrence opens with its lock.
    shell.server().clearRequestLog();
    dashboard->openPrompt()->findChild<QPushButton*>(QStringLiteral("ocorrenciaPendenteAtender"))->click();
    QTRY_COMPARE(shell.router().location(), QStringLiteral("/ocorrenciaDetalhe?id=%1").arg(id));
    QTRY_VERIFY(!sirenLooping(shell));
    QTRY_VERIFY(requested(shell, "POST", QStringLiteral("/ocorrencias/%1/travar").arg(id)));
    // The operator turns to the "Conclusão" tab.
    auto* tabs = shell.find<QTabWidget>(QStringLiteral("detalheTabs"));
    QTRY_VERIFY(tabs && tabs->isEnabled() && tabs->count() == 4);
    QCOMPARE(tabs->tabText(3), QStringLiteral("Conclusão"));
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(3).center());
    auto* concluir = shell.find<QPushButton>(QStringLiteral("detalheConcluir"));
    QTRY_VERIFY(concluir && concluir->isVisible() && concluir->isEnabled());
    QCOMPARE(runTask(app.fetchOcorrencia(int(id))).operador_travado_id, std::optional<qint64>(app.me()->id));

    // "Concluir Ocorrência": resolved, back on the queue, which no longer lists it.
    shell.find<TextAreaField>(QStringLiteral("detalheConclusao"))
        ->edit()
        ->setPlainText(QStringLiteral("Falso alarme, cliente avisado"));
    concluir->click();
    QTRY_COMPARE(shell.router().location(), QStringLiteral("/liveFila"));
    QVERIFY(requested(shell, "POST", QStringLiteral("/ocorrencias/%1/resolver").arg(id)));
    QCOMPARE(runTask(app.fetchOcorrencia(int(id))).status, QStringLiteral("resolvida"));
    auto* fila = shell.find<OcorrenciaListView>(QStringLiteral("filaLista"));
    QTRY_COMPARE(shell.app().api().pendingRequests(), 0);
    QVERIFY(!fila->listModel()->rowOf(id));
    QVERIFY(!app.alertaAtual());

    // And it stays silent through the next reloads.
    shell.page()->refresh();
    shell.services.clock.advance(std::chrono::seconds(10));
    QTRY_COMPARE(shell.app().api().pendingRequests(), 0);
    QVERIFY(!sirenLooping(shell));
    QVERIFY(!shell.services.alerts->loopActive());
}

QTEST_MAIN(TestConsoleFlow)
#include "test_console_flow.moc"
