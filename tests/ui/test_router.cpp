// Navigation: redirects, the legacy table, unknown paths, parameters, and the session's end.
#include "app_state/app_services.h"
#include "components/app_drawer.h"
#include "run_task.h"
#include "shell/page.h"
#include "shell/route_params.h"
#include "shell/router.h"
#include "shell_fixture.h"

#include <QAbstractButton>
#include <QtTest>

using namespace korva;
using namespace korva::test;

class TestRouter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initUiTestCase(); }

    void go_data();
    void go();
    void legacyTable_data();
    void legacyTable();
    void routeParams();
    void followsTheSession();
    void logoutFromTheSideMenuEndsOnLogin();
};

// The rows read the same way: without a session, every path that needs one ends on the login page.
// With a session, the login page moves on to /dashboard.
void TestRouter::go_data() {
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("shown");     // location after the redirects
    QTest::addColumn<QString>("routeName"); // the screen that shows it

    const QString login = QStringLiteral("LoginUsuRioPage");
    const QString dashboard = QStringLiteral("DashboardPage");
    // Without a session.
    QTest::newRow("start") << "/" << false << "/"
                           << "_initialize";
    QTest::newRow("splash") << "/telasSplashLogoPage" << false << "/telasSplashLogoPage"
                            << "TelasSplashLogoPage";
    QTest::newRow("login") << "/loginUsuRioPage" << false << "/loginUsuRioPage" << login;
    QTest::newRow("signup") << "/signup" << false << "/signup"
                            << "SignupPage";
    QTest::newRow("dashboard needs a session") << "/dashboard" << false << "/loginUsuRioPage" << login;
    QTest::newRow("empresas needs a session") << "/empresas" << false << "/loginUsuRioPage" << login;
    QTest::newRow("legacy, then login") << "/homePage" << false << "/loginUsuRioPage" << login;
    // Without a session, an unknown path is sent to the login page like any other protected one.
    QTest::newRow("unknown without session") << "/naoExiste" << false << "/loginUsuRioPage" << login;
    QTest::newRow("old login path") << "/telaLoginLoginPage" << false << "/loginUsuRioPage" << login;
    // With a session.
    QTest::newRow("login with session") << "/loginUsuRioPage" << true << "/dashboard" << dashboard;
    QTest::newRow("signup with session") << "/signup" << true << "/signup"
                                         << "SignupPage";
    QTest::newRow("splash with session") << "/" << true << "/"
                                         << "_initialize";
    QTest::newRow("legacy home") << "/homePage" << true << "/dashboard" << dashboard;
    QTest::newRow("empresas") << "/empresas" << true << "/empresas"
                              << "EmpresasPage";
    // With a session, an unknown location is kept as it is, query included, but the dashboard
    // screen shows it.
    QTest::newRow("unknown shows dashboard") << "/naoExiste?x=1" << true << "/naoExiste?x=1" << dashboard;
    // The legacy client path keeps its id on the way to the detail screen. With no id, or an empty
    // one as in the next row, it goes to the client list.
    QTest::newRow("client id kept") << "/clientesCadastroCompletoPage?id=12" << true
                                    << "/liveClienteDetalhe?id=12"
                                    << "LiveClienteDetalhePage";
    QTest::newRow("client without id") << "/clientesCadastroCompletoPage" << true << "/liveClientes"
                                       << "LiveClientesPage";
    QTest::newRow("client with empty id") << "/clientesCadastroCompletoPage?id=" << true << "/liveClientes"
                                          << "LiveClientesPage";
}

void TestRouter::go() {
    QFETCH(QString, location);
    QFETCH(bool, loggedIn);
    QFETCH(QString, shown);
    QFETCH(QString, routeName);

    ShellFixture shell;
    if (loggedIn)
        shell.login(1);
    // go returns the page that ends up shown. The checks below require the router's route name and
    // the page's routeName property to agree.
    Page* page = shell.go(location);
    QCOMPARE(shell.router().location(), shown);
    QCOMPARE(shell.router().routeName(), routeName);
    QVERIFY(page);
    QCOMPARE(page->property("routeName").toString(), routeName);
}

