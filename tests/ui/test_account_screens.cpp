// Splash, login and signup, driven like an operator would, against the demo back end.
#include "app_state/app_services.h"
#include "components/snack_bar.h"
#include "config/settings_store.h"
#include "pages/telas_splash_logo_page/telas_splash_logo_page.h"
#include "run_task.h"
#include "services/api_client.h"
#include "services/websocket_service.h"
#include "shell/page.h"
#include "shell/router.h"
#include "shell_fixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace korva;
using namespace korva::test;
using namespace std::chrono_literals;

namespace {
// Walks the log newest first, so the result is the latest request to `path`; with none, a default
// request whose empty path tells lastBody there was nothing.
demo::LoggedRequest lastRequest(demo::DemoServer& server, const QString& path) {
    const QList<demo::LoggedRequest> log = server.requestLog();
    for (auto it = log.crbegin(); it != log.crend(); ++it) {
        if (it->path == path)
            return *it;
    }
    return {};
}

// Null JSON when no request reached `path`; otherwise the body must be JSON, or parse throws and
// fails the test.
nlohmann::json lastBody(demo::DemoServer& server, const QString& path) {
    const demo::LoggedRequest request = lastRequest(server, path);
    return request.path.isEmpty() ? nlohmann::json() : nlohmann::json::parse(request.body.toStdString());
}

// at() throws when the key is missing and get() when it is not a string, so a wrongly shaped body
// fails loudly.
QString text(const nlohmann::json& body, const char* key) {
    return QString::fromStdString(body.at(key).get<std::string>());
}

// A loose test for a red shade: (200, 80, 80) passes, while 180 in red fails, the bound being
// strict.
bool isRed(const QColor& color) {
    return color.red() > 180 && color.green() < 110 && color.blue() < 110;
}

// The status action carries its state in data() only while shown; hidden means no verdict,
// reported as "unknown" like a failed check.
QString slugState(Page* page) {
    auto* status = page->findChild<QAction*>(QStringLiteral("signupSlugStatus"));
    return status->isVisible() ? status->data().toString() : QStringLiteral("unknown");
}
} // namespace

// Each test builds its own ShellFixture, so no session, log or prepared answer carries from one
// test to the next.
class TestAccountScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The folders are isolated before any fixture writes settings or credentials.
    void initTestCase() { initUiTestCase(); }

    void splash_data();
    void splash();
    void splashWaitsForAServerOutOfReach();
    void splashAfterACrash();
    void expiredSessionGoesToTheLogin();
    void loginPrefillsTheLastSession();
    void loginErrorsInRed_data();
    void loginErrorsInRed();
    void loginBusy();
    void loginWithTheKeyboard();
    void signupSlugCheck();
    void signupStepValidation();
    void signupOpensTheSession();
    void signupRefusal();
};

// "refused" stores tokens the demo back end does not know, so /auth/me refuses them and the splash
// falls back to the login.
void TestAccountScreens::splash_data() {
    QTest::addColumn<QString>("tokens"); // "valid", "none", "refused"
    QTest::addColumn<QString>("endsOn");
    QTest::newRow("valid stored tokens") << "valid"
                                         << "/dashboard";
    QTest::newRow("no tokens") << "none"
                               << "/loginUsuRioPage";
    QTest::newRow("tokens the back end refuses") << "refused"
                                                 << "/loginUsuRioPage";
}

