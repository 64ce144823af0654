// The operators screen against the in-process demo back end: who sees the editing controls, the
// permission summary, the dialogs driven through their widgets, and the bodies they send.
#include "app_state/app_services.h"
#include "components/confirm_dialog.h"
#include "components/dialog_answers.h"
#include "components/record_list_view.h"
#include "components/snack_bar.h"
#include "components/toggle_switch.h"
#include "config/operador_permissoes.h"
#include "config/route_paths.h"
#include "pages/operadores_page/operadores_page.h"
#include "run_task.h"
#include "services/api_client.h"
#include "shell/router.h"
#include "shell/theme.h"
#include "shell_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

using namespace korva;
using namespace korva::test;

namespace {

// Collection path shared by the list load (GET) and by creation (POST), so request counts and
// logged bodies for both are looked up under this one key.
const QString kLista = QStringLiteral("/operadores");

// Per-operator path that edits and password changes PATCH; for example, id 5 gives
// "/operadores/5".
QString operadorPath(qint64 id) {
    return QStringLiteral("/operadores/") + QString::number(id);
}

// Walks the server's request log from newest to oldest, so the most recent request matching both
// method and path wins. When nothing matches, it returns a default LoggedRequest, which callers
// detect by its empty path.
demo::LoggedRequest ultimoPedido(ShellFixture& shell, const QByteArray& method, const QString& path) {
    const QList<demo::LoggedRequest> log = shell.server().requestLog();
    for (auto it = log.crbegin(); it != log.crend(); ++it) {
        if (it->method == method && it->path == path)
            return *it;
    }
    return {};
}

// Parses the body of that latest request as JSON. When no request matched, it returns a null json
// instead of parsing an empty body, so a comparison with an expected object fails cleanly rather
// than throwing.
nlohmann::json ultimoCorpo(ShellFixture& shell, const QByteArray& method, const QString& path) {
    const demo::LoggedRequest pedido = ultimoPedido(shell, method, path);
    return pedido.path.isEmpty() ? nlohmann::json() : nlohmann::json::parse(pedido.body.toStdString());
}

// Snack bar history length, taken as a mark before an action so later checks look only at messages
// added after it.
qsizetype mensagens(ShellFixture& shell) {
    return shell.window->snackBar().history().size();
}

// The first message shown after the first `antes`.
std::optional<SnackBar::Message> novaMensagem(ShellFixture& shell, qsizetype antes) {
    // Waits up to 5 s for the history to grow past the mark and returns nullopt on timeout, so the
    // caller's QVERIFY fails instead of at() reading past the end. With antes 3, the history had
    // entries 0 to 2 before the action, so index 3 is the first new one.
    if (!QTest::qWaitFor([&] { return mensagens(shell) > antes; }, 5000))
        return std::nullopt;
    return shell.window->snackBar().history().at(antes);
}

// Logs in as the given demo account number, navigates to the operators route and blocks until the
// page stops loading. qFatal aborts the whole run if loading takes over 5 s. The static_cast
// relies on the router returning the operators page for this route.
OperadoresPage* abrir(ShellFixture& shell, int login) {
    shell.login(login);
    auto* page = static_cast<OperadoresPage*>(shell.go(routes::operadores));
    if (!QTest::qWaitFor([page] { return !page->isLoading(); }, 5000))
        qFatal("the operators did not load");
    return page;
}

// Finds an operator by login in the page's current list. qFatal ends the run when it is absent, so
// the trailing return is never reached.
OperadorModel operador(OperadoresPage* page, const QString& login) {
    for (const OperadorModel& o : page->operadores()) {
        if (o.login == login)
            return o;
    }
    qFatal("operator %s not listed", qPrintable(login));
    return {};
}

// The dialog of that type on screen now (a closed one lingers until deleted).
template <class T> T* visivel(ShellFixture& shell) {
    // Searches every child of the main window and returns the first visible one of type T. It
    // returns null when none is visible.
    for (T* dialog : shell.window->findChildren<T*>()) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Polls visivel for up to 2 s, storing the match from inside the predicate so it can be returned.
// Returns null on timeout, which callers check with QVERIFY.
template <class T> T* esperarDialogo(ShellFixture& shell) {
    T* found = nullptr;
    if (!QTest::qWaitFor([&] { return (found = visivel<T>(shell)) != nullptr; }, 2000))
        return nullptr;
    return found;
}

// Form fields are looked up by object name, "formField_" plus the key, so "senha" finds
// "formField_senha". Returns null if the dialog has no such field.
QLineEdit* campo(QDialog* dialog, const char* key) {
    return dialog->findChild<QLineEdit*>(QStringLiteral("formField_") + QLatin1String(key));
}

// Same naming rule for toggle switches. It takes a QString so keys fetched from data columns can
// be passed directly.
ToggleSwitch* chave(QDialog* dialog, const QString& key) {
    return dialog->findChild<ToggleSwitch*>(QStringLiteral("formField_") + key);
}

// On a missing button, QVERIFY2 records the failure and returns from this helper only, skipping
// the click. The calling test keeps running, with the failure already recorded.
void clicar(QWidget* parent, const char* objectName) {
    auto* button = parent->findChild<QPushButton*>(QLatin1String(objectName));
    QVERIFY2(button, objectName);
    QTest::mouseClick(button, Qt::LeftButton);
}

// A click on the box itself (the row is wider than the box and its label).
void alternar(QCheckBox* caixa) {
    // The point is 8 px from the left edge and centred vertically, which assumes the check
    // indicator sits at the left of the widget.
    QTest::mouseClick(caixa, Qt::LeftButton, {}, QPoint(8, caixa->height() / 2));
}

// Selects and deletes the existing text, then types the new text key by key. Typing alone would
// append to what the field already holds.
void substituir(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
}

// Takes the set by value and returns a copy with each listed key set to false. An empty list gives
// back the set unchanged.
OperadorPermissoes::Set semModulos(OperadorPermissoes::Set set, const QStringList& negados) {
    for (const QString& key : negados)
        set.set(key, false);
    return set;
}

} // namespace

// Each test builds its own ShellFixture, so request counts and the request log are read from that
// test's own demo server.
class TestOperadoresPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before any test slot.
    void initTestCase() { initUiTestCase(); }
    // Runs before each test slot, so queued form answers and the titles reported by asked() belong
    // only to the current test; exact comparisons such as the one in the password-dialog test rely
    // on this.
    void init() { DialogAnswers::reset(); }

