// Shared shell pieces: snack bar queue, dialogs, bottom sheet, the channel indicator, the "still shown"
// guard.
#include "components/bottom_sheet.h"
#include "components/card_list.h"
#include "components/channel_status_indicator.h"
#include "components/confirm_dialog.h"
#include "components/dialog_answers.h"
#include "components/form_dialog.h"
#include "components/ocorrencia_list_view.h"
#include "components/record_list_view.h"
#include "components/snack_bar.h"
#include "components/sound_status_indicator.h"
#include "config/route_paths.h"
#include "run_task.h"
#include "shell/page.h"
#include "shell/router.h"
#include "shell/theme.h"
#include "shell_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

using namespace korva;
using namespace korva::test;
using namespace std::chrono_literals;

namespace {
// Runs `task` to completion in the background and reports when it is done.
template <class T> QCoro::Task<> keep(QCoro::Task<T> task, std::optional<T>* out) {
    // The coroutine stores the awaited result only after `task` finishes, so a filled `out` tells
    // the test that the answer has arrived. `out` must outlive the coroutine. The caller holds the
    // returned Task so the coroutine keeps running while the test clicks.
    out->emplace(co_await task);
}

// Polls the top-level widgets every time Qt Test retries, for up to 2000 ms, and returns nullptr
// on timeout. A visible widget whose name matches but which is of another type casts to null and
// keeps the poll going. When several match, the last one in the list wins.
template <class T> T* waitForDialog(const QString& objectName) {
    T* found = nullptr;
    const auto look = [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == objectName && w->isVisible())
                found = qobject_cast<T*>(w);
        }
        return found != nullptr;
    };
    if (!QTest::qWaitFor(look, 2000))
        return nullptr;
    return found;
}
} // namespace

// Qt Test runs these slots in declaration order. Each `_data` slot fills the rows for the test of
// the same name, which then runs once per row.
class TestShellComponents : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before any test slot.
    void initTestCase() { initUiTestCase(); }
    void snackBarQueue();
    void confirmDialog();
    void formDialog();
    void bottomSheet();
    void shownGuard();
    void themeFollowsTheSystem();
    void channelStatusTexts_data();
    void channelStatusTexts();
    void soundStatusFollowsTheOutput();
    void everyListOpensOnClickAndEnter_data();
    void everyListOpensOnClickAndEnter();
    void occurrenceCardsRedrawWhatChanged();
};

// Durations follow the fixture's fake clock, not wall time. The QTRY macros only spin the event
// loop until the snack bar reacts to the advanced clock.
void TestShellComponents::snackBarQueue() {
    ShellFixture shell;
    SnackBar& bar = shell.window->snackBar();
    bar.showMessage(QStringLiteral("Salvo."));
    bar.showError(QStringLiteral("Sem permissão para acessar este módulo."), 2s);
    bar.showMessage(QStringLiteral("Comando enviado."), 10s);

    QCOMPARE(bar.current()->text, QStringLiteral("Salvo."));
    QVERIFY(bar.isVisible());
    QCOMPARE(bar.queued(), 2);
    // A message with no duration lasts 4 s: it is still shown at 3999 ms, and the next one
    // replaces it at exactly 4000 ms.
    shell.services.clock.advance(3999ms);
    QCOMPARE(bar.current()->text, QStringLiteral("Salvo."));
    shell.services.clock.advance(1ms);
    QTRY_COMPARE(bar.current()->text, QStringLiteral("Sem permissão para acessar este módulo."));
    QCOMPARE(bar.current()->kind, SnackBar::Kind::Error);
    // The error's own 2 s runs out exactly at this advance, and the third message takes over.
    shell.services.clock.advance(2s);
    QTRY_COMPARE(bar.current()->text, QStringLiteral("Comando enviado."));
    // The third message's 10 s: at 9999 ms it is still current. One more millisecond empties the
    // queue and hides the bar.
    shell.services.clock.advance(9999ms);
    QVERIFY(bar.current());
    shell.services.clock.advance(1ms);
    QTRY_VERIFY(!bar.current());
    QVERIFY(!bar.isVisible());
    // History keeps each message that was shown, and all three have been shown.
    QCOMPARE(bar.history().size(), 3);

    // The queue outlives screen changes.
    bar.showMessage(QStringLiteral("Operando como Alfa"));
    // Changing the screen leaves the bar's current message as it was.
    shell.go(QStringLiteral("/signup"));
    QCOMPARE(bar.current()->text, QStringLiteral("Operando como Alfa"));
}