void TestAccountScreens::splash() {
    QFETCH(QString, tokens);
    QFETCH(QString, endsOn);
    ShellFixture shell;
    if (tokens == QLatin1String("valid"))
        shell.services.signIn(1);
    else if (tokens == QLatin1String("refused"))
        runTask(shell.app().api().setToken(QStringLiteral("revogado"), QStringLiteral("revogado")));
    // Clears signIn's requests so the /auth/me count below counts only the splash's own.
    shell.server().clearRequestLog();

    shell.go(QStringLiteral("/"));
    // One millisecond short of the splash delay: the page must neither move nor ask /auth/me yet;
    // qWait(0) lets queued events run so an early move would show.
    shell.services.clock.advance(1999ms);
    QTest::qWait(0);
    QCOMPARE(shell.router().location(), QStringLiteral("/"));
    QCOMPARE(shell.server().requestCount(QStringLiteral("/auth/me")), 0);

    // The last millisecond completes the delay; QTRY waits for the /auth/me round trip before the
    // route changes.
    shell.services.clock.advance(1ms);
    QTRY_COMPARE(shell.router().location(), endsOn);
    QCOMPARE(shell.app().isLoggedIn(), tokens == QLatin1String("valid"));
    QCOMPARE(shell.app().me().has_value(), tokens == QLatin1String("valid"));
}

// The console started again by its supervisor after a crash (or a hang) says so while the session is
// resumed.
void TestAccountScreens::splashAfterACrash() {
    ShellFixture shell;
    shell.services.signIn(1);
    shell.go(QStringLiteral("/"));
    QVERIFY(!shell.page()->findChild<QLabel*>(QStringLiteral("splashReiniciado")));

    // The notice reads the window context when the splash is built, hence a second go(); only
    // hours and minutes show, 14:07:31 giving 14:07.
    shell.window->context().restartedAfterCrash = QDateTime(QDate(2026, 3, 2), QTime(14, 7, 31));
    shell.go(QStringLiteral("/"));
    auto* notice = shell.page()->findChild<QLabel*>(QStringLiteral("splashReiniciado"));
    QVERIFY(notice);
    QCOMPARE(notice->text(), QStringLiteral("O console foi reiniciado após uma falha às 14:07"));

    // Killed by the supervisor's watchdog: the notice says it had stopped answering.
    shell.window->context().restartedUnresponsive = true;
    // Unresponsive changes the wording but keeps the same restart time.
    shell.go(QStringLiteral("/"));
    notice = shell.page()->findChild<QLabel*>(QStringLiteral("splashReiniciado"));
    QVERIFY(notice);
    QCOMPARE(notice->text(), QStringLiteral("O console parou de responder e foi reiniciado às 14:07"));
    // The notice does not stop the splash: after its delay the signed-in session goes on to the
    // dashboard.
    shell.services.clock.advance(TelasSplashLogoPage::delay);
    QTRY_COMPARE(shell.router().location(), QStringLiteral("/dashboard"));
}

// A restart while the server is away keeps the session: the splash says so, tries again with a
// growing delay, and goes on once the server answers; the operator may give up and sign in again.
void TestAccountScreens::splashWaitsForAServerOutOfReach() {
    // The server out of reach: its front answers 503 (a session belongs to its server's address, so
    // pointing the console elsewhere would be another server).
    const QByteArray away = R"({"detail":"Serviço indisponível."})";
    ShellFixture shell;
    shell.services.signIn(1);
    // /auth/me answers 503 until clearPrepared lifts it, so every retry meanwhile finds the server
    // away.
    shell.server().respondNext("GET", QStringLiteral("/auth/me"), 1000, 503, away);
    Page* splash = shell.go(QStringLiteral("/"));
    // Passing the splash delay sends the first /auth/me check, which meets the 503.
    shell.services.clock.advance(2000ms);
    auto* message = splash->findChild<QLabel*>(QStringLiteral("loadingIndicatorMessage"));
    QTRY_COMPARE(message->text(), QStringLiteral("Servidor indisponível — tentando novamente…"));
    auto* irParaLogin = splash->findChild<QPushButton*>(QStringLiteral("splashIrParaLogin"));
    QVERIFY(irParaLogin->isVisible());
    QCOMPARE(shell.router().location(), QStringLiteral("/"));
    // A 503 is not a refusal of the session, so the stored tokens stay.
    QVERIFY(shell.app().isLoggedIn()); // the tokens are kept

    shell.server().clearPrepared();
    // With the 503s gone, the next retry, due within 3 s on the fake clock, reaches the server and
    // the splash goes on.
    shell.services.clock.advance(3s);
    QTRY_COMPARE(shell.router().location(), QStringLiteral("/dashboard"));
    QVERIFY(shell.app().me());

    // Giving up on a stored session leads to the login screen without it.
    ShellFixture other;
    other.services.signIn(1);
    other.server().respondNext("GET", QStringLiteral("/auth/me"), 1000, 503, away);
    Page* again = other.go(QStringLiteral("/"));
    other.services.clock.advance(2000ms);
    auto* button = again->findChild<QPushButton*>(QStringLiteral("splashIrParaLogin"));
    QTRY_VERIFY(button->isVisible());
    // Giving up drops the stored session, so the login screen opens signed out.
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE(other.router().location(), QStringLiteral("/loginUsuRioPage"));
    QVERIFY(!other.app().isLoggedIn());
}