    // The summary counts allowed modules out of 16. Defaults minus logs and relatorios gives 16 −
    // 2 = 14. When parcial is set, the set names only forbidden keys, and modules it does not name
    // count as allowed: an empty set gives 16/16. A key that is not in the module table
    // (financeiro) lowers nothing. For an administrator, the summary ignores the set entirely.
    void linhaDeUmOperador_data() {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("parcial"); // the set names only the forbidden keys
        QTest::addColumn<QStringList>("negados");
        QTest::addColumn<bool>("ativo");
        QTest::addColumn<QString>("resumo");
        QTest::addColumn<QString>("icone");
        const QStringList dois = {QStringLiteral("logs"), QStringLiteral("relatorios")};
        QTest::newRow("two forbidden") << false << false << dois << true << "maria | 14/16 módulos"
                                       << "check_circle";
        QTest::newRow("two forbidden, the rest absent")
            << false << true << dois << false << "maria | 14/16 módulos"
            << "cancel";
        QTest::newRow("empty set") << false << true << QStringList() << true << "maria | 16/16 módulos"
                                   << "check_circle";
        QTest::newRow("forbidden key outside the table")
            << false << true << QStringList{QStringLiteral("financeiro")} << true << "maria | 16/16 módulos"
            << "check_circle";
        QTest::newRow("administrator, whatever the set")
            << true << false << QStringList{QStringLiteral("fila"), QStringLiteral("mapa")} << false
            << "admin — acesso total"
            << "cancel";
    }
    // Builds the model by hand and calls the static rowFor, so no page or server is involved.
    void linhaDeUmOperador() {
        QFETCH(bool, admin);
        QFETCH(bool, parcial);
        QFETCH(QStringList, negados);
        QFETCH(bool, ativo);
        OperadorModel o;
        o.id = 12;
        o.login = QStringLiteral("maria");
        o.nome = QStringLiteral("Maria Souza");
        o.admin = admin;
        o.ativo = ativo;
        o.permissoes =
            semModulos(parcial ? OperadorPermissoes::Set() : OperadorPermissoes::defaults(), negados);
        // The icon and its colour follow ativo alone: check_circle in green when active, cancel in
        // red when not, even for an administrator.
        const RecordRow row = OperadoresPage::rowFor(o);
        QCOMPARE(row.id, qint64(12));
        QCOMPARE(row.title, o.nome);
        QTEST(row.subtitle, "resumo");
        QTEST(row.markIcon, "icone");
        QCOMPARE(row.markColor, ativo ? StateColors::green : StateColors::red);
    }

