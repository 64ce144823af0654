// The client's "Central" tab: panel and password status, storing the panel passwords and remote
// arm/disarm, against the in-process demo back end; and how a remote command's answer is reported.
#include "app_state/app_services.h"
#include "clientes_seed.h"
#include "components/busy_button.h"
#include "components/comando_remoto.h"
#include "components/snack_bar.h"
#include "components/text_field.h"
#include "fake_clock.h"
#include "pages/live_cliente_detalhe_page/cliente_central_tab.h"
#include "run_task.h"
#include "shell_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace korva;
using namespace korva::test;

namespace {

// Drives the Central tab widget against the demo server that ShellFixture starts, and separately
// checks the snack bar report for a remote command's result. A typical test logs in as demo login
// 1 and picks a seeded client. It may steer the server by setting the connection status, queuing a
// canned or delayed answer, or clearing the request log. It then opens the tab and waits for the
// first load to end. The helpers below find widgets by objectName and filter the server's request
// log by method and path, so the tests rely on those object names staying as they are.
const QColor kVerde{0x4C, 0xAF, 0x50};
const QColor kLaranjaEscuro{0xFF, 0x57, 0x22};
// Expected text colors, read from each label palette's WindowText: green for an online panel and
// complete passwords, dark orange for an offline panel, red 700 for incomplete passwords and the
// error label.
const QColor kVermelho700{0xD3, 0x2F, 0x2F};
// Snack bar durations in milliseconds: the normal one, and the red one of a failed command.
constexpr qint64 kCurta = 4000;
constexpr qint64 kLonga = 8000;

// The message's duration count() is widened to qint64 so that QCOMPARE compares the same type as
// kCurta and kLonga.
qint64 duracao(const SnackBar::Message& m) {
    return qint64(m.duration.count());
}

// Company slug of demo login 1, the login every test uses, so setConexaoStatus acts on the company
// whose clients the tab shows.
QString empresa(ShellFixture& shell) {
    return shell.server().demoLogins().at(1).empresaSlug;
}

// The seeded client at this index of the logged-in company (see ClientesSeed::popular): 2 is an
// Intelbras panel with every password on record, offline; 5 has no password at all.
ClienteModel clienteSemeado(ShellFixture& shell, int indice) {
    const QString conta = demo::ClientesSeed::conta(indice);
    // runTask hands back the finished fetch's result, so the client list is read from the server
    // again on each call.
    for (const ClienteModel& c : runTask(shell.app().fetchClientes())) {
        if (c.codigo_conta == conta)
            return c;
    }
    // A default model when no account matches; callers catch this through the cliente.id > 0
    // check.
    return {};
}

// First client whose fabricante is exactly lowercase "jfl" (a case-sensitive match), or a default
// model when there is none.
ClienteModel primeiroJfl(ShellFixture& shell) {
    for (const ClienteModel& c : runTask(shell.app().fetchClientes())) {
        if (c.fabricante == QLatin1String("jfl"))
            return c;
    }
    return {};
}

// Builds the REST path the tab talks to. For example, id 7 with "/senhas-remoto" gives
// "/clientes/7/senhas-remoto", and an empty rest gives the client resource itself, which the
// password save PATCHes.
QString clientePath(qint64 id, const char* rest = "") {
    return QStringLiteral("/clientes/") + QString::number(id) + QLatin1String(rest);
}

// The tab on its own window, once its first load has ended.
std::unique_ptr<ClienteCentralTab> abrir(ShellFixture& shell, const ClienteModel& cliente,
                                         const QString& fabricante) {
    // The manufacturer is passed apart from the client, so a test can open the tab under a name
    // other than the stored one.
    auto tab = std::make_unique<ClienteCentralTab>(shell.window->context(), cliente.id, fabricante,
                                                   cliente.codigo_conta);
    tab->resize(800, 1000);
    // Shown, so the later isVisible checks on fields and the progress bar can hold.
    tab->show();
    // qWaitFor spins the event loop for up to 5000 ms. Returning nullptr on timeout lets the
    // caller fail at QVERIFY(tab) instead of testing a half-loaded tab.
    if (!QTest::qWaitFor([&tab] { return !tab->isLoading(); }, 5000))
        return nullptr;
    return tab;
}

// Opens the tab under the client's own stored manufacturer.
std::unique_ptr<ClienteCentralTab> abrir(ShellFixture& shell, const ClienteModel& cliente) {
    return abrir(shell, cliente, cliente.fabricante);
}

// findChild searches all descendants by objectName and gives nullptr when none matches or the
// match is of another type.
template <class T> T* child(QWidget* root, const char* name) {
    return root->findChild<T*>(QLatin1String(name));
}

QString texto(QWidget* root, const char* name) {
    auto* label = child<QLabel>(root, name);
    return label ? label->text() : QStringLiteral("<none>");
}

// A chip is a widget holding its text in a child label named chipTexto; the result is nullptr if
// either one is missing.
QLabel* chipTexto(QWidget* tab, const char* chip) {
    QWidget* w = child<QWidget>(tab, chip);
    return w ? child<QLabel>(w, "chipTexto") : nullptr;
}

QLineEdit* campo(QWidget* tab, const char* name) {
    return child<QLineEdit>(tab, name);
}

QPushButton* botao(QWidget* tab, const char* name) {
    return child<QPushButton>(tab, name);
}

const SnackBar::Message* ultimaMensagem(ShellFixture& shell) {
    const auto& history = shell.window->snackBar().history();
    // Most recent message the window's snack bar has shown, or nullptr when it has shown none.
    return history.isEmpty() ? nullptr : &history.last();
}

QString ultimoSnack(ShellFixture& shell) {
    const SnackBar::Message* m = ultimaMensagem(shell);
    // An empty string when nothing was shown, so a comparison fails instead of dereferencing null.
    return m ? m->text : QString();
}

QList<demo::LoggedRequest> requests(ShellFixture& shell, const QByteArray& method, const QString& path) {
    QList<demo::LoggedRequest> out;
    // Keeps requests whose method and path both match exactly, in the order the server logged
    // them.
    for (const demo::LoggedRequest& request : shell.server().requestLog()) {
        if (request.method == method && request.path == path)
            out.append(request);
    }
    return out;
}

nlohmann::json bodyOf(const demo::LoggedRequest& request) {
    // Parses a logged body, in which secret values appear as "***" (see secretWas for the real
    // value); nlohmann throws on a body that isn't JSON.
    return nlohmann::json::parse(request.body.toStdString());
}

} // namespace

