// The service order screens against the in-process demo back end: the list and its filter, the
// create dialog's payload, the detail form's save rules, and attachments sent, saved and deleted
// with real files on disk.
#include "app_state/app_services.h"
#include "components/busy_button.h"
#include "components/card_list.h"
#include "components/dialog_answers.h"
#include "components/notice_card.h"
#include "components/snack_bar.h"
#include "components/status_chip.h"
#include "components/text_area_field.h"
#include "components/top_bar.h"
#include "config/route_paths.h"
#include "errors.h"
#include "fake_files.h"
#include "pages/live_ordem_detalhe_page/live_ordem_detalhe_page.h"
#include "pages/live_ordens_page/live_ordens_page.h"
#include "pages/live_ordens_page/ordem_status.h"
#include "run_task.h"
#include "shell/router.h"
#include "shell/theme.h"
#include "shell_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace korva;
using namespace korva::test;

namespace {

// Walks the demo server's request log from newest to oldest and parses the body of the first
// request matching both method and path, so the latest save wins when one path was sent several
// times. A body that is not valid JSON makes the parse throw.
nlohmann::json ultimoCorpo(ShellFixture& shell, const QByteArray& method, const QString& path) {
    const QList<demo::LoggedRequest> log = shell.server().requestLog();
    for (auto it = log.crbegin(); it != log.crend(); ++it) {
        if (it->method == method && it->path == path)
            return nlohmann::json::parse(it->body.toStdString());
    }
    // No matching request gives a JSON null, so a QCOMPARE against an expected object fails
    // instead of crashing.
    return nullptr;
}

// Counts requests of one method across every path in the log. It is used as a before/after tally,
// so a stray request to any path shows up.
int pedidos(ShellFixture& shell, const QByteArray& method) {
    int n = 0;
    for (const demo::LoggedRequest& r : shell.server().requestLog())
        n += r.method == method ? 1 : 0;
    return n;
}

// Texts of every snack bar message shown so far, oldest first. Tests read last() for the newest
// one or compare sizes for "nothing shown".
QStringList mensagens(ShellFixture& shell) {
    QStringList texts;
    for (const SnackBar::Message& m : shell.window->context().snackBar.history())
        texts.append(m.text);
    return texts;
}

// Navigates to the detail route and waits up to 5 s for both the order and its attachment list to
// finish loading. qFatal stops the whole run rather than failing one case, because every later
// step would use a half-loaded page.
LiveOrdemDetalhePage* abrirOrdem(ShellFixture& shell, qint64 id) {
    auto* page = static_cast<LiveOrdemDetalhePage*>(shell.go(routes::liveOrdemDetalhe(id)));
    if (!QTest::qWaitFor([page] { return !page->isLoading() && !page->isLoadingAnexos(); }, 5000))
        qFatal("order %lld did not load", id);
    return page;
}

// A fresh order of the signed-in company, without attachments.
OrdemServicoModel novaOrdem(ShellFixture& shell) {
    // Created through the app services and run to completion by runTask. Later tests rely on these
    // arguments: no client, motivo "Sirene muda", prioridade "alta", tecnico "Carlos", with the
    // status left to the server (the detail page shows "Aberta").
    return runTask(shell.app().createOrdem(std::nullopt, QStringLiteral("Sirene muda"), QString(),
                                           QStringLiteral("alta"), QString(), QStringLiteral("Carlos")));
}

// Writes the bytes under the given name inside the temporary folder and returns the full path. A
// failed open or short write aborts the run, since an upload of a partial file would prove
// nothing. The file goes away with the QTemporaryDir.
QString arquivo(const QTemporaryDir& dir, const QString& nome, const QByteArray& bytes) {
    const QString path = dir.filePath(nome);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

// Every test builds its own ShellFixture and logs in as 1 before touching a page.
class TestOrdensPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first test function.
    void initTestCase() { initUiTestCase(); }
    // Runs before every test function and every data row, so a queued form or confirm answer, or a
    // recorded dialog title, never carries into the next case.
    void init() { DialogAnswers::reset(); }

    // QVariant columns separate "field never set" (an invalid QVariant) from "set to an empty
    // string". The second row depends on that: an empty motivo falls back to the problem text.
    void rowOfAnOrder_data() {
        QTest::addColumn<QVariant>("cliente");
        QTest::addColumn<QVariant>("motivo");
        QTest::addColumn<QVariant>("problema");
        QTest::addColumn<QString>("prioridade");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("chip");
        // The third row expects an unknown status shown raw ("pausada") in orange, and "—" as
        // subtitle when neither reason nor problem exists.
        QTest::addColumn<QColor>("color");
        QTest::newRow("client, reason, key of the priority")
            << QVariant(QStringLiteral("Mercado")) << QVariant(QStringLiteral("Sirene")) << QVariant()
            << "alta"
            << "concluida"
            << "#9 — Mercado"
            << "Sirene"
            << "Prioridade: alta | Status: Concluída"
            << "Concluída" << StateColors::green;
        QTest::newRow("no client, problem only")
            << QVariant() << QVariant(QString()) << QVariant(QStringLiteral("Fio cortado")) << "media"
            << "em_andamento"
            << "#9 — Sem cliente"
            << "Fio cortado"
            << "Prioridade: media | Status: Em andamento"
            << "Em andamento" << StateColors::blue;
        QTest::newRow("neither reason nor problem, unknown status")
            << QVariant() << QVariant() << QVariant() << "baixa"
            << "pausada"
            << "#9 — Sem cliente"
            << "—"
            << "Prioridade: baixa | Status: pausada"
            << "pausada" << StateColors::orange;
    }
    // Calls the static rowFor directly, with no server involved. It checks how the title,
    // subtitle, detail line and chip are derived from a bare model with id 9.
    void rowOfAnOrder() {
        QFETCH(QVariant, cliente);
        QFETCH(QVariant, motivo);
        QFETCH(QVariant, problema);
        QFETCH(QString, prioridade);
        QFETCH(QString, status);
        OrdemServicoModel o;
        o.id = 9;
        // Only valid variants are assigned; the others leave the model's field as
        // default-constructed, which is the "missing" case the rows expect.
        if (cliente.isValid())
            o.cliente_nome = cliente.toString();
        if (motivo.isValid())
            o.motivo = motivo.toString();
        if (problema.isValid())
            o.problema = problema.toString();
        o.prioridade = prioridade;
        o.status = status;
        const CardRow row = LiveOrdensPage::rowFor(o);
        QTEST(row.title, "title");
        QTEST(row.subtitle, "subtitle");
        QTEST(row.detail, "detail");
        QTEST(row.chipText, "chip");
        QTEST(row.chipColor, "color");
    }

    void filterAsksTheServerAndTodasListsAllAgain() {
        ShellFixture shell;
        shell.login(1);
        auto* page = static_cast<LiveOrdensPage*>(shell.go(routes::liveOrdens));
        QTRY_VERIFY(!page->isLoading());
        // Counts the unfiltered list first, so the filtered result can be shown to be a strict
        // subset.
        const int todas = int(page->ordens().size());
        QVERIFY(todas > 0);

        page->filtrar(QStringLiteral("concluida"));
        QTRY_VERIFY(!page->isLoading());
        // The filter must reach the server as exactly this query string rather than being applied
        // locally.
        QCOMPARE(shell.server().requestLog().last().query, QStringLiteral("status=concluida"));
        // Non-empty and strictly smaller, so the demo data must hold orders of other statuses as
        // well.
        QVERIFY(!page->ordens().isEmpty() && page->ordens().size() < todas);
        for (const OrdemServicoModel& o : page->ordens())
            QCOMPARE(o.status, QStringLiteral("concluida"));
        // The visible list must be rebuilt from the filtered orders, not left showing the old
        // rows.
        QCOMPARE(page->lista()->model()->rowCount(), page->ordens().size());

        // "Todas" from the menu: no status sent, every order again.
        QAction* todasAction = page->filtroMenu()->actions().first();
        QCOMPARE(todasAction->text(), QStringLiteral("Todas"));
        todasAction->trigger();
        QTRY_VERIFY(!page->isLoading());
        // An empty query means no status parameter at all, not an empty one.
        QVERIFY(shell.server().requestLog().last().query.isEmpty());
        QCOMPARE(page->ordens().size(), todas);
        QVERIFY(todasAction->isChecked());
    }

    void failedListReadsAsEmpty() {
        ShellFixture shell;
        shell.login(1);
        // Only the next GET to the list path (count 1) answers 500, so the page's own first load
        // is the one that fails.
        shell.server().respondNext("GET", QStringLiteral("/ordens-servico"), 1, 500, R"({"detail":"x"})");
        auto* page = static_cast<LiveOrdensPage*>(shell.go(routes::liveOrdens));
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(page->lista()->model()->rowCount(), 0);
        // A failed load is shown with the same empty text as a list with no orders.
        QCOMPARE(page->lista()->emptyText(), QStringLiteral("Nenhuma ordem de serviço."));
    }

    // One row without and one row with a client, since cliente_id must be absent from the payload
    // in the first case.
    void createSendsThePayloadRulesAndOpensTheOrder_data() {
        QTest::addColumn<bool>("comCliente");
        QTest::newRow("without client") << false;
        QTest::newRow("with client") << true;
    }
    void createSendsThePayloadRulesAndOpensTheOrder() {
        QFETCH(bool, comCliente);
        ShellFixture shell;
        shell.login(1);
        auto* page = static_cast<LiveOrdensPage*>(shell.go(routes::liveOrdens));
        QTRY_VERIFY(!page->isLoading());
        // Uses the first client the server returns as the one picked in the dialog.
        const ClienteModel cliente = runTask(shell.app().fetchClientes()).first();
        // The answers feed the payload rules checked below. Surrounding spaces are trimmed ("
        // Sirene muda " becomes "Sirene muda"). A blank problema and an empty tecnico are left
        // out. An empty prioridade becomes "media". The observacoes text keeps its inner newline
        // and loses its trailing space.
        DialogAnswers::setNextForm(DialogAnswers::FormValues{
            {QStringLiteral("cliente_id"), comCliente ? QString::number(cliente.id) : QString()},
            {QStringLiteral("motivo"), QStringLiteral("  Sirene muda ")},
            {QStringLiteral("problema"), QStringLiteral("   ")},
            {QStringLiteral("prioridade"), QString()},
            {QStringLiteral("tecnico"), QString()},
            {QStringLiteral("observacoes"), QStringLiteral("Portão\nlateral ")}});
        // The floating button opens the form dialog, which DialogAnswers answers with the values
        // queued above.
        page->findChild<QPushButton*>(QStringLiteral("ordensFab"))->click();

        // After a successful create the shell moves to the new order's detail page. QTRY waits,
        // because the create runs asynchronously.
        QTRY_COMPARE(shell.page()->objectName(), QStringLiteral("LiveOrdemDetalhePage"));
        QVERIFY(DialogAnswers::asked().contains(QStringLiteral("Nova Ordem de Serviço")));
        nlohmann::json esperado = {
            {"motivo", "Sirene muda"}, {"prioridade", "media"}, {"observacoes", "Portão\nlateral"}};
        if (comCliente)
            esperado["cliente_id"] = cliente.id;
        // The whole object is compared, so any extra key fails as well as a missing one.
        QCOMPARE(ultimoCorpo(shell, "POST", QStringLiteral("/ordens-servico")), esperado);
        auto* detalhe = static_cast<LiveOrdemDetalhePage*>(shell.page());
        QTRY_VERIFY(!detalhe->isLoading());
        QVERIFY(detalhe->ordem());
        QCOMPARE(detalhe->campo(QStringLiteral("motivo"))->text(), QStringLiteral("Sirene muda"));
    }

    void withoutAnIdTheOrderIsNotFound() {
        ShellFixture shell;
        shell.login(1);
        // A non-numeric id never starts a load, so isLoading is already false with no wait.
        shell.go(routes::liveOrdemDetalhePath + QStringLiteral("?id=abc"));
        auto* page = static_cast<LiveOrdemDetalhePage*>(shell.page());
        QVERIFY(!page->isLoading());
        QCOMPARE(page->topBar()->title(), QStringLiteral("Ordem de Serviço"));
        QVERIFY(page->findChild<QWidget*>(QStringLiteral("ordemAusente"))->isVisible());
    }

    void statusRecoloursTheChipAndSaveSendsNullForEmptiedFields() {
        ShellFixture shell;
        shell.login(1);
        const OrdemServicoModel ordem = novaOrdem(shell);
        LiveOrdemDetalhePage* page = abrirOrdem(shell, ordem.id);
        // With an id the title is "OS #" followed by the number.
        QCOMPARE(page->topBar()->title(), QStringLiteral("OS #") + QString::number(ordem.id));
        QCOMPARE(page->chip()->text(), QStringLiteral("Aberta"));
        QCOMPARE(page->campo(QStringLiteral("tecnico"))->text(), QStringLiteral("Carlos"));

        // Choosing "Concluída" recolours the header chip at once, before any save.
        QComboBox* status = page->findChild<QComboBox*>(QStringLiteral("ordemStatus"));
        // Looks the item up by its status key rather than its label.
        const int concluida = status->findData(QStringLiteral("concluida"));
        status->setCurrentIndex(concluida);
        // setCurrentIndex alone does not emit activated. Emitting it by hand runs the page's
        // handler as a real pick would.
        Q_EMIT status->activated(concluida); // as the operator's pick
        QCOMPARE(page->chip()->text(), QStringLiteral("Concluída"));
        QCOMPARE(page->chip()->color(), StateColors::green);

        // A cleared tecnico must go out as null. observacoes was never filled in novaOrdem, so it
        // is null too. problema is trimmed to "Bateria fraca".
        page->campo(QStringLiteral("tecnico"))->clear();
        page->area(QStringLiteral("problema"))->setText(QStringLiteral(" Bateria fraca "));
        runTask(page->_salvar());
        const nlohmann::json corpo =
            ultimoCorpo(shell, "PATCH", QStringLiteral("/ordens-servico/") + QString::number(ordem.id));
        QCOMPARE(corpo, (nlohmann::json{{"motivo", "Sirene muda"},
                                        {"problema", "Bateria fraca"},
                                        {"tecnico", nullptr},
                                        {"observacoes", nullptr},
                                        {"prioridade", "alta"},
                                        {"status", "concluida"}}));
        QCOMPARE(mensagens(shell).last(), QStringLiteral("Ordem de serviço salva."));
        // The page's model takes the status from the save, while the fields keep the raw typed
        // text.
        QCOMPARE(page->ordem()->status, QStringLiteral("concluida"));
        QVERIFY(!page->isSaving());
        // The form keeps what was typed (not refilled from the answer).
        QCOMPARE(page->area(QStringLiteral("problema"))->text(), QStringLiteral(" Bateria fraca "));
    }

    void failedSaveKeepsTheFormAndShowsTheServersMessage() {
        ShellFixture shell;
        shell.login(1);
        const OrdemServicoModel ordem = novaOrdem(shell);
        LiveOrdemDetalhePage* page = abrirOrdem(shell, ordem.id);
        page->campo(QStringLiteral("motivo"))->setText(QStringLiteral("Outro"));
        // One PATCH answers 422. The snack bar must show the server's detail text, not a generic
        // message.
        shell.server().respondNext("PATCH", QStringLiteral("/ordens-servico/") + QString::number(ordem.id), 1,
                                   422, R"({"detail":"Status inválido."})");
        runTask(page->_salvar());
        QCOMPARE(mensagens(shell).last(), QStringLiteral("Status inválido."));
        QCOMPARE(page->campo(QStringLiteral("motivo"))->text(), QStringLiteral("Outro"));
        // The save button is enabled again after the failure, so the operator can retry.
        QVERIFY(page->salvarButton()->isEnabled());
    }

    // Attachments that fail to load leave the form filled from the order (a save sends the order's
    // own values, never blanks and defaults) and offer their own retry.
    void failedAttachmentsKeepTheFormAndOfferARetry() {
        ShellFixture shell;
        shell.login(1);
        const OrdemServicoModel ordem = novaOrdem(shell);
        const QString path = QStringLiteral("/ordens-servico/") + QString::number(ordem.id);
        // Only the first attachment request fails, which lets the later retry succeed against the
        // real handler.
        shell.server().respondNext("GET", path + QStringLiteral("/anexos"), 1, 500,
                                   R"({"detail":"Falha interna."})");
        LiveOrdemDetalhePage* page = abrirOrdem(shell, ordem.id);
        QTRY_VERIFY(!page->isLoadingAnexos());
        // The form is filled from the order even though the attachments failed.
        QVERIFY(page->formFilled());
        QCOMPARE(page->campo(QStringLiteral("tecnico"))->text(), QStringLiteral("Carlos"));
        // isVisibleTo checks against the page, independent of whether the window itself is on
        // screen.
        QVERIFY(page->anexosFalha()->isVisibleTo(page));
        QVERIFY(page->anexosFalha()->titleLabel()->text().endsWith(QStringLiteral("Falha interna.")));
        QVERIFY(!page->semAnexos()->isVisibleTo(page));

        // The window must be active for the Ctrl+S key click to reach its shortcut. The save then
        // runs asynchronously, hence the QTRY.
        shell.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(shell.window.get()));
        QTest::keyClick(shell.window.get(), Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(mensagens(shell).contains(QStringLiteral("Ordem de serviço salva.")));
        const nlohmann::json corpo = ultimoCorpo(shell, "PATCH", path);
        // These are the values novaOrdem created, including the server's "aberta" status. This
        // shows a save after a failed attachment load sends no blanks or defaults.
        QCOMPARE(corpo.at("motivo"), "Sirene muda");
        QCOMPARE(corpo.at("tecnico"), "Carlos");
        QCOMPARE(corpo.at("prioridade"), "alta");
        QCOMPARE(corpo.at("status"), "aberta");

        // The retry's GET is no longer overridden, so it returns the order's empty attachment
        // list.
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("ordemAnexosTentar")), Qt::LeftButton);
        QTRY_VERIFY(!page->isLoadingAnexos());
        QVERIFY(!page->anexosFalha()->isVisibleTo(page));
        QVERIFY(page->semAnexos()->isVisibleTo(page));
        QCOMPARE(page->semAnexos()->text(), QStringLiteral("Nenhum anexo."));
    }

    // Upload, download (saved and cancelled), and deletion with real files on disk.
    void attachmentsRoundTrip() {
        ShellFixture shell;
        shell.login(1);
        const OrdemServicoModel ordem = novaOrdem(shell);
        LiveOrdemDetalhePage* page = abrirOrdem(shell, ordem.id);
        // The count in the title follows the number of attachments.
        QCOMPARE(page->anexosTitulo()->text(), QStringLiteral("Anexos (0)"));
        QVERIFY(page->semAnexos()->isVisible());
        QCOMPARE(page->semAnexos()->text(), QStringLiteral("Nenhum anexo."));

        // Cancelling the picker sends nothing and shows nothing.
        const int posts = pedidos(shell, "POST");
        const qsizetype antes = mensagens(shell).size();
        runTask(page->_anexar());
        // POST and message totals are unchanged, so a cancelled pick neither uploads nor notifies.
        QCOMPARE(pedidos(shell, "POST"), posts);
        QCOMPARE(mensagens(shell).size(), antes);

        QTemporaryDir dir;
        // A fixed prefix followed by 200000 filler bytes. The download is compared byte for byte
        // against this exact array, so any change in transit fails.
        const QByteArray bytes = QByteArray::fromHex("255044462d312e340a00ff0d0a") + QByteArray(200000, 'p');
        // The name has a space and an accented letter. Both the sent-message and the suggested
        // download name must keep it intact.
        const QString origem = arquivo(dir, QStringLiteral("laudo técnico.pdf"), bytes);
        // The fake file dialog returns this path as the operator's choice.
        shell.services.fileDialogs->nextAnswer = origem;
        runTask(page->_anexar());
        QCOMPARE(mensagens(shell).last(), QStringLiteral("Anexo \"laudo técnico.pdf\" enviado."));
        QCOMPARE(page->anexos().size(), 1);
        QCOMPARE(page->anexosTitulo()->text(), QStringLiteral("Anexos (1)"));
        QVERIFY(!page->semAnexos()->isVisible());
        QVERIFY(!page->isTransferring());
        // Kept as the server sent it, so it can be reused for download, renamed variants and
        // deletion.
        const nlohmann::json anexo = page->anexos().first();

        // Saved where the operator chose, byte for byte, with the folder action.
        const QString destino = dir.filePath(QStringLiteral("copia.pdf"));
        shell.services.fileDialogs->nextAnswer = destino;
        runTask(page->_baixarAnexo(anexo));
        // The save dialog is offered the attachment's stored name.
        QCOMPARE(shell.services.fileDialogs->suggestedNames.last(), QStringLiteral("laudo técnico.pdf"));
        QFile salvo(destino);
        QVERIFY(salvo.open(QIODevice::ReadOnly));
        QCOMPARE(salvo.readAll(), bytes);
        const SnackBar::Message aviso = shell.window->context().snackBar.history().last();
        QCOMPARE(aviso.text, QStringLiteral("Salvo em ") + destino);
        // The saved notice carries two actions, the second opening the folder. Running it must
        // hand the folder, dir.path(), to the file manager rather than the file.
        QCOMPARE(aviso.actions.size(), 2);
        QCOMPARE(aviso.actions.at(1).label, QStringLiteral("Abrir pasta"));
        aviso.actions.at(1).run();
        QTRY_COMPARE(shell.services.fileManager->opened.value(0), dir.path());

        // Cancelling the save dialog writes nothing; an attachment without a name is offered as "anexo".
        nlohmann::json semNome = anexo;
        semNome.erase("nome_arquivo");
        runTask(page->_baixarAnexo(semNome));
        QCOMPARE(shell.services.fileDialogs->suggestedNames.last(), QStringLiteral("anexo"));
        QCOMPARE(mensagens(shell).last(), QStringLiteral("Download concluído."));
        // Only the source file and copia.pdf are in the folder, so the cancelled download wrote
        // nothing.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);

        // A name meant to steer the dialog or to deceive is offered as a plain name, and a program
        // is never opened from here: only its folder.
        nlohmann::json enganoso = anexo;
        // Traced through the expectation below: the "../../" parts and the escaped character are
        // dropped, leaving "laudofdp.exe".
        enganoso["nome_arquivo"] = "../../laudo\u202Efdp.exe";
        shell.services.fileDialogs->nextAnswer = dir.filePath(QStringLiteral("laudo.exe"));
        runTask(page->_baixarAnexo(enganoso));
        QCOMPARE(shell.services.fileDialogs->suggestedNames.last(), QStringLiteral("laudofdp.exe"));
        const SnackBar::Message programa = shell.window->context().snackBar.history().last();
        // Only one action is offered for the saved .exe, the folder one; there is no action to
        // open the file itself.
        QCOMPARE(programa.actions.size(), 1);
        QCOMPARE(programa.actions.at(0).label, QStringLiteral("Abrir pasta"));
        // Asking the app to open that saved file throws KorvaError.
        QVERIFY_THROWS_EXCEPTION(
            KorvaError, runTask(shell.app().openSavedFile(dir.filePath(QStringLiteral("laudo.exe")))));

        // Deleting asks first; "Cancelar" keeps it, "Excluir" removes it.
        DialogAnswers::setNextConfirm(false);
        // The confirm answer is false, so the attachment stays.
        runTask(page->_excluirAnexo(anexo));
        QCOMPARE(page->anexos().size(), 1);
        DialogAnswers::setNextConfirm(true);
        runTask(page->_excluirAnexo(anexo));
        // The confirm dialog is titled "Excluir anexo", and the list and title count drop to zero.
        QVERIFY(DialogAnswers::asked().contains(QStringLiteral("Excluir anexo")));
        QCOMPARE(page->anexos().size(), 0);
        QCOMPARE(page->anexosTitulo()->text(), QStringLiteral("Anexos (0)"));
    }

    void severalFilesOneAfterTheOtherAndACancelStopsTheRest() {
        ShellFixture shell;
        shell.login(1);
        const OrdemServicoModel ordem = novaOrdem(shell);
        LiveOrdemDetalhePage* page = abrirOrdem(shell, ordem.id);
        QTemporaryDir dir;
        const QStringList dois = {arquivo(dir, QStringLiteral("a.jpg"), "aaa"),
                                  arquivo(dir, QStringLiteral("b.jpg"), "bbb")};
        // Sends the files in turn, and both are stored.
        runTask(page->_enviarArquivos(dois));
        QCOMPARE(page->anexos().size(), 2);

        // The first of the next two is held by the server and cancelled: neither arrives.
        const QString anexosPath =
            QStringLiteral("/ordens-servico/") + QString::number(ordem.id) + QStringLiteral("/anexos");
        // Holds the next POST to the attachments path (count 1) for 3000 ms, so c.jpg is still in
        // flight when it is cancelled.
        shell.server().delayNext("POST", anexosPath, 1, 3000);
        const QStringList outros = {arquivo(dir, QStringLiteral("c.jpg"), "ccc"),
                                    arquivo(dir, QStringLiteral("d.jpg"), "ddd")};
        bool acabou = false;
        // The lambda captures nothing. page and paths are parameters copied into the coroutine
        // frame, and acabou is a reference that stays alive until runTask below finishes the task.
        auto envio = [](LiveOrdemDetalhePage* page, QStringList paths, bool& acabou) -> QCoro::Task<> {
            co_await page->_enviarArquivos(paths);
            acabou = true;
        }(page, outros, acabou);
        // Waits until the transfer has started. The progress label names the file being sent,
        // c.jpg.
        QTRY_VERIFY(page->isTransferring());
        QVERIFY(page->findChild<QLabel*>(QStringLiteral("ordemTransferenciaTexto"))
                    ->text()
                    .contains(QStringLiteral("c.jpg")));
        page->cancelarTransferencia();
        // Drives the task to its end. acabou being true shows the cancelled batch returns normally
        // instead of throwing.
        runTask(std::move(envio));
        QVERIFY(acabou);
        QCOMPARE(mensagens(shell).last(), QStringLiteral("Envio cancelado."));
        QVERIFY(!page->isTransferring());
        // The server still holds only a.jpg and b.jpg: c.jpg was cancelled and d.jpg was never
        // sent.
        QCOMPARE(runTask(shell.app().fetchOrdemAnexos(int(ordem.id))).size(), 2);
    }
};

// Generates main(), which creates the application object and runs every private slot in
// declaration order.
QTEST_MAIN(TestOrdensPages)
#include "test_ordens_pages.moc"
