// Occurrence detail: loading, lock, conclusion and the client, events and history tabs.
#include "app_state/app_services.h"
#include "components/app_drawer.h"
#include "components/busy_button.h"
#include "components/dialog_answers.h"
#include "components/notice_card.h"
#include "components/snack_bar.h"
#include "components/top_bar.h"
#include "pages/ocorrencia_detalhe_page/ocorrencia_detalhe_page.h"
#include "run_task.h"
#include "services/api_client.h"
#include "shell/page.h"
#include "shell/router.h"
#include "shell_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <functional>

using namespace korva;
using namespace korva::test;

namespace {

// The route the detail page goes to after a hold, a conclusion, a reopening or a release by
// button.
const QString kFila = QStringLiteral("/liveFila");

// Fetches the occurrences with the given status and returns the first one that matches, or the
// first of all when no predicate is given. It returns a default-constructed model when none fits.
OcorrenciaModel ocorrenciaWhere(ShellFixture& shell, const QString& status,
                                const std::function<bool(const OcorrenciaModel&)>& matches = {}) {
    const QList<OcorrenciaModel> lista = runTask(shell.app().fetchOcorrencias(status));
    for (const OcorrenciaModel& o : lista) {
        if (!matches || matches(o))
            return o;
    }
    return {};
}

bool livre(const OcorrenciaModel& o) {
    return !o.operador_travado_id.has_value();
}

// Navigates with the id in the query string. The cast gives null if the route shows another kind
// of page.
OcorrenciaDetalhePage* open(ShellFixture& shell, qint64 id) {
    return qobject_cast<OcorrenciaDetalhePage*>(
        shell.go(QStringLiteral("/ocorrenciaDetalhe?id=") + QString::number(id)));
}

// Waits up to five seconds for loading to end. It returns false on a timeout, so the caller's
// QVERIFY fails.
bool loaded(OcorrenciaDetalhePage* page) {
    return QTest::qWaitFor([page] { return !page->isLoading(); }, 5000);
}

// For example, (id, "/travar") gives "/ocorrencias/<id>/travar". With no rest it gives the
// occurrence's own path.
QString ocorrenciaPath(qint64 id, const char* rest = "") {
    return QStringLiteral("/ocorrencias/") + QString::number(id) + QLatin1String(rest);
}

// The requests of that method and path so far.
QList<demo::LoggedRequest> requests(ShellFixture& shell, const QByteArray& method, const QString& path) {
    QList<demo::LoggedRequest> out;
    for (const demo::LoggedRequest& request : shell.server().requestLog()) {
        if (request.method == method && request.path == path)
            out.append(request);
    }
    return out;
}

// The body must be JSON, or nlohmann's parse throws.
nlohmann::json bodyOf(const demo::LoggedRequest& request) {
    return nlohmann::json::parse(request.body.toStdString());
}

// One round trip to the back end: a request started before it has reached the server by then.
void settle(ShellFixture& shell) {
    runTask(shell.app().fetchDashboard());
}

// An empty string when no message has been shown yet.
QString lastSnack(ShellFixture& shell) {
    const auto& history = shell.window->snackBar().history();
    return history.isEmpty() ? QString() : history.last().text;
}

// Every message in order, for checks where a later message may follow the one wanted.
QStringList snacks(ShellFixture& shell) {
    QStringList out;
    for (const SnackBar::Message& message : shell.window->snackBar().history())
        out << message.text;
    return out;
}

// findChild searches the whole subtree, not only direct children.
template <class T> T* child(QWidget* root, const QString& name) {
    return root->findChild<T*>(name);
}

// Visible and not hidden by an ancestor on the current tab.
bool shown(QWidget* widget) {
    return widget && !widget->isHidden() && widget->isVisibleTo(widget->window());
}

// Tabs are 0 Cliente, 1 Eventos, 2 Histórico and 3 Conclusão, as opensLockedWithTabs checks.
void showTab(OcorrenciaDetalhePage* page, int index) {
    page->findChild<QTabWidget*>(QStringLiteral("detalheTabs"))->setCurrentIndex(index);
}

// setCurrentIndex alone does not emit activated, which the page may listen to as the user's
// choice. The signal is emitted by hand to match a real pick. A missing text fails the test and
// returns from this helper only.
void choose(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

// Item texts in combo order, for comparing whole option lists.
QStringList entries(QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Texts of every label with that object name below root, in the order findChildren returns them.
QStringList labelTexts(QWidget* root, const QString& name) {
    QStringList out;
    for (QLabel* label : root->findChildren<QLabel*>(name))
        out << label->text();
    return out;
}

// Tab pages are found by object name, such as "tabConclusao".
QWidget* tab(OcorrenciaDetalhePage* page, const char* name) {
    return page->findChild<QWidget*>(QLatin1String(name));
}

} // namespace

class TestOcorrenciaDetalhePage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initUiTestCase(); }
    void opensLockedWithTabs();
    void titleBarByLevel_data();
    void titleBarByLevel();
    void notFound();
    void lockedByOther_data();
    void lockedByOther();
    void adminTakesOver();
    void refreshAfterTheLockIsGiven();
    void resolvedRequestsNoLock();
    void holdOptions_data();
    void holdOptions();
    void customMinutes_data();
    void customMinutes();
    void conclusion_data();
    void conclusion();
    void onHoldOffersReopen();
    void releaseOnLeaving_data();
    void releaseOnLeaving();
    void observationSaved();
    void failuresShown_data();
    void failuresShown();
    void contactButtons_data();
    void contactButtons();
    void sendResultMessages_data();
    void sendResultMessages();
    void callThroughTheLauncher();
    void onlyTelAddressesLaunched_data();
    void onlyTelAddressesLaunched();
    void historyActions_data();
    void historyActions();
    void clientInfo();
    void lockFailureIsReadOnlyWithRetry();
    void partialLoadShowsWhatArrived();
};

// Opening a free occurrence acknowledges the alarm and shows the loading placeholder. It then
// loads step by step: configuration, the occurrence, its lock (without forcing), events, history,
// communication log, and the client's info, contacts and connection. Once loaded, it holds the
// lock, shows the release button and shows no banner.
void TestOcorrenciaDetalhePage::opensLockedWithTabs() {
    ShellFixture shell;
    shell.login(1);
    const OcorrenciaModel alvo = ocorrenciaWhere(shell, QStringLiteral("aberta"), livre);
    QVERIFY(alvo.id > 0);
    shell.server().clearRequestLog();
    OcorrenciaDetalhePage* page = open(shell, alvo.id);
    QVERIFY(page);
    // The alarm is acknowledged as soon as the page opens, before loading has finished.
    QVERIFY(shell.app().alarmeAtendido());
    QVERIFY(shown(child<QWidget>(page, QStringLiteral("detalheCarregando"))));
    QVERIFY(loaded(page));

    // The order of the load, one request after the other.
    // (The shared lists reload on their own meanwhile: left out.)
    const QString cliente = QStringLiteral("/clientes/") + QString::number(*alvo.cliente_id);
    // Keeps only requests for the configuration, this occurrence and this client, dropping the
    // shared lists' own reloads.
    QStringList paths;
    for (const demo::LoggedRequest& r : shell.server().requestLog()) {
        if (r.path == QLatin1String("/config") || r.path.startsWith(ocorrenciaPath(alvo.id)) ||
            r.path.startsWith(cliente + u'/'))
            paths << QString::fromLatin1(r.method) + u' ' + r.path;
    }
    // An exact, ordered list: each step is requested only after the previous one.
    QCOMPARE(paths,
             (QStringList{QStringLiteral("GET /config"), QStringLiteral("GET ") + ocorrenciaPath(alvo.id),
                          QStringLiteral("POST ") + ocorrenciaPath(alvo.id, "/travar"),
                          QStringLiteral("GET ") + ocorrenciaPath(alvo.id, "/eventos"),
                          QStringLiteral("GET ") + ocorrenciaPath(alvo.id, "/logs"),
                          QStringLiteral("GET ") + ocorrenciaPath(alvo.id, "/comunicacao/logs"),
                          QStringLiteral("GET ") + cliente + QStringLiteral("/info"),
                          QStringLiteral("GET ") + cliente + QStringLiteral("/contatos"),
                          QStringLiteral("GET ") + cliente + QStringLiteral("/conexao")}));
    QCOMPARE(bodyOf(requests(shell, "POST", ocorrenciaPath(alvo.id, "/travar")).first()),
             nlohmann::json::parse(R"({"forcar": false})"));

    QVERIFY(page->lockHeld());
    QVERIFY(!page->lockedByOther());
    QCOMPARE(page->topBar()->title(), QStringLiteral("Ocorrência #") + QString::number(alvo.id));
    QVERIFY(shown(child<QToolButton>(page, QStringLiteral("detalheLiberar"))));
    QVERIFY(!shown(child<QToolButton>(page, QStringLiteral("detalheAssumir"))));
    QVERIFY(!shown(child<QWidget>(page, QStringLiteral("detalheBanner"))));

    auto* tabs = child<QTabWidget>(page, QStringLiteral("detalheTabs"));
    const auto eventos = runTask(shell.app().fetchOcorrenciaEventos(int(alvo.id)));
    const auto logs = runTask(shell.app().fetchOcorrenciaLogs(int(alvo.id)));
    // The counts in the Eventos and Histórico titles must match the lists fetched again here.
    QCOMPARE(tabs->count(), 4);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Cliente"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Eventos (%1)").arg(eventos.size()));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Histórico (%1)").arg(logs.size()));
    QCOMPARE(tabs->tabText(3), QStringLiteral("Conclusão"));
    for (int i = 0; i < 4; ++i)
        QVERIFY(!tabs->tabIcon(i).isNull());

    // Header card, on "Cliente" and on "Conclusão".
    const QList<QLabel*> nomes = page->findChildren<QLabel*>(QStringLiteral("headerNome"));
    QCOMPARE(nomes.size(), 2);
    QCOMPARE(nomes.first()->text(), alvo.cliente_nome.value_or(alvo.codigo_conta));
    QCOMPARE(child<QLabel>(tab(page, "tabConclusao"), QStringLiteral("headerConta"))->text(),
             QStringLiteral("Conta ") + alvo.codigo_conta + QStringLiteral(" | ") +
                 alvo.fabricante.toUpper());
    QCOMPARE(child<QLabel>(tab(page, "tabConclusao"), QStringLiteral("headerStatus"))->text(),
             QStringLiteral("Status: aberta | Nível: ") + alvo.nivel + QStringLiteral(" | Tipo: ") +
                 alvo.tipo);
    QCOMPARE(child<QLabel>(tab(page, "tabCliente"), QStringLiteral("headerSetores"))->text(),
             QStringLiteral("Setores: ") + alvo.setores.join(QStringLiteral("; ")));

    // Events in the order received, with the alarm mark.
    showTab(page, 1);
    // Copied into a QList for isEmpty and first.
    const QList<nlohmann::json> lista(eventos.begin(), eventos.end());
    QCOMPARE(labelTexts(tab(page, "tabEventos"), QStringLiteral("eventoTitulo")).size(), int(lista.size()));
    if (!lista.isEmpty()) {
        QWidget* first = child<QWidget>(tab(page, "tabEventos"), QStringLiteral("evento_0"));
        const nlohmann::json& e = lista.first();
        QCOMPARE(child<QLabel>(first, QStringLiteral("eventoTitulo"))->text(),
                 QString::fromStdString(e.value("descricao", std::string())));
        QVERIFY(
            child<QLabel>(first, QStringLiteral("eventoSubtitulo"))
                ->text()
                .contains(QStringLiteral(" | CID ") + QString::fromStdString(e.value("cid", std::string()))));
        // The row's "disparo" property mirrors the event's flag, which counts as false when
        // absent.
        QCOMPARE(first->property("disparo").toBool(), e.value("disparo", false));
    }
}