// QtTest runs each private slot as a test case, and a slot's _data companion supplies its table of
// rows.
class TestClienteCentralTab : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // UI setup shared by all tests, run once before the first one.
    void initTestCase() { initUiTestCase(); }
    void commandResultReport_data();
    void commandResultReport();
    void showsLoadingThenStatus_data();
    void showsLoadingThenStatus();
    void missingPasswordsExplained();
    void jflNeverCommands();
    void intelbrasByName_data();
    void intelbrasByName();
    void savesOnlyTypedPasswords_data();
    void savesOnlyTypedPasswords();
    void refusedBeforeSending_data();
    void refusedBeforeSending();
    void saveFailureKeepsTyping();
    void typingSurvivesReload();
    void loadFailureKeepsStatus();
    void remoteCommand_data();
    void remoteCommand();
    void refusedCommandShownInRed();
};

// Rows show how showComandoRemotoSnackBar reads a result. Only a JSON boolean true for ok counts
// as success. A message of any non-null type becomes the text, with numbers and objects written as
// compact JSON. A missing or null message falls back to "Comando enviado." on success and "Falha
// no comando." otherwise.
void TestClienteCentralTab::commandResultReport_data() {
    QTest::addColumn<QByteArray>("resultado");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("erro");

    const QString enviado = QStringLiteral("Comando enviado.");
    const QString falha = QStringLiteral("Falha no comando.");
    QTest::newRow("ok with message") << QByteArray(R"({"ok": true, "message": "Central armada."})")
                                     << QStringLiteral("Central armada.") << false;
    QTest::newRow("ok without message") << QByteArray(R"({"ok": true})") << enviado << false;
    QTest::newRow("ok, null message") << QByteArray(R"({"ok": true, "message": null})") << enviado << false;
    QTest::newRow("refused with message") << QByteArray(R"({"ok": false, "message": "Central offline."})")
                                          << QStringLiteral("Central offline.") << true;
    QTest::newRow("refused without message") << QByteArray(R"({"ok": false})") << falha << true;
    QTest::newRow("ok missing, with message")
        << QByteArray(R"({"message": "Sem resposta."})") << QStringLiteral("Sem resposta.") << true;
    QTest::newRow("ok missing, no message") << QByteArray(R"({})") << falha << true;
    // A string "true" or the number 1 is not taken as success.
    QTest::newRow("ok as text") << QByteArray(R"({"ok": "true"})") << falha << true;
    QTest::newRow("ok as number") << QByteArray(R"({"ok": 1})") << falha << true;
    QTest::newRow("numeric message") << QByteArray(R"({"ok": false, "message": 42})") << QStringLiteral("42")
                                     << true;
    QTest::newRow("object message") << QByteArray(R"({"ok": true, "message": {"codigo": 7}})")
                                    << QStringLiteral(R"({"codigo":7})") << false;
    // A top-level null, not an object, is a failure with the default text.
    QTest::newRow("not an object") << QByteArray("null") << falha << true;
}

