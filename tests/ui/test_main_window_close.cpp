// Closing the console's window: asked first while an operator is signed in (closing stops the
// alarms on this computer), at once when signed out or when the desktop session ends; Ctrl+Q is
// the close button; held locks go back either way.
#include "components/confirm_dialog.h"
#include "components/dialog_answers.h"
#include "run_task.h"
#include "shell_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace korva;
using namespace korva::test;

namespace {
const QString kCloseTitle = QStringLiteral("Fechar o console");

// Polls every top-level widget for up to two seconds for a visible one named "confirmDialog" and
// returns it cast to ConfirmDialog, or null if none shows up in time. Within one pass the last
// match wins, and a match that is not a ConfirmDialog leaves the result null, so polling goes on.
ConfirmDialog* shownCloseQuestion() {
    ConfirmDialog* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == QLatin1String("confirmDialog") && w->isVisible())
                    found = qobject_cast<ConfirmDialog*>(w);
            }
            return found != nullptr;
        },
        2000);
    return found;
}

// Reads the question's wording from the dialog's child label "dialogText". The lookup result is
// used directly, so the dialog must contain that label.
QString questionText(ConfirmDialog* dialog) {
    return dialog->findChild<QLabel*>(QStringLiteral("dialogText"))->text();
}

// Signed in, every listed occurrence acknowledged: nothing waits.
void signInQuiet(ShellFixture& shell) {
    // The open occurrences are loaded before the alarm is acknowledged, so the acknowledgement
    // covers the list the app now holds. The tests below start from that point when they count
    // what waits.
    shell.login(1);
    runTask(shell.app().fetchOcorrencias(QStringLiteral("aberta")));
    shell.app().atenderOcorrenciaAlarm();
}

// Opens a new occurrence for the first client the app lists and returns its id once the app's own
// list shows it. It returns 0 after five seconds, which callers reject with their "> 0" checks. At
// least one client must exist, or first() has nothing to return.
qint64 openOccurrence(ShellFixture& shell) {
    const QList<ClienteModel> clientes = runTask(shell.app().fetchClientes());
    const qint64 id = shell.server().abrirOcorrencia(QStringLiteral("central-sul"), clientes.first().id);
    // Scans the app's current list on every poll, so it turns true as soon as a refresh brings the
    // new id in.
    const auto listed = [&] {
        return std::any_of(shell.app().ocorrencias().cbegin(), shell.app().ocorrencias().cend(),
                           [id](const OcorrenciaModel& o) { return o.id == id; });
    };
    if (!QTest::qWaitFor(listed, 5000))
        return 0;
    return id;
}
} // namespace

