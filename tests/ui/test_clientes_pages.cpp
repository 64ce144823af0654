/*
 * Exercises the clients list page and the client detail page through a ShellFixture that logs in,
 * navigates by route and talks to an in-process demo server whose request log the tests read back.
 * Dialogs never block: each test queues the answer in DialogAnswers before the action that opens a
 * dialog, then checks the titles DialogAnswers recorded. The helpers in the anonymous namespace
 * find a seeded client by account, fetch the newest logged request or its JSON body, collect a
 * list view's titles and open a detail page once it has finished loading. Every test slot builds
 * its own ShellFixture and logs in before navigating.
 */
#include "app_state/app_services.h"
#include "clientes_seed.h"
#include "components/bottom_sheet.h"
#include "components/confirm_dialog.h"
#include "components/dialog_answers.h"
#include "components/fabricante_dropdown.h"
#include "components/ocorrencia_list_view.h"
#include "components/record_list_view.h"
#include "components/snack_bar.h"
#include "components/toggle_switch.h"
#include "config/route_paths.h"
#include "models/payload_values.h"
#include "pages/live_cliente_detalhe_page/cliente_central_tab.h"
#include "pages/live_cliente_detalhe_page/cliente_dados_tab.h"
#include "pages/live_cliente_detalhe_page/live_cliente_detalhe_page.h"
#include "pages/live_clientes_page/live_clientes_page.h"
#include "pages/live_fila_page/live_fila_page.h"
#include "run_task.h"
#include "services/api_client.h"
#include "shell/router.h"
#include "shell/theme.h"
#include "shell_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QtTest>

using namespace korva;
using namespace korva::test;
using cliente_itens::Tipo;

namespace {

// Fetches the full client list through the app and returns the one whose account code equals the
// seed's account for that index. A seed index the server does not hold aborts the whole run
// through qFatal.
ClienteModel clienteSemeado(ShellFixture& shell, int indice) {
    const QString conta = demo::ClientesSeed::conta(indice);
    for (const ClienteModel& c : runTask(shell.app().fetchClientes())) {
        if (c.codigo_conta == conta)
            return c;
    }
    // qFatal does not return; the empty model only satisfies the function's return type.
    qFatal("seeded client %d not found", indice);
    return {};
}

// The last request with that method and path.
demo::LoggedRequest ultimoPedido(ShellFixture& shell, const QByteArray& method, const QString& path) {
    const QList<demo::LoggedRequest> log = shell.server().requestLog();
    // Walks the log newest first, so a path hit several times yields its latest request. With no
    // match, a default LoggedRequest with an empty path comes back.
    for (auto it = log.crbegin(); it != log.crend(); ++it) {
        if (it->method == method && it->path == path)
            return *it;
    }
    return {};
}

// The body of the last request with that method and path.
nlohmann::json ultimoCorpo(ShellFixture& shell, const QByteArray& method, const QString& path) {
    const demo::LoggedRequest pedido = ultimoPedido(shell, method, path);
    // An empty path marks the not-found case from ultimoPedido and gives a null json. Without this
    // check an empty body would reach nlohmann::json::parse, which throws on empty input.
    return pedido.path.isEmpty() ? nlohmann::json() : nlohmann::json::parse(pedido.body.toStdString());
}

// Reads the display text of column 0 for every row, in model order, so tests can compare or search
// lists of names.
QStringList titulos(RecordListView* lista) {
    QStringList out;
    for (int i = 0; i < lista->model()->rowCount(); ++i)
        out << lista->model()->index(i, 0).data().toString();
    return out;
}

// Navigates to the detail route for the id and waits up to 5 seconds for isLoading() to turn
// false. A page still loading after that aborts the run, so callers can read the page's data
// straight away.
LiveClienteDetalhePage* abrirDetalhe(ShellFixture& shell, qint64 id) {
    auto* page = static_cast<LiveClienteDetalhePage*>(shell.go(routes::liveClienteDetalhe(id)));
    if (!QTest::qWaitFor([page] { return !page->isLoading(); }, 5000))
        qFatal("client %lld did not load", id);
    return page;
}

// Builds paths such as /clientes/7, or /clientes/7/setores with rest set to "/setores", in the
// form the server log records them.
QString clientePath(qint64 id, const QString& rest = {}) {
    return QStringLiteral("/clientes/") + QString::number(id) + rest;
}

} // namespace

class TestClientesPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initUiTestCase(); }
    // Qt calls init() before each test function and each data row, so a queued answer or recorded
    // title cannot carry over between tests.
    void init() { DialogAnswers::reset(); }

    // An invalid QVariant means the field is left unset. The rows check three cases: no city keeps
    // the trailing separator in the subtitle, an empty status shows no mark icon, and any
    // non-empty status shows one.
    void rowOfAClient_data() {
        QTest::addColumn<QVariant>("cidade");
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("lock");
        QTest::newRow("no city, no status") << QVariant() << QVariant() << "Conta 0042 | jfl | " << false;
        QTest::newRow("empty status") << QVariant(QStringLiteral("Recife")) << QVariant(QString())
                                      << "Conta 0042 | jfl | Recife" << false;
        QTest::newRow("any status") << QVariant(QStringLiteral("Recife"))
                                    << QVariant(QStringLiteral("desarmado")) << "Conta 0042 | jfl | Recife"
                                    << true;
    }
    void rowOfAClient() {
        QFETCH(QVariant, cidade);
        QFETCH(QVariant, status);
        QFETCH(QString, subtitle);
        QFETCH(bool, lock);
        ClienteModel c;
        c.id = 7;
        c.nome = QStringLiteral("Mercado Bom Preço");
        c.codigo_conta = QStringLiteral("0042");
        c.fabricante = QStringLiteral("jfl");
        // An invalid QVariant leaves the field at its default, unlike the "empty status" row,
        // which sets status_alarme to an empty string.
        if (cidade.isValid())
            c.cidade = cidade.toString();
        if (status.isValid())
            c.status_alarme = status.toString();
        // rowFor is static, so the row is built without any page or server.
        const RecordRow row = LiveClientesPage::rowFor(c);
        QCOMPARE(row.title, c.nome);
        QCOMPARE(row.subtitle, subtitle);
        // The lock column is checked only as "mark icon present or not", whatever icon is used.
        QCOMPARE(!row.markIcon.isEmpty(), lock);
    }

    // After a search narrows the list, a confirmed delete must bring back the whole list minus the
    // deleted client, not the filtered list minus one.
    void deleteDuringASearchListsEveryClient() {
        ShellFixture shell;
        shell.login(1);
        auto* page = static_cast<LiveClientesPage*>(shell.go(routes::liveClientes));
        QTRY_VERIFY(page->lista()->model()->rowCount() > 0);
        const int todos = page->lista()->model()->rowCount();
        const ClienteModel alvo = clienteSemeado(shell, 3);
        QTRY_COMPARE(page->lista()->model()->rowCount(), todos);

        // Enter searches with the text as typed.
        page->busca()->setFocus();
        QTest::keyClicks(page->busca(), alvo.codigo_conta);
        QTest::keyClick(page->busca(), Qt::Key_Return);
        QTRY_VERIFY(page->lista()->model()->rowCount() < todos);
        QVERIFY(titulos(page->lista()).contains(alvo.nome));
        // The newest logged request must be the search itself, with the query made only of
        // "query=" and the typed account code.
        QCOMPARE(shell.server().requestLog().last().query, QStringLiteral("query=") + alvo.codigo_conta);

        // Cancelled: nothing is sent.
        const int deletesBefore = shell.server().requestCount(clientePath(alvo.id), "DELETE");
        DialogAnswers::setNextConfirm(false);
        Q_EMIT page->lista()->deleteRequested(alvo.id);
        // A declined confirmation still records its title once, which shows the dialog was asked
        // before anything was sent.
        QTRY_COMPARE(DialogAnswers::asked().size(), 1);
        QCOMPARE(DialogAnswers::asked().last(), QStringLiteral("Excluir cliente"));
        QCOMPARE(shell.server().requestCount(clientePath(alvo.id), "DELETE"), deletesBefore);

        DialogAnswers::setNextConfirm(true);
        Q_EMIT page->lista()->deleteRequested(alvo.id);
        QTRY_COMPARE(page->lista()->model()->rowCount(), todos - 1);
        QVERIFY(!titulos(page->lista()).contains(alvo.nome));
        QTRY_VERIFY(shell.window->snackBar().current().has_value());
        QCOMPARE(shell.window->snackBar().current()->text,
                 QStringLiteral("Cliente ") + alvo.nome + QStringLiteral(" excluído."));
        // textoExclusao is static; it checks that the prompt quotes both the name and the account
        // code.
        QCOMPARE(LiveClientesPage::textoExclusao(alvo),
                 QStringLiteral("Excluir \"") + alvo.nome + QStringLiteral("\" (conta ") + alvo.codigo_conta +
                     QStringLiteral(")? Esta ação não pode ser desfeita."));
    }

    // Checks that the creation form is trimmed, that blank fields are left out of the POST body,
    // and that the panel password shows up masked in the log.
    void createSendsWhatWasTyped() {
        ShellFixture shell;
        shell.login(1);
        auto* page = static_cast<LiveClientesPage*>(shell.go(routes::liveClientes));
        QTRY_VERIFY(page->lista()->model()->rowCount() > 0);
        auto* novo = page->findChild<QPushButton*>(QStringLiteral("clientesNovo"));

        // Cancelled: nothing sent.
        DialogAnswers::setNextForm(std::nullopt);
        novo->click();
        QTRY_COMPARE(DialogAnswers::asked().size(), 1);
        QCOMPARE(DialogAnswers::asked().last(), QStringLiteral("Novo Cliente"));
        QCOMPARE(shell.server().requestCount(QStringLiteral("/clientes"), "POST"), 0);

        const int antes = page->lista()->model()->rowCount();
        // The padded values test trimming. A mac of only spaces and an empty remote-access
        // password test that blank fields are omitted from the body.
        DialogAnswers::setNextForm(
            FormDialog::Values{{QStringLiteral("codigo_conta"), QStringLiteral(" 7788 ")},
                               {QStringLiteral("nome"), QStringLiteral(" Padaria Trigo ")},
                               {QStringLiteral("mac"), QStringLiteral("  ")},
                               {QStringLiteral("fabricante"), QStringLiteral("jfl")},
                               {QStringLiteral("senha_acesso_remoto"), QString()},
                               {QStringLiteral("senha_master"), QStringLiteral(" 1234 ")}});
        novo->click();
        QTRY_COMPARE(page->lista()->model()->rowCount(), antes + 1);
        const nlohmann::json body = ultimoCorpo(shell, "POST", QStringLiteral("/clientes"));
        // This is exact equality, so any extra key, for example an empty mac, fails the
        // comparison.
        QCOMPARE(body, nlohmann::json({{"codigo_conta", "7788"},
                                       {"nome", "Padaria Trigo"},
                                       {"fabricante", "jfl"},
                                       {"senha_master", "***"}}));
        // The log keeps the panel password as a digest: the trimmed value is the one sent.
        QVERIFY(ultimoPedido(shell, "POST", QStringLiteral("/clientes")).secretWas("senha_master", "1234"));
    }

    // Arms the client twice through the actions bottom sheet: once closing the sheet right after
    // the click, once letting it finish. A closed sheet must add no snack, while a finished one
    // adds exactly one.
    void armFromTheSheetThenDismiss() {
        ShellFixture shell;
        shell.login(1);
        auto* page = static_cast<LiveClientesPage*>(shell.go(routes::liveClientes));
        QTRY_VERIFY(page->lista()->model()->rowCount() > 0);
        const ClienteModel cliente = clienteSemeado(shell, 2);
        const QString comando = clientePath(cliente.id, QStringLiteral("/comando-remoto"));

        for (const bool dispensar : {true, false}) {
            // The command's response is held back so that it is still pending when the sheet
            // closes.
            shell.server().delayNext("POST", comando, 1, 300);
            // Snack history length before the click; each branch below is checked against it.
            const int shown = int(shell.window->snackBar().history().size());
            Q_EMIT page->lista()->contextRequested(cliente.id, {});
            // A QPointer turns null once the sheet is destroyed, which the later
            // QTRY_VERIFY(!sheet) waits for in both branches.
            QPointer<BottomSheet> sheet = shell.window->findChild<BottomSheet*>();
            QVERIFY(sheet);
            auto* armar = sheet->findChild<QPushButton*>(QStringLiteral("acoesArmar"));
            // The test requires autoDefault to be off on both the arm and the disarm buttons.
            QVERIFY(!armar->autoDefault());
            QVERIFY(!sheet->findChild<QPushButton*>(QStringLiteral("acoesDesarmar"))->autoDefault());
            const int antes = shell.server().requestCount(comando, "POST");
            armar->click();
            // The sheet closes while the arm command is still in flight.
            if (dispensar)
                sheet->close();
            QTRY_COMPARE(shell.server().requestCount(comando, "POST"), antes + 1);
            QTRY_VERIFY(!sheet);
            if (dispensar) {
                // The answer has arrived and been handled once nothing is pending and a round trip
                // started after it has ended.
                QTRY_COMPARE(shell.app().api().pendingRequests(), 0);
                runTask(shell.app().fetchClientes());
                // Once the answer has been handled, no new snack has been added for a dismissed
                // sheet.
                QCOMPARE(int(shell.window->snackBar().history().size()), shown);
            } else {
                // With the sheet left open, exactly one snack reports the command's result.
                QTRY_COMPARE(int(shell.window->snackBar().history().size()), shown + 1);
            }
        }
    }

    // Seed 4 stores a manufacturer name in a different case and spelling from the dropdown's
    // entries. The dropdown shows a different entry, and saving sends that entry's lowercase key.
    void unknownManufacturerAndEmptiedFields() {
        ShellFixture shell;
        shell.login(1);
        const ClienteModel paradox = clienteSemeado(shell, 4);
        QCOMPARE(paradox.fabricante, QStringLiteral("Paradox"));
        LiveClienteDetalhePage* page = abrirDetalhe(shell, paradox.id);
        // Seven tabs, in this fixed order.
        QCOMPARE(page->abas()->count(), 7);
        QStringList abas;
        for (int i = 0; i < page->abas()->count(); ++i)
            abas << page->abas()->tabText(i);
        QCOMPARE(abas,
                 QStringList({QStringLiteral("Dados"), QStringLiteral("Central"), QStringLiteral("Setores"),
                              QStringLiteral("Zonas"), QStringLiteral("Usuários"), QStringLiteral("Contatos"),
                              QStringLiteral("Câmeras")}));
        auto* fabricante = page->dadosTab()->findChild<FabricanteDropdown*>();
        QCOMPARE(fabricante->comboBox()->currentText(), QStringLiteral("Intelbras"));

        // Saved from another tab than the first: the tab stays selected after the reload.
        page->abas()->setCurrentIndex(3);
        auto* cidade = page->dadosTab()->findChild<QLineEdit*>(QStringLiteral("dados_cidade"));
        // Clearing the city must send an empty string rather than drop the key.
        cidade->clear();
        page->dadosTab()->findChild<ToggleSwitch*>(QStringLiteral("flag_viagem"))->setChecked(true);
        Q_EMIT page->dadosTab()->salvarPedido();
        QTRY_VERIFY(shell.window->snackBar().current().has_value());
        QCOMPARE(shell.window->snackBar().current()->text, QStringLiteral("Cliente salvo."));
        QVERIFY(!page->isLoading());
        QCOMPARE(page->abas()->currentIndex(), 3);
        const nlohmann::json body = ultimoCorpo(shell, "PATCH", clientePath(paradox.id));
        // Thirteen keys in total: the whole form is sent, including the manufacturer the dropdown
        // fell back to and the emptied city.
        QCOMPARE(body["fabricante"], "intelbras");
        QCOMPARE(body["cidade"], "");
        QCOMPARE(body["flag_viagem"], true);
        QCOMPARE(body.size(), std::size_t(13));
        // After the reload the city is either unset or empty; both count as cleared.
        QVERIFY(!page->cliente()->cidade || page->cliente()->cidade->isEmpty());
    }

    // A client renamed (by anyone, through the REST interface) to a name full of markup is shown as
    // written wherever it appears: no label renders it, no tooltip loads what it names.
    void markupInANameIsShownLiterally() {
        ShellFixture shell;
        shell.login(1);
        const QString marcacao =
            QStringLiteral("<img src=\"file:///nonexistent/korva.png\">Padaria <b>Sol</b>");
        const ClienteModel cliente = clienteSemeado(shell, 0);
        // The client is renamed through the app's API, so the server already holds the markup name
        // before any screen loads it.
        runTask(shell.app().updateCliente(int(cliente.id), {{"nome", marcacao.toStdString()}}));
        // Scans every widget in the application. Each label containing the markup must use
        // PlainText, no tooltip that might be rich text may contain the raw markup, and at least
        // one label must show the name.
        const auto literal = [&marcacao](const char* where) {
            int seen = 0;
            for (QWidget* widget : QApplication::allWidgets()) {
                if (auto* label = qobject_cast<QLabel*>(widget); label && label->text().contains(marcacao)) {
                    ++seen;
                    QVERIFY2(label->textFormat() == Qt::PlainText, where);
                }
                QVERIFY2(!Qt::mightBeRichText(widget->toolTip()) || !widget->toolTip().contains(marcacao),
                         where);
            }
            QVERIFY2(seen > 0, where);
        };

        // A question and a message that quote it (the prompt, a deletion, a snack).
        {
            // The dialog is built on the stack and never executed. The enclosing scope destroys it
            // before later scans run.
            ConfirmDialog pergunta(shell.window.get(), QStringLiteral("Excluir cliente"), marcacao,
                                   QStringLiteral("Excluir"), ConfirmDialog::Tone::Destructive);
            shell.window->snackBar().showMessage(marcacao);
            literal("question and message");
        }
        // Uses the company of demo login index 1, the same index the fixture logged in with.
        const QString empresa = shell.server().demoLogins().at(1).empresaSlug;
        // Opens an occurrence for the client so that the queue page has a card naming it.
        QVERIFY(shell.server().abrirOcorrencia(empresa, cliente.id) > 0);

        // The queue's cards say it in their tooltips, escaped.
        auto* fila = qobject_cast<LiveFilaPage*>(shell.go(routes::liveFila));
        OcorrenciaListView* lista = fila->findChild<OcorrenciaListView*>();
        QTRY_VERIFY(lista->model()->rowCount() > 0);
        bool dica = false;
        for (int i = 0; i < lista->model()->rowCount(); ++i) {
            const QString texto = lista->model()->index(i, 0).data(Qt::ToolTipRole).toString();
            // Finding "&lt;img" shows the name was escaped in the tooltip, and the raw markup must
            // then be absent.
            if (texto.contains(QStringLiteral("&lt;img"))) {
                dica = true;
                QVERIFY(!texto.contains(marcacao));
            }
        }
        QVERIFY(dica);

        // The clients' actions sheet and the client's screen.
        auto* clientes = static_cast<LiveClientesPage*>(shell.go(routes::liveClientes));
        QTRY_VERIFY(clientes->lista()->model()->rowCount() > 0);
        Q_EMIT clientes->lista()->contextRequested(cliente.id, {});
        QTRY_VERIFY(shell.window->findChild<BottomSheet*>());
        literal("actions sheet");
        // The sheet is closed before the client screen opens, so the last scan sees only that
        // screen.
        shell.window->findChild<BottomSheet*>()->close();
        abrirDetalhe(shell, cliente.id);
        literal("client screen");
    }

    // Enter in a one-line field saves, but never a second time while a save is running.
    void enterTwiceSavesOnce() {
        ShellFixture shell;
        shell.login(1);
        const ClienteModel cliente = clienteSemeado(shell, 0);
        LiveClienteDetalhePage* page = abrirDetalhe(shell, cliente.id);
        // The delayed PATCH keeps the first save running while the second Enter and the button
        // click arrive.
        shell.server().delayNext("PATCH", clientePath(cliente.id), 1, 300);
        auto* nome = page->dadosTab()->findChild<QLineEdit*>(QStringLiteral("dados_nome"));
        QTest::keyClick(nome, Qt::Key_Return);
        QTest::keyClick(nome, Qt::Key_Return);
        QTest::mouseClick(page->dadosTab()->findChild<QPushButton*>(QStringLiteral("salvarDados")),
                          Qt::LeftButton);
        QTRY_VERIFY(shell.window->snackBar().current() &&
                    shell.window->snackBar().current()->text == QStringLiteral("Cliente salvo."));
        // Three triggers, one PATCH.
        QCOMPARE(shell.server().requestCount(clientePath(cliente.id), "PATCH"), 1);
    }

    // The "Central" tab follows every reload of the screen: a panel that came online can be armed.
    void everyReloadRefreshesThePanelStatus_data() {
        // Two ways to reload the screen: the page's refresh, and a save from the Dados tab.
        QTest::addColumn<bool>("salvando");
        QTest::newRow("refresh") << false;
        QTest::newRow("Salvar dados") << true;
    }
    void everyReloadRefreshesThePanelStatus() {
        QFETCH(bool, salvando);
        ShellFixture shell;
        shell.login(1);
        const ClienteModel cliente = clienteSemeado(shell, 2);
        const QString empresa = shell.server().demoLogins().at(1).empresaSlug;
        // The panel goes offline before the page loads, so the arm button starts disabled.
        QVERIFY(shell.server().setConexaoStatus(empresa, cliente.id, QStringLiteral("offline")));
        LiveClienteDetalhePage* page = abrirDetalhe(shell, cliente.id);
        auto* central = page->findChild<ClienteCentralTab*>();
        QTRY_VERIFY(!central->isLoading());
        QVERIFY(!central->findChild<QPushButton*>(QStringLiteral("armar"))->isEnabled());

        // The panel comes online on the server side only, and the page learns of it only through
        // the reload below.
        QVERIFY(shell.server().setConexaoStatus(empresa, cliente.id, QStringLiteral("online")));
        if (salvando)
            Q_EMIT page->dadosTab()->salvarPedido();
        else
            page->refresh();
        // The button is looked up again on every poll, so a rebuilt button is found too.
        QTRY_VERIFY(central->findChild<QPushButton*>(QStringLiteral("armar")) &&
                    central->findChild<QPushButton*>(QStringLiteral("armar"))->isEnabled());
        // The Central tab is the same object after the reload: it is refreshed, not replaced.
        QCOMPARE(page->findChild<ClienteCentralTab*>(), central);
    }

    void failingListLeavesTheOthersAsTheyWere() {
        ShellFixture shell;
        shell.login(1);
        const ClienteModel cliente = clienteSemeado(shell, 0);
        LiveClienteDetalhePage* page = abrirDetalhe(shell, cliente.id);
        const QStringList contatos = titulos(page->itensTab(Tipo::Contatos)->lista());
        QVERIFY(!contatos.isEmpty());

        // A contact added behind the screen's back would show on a full reload...
        runTask(shell.app().createContato(int(cliente.id), {{"nome", "Novo Vizinho"}}));
        // Forces the next GET of the sectors list to fail with 500 and a detail message.
        shell.server().respondNext("GET", clientePath(cliente.id, QStringLiteral("/setores")), 1, 500,
                                   R"({"detail":"Falha simulada."})");
        page->refresh();
        QTRY_VERIFY(!page->isLoading());
        // ...but the sectors failed first: the later lists stay as they were, and the failure is said.
        QCOMPARE(titulos(page->itensTab(Tipo::Contatos)->lista()), contatos);
        QTRY_VERIFY(shell.window->snackBar().current().has_value());
        QCOMPARE(shell.window->snackBar().current()->kind, SnackBar::Kind::Error);
        // The client's own data survives the failed list load.
        QVERIFY(page->cliente().has_value());
    }

    void itemDialogsAndTheirPayloads() {
        ShellFixture shell;
        shell.login(1);
        const ClienteModel cliente = clienteSemeado(shell, 0);
        LiveClienteDetalhePage* page = abrirDetalhe(shell, cliente.id);

        // A new sector with both limits cleared goes with 1 to 999.
        DialogAnswers::setNextForm(FormDialog::Values{{QStringLiteral("nome"), QStringLiteral(" Garagem ")},
                                                      {QStringLiteral("zona_inicio"), QString()},
                                                      {QStringLiteral("zona_fim"), QStringLiteral("x")}});
        // novoPedido opens the new-item dialog, which takes the queued answer.
        Q_EMIT page->itensTab(Tipo::Setores)->novoPedido();
        QTRY_VERIFY(titulos(page->itensTab(Tipo::Setores)->lista()).contains(QStringLiteral("Garagem")));
        QCOMPARE(DialogAnswers::asked().last(), QStringLiteral("Novo setor"));
        // An empty start falls back to 1 and a non-numeric end "x" falls back to 999, both sent as
        // numbers.
        QCOMPARE(ultimoCorpo(shell, "POST", clientePath(cliente.id, QStringLiteral("/setores"))),
                 nlohmann::json({{"nome", "Garagem"}, {"zona_inicio", 1}, {"zona_fim", 999}}));

        // A user without "ativo" is active in the list and in the dialog: saved untouched, stays active.
        ClienteItensTab* usuarios = page->itensTab(Tipo::Usuarios);
        // A copy: the reload after the save replaces the tab's items.
        nlohmann::json semAtivo;
        // Keeps the last user in the list that has no "ativo" key.
        for (const nlohmann::json& u : usuarios->itens()) {
            if (!u.contains("ativo"))
                semAtivo = u;
        }
        // Fails if the seed holds no such user.
        QVERIFY(semAtivo.is_object());
        const qint64 usuarioId = semAtivo["id"].get<qint64>();
        QVERIFY(!cliente_itens::row(Tipo::Usuarios, semAtivo).subtitle.contains(QStringLiteral("inativo")));
        // The fields for an existing user end with the switch, whose initial value is "true" when
        // ativo is absent.
        const QList<FormDialog::Field> campos = cliente_itens::campos(Tipo::Usuarios, &semAtivo);
        QCOMPARE(campos.last().kind, FormDialog::Kind::Switch);
        QCOMPARE(campos.last().initial, QStringLiteral("true"));
        // Answering with every field's initial value stands for pressing OK without editing
        // anything.
        FormDialog::Values intocado;
        for (const FormDialog::Field& f : campos)
            intocado.insert(f.key, f.initial);
        DialogAnswers::setNextForm(intocado);
        const QString usuarioPath =
            clientePath(cliente.id, QStringLiteral("/usuarios/") + QString::number(usuarioId));
        Q_EMIT usuarios->editarPedido(usuarioId);
        QTRY_COMPARE(shell.server().requestCount(usuarioPath, "PATCH"), 1);
        // The dialog title includes the user's code, formatted by payload::textForm.
        QCOMPARE(DialogAnswers::asked().last(),
                 QStringLiteral("Editar usuário ") + payload::textForm(semAtivo["codigo_usuario"]));
        // The untouched switch sends ativo as true instead of leaving the key out.
        QCOMPARE(ultimoCorpo(shell, "PATCH", usuarioPath)["ativo"], true);
        QTRY_VERIFY(!page->isLoading());

        // A zone edited with "Equipamento" emptied clears it; deleting asks by name.
        ClienteItensTab* zonas = page->itensTab(Tipo::Zonas);
        // A copy, because the reload after each save replaces the tab's items.
        const nlohmann::json zona = zonas->itens().first();
        const qint64 zonaId = zona["id"].get<qint64>();
        const QString zonaPath =
            clientePath(cliente.id, QStringLiteral("/setores-zona/") + QString::number(zonaId));
        // "abc" as the zone number is sent as 0, and an equipment of one space is sent as null,
        // which clears it.
        DialogAnswers::setNextForm(FormDialog::Values{{QStringLiteral("numero"), QStringLiteral("abc")},
                                                      {QStringLiteral("nome"), QStringLiteral("Porta")},
                                                      {QStringLiteral("equipamento"), QStringLiteral(" ")}});
        Q_EMIT zonas->editarPedido(zonaId);
        QTRY_COMPARE(shell.server().requestCount(zonaPath, "PATCH"), 1);
        QCOMPARE(ultimoCorpo(shell, "PATCH", zonaPath),
                 nlohmann::json({{"numero", 0}, {"nome", "Porta"}, {"equipamento", nullptr}}));
        QTRY_VERIFY(!page->isLoading());
        DialogAnswers::setNextConfirm(true);
        // Row count before the delete; the confirmed delete must take away exactly one row.
        const int zonasAntes = zonas->lista()->model()->rowCount();
        Q_EMIT zonas->excluirPedido(zonaId);
        QTRY_COMPARE(zonas->lista()->model()->rowCount(), zonasAntes - 1);
        QCOMPARE(DialogAnswers::asked().last(), QStringLiteral("Excluir zona"));
    }

    void withoutAnIdTheScreenSaysSo() {
        ShellFixture shell;
        shell.login(1);
        // The bare path has no client id.
        auto* page = static_cast<LiveClienteDetalhePage*>(shell.go(routes::liveClienteDetalhePath));
        QVERIFY(!page->isLoading());
        QVERIFY(!page->cliente());
        QVERIFY(page->findChild<QWidget*>(QStringLiteral("clienteAusente"))->isVisible());
        // The one-argument requestCount counts requests to /clientes/0 with any method: none may
        // be made.
        QCOMPARE(shell.server().requestCount(QStringLiteral("/clientes/0")), 0);
    }
};

// QTEST_MAIN supplies main(), which creates the application and runs the slots in declaration
// order. The .moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestClientesPages)
#include "test_clientes_pages.moc"