    // Demo account 1 is the administrator and account 2 the restricted operator.
    void soAdministradorVeOsControlesDeEdicao_data() {
        QTest::addColumn<int>("login");
        QTest::addColumn<bool>("admin");
        QTest::newRow("administrator") << 1 << true;
        QTest::newRow("restricted operator") << 2 << false;
    }
    void soAdministradorVeOsControlesDeEdicao() {
        QFETCH(int, login);
        QFETCH(bool, admin);
        ShellFixture shell;
        OperadoresPage* page = abrir(shell, login);
        // Everybody reads the list, in the order received.
        QCOMPARE(page->operadores().size(), 3);
        QStringList titulos;
        for (int i = 0; i < page->lista()->model()->rowCount(); ++i)
            titulos << page->lista()->model()->index(i, 0).data().toString();
        QCOMPARE(titulos, (QStringList{QStringLiteral("Helena Duarte"), QStringLiteral("Ricardo Menezes"),
                                       QStringLiteral("Juliana Ramos")}));
        // Row 2 is the restricted operator, login "operador", shown as 13/16; row 1 is an
        // administrator, whose summary skips the count.
        QCOMPARE(page->lista()->model()->index(2, 0).data(RecordListModel::SubtitleRole).toString(),
                 QStringLiteral("operador | 13/16 módulos"));
        QCOMPARE(page->lista()->model()->index(1, 0).data(RecordListModel::SubtitleRole).toString(),
                 QStringLiteral("admin — acesso total"));

        // Refresh is visible to both roles. The GET count is taken first, so the click must add
        // exactly one list load.
        auto* atualizar = shell.find<QToolButton>(QStringLiteral("operadoresAtualizar"));
        QVERIFY(atualizar->isVisible());
        const int cargas = shell.server().requestCount(kLista, "GET");
        atualizar->click();
        QTRY_COMPARE(shell.server().requestCount(kLista, "GET"), cargas + 1);
        QTRY_VERIFY(!page->isLoading());

        // Only an administrator sees the create button and the two row actions; the restricted
        // operator gets an empty action list.
        QCOMPARE(shell.find<QToolButton>(QStringLiteral("operadoresNovo"))->isVisible(), admin);
        QStringList acoes;
        for (const RowAction& action : page->lista()->delegate()->actions())
            acoes << action.tooltip;
        const QStringList esperadas =
            admin ? QStringList{QStringLiteral("Alterar senha"), QStringLiteral("Editar")} : QStringList();
        QCOMPARE(acoes, esperadas);

        // Ctrl+N, Enter on a row and the row buttons open nothing for the others.
        shell.window->activateWindow();
        // The window must be active for the Ctrl+N shortcut to reach it.
        QVERIFY(QTest::qWaitForWindowActive(shell.window.get()));
        QTest::keySequence(shell.window.get(), QKeySequence::New);
        // Checked right after the key with no wait, so for an administrator the dialog is already
        // visible when keySequence returns.
        QCOMPARE(visivel<OperadorDialog>(shell) != nullptr, admin);
        if (admin) {
            QCOMPARE(visivel<OperadorDialog>(shell)->windowTitle(), QStringLiteral("Novo Operador"));
            clicar(visivel<OperadorDialog>(shell), "dialogCancel");
            QTRY_VERIFY(!visivel<OperadorDialog>(shell));
        }
        // Return on row 2 opens the edit dialog, which has a different title from the create
        // dialog.
        page->lista()->setCurrentIndex(page->lista()->model()->index(2, 0));
        QTest::keyClick(page->lista(), Qt::Key_Return);
        QCOMPARE(visivel<OperadorDialog>(shell) != nullptr, admin);
        if (admin) {
            QCOMPARE(visivel<OperadorDialog>(shell)->windowTitle(), QStringLiteral("Editar operador"));
            clicar(visivel<OperadorDialog>(shell), "dialogCancel");
            QTRY_VERIFY(!visivel<OperadorDialog>(shell));
        }
        // Queues a cancelled form answer, so if the password prompt opens it closes at once
        // without sending anything.
        DialogAnswers::setNextForm(std::nullopt);
        // Emitted directly rather than through a row button, which the restricted operator does
        // not have, so this checks that the page itself ignores the action for a restricted
        // operator. Either way, no PATCH goes out.
        Q_EMIT page->lista()->actionTriggered(page->operadores().at(2).id, QStringLiteral("senha"));
        QCOMPARE(DialogAnswers::asked().contains(QStringLiteral("Alterar senha — operador")), admin);
        QCOMPARE(shell.server().requestCount(operadorPath(page->operadores().at(2).id), "PATCH"), 0);
    }

    // The next GET of the list answers 500, so the page must be loading right after navigation and
    // then fall back to an empty list.
    void falhaAoCarregarDeixaAListaVazia() {
        ShellFixture shell;
        shell.login(1);
        shell.server().respondNext("GET", kLista, 1, 500, R"({"detail":"Falha interna."})");
        const qsizetype antes = mensagens(shell);
        auto* page = static_cast<OperadoresPage*>(shell.go(routes::operadores));
        QVERIFY(page->isLoading());
        // The loading widget is shown while the request is in flight.
        QVERIFY(shell.find<QWidget>(QStringLiteral("operadoresCarregando"))->isVisible());
        QTRY_VERIFY(!page->isLoading());
        QVERIFY(page->lista()->isVisible());
        QCOMPARE(page->lista()->model()->rowCount(), 0);
        QCOMPARE(page->lista()->emptyText(), QStringLiteral("Nenhum operador ou sem permissão."));
        // A failed load adds no snack bar message; the only feedback is the empty-list text.
        QCOMPARE(mensagens(shell), antes);
    }