// The server refuses the session while the console runs: the login screen, prefilled, and why.
void TestAccountScreens::expiredSessionGoesToTheLogin() {
    ShellFixture shell;
    shell.login(2);
    shell.go(QStringLiteral("/dashboard"));
    // Existing tokens are refused from now on; refresh() makes the dashboard send a request that
    // meets the refusal.
    shell.server().revokeSessions();
    shell.page()->refresh();
    QTRY_COMPARE(shell.router().location(), QStringLiteral("/loginUsuRioPage"));
    QTRY_VERIFY(!shell.window->snackBar().history().isEmpty());
    QCOMPARE(shell.window->snackBar().history().last().text,
             QStringLiteral("Sua sessão expirou. Entre novamente."));
    Page* login = shell.page();
    // Demo login 2 is the restricted operator of central-sul, so the form holds that company and
    // user.
    QCOMPARE(login->findChild<QLineEdit*>(QStringLiteral("loginEmpresa"))->text(),
             QStringLiteral("central-sul"));
    QCOMPARE(login->findChild<QLineEdit*>(QStringLiteral("loginUsuario"))->text(),
             QStringLiteral("operador"));
}

void TestAccountScreens::loginPrefillsTheLastSession() {
    ShellFixture shell;
    // Logout keeps the company and user for the next login but never the password.
    shell.login(2);
    runTask(shell.app().logout());
    Page* login = shell.go(QStringLiteral("/loginUsuRioPage"));
    QCOMPARE(login->findChild<QLineEdit*>(QStringLiteral("loginEmpresa"))->text(),
             QStringLiteral("central-sul"));
    QCOMPARE(login->findChild<QLineEdit*>(QStringLiteral("loginUsuario"))->text(),
             QStringLiteral("operador"));
    QVERIFY(login->findChild<QLineEdit*>(QStringLiteral("loginSenha"))->text().isEmpty());
}

// failStatus 0 lets the demo back end answer; a positive one serves a single prepared answer with
// an empty body, so the text falls back to "Erro <status>"; -1 points at an unreachable port and
// any text is accepted.
void TestAccountScreens::loginErrorsInRed_data() {
    QTest::addColumn<QString>("empresa");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<int>("failStatus"); // 0: the back end answers as it would
    QTest::addColumn<QString>("error");  // empty: any text
    QTest::newRow("wrong password") << "central-sul"
                                    << "errada" << 0 << "Login, senha ou empresa inválidos.";
    QTest::newRow("unknown company") << "nao-existe"
                                     << "sul-admin" << 0 << "Login, senha ou empresa inválidos.";
    QTest::newRow("status without detail") << "central-sul"
                                           << "sul-admin" << 502 << "Erro 502";
    QTest::newRow("unreachable server") << "central-sul"
                                        << "sul-admin" << -1 << "";
}