// Each private slot is one case. initTestCase runs once before them all, and each case builds its
// own ShellFixture.
class TestMainWindowClose : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initUiTestCase(); }

    // Covers both answers in turn. "Minimizar" leaves the window minimised but still visible, and
    // "Fechar" hides it.
    void signedInAsksMinimiseOrClose() {
        ShellFixture shell;
        signInQuiet(shell);

        shell.window->close();
        ConfirmDialog* dialog = shownCloseQuestion();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), kCloseTitle);
        QCOMPARE(questionText(dialog),
                 QStringLiteral("Fechar o console? Novas ocorrências deixarão de tocar neste computador."));
        // The safe answer is the default one (Enter); closing is the destructive one.
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Minimizar"));
        QVERIFY(dialog->cancelButton()->isDefault());
        QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("Fechar"));
        QCOMPARE(dialog->confirmButton()->property("variant").toString(), QStringLiteral("danger"));
        // A second click on the close button while asking asks nothing more.
        shell.window->close();
        // asked() records the title of each question put up. A count of one proves that the second
        // close() while the dialog was showing opened nothing new.
        QCOMPARE(DialogAnswers::asked().count(kCloseTitle), 1);

        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        // QTRY_ because the minimise takes effect after the click is handled, possibly on a later
        // turn of the event loop.
        QTRY_VERIFY(shell.window->isMinimized());
        QVERIFY(shell.window->isVisible());

        // Restores the window so the next close() starts from a normal window and asks again.
        shell.window->showNormal();
        shell.window->close();
        dialog = shownCloseQuestion();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!shell.window->isVisible());
    }

    // The wording gains a middle clause with the number waiting. One occurrence gives the singular
    // "ocorrência aguarda" and two give the plural "ocorrências aguardam". With none the clause is
    // left out, as the first case shows.
    void questionCountsWhatWaits() {
        ShellFixture shell;
        signInQuiet(shell);
        QVERIFY(openOccurrence(shell) > 0);
        QCOMPARE(shell.app().ocorrenciasAguardandoAtendimento(), 1);
        shell.window->close();
        ConfirmDialog* dialog = shownCloseQuestion();
        QVERIFY(dialog);
        QCOMPARE(questionText(dialog),
                 QStringLiteral("Fechar o console? 1 ocorrência aguarda atendimento. "
                                "Novas ocorrências deixarão de tocar neste computador."));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);

        // The second occurrence opens after the first question was answered with "Minimizar", so
        // the next question must count two.
        QVERIFY(openOccurrence(shell) > 0);
        shell.window->showNormal();
        shell.window->close();
        dialog = shownCloseQuestion();
        QVERIFY(dialog);
        QCOMPARE(questionText(dialog),
                 QStringLiteral("Fechar o console? 2 ocorrências aguardam atendimento. "
                                "Novas ocorrências deixarão de tocar neste computador."));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);

        // Acknowledged: nothing waits any more, though both are still open.
        shell.app().atenderOcorrenciaAlarm();
        QCOMPARE(shell.app().ocorrenciasAguardandoAtendimento(), 0);
        QVERIFY(shell.app().ocorrencias().size() >= 2);
    }

    // Two rows where no question may appear: signed out with the close button, and signed in with
    // the desktop session ending.
    void closesWithoutAsking_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("sessionEnds");
        QTest::newRow("signed out, close button") << false << false;
        QTest::newRow("signed in, session ends") << true << true;
    }
    void closesWithoutAsking() {
        QFETCH(bool, signedIn);
        QFETCH(bool, sessionEnds);
        ShellFixture shell;
        if (signedIn)
            signInQuiet(shell);
        // closeWithoutAsking is the path the session ending takes.
        if (sessionEnds)
            shell.window->closeWithoutAsking();
        else
            shell.window->close();
        QVERIFY(!shell.window->isVisible());
        // Empty means no question of any title was put up, not only the close question.
        QVERIFY(DialogAnswers::asked().isEmpty());
    }

    // The session ends while this console holds an occurrence: no question, the lock goes back
    // before the window goes.
    void sessionEndGivesLocksBack() {
        // Traces what happens when a lock is held as the session ends. No question is asked,
        // exactly one release request is sent, and the window hides only after the release has
        // been answered.
        ShellFixture shell;
        signInQuiet(shell);
        const qint64 id = openOccurrence(shell);
        QVERIFY(id > 0);
        runTask(shell.app().travarOcorrencia(int(id)));
        QVERIFY(shell.app().hasHeldLocks());
        const QString liberar = QStringLiteral("/ocorrencias/%1/liberar").arg(id);
        // Baseline: no release was sent before closing, so the count of one later comes from the
        // close alone.
        QCOMPARE(shell.server().requestCount(liberar, "POST"), 0);

        // Its answer comes late; meanwhile the session's signal reaches the console a second time.
        shell.server().delayNext("POST", liberar, 1, 500);
        shell.window->closeWithoutAsking();
        // The second call stands for the session's signal arriving twice. It must neither send a
        // second release nor hide the window early.
        shell.window->closeWithoutAsking();
        // While the release answer is held back, the window stays visible but disabled, so nothing
        // can be done on it in the meantime.
        QVERIFY(shell.window->isVisible());
        QVERIFY(!shell.window->isEnabled());
        // The window goes only once the delayed answer has arrived.
        QTRY_VERIFY(!shell.window->isVisible());
        QCOMPARE(shell.server().requestCount(liberar, "POST"), 1);
        QVERIFY(!shell.app().hasHeldLocks());
        QVERIFY(DialogAnswers::asked().isEmpty());
    }

    void ctrlQIsTheCloseButton() {
        ShellFixture shell;
        signInQuiet(shell);
        // Pre-answers the next question with the cancel choice, so the key press does not wait on
        // a modal dialog.
        DialogAnswers::setNextConfirm(false);
        QTest::keyClick(shell.window.get(), Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(shell.window->isMinimized());
        // Exactly one question, with the close title, proves Ctrl+Q takes the same path as the
        // close button.
        QCOMPARE(DialogAnswers::asked(), QStringList{kCloseTitle});

        shell.window->showNormal();
        // Window shortcuts need the active window.
        shell.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(shell.window.get()));
        DialogAnswers::setNextConfirm(true);
        QTest::keyClick(shell.window.get(), Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(!shell.window->isVisible());
        // DialogAnswers keeps its record for the whole case, so the second Ctrl+Q brings the count
        // for the title to two.
        QCOMPARE(DialogAnswers::asked().count(kCloseTitle), 2);
    }
};

// QTEST_MAIN supplies main(), which builds the application and runs every private slot in
// declaration order.
QTEST_MAIN(TestMainWindowClose)
#include "test_main_window_close.moc"