// No tab or server is needed: the helper is called directly on a standalone SnackBar built on a
// FakeClock.
void TestClienteCentralTab::commandResultReport() {
    QFETCH(QByteArray, resultado);
    QFETCH(QString, texto);
    QFETCH(bool, erro);
    FakeClock clock;
    QWidget window;
    SnackBar snackBar(clock, &window);

    showComandoRemotoSnackBar(snackBar, nlohmann::json::parse(resultado.toStdString()));

    // Exactly one message per result; a failure gets Error kind and the long duration, a success
    // Normal kind and the short one.
    QCOMPARE(snackBar.history().size(), 1);
    const SnackBar::Message& m = snackBar.history().first();
    QCOMPARE(m.text, texto);
    QCOMPARE(m.kind, erro ? SnackBar::Kind::Error : SnackBar::Kind::Normal);
    QCOMPARE(duracao(m), erro ? kLonga : kCurta);
}

// Client 2 offline and online: only the connection chip's text, color and icon, the
// wait-for-online note and the command buttons differ.
void TestClienteCentralTab::showsLoadingThenStatus_data() {
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("conexao");
    QTest::addColumn<QColor>("corConexao");
    QTest::addColumn<QString>("iconeConexao");
    QTest::addColumn<bool>("aguardeOnline");
    QTest::addColumn<bool>("comandos");

    QTest::newRow("offline") << false << QStringLiteral("Central desconectada") << kLaranjaEscuro
                             << QStringLiteral("cloud_off") << true << false;
    QTest::newRow("online") << true << QStringLiteral("Central online") << kVerde
                            << QStringLiteral("cloud_done") << false << true;
}

void TestClienteCentralTab::showsLoadingThenStatus() {
    QFETCH(bool, online);
    QFETCH(QString, conexao);
    QFETCH(QColor, corConexao);
    QFETCH(QString, iconeConexao);
    QFETCH(bool, aguardeOnline);
    QFETCH(bool, comandos);
    ShellFixture shell;
    shell.login(1);
    const ClienteModel cliente = clienteSemeado(shell, 2);
    QVERIFY(cliente.id > 0);
    // The status is set before the tab exists, so its first load reads it.
    QVERIFY(shell.server().setConexaoStatus(empresa(shell), cliente.id,
                                            online ? QStringLiteral("online") : QStringLiteral("offline")));

    // Built directly rather than through abrir, so the loading state can be checked before the
    // first load ends.
    ClienteCentralTab tab(shell.window->context(), cliente.id, cliente.fabricante, cliente.codigo_conta);
    tab.show();
    QCOMPARE(tab.objectName(), QStringLiteral("tabCentral"));
    // Until the status arrives only the progress indicator is there.
    QVERIFY(tab.isLoading());
    QVERIFY(child<QWidget>(&tab, "centralCarregando"));
    QVERIFY(!child<QWidget>(&tab, "salvarSenhas"));
    QVERIFY(!child<QWidget>(&tab, "armar"));
    // QTRY_VERIFY spins the event loop until the load ends or QtTest's default timeout runs out.
    QTRY_VERIFY(!tab.isLoading());
    QVERIFY(!child<QWidget>(&tab, "centralCarregando"));

    QCOMPARE(texto(&tab, "centralConta"), QStringLiteral("Conta ") + cliente.codigo_conta);
    QLabel* chipConexao = chipTexto(&tab, "chipConexao");
    QVERIFY(chipConexao);
    QCOMPARE(chipConexao->text(), conexao);
    QCOMPARE(chipConexao->palette().color(QPalette::WindowText), corConexao);
    QCOMPARE(child<QWidget>(&tab, "chipConexao")->property("icone").toString(), iconeConexao);
    QLabel* chipSenhas = chipTexto(&tab, "chipSenhas");
    QVERIFY(chipSenhas);
    QCOMPARE(chipSenhas->text(), QStringLiteral("Senhas OK para comando remoto"));
    QCOMPARE(chipSenhas->palette().color(QPalette::WindowText), kVerde);
    QCOMPARE(child<QWidget>(&tab, "chipSenhas")->property("icone").toString(), QStringLiteral("lock_open"));
    QVERIFY(!child<QLabel>(&tab, "centralErro"));
    QVERIFY(!child<QLabel>(&tab, "centralNotaCadastro"));
    // The wait-for-online note exists only while the panel is offline.
    QCOMPARE(child<QLabel>(&tab, "centralNotaOnline") != nullptr, aguardeOnline);
    if (aguardeOnline)
        QCOMPARE(texto(&tab, "centralNotaOnline"),
                 QStringLiteral("Aguarde a central ficar online na aba Conexões."));
    // The Intelbras command note is the same whether the panel is online or offline.
    QCOMPARE(texto(&tab, "centralNotaComando"),
             QStringLiteral("Usa a conexão TCP ativa da central na porta 9884."));

    // Every password is on record: said in the hints, never shown.
    QCOMPARE(campo(&tab, "senhaAcessoRemoto")->placeholderText(), QStringLiteral("•••••• cadastrada"));
    QCOMPARE(campo(&tab, "senhaMaster")->placeholderText(), QStringLiteral("•••• cadastrada"));
    QCOMPARE(campo(&tab, "senhaInstalador")->placeholderText(), QStringLiteral("•••• cadastrada"));
    for (const char* name : {"senhaAcessoRemoto", "senhaMaster", "senhaInstalador"}) {
        QCOMPARE(campo(&tab, name)->echoMode(), QLineEdit::Password);
        QVERIFY(campo(&tab, name)->text().isEmpty());
    }

    // Client 2 is Intelbras with every password on record, so online alone decides whether arm and
    // disarm are enabled.
    QCOMPARE(botao(&tab, "armar")->isEnabled(), comandos);
    QCOMPARE(botao(&tab, "desarmar")->isEnabled(), comandos);
    // The command progress bar stays hidden until a command starts.
    QVERIFY(child<QProgressBar>(&tab, "comandoProgresso")->isHidden());
}