void TestAccountScreens::loginErrorsInRed() {
    QFETCH(QString, empresa);
    QFETCH(QString, senha);
    QFETCH(int, failStatus);
    QFETCH(QString, error);
    ShellFixture shell;
    // The right password is used in these rows, so only the prepared status makes the login fail.
    if (failStatus > 0)
        shell.server().respondNext("POST", QStringLiteral("/auth/login"), 1, failStatus, "{}");
    // Overrides the address the fixture set for session operations; the fixture's destructor
    // unsets it.
    if (failStatus < 0)
        qputenv("KORVA_BASE_URL", "http://127.0.0.1:1");
    Page* page = shell.go(QStringLiteral("/loginUsuRioPage"));
    page->findChild<QLineEdit*>(QStringLiteral("loginEmpresa"))->setText(empresa);
    page->findChild<QLineEdit*>(QStringLiteral("loginUsuario"))->setText(QStringLiteral("admin"));
    page->findChild<QLineEdit*>(QStringLiteral("loginSenha"))->setText(senha);
    auto* entrar = page->findChild<QPushButton*>(QStringLiteral("loginEntrar"));
    QTest::mouseClick(entrar, Qt::LeftButton);

    auto* erro = page->findChild<QLabel*>(QStringLiteral("loginErro"));
    QTRY_VERIFY(erro->isVisible());
    if (!error.isEmpty())
        QCOMPARE(erro->text(), error);
    else
        QVERIFY(!erro->text().isEmpty());
    // The error's text colour must pass isRed, not only its wording.
    QVERIFY(isRed(erro->palette().color(QPalette::WindowText)));
    // QTRY, since the button is enabled again only once the failed reply has been handled.
    QTRY_VERIFY(entrar->isEnabled());
    QCOMPARE(shell.router().location(), QStringLiteral("/loginUsuRioPage"));

    // A new attempt clears the old error first.
    shell.server().delayNext("POST", QStringLiteral("/auth/login"), 1, 300);
    QTest::mouseClick(entrar, Qt::LeftButton);
    QVERIFY(!erro->isVisible());
}

void TestAccountScreens::loginBusy() {
    ShellFixture shell;
    Page* page = shell.go(QStringLiteral("/loginUsuRioPage"));
    page->findChild<QLineEdit*>(QStringLiteral("loginEmpresa"))->setText(QStringLiteral("central-sul"));
    page->findChild<QLineEdit*>(QStringLiteral("loginUsuario"))->setText(QStringLiteral("admin"));
    page->findChild<QLineEdit*>(QStringLiteral("loginSenha"))->setText(QStringLiteral("sul-admin"));
    auto* entrar = page->findChild<QPushButton*>(QStringLiteral("loginEntrar"));
    auto* criarConta = page->findChild<QPushButton*>(QStringLiteral("loginCriarConta"));
    // The delay keeps the login pending long enough to see the busy state.
    shell.server().delayNext("POST", QStringLiteral("/auth/login"), 1, 400);
    // Clears the log so the count below counts only this screen's logins.
    shell.server().clearRequestLog();

    QTest::mouseClick(entrar, Qt::LeftButton);
    QVERIFY(!entrar->isEnabled());
    QVERIFY(entrar->text().isEmpty()); // the ring instead of the label
    QVERIFY(!criarConta->isEnabled());
    // Enter in "Senha" does not start a second login meanwhile.
    QTest::keyClick(page->findChild<QLineEdit*>(QStringLiteral("loginSenha")), Qt::Key_Return);

    QTRY_COMPARE(shell.router().location(), QStringLiteral("/dashboard"));
    QCOMPARE(shell.server().requestCount(QStringLiteral("/auth/login")), 1);
    QCOMPARE(shell.app().me()->login, QStringLiteral("admin"));
}