void TestOcorrenciaDetalhePage::titleBarByLevel_data() {
    QTest::addColumn<QString>("nivel");
    QTest::addColumn<bool>("red");
    QTest::newRow("atencao") << QStringLiteral("atencao") << true;
    QTest::newRow("normal") << QStringLiteral("normal") << false;
}

// Resolved occurrences are used, so no lock is asked for. The level "atencao" gives the top bar a
// background with a white title and tints the header card. Any other level leaves the bar's
// background unset, the title not white and the card's style sheet empty.
void TestOcorrenciaDetalhePage::titleBarByLevel() {
    QFETCH(QString, nivel);
    QFETCH(bool, red);
    ShellFixture shell;
    shell.login(1);
    const OcorrenciaModel alvo = ocorrenciaWhere(shell, QStringLiteral("resolvida"),
                                                 [&](const OcorrenciaModel& o) { return o.nivel == nivel; });
    QVERIFY(alvo.id > 0);
    OcorrenciaDetalhePage* page = open(shell, alvo.id);
    QVERIFY(loaded(page));
    TopBar* bar = page->topBar();
    auto* title = child<QLabel>(bar, QStringLiteral("topBarTitle"));
    if (red) {
        QCOMPARE(bar->background(), std::optional<QColor>(QColor(0xD3, 0x2F, 0x2F)));
        QCOMPARE(title->palette().color(QPalette::WindowText), QColor(Qt::white));
        QVERIFY(child<QWidget>(page, QStringLiteral("headerCard"))
                    ->styleSheet()
                    .contains(QStringLiteral("#ffebee")));
    } else {
        QVERIFY(!bar->background());
        QVERIFY(title->palette().color(QPalette::WindowText) != QColor(Qt::white));
        QVERIFY(child<QWidget>(page, QStringLiteral("headerCard"))->styleSheet().isEmpty());
    }
}

// An id the occurrence list does not contain: the page shows only the not-found label, with no
// tabs and no release button.
void TestOcorrenciaDetalhePage::notFound() {
    ShellFixture shell;
    shell.login(1);
    OcorrenciaDetalhePage* page = open(shell, 987654);
    QVERIFY(loaded(page));
    auto* label = child<QLabel>(page, QStringLiteral("detalheNaoEncontrada"));
    QVERIFY(shown(label));
    QCOMPARE(label->text(), QStringLiteral("Ocorrência não encontrada"));
    QVERIFY(!shown(child<QWidget>(page, QStringLiteral("detalheTabs"))));
    QVERIFY(!shown(child<QToolButton>(page, QStringLiteral("detalheLiberar"))));
}

// Login 1 may take an occurrence over and login 2 may not. The last row is a free occurrence whose
// lock is refused with a 409 that names no holder.
void TestOcorrenciaDetalhePage::lockedByOther_data() {
    QTest::addColumn<int>("login");
    QTest::addColumn<bool>("refusedByOverride");
    QTest::addColumn<bool>("assumir");
    // The restricted operator opens the occurrence the administrator is handling; the administrator
    // the one the operator is handling; a refusal without a name.
    QTest::newRow("operator") << 2 << false << false;
    QTest::newRow("admin") << 1 << false << true;
    QTest::newRow("unnamed") << 2 << true << false;
}

void TestOcorrenciaDetalhePage::lockedByOther() {
    QFETCH(int, login);
    QFETCH(bool, refusedByOverride);
    QFETCH(bool, assumir);
    ShellFixture shell;
    shell.login(login);
    const qint64 meuId = shell.app().me()->id;
    // Unless the lock is refused on purpose, an open occurrence locked by someone other than the
    // signed-in user is picked.
    const OcorrenciaModel alvo =
        refusedByOverride
            ? ocorrenciaWhere(shell, QStringLiteral("aberta"), livre)
            : ocorrenciaWhere(shell, QStringLiteral("aberta"), [meuId](const OcorrenciaModel& o) {
                  return o.operador_travado_id && *o.operador_travado_id != meuId;
              });
    QVERIFY(alvo.id > 0);
    if (refusedByOverride)
        shell.server().respondNext("POST", ocorrenciaPath(alvo.id, "/travar"), 1, 409,
                                   R"({"detail":"Ocorrência em atendimento."})");
    OcorrenciaDetalhePage* page = open(shell, alvo.id);
    QVERIFY(loaded(page));

    QVERIFY(page->lockedByOther());
    QVERIFY(!page->lockHeld());
    QVERIFY(shown(child<QWidget>(page, QStringLiteral("detalheBanner"))));
    // With no holder's name in the refusal, the banner says "outro operador".
    const QString quem = refusedByOverride ? QStringLiteral("outro operador") : *alvo.operador_travado_nome;
    QCOMPARE(child<QLabel>(page, QStringLiteral("detalheBannerTexto"))->text(),
             QStringLiteral("Em atendimento por ") + quem + QStringLiteral(". Somente visualização."));
    QVERIFY(shown(child<QPushButton>(page, QStringLiteral("detalheAtualizar"))));
    QVERIFY(!shown(child<QToolButton>(page, QStringLiteral("detalheLiberar"))));
    // The take-over button appears only on the row that may take over. Its tooltip is checked even
    // where it is hidden.
    QCOMPARE(shown(child<QToolButton>(page, QStringLiteral("detalheAssumir"))), assumir);
    QCOMPARE(child<QToolButton>(page, QStringLiteral("detalheAssumir"))->toolTip(),
             QStringLiteral("Assumir atendimento"));

    // On a read-only screen both text fields are read-only, and every hold, reopen and conclusion
    // control is hidden.
    showTab(page, 3);
    QVERIFY(child<QPlainTextEdit>(page, QStringLiteral("detalheObservacao"))->isReadOnly());
    QVERIFY(child<QPlainTextEdit>(page, QStringLiteral("detalheConclusao"))->isReadOnly());
    for (const char* name : {"detalheSalvarObservacao", "detalheMotivo", "detalheSecaoEspera",
                             "detalheColocarEspera", "detalheReabrir", "detalheConcluir"})
        QVERIFY2(!shown(child<QWidget>(page, QLatin1String(name))), name);
    // No contact can be reached from a read-only screen.
    showTab(page, 0);
    for (QPushButton* button : tab(page, "tabCliente")->findChildren<QPushButton*>())
        QVERIFY2(!button->objectName().startsWith(QLatin1String("contato")),
                 qPrintable(button->objectName()));
}