    // Create dialog (no operator given), tested directly without the page. A new operator starts
    // with the default permission set.
    void interruptorAdministradorGuardaAsEscolhas() {
        ShellFixture shell;
        OperadorDialog dialog(shell.window.get(), std::nullopt);
        dialog.show();
        PermissoesEditor* editor = dialog.editor();
        auto* nota = dialog.findChild<QLabel*>(QStringLiteral("permissoesNota"));
        auto* modulos = dialog.findChild<QWidget*>(QStringLiteral("permissoesModulos"));
        QVERIFY(!nota->isVisible());
        QVERIFY(modulos->isVisible());
        QCOMPARE(dialog.answer().permissoes, OperadorPermissoes::defaults());

        // Two boxes are unchecked before switching to administrator, to show the choices survive
        // while the module grid is hidden.
        alternar(editor->caixa(QStringLiteral("logs")));
        alternar(editor->caixa(QStringLiteral("fila")));
        QTest::mouseClick(dialog.adminSwitch(), Qt::LeftButton);
        QVERIFY(nota->isVisible());
        QCOMPARE(nota->text(), QStringLiteral("Administrador tem acesso a todos os módulos."));
        QVERIFY(!modulos->isVisible());
        QVERIFY(dialog.answer().admin);

        // Switching administrator off again brings back the earlier choices: logs and fila stay
        // unchecked, mapa stays checked.
        QTest::mouseClick(dialog.adminSwitch(), Qt::LeftButton);
        QVERIFY(!nota->isVisible());
        QVERIFY(modulos->isVisible());
        QVERIFY(!editor->caixa(QStringLiteral("logs"))->isChecked());
        QVERIFY(!editor->caixa(QStringLiteral("fila"))->isChecked());
        QVERIFY(editor->caixa(QStringLiteral("mapa"))->isChecked());
        const OperadorPermissoes::Set escolhido =
            semModulos(OperadorPermissoes::defaults(), {QStringLiteral("logs"), QStringLiteral("fila")});
        // Sets are compared through toPayload, that is, by the body they would produce.
        QCOMPARE(OperadorPermissoes::toPayload(dialog.answer().permissoes),
                 OperadorPermissoes::toPayload(escolhido));
        QVERIFY(!dialog.answer().admin);

        // Both buttons act on all sixteen, and the boxes follow at once.
        QStringList todos;
        // Every module key from the table, used to check that both buttons touch all of them.
        for (const OperadorPermissoes::Modulo& m : OperadorPermissoes::modules())
            todos << m.key;
        // After "uncheck all", the payload equals the defaults with every key set to false, and
        // each box reads unchecked.
        clicar(&dialog, "permissoesDesmarcarTodos");
        QCOMPARE(OperadorPermissoes::toPayload(dialog.answer().permissoes),
                 OperadorPermissoes::toPayload(semModulos(OperadorPermissoes::defaults(), todos)));
        for (const QString& key : todos)
            QVERIFY2(!editor->caixa(key)->isChecked(), qPrintable(key));
        // "Check all" brings the payload back to the defaults.
        clicar(&dialog, "permissoesMarcarTodos");
        QCOMPARE(OperadorPermissoes::toPayload(dialog.answer().permissoes),
                 OperadorPermissoes::toPayload(OperadorPermissoes::defaults()));
        for (const QString& key : todos)
            QVERIFY2(editor->caixa(key)->isChecked(), qPrintable(key));
    }

