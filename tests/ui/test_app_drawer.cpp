// The side menu: entries per permission set, the header, choosing an entry.
#include "app_state/app_services.h"
#include "components/app_drawer.h"
#include "run_task.h"
#include "shell/page.h"
#include "shell/router.h"
#include "shell_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QtTest>

using namespace korva;
using namespace korva::test;

namespace {
// The company id of a slug, from the list the super administrator sees.
int empresaId(AppServices& app, const QString& slug) {
    // Blocks on the company list through runTask and scans it in order; an entry without a "slug"
    // field reads as an empty string and so never matches the slug asked for.
    const nlohmann::json empresas = runTask(app.fetchEmpresas());
    for (const nlohmann::json& e : empresas) {
        if (QString::fromStdString(e.value("slug", std::string())) == slug)
            return e.at("id").get<int>();
    }
    // A slug absent from the list aborts the whole test run through qFatal rather than returning
    // an id that would make a later step fail obscurely.
    qFatal("no company %s", qPrintable(slug));
    return -1;
}

// The thirteen module entries in the order the drawer lists them; each data row below starts from
// this list and removes or appends entries, and because whole lists are compared, order matters as
// much as content.
const QStringList kEveryModule = {QStringLiteral("Dashboard"),         QStringLiteral("Fila Ocorrências"),
                                  QStringLiteral("Em Espera"),         QStringLiteral("Ocorrências"),
                                  QStringLiteral("Eventos"),           QStringLiteral("Conexões"),
                                  QStringLiteral("Clientes"),          QStringLiteral("Mapa"),
                                  QStringLiteral("Centrais Armadas"),  QStringLiteral("Câmeras"),
                                  QStringLiteral("Ordens de Serviço"), QStringLiteral("Relatórios"),
                                  QStringLiteral("Estatísticas")};
} // namespace

class TestAppDrawer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before every test slot in this class, ahead of any ShellFixture being built.
    void initTestCase() { initUiTestCase(); }
    void entriesPerOperator_data();
    void entriesPerOperator();
    void superAdminInAnotherCompany();
    void choosingAnEntry();
    void arrowsWalkTheEntries();
};

// Each row pairs a login index with the exact entries, header name and company line expected; the
// index -1 skips the login entirely.
void TestAppDrawer::entriesPerOperator_data() {
    QTest::addColumn<int>("login"); // -1: nobody
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("empresa"); // header line; empty: hidden

    // Without a session only the alerts entry and "Sair" remain, and both the name and the company
    // line are expected empty.
    QTest::newRow("nobody logged in")
        << -1 << QStringList{QStringLiteral("Alertas e Notificações"), QStringLiteral("Sair")} << QString()
        << QString();

    // Denied: configuracoes, logs, relatorios.
    QStringList restricted = kEveryModule;
    // Of the three denied permissions only relatorios removes a module entry; the Logs and
    // Configurações entries are absent anyway, since only the administrator row appends them.
    restricted.removeOne(QStringLiteral("Relatórios"));
    restricted << QStringLiteral("Alertas e Notificações") << QStringLiteral("Sair");
    QTest::newRow("restricted operator") << 2 << restricted << "Juliana Ramos"
                                         << "central-sul";

    QStringList admin = kEveryModule;
    // The administrator entries go after all modules, with "Alertas e Notificações" between
    // "Operadores" and "Logs", so a drawer that groups them differently fails the comparison.
    admin << QStringLiteral("Operadores") << QStringLiteral("Alertas e Notificações")
          << QStringLiteral("Logs") << QStringLiteral("Configurações") << QStringLiteral("Sair");
    QTest::newRow("administrator") << 1 << admin << "Ricardo Menezes"
                                   << "central-sul";

    // The super administrator sees the administrator list with one extra entry in front, giving 1
    // + 13 + 5 = 19 entries.
    QStringList super = QStringList{QStringLiteral("Empresas (entrar como…)")} + admin;
    QTest::newRow("super administrator at home") << 0 << super << "Helena Duarte"
                                                 << "central-sul";
}

void TestAppDrawer::entriesPerOperator() {
    QFETCH(int, login);
    QFETCH(QStringList, labels);
    QFETCH(QString, nome);
    QFETCH(QString, empresa);

    ShellFixture shell;
    // The menu of a screen that exists before the login follows the session in place.
    Page* page = shell.go(QStringLiteral("/signup"));
    AppDrawer drawer(shell.window->context(), page);
    if (login >= 0)
        shell.login(login);
    // Opened only after the optional login, so the labels reflect the session as it stands now and
    // not as it was when the drawer was built.
    drawer.open();

    // QStringList comparison is element by element, so a missing, extra or reordered entry fails
    // here.
    QCOMPARE(drawer.visibleLabels(), labels);
    QCOMPARE(drawer.findChild<QLabel*>(QStringLiteral("drawerTitle"))->text(), QStringLiteral("KORVA"));
    QCOMPARE(drawer.findChild<QLabel*>(QStringLiteral("drawerNome"))->text(), nome);
    auto* line = drawer.findChild<QLabel*>(QStringLiteral("drawerEmpresa"));
    // An empty expected company means the line must be hidden, and its text is then left
    // unchecked.
    QCOMPARE(line->isVisible(), !empresa.isEmpty());
    if (!empresa.isEmpty()) {
        QCOMPARE(line->text(), empresa);
        // At home the slug is dimmed white, not amber.
        QCOMPARE(line->palette().color(QPalette::WindowText).rgb(), QColor(Qt::white).rgb());
    }
}