// Clicking "Assumir" sends one lock request with forcar true. The page then shows the signed-in
// user as holder, drops the banner, shows the release button and makes the conclusion editable.
void TestOcorrenciaDetalhePage::adminTakesOver() {
    ShellFixture shell;
    shell.login(1);
    const qint64 meuId = shell.app().me()->id;
    const OcorrenciaModel alvo =
        ocorrenciaWhere(shell, QStringLiteral("aberta"), [meuId](const OcorrenciaModel& o) {
            return o.operador_travado_id && *o.operador_travado_id != meuId;
        });
    QVERIFY(alvo.id > 0);
    OcorrenciaDetalhePage* page = open(shell, alvo.id);
    QVERIFY(loaded(page));
    QVERIFY(page->lockedByOther());
    // The log is cleared after loading, so only the take-over's own lock request is counted.
    shell.server().clearRequestLog();

    QTest::mouseClick(child<QToolButton>(page, QStringLiteral("detalheAssumir")), Qt::LeftButton);
    QTRY_VERIFY(page->lockHeld());
    const auto travar = requests(shell, "POST", ocorrenciaPath(alvo.id, "/travar"));
    QCOMPARE(travar.size(), 1);
    QCOMPARE(bodyOf(travar.first()), nlohmann::json::parse(R"({"forcar": true})"));
    QVERIFY(!page->lockedByOther());
    QCOMPARE(page->ocorrencia()->operador_travado_id, std::optional<qint64>(meuId));
    QVERIFY(!shown(child<QWidget>(page, QStringLiteral("detalheBanner"))));
    QVERIFY(!shown(child<QToolButton>(page, QStringLiteral("detalheAssumir"))));
    QVERIFY(shown(child<QToolButton>(page, QStringLiteral("detalheLiberar"))));
    showTab(page, 3);
    QVERIFY(!child<QPlainTextEdit>(page, QStringLiteral("detalheConclusao"))->isReadOnly());
    QVERIFY(shown(child<QWidget>(page, QStringLiteral("detalheConcluir"))));
}

void TestOcorrenciaDetalhePage::refreshAfterTheLockIsGiven() {
    ShellFixture shell;
    shell.login(1);
    const OcorrenciaModel alvo = ocorrenciaWhere(shell, QStringLiteral("aberta"), livre);
    // The 409 answers only the first lock request, so the reload after "Atualizar" gets the lock.
    shell.server().respondNext("POST", ocorrenciaPath(alvo.id, "/travar"), 1, 409, R"({"detail":"Em uso."})");
    OcorrenciaDetalhePage* page = open(shell, alvo.id);
    QVERIFY(loaded(page));
    QVERIFY(page->lockedByOther());

    // The banner's "Atualizar" loads again; F5 does the same.
    QTest::mouseClick(child<QPushButton>(page, QStringLiteral("detalheAtualizar")), Qt::LeftButton);
    // Loading starts right away on the click, before any answer.
    QVERIFY(page->isLoading());
    QVERIFY(loaded(page));
    QVERIFY(page->lockHeld());
    QVERIFY(!page->lockedByOther());
    QVERIFY(!shown(child<QWidget>(page, QStringLiteral("detalheBanner"))));

    shell.server().clearRequestLog();
    shell.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shell.window.get()));
    // F5 is a window shortcut, so the window is activated first. It sends exactly one new lock
    // request.
    QTest::keyClick(shell.window.get(), Qt::Key_F5);
    QVERIFY(page->isLoading());
    QVERIFY(loaded(page));
    QCOMPARE(requests(shell, "POST", ocorrenciaPath(alvo.id, "/travar")).size(), 1);
    QVERIFY(page->lockHeld());
}

// A resolved occurrence never asks for the lock, so it has no release button and no banner, while
// the conclusion tab's button is still shown.
void TestOcorrenciaDetalhePage::resolvedRequestsNoLock() {
    ShellFixture shell;
    shell.login(1);
    const OcorrenciaModel alvo = ocorrenciaWhere(shell, QStringLiteral("resolvida"));
    QVERIFY(alvo.id > 0);
    shell.server().clearRequestLog();
    OcorrenciaDetalhePage* page = open(shell, alvo.id);
    QVERIFY(loaded(page));
    QVERIFY(requests(shell, "POST", ocorrenciaPath(alvo.id, "/travar")).isEmpty());
    QVERIFY(!page->lockHeld());
    QVERIFY(!page->lockedByOther());
    QVERIFY(!shown(child<QToolButton>(page, QStringLiteral("detalheLiberar"))));
    QVERIFY(!shown(child<QWidget>(page, QStringLiteral("detalheBanner"))));
    showTab(page, 3);
    QVERIFY(shown(child<QWidget>(page, QStringLiteral("detalheConcluir"))));

    // Nothing held, nothing given back.
    const QPointer<OcorrenciaDetalhePage> gone(page);
    shell.go(QStringLiteral("/dashboard"));
    QTRY_VERIFY(gone.isNull());
    settle(shell);
    QVERIFY(requests(shell, "POST", ocorrenciaPath(alvo.id, "/liberar")).isEmpty());
}

void TestOcorrenciaDetalhePage::holdOptions_data() {
    QTest::addColumn<int>("padrao");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("selected");
    // Fixed quick options. The server's default is added with "(padrão servidor)" only when it is
    // not already among them, as 45 is and 15 is not. "Outro (personalizado)" always comes last.
    const QStringList rapidas = {QStringLiteral("5 min"),  QStringLiteral("10 min"),
                                 QStringLiteral("15 min"), QStringLiteral("30 min"),
                                 QStringLiteral("60 min"), QStringLiteral("120 min")};
    QTest::newRow("45") << 45
                        << rapidas + QStringList{QStringLiteral("45 min (padrão servidor)"),
                                                 QStringLiteral("Outro (personalizado)")}
                        << QStringLiteral("45 min (padrão servidor)");
    QTest::newRow("15") << 15 << rapidas + QStringList{QStringLiteral("Outro (personalizado)")}
                        << QStringLiteral("15 min");
}

void TestOcorrenciaDetalhePage::holdOptions() {
    QFETCH(int, padrao);
    QFETCH(QStringList, expected);
    QFETCH(QString, selected);
    ShellFixture shell;
    shell.login(1);
    const OcorrenciaModel alvo = ocorrenciaWhere(shell, QStringLiteral("aberta"), livre);
    // Replaces the next /config answer, which is the first request the page makes.
    shell.server().respondNext("GET", QStringLiteral("/config"), 1, 200,
                               QByteArrayLiteral(R"({"ocorrencia_espera_minutes": )") +
                                   QByteArray::number(padrao) + '}');
    OcorrenciaDetalhePage* page = open(shell, alvo.id);
    QVERIFY(loaded(page));
    showTab(page, 3);
    auto* duracao = child<QComboBox>(page, QStringLiteral("detalheDuracao"));
    QVERIFY(shown(duracao));
    QCOMPARE(entries(duracao), expected);
    QCOMPARE(duracao->currentText(), selected);
    QCOMPARE(child<QLabel>(page, QStringLiteral("detalheEsperaPadrao"))->text(),
             QStringLiteral("Padrão do servidor: %1 min").arg(padrao));
    auto* colocar = child<QPushButton>(page, QStringLiteral("detalheColocarEspera"));
    // The button shows the minutes that would be sent, which start at the server's default.
    QCOMPARE(colocar->text(), QStringLiteral("Colocar em Espera (%1 min)").arg(padrao));

    // Picking another quick option changes what would be sent.
    choose(duracao, QStringLiteral("30 min"));
    QCOMPARE(colocar->text(), QStringLiteral("Colocar em Espera (30 min)"));
    // _minutosEsperaEfetivos gives the minutes a click would send.
    QCOMPARE(page->_minutosEsperaEfetivos(), std::optional<int>(30));
}

void TestOcorrenciaDetalhePage::customMinutes_data() {
    QTest::addColumn<QString>("typed");
    // Accepted input is 1 to 1440 inclusive once surrounding spaces are trimmed. A 0 here marks
    // rows that must be refused without a request.
    QTest::addColumn<int>("sent"); // 0: refused
    QTest::newRow("zero") << QStringLiteral("0") << 0;
    QTest::newRow("over a day") << QStringLiteral("1441") << 0;
    QTest::newRow("letters") << QStringLiteral("abc") << 0;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("spaces around") << QStringLiteral(" 90 ") << 90;
    QTest::newRow("whole day") << QStringLiteral("1440") << 1440;
}