    // Edit dialog prefilled from an inactive administrator whose set names only logs as forbidden.
    void dialogoDeEdicaoParteDoOperador() {
        ShellFixture shell;
        OperadorModel o;
        o.id = 5;
        o.login = QStringLiteral("maria");
        o.nome = QStringLiteral("Maria Souza");
        o.admin = true;
        o.ativo = false;
        o.permissoes = semModulos(OperadorPermissoes::Set(), {QStringLiteral("logs")});
        OperadorDialog dialog(shell.window.get(), o);
        dialog.show();
        // The edit title uses the login, unlike the page's generic "Editar operador" title for the
        // restricted operator.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Editar maria"));
        QCOMPARE(campo(&dialog, "nome")->text(), o.nome);
        // Both password fields start empty and masked. The placeholder says a blank password keeps
        // the current one.
        QCOMPARE(campo(&dialog, "senha")->placeholderText(),
                 QStringLiteral("Deixe em branco para não alterar"));
        for (const char* key : {"senha", "confirmacao"}) {
            QCOMPARE(campo(&dialog, key)->echoMode(), QLineEdit::Password);
            QVERIFY(campo(&dialog, key)->text().isEmpty());
        }
        QVERIFY(!chave(&dialog, QStringLiteral("ativo"))->isChecked());
        QVERIFY(dialog.adminSwitch()->isChecked());
        // The administrator flag is on, so the note replaces the module grid from the start.
        QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("permissoesNota"))->isVisible());

        // Modules the set does not name read as allowed.
        QTest::mouseClick(dialog.adminSwitch(), Qt::LeftButton);
        // logs stays off as the set says, while dashboard, which the set does not name, reads as
        // allowed.
        QVERIFY(!dialog.editor()->caixa(QStringLiteral("logs"))->isChecked());
        QVERIFY(dialog.editor()->caixa(QStringLiteral("dashboard"))->isChecked());
        QCOMPARE(OperadorPermissoes::toPayload(dialog.answer().permissoes),
                 OperadorPermissoes::toPayload(
                     semModulos(OperadorPermissoes::defaults(), {QStringLiteral("logs")})));
    }

    // A blank password sends no "senha" member, even when a confirmation was typed. A typed
    // password is trimmed before sending. The edit dialog does not check length, so "abc" goes out
    // and the demo server's refusal is shown. A mismatch stops before any request.
    void edicaoEnviaOQueFoiDigitado_data() {
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("confirmacao");
        QTest::addColumn<bool>("enviado");
        QTest::addColumn<QVariant>("senhaEnviada"); // none: no "senha" member
        QTest::addColumn<QString>("mensagem");      // empty: the server's refusal, in red
        QTest::newRow("both empty") << ""
                                    << "" << true << QVariant() << "Operador atualizado.";
        QTest::newRow("only the confirmation typed") << ""
                                                     << "xyz" << true << QVariant() << "Operador atualizado.";
        QTest::newRow("new password, trimmed") << " segredo1 "
                                               << "segredo1" << true << QVariant(QStringLiteral("segredo1"))
                                               << "Operador atualizado. Senha alterada.";
        QTest::newRow("three characters are not checked here")
            << "abc"
            << "abc" << true << QVariant(QStringLiteral("abc")) << "";
        QTest::newRow("mismatch") << "segredo1"
                                  << "segredo2" << false << QVariant() << "As senhas não coincidem.";
    }
    // Each row edits the restricted operator: its name with blanks around it, mapa unchecked, and
    // the row's password fields.
    void edicaoEnviaOQueFoiDigitado() {
        QFETCH(QString, senha);
        QFETCH(QString, confirmacao);
        QFETCH(bool, enviado);
        QFETCH(QVariant, senhaEnviada);
        QFETCH(QString, mensagem);
        ShellFixture shell;
        OperadoresPage* page = abrir(shell, 1);
        const OperadorModel alvo = operador(page, QStringLiteral("operador"));
        const int cargas = shell.server().requestCount(kLista, "GET");
        const qsizetype antes = mensagens(shell);

        Q_EMIT page->lista()->actionTriggered(alvo.id, QStringLiteral("editar"));
        auto* dialog = esperarDialogo<OperadorDialog>(shell);
        QVERIFY(dialog);
        substituir(campo(dialog, "nome"), QStringLiteral("  Juliana R.  "));
        alternar(dialog->editor()->caixa(QStringLiteral("mapa")));
        QTest::keyClicks(campo(dialog, "senha"), senha);
        QTest::keyClicks(campo(dialog, "confirmacao"), confirmacao);
        clicar(dialog, "dialogConfirm");

        const std::optional<SnackBar::Message> mostrada = novaMensagem(shell, antes);
        QVERIFY(mostrada);
        // An empty expected message stands for the server's refusal, shown as an error. Every
        // other row expects a normal message lasting 4000 ms.
        if (mensagem.isEmpty()) {
            QCOMPARE(mostrada->kind, SnackBar::Kind::Error);
        } else {
            QCOMPARE(mostrada->text, mensagem);
            QCOMPARE(mostrada->kind, SnackBar::Kind::Normal);
            QCOMPARE(mostrada->duration, std::chrono::milliseconds(4000));
        }
        // A mismatch sends no PATCH and ends the row here.
        QCOMPARE(shell.server().requestCount(operadorPath(alvo.id), "PATCH"), enviado ? 1 : 0);
        if (!enviado)
            return;

        // Expected body: the name trimmed; ativo true and admin false as the demo operator already
        // has; the operator's own set minus mapa.
        nlohmann::json esperado = {{"nome", "Juliana R."}, {"ativo", true}, {"admin", false}};
        esperado["permissoes"] =
            OperadorPermissoes::toPayload(semModulos(alvo.permissoes, {QStringLiteral("mapa")}));
        if (senhaEnviada.isValid())
            esperado["senha"] = "***"; // the log keeps it as a digest
        QCOMPARE(ultimoCorpo(shell, "PATCH", operadorPath(alvo.id)), esperado);
        if (senhaEnviada.isValid()) {
            // secretWas checks the logged digest against the trimmed password, for example
            // "segredo1" for " segredo1 ".
            QVERIFY(ultimoPedido(shell, "PATCH", operadorPath(alvo.id))
                        .secretWas("senha", senhaEnviada.toString().toUtf8()));
        }

        // Reloaded only after a success.
        const bool aceito = !mensagem.isEmpty();
        // A refusal leaves the GET count unchanged; a success adds exactly one list reload.
        QCOMPARE(shell.server().requestCount(kLista, "GET"), cargas + (aceito ? 1 : 0));
        if (aceito) {
            QVERIFY(!page->isLoading());
            QCOMPARE(operador(page, QStringLiteral("operador")).nome, QStringLiteral("Juliana R."));
            // 12/16: the operator had 13 allowed modules, and unchecking mapa leaves 13 − 1 = 12.
            QCOMPARE(OperadoresPage::resumo(operador(page, QStringLiteral("operador"))),
                     QStringLiteral("operador | 12/16 módulos"));
        }
    }

    // Checks run in this order. First, a blank password, even when only spaces were typed, asks
    // for one. Next comes the mismatch check, which comes before the length check, so "ab" against
    // "abc" reports a mismatch. Last, both values are trimmed before comparing, so "abc" and " abc
    // " match and fail only for being under 4 characters.
    void dialogoDeSenhaConfereAntesDeEnviar_data() {
        QTest::addColumn<QString>("nova");
        QTest::addColumn<QString>("confirmacao");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("empty") << ""
                               << ""
                               << "Informe a nova senha.";
        QTest::newRow("blanks only") << "   "
                                     << ""
                                     << "Informe a nova senha.";
        QTest::newRow("different") << "abcd"
                                   << "abce"
                                   << "As senhas não coincidem.";
        QTest::newRow("different and short") << "ab"
                                             << "abc"
                                             << "As senhas não coincidem.";
        QTest::newRow("three characters") << "abc"
                                          << " abc "
                                          << "A senha deve ter pelo menos 4 caracteres.";
    }
    // The prompt's answers are queued under the keys nova_senha and confirmar_senha. Each row must
    // ask exactly one prompt, show a 4000 ms message and send no PATCH.
    void dialogoDeSenhaConfereAntesDeEnviar() {
        QFETCH(QString, nova);
        QFETCH(QString, confirmacao);
        ShellFixture shell;
        OperadoresPage* page = abrir(shell, 1);
        const OperadorModel alvo = operador(page, QStringLiteral("operador"));
        const qsizetype antes = mensagens(shell);
        DialogAnswers::setNextForm(DialogAnswers::FormValues{
            {QStringLiteral("nova_senha"), nova}, {QStringLiteral("confirmar_senha"), confirmacao}});
        Q_EMIT page->lista()->actionTriggered(alvo.id, QStringLiteral("senha"));
        const std::optional<SnackBar::Message> mostrada = novaMensagem(shell, antes);
        QVERIFY(mostrada);
        QCOMPARE(DialogAnswers::asked(), QStringList{QStringLiteral("Alterar senha — operador")});
        QTEST(mostrada->text, "mensagem");
        QCOMPARE(mostrada->duration, std::chrono::milliseconds(4000));
        QCOMPARE(shell.server().requestCount(operadorPath(alvo.id), "PATCH"), 0);
    }

    // A valid change sends a body holding only the password and shows a longer, 6000 ms message
    // with the values to log in with.
    void senhaAlteradaDizComoEntrar() {
        ShellFixture shell;
        OperadoresPage* page = abrir(shell, 1);
        const OperadorModel alvo = operador(page, QStringLiteral("operador"));
        const int cargas = shell.server().requestCount(kLista, "GET");
        const qsizetype antes = mensagens(shell);
        DialogAnswers::setNextForm(
            DialogAnswers::FormValues{{QStringLiteral("nova_senha"), QStringLiteral(" nova123 ")},
                                      {QStringLiteral("confirmar_senha"), QStringLiteral("nova123")}});
        Q_EMIT page->lista()->actionTriggered(alvo.id, QStringLiteral("senha"));
        const std::optional<SnackBar::Message> mostrada = novaMensagem(shell, antes);
        QVERIFY(mostrada);
        QCOMPARE(mostrada->text,
                 QStringLiteral("Senha de operador alterada. Para entrar: Empresa=\"central-sul\" · "
                                "Usuário=\"operador\"."));
        QCOMPARE(mostrada->duration, std::chrono::milliseconds(6000));
        // The logged body masks the password; the digest matches the trimmed "nova123".
        QCOMPARE(ultimoCorpo(shell, "PATCH", operadorPath(alvo.id)), nlohmann::json({{"senha", "***"}}));
        QVERIFY(ultimoPedido(shell, "PATCH", operadorPath(alvo.id)).secretWas("senha", "nova123"));
        // A password change does not reload the list.
        QCOMPARE(shell.server().requestCount(kLista, "GET"), cargas);
        // The trimmed password is the one that opens the account.
        QCOMPARE(runTask(shell.app().login(QStringLiteral("operador"), QStringLiteral("nova123"),
                                           QStringLiteral("central-sul")))
                     .login,
                 QStringLiteral("operador"));
    }

    // The PATCH is held back 200 ms, and the user leaves the screen before the answer comes.
    void respostaDepoisDeSairDaTelaNaoMostraNada() {
        ShellFixture shell;
        OperadoresPage* page = abrir(shell, 1);
        const OperadorModel alvo = operador(page, QStringLiteral("operador"));
        const qsizetype antes = mensagens(shell);
        QSignalSpy handled(&shell.server(), &demo::DemoServer::requestHandled);
        shell.server().delayNext("PATCH", operadorPath(alvo.id), 1, 200);
        DialogAnswers::setNextForm(
            DialogAnswers::FormValues{{QStringLiteral("nova_senha"), QStringLiteral("nova123")},
                                      {QStringLiteral("confirmar_senha"), QStringLiteral("nova123")}});
        Q_EMIT page->lista()->actionTriggered(alvo.id, QStringLiteral("senha"));
        shell.go(routes::liveOrdens);
        // The first argument of requestHandled is the method, so this waits until the delayed
        // PATCH has been answered.
        QTRY_VERIFY(std::any_of(handled.cbegin(), handled.cend(), [](const QList<QVariant>& args) {
            return args.at(0).toByteArray() == "PATCH";
        }));
        // Handled by the console once nothing is pending and a later round trip has ended.
        QTRY_COMPARE(shell.app().api().pendingRequests(), 0);
        // One more full round trip after the queue drains, so any handling of the late answer has
        // run before messages are counted.
        runTask(shell.app().fetchDashboard());
        QCOMPARE(mensagens(shell), antes);
    }

    // The first dialog is cancelled after typing a login: no POST is sent, and the next dialog
    // must start empty.
    void criarEnviaSenhaComoDigitada() {
        ShellFixture shell;
        OperadoresPage* page = abrir(shell, 1);
        auto* novo = shell.find<QToolButton>(QStringLiteral("operadoresNovo"));

        novo->click();
        auto* dialog = esperarDialogo<OperadorDialog>(shell);
        QVERIFY(dialog);
        // The create dialog reports its title through DialogAnswers when opened.
        QCOMPARE(DialogAnswers::asked().last(), QStringLiteral("Novo Operador"));
        QCOMPARE(campo(dialog, "senha")->echoMode(), QLineEdit::Password);
        QVERIFY(!dialog->adminSwitch()->isChecked());
        QTest::keyClicks(campo(dialog, "login"), QStringLiteral("descartado"));
        clicar(dialog, "dialogCancel");
        QTRY_VERIFY(!visivel<OperadorDialog>(shell));
        QCOMPARE(shell.server().requestCount(kLista, "POST"), 0);

        novo->click();
        dialog = esperarDialogo<OperadorDialog>(shell);
        QVERIFY(dialog);
        // A fresh dialog: nothing of the cancelled one is left.
        QVERIFY(campo(dialog, "login")->text().isEmpty());
        // Login and name are typed with blanks around them and sent trimmed, while the password
        // keeps its trailing blank.
        QTest::keyClicks(campo(dialog, "login"), QStringLiteral(" novo.op "));
        QTest::keyClicks(campo(dialog, "nome"), QStringLiteral(" Novo Operador "));
        QTest::keyClicks(campo(dialog, "senha"), QStringLiteral("segredo1 "));
        alternar(dialog->editor()->caixa(QStringLiteral("logs")));
        clicar(dialog, "dialogConfirm");
        // The list grows from three to four after the reload that follows the creation.
        QTRY_COMPARE(page->operadores().size(), 4);
        QTRY_VERIFY(!page->isLoading());
        const OperadorPermissoes::Set permissoes =
            semModulos(OperadorPermissoes::defaults(), {QStringLiteral("logs")});
        nlohmann::json esperado = {
            {"login", "novo.op"}, {"nome", "Novo Operador"}, {"senha", "***"}, {"admin", false}};
        esperado["permissoes"] = OperadorPermissoes::toPayload(permissoes);
        QCOMPARE(ultimoCorpo(shell, "POST", kLista), esperado);
        QVERIFY(ultimoPedido(shell, "POST", kLista).secretWas("senha", "segredo1 "));
        // Unchecking logs leaves 16 − 1 = 15 allowed modules.
        QCOMPARE(OperadoresPage::resumo(operador(page, QStringLiteral("novo.op"))),
                 QStringLiteral("novo.op | 15/16 módulos"));

        // Refused: the server's text, and the list is not loaded again.
        const int cargas = shell.server().requestCount(kLista, "GET");
        const qsizetype antes = mensagens(shell);
        novo->click();
        dialog = esperarDialogo<OperadorDialog>(shell);
        QVERIFY(dialog);
        QTest::keyClicks(campo(dialog, "login"), QStringLiteral("novo.op"));
        QTest::keyClicks(campo(dialog, "nome"), QStringLiteral("Outro"));
        QTest::keyClicks(campo(dialog, "senha"), QStringLiteral("segredo2"));
        clicar(dialog, "dialogConfirm");
        // The second POST reuses the login just created, and the demo server refuses it; two POSTs
        // in total.
        QTRY_COMPARE(shell.server().requestCount(kLista, "POST"), 2);
        const std::optional<SnackBar::Message> mostrada = novaMensagem(shell, antes);
        QVERIFY(mostrada);
        QCOMPARE(mostrada->kind, SnackBar::Kind::Error);
        // The refusal shows the server's own text as an error, and no list reload follows.
        QCOMPARE(mostrada->text, QStringLiteral("Já existe um operador com o login novo.op."));
        QCOMPARE(shell.server().requestCount(kLista, "GET"), cargas);

        // The blank at the end is part of the password.
        QCOMPARE(runTask(shell.app().login(QStringLiteral("novo.op"), QStringLiteral("segredo1 "),
                                           QStringLiteral("central-sul")))
                     .nome,
                 QStringLiteral("Novo Operador"));
    }

    // Only edits of the logged-in account that turn off its own admin or ativo switch raise the
    // question. Changing only the name, or deactivating another operator, goes straight to the
    // PATCH.
    void alterarAPropriaContaPerguntaAntes_data() {
        QTest::addColumn<bool>("propria");
        QTest::addColumn<QString>("desligar"); // the switch turned off; empty: the name changes
        QTest::addColumn<QString>("aviso");    // how the question starts; empty: none asked
        QTest::newRow("own administrator flag") << true << "admin"
                                                << "Você perderá o acesso de administrador";
        QTest::newRow("own account deactivated") << true << "ativo"
                                                 << "Você desativará a sua própria conta";
        QTest::newRow("own name only") << true << ""
                                       << "";
        QTest::newRow("another operator deactivated") << false << "ativo"
                                                      << "";
    }
    void alterarAPropriaContaPerguntaAntes() {
        QFETCH(bool, propria);
        QFETCH(QString, desligar);
        QFETCH(QString, aviso);
        ShellFixture shell;
        OperadoresPage* page = abrir(shell, 1);
        // The logged-in account's id when testing one's own account, otherwise the restricted
        // operator's.
        const qint64 id = propria ? shell.app().me()->id : operador(page, QStringLiteral("operador")).id;
        // QVERIFY inside this lambda returns only from the lambda, so each call below is followed
        // by a currentTestFailed check.
        const auto editar = [&] {
            Q_EMIT page->lista()->actionTriggered(id, QStringLiteral("editar"));
            auto* dialog = esperarDialogo<OperadorDialog>(shell);
            QVERIFY(dialog);
            if (desligar.isEmpty()) {
                substituir(campo(dialog, "nome"), QStringLiteral("Ricardo M."));
            } else {
                // The switch must be on before the click, so the click turns it off.
                QVERIFY(chave(dialog, desligar)->isChecked());
                QTest::mouseClick(chave(dialog, desligar), Qt::LeftButton);
            }
            clicar(dialog, "dialogConfirm");
        };

        // First pass: the question is cancelled, which must leave the server without a PATCH.
        if (!aviso.isEmpty()) {
            editar();
            if (QTest::currentTestFailed())
                return;
            auto* pergunta = esperarDialogo<ConfirmDialog>(shell);
            QVERIFY(pergunta);
            QCOMPARE(pergunta->windowTitle(), QStringLiteral("Alterar a própria conta"));
            QVERIFY(pergunta->findChild<QLabel*>(QStringLiteral("dialogText"))->text().startsWith(aviso));
            QTest::mouseClick(pergunta->cancelButton(), Qt::LeftButton);
            QTRY_VERIFY(!visivel<ConfirmDialog>(shell));
            QCOMPARE(shell.server().requestCount(operadorPath(id), "PATCH"), 0);
        }

        // Second pass: the question, if any, is confirmed and exactly one PATCH goes out.
        editar();
        if (QTest::currentTestFailed())
            return;
        if (!aviso.isEmpty()) {
            auto* pergunta = esperarDialogo<ConfirmDialog>(shell);
            QVERIFY(pergunta);
            QTest::mouseClick(pergunta->confirmButton(), Qt::LeftButton);
        }
        QTRY_COMPARE(shell.server().requestCount(operadorPath(id), "PATCH"), 1);
        // The answer is handled while the window is still there: a refusal shows in its snack bar.
        QTRY_COMPARE(shell.app().api().pendingRequests(), 0);
        // The question's title appears in asked() only in the rows that expect a warning.
        QCOMPARE(DialogAnswers::asked().contains(QStringLiteral("Alterar a própria conta")),
                 !aviso.isEmpty());
        // The switch that was turned off is sent as false under its own key.
        if (!desligar.isEmpty())
            QCOMPARE(ultimoCorpo(shell, "PATCH", operadorPath(id))[desligar.toStdString()],
                     nlohmann::json(false));
    }
};

// Builds the application object and runs every private slot as a test.
QTEST_MAIN(TestOperadoresPage)
#include "test_operadores_page.moc"