// Client 5 has no passwords. The server's own erro text is shown word for word in red at 13 px, a
// registration note appears, and the placeholders switch to examples.
void TestClienteCentralTab::missingPasswordsExplained() {
    ShellFixture shell;
    shell.login(1);
    const ClienteModel cliente = clienteSemeado(shell, 5);
    QVERIFY(cliente.id > 0);
    // Reads the status straight from the server first, so the error label is compared with the
    // server's text rather than a fixed string.
    const ClienteSenhasStatusModel status = runTask(shell.app().fetchClienteSenhasStatus(int(cliente.id)));
    QVERIFY(!status.tem_acesso_remoto && !status.tem_master && !status.tem_instalador);
    QVERIFY(!status.erro.isEmpty());

    // The manufacturer is forced to intelbras, so the manufacturer check is not what disables the
    // buttons.
    auto tab = abrir(shell, cliente, QStringLiteral("intelbras"));
    QVERIFY(tab);
    QLabel* chipSenhas = chipTexto(tab.get(), "chipSenhas");
    QVERIFY(chipSenhas);
    QCOMPARE(chipSenhas->text(), QStringLiteral("Senhas incompletas"));
    QCOMPARE(chipSenhas->palette().color(QPalette::WindowText), kVermelho700);
    QCOMPARE(child<QWidget>(tab.get(), "chipSenhas")->property("icone").toString(), QStringLiteral("lock"));
    auto* erro = child<QLabel>(tab.get(), "centralErro");
    QVERIFY(erro);
    QCOMPARE(erro->text(), status.erro);
    QCOMPARE(erro->palette().color(QPalette::WindowText), kVermelho700);
    QCOMPARE(erro->font().pixelSize(), 13);
    QCOMPARE(texto(tab.get(), "centralNotaCadastro"),
             QStringLiteral("Cadastre acesso remoto (6 dígitos) e senha master ou instalador."));
    QCOMPARE(campo(tab.get(), "senhaAcessoRemoto")->placeholderText(), QStringLiteral("Ex.: 580713"));
    QCOMPARE(campo(tab.get(), "senhaMaster")->placeholderText(), QStringLiteral("Arme / desarme"));
    QCOMPARE(campo(tab.get(), "senhaInstalador")->placeholderText(), QStringLiteral("Se master vazia"));
    QVERIFY(!botao(tab.get(), "armar")->isEnabled());
    QVERIFY(!botao(tab.get(), "desarmar")->isEnabled());
}