// A queued answer through DialogAnswers answers ask() directly. asked() records the title of each
// confirmation that was asked for.
void TestShellComponents::confirmDialog() {
    ShellFixture shell;
    // The tests' next answer: no window at all.
    DialogAnswers::setNextConfirm(true);
    QVERIFY(runTask(
        ConfirmDialog::ask(shell.window.get(), QStringLiteral("Excluir contato"), QStringLiteral("?"))));
    QCOMPARE(DialogAnswers::asked().last(), QStringLiteral("Excluir contato"));

    // The real dialog, answered with the mouse, without a nested event loop.
    for (const bool yes : {true, false}) {
        std::optional<bool> answer;
        QCoro::Task<> running = keep(ConfirmDialog::ask(shell.window.get(), QStringLiteral("Excluir câmera"),
                                                        QStringLiteral("Excluir \"Portão\"?")),
                                     &answer);
        // `running` stays alive for the whole pass, so the coroutine has an owner while the dialog
        // is open.
        auto* dialog = waitForDialog<ConfirmDialog>(QStringLiteral("confirmDialog"));
        QVERIFY(dialog);
        auto* confirm = dialog->findChild<QPushButton*>(QStringLiteral("dialogConfirm"));
        QCOMPARE(confirm->text(), QStringLiteral("Excluir"));
        // Confirm dialogs mark their button as "danger", whereas the form dialog below uses
        // "filled".
        QCOMPARE(confirm->property("variant").toString(), QStringLiteral("danger"));
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("dialogCancel"))->text(),
                 QStringLiteral("Cancelar"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(yes ? QStringLiteral("dialogConfirm")
                                                              : QStringLiteral("dialogCancel")),
                          Qt::LeftButton);
        // Spins the event loop until keep() has stored the clicked button's answer.
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, yes);
    }
}

void TestShellComponents::formDialog() {
    ShellFixture shell;
    // The outer optional is set once the dialog has finished. The inner one is empty on cancel and
    // holds the typed values on confirm.
    std::optional<std::optional<FormDialog::Values>> answer;
    // Each field gives a key, a label and two empty strings. The password field adds
    // Kind::Password, so its line edit hides what is typed.
    const QList<FormDialog::Field> fields = {
        {QStringLiteral("nome"), QStringLiteral("Nome"), QString(), QString()},
        {QStringLiteral("senha"), QStringLiteral("Senha"), QString(), QString(), FormDialog::Kind::Password}};
    QCoro::Task<> running = keep(
        FormDialog::ask(shell.window.get(), QStringLiteral("Novo setor"), fields, QStringLiteral("Criar")),
        &answer);
    auto* dialog = waitForDialog<FormDialog>(QStringLiteral("formDialog"));
    QVERIFY(dialog);
    auto* confirm = dialog->findChild<QPushButton*>(QStringLiteral("dialogConfirm"));
    QCOMPARE(confirm->text(), QStringLiteral("Criar"));
    QCOMPARE(confirm->property("variant").toString(), QStringLiteral("filled"));
    QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("formField_senha"))->echoMode(),
             QLineEdit::Password);
    // Only "nome" is typed into. Confirming returns its value under the field's key.
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("formField_nome")),
                     QStringLiteral("Garagem"));
    QTest::mouseClick(confirm, Qt::LeftButton);
    QTRY_VERIFY(answer.has_value());
    QVERIFY(answer->has_value());
    QCOMPARE((*answer)->value(QStringLiteral("nome")), QStringLiteral("Garagem"));

    DialogAnswers::setNextForm(std::nullopt); // "Cancelar"
    // The queued nullopt answers as a cancel would, so runTask yields an empty optional.
    QVERIFY(!runTask(FormDialog::ask(shell.window.get(), QStringLiteral("Novo setor"), fields)));
}

// open() shows the sheet at once. The QPointer turns null when the sheet is deleted, which shows
// whether it was destroyed after closing.
void TestShellComponents::bottomSheet() {
    ShellFixture shell;
    auto* content = new QPushButton(QStringLiteral("Armar"));
    QPointer<BottomSheet> sheet = BottomSheet::open(shell.window.get(), content);
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->content(), content);
    bool closed = false;
    // Sets the flag only when BottomSheet::closed(s) resumes, that is, after the sheet has closed.
    auto waiting = [](QPointer<BottomSheet> s, bool* flag) -> QCoro::Task<> {
        co_await BottomSheet::closed(s);
        *flag = true;
    };
    QCoro::Task<> running = waiting(sheet, &closed);
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTRY_VERIFY(closed);
    // Deletion comes after the close, possibly later, hence the wait.
    QTRY_VERIFY(!sheet);
}

