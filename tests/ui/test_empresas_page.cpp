// Company choice: who may see it, the list, switching and refusals.
#include "app_state/app_services.h"
#include "components/app_drawer.h"
#include "components/snack_bar.h"
#include "shell/page.h"
#include "shell/router.h"
#include "shell_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace korva;
using namespace korva::test;

namespace {
// Collects the text of every "empresaNome" label under the page. The tests use its size to wait
// until the cards are built, and its order to check the sorting.
QStringList cardTitles(Page* page) {
    QStringList titles;
    // Children are listed in creation order, which is the list order.
    for (QLabel* label : page->findChildren<QLabel*>(QStringLiteral("empresaNome")))
        titles.append(label->text());
    return titles;
}

// The id of the listed company with that slug (from its card), or -1.
qint64 idOfSlug(Page* page, const QString& slug) {
    // Looks only at widgets named "empresaCard_<id>". Every label inside such a card is compared
    // with the slug, so the card with the matching slug label wins.
    for (QWidget* card : page->findChildren<QWidget*>()) {
        if (!card->objectName().startsWith(QLatin1String("empresaCard_")))
            continue;
        for (QLabel* label : card->findChildren<QLabel*>()) {
            // The id is the text after the first underscore of the card's name. For example,
            // "empresaCard_902" gives "902", which becomes 902.
            if (label->text() == slug)
                return card->objectName().section(u'_', 1).toLongLong();
        }
    }
    return -1;
}
} // namespace

// Each slot builds its own ShellFixture, so no session or server state carries over from one test
// to the next. initTestCase runs the shared UI setup once, before all of them.
class TestEmpresasPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initUiTestCase(); }
    void refusedToOthers();
    void sortedWithTheCurrentMarked();
    void switchCompany();
    void switchRefused();
    void loadErrorAndRefresh();
};

// After login(1), the page shows only the restriction notice and hides the refresh button. The top
// bar menu and the drawer stay available, and no company list is ever asked for.
void TestEmpresasPage::refusedToOthers() {
    ShellFixture shell;
    shell.login(1);
    // Clearing the log first means the count at the end holds only what opening the page sent.
    shell.server().clearRequestLog();
    Page* page = shell.go(QStringLiteral("/empresas"));
    auto* restrito = page->findChild<QLabel*>(QStringLiteral("empresasRestrito"));
    QVERIFY(restrito->isVisible());
    QCOMPARE(restrito->text(), QStringLiteral("Acesso restrito ao administrador da plataforma."));
    QVERIFY(!page->findChild<QToolButton*>(QStringLiteral("empresasRefresh"))->isVisible());
    QVERIFY(page->findChild<QToolButton*>(QStringLiteral("topBarMenu"))->isVisible());
    QVERIFY(page->drawer());
    // This lets anything already sent reach the demo server before counting, so a request sent
    // asynchronously is still caught.
    roundTrip(shell.server());
    QCOMPARE(shell.server().requestCount(QStringLiteral("/empresas")), 0);
}

// The served list mixes case, has an entry without "nome", and includes the user's own company.
// The expected order puts the nameless entry first, shown as "—", then "Alfa", "Central Sul
// Monitoramento" and "beta".
void TestEmpresasPage::sortedWithTheCurrentMarked() {
    ShellFixture shell;
    shell.login(0);
    // The logged-in company's id goes into the body, so one of the four cards is the current one.
    const qint64 home = *shell.app().me()->empresa_id;
    const QByteArray body = QStringLiteral(R"([{"id":901,"nome":"beta","slug":"b"},
        {"id":%1,"nome":"Central Sul Monitoramento","slug":"central-sul"},
        {"id":902,"nome":"Alfa","slug":"a"},{"id":903,"slug":"sem-nome"}])")
                                .arg(home)
                                .toUtf8();
    // Only the next GET of /empresas gets this body; later requests fall back to the demo server's
    // own answer.
    shell.server().respondNext("GET", QStringLiteral("/empresas"), 1, 200, body);
    Page* page = shell.go(QStringLiteral("/empresas"));
    QTRY_COMPARE(cardTitles(page).size(), 4);
    QCOMPARE(cardTitles(page),
             (QStringList{QStringLiteral("—"), QStringLiteral("Alfa"),
                          QStringLiteral("Central Sul Monitoramento"), QStringLiteral("beta")}));
    // The current company gets a disabled "Atual" button and a card whose "card" property is
    // "current". Other companies keep an enabled "empresaEntrar_<id>" button, checked here with id
    // 901.
    auto* atual = page->findChild<QPushButton*>(QStringLiteral("empresaAtual_") + QString::number(home));
    QVERIFY(atual);
    QCOMPARE(atual->text(), QStringLiteral("Atual"));
    QVERIFY(!atual->isEnabled());
    QCOMPARE(
        page->findChild<QWidget*>(QStringLiteral("empresaCard_") + QString::number(home))->property("card"),
        QVariant(QStringLiteral("current")));
    QVERIFY(page->findChild<QPushButton*>(QStringLiteral("empresaEntrar_901"))->isEnabled());
}