void TestClienteCentralTab::jflNeverCommands() {
    ShellFixture shell;
    shell.login(1);
    const ClienteModel cliente = primeiroJfl(shell);
    QVERIFY(cliente.id > 0);
    // Whatever the back end says about the panel, only Intelbras panels take remote commands.
    shell.server().respondNext("GET", clientePath(cliente.id, "/senhas-remoto"), 1, 200,
                               R"({"ok": true, "erro": "", "tem_acesso_remoto": true,
                                   "tem_senha_operacao": true, "tem_master": true, "tem_instalador": true,
                                   "online": true, "comando_remoto_disponivel": true})");
    auto tab = abrir(shell, cliente);
    QVERIFY(tab);
    // The chips follow the canned answer, yet the note and the disabled buttons show that the
    // manufacturer overrides it.
    QCOMPARE(chipTexto(tab.get(), "chipConexao")->text(), QStringLiteral("Central online"));
    QCOMPARE(chipTexto(tab.get(), "chipSenhas")->text(), QStringLiteral("Senhas OK para comando remoto"));
    QCOMPARE(texto(tab.get(), "centralNotaComando"),
             QStringLiteral("Comando remoto disponível apenas para Intelbras."));
    QVERIFY(!botao(tab.get(), "armar")->isEnabled());
    QVERIFY(!botao(tab.get(), "desarmar")->isEnabled());
}

// The manufacturer name matches regardless of case but not with surrounding spaces, so "
// intelbras" is refused.
void TestClienteCentralTab::intelbrasByName_data() {
    QTest::addColumn<QString>("fabricante");
    QTest::addColumn<bool>("intelbras");
    QTest::newRow("Intelbras") << QStringLiteral("Intelbras") << true;
    QTest::newRow("INTELBRAS") << QStringLiteral("INTELBRAS") << true;
    QTest::newRow("leading space") << QStringLiteral(" intelbras") << false;
    QTest::newRow("jfl") << QStringLiteral("jfl") << false;
}

void TestClienteCentralTab::intelbrasByName() {
    QFETCH(QString, fabricante);
    QFETCH(bool, intelbras);
    ShellFixture shell;
    shell.login(1);
    const ClienteModel cliente = clienteSemeado(shell, 2);
    QVERIFY(cliente.id > 0);
    // Online with every password: only the manufacturer's name can hold the commands back.
    QVERIFY(shell.server().setConexaoStatus(empresa(shell), cliente.id, QStringLiteral("online")));
    auto tab = abrir(shell, cliente, fabricante);
    QVERIFY(tab);
    QCOMPARE(texto(tab.get(), "centralNotaComando"),
             intelbras ? QStringLiteral("Usa a conexão TCP ativa da central na porta 9884.")
                       : QStringLiteral("Comando remoto disponível apenas para Intelbras."));
    QCOMPARE(botao(tab.get(), "armar")->isEnabled(), intelbras);
    QCOMPARE(botao(tab.get(), "desarmar")->isEnabled(), intelbras);
}

// Saving with the button and pressing Return in a field must lead to the same save.
void TestClienteCentralTab::savesOnlyTypedPasswords_data() {
    QTest::addColumn<bool>("enter");
    QTest::newRow("save button") << false;
    QTest::newRow("Enter in the field") << true;
}