void TestOcorrenciaDetalhePage::customMinutes() {
    QFETCH(QString, typed);
    QFETCH(int, sent);
    ShellFixture shell;
    shell.login(1);
    const OcorrenciaModel alvo = ocorrenciaWhere(shell, QStringLiteral("aberta"), livre);
    OcorrenciaDetalhePage* page = open(shell, alvo.id);
    QVERIFY(loaded(page));
    showTab(page, 3);
    auto* duracao = child<QComboBox>(page, QStringLiteral("detalheDuracao"));
    // "10 min" is picked first, so the custom field starts filled with 10 and going back restores
    // that option.
    choose(duracao, QStringLiteral("10 min"));
    choose(duracao, QStringLiteral("Outro (personalizado)"));

    auto* minutos = child<QLineEdit>(page, QStringLiteral("detalheMinutosPersonalizados"));
    QVERIFY(shown(minutos));
    // The custom field replaces the quick list, and the button loses its minutes while typing.
    QVERIFY(!shown(duracao));
    QCOMPARE(minutos->text(), QStringLiteral("10"));
    auto* colocar = child<QPushButton>(page, QStringLiteral("detalheColocarEspera"));
    QCOMPARE(colocar->text(), QStringLiteral("Colocar em Espera"));
    QVERIFY(shown(child<QPushButton>(page, QStringLiteral("detalheVoltarOpcoes"))));

    // The field starts filled with 10, so it is cleared before typing.
    minutos->clear();
    QTest::keyClicks(minutos, typed);
    shell.server().clearRequestLog();
    QTest::mouseClick(colocar, Qt::LeftButton);
    // A refused value shows the range message, leaves the page idle and on this screen, and sends
    // nothing.
    if (sent == 0) {
        QCOMPARE(lastSnack(shell), QStringLiteral("Informe um tempo entre 1 e 1440 minutos."));
        QVERIFY(!page->isBusy());
        settle(shell);
        QVERIFY(requests(shell, "POST", ocorrenciaPath(alvo.id, "/espera")).isEmpty());
        QCOMPARE(shell.page(), page);
        // Back to the quick options: the list shows the chosen time again.
        QTest::mouseClick(child<QPushButton>(page, QStringLiteral("detalheVoltarOpcoes")), Qt::LeftButton);
        QVERIFY(shown(duracao));
        QVERIFY(!shown(minutos));
        QCOMPARE(duracao->currentText(), QStringLiteral("10 min"));
        QCOMPARE(colocar->text(), QStringLiteral("Colocar em Espera (10 min)"));
        return;
    }
    // An accepted value sends one hold with the trimmed number and goes back to the queue.
    QTRY_COMPARE(shell.router().location(), kFila);
    const auto espera = requests(shell, "POST", ocorrenciaPath(alvo.id, "/espera"));
    QCOMPARE(espera.size(), 1);
    QCOMPARE(bodyOf(espera.first())["espera_minutos"], nlohmann::json(sent));
}

void TestOcorrenciaDetalhePage::conclusion_data() {
    QTest::addColumn<QString>("motivoLabel"); // empty: never touched
    QTest::addColumn<QString>("motivo");
    // An untouched reason list sends "outro". Picking "Falso alarme" sends "falso_alarme".
    QTest::newRow("default reason") << QString() << QStringLiteral("outro");
    QTest::newRow("chosen reason") << QStringLiteral("Falso alarme") << QStringLiteral("falso_alarme");
}

void TestOcorrenciaDetalhePage::conclusion() {
    QFETCH(QString, motivoLabel);
    QFETCH(QString, motivo);
    ShellFixture shell;
    shell.login(1);
    const OcorrenciaModel alvo = ocorrenciaWhere(shell, QStringLiteral("aberta"), livre);
    OcorrenciaDetalhePage* page = open(shell, alvo.id);
    QVERIFY(loaded(page));
    showTab(page, 3);
    auto* combo = child<QComboBox>(page, QStringLiteral("detalheMotivo"));
    QCOMPARE(entries(combo), (QStringList{QStringLiteral("Falso alarme"), QStringLiteral("Teste"),
                                          QStringLiteral("Cliente OK"), QStringLiteral("Despacho"),
                                          QStringLiteral("Outro")}));
    QCOMPARE(combo->currentText(), QStringLiteral("Outro"));
    if (!motivoLabel.isEmpty())
        choose(combo, motivoLabel);

    auto* concluir = child<BusyButton>(page, QStringLiteral("detalheConcluir"));
    QCOMPARE(concluir->text(), QStringLiteral("Concluir Ocorrência"));
    auto* descricao = child<QPlainTextEdit>(page, QStringLiteral("detalheConclusao"));
    // A description of spaces only is refused on the page, with no request and no busy state.
    QTest::keyClicks(descricao, QStringLiteral("   "));
    shell.server().clearRequestLog();
    QTest::mouseClick(concluir, Qt::LeftButton);
    QCOMPARE(lastSnack(shell), QStringLiteral("Informe a descrição da conclusão."));
    QVERIFY(!page->isBusy());

    descricao->setPlainText(QStringLiteral("Cliente confirmou teste do sensor."));
    // The answer to the conclusion is held back so the busy state can be seen.
    shell.server().delayNext("POST", ocorrenciaPath(alvo.id, "/resolver"), 1, 200);
    QTest::mouseClick(concluir, Qt::LeftButton);
    // While busy, the button reads "Concluindo…" and both conclusion and hold are disabled.
    QVERIFY(page->isBusy());
    QCOMPARE(concluir->text(), QStringLiteral("Concluindo…"));
    QVERIFY(!concluir->isEnabled());
    QVERIFY(!child<QPushButton>(page, QStringLiteral("detalheColocarEspera"))->isEnabled());

    QTRY_COMPARE(shell.router().location(), kFila);
    const auto resolver = requests(shell, "POST", ocorrenciaPath(alvo.id, "/resolver"));
    QCOMPARE(resolver.size(), 1);
    QCOMPARE(bodyOf(resolver.first()), (nlohmann::json{{"descricao", "Cliente confirmou teste do sensor."},
                                                       {"motivo", motivo.toStdString()}}));
    QVERIFY(snacks(shell).contains(QStringLiteral("Ocorrência concluída.")));
    // The current alert is cleared once the occurrence is concluded.
    QVERIFY(!shell.app().alertaAtual());
    QCOMPARE(runTask(shell.app().fetchOcorrencia(int(alvo.id))).status, QStringLiteral("resolvida"));
}

// An occurrence on hold hides the hold section and offers reopening instead. Its header shows when
// the hold ends, and the stored observation fills its field. Reopening sends one reopen, returns
// to the queue and then gives the lock back.
void TestOcorrenciaDetalhePage::onHoldOffersReopen() {
    ShellFixture shell;
    shell.login(1);
    const OcorrenciaModel alvo = ocorrenciaWhere(shell, QStringLiteral("espera"));
    QVERIFY(alvo.id > 0);
    OcorrenciaDetalhePage* page = open(shell, alvo.id);
    QVERIFY(loaded(page));
    showTab(page, 3);
    QVERIFY(!shown(child<QWidget>(page, QStringLiteral("detalheSecaoEspera"))));
    auto* reabrir = child<QPushButton>(page, QStringLiteral("detalheReabrir"));
    QVERIFY(shown(reabrir));
    QCOMPARE(reabrir->text(), QStringLiteral("Reabrir da Espera"));
    QVERIFY(child<QLabel>(tab(page, "tabConclusao"), QStringLiteral("headerEspera"))
                ->text()
                .startsWith(QStringLiteral("Espera até: ")));
    // The observation of the hold is in its field.
    QCOMPARE(child<QPlainTextEdit>(page, QStringLiteral("detalheObservacao"))->toPlainText(),
             alvo.observacao_operador.value_or(QString()));

    shell.server().clearRequestLog();
    QTest::mouseClick(reabrir, Qt::LeftButton);
    QTRY_COMPARE(shell.router().location(), kFila);
    QCOMPARE(requests(shell, "POST", ocorrenciaPath(alvo.id, "/reabrir")).size(), 1);
    // The release may come after the navigation, so it is awaited.
    QTRY_COMPARE(requests(shell, "POST", ocorrenciaPath(alvo.id, "/liberar")).size(), 1);
}

// Every way of leaving must give the lock back exactly once, and the server must then list no
// holder.
void TestOcorrenciaDetalhePage::releaseOnLeaving_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("side menu") << QStringLiteral("menu");
    QTest::newRow("navigation") << QStringLiteral("go");
    QTest::newRow("release button") << QStringLiteral("button");
    QTest::newRow("logout") << QStringLiteral("logout");
    QTest::newRow("window close") << QStringLiteral("close");
    // The screen's flag is cleared while a refresh asks for the lock again; the lock is still ours.
    QTest::newRow("after a refresh whose lock request failed") << QStringLiteral("refresh failed");
    QTest::newRow("while a refresh is out") << QStringLiteral("refresh out");
}