void TestAccountScreens::loginWithTheKeyboard() {
    ShellFixture shell;
    Page* page = shell.go(QStringLiteral("/loginUsuRioPage"));
    auto* empresa = page->findChild<QLineEdit*>(QStringLiteral("loginEmpresa"));
    auto* usuario = page->findChild<QLineEdit*>(QStringLiteral("loginUsuario"));
    auto* senha = page->findChild<QLineEdit*>(QStringLiteral("loginSenha"));
    // Spaces and capitals are typed on purpose: the body checks below show the company trimmed and
    // lower-cased and the user trimmed; Enter moves the focus from field to field and submits from
    // "Senha".
    QTest::keyClicks(empresa, QStringLiteral("  Central-SUL "));
    QTest::keyClick(empresa, Qt::Key_Return);
    QCOMPARE(shell.window->focusWidget(), usuario);
    QTest::keyClicks(usuario, QStringLiteral(" admin "));
    QTest::keyClick(usuario, Qt::Key_Return);
    QCOMPARE(shell.window->focusWidget(), senha);
    QTest::keyClicks(senha, QStringLiteral("sul-admin "));
    QTest::keyClick(senha, Qt::Key_Return);

    QTRY_COMPARE(shell.router().location(), QStringLiteral("/dashboard"));
    const nlohmann::json body = lastBody(shell.server(), QStringLiteral("/auth/login"));
    QCOMPARE(text(body, "empresa"), QStringLiteral("central-sul"));
    QCOMPARE(text(body, "login"), QStringLiteral("admin"));
    // The log keeps the password as a digest; the session opening shows the server took it as well.
    QCOMPARE(text(body, "senha"), QStringLiteral("***"));
    // The password typed with a trailing space reached the server without it.
    QVERIFY(lastRequest(shell.server(), QStringLiteral("/auth/login")).secretWas("senha", "sul-admin"));
    // The trimmed, lower-cased company is saved for the next login's prefill.
    QCOMPARE(shell.app().prefs().text(SettingsKeys::empresaSlug).value_or(QString()),
             QStringLiteral("central-sul"));
}

void TestAccountScreens::signupSlugCheck() {
    ShellFixture shell;
    Page* page = shell.go(QStringLiteral("/signup"));
    auto* slug = page->findChild<QLineEdit*>(QStringLiteral("signupSlug"));
    const QString check = QStringLiteral("/auth/signup/check-slug");
    shell.server().clearRequestLog();

    // Two characters are too short: marked taken at once, and after a round trip still no check
    // request was sent.
    QTest::keyClicks(slug, QStringLiteral("ab"));
    QCOMPARE(slugState(page), QStringLiteral("taken")); // too short: red cross, no request
    roundTrip(shell.server());
    QCOMPARE(shell.server().requestCount(check), 0);

    // The third character makes "abc", checked once without an Authorization header, since no one
    // is signed in.
    QTest::keyClicks(slug, QStringLiteral("c"));
    QTRY_COMPARE(slugState(page), QStringLiteral("available"));
    QCOMPARE(shell.server().requestCount(check), 1);
    QCOMPARE(shell.server().requestLog().last().query, QStringLiteral("slug=abc"));
    QVERIFY(shell.server().requestLog().last().header("Authorization").isEmpty());

    // Sent as typed (not lower-cased), percent-encoded.
    slug->setText(QStringLiteral(" Central Sul "));
    QTRY_COMPARE(slugState(page), QStringLiteral("taken"));
    QCOMPARE(shell.server().requestLog().last().query, QStringLiteral("slug=Central%20Sul"));

    slug->setText(QStringLiteral("central-sul"));
    // Each new text sends one check, bringing the count to 3; the existing company is taken.
    QTRY_COMPARE(shell.server().requestCount(check), 3);
    QTRY_COMPARE(slugState(page), QStringLiteral("taken"));

    // A failed check leaves the slug unknown.
    shell.server().respondNext("GET", check, 1, 500, R"({"detail":"falhou"})");
    slug->setText(QStringLiteral("outra-central"));
    QTRY_COMPARE(shell.server().requestCount(check), 4);
    QTRY_COMPARE(slugState(page), QStringLiteral("unknown"));
}