// Client 5 starts with no password, and only the master field is typed, with spaces around it.
void TestClienteCentralTab::savesOnlyTypedPasswords() {
    QFETCH(bool, enter);
    ShellFixture shell;
    shell.login(1);
    const ClienteModel cliente = clienteSemeado(shell, 5);
    QVERIFY(cliente.id > 0);
    auto tab = abrir(shell, cliente);
    QVERIFY(tab);
    QCOMPARE(campo(tab.get(), "senhaMaster")->placeholderText(), QStringLiteral("Arme / desarme"));
    // Cleared so that only requests caused by the save are counted.
    shell.server().clearRequestLog();

    // The spaces are trimmed before sending, so the secret that reaches the server is "2468".
    QTest::keyClicks(campo(tab.get(), "senhaMaster"), QStringLiteral(" 2468 "));
    if (enter)
        QTest::keyClick(campo(tab.get(), "senhaMaster"), Qt::Key_Return);
    else
        botao(tab.get(), "salvarSenhas")->click();
    // Checked right after the click: the save has started but has not yet been answered, so the
    // busy label and disabled button can be seen.
    QVERIFY(tab->isSaving());
    auto* salvar = child<BusyButton>(tab.get(), "salvarSenhas");
    QVERIFY(salvar->isBusy());
    QVERIFY(!salvar->isEnabled());
    QCOMPARE(salvar->text(), QStringLiteral("Salvando…"));
    QTRY_VERIFY(!tab->isSaving());

    // One PATCH on the client resource carries only the typed field; the untyped remote and
    // installer passwords are left out rather than sent empty.
    const QList<demo::LoggedRequest> patches = requests(shell, "PATCH", clientePath(cliente.id));
    QCOMPARE(patches.size(), 1);
    QCOMPARE(bodyOf(patches.first()), nlohmann::json::parse(R"({"senha_master": "***"})"));
    QVERIFY(patches.first().secretWas("senha_master", "2468"));
    // On success every field is emptied, so no typed password stays on screen.
    for (const char* name : {"senhaAcessoRemoto", "senhaMaster", "senhaInstalador"})
        QVERIFY(campo(tab.get(), name)->text().isEmpty());
    QCOMPARE(ultimoSnack(shell), QStringLiteral("Senhas salvas."));
    QCOMPARE(duracao(*ultimaMensagem(shell)), kCurta);
    // The status was read again: the master password is now on record.
    QCOMPARE(campo(tab.get(), "senhaMaster")->placeholderText(), QStringLiteral("•••• cadastrada"));
    // Fields that were not saved keep their example placeholders.
    QCOMPARE(campo(tab.get(), "senhaAcessoRemoto")->placeholderText(), QStringLiteral("Ex.: 580713"));
    // The save button is back to idle, enabled and with its normal label.
    QVERIFY(!child<BusyButton>(tab.get(), "salvarSenhas")->isBusy());
    QVERIFY(child<BusyButton>(tab.get(), "salvarSenhas")->isEnabled());
    QCOMPARE(child<BusyButton>(tab.get(), "salvarSenhas")->text(), QStringLiteral("Salvar senhas"));
}

// Checks run before any request. A remote password must have exactly 6 digits even when another
// field is valid, and a field holding only spaces counts as nothing typed.
void TestClienteCentralTab::refusedBeforeSending_data() {
    QTest::addColumn<QString>("acesso");
    QTest::addColumn<QString>("master");
    QTest::addColumn<QString>("mensagem");

    const QString seisDigitos = QStringLiteral("Senha de acesso remoto deve ter 6 dígitos.");
    const QString preencha = QStringLiteral("Preencha ao menos um campo de senha para salvar.");
    QTest::newRow("five-digit remote password") << QStringLiteral("12345") << QString() << seisDigitos;
    QTest::newRow("five digits with a master")
        << QStringLiteral("12345") << QStringLiteral("2468") << seisDigitos;
    QTest::newRow("nothing typed") << QString() << QString() << preencha;
    QTest::newRow("only spaces") << QString() << QStringLiteral("   ") << preencha;
}

void TestClienteCentralTab::refusedBeforeSending() {
    QFETCH(QString, acesso);
    QFETCH(QString, master);
    QFETCH(QString, mensagem);
    ShellFixture shell;
    shell.login(1);
    const ClienteModel cliente = clienteSemeado(shell, 5);
    QVERIFY(cliente.id > 0);
    auto tab = abrir(shell, cliente);
    QVERIFY(tab);
    shell.server().clearRequestLog();

    QTest::keyClicks(campo(tab.get(), "senhaAcessoRemoto"), acesso);
    QTest::keyClicks(campo(tab.get(), "senhaMaster"), master);
    botao(tab.get(), "salvarSenhas")->click();
    // The refusal is immediate: saving never starts.
    QVERIFY(!tab->isSaving());
    // roundTrip runs before the count, so a request sent despite the refusal would already be
    // logged.
    roundTrip(shell.server());

    QCOMPARE(shell.server().requestCount(clientePath(cliente.id), "PATCH"), 0);
    QCOMPARE(ultimoSnack(shell), mensagem);
    QCOMPARE(duracao(*ultimaMensagem(shell)), kCurta);
    // The typed text is kept so the user can correct it.
    QCOMPARE(campo(tab.get(), "senhaAcessoRemoto")->text(), acesso);
    QCOMPARE(campo(tab.get(), "senhaMaster")->text(), master);
}