void TestOcorrenciaDetalhePage::releaseOnLeaving() {
    QFETCH(QString, how);
    ShellFixture shell;
    shell.login(1);
    const OcorrenciaModel alvo = ocorrenciaWhere(shell, QStringLiteral("aberta"), livre);
    OcorrenciaDetalhePage* page = open(shell, alvo.id);
    QVERIFY(loaded(page));
    QVERIFY(page->lockHeld());
    shell.server().clearRequestLog();

    if (how == QLatin1String("menu")) {
        // The drawer is opened first so its dashboard entry can be clicked.
        page->drawer()->open();
        QTest::mouseClick(child<QAbstractButton>(page, QStringLiteral("drawer_dashboard")), Qt::LeftButton);
        QTRY_COMPARE(shell.router().location(), QStringLiteral("/dashboard"));
    } else if (how == QLatin1String("go")) {
        shell.go(QStringLiteral("/liveEspera"));
    } else if (how == QLatin1String("button")) {
        auto* liberar = child<QToolButton>(page, QStringLiteral("detalheLiberar"));
        QCOMPARE(liberar->toolTip(), QStringLiteral("Liberar atendimento"));
        QTest::mouseClick(liberar, Qt::LeftButton);
        QTRY_COMPARE(shell.router().location(), kFila);
        QCOMPARE(lastSnack(shell), QStringLiteral("Atendimento liberado."));
    } else if (how == QLatin1String("logout")) {
        // Given back while the tokens still work, not after they were cleared.
        runTask(shell.app().logout());
        QCOMPARE(requests(shell, "POST", ocorrenciaPath(alvo.id, "/liberar")).size(), 1);
        QVERIFY(
            requests(shell, "POST", ocorrenciaPath(alvo.id, "/liberar")).first().hasHeader("Authorization"));
        shell.login(2);
    } else if (how.startsWith(QLatin1String("refresh"))) {
        // "refresh failed" answers the second lock request with a 500, so the page no longer
        // believes it holds a lock the server still gives it. "refresh out" holds that request
        // back and leaves while it is pending. Either way the release must still go out.
        if (how == QLatin1String("refresh failed"))
            shell.server().respondNext("POST", ocorrenciaPath(alvo.id, "/travar"), 1, 500,
                                       R"({"detail":"Falha interna."})");
        else
            shell.server().delayNext("POST", ocorrenciaPath(alvo.id, "/travar"), 1, 500);
        page->refresh();
        if (how == QLatin1String("refresh failed"))
            QVERIFY(loaded(page));
        else
            QTRY_COMPARE(requests(shell, "POST", ocorrenciaPath(alvo.id, "/travar")).size(), 1);
        QVERIFY(!page->lockHeld());
        shell.go(QStringLiteral("/liveEspera"));
    } else {
        // Shown first, since close() acts on a visible window. The question is pre-answered with
        // "Fechar".
        shell.window->show();
        // Signed in, closing asks first: "Fechar".
        DialogAnswers::setNextConfirm(true);
        shell.window->close();
        QTRY_VERIFY(!shell.window->isVisible());
    }
    // One release in every row, and the server confirms that no one holds the occurrence.
    QTRY_COMPARE(requests(shell, "POST", ocorrenciaPath(alvo.id, "/liberar")).size(), 1);
    QTRY_VERIFY(!runTask(shell.app().fetchOcorrencia(int(alvo.id))).operador_travado_id.has_value());
}

// Saving sends only the observation in a PATCH, not the draft conclusion. It shows a confirmation,
// adds one to the history count, and keeps both widgets and their text through a reload.
void TestOcorrenciaDetalhePage::observationSaved() {
    ShellFixture shell;
    shell.login(1);
    const OcorrenciaModel alvo = ocorrenciaWhere(shell, QStringLiteral("aberta"), livre);
    OcorrenciaDetalhePage* page = open(shell, alvo.id);
    QVERIFY(loaded(page));
    showTab(page, 3);
    auto* tabs = child<QTabWidget>(page, QStringLiteral("detalheTabs"));
    // The history count before saving, which the tab title must exceed by one afterwards.
    const int antes = int(runTask(shell.app().fetchOcorrenciaLogs(int(alvo.id))).size());
    auto* observacao = child<QPlainTextEdit>(page, QStringLiteral("detalheObservacao"));
    auto* conclusao = child<QPlainTextEdit>(page, QStringLiteral("detalheConclusao"));
    QTest::keyClicks(conclusao, QStringLiteral("Rascunho"));
    QTest::keyClicks(observacao, QStringLiteral("Vizinho avisado."));
    shell.server().clearRequestLog();
    QTest::mouseClick(child<QPushButton>(page, QStringLiteral("detalheSalvarObservacao")), Qt::LeftButton);
    QTRY_COMPARE(lastSnack(shell), QStringLiteral("Observação salva."));
    const auto patch = requests(shell, "PATCH", ocorrenciaPath(alvo.id, "/observacao"));
    QCOMPARE(patch.size(), 1);
    QCOMPARE(bodyOf(patch.first()), nlohmann::json::parse(R"({"texto": "Vizinho avisado."})"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Histórico (%1)").arg(antes + 1));
    QCOMPARE(observacao->toPlainText(), QStringLiteral("Vizinho avisado."));
    // Redraws and reloads keep the fields and what is typed in them; a reload puts the stored
    // observation into its field.
    page->refresh();
    QVERIFY(loaded(page));
    // Pointer comparison: a reload must keep the same widget objects, not build new ones.
    QCOMPARE(child<QPlainTextEdit>(page, QStringLiteral("detalheConclusao")), conclusao);
    QCOMPARE(conclusao->toPlainText(), QStringLiteral("Rascunho"));
    QCOMPARE(child<QPlainTextEdit>(page, QStringLiteral("detalheObservacao")), observacao);
    QCOMPARE(observacao->toPlainText(), QStringLiteral("Vizinho avisado."));
}

void TestOcorrenciaDetalhePage::failuresShown_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("rest");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("expected");
    // Each action must surface the server's detail from a 422 answer.
    QTest::newRow("hold") << QByteArray("POST") << QStringLiteral("/espera")
                          << QStringLiteral("detalheColocarEspera") << QStringLiteral("Tempo recusado.");
    QTest::newRow("conclude") << QByteArray("POST") << QStringLiteral("/resolver")
                              << QStringLiteral("detalheConcluir") << QStringLiteral("Tempo recusado.");
    QTest::newRow("observation") << QByteArray("PATCH") << QStringLiteral("/observacao")
                                 << QStringLiteral("detalheSalvarObservacao")
                                 << QStringLiteral("Tempo recusado.");
    QTest::newRow("release") << QByteArray("POST") << QStringLiteral("/liberar")
                             << QStringLiteral("detalheLiberar") << QStringLiteral("Tempo recusado.");
    // A conclusion the server never answers: the time-out's message, and no "Concluindo…" for minutes.
    QTest::newRow("conclude, no answer")
        << QByteArray("POST") << QStringLiteral("/resolver") << QStringLiteral("detalheConcluir")
        << QStringLiteral("O servidor não respondeu a tempo. Verifique a conexão e tente novamente.");
}

void TestOcorrenciaDetalhePage::failuresShown() {
    QFETCH(QByteArray, method);
    QFETCH(QString, rest);
    QFETCH(QString, button);
    QFETCH(QString, expected);
    ShellFixture shell;
    shell.login(1);
    const OcorrenciaModel alvo = ocorrenciaWhere(shell, QStringLiteral("aberta"), livre);
    OcorrenciaDetalhePage* page = open(shell, alvo.id);
    QVERIFY(loaded(page));
    showTab(page, 3);
    child<QPlainTextEdit>(page, QStringLiteral("detalheConclusao"))
        ->setPlainText(QStringLiteral("Verificado."));
    // The data tag marks the row whose request is never answered. Its delay is set far beyond the
    // client's timeout.
    const bool semResposta = QByteArray(QTest::currentDataTag()).endsWith("no answer");
    if (semResposta)
        shell.server().delayNext(method, ocorrenciaPath(alvo.id) + rest, 1, 600000);
    else
        shell.server().respondNext(method, ocorrenciaPath(alvo.id) + rest, 1, 422,
                                   R"({"detail":"Tempo recusado."})");
    QTest::mouseClick(child<QAbstractButton>(page, button), Qt::LeftButton);
    if (semResposta) {
        QVERIFY(page->isBusy());
        // The clock is advanced only once the request has reached the server, so the timeout is
        // already counting when time jumps.
        QTRY_COMPARE(requests(shell, method, ocorrenciaPath(alvo.id) + rest).size(), 1);
        // Moves the fixture's clock by the client's default timeout instead of waiting for it in
        // real time.
        shell.services.clock.advance(ApiClient::defaultTimeout);
    }
    // After any failure the page stays put, is idle, has conclusion enabled again and still holds
    // its lock.
    QTRY_COMPARE(lastSnack(shell), expected);
    QCOMPARE(shell.page(), page);
    QCOMPARE(shell.router().location(), QStringLiteral("/ocorrenciaDetalhe?id=") + QString::number(alvo.id));
    QVERIFY(!page->isBusy());
    QVERIFY(child<QAbstractButton>(page, QStringLiteral("detalheConcluir"))->isEnabled());
    QVERIFY(page->lockHeld());
}

void TestOcorrenciaDetalhePage::contactButtons_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("editable") << false;
    QTest::newRow("read-only") << true;
}