void TestRouter::legacyTable_data() {
    QTest::addColumn<QString>("oldPath");
    QTest::addColumn<QString>("newPath");
    const QList<std::pair<const char*, const char*>> table = {
        {"/telaLoginLoginPage", "/loginUsuRioPage"}, {"/homePage", "/dashboard"},
        {"/centralDeOcorrPage", "/dashboard"},       {"/telaMonitoramentoReceberPage", "/dashboard"},
        {"/layoutMaterial3Page", "/dashboard"},      {"/websocketAtualizaOPage", "/dashboard"},
        {"/telaControleDePage", "/operadores"},      {"/filaDeAtendimentoPage", "/liveFila"},
        {"/ocorrNciasListaPage", "/liveFila"},       {"/aberturaDeOPage", "/liveOrdens"},
        {"/conexEsMostrarPage", "/liveConexoes"},    {"/comandoRemotoPermitirPage", "/liveClientes"},
        {"/eventosListaEmPage", "/liveEventos"},     {"/clientesPesquisarPorPage", "/liveClientes"},
        {"/cMerasRtspPage", "/liveCameras"},         {"/notificaEsPushPage", "/liveNotificacoes"},
        {"/logsRegistrarLoginPage", "/liveLogs"},    {"/seguranAHttpsPage", "/liveConfig"},
        {"/apiRestCriarPage", "/liveConfig"},        {"/configuraEsServidorPage", "/liveConfig"},
    };
    // Each row is named after its old path.
    for (const auto& [oldPath, newPath] : table)
        QTest::newRow(oldPath) << QString::fromLatin1(oldPath) << QString::fromLatin1(newPath);
}

void TestRouter::legacyTable() {
    QFETCH(QString, oldPath);
    QFETCH(QString, newPath);
    const std::optional<QString> redirect = Router::globalRedirect(oldPath, true);
    QVERIFY(redirect);
    QCOMPARE(*redirect, newPath);
    // Current paths are not rewritten.
    QVERIFY(!Router::globalRedirect(newPath, true) || newPath == QLatin1String("/loginUsuRioPage"));
}

void TestRouter::routeParams() {
    const RouteParams malformed(QStringLiteral("/ocorrenciaDetalhe?id=abc"));
    // A non-numeric id is kept as text, but intParam yields nothing for it.
    QCOMPARE(malformed.getParam(QStringLiteral("id")), QVariant(QStringLiteral("abc")));
    QVERIFY(!malformed.intParam(QStringLiteral("id")));
    // A parameter that is absent yields an invalid QVariant.
    QVERIFY(!malformed.getParam(QStringLiteral("status")).isValid());

    const RouteParams params(
        QStringLiteral("/liveConexoes?status=offline&id=57&nome=S%C3%A3o%20Jo%C3%A3o"),
        QVariantMap{{QStringLiteral("status"), QStringLiteral("online")}, {QStringLiteral("limite"), 20}});
    QCOMPARE(params.intParam(QStringLiteral("id")).value_or(-1), 57);
    // The percent-encoded UTF-8 in nome is decoded to "São João".
    QCOMPARE(params.textParam(QStringLiteral("nome")).value_or(QString()), QStringLiteral("São João"));
    // Extras win over the query; non-text values are handed over as they are.
    QCOMPARE(params.getParam(QStringLiteral("status")).toString(), QStringLiteral("online"));
    QCOMPARE(params.getParam(QStringLiteral("limite")).typeId(), QMetaType::Int);
}

// Login and logout move the screen without any navigation of their own.
void TestRouter::followsTheSession() {
    ShellFixture shell;
    shell.go(QStringLiteral("/loginUsuRioPage"));
    // Logging in while on the login page moves the router to /dashboard without a go call.
    shell.login(0);
    QCOMPARE(shell.router().location(), QStringLiteral("/dashboard"));

    shell.go(QStringLiteral("/empresas"));
    // The QPointer becomes null once the page is deleted, which lets the test watch the replaced
    // screen disappear.
    QPointer<Page> empresas = shell.page();
    runTask(shell.app().logout());
    QCOMPARE(shell.router().location(), QStringLiteral("/loginUsuRioPage"));
    // The replaced screen is no longer "shown" at once and gone after the next turn.
    QVERIFY(empresas && !empresas->isShownPage());
    QTRY_VERIFY(!empresas);
}

void TestRouter::logoutFromTheSideMenuEndsOnLogin() {
    ShellFixture shell;
    shell.login(1);
    Page* dashboard = shell.go(QStringLiteral("/dashboard"));
    // The drawer is opened first, because the click below is only checked on a visible button.
    dashboard->drawer()->open();
    auto* sair = dashboard->findChild<QAbstractButton*>(QStringLiteral("drawerSair"));
    QVERIFY(sair && sair->isVisible());
    sair->click();
    // Logout from the drawer completes asynchronously, so QTRY waits for the router to reach the
    // login page.
    QTRY_COMPARE(shell.router().location(), QStringLiteral("/loginUsuRioPage"));
    QVERIFY(!shell.app().isLoggedIn());
    // After logout, both the session flag and the current user are cleared.
    QVERIFY(!shell.app().me());
}

QTEST_MAIN(TestRouter)
#include "test_router.moc"