// A 409 whose detail the snack bar shows as an error; the typed passwords stay in their fields and
// the save button is enabled again.
void TestClienteCentralTab::saveFailureKeepsTyping() {
    ShellFixture shell;
    shell.login(1);
    const ClienteModel cliente = clienteSemeado(shell, 5);
    QVERIFY(cliente.id > 0);
    auto tab = abrir(shell, cliente);
    QVERIFY(tab);
    // Only the next PATCH on this client gets the 409 answer.
    shell.server().respondNext("PATCH", clientePath(cliente.id), 1, 409,
                               R"({"detail": "Cliente bloqueado para edição."})");

    QTest::keyClicks(campo(tab.get(), "senhaAcessoRemoto"), QStringLiteral("580713"));
    QTest::keyClicks(campo(tab.get(), "senhaInstalador"), QStringLiteral("1357"));
    botao(tab.get(), "salvarSenhas")->click();
    QTRY_VERIFY(!tab->isSaving());

    QCOMPARE(ultimoSnack(shell), QStringLiteral("Cliente bloqueado para edição."));
    QCOMPARE(ultimaMensagem(shell)->kind, SnackBar::Kind::Error);
    QCOMPARE(campo(tab.get(), "senhaAcessoRemoto")->text(), QStringLiteral("580713"));
    QCOMPARE(campo(tab.get(), "senhaInstalador")->text(), QStringLiteral("1357"));
    QVERIFY(child<BusyButton>(tab.get(), "salvarSenhas")->isEnabled());
}

// A reload must not rebuild the password fields: the same QLineEdit object survives with its text.
void TestClienteCentralTab::typingSurvivesReload() {
    ShellFixture shell;
    shell.login(1);
    const ClienteModel cliente = clienteSemeado(shell, 5);
    QVERIFY(cliente.id > 0);
    auto tab = abrir(shell, cliente);
    QVERIFY(tab);
    QLineEdit* master = campo(tab.get(), "senhaMaster");
    QTest::keyClicks(master, QStringLiteral("2468"));
    // The remote-access field takes at most six digits and nothing else.
    QTest::keyClicks(campo(tab.get(), "senhaAcessoRemoto"), QStringLiteral("12a34567"));

    // runTask waits for the reload itself to finish instead of polling isLoading.
    runTask(tab->load());
    QVERIFY(!tab->isLoading());
    QCOMPARE(campo(tab.get(), "senhaMaster"), master);
    QCOMPARE(master->text(), QStringLiteral("2468"));
    // From "12a34567" the letter is dropped and the digits past the sixth are cut, leaving
    // "123456".
    QCOMPARE(campo(tab.get(), "senhaAcessoRemoto")->text(), QStringLiteral("123456"));
    // Polled, because the field only has to end up visible again once the reload is done.
    QTRY_VERIFY(master->isVisible());
}

// A failed reload reports the server's detail as an error, while the chips keep what the first
// load showed; client 2 is offline as seeded.
void TestClienteCentralTab::loadFailureKeepsStatus() {
    ShellFixture shell;
    shell.login(1);
    const ClienteModel cliente = clienteSemeado(shell, 2);
    QVERIFY(cliente.id > 0);
    auto tab = abrir(shell, cliente);
    QVERIFY(tab);
    QCOMPARE(chipTexto(tab.get(), "chipSenhas")->text(), QStringLiteral("Senhas OK para comando remoto"));
    // Only the next status GET fails with 500; the first load already succeeded.
    shell.server().respondNext("GET", clientePath(cliente.id, "/senhas-remoto"), 1, 500,
                               R"({"detail": "Falha ao consultar a central."})");

    runTask(tab->load());
    QVERIFY(!tab->isLoading());
    QCOMPARE(ultimoSnack(shell), QStringLiteral("Falha ao consultar a central."));
    QCOMPARE(ultimaMensagem(shell)->kind, SnackBar::Kind::Error);
    QCOMPARE(chipTexto(tab.get(), "chipConexao")->text(), QStringLiteral("Central desconectada"));
    QCOMPARE(chipTexto(tab.get(), "chipSenhas")->text(), QStringLiteral("Senhas OK para comando remoto"));
}

void TestClienteCentralTab::remoteCommand_data() {
    QTest::addColumn<bool>("armar");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("statusAlarme");
    QTest::newRow("arm") << true << QStringLiteral("Central armada.") << QStringLiteral("armado");
    QTest::newRow("disarm") << false << QStringLiteral("Central desarmada.") << QStringLiteral("desarmado");
}