void TestAccountScreens::signupStepValidation() {
    ShellFixture shell;
    auto* page = static_cast<Page*>(shell.go(QStringLiteral("/signup")));
    auto edit = [&](const char* name) { return page->findChild<QLineEdit*>(QString::fromLatin1(name)); };
    auto* continuar = page->findChild<QPushButton*>(QStringLiteral("signupContinuar"));
    auto* nomeAdmin = edit("signupNomeAdmin");

    edit("signupNomeEmpresa")->setText(QStringLiteral("Guardiã"));
    edit("signupEmail")->setText(QStringLiteral("contato@guardia.com.br"));
    // A taken slug blocks "Continuar": the administrator step stays hidden.
    edit("signupSlug")->setText(QStringLiteral("central-sul")); // taken
    QTRY_COMPARE(slugState(page), QStringLiteral("taken"));
    QTest::mouseClick(continuar, Qt::LeftButton);
    QVERIFY(!nomeAdmin->isVisible());

    // Unknown (the check failed) passes.
    shell.server().respondNext("GET", QStringLiteral("/auth/signup/check-slug"), 1, 503, "{}");
    edit("signupSlug")->setText(QStringLiteral("guardia"));
    QTRY_COMPARE(shell.server().requestLog().last().query, QStringLiteral("slug=guardia"));
    QTRY_COMPARE(slugState(page), QStringLiteral("unknown"));
    edit("signupEmail")->setText(QStringLiteral("sem-arroba"));
    QTest::mouseClick(continuar, Qt::LeftButton);
    QVERIFY(!nomeAdmin->isVisible());
    edit("signupEmail")->setText(QStringLiteral("contato@guardia.com.br"));
    QTest::mouseClick(continuar, Qt::LeftButton);
    // On the administrator step the same button reads "Criar conta".
    QVERIFY(nomeAdmin->isVisible());
    QCOMPARE(continuar->text(), QStringLiteral("Criar conta"));

    // Step 1: a password of five characters keeps "Criar conta" without effect.
    nomeAdmin->setText(QStringLiteral("Ana Souza"));
    edit("signupLogin")->setText(QStringLiteral("ana"));
    // Five characters send no /auth/signup; the other signup tests use six.
    edit("signupSenha")->setText(QStringLiteral("12345"));
    shell.server().clearRequestLog();
    QTest::mouseClick(continuar, Qt::LeftButton);
    roundTrip(shell.server());
    QCOMPARE(shell.server().requestCount(QStringLiteral("/auth/signup")), 0);

    // "Voltar" returns to the company step with its values.
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("signupVoltar")), Qt::LeftButton);
    QVERIFY(edit("signupSlug")->isVisible());
    QCOMPARE(edit("signupSlug")->text(), QStringLiteral("guardia"));
}