// The company line changes text and colour when the super administrator acts inside another
// company, while the full set of entries stays.
void TestAppDrawer::superAdminInAnotherCompany() {
    ShellFixture shell;
    shell.login(0);
    Page* dashboard = shell.go(QStringLiteral("/dashboard"));
    AppDrawer* drawer = dashboard->drawer();
    drawer->open();
    auto* line = drawer->findChild<QLabel*>(QStringLiteral("drawerEmpresa"));
    QCOMPARE(line->text(), QStringLiteral("central-sul"));

    // The id is looked up from the live list and passed as an optional to switchEmpresa.
    const std::optional<int> norte = empresaId(shell.app(), QStringLiteral("vigilancia-norte"));
    runTask(shell.app().switchEmpresa(norte));
    // The label pointer was taken before the switch, so the drawer must update that same label in
    // place; the slug now carries the prefix "Como: ".
    QCOMPARE(line->text(), QStringLiteral("Como: vigilancia-norte"));
    // Outside the home company the line turns amber, against plain white at home.
    QCOMPARE(line->palette().color(QPalette::WindowText), QColor(0xFF, 0xE0, 0x82));
    // Still every entry: the super administrator is an administrator everywhere.
    QVERIFY(drawer->visibleLabels().contains(QStringLiteral("Empresas (entrar como…)")));
    QVERIFY(drawer->visibleLabels().contains(QStringLiteral("Operadores")));
}

void TestAppDrawer::choosingAnEntry() {
    ShellFixture shell;
    shell.login(0);
    Page* dashboard = shell.go(QStringLiteral("/dashboard"));
    dashboard->drawer()->open();
    // Entries are found by the object name "drawer_" plus a key, not by their visible text.
    auto* empresas = dashboard->findChild<QAbstractButton*>(QStringLiteral("drawer_empresas"));
    QTest::mouseClick(empresas, Qt::LeftButton);
    // Choosing an entry both closes the drawer and navigates.
    QVERIFY(!dashboard->drawer()->isOpen());
    QCOMPARE(shell.router().location(), QStringLiteral("/empresas"));

    // Another entry shows its own screen.
    shell.page()->drawer()->open();
    // After navigation shell.page() is the new screen, so the drawer and the button are taken from
    // that page, not from the dashboard.
    QTest::mouseClick(shell.page()->findChild<QAbstractButton*>(QStringLiteral("drawer_mapa")),
                      Qt::LeftButton);
    // The map entry leads to "/liveMapa", and the route name confirms which screen was built for
    // it.
    QCOMPARE(shell.router().location(), QStringLiteral("/liveMapa"));
    QCOMPARE(shell.router().routeName(), QStringLiteral("LiveMapaPage"));
}

void TestAppDrawer::arrowsWalkTheEntries() {
    ShellFixture shell;
    shell.login(0);
    Page* dashboard = shell.go(QStringLiteral("/dashboard"));
    AppDrawer* drawer = dashboard->drawer();
    drawer->open();
    // Waits until the drawer's window is active or the drawer itself holds focus, since key clicks
    // go to whatever widget has focus.
    QTRY_VERIFY(drawer->isActiveWindow() || QApplication::focusWidget() == drawer);
    // Yields an empty string when focus is on anything other than a button, so a comparison
    // against an entry label then fails.
    const auto focused = [] {
        auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        return button ? button->text() : QString();
    };
    const QStringList labels = drawer->visibleLabels();
    // The first Down from the drawer lands on the first entry.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(focused(), labels.first());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(focused(), labels.at(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    // Two Ups from the second entry end on the first: the walk does not wrap to the end.
    QCOMPARE(focused(), labels.first()); // stays on the first
    // Presses Down size + 2 times; with the super administrator's 19 entries that is 21 presses
    // from the first entry, 18 to reach the last and 3 more that must leave focus there.
    for (qsizetype i = 0; i < labels.size() + 2; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(focused(), labels.last()); // and on the last ("Sair"), not the screen behind
    // Focus must stay inside the drawer and not pass to the page behind it.
    QVERIFY(drawer->isAncestorOf(QApplication::focusWidget()));
}

QTEST_MAIN(TestAppDrawer)
#include "test_app_drawer.moc"