// Arm and disarm post to the same endpoint with a boolean flag. The alarm state the server then
// records is read back through fetchCliente.
void TestClienteCentralTab::remoteCommand() {
    QFETCH(bool, armar);
    QFETCH(QString, mensagem);
    QFETCH(QString, statusAlarme);
    ShellFixture shell;
    shell.login(1);
    const ClienteModel cliente = clienteSemeado(shell, 2);
    QVERIFY(cliente.id > 0);
    QVERIFY(shell.server().setConexaoStatus(empresa(shell), cliente.id, QStringLiteral("online")));
    auto tab = abrir(shell, cliente);
    QVERIFY(tab);
    for (const char* name : {"armar", "desarmar"}) {
        QVERIFY(botao(tab.get(), name)->isEnabled());
        // Neither button is a default or auto-default button, which Qt can trigger with Return, so
        // Return in a password field does not send a command.
        QVERIFY(!botao(tab.get(), name)->isDefault());
        QVERIFY(!botao(tab.get(), name)->autoDefault());
    }
    shell.server().clearRequestLog();
    const QString comando = clientePath(cliente.id, "/comando-remoto");
    // The answer is held back long enough to see the screen while the command is under way.
    shell.server().delayNext("POST", comando, 1, 300);

    botao(tab.get(), armar ? "armar" : "desarmar")->click();
    // Checked while the answer is held back: a command is under way, both buttons are disabled and
    // the progress bar is shown.
    QVERIFY(tab->isCommanding());
    QVERIFY(!botao(tab.get(), "armar")->isEnabled());
    QVERIFY(!botao(tab.get(), "desarmar")->isEnabled());
    auto* progresso = child<QProgressBar>(tab.get(), "comandoProgresso");
    QVERIFY(progresso);
    QVERIFY(progresso->isVisible());
    // A maximum of 0, with the default minimum of 0, makes QProgressBar a busy indicator with no
    // percentage.
    QCOMPARE(progresso->maximum(), 0);
    QTRY_VERIFY(!tab->isCommanding());

    const QList<demo::LoggedRequest> posts = requests(shell, "POST", comando);
    QCOMPARE(posts.size(), 1);
    // The body is {"arm": true} to arm and {"arm": false} to disarm.
    QCOMPARE(bodyOf(posts.first()), (nlohmann::json{{"arm", armar}}));
    QCOMPARE(ultimoSnack(shell), mensagem);
    QCOMPARE(ultimaMensagem(shell)->kind, SnackBar::Kind::Normal);
    QCOMPARE(duracao(*ultimaMensagem(shell)), kCurta);
    // Read again after the command.
    QCOMPARE(shell.server().requestCount(clientePath(cliente.id, "/senhas-remoto"), "GET"), 1);
    // The demo server stores the resulting alarm state on the client, read back here as armado or
    // desarmado.
    QCOMPARE(runTask(shell.app().fetchCliente(int(cliente.id))).status_alarme.value_or(QString()),
             statusAlarme);
    // Once the command ends, the progress bar is hidden and both buttons are enabled again.
    QVERIFY(child<QProgressBar>(tab.get(), "comandoProgresso")->isHidden());
    QVERIFY(botao(tab.get(), "armar")->isEnabled());
    QVERIFY(botao(tab.get(), "desarmar")->isEnabled());
}

// The first load enabled the buttons. Then the server marks the panel offline, so the command is
// refused with "Central offline.", shown in red with the long duration. The tab then reads the
// status again, which turns the chip to disconnected and disables both buttons.
void TestClienteCentralTab::refusedCommandShownInRed() {
    ShellFixture shell;
    shell.login(1);
    const ClienteModel cliente = clienteSemeado(shell, 2);
    QVERIFY(cliente.id > 0);
    QVERIFY(shell.server().setConexaoStatus(empresa(shell), cliente.id, QStringLiteral("online")));
    auto tab = abrir(shell, cliente);
    QVERIFY(tab);
    QVERIFY(botao(tab.get(), "armar")->isEnabled());
    // The panel drops its connection after the tab was drawn.
    QVERIFY(shell.server().setConexaoStatus(empresa(shell), cliente.id, QStringLiteral("offline")));

    botao(tab.get(), "armar")->click();
    QTRY_VERIFY(!tab->isCommanding());

    QCOMPARE(ultimoSnack(shell), QStringLiteral("Central offline."));
    QCOMPARE(ultimaMensagem(shell)->kind, SnackBar::Kind::Error);
    QCOMPARE(duracao(*ultimaMensagem(shell)), kLonga);
    QCOMPARE(chipTexto(tab.get(), "chipConexao")->text(), QStringLiteral("Central desconectada"));
    QVERIFY(!botao(tab.get(), "armar")->isEnabled());
    QVERIFY(!botao(tab.get(), "desarmar")->isEnabled());
}

// QTEST_MAIN supplies main() with an application object; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestClienteCentralTab)
#include "test_cliente_central_tab.moc"