void TestOcorrenciaDetalhePage::contactButtons() {
    QFETCH(bool, readOnly);
    ShellFixture shell;
    shell.login(1);
    const OcorrenciaModel alvo = ocorrenciaWhere(shell, QStringLiteral("aberta"), livre);
    const QString contatos =
        QStringLiteral("/clientes/") + QString::number(*alvo.cliente_id) + QStringLiteral("/contatos");
    // Four contacts cover the trimming cases: a blank mobile with a padded landline, only a padded
    // e-mail, fields that are all blank, and every field present.
    shell.server().respondNext("GET", contatos, 1, 200, R"([
        {"nome": "Ana", "celular": "   ", "telefone": " (11) 3333-4444 ", "email": null, "local": "Portaria"},
        {"nome": "Bruno", "email": " bruno@exemplo.com.br "},
        {"nome": "Caio", "celular": "", "telefone": "", "email": "  "},
        {"nome": "Dora", "celular": "(11) 98888-7777", "telefone": "(11) 3333-0000", "email": "dora@exemplo.com"}])");
    if (readOnly)
        shell.server().respondNext("POST", ocorrenciaPath(alvo.id, "/travar"), 1, 409,
                                   R"({"detail":"Em uso."})");
    OcorrenciaDetalhePage* page = open(shell, alvo.id);
    QVERIFY(loaded(page));
    QWidget* cliente = tab(page, "tabCliente");
    QCOMPARE(labelTexts(cliente, QStringLiteral("contatoNome")),
             (QStringList{QStringLiteral("Ana"), QStringLiteral("Bruno"), QStringLiteral("Caio"),
                          QStringLiteral("Dora")}));

    struct Esperado {
        QString telefone, email;
        bool sms, enviarEmail, ligar;
    };
    // Blank and whitespace-only fields count as absent. The phone label shows the mobile when
    // there is one, else the landline. SMS and call are offered for any phone, and e-mail only for
    // an address.
    const QList<Esperado> esperados = {
        {QStringLiteral("Tel: (11) 3333-4444"), QString(), true, false, true},
        {QString(), QStringLiteral("E-mail: bruno@exemplo.com.br"), false, true, false},
        {QString(), QString(), false, false, false},
        {QStringLiteral("Tel: (11) 98888-7777"), QStringLiteral("E-mail: dora@exemplo.com"), true, true,
         true},
    };
    for (int i = 0; i < esperados.size(); ++i) {
        const Esperado& e = esperados.at(i);
        QWidget* card = child<QWidget>(cliente, QStringLiteral("contatoCard_") + QString::number(i));
        QVERIFY(card);
        auto* tel = child<QLabel>(card, QStringLiteral("contatoTelefone"));
        // A label that is not there compares as an empty string, matching an expected absence.
        QCOMPARE(tel ? tel->text() : QString(), e.telefone);
        auto* email = child<QLabel>(card, QStringLiteral("contatoEmail"));
        QCOMPARE(email ? email->text() : QString(), e.email);
        const QString key = QString::number(i);
        // A read-only screen builds no contact buttons at all.
        QCOMPARE(child<QPushButton>(card, QStringLiteral("contatoSms_") + key) != nullptr,
                 e.sms && !readOnly);
        QCOMPARE(child<QPushButton>(card, QStringLiteral("contatoEnviarEmail_") + key) != nullptr,
                 e.enviarEmail && !readOnly);
        QCOMPARE(child<QPushButton>(card, QStringLiteral("contatoLigar_") + key) != nullptr,
                 e.ligar && !readOnly);
    }
    QCOMPARE(child<QLabel>(child<QWidget>(cliente, QStringLiteral("contatoCard_0")),
                           QStringLiteral("contatoLocal"))
                 ->text(),
             QStringLiteral("Portaria"));
}

void TestOcorrenciaDetalhePage::sendResultMessages_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("expected");
    // Success reads "<type> enviado para <x>.", where x is the answer's destination if given, else
    // the contact's name. Failure reads "Falha: " followed by the detail or "erro desconhecido". A
    // 409 shows the server's detail, and a non-object answer shows the generic message.
    QTest::newRow("sms ok, no destination") << QStringLiteral("contatoSms_0") << QByteArray(R"({"ok": true})")
                                            << QStringLiteral("SMS enviado para Ana.");
    QTest::newRow("email ok") << QStringLiteral("contatoEnviarEmail_0")
                              << QByteArray(R"({"ok": true, "destino": "ana@exemplo.com"})")
                              << QStringLiteral("EMAIL enviado para ana@exemplo.com.");
    QTest::newRow("failed, no detail") << QStringLiteral("contatoSms_0") << QByteArray(R"({"ok": false})")
                                       << QStringLiteral("Falha: erro desconhecido");
    QTest::newRow("failed with detail") << QStringLiteral("contatoLigar_0")
                                        << QByteArray(R"({"ok": false, "detalhe": "Gateway fora do ar."})")
                                        << QStringLiteral("Falha: Gateway fora do ar.");
    // An empty answer marks the row that gets a 409 instead of a 200.
    QTest::newRow("refused") << QStringLiteral("contatoSms_0") << QByteArray()
                             << QStringLiteral("Ocorrência em atendimento por Outra Pessoa.");
    QTest::newRow("undecodable answer")
        << QStringLiteral("contatoSms_0") << QByteArray("[]")
        << QStringLiteral("O servidor enviou uma resposta que o console não entende.");
}

void TestOcorrenciaDetalhePage::sendResultMessages() {
    QFETCH(QString, button);
    QFETCH(QByteArray, answer);
    QFETCH(QString, expected);
    ShellFixture shell;
    shell.login(1);
    const OcorrenciaModel alvo = ocorrenciaWhere(shell, QStringLiteral("aberta"), livre);
    const QString contatos =
        QStringLiteral("/clientes/") + QString::number(*alvo.cliente_id) + QStringLiteral("/contatos");
    shell.server().respondNext(
        "GET", contatos, 1, 200,
        R"([{"nome": "Ana", "celular": "(11) 98888-7777", "email": "ana@exemplo.com"}])");
    OcorrenciaDetalhePage* page = open(shell, alvo.id);
    QVERIFY(loaded(page));
    const QString path = ocorrenciaPath(alvo.id, "/comunicacao");
    if (answer.isEmpty())
        shell.server().respondNext("POST", path, 1, 409,
                                   R"({"detail":"Ocorrência em atendimento por Outra Pessoa."})");
    else
        shell.server().respondNext("POST", path, 1, 200, answer);
    shell.server().clearRequestLog();
    auto* send = child<QPushButton>(page, button);
    QVERIFY(send);
    QTest::mouseClick(send, Qt::LeftButton);
    // Every button of the contact waits for the answer.
    QVERIFY(!child<QPushButton>(page, QStringLiteral("contatoSms_0"))->isEnabled());
    QVERIFY(!child<QPushButton>(page, QStringLiteral("contatoLigar_0"))->isEnabled());

    // startsWith, since the message may carry more after the expected text.
    QTRY_VERIFY(lastSnack(shell).startsWith(expected));
    const auto enviados = requests(shell, "POST", path);
    QCOMPARE(enviados.size(), 1);
    QCOMPARE(bodyOf(enviados.first())["contato_nome"], nlohmann::json("Ana"));
    QTRY_VERIFY(child<QPushButton>(page, QStringLiteral("contatoSms_0"))->isEnabled());
    // None of these answers carries a call address, so nothing is handed to the launcher.
    QVERIFY(shell.urlLauncher->opened.isEmpty());
}