void TestAccountScreens::signupOpensTheSession() {
    ShellFixture shell;
    Page* page = shell.go(QStringLiteral("/signup"));
    auto edit = [&](const char* name) { return page->findChild<QLineEdit*>(QString::fromLatin1(name)); };
    auto* continuar = page->findChild<QPushButton*>(QStringLiteral("signupContinuar"));
    edit("signupNomeEmpresa")->setText(QStringLiteral(" Guardiã Alarmes "));
    // The demo back end checks the slug as typed; a server that ignores case says it is free.
    shell.server().respondNext("GET", QStringLiteral("/auth/signup/check-slug"), 1, 200,
                               R"({"disponivel":true})");
    // Typed with spaces and capitals; the body below shows it trimmed and lower-cased.
    edit("signupSlug")->setText(QStringLiteral(" Guardia-Alarmes "));
    edit("signupEmail")->setText(QStringLiteral("contato@guardia.com.br"));
    QTRY_COMPARE(slugState(page), QStringLiteral("available"));
    QTest::mouseClick(continuar, Qt::LeftButton);
    edit("signupNomeAdmin")->setText(QStringLiteral("Ana Souza"));
    edit("signupLogin")->setText(QStringLiteral(" ana "));
    // A leading space in the password is kept: secretWas below compares it with " 123456".
    edit("signupSenha")->setText(QStringLiteral(" 123456"));
    QTest::mouseClick(continuar, Qt::LeftButton);

    QTRY_COMPARE(shell.router().location(), QStringLiteral("/dashboard"));
    const nlohmann::json body = lastBody(shell.server(), QStringLiteral("/auth/signup"));
    QCOMPARE(text(body, "slug"), QStringLiteral("guardia-alarmes"));
    QCOMPARE(text(body, "nome_empresa"), QStringLiteral("Guardiã Alarmes"));
    QCOMPARE(text(body, "login"), QStringLiteral("ana"));
    QCOMPARE(text(body, "senha"), QStringLiteral("***"));
    QVERIFY(lastRequest(shell.server(), QStringLiteral("/auth/signup")).secretWas("senha", " 123456"));
    QVERIFY(shell.app().isLoggedIn());
    QCOMPARE(shell.app().me()->nome, QStringLiteral("Ana Souza"));
    QCOMPARE(shell.app().prefs().text(SettingsKeys::empresaSlug).value_or(QString()),
             QStringLiteral("guardia-alarmes"));
    QCOMPARE(shell.app().prefs().text(SettingsKeys::login).value_or(QString()), QStringLiteral("ana"));
    // Signup opens the session and its socket; connected() holds only after upCheckDelay passes on
    // the fake clock.
    QTRY_VERIFY(shell.app().ws().socketOpen());
    shell.services.clock.advance(WebSocketService::upCheckDelay);
    QTRY_VERIFY(shell.app().ws().connected());
}

void TestAccountScreens::signupRefusal() {
    ShellFixture shell;
    Page* page = shell.go(QStringLiteral("/signup"));
    auto edit = [&](const char* name) { return page->findChild<QLineEdit*>(QString::fromLatin1(name)); };
    auto* continuar = page->findChild<QPushButton*>(QStringLiteral("signupContinuar"));
    edit("signupNomeEmpresa")->setText(QStringLiteral("Guardiã"));
    edit("signupSlug")->setText(QStringLiteral("guardia"));
    edit("signupEmail")->setText(QStringLiteral("a@b.c"));
    QTRY_COMPARE(slugState(page), QStringLiteral("available"));
    QTest::mouseClick(continuar, Qt::LeftButton);
    edit("signupNomeAdmin")->setText(QStringLiteral("Ana"));
    edit("signupLogin")->setText(QStringLiteral("ana"));
    edit("signupSenha")->setText(QStringLiteral("123456"));
    // A 409 whose detail the screen must show word for word.
    shell.server().respondNext("POST", QStringLiteral("/auth/signup"), 1, 409,
                               R"({"detail":"Este identificador já está em uso. Escolha outro."})");
    QTest::mouseClick(continuar, Qt::LeftButton);
    // The button is disabled while the signup is on its way.
    QVERIFY(!continuar->isEnabled());

    auto* erro = page->findChild<QLabel*>(QStringLiteral("signupErro"));
    QTRY_VERIFY(erro->isVisible());
    QCOMPARE(erro->text(), QStringLiteral("Este identificador já está em uso. Escolha outro."));
    QVERIFY(isRed(erro->palette().color(QPalette::WindowText)));
    // After the refusal the button is usable again and the form stays on the administrator step,
    // signed out.
    QVERIFY(continuar->isEnabled());
    QVERIFY(edit("signupSenha")->isVisible()); // still on the administrator step
    QVERIFY(!shell.app().isLoggedIn());
}

// QTEST_MAIN creates a full QApplication, which the widgets of the screens need.
QTEST_MAIN(TestAccountScreens)
#include "test_account_screens.moc"
