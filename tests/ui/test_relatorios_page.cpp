// The reports screen against the in-process demo back end: the query its form builds, the TMA
// rules, the date choice, "Limpar filtros", saving, copying and cancelling a report.
#include "app_state/app_services.h"
#include "components/snack_bar.h"
#include "fake_clock.h"
#include "pages/relatorios_page/relatorios_page.h"
#include "platform/clipboard.h"
#include "platform/file_dialogs.h"
#include "run_task.h"
#include "shell_fixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace korva;
using namespace korva::test;

namespace {

// Keeps the last copied text in memory so tests can read back what the screen put on the
// clipboard; an empty text means nothing was copied.
class FakeClipboard : public Clipboard {
public:
    void setText(const QString& text) override { m_text = text; }
    QString text() const override { return m_text; }

private:
    QString m_text;
};

// Records what the save dialog was asked and answers with the prepared path.
class RecordingFileDialogs : public FileDialogs {
public:
    // Returned by every saveFile call: std::nullopt stands for a cancelled dialog, a path for a
    // chosen file. Tests set it before clicking export.
    std::optional<QString> answer;
    // title, suggestedName and extensions are overwritten on each saveFile call, so they hold the
    // last request. An empty suggestedName shows the save dialog was never asked, which
    // copyToClipboard relies on.
    QString title;
    QString suggestedName;
    QStringList extensions;
    // Never yields a path; only saving is exercised by these tests.
    QCoro::Task<std::optional<QString>> openFile(QString, QStringList) override { co_return std::nullopt; }
    // Stores the arguments before answering, so even a cancelled save leaves a record of what the
    // page asked for.
    QCoro::Task<std::optional<QString>> saveFile(QString t, QString name, QStringList ext) override {
        title = t;
        suggestedName = name;
        extensions = ext;
        co_return answer;
    }
};

// Each test builds its own Screen: a logged-in shell with one reports page wired to the fake
// clipboard and recording dialogs. No state carries from one test to the next.
struct Screen {
    ShellFixture shell;
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<RecordingFileDialogs> dialogs = std::make_shared<RecordingFileDialogs>();
    std::unique_ptr<UiContext> context;
    RelatoriosPage* page = nullptr;

    Screen() {
        shell.login(1);
        // A separate UiContext is built from the window's context and gets the fake clipboard
        // before the page is created from it. messages() still reads the snack bar through the
        // window's own context.
        context = std::make_unique<UiContext>(shell.window->context());
        context->clipboard = clipboard;
        page = new RelatoriosPage(*context, RouteParams(), shell.window.get());
        // Set before any click, so every export goes to the recording fake and never opens a real
        // dialog.
        page->setFileDialogs(dialogs);
        page->resize(900, 1000);
        // QWidget::isVisible is false for every widget until its window is shown, so the
        // visibility checks in the tests only mean something after show().
        page->show();
    }
    template <class T> T* child(const QString& name) { return page->findChild<T*>(name); }
    QPushButton* button(const QString& name) { return child<QPushButton>(name); }
    // QVERIFY2 inside a helper fails the test but only returns from the helper. The caller carries
    // on after a missing, hidden or disabled button, so later checks may fail too.
    void click(const QString& name) {
        QPushButton* b = button(name);
        QVERIFY2(b && b->isVisible() && b->isEnabled(), qPrintable(name));
        b->click();
    }
    // Selects by item data, not by displayed text. findData returns -1 for an unknown value, which
    // leaves the combo with no current item.
    void choose(const QString& combo, const QString& value) {
        QComboBox* c = child<QComboBox>(combo);
        c->setCurrentIndex(c->findData(value));
    }
    // Builds the parameters from the current form without sending a request, so the query can be
    // checked at any point.
    QString query() const { return page->_buildParams().toQuery(); }
    // Reads the snack bar's history rather than the bar on screen, so messages already gone still
    // count.
    QStringList messages() const {
        QStringList texts;
        for (const SnackBar::Message& m : shell.window->context().snackBar.history())
            texts.append(m.text);
        return texts;
    }
    // Uses the fixture's clock with the same yyyy-MM-dd form as suggestedFileName, so the expected
    // file name in saving matches the date the page puts in it.
    QString today() const { return shell.services.clock.now().date().toString(QStringLiteral("yyyy-MM-dd")); }
};

} // namespace

class TestRelatoriosPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initUiTestCase(); }

    // Status, occurrence type and manufacturer are fixed in queryFromForm; the rows vary only the
    // final kind and the typed fields. The expected query shows which held filters each kind
    // keeps. For example, "eventos" with account 0049 and CID 130 drops status and type but keeps
    // fabricante=jfl.
    void queryFromForm_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("conta");
        QTest::addColumn<QString>("limite");
        QTest::addColumn<QString>("cid");
        QTest::addColumn<QString>("expected");
        QTest::newRow("occurrences keep status and type")
            << "ocorrencias"
            << ""
            << "500"
            << ""
            << "formato=csv&limit=500&status=resolvida&tipo=panico";
        QTest::newRow("events drop status and type")
            << "eventos"
            << "0049"
            << "10000"
            << "130"
            << "formato=csv&limit=10000&codigo_conta=0049&fabricante=jfl&codigo_cid=130";
        // The form starts on CSV, yet the query says json, because choosing TMA moves CSV to JSON
        // (see tmaRules). Manufacturer and CID are left out even though both were set.
        QTest::newRow("tma drops manufacturer and cid, csv becomes json")
            << "tma"
            << ""
            << "500"
            << "130"
            << "formato=json&limit=500&status=resolvida&tipo=panico";
        // The account is trimmed first; an all-space account becomes empty and is left out of the
        // query entirely.
        QTest::newRow("account of spaces is absent") << "ocorrencias"
                                                     << "   "
                                                     << "500"
                                                     << ""
                                                     << "formato=csv&limit=500&status=resolvida&tipo=panico";
        // After trimming, a space becomes %20, & %26, = %3D and / %2F, and ç goes out as its UTF-8
        // bytes %C3%A7. The characters !*'()~-_. stay literal. The CID " 1 3 " becomes 1%203.
        QTest::newRow("space and reserved characters encoded")
            << "eventos"
            << " Loja 12&b=ç/!*'()~-_. "
            << "500"
            << " 1 3 "
            << "formato=csv&limit=500&codigo_conta=Loja%2012%26b%3D%C3%A7%2F!*'()~-_.&fabricante=jfl&codigo_"
               "cid=1%203";
        // A limit that is not a number, or is empty as in the next row, falls back to 500.
        QTest::newRow("limit not a number") << "ocorrencias"
                                            << ""
                                            << "abc"
                                            << ""
                                            << "formato=csv&limit=500&status=resolvida&tipo=panico";
        QTest::newRow("limit empty") << "ocorrencias"
                                     << ""
                                     << ""
                                     << ""
                                     << "formato=csv&limit=500&status=resolvida&tipo=panico";
        // " 42 " is trimmed to 42 before it is read as a number.
        QTest::newRow("limit trimmed") << "ocorrencias"
                                       << ""
                                       << " 42 "
                                       << ""
                                       << "formato=csv&limit=42&status=resolvida&tipo=panico";
    }
    void queryFromForm() {
        QFETCH(QString, kind);
        QFETCH(QString, conta);
        QFETCH(QString, limite);
        QFETCH(QString, cid);
        QFETCH(QString, expected);
        Screen s;
        // Every filter is chosen first, with the occurrence kind; the kind is switched afterwards.
        s.choose(QStringLiteral("relatoriosStatus"), QStringLiteral("resolvida"));
        s.choose(QStringLiteral("relatoriosTipoOcorrencia"), QStringLiteral("panico"));
        s.click(QStringLiteral("relatoriosTipo_eventos"));
        s.choose(QStringLiteral("relatoriosFabricante"), QStringLiteral("jfl"));
        s.child<QLineEdit>(QStringLiteral("relatoriosCid"))->setText(cid);
        // The final kind decides which of the filters chosen earlier reach the query; for
        // "ocorrencias" and "tma" this click selects the kind that is already chosen.
        s.click(QStringLiteral("relatoriosTipo_") + kind);
        s.child<QLineEdit>(QStringLiteral("relatoriosConta"))->setText(conta);
        s.child<QLineEdit>(QStringLiteral("relatoriosLimite"))->setText(limite);
        QCOMPARE(s.query(), expected);
        // The kind never appears in the query string; it travels in tipo, and the requests in this
        // file go to /relatorios/<kind>.
        QCOMPARE(s.page->_buildParams().tipo, kind);
    }

    void tmaRules() {
        Screen s;
        // CSV is the starting format, and the TMA preview button is hidden for every kind other
        // than TMA.
        QVERIFY(s.button(QStringLiteral("relatoriosFormato_csv"))->isChecked());
        QVERIFY(!s.button(QStringLiteral("relatoriosVisualizarTma"))->isVisible());
        s.click(QStringLiteral("relatoriosTipo_tma"));
        // TMA does not offer CSV, so the chosen CSV is moved to JSON and the CSV button is hidden.
        QCOMPARE(s.page->formato(), QStringLiteral("json"));
        QVERIFY(s.button(QStringLiteral("relatoriosFormato_json"))->isChecked());
        QVERIFY(!s.button(QStringLiteral("relatoriosFormato_csv"))->isVisible());
        QVERIFY(s.button(QStringLiteral("relatoriosVisualizarTma"))->isVisible());
        // Back to occurrences keeps JSON, and CSV is offered again.
        s.click(QStringLiteral("relatoriosTipo_ocorrencias"));
        QCOMPARE(s.page->formato(), QStringLiteral("json"));
        QVERIFY(s.button(QStringLiteral("relatoriosFormato_csv"))->isVisible());
        // PDF survives the switch to TMA and has no copy button.
        s.click(QStringLiteral("relatoriosFormato_pdf"));
        // PDF output cannot be copied, so the copy button is hidden while PDF is chosen.
        QVERIFY(!s.button(QStringLiteral("relatoriosCopiar"))->isVisible());
        s.click(QStringLiteral("relatoriosTipo_tma"));
        // Only CSV is replaced when switching to TMA; PDF is kept as it is.
        QCOMPARE(s.page->formato(), QStringLiteral("pdf"));

        // The preview shows the figures of the demo back end; choosing a kind clears it.
        s.click(QStringLiteral("relatoriosVisualizarTma"));
        // The preview loads asynchronously, so QTRY polls until the answer arrives.
        QTRY_VERIFY(s.page->tmaPreview().has_value());
        QVERIFY(!s.page->isBusy());
        QVERIFY(s.page->tmaPreview()->is_object());
        const QList<QLabel*> valores = s.page->findChildren<QLabel*>(QStringLiteral("relatoriosTmaValor"));
        QCOMPARE(valores.size(), 2);
        const auto total = s.page->findChild<QLabel*>(QStringLiteral("relatoriosTmaTotal"));
        QVERIFY(total && total->isVisible());
        const auto& tma = *s.page->tmaPreview();
        // The total label is built from total_ocorrencias; if that key is missing, 0 is used
        // instead.
        QCOMPARE(total->text(), QStringLiteral("Total no período: %1 ocorrências")
                                    .arg(tma.value("total_ocorrencias", qint64(0))));
        // The preview request goes out with formato=json even though PDF is chosen for export.
        QVERIFY(s.shell.server().requestLog().last().query.startsWith(QStringLiteral("formato=json&")));
        // Clicking the TMA kind again, though it is already chosen, is enough to drop the preview
        // and its value labels.
        s.click(QStringLiteral("relatoriosTipo_tma"));
        QVERIFY(!s.page->tmaPreview().has_value());
        QVERIFY(s.page->findChildren<QLabel*>(QStringLiteral("relatoriosTmaValor")).isEmpty());
    }

    void tmaPreviewNotAnObject() {
        Screen s;
        s.click(QStringLiteral("relatoriosTipo_tma"));
        // The next TMA request gets a JSON array instead of an object. The page then keeps no
        // preview and reports the error with the "Erro ao carregar TMA: " prefix.
        s.shell.server().respondNext("GET", QStringLiteral("/relatorios/tma"), 1, 200, "[1, 2]");
        s.click(QStringLiteral("relatoriosVisualizarTma"));
        QTRY_VERIFY(!s.page->isBusy());
        QVERIFY(!s.page->tmaPreview().has_value());
        QVERIFY(s.messages().last().startsWith(QStringLiteral("Erro ao carregar TMA: ")));
    }

    void dateChoice() {
        Screen s;
        const QDate today = s.shell.services.clock.now().date();
        // The picker is a dialog under the shell window, not a child of the page, so it is
        // searched from the window. The result of qWaitFor is ignored; the caller checks the
        // returned pointer for null.
        const auto open = [&s](const QString& button) -> QDateEdit* {
            s.button(button)->click();
            QDateEdit* edit = nullptr;
            (void)QTest::qWaitFor([&] {
                edit = s.shell.window->findChild<QDateEdit*>(QStringLiteral("relatoriosDataEdit"));
                return edit && edit->isVisible();
            });
            return edit;
        };
        QDateEdit* edit = open(QStringLiteral("relatoriosDataInicial"));
        QVERIFY(edit);
        QVERIFY(edit->calendarPopup());
        // The allowed range runs from 2020-01-01 to tomorrow. With no date chosen yet, the picker
        // opens on today.
        QCOMPARE(edit->minimumDate(), QDate(2020, 1, 1));
        QCOMPARE(edit->maximumDate(), today.addDays(1));
        QCOMPARE(edit->date(), today);
        // Outside the range is clamped.
        edit->setDate(QDate(2019, 6, 1));
        QCOMPARE(edit->date(), QDate(2020, 1, 1));
        edit->setDate(QDate(2024, 3, 1));
        // The QDateEdit's window is the picker dialog; accepting it commits the date, while
        // reject, further down, discards it.
        qobject_cast<QDialog*>(edit->window())->accept();
        // The button then shows the chosen date in yyyy-MM-dd form.
        QTRY_COMPARE(s.button(QStringLiteral("relatoriosDataInicial"))->text(), QStringLiteral("2024-03-01"));
        // The dialog is destroyed once closed, so each open finds a fresh QDateEdit.
        QTRY_VERIFY(!s.shell.window->findChild<QDateEdit*>(QStringLiteral("relatoriosDataEdit")));

        // Cancelling changes nothing.
        edit = open(QStringLiteral("relatoriosDataFinal"));
        QVERIFY(edit);
        edit->setDate(QDate(2024, 3, 31));
        qobject_cast<QDialog*>(edit->window())->reject();
        QTRY_VERIFY(!s.shell.window->findChild<QDateEdit*>(QStringLiteral("relatoriosDataEdit")));
        // After a cancel, the button keeps its placeholder text and no final date is stored.
        QCOMPARE(s.button(QStringLiteral("relatoriosDataFinal"))->text(), QStringLiteral("Data final"));
        QVERIFY(!s.page->dataFinal().has_value());

        // The picker reopens on the chosen day; the dates are not compared with each other.
        edit = open(QStringLiteral("relatoriosDataFinal"));
        QVERIFY(edit);
        edit->setDate(QDate(2023, 1, 1));
        qobject_cast<QDialog*>(edit->window())->accept();
        QTRY_COMPARE(s.page->dataFinal(), std::optional<QDate>(QDate(2023, 1, 1)));
        QTRY_VERIFY(!s.shell.window->findChild<QDateEdit*>(QStringLiteral("relatoriosDataEdit")));
        edit = open(QStringLiteral("relatoriosDataInicial"));
        QVERIFY(edit);
        // Reopening starts on the stored start date rather than today.
        QCOMPARE(edit->date(), QDate(2024, 3, 1));
        qobject_cast<QDialog*>(edit->window())->reject();
        // A start date later than the end date is sent as it stands, in de and ate.
        QCOMPARE(s.query(), QStringLiteral("formato=csv&limit=500&de=2024-03-01&ate=2023-01-01"));
    }

    void limparFiltros() {
        Screen s;
        s.click(QStringLiteral("relatoriosTipo_tma"));
        s.click(QStringLiteral("relatoriosFormato_pdf"));
        s.click(QStringLiteral("relatoriosVisualizarTma"));
        QTRY_VERIFY(s.page->tmaPreview().has_value());
        s.choose(QStringLiteral("relatoriosStatus"), QStringLiteral("aberta"));
        s.choose(QStringLiteral("relatoriosTipoOcorrencia"), QStringLiteral("disparo"));
        s.choose(QStringLiteral("relatoriosFabricante"), QStringLiteral("intelbras"));
        s.child<QLineEdit>(QStringLiteral("relatoriosConta"))->setText(QStringLiteral("0049"));
        s.child<QLineEdit>(QStringLiteral("relatoriosCid"))->setText(QStringLiteral("130"));
        s.child<QLineEdit>(QStringLiteral("relatoriosLimite"))->setText(QStringLiteral("42"));
        s.button(QStringLiteral("relatoriosDataInicial"))->click();
        QDateEdit* edit = nullptr;
        QTRY_VERIFY((edit = s.shell.window->findChild<QDateEdit*>(QStringLiteral("relatoriosDataEdit"))));
        qobject_cast<QDialog*>(edit->window())->accept();
        QTRY_VERIFY(s.page->dataInicial().has_value());
        // Confirms the form really differs from the cleared state before clearing, so the
        // comparison after the click proves something.
        QVERIFY(s.query() != QStringLiteral("formato=pdf&limit=42"));

        s.click(QStringLiteral("relatoriosLimpar"));
        // Only the format and the limit survive clearing: PDF and 42 stay, the TMA kind stays, and
        // the loaded preview is dropped.
        QCOMPARE(s.query(), QStringLiteral("formato=pdf&limit=42"));
        QCOMPARE(s.page->kind(), QStringLiteral("tma"));
        QVERIFY(!s.page->tmaPreview().has_value());
        QCOMPARE(s.button(QStringLiteral("relatoriosDataInicial"))->text(), QStringLiteral("Data inicial"));
        QVERIFY(s.child<QLineEdit>(QStringLiteral("relatoriosConta"))->text().isEmpty());
        QVERIFY(s.child<QLineEdit>(QStringLiteral("relatoriosCid"))->text().isEmpty());
        // The event filters were cleared too.
        s.click(QStringLiteral("relatoriosTipo_eventos"));
        // The manufacturer was chosen while TMA was the kind. Since the event query is still bare
        // after clearing, the manufacturer, account and CID were all reset, not just hidden.
        QCOMPARE(s.query(), QStringLiteral("formato=pdf&limit=42"));
    }

    // The static name pattern is relatorio_<kind>_<date>.<format>, so no Screen is needed for this
    // test.
    void suggestedName() {
        QCOMPARE(RelatoriosPage::suggestedFileName(QStringLiteral("eventos"), QStringLiteral("json"),
                                                   QDate(2024, 3, 5)),
                 QStringLiteral("relatorio_eventos_2024-03-05.json"));
    }

    // Each row gives the back end's body and content type, plus the dialog title and message
    // prefix the page should use. PDF has its own title and prefix.
    void saving_data() {
        QTest::addColumn<QString>("formato");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("savedPrefix");
        // The explicit length of 20 keeps the embedded NUL byte and everything after it: 9 bytes
        // before it, 1 NUL, 3 high bytes, CR LF and 5 for %%EOF.
        QTest::newRow("pdf bytes unchanged") << "pdf" << QByteArray("%PDF-1.4\n\x00\xff\xfe\x80\r\n%%EOF", 20)
                                             << QByteArray("application/pdf") << "Salvar relatório PDF"
                                             << "PDF salvo: ";
        // The accented text is sent as UTF-8 bytes and compared byte for byte after saving.
        QTest::newRow("csv as utf-8") << "csv" << QStringLiteral("conta;nome\n0049;Ação São João\n").toUtf8()
                                      << QByteArray("text/csv; charset=utf-8") << "Salvar relatório"
                                      << "Arquivo salvo: ";
        QTest::newRow("json as utf-8") << "json" << QStringLiteral("[{\"nome\":\"Pânico\"}]").toUtf8()
                                       << QByteArray("application/json") << "Salvar relatório"
                                       << "Arquivo salvo: ";
    }
    void saving() {
        QFETCH(QString, formato);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, title);
        QFETCH(QString, savedPrefix);
        Screen s;
        // QTemporaryDir deletes the folder and the saved file when the test ends.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("saida.") + formato);
        {
            // A longer file already there is replaced, not overwritten in part.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // 200 bytes is longer than every body in saving_data, so any leftover tail would break
            // the readAll comparison.
            old.write(QByteArray(200, 'x'));
        }
        s.click(QStringLiteral("relatoriosTipo_eventos"));
        s.click(QStringLiteral("relatoriosFormato_") + formato);
        s.shell.server().respondNext("GET", QStringLiteral("/relatorios/eventos"), 1, 200, body, contentType);
        s.dialogs->answer = path;
        s.click(QStringLiteral("relatoriosExportar"));
        QTRY_VERIFY(!s.page->isBusy());
        // Exactly one message appears, made of the prefix followed by the chosen path.
        QCOMPARE(s.messages(), QStringList{savedPrefix + path});
        QCOMPARE(s.dialogs->title, title);
        QCOMPARE(s.dialogs->suggestedName,
                 QStringLiteral("relatorio_eventos_") + s.today() + QLatin1Char('.') + formato);
        // The dialog is offered only the chosen format's extension.
        QCOMPARE(s.dialogs->extensions, QStringList{formato});
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), body);
    }

    void saveCancelledAndFailures() {
        Screen s;
        // Cancelling the dialog writes and says nothing.
        s.dialogs->answer = std::nullopt;
        s.click(QStringLiteral("relatoriosExportar"));
        // The dialog is asked asynchronously. Waiting for suggestedName to be filled makes sure
        // the empty message list is checked after the dialog has answered, not before.
        QTRY_VERIFY(!s.dialogs->suggestedName.isEmpty());
        QTRY_VERIFY(!s.page->isBusy());
        QVERIFY(s.messages().isEmpty());

        // A refusal of the back end, and a file that cannot be written.
        s.shell.server().respondNext("GET", QStringLiteral("/relatorios/ocorrencias"), 1, 500,
                                     R"({"detail":"Falha ao gerar"})");
        s.click(QStringLiteral("relatoriosExportar"));
        QTRY_COMPARE(s.messages().size(), 1);
        QCOMPARE(s.messages().last(), QStringLiteral("Erro ao exportar: Falha ao gerar"));
        // After the failure the export button is enabled again, so a new export can be started.
        QTRY_VERIFY(s.button(QStringLiteral("relatoriosExportar"))->isEnabled());

        QTemporaryDir dir;
        // The subfolder does not exist, so writing fails. Only the prefix is checked, because the
        // rest of the message comes from the failed write.
        s.dialogs->answer = dir.filePath(QStringLiteral("sem/pasta/saida.csv"));
        s.click(QStringLiteral("relatoriosExportar"));
        QTRY_COMPARE(s.messages().size(), 2);
        QVERIFY(s.messages().last().startsWith(QStringLiteral("Erro ao exportar: ")));
        QTRY_VERIFY(!s.page->isBusy());
    }

    void copyToClipboard() {
        Screen s;
        // JSON is chosen so the copied text is the JSON body; the body holds a non-ASCII
        // character.
        s.click(QStringLiteral("relatoriosFormato_json"));
        const QByteArray body = QStringLiteral("[{\"descricao\":\"Incêndio\"}]").toUtf8();
        s.shell.server().respondNext("GET", QStringLiteral("/relatorios/ocorrencias"), 1, 200, body);
        s.click(QStringLiteral("relatoriosCopiar"));
        QTRY_VERIFY(!s.page->isBusy());
        // The clipboard gets the body decoded as UTF-8.
        QCOMPARE(s.clipboard->text(), QString::fromUtf8(body));
        QCOMPARE(s.messages(), QStringList{QStringLiteral("Relatório ocorrencias (JSON) copiado.")});
        // Copying never opens the save dialog.
        QVERIFY(s.dialogs->suggestedName.isEmpty());
    }

    void cancelIgnoresLateAnswer() {
        Screen s;
        // Two delayed answers: the screen's, then one the test waits for, which the server sends
        // after the screen's (its delay starts later).
        s.shell.server().delayNext("GET", QStringLiteral("/relatorios/ocorrencias"), 2, 600);
        s.click(QStringLiteral("relatoriosCopiar"));
        // The progress indicator is shown and export is disabled while the request is pending.
        QTRY_VERIFY(s.child<QWidget>(QStringLiteral("relatoriosProgresso"))->isVisible());
        QVERIFY(!s.button(QStringLiteral("relatoriosExportar"))->isEnabled());
        s.click(QStringLiteral("relatoriosCancelar"));
        // Cancelling returns the page to idle at once, without waiting for the pending answer.
        QVERIFY(!s.page->isBusy());
        QVERIFY(s.button(QStringLiteral("relatoriosExportar"))->isEnabled());
        QVERIFY(!s.child<QWidget>(QStringLiteral("relatoriosProgresso"))->isVisible());
        // The screen's answer arrives before this one and is dropped.
        const QString late = runTask(s.shell.app().fetchRelatorio(s.page->_buildParams()));
        QVERIFY(!late.isEmpty());
        // Lets any queued handling of the screen's late answer run before the checks that it
        // changed nothing.
        QCoreApplication::processEvents();
        QVERIFY(s.clipboard->text().isEmpty());
        QVERIFY(s.messages().isEmpty());
        QVERIFY(!s.page->isBusy());
    }
};

QTEST_MAIN(TestRelatoriosPage)
#include "test_relatorios_page.moc"