// "Sem som" on the screen's top bar while no output works, the reason in its tooltip; gone by
// itself once sound works again.
// One rule for every list: a click opens a row (once, also as part of a double-click), the arrows
// move, Enter opens the current row.
void TestShellComponents::everyListOpensOnClickAndEnter_data() {
    // The "kind" column picks which of the three list widgets is built.
    QTest::addColumn<QString>("kind");
    QTest::newRow("record tiles") << QStringLiteral("record");
    QTest::newRow("cards") << QStringLiteral("card");
    QTest::newRow("occurrence cards") << QStringLiteral("ocorrencia");
}

// Every branch builds rows in the order of `ids`, so row 1 is id 12. `view` owns the list, and the
// card model is parented to its list so it goes with it. Every branch routes its activation signal
// into `opened`.
void TestShellComponents::everyListOpensOnClickAndEnter() {
    QFETCH(QString, kind);
    const QList<qint64> ids{11, 12, 13};
    QList<qint64> opened;
    const auto open = [&opened](qint64 id) { opened.append(id); };
    std::unique_ptr<QListView> view;
    if (kind == QLatin1String("record")) {
        auto* list = new RecordListView;
        QList<RecordRow> rows;
        for (const qint64 id : ids) {
            RecordRow row;
            row.id = id;
            row.title = QStringLiteral("Linha %1").arg(id);
            rows.append(row);
        }
        list->setRows(rows);
        QObject::connect(list, &RecordListView::activated, open);
        view.reset(list);
    } else if (kind == QLatin1String("card")) {
        auto* list = new CardListView;
        auto* model = new CardListModel(list);
        QList<CardRow> rows;
        for (const qint64 id : ids) {
            CardRow row;
            row.id = id;
            row.title = QStringLiteral("Cartão %1").arg(id);
            rows.append(row);
        }
        model->setRows(rows);
        list->setModel(model);
        QObject::connect(list, &CardListView::activated, open);
        view.reset(list);
    } else {
        // The occurrences are given together with the current time.
        auto* list = new OcorrenciaListView(OcorrenciaListModel::Style::Fila);
        QList<OcorrenciaModel> ocorrencias;
        for (const qint64 id : ids) {
            OcorrenciaModel o;
            o.id = id;
            o.status = QStringLiteral("aberta");
            ocorrencias.append(o);
        }
        list->setOcorrencias(ocorrencias, {QDateTime::currentDateTime()});
        QObject::connect(list, &OcorrenciaListView::ocorrenciaActivated, open);
        view.reset(list);
    }
    view->resize(480, 400);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));

    // The centre of row 1 is the place to click, which should open id 12.
    const QPoint second = view->visualRect(view->model()->index(1, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(opened, QList<qint64>{12});
    // The rest of a double-click, as the window system sends it, opens nothing more.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, second);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(opened, QList<qint64>{12});
    opened.clear();

    // The click left row 1 current. Down moves to row 2 (id 13), and Return opens it.
    view->setFocus();
    QTest::keyClick(view.get(), Qt::Key_Down);
    QTest::keyClick(view.get(), Qt::Key_Return);
    QCOMPARE(opened, QList<qint64>{13});
}

// The indicator reacts synchronously: each change is checked with QVERIFY, without waiting.
void TestShellComponents::soundStatusFollowsTheOutput() {
    ShellFixture shell;
    shell.login(1);
    Page* page = shell.go(routes::dashboard);
    auto* indicator = page->findChild<SoundStatusIndicator*>(QStringLiteral("soundStatus"));
    QVERIFY(indicator);
    QVERIFY(indicator->isHidden());
    const QString problem = QStringLiteral("A saída de som não pôde ser aberta.");
    shell.services.fake.audio->setOutputProblem(problem);
    QVERIFY(indicator->isVisible());
    QCOMPARE(indicator->view().text, QStringLiteral("Sem som"));
    // The tooltip is a fixed prefix followed by the output's own problem text.
    QCOMPARE(indicator->toolTip(), QStringLiteral("O alarme sonoro não está funcionando: ") + problem);
    // Another screen shows it from its first frame.
    page = shell.go(routes::liveFila);
    indicator = page->findChild<SoundStatusIndicator*>(QStringLiteral("soundStatus"));
    QVERIFY(indicator && indicator->isVisible());
    // An empty problem string counts as working output.
    shell.services.fake.audio->setOutputProblem(QString());
    QVERIFY(indicator->isHidden());

    // A muted or turned-down output has its own words, on this screen as on every other.
    shell.services.fake.outputLevel->set({true, true, 1.0});
    QVERIFY(indicator->isVisible());
    QCOMPARE(indicator->view().text, QStringLiteral("Som mudo"));
    QCOMPARE(indicator->toolTip(),
             QStringLiteral("O alarme sonoro não está funcionando: A saída de som está no mudo."));
    shell.services.fake.outputLevel->set({true, false, 0.05});
    QCOMPARE(indicator->view().text, QStringLiteral("Volume baixo"));
    page = shell.go(routes::dashboard);
    indicator = page->findChild<SoundStatusIndicator*>(QStringLiteral("soundStatus"));
    QVERIFY(indicator && indicator->isVisible());
    QCOMPARE(indicator->view().text, QStringLiteral("Volume baixo"));
    shell.services.fake.outputLevel->set({true, false, 0.8});
    QVERIFY(indicator->isHidden());
}

// The tone is stored as an int so the enum fits a plain test column.
void TestShellComponents::channelStatusTexts_data() {
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("lostSecondsAgo"); // -1: not lost
    QTest::addColumn<int>("nextInMs");       // -1: nothing scheduled
    QTest::addColumn<int>("tone");
    QTest::addColumn<QString>("text");
    using Tone = ChannelStatusIndicator::Tone;
    QTest::newRow("nobody logged in") << false << false << -1 << -1 << int(Tone::Hidden) << QString();
    QTest::newRow("up") << true << true << -1 << -1 << int(Tone::Ok) << QStringLiteral("Conectado");
    QTest::newRow("first attempt") << true << false << -1 << -1 << int(Tone::Warning)
                                   << QStringLiteral("Conectando…");
    // 2100 ms to the next attempt is shown as "3 s", so a partial second rounds up.
    QTest::newRow("just lost, waiting")
        << true << false << 5 << 2100 << int(Tone::Warning) << QStringLiteral("Reconectando em 3 s");
    QTest::newRow("just lost, trying")
        << true << false << 5 << -1 << int(Tone::Warning) << QStringLiteral("Reconectando…");
    // Lost 60 s before 09:00 gives "desde 08:59". At this age the tone is Danger, while at 5 s it
    // is still Warning.
    QTest::newRow("lost for a minute") << true << false << 60 << 15000 << int(Tone::Danger)
                                       << QStringLiteral("Sem conexão desde 08:59 · reconectando em 15 s");
}

void TestShellComponents::channelStatusTexts() {
    QFETCH(bool, loggedIn);
    QFETCH(bool, connected);
    QFETCH(int, lostSecondsAgo);
    QFETCH(int, nextInMs);
    QFETCH(int, tone);
    QFETCH(QString, text);
    // A fixed "now" keeps the clock text in the expected strings stable.
    const QDateTime now(QDate(2026, 12, 16), QTime(9, 0));
    ChannelStatusIndicator::Channel channel;
    channel.loggedIn = loggedIn;
    channel.connected = connected;
    // A -1 leaves lostSince or nextAttemptAt at its default in Channel.
    if (lostSecondsAgo >= 0)
        channel.lostSince = now.addSecs(-lostSecondsAgo);
    if (nextInMs >= 0)
        channel.nextAttemptAt = now.addMSecs(nextInMs);
    const ChannelStatusIndicator::View view = ChannelStatusIndicator::describe(channel, now);
    QCOMPARE(int(view.tone), tone);
    QCOMPARE(view.text, text);
}

// The guard is tied to a widget on the login page. It turns false as soon as that page is
// replaced, while the widget itself is deleted only later.
void TestShellComponents::shownGuard() {
    ShellFixture shell;
    Page* login = shell.go(routes::login);
    QPointer<QWidget> field = login->findChild<QWidget*>(QStringLiteral("loginEmpresa"));
    const ShownGuard shown(field);
    QVERIFY(shown);
    shell.go(routes::signup);
    // Replaced: the guard says no at once, before the widget is gone.
    QVERIFY(field);
    QVERIFY(!shown);
    QTRY_VERIFY(!field);
    QVERIFY(!shown);
}

void TestShellComponents::themeFollowsTheSystem() {
    ShellFixture shell;
    bool systemDark = false;
    // The probe replaces the system's dark-mode query with the local flag. The scope guard puts
    // back the default probe and the light theme, so later tests start in light colours.
    AppTheme::setSystemProbe([&systemDark] { return systemDark; });
    const auto restore = qScopeGuard([] {
        AppTheme::setSystemProbe({});
        AppTheme::apply(false);
    });
    const auto themeChange = [&shell] {
        // The ThemeChange event is delivered synchronously, so the theme is already applied when
        // sendEvent returns.
        QEvent event(QEvent::ThemeChange);
        QCoreApplication::sendEvent(shell.window.get(), &event);
    };

    // A screen that holds the operator's typing keeps it and only takes the new colours.
    Page* login = shell.go(routes::login);
    auto* empresa = shell.find<QLineEdit>(QStringLiteral("loginEmpresa"));
    empresa->setText(QStringLiteral("central-sul"));
    systemDark = true;
    themeChange();
    QVERIFY(AppTheme::darkApplied());
    QCOMPARE(QApplication::palette().color(QPalette::Window), AppTheme::dark().primaryBackground);
    // The same page object survives, with its typed text.
    QCOMPARE(shell.page(), login);
    QCOMPARE(empresa->text(), QStringLiteral("central-sul"));

    // Another screen is built again in the new colours.
    shell.login(1);
    Page* dashboard = shell.go(routes::dashboard);
    systemDark = false;
    themeChange();
    QVERIFY(!AppTheme::darkApplied());
    // The dashboard was replaced by a new page at the same route.
    QVERIFY(shell.page() != dashboard);
    QCOMPARE(shell.router().location(), routes::dashboard);

    // A notice that changes nothing rebuilds nothing.
    Page* rebuilt = shell.page();
    // The system is still light, so no page is rebuilt.
    themeChange();
    QCOMPARE(shell.page(), rebuilt);
}

void TestShellComponents::occurrenceCardsRedrawWhatChanged() {
    // Whatever happens, the light theme is back after this test.
    const auto restore = qScopeGuard([] { AppTheme::apply(false); });
    // Builds two open occurrences: id 1 always "Loja Centro", and id 2 named by the argument, so
    // only the second card differs between calls.
    const auto ocorrencias = [](const QString& segundo) {
        QList<OcorrenciaModel> list;
        for (const auto& [id, nome] : {std::pair{1, QStringLiteral("Loja Centro")}, {2, segundo}}) {
            OcorrenciaModel o;
            o.id = id;
            o.status = QStringLiteral("aberta");
            o.tipo = QStringLiteral("disparo");
            o.cliente_nome = nome;
            list.append(o);
        }
        return list;
    };
    // Each call builds its own window, owned by the returned pointer, holding a Dashboard-style
    // list with the given rows.
    const auto shown = [](const QList<OcorrenciaModel>& list) {
        auto window = std::make_unique<QWidget>();
        auto* view = new OcorrenciaListView(OcorrenciaListModel::Style::Dashboard, window.get());
        view->setObjectName(QStringLiteral("lista"));
        view->setOcorrencias(list, {QDateTime::currentDateTime()});
        window->resize(600, 300);
        view->resize(600, 300);
        window->show();
        return window;
    };
    const auto frame = [](QWidget* window) {
        return window->findChild<OcorrenciaListView*>(QStringLiteral("lista"))->viewport()->grab().toImage();
    };

    // A card is painted straight the first time and copied from then on: the same pixels.
    const std::unique_ptr<QWidget> window = shown(ocorrencias(QStringLiteral("Posto Sul")));
    auto* view = window->findChild<OcorrenciaListView*>(QStringLiteral("lista"));
    const QImage first = frame(window.get());
    // Later grabs come from copied cards and must match the first, directly painted grab pixel for
    // pixel.
    QCOMPARE(frame(window.get()), first);
    QCOMPARE(frame(window.get()), first);
    // The list paints what its rows leave in the window's colour (nothing beneath it is repainted).
    QVERIFY(view->viewport()->testAttribute(Qt::WA_OpaquePaintEvent));
    // The point (300, 290) lies below both cards, so it shows the fill the list paints itself.
    QCOMPARE(first.pixelColor(300, 290), window->palette().color(QPalette::Window));

    // A changed row is drawn anew, as a list that showed it from the start draws it.
    view->setOcorrencias(ocorrencias(QStringLiteral("Farmácia Norte")), {QDateTime::currentDateTime()});
    const QImage changed = frame(window.get());
    QVERIFY(changed != first);
    const std::unique_ptr<QWidget> fresh = shown(ocorrencias(QStringLiteral("Farmácia Norte")));
    // A new list that shows the changed data from the start yields identical pixels, so the
    // changed card does not come from a stale copy.
    QCOMPARE(frame(fresh.get()), changed);

    // Other colours: no card of the old ones is copied.
    AppTheme::apply(true);
    const QImage dark = frame(window.get());
    const QColor background = AppTheme::dark().primaryBackground;
    // Both the inset at the top and the empty area below the cards take the dark background.
    QCOMPARE(dark.pixelColor(1, 1), background); // the inset above the first card
    QCOMPARE(dark.pixelColor(300, 290), background);
}

// Qt Test's main builds the application object and runs the slots above in order.
QTEST_MAIN(TestShellComponents)
#include "test_shell_components.moc"