// This relies on the demo server's default list, which has two companies, one of them with slug
// "vigilancia-norte".
void TestEmpresasPage::switchCompany() {
    ShellFixture shell;
    shell.login(0);
    Page* page = shell.go(QStringLiteral("/empresas"));
    QTRY_COMPARE(cardTitles(page).size(), 2);
    const qint64 norte = idOfSlug(page, QStringLiteral("vigilancia-norte"));
    QVERIFY(norte > 0);

    // Holding the switch request for 300 ms leaves time to see the in-progress widget that
    // replaces the button right after the click.
    shell.server().delayNext("POST", QStringLiteral("/auth/switch-empresa"), 1, 300);
    QTest::mouseClick(
        page->findChild<QPushButton*>(QStringLiteral("empresaEntrar_") + QString::number(norte)),
        Qt::LeftButton);
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("empresaTrocando_") + QString::number(norte)));

    // A successful switch moves to /dashboard and shows a snack bar naming the new company. It
    // also updates the session's empresa_id and makes the drawer show the new slug.
    QTRY_COMPARE(shell.router().location(), QStringLiteral("/dashboard"));
    QVERIFY(shell.window->snackBar().current());
    QCOMPARE(shell.window->snackBar().current()->text,
             QStringLiteral("Operando como Vigilância Norte Segurança Eletrônica"));
    QCOMPARE(*shell.app().me()->empresa_id, norte);
    shell.page()->drawer()->open();
    QCOMPARE(shell.page()->drawer()->findChild<QLabel*>(QStringLiteral("drawerEmpresa"))->text(),
             QStringLiteral("Como: vigilancia-norte"));

    // Opening the page again marks the company just entered as current.
    Page* again = shell.go(QStringLiteral("/empresas"));
    QTRY_VERIFY(again->findChild<QPushButton*>(QStringLiteral("empresaAtual_") + QString::number(norte)));
}

// A 403 shows its "detail" text in the snack bar unchanged. The page stays on /empresas and the
// session keeps its home company.
void TestEmpresasPage::switchRefused() {
    ShellFixture shell;
    shell.login(0);
    const qint64 home = *shell.app().me()->empresa_id;
    Page* page = shell.go(QStringLiteral("/empresas"));
    QTRY_COMPARE(cardTitles(page).size(), 2);
    const qint64 norte = idOfSlug(page, QStringLiteral("vigilancia-norte"));
    shell.server().respondNext("POST", QStringLiteral("/auth/switch-empresa"), 1, 403,
                               R"({"detail":"Troca de empresa não permitida."})");
    QTest::mouseClick(
        page->findChild<QPushButton*>(QStringLiteral("empresaEntrar_") + QString::number(norte)),
        Qt::LeftButton);

    QTRY_VERIFY(shell.window->snackBar().current());
    QCOMPARE(shell.window->snackBar().current()->text, QStringLiteral("Troca de empresa não permitida."));
    QCOMPARE(shell.router().location(), QStringLiteral("/empresas"));
    QCOMPARE(*shell.app().me()->empresa_id, home);
    // QTRY waits for the enter button to be rebuilt after the refusal. The in-progress widget must
    // be gone by then.
    QTRY_VERIFY(page->findChild<QPushButton*>(QStringLiteral("empresaEntrar_") + QString::number(norte)));
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("empresaTrocando_") + QString::number(norte)));
}

// The 500's "detail" text fills the error label and no cards are built. Because respondNext covers
// only one request, the refresh gets the default two companies and hides the error.
void TestEmpresasPage::loadErrorAndRefresh() {
    ShellFixture shell;
    shell.login(0);
    shell.server().respondNext("GET", QStringLiteral("/empresas"), 1, 500,
                               R"({"detail":"Serviço indisponível"})");
    Page* page = shell.go(QStringLiteral("/empresas"));
    auto* erro = page->findChild<QLabel*>(QStringLiteral("empresasErro"));
    QTRY_VERIFY(erro->isVisible());
    QCOMPARE(erro->text(), QStringLiteral("Serviço indisponível"));
    QVERIFY(cardTitles(page).isEmpty());

    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("empresasRefresh")), Qt::LeftButton);
    QTRY_COMPARE(cardTitles(page).size(), 2);
    QVERIFY(!erro->isVisible());
}

// QTEST_MAIN creates the application and runs the private slots of TestEmpresasPage in declaration
// order.
QTEST_MAIN(TestEmpresasPage)
#include "test_empresas_page.moc"