void TestOcorrenciaDetalhePage::callThroughTheLauncher() {
    ShellFixture shell;
    shell.login(1);
    // A client with a contact that has a phone, as the demo data has it.
    OcorrenciaModel alvo;
    QString nome;
    for (const OcorrenciaModel& o : runTask(shell.app().fetchOcorrencias(QStringLiteral("aberta")))) {
        if (!livre(o) || !o.cliente_id)
            continue;
        for (const nlohmann::json& c : runTask(shell.app().fetchClienteContatos(int(*o.cliente_id)))) {
            if (!QString::fromStdString(c.value("celular", std::string())).trimmed().isEmpty()) {
                nome = QString::fromStdString(c.value("nome", std::string()));
                break;
            }
        }
        if (!nome.isEmpty()) {
            alvo = o;
            break;
        }
    }
    QVERIFY(alvo.id > 0);
    OcorrenciaDetalhePage* page = open(shell, alvo.id);
    QVERIFY(loaded(page));
    auto* tabs = child<QTabWidget>(page, QStringLiteral("detalheTabs"));
    const int historico = int(runTask(shell.app().fetchOcorrenciaLogs(int(alvo.id))).size());
    QWidget* cliente = tab(page, "tabCliente");
    const int index = int(labelTexts(cliente, QStringLiteral("contatoNome")).indexOf(nome));
    QVERIFY(index >= 0);
    // No communication record is listed before the call.
    QVERIFY(!child<QWidget>(cliente, QStringLiteral("comunicacao_0")));

    QTest::mouseClick(child<QPushButton>(cliente, QStringLiteral("contatoLigar_") + QString::number(index)),
                      Qt::LeftButton);
    QTRY_VERIFY(lastSnack(shell).startsWith(QStringLiteral("LIGACAO enviado para ")));
    // A successful call hands one tel: address to the launcher. The new record is then listed
    // first, with the phone icon, and the history count grows by one.
    QCOMPARE(shell.urlLauncher->opened.size(), 1);
    QCOMPARE(shell.urlLauncher->opened.first().scheme(), QStringLiteral("tel"));
    QVERIFY(shell.urlLauncher->opened.first().toString().startsWith(QStringLiteral("tel:+55")));
    // The new record is listed and counted.
    QTRY_VERIFY(child<QWidget>(cliente, QStringLiteral("comunicacao_0")));
    QVERIFY(child<QLabel>(child<QWidget>(cliente, QStringLiteral("comunicacao_0")),
                          QStringLiteral("comunicacaoTitulo"))
                ->text()
                .startsWith(QStringLiteral("LIGACAO → ")));
    QCOMPARE(child<QLabel>(child<QWidget>(cliente, QStringLiteral("comunicacao_0")),
                           QStringLiteral("comunicacaoIcone"))
                 ->property("icone")
                 .toString(),
             QStringLiteral("phone"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Histórico (%1)").arg(historico + 1));
}

void TestOcorrenciaDetalhePage::onlyTelAddressesLaunched_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("answer");
    // Only a call answer with a tel: address is handed to the launcher. Web and file addresses are
    // dropped, and so is a tel address in an SMS answer.
    QTest::addColumn<QString>("opened"); // empty: nothing handed over
    QTest::newRow("tel") << QStringLiteral("contatoLigar_0")
                         << QByteArray(R"({"ok": true, "tel_uri": "tel:+5511988887777"})")
                         << QStringLiteral("tel:+5511988887777");
    const auto answerWith = [](const char* uri) {
        const nlohmann::json answer = {{"ok", true}, {"tel_uri", uri}};
        return QByteArray::fromStdString(answer.dump());
    };
    QTest::newRow("web address") << QStringLiteral("contatoLigar_0")
                                 << answerWith("https:"
                                               "//exemplo.com/ligar")
                                 << QString();
    QTest::newRow("program") << QStringLiteral("contatoLigar_0")
                             << answerWith("file:"
                                           "///usr/bin/xterm")
                             << QString();
    QTest::newRow("not a call") << QStringLiteral("contatoSms_0")
                                << QByteArray(R"({"ok": true, "tel_uri": "tel:+5511988887777"})")
                                << QString();
}

void TestOcorrenciaDetalhePage::onlyTelAddressesLaunched() {
    QFETCH(QString, button);
    QFETCH(QByteArray, answer);
    QFETCH(QString, opened);
    ShellFixture shell;
    shell.login(1);
    const OcorrenciaModel alvo = ocorrenciaWhere(shell, QStringLiteral("aberta"), livre);
    const QString contatos =
        QStringLiteral("/clientes/") + QString::number(*alvo.cliente_id) + QStringLiteral("/contatos");
    shell.server().respondNext("GET", contatos, 1, 200, R"([{"nome": "Ana", "celular": "(11) 98888-7777"}])");
    OcorrenciaDetalhePage* page = open(shell, alvo.id);
    QVERIFY(loaded(page));
    shell.server().respondNext("POST", ocorrenciaPath(alvo.id, "/comunicacao"), 1, 200, answer);
    QTest::mouseClick(child<QPushButton>(page, button), Qt::LeftButton);
    // The success message appears in every row, whether or not anything was launched.
    QTRY_VERIFY(lastSnack(shell).contains(QStringLiteral(" enviado para Ana.")));
    if (opened.isEmpty()) {
        QVERIFY(shell.urlLauncher->opened.isEmpty());
    } else {
        QCOMPARE(shell.urlLauncher->opened.size(), 1);
        QCOMPARE(shell.urlLauncher->opened.first().toString(), opened);
    }
}

void TestOcorrenciaDetalhePage::historyActions_data() {
    QTest::addColumn<QString>("acao");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QColor>("color");
    // Each action maps to a label, an icon name and a colour. An unknown action is shown by its
    // raw name, with the fallback icon and colour that "travada" also gets.
    QTest::newRow("travada") << QStringLiteral("travada") << QStringLiteral("Atendimento iniciado")
                             << QStringLiteral("history") << QColor(0x9E, 0x9E, 0x9E);
    QTest::newRow("unknown") << QStringLiteral("migrada_sistema") << QStringLiteral("migrada_sistema")
                             << QStringLiteral("history") << QColor(0x9E, 0x9E, 0x9E);
    QTest::newRow("criada") << QStringLiteral("criada") << QStringLiteral("Ocorrência criada")
                            << QStringLiteral("add_alert") << QColor(0x9E, 0x9E, 0x9E);
    QTest::newRow("em_espera") << QStringLiteral("em_espera") << QStringLiteral("Colocada em espera")
                               << QStringLiteral("pause_circle") << QColor(0xFF, 0x98, 0x00);
    QTest::newRow("reativada_espera")
        << QStringLiteral("reativada_espera") << QStringLiteral("Reativada (fim da espera)")
        << QStringLiteral("play_arrow") << QColor(0x21, 0x96, 0xF3);
    QTest::newRow("resolvida") << QStringLiteral("resolvida") << QStringLiteral("Concluída")
                               << QStringLiteral("check_circle") << QColor(0x4C, 0xAF, 0x50);
    QTest::newRow("email_enviado") << QStringLiteral("email_enviado") << QStringLiteral("E-mail enviado")
                                   << QStringLiteral("email") << QColor(0x67, 0x3A, 0xB7);
    QTest::newRow("observacao") << QStringLiteral("observacao") << QStringLiteral("Observação registrada")
                                << QStringLiteral("edit_note") << QColor(0x00, 0x96, 0x88);
}

void TestOcorrenciaDetalhePage::historyActions() {
    QFETCH(QString, acao);
    QFETCH(QString, label);
    QFETCH(QString, icon);
    QFETCH(QColor, color);
    ShellFixture shell;
    shell.login(1);
    const OcorrenciaModel alvo = ocorrenciaWhere(shell, QStringLiteral("resolvida"));
    // Two records. The first has an empty detail, to check that no detail line is built for it.
    const nlohmann::json logs = {
        {{"acao", "criada"}, {"detalhe", ""}, {"criado_em", "2024-05-01T10:00:00"}},
        {{"acao", acao.toStdString()}, {"detalhe", "Detalhe da ação."}, {"criado_em", "2024-05-01T10:05:00"}},
    };
    shell.server().respondNext("GET", ocorrenciaPath(alvo.id, "/logs"), 1, 200,
                               QByteArray::fromStdString(logs.dump()));
    OcorrenciaDetalhePage* page = open(shell, alvo.id);
    QVERIFY(loaded(page));
    QCOMPARE(child<QTabWidget>(page, QStringLiteral("detalheTabs"))->tabText(2),
             QStringLiteral("Histórico (2)"));
    showTab(page, 2);
    QWidget* historico = tab(page, "tabHistorico");
    QWidget* row = child<QWidget>(historico, QStringLiteral("historico_1"));
    QVERIFY(row);
    QCOMPARE(child<QLabel>(row, QStringLiteral("historicoTitulo"))->text(), label);
    QCOMPARE(child<QLabel>(row, QStringLiteral("historicoDetalhe"))->text(),
             QStringLiteral("Detalhe da ação."));
    // Local time, the server's text as the tooltip.
    QCOMPARE(child<QLabel>(row, QStringLiteral("historicoData"))->text(),
             QStringLiteral("01/05/2024 10:05:00"));
    QCOMPARE(child<QLabel>(row, QStringLiteral("historicoData"))->toolTip(),
             QStringLiteral("2024-05-01T10:05:00"));
    auto* badge = child<QLabel>(row, QStringLiteral("historicoIcone"));
    QCOMPARE(badge->property("icone").toString(), icon);
    QCOMPARE(badge->property("cor").value<QColor>(), color);
    // The round background: the colour at 15 % in a corner of the circle's box, away from the icon.
    const QImage image = badge->pixmap().toImage();
    const QColor fundo = image.pixelColor(image.width() / 2, int(image.height() * 0.08));
    for (const auto& [got, want] :
         {std::pair{fundo.red(), color.red()}, std::pair{fundo.green(), color.green()},
          std::pair{fundo.blue(), color.blue()}})
        QVERIFY2(qAbs(got - want) <= 6, qPrintable(fundo.name()));
    QVERIFY(qAbs(fundo.alphaF() - 0.15) < 0.03);
    // A record without detail shows no detail line.
    QVERIFY(!child<QLabel>(child<QWidget>(historico, QStringLiteral("historico_0")),
                           QStringLiteral("historicoDetalhe")));
}

// A lock refused for another reason than a colleague holding it: read-only with the error and a
// retry, so two operators never dispatch on one occurrence.
void TestOcorrenciaDetalhePage::lockFailureIsReadOnlyWithRetry() {
    ShellFixture shell;
    shell.login(1);
    const OcorrenciaModel alvo = ocorrenciaWhere(shell, QStringLiteral("aberta"), livre);
    // The 500 answers only the first lock request, so the retry can succeed.
    shell.server().respondNext("POST", ocorrenciaPath(alvo.id, "/travar"), 1, 500,
                               R"({"detail":"Banco indisponível."})");
    OcorrenciaDetalhePage* page = open(shell, alvo.id);
    QVERIFY(loaded(page));
    QVERIFY(!page->lockHeld());
    QVERIFY(page->somenteLeitura());
    // lockError carries the server's detail, and the banner shows it. Conclusion and take-over
    // stay hidden.
    QCOMPARE(page->lockError(), std::optional<QString>(QStringLiteral("Banco indisponível.")));
    QVERIFY(shown(child<QWidget>(page, QStringLiteral("detalheBanner"))));
    QVERIFY(child<QLabel>(page, QStringLiteral("detalheBannerTexto"))
                ->text()
                .contains(QStringLiteral("Banco indisponível.")));
    showTab(page, 3);
    QVERIFY(!shown(child<QWidget>(page, QStringLiteral("detalheConcluir"))));
    QVERIFY(!shown(child<QWidget>(page, QStringLiteral("detalheAssumir"))));

    auto* retry = child<QPushButton>(page, QStringLiteral("detalheAtualizar"));
    // The banner's button reads "Tentar novamente" here. Clicking it reloads and takes the lock.
    QCOMPARE(retry->text(), QStringLiteral("Tentar novamente"));
    QTest::mouseClick(retry, Qt::LeftButton);
    QTRY_VERIFY(page->lockHeld());
    QVERIFY(loaded(page));
    QVERIFY(!page->somenteLeitura());
    QVERIFY(!shown(child<QWidget>(page, QStringLiteral("detalheBanner"))));
    QVERIFY(shown(child<QWidget>(page, QStringLiteral("detalheConcluir"))));
}

// One failing part does not hide the others: the contacts arrive although the history failed,
// the failure is named with its error, and a retry loads only what failed.
void TestOcorrenciaDetalhePage::partialLoadShowsWhatArrived() {
    ShellFixture shell;
    shell.login(1);
    const OcorrenciaModel alvo = ocorrenciaWhere(shell, QStringLiteral("aberta"), livre);
    shell.server().respondNext(
        "GET", QStringLiteral("/clientes/") + QString::number(*alvo.cliente_id) + QStringLiteral("/contatos"),
        1, 200, R"([{"nome": "Ana", "telefone": "(11) 3333-4444"}])");
    shell.server().respondNext("GET", ocorrenciaPath(alvo.id, "/logs"), 1, 500,
                               R"({"detail":"Histórico indisponível."})");
    OcorrenciaDetalhePage* page = open(shell, alvo.id);
    QVERIFY(loaded(page));
    QVERIFY(page->lockHeld());
    // Only the history failed, so it alone is listed. The notice names the server's error.
    QCOMPARE(page->partesComFalha(), QStringList{QStringLiteral("histórico")});
    auto* aviso = child<NoticeCard>(page, QStringLiteral("detalheFalhaParcial"));
    QVERIFY(shown(aviso));
    QVERIFY(aviso->titleLabel()->text().contains(QStringLiteral("Histórico indisponível.")));
    QVERIFY(child<QPushButton>(tab(page, "tabCliente"), QStringLiteral("contatoLigar_0")));
    // The connection is still requested although the history, an earlier step, failed: a failure
    // does not stop the steps after it.
    QVERIFY(!requests(shell, "GET",
                      QStringLiteral("/clientes/") + QString::number(*alvo.cliente_id) +
                          QStringLiteral("/conexao"))
                 .isEmpty());

    shell.server().clearRequestLog();
    QTest::mouseClick(child<QPushButton>(page, QStringLiteral("detalheTentarPartes")), Qt::LeftButton);
    QTRY_VERIFY(page->partesComFalha().isEmpty());
    QVERIFY(loaded(page));
    QVERIFY(!shown(aviso));
    // The retry asks again only for the history, with no events and no new lock request.
    QCOMPARE(requests(shell, "GET", ocorrenciaPath(alvo.id, "/logs")).size(), 1);
    QVERIFY(requests(shell, "GET", ocorrenciaPath(alvo.id, "/eventos")).isEmpty());
    QVERIFY(requests(shell, "POST", ocorrenciaPath(alvo.id, "/travar")).isEmpty());
}

void TestOcorrenciaDetalhePage::clientInfo() {
    ShellFixture shell;
    shell.login(1);
    const OcorrenciaModel alvo = ocorrenciaWhere(shell, QStringLiteral("resolvida"));
    const QString cliente = QStringLiteral("/clientes/") + QString::number(*alvo.cliente_id);
    // The address tile joins street and number, then a comma and the city. A null or missing value
    // shows "—".
    shell.server().respondNext("GET", cliente + QStringLiteral("/info"), 1, 200, R"({
        "flags_label": "Sem disparo de desconexão", "endereco": "Rua das Flores", "numero": 120,
        "cidade": "Curitiba", "telefones": "(41) 3333-2222", "palavra_chave": null})");
    shell.server().respondNext("GET", cliente + QStringLiteral("/conexao"), 1, 200,
                               R"({"status": "online", "ip": "10.0.0.7", "ultimo": null})");
    shell.server().respondNext("GET", ocorrenciaPath(alvo.id, "/comunicacao/logs"), 1, 200, R"([
        {"tipo": "sms", "destino": "(41) 99999-0000", "status": "enviado", "detalhe": "SMS aceito.", "criado_em": "2024-05-01T10:00:00"},
        {"tipo": "email", "destino": "a@b.com", "status": "falha", "detalhe": "", "criado_em": "2024-05-01T10:01:00"}])");
    shell.server().respondNext("GET", ocorrenciaPath(alvo.id, "/eventos"), 1, 200, "[]");
    OcorrenciaDetalhePage* page = open(shell, alvo.id);
    QVERIFY(loaded(page));
    QWidget* tabCliente = tab(page, "tabCliente");
    const auto valor = [tabCliente](const char* name) {
        QWidget* tile = tabCliente->findChild<QWidget*>(QLatin1String(name));
        return tile ? tile->findChild<QLabel*>(QStringLiteral("infoValor"))->text()
                    : QStringLiteral("<none>");
    };
    QCOMPARE(child<QLabel>(tabCliente, QStringLiteral("clienteFlagsTitulo"))->text(),
             QStringLiteral("Flags ativas: Sem disparo de desconexão"));
    QCOMPARE(valor("info_endereco"), QStringLiteral("Rua das Flores 120, Curitiba"));
    QCOMPARE(valor("info_telefones"), QStringLiteral("(41) 3333-2222"));
    QCOMPARE(valor("info_palavraChave"), QStringLiteral("—"));
    QCOMPARE(valor("info_empresa"), QStringLiteral("—"));
    QCOMPARE(valor("conexao_status"), QStringLiteral("online"));
    QCOMPARE(valor("conexao_ip"), QStringLiteral("10.0.0.7"));
    QCOMPARE(valor("conexao_ultimo"), QStringLiteral("—"));
    QCOMPARE(labelTexts(tabCliente, QStringLiteral("comunicacaoTitulo")),
             (QStringList{QStringLiteral("SMS → (41) 99999-0000 (enviado)"),
                          QStringLiteral("EMAIL → a@b.com (falha)")}));
    // The detail line is the record's detail, a dot and the local time, or just the time when the
    // detail is empty.
    QCOMPARE(labelTexts(tabCliente, QStringLiteral("comunicacaoDetalhe")),
             (QStringList{QStringLiteral("SMS aceito. · 01/05/2024 10:00:00"),
                          QStringLiteral("01/05/2024 10:01:00")}));
    showTab(page, 1);
    QCOMPARE(child<QLabel>(page, QStringLiteral("eventosVazio"))->text(),
             QStringLiteral("Nenhum evento nesta ocorrência."));

    // Without flags (absent or empty) there is no flag card.
    shell.server().respondNext("GET", cliente + QStringLiteral("/info"), 1, 200, R"({"flags_label": ""})");
    page->refresh();
    QVERIFY(loaded(page));
    QVERIFY(!child<QWidget>(tabCliente, QStringLiteral("clienteFlags")));
    QCOMPARE(valor("info_endereco"), QStringLiteral(" , "));
}

// QTEST_MAIN supplies main(), which runs every declared private slot in order.
QTEST_MAIN(TestOcorrenciaDetalhePage)
#include "test_ocorrencia_detalhe_page.moc"
