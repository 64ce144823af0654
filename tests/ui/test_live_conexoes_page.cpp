/*
 * Tests the IP connections page in two layers: pure helpers in conexoes, then the live page driven
 * through ShellFixture against the demo server. The helper checks cover status visuals, route
 * filters and titles, card rows, search text, and the incremental rebuild in ConexaoRows. The live
 * checks cover route filter and chips, case-insensitive search, the detail sheet of a connection
 * without a record, and blocking then unblocking. Live tests open the page through the router and
 * wait for rows, read posted bodies back from the server's request log, and script dialog answers
 * through DialogAnswers.
 */
#include "app_state/app_services.h"
#include "components/bottom_sheet.h"
#include "components/card_list.h"
#include "components/dialog_answers.h"
#include "components/form_dialog.h"
#include "components/notice_card.h"
#include "components/top_bar.h"
#include "config/route_paths.h"
#include "pages/live_conexoes_page/conexao_status.h"
#include "pages/live_conexoes_page/live_conexoes_page.h"
#include "run_task.h"
#include "shell/theme.h"
#include "shell_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace korva;
using namespace korva::test;

namespace {

// FilterKeyRole holds the value the status filter matches on; the tests compare it with status
// names.
QStringList statusesShown(LiveConexoesPage* page) {
    QStringList out;
    QAbstractItemModel* model = page->lista()->model();
    for (int i = 0; i < model->rowCount(); ++i)
        out << model->index(i, 0).data(CardListModel::FilterKeyRole).toString();
    return out;
}

// Waits up to 5 s for loading to end with at least one row. qFatal aborts the whole test binary if
// that never happens, because every caller needs rows.
LiveConexoesPage* abrir(ShellFixture& shell, const QString& status = {}) {
    auto* page = static_cast<LiveConexoesPage*>(shell.go(routes::liveConexoes(status)));
    if (!QTest::qWaitFor([page] { return !page->isLoading() && page->lista()->model()->rowCount() > 0; },
                         5000))
        qFatal("connections did not load");
    return page;
}

// Walks the request log from newest to oldest, so it returns the body of the latest POST to that
// path. With no such POST it returns JSON null, and field lookups on it then fail the comparisons.
nlohmann::json ultimoCorpo(ShellFixture& shell, const QString& path) {
    const QList<demo::LoggedRequest> log = shell.server().requestLog();
    for (auto it = log.crbegin(); it != log.crend(); ++it) {
        if (it->method == "POST" && it->path == path)
            return nlohmann::json::parse(it->body.toStdString());
    }
    return nullptr;
}

} // namespace

class TestLiveConexoesPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initUiTestCase(); }
    // Runs before every test, so form answers scripted in one test cannot be consumed by the next.
    void init() { DialogAnswers::reset(); }

    // The four known statuses get their own colour, icon and label. Any other value keeps its raw
    // text, in grey with the "cloud_off" icon.
    void visualStatus_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("label");
        QTest::newRow("online") << "online" << StateColors::green << "cloud_done"
                                << "Online";
        QTest::newRow("bloqueado") << "bloqueado" << StateColors::red << "block"
                                   << "Bloqueado";
        QTest::newRow("sem_sinal") << "sem_sinal" << StateColors::orange << "wifi_off"
                                   << "Sem sinal";
        QTest::newRow("offline") << "offline" << StateColors::deepOrange << "cloud_off"
                                 << "Desconectado";
        QTest::newRow("other: the raw text in grey") << "manutencao" << StateColors::grey << "cloud_off"
                                                     << "manutencao";
    }
    void visualStatus() {
        QFETCH(QString, status);
        QFETCH(QColor, color);
        QFETCH(QString, icon);
        QFETCH(QString, label);
        const conexoes::VisualStatus visual = conexoes::visualStatus(status);
        QCOMPARE(visual.color, color);
        QCOMPARE(visual.icon, icon);
        QCOMPARE(visual.label, label);
    }

    // The route status "offline" maps to the "offline_all" filter, which covers three statuses; no
    // status means no filter. An unknown filter covers nothing, and no filter gives the general
    // title.
    void filtersAndTitles() {
        QCOMPARE(conexoes::filtroDaRota(QStringLiteral("offline")), QStringLiteral("offline_all"));
        QCOMPARE(conexoes::filtroDaRota(QString()), std::nullopt);
        QCOMPARE(conexoes::statusesOf(QStringLiteral("offline_all")),
                 QStringList(
                     {QStringLiteral("sem_sinal"), QStringLiteral("offline"), QStringLiteral("bloqueado")}));
        QVERIFY(conexoes::statusesOf(QStringLiteral("desconhecido")).isEmpty());
        QCOMPARE(conexoes::titulo(QStringLiteral("online")), QStringLiteral("Conexões Online"));
        QCOMPARE(conexoes::titulo(std::nullopt), QStringLiteral("Conexões IP"));
    }

    // Without an id the title is "Sem cadastro" and the trailing icon "info". The subtitle shows
    // the manufacturer upper-cased and "sem IP" when there is no IP. With an id, the trimmed code
    // and client are joined by an em dash, e.g. " 0042 " and "Padaria " give "0042 — Padaria", and
    // the icon becomes a chevron.
    void rowOfAConnection() {
        ConexaoModel c;
        c.status = QStringLiteral("online");
        c.fabricante = QStringLiteral("jfl");
        c.mac_detectado = QStringLiteral("AA:BB:CC:00:11:22");
        CardRow row = conexoes::row(c);
        QCOMPARE(row.title, QStringLiteral("Sem cadastro"));
        QCOMPARE(row.subtitle, QStringLiteral("Online · JFL · sem IP · AA:BB:CC:00:11:22"));
        QCOMPARE(row.trailingIcon, QStringLiteral("info"));
        c.id = 9;
        c.ip = QStringLiteral("10.0.0.9");
        c.codigo_conta_detectada = QStringLiteral(" 0042 ");
        c.cliente_nome = QStringLiteral("Padaria ");
        row = conexoes::row(c);
        QCOMPARE(row.title, QStringLiteral("0042 — Padaria"));
        QCOMPARE(row.trailingIcon, QStringLiteral("chevron_right"));
    }

    // The search text is Qt's lower case of what the card is searched by, whatever the script.
    void searchTextIsLowerCase_data() {
        QTest::addColumn<QString>("nome");
        QTest::newRow("ascii") << QStringLiteral("Padaria BOM Pao");
        QTest::newRow("accents") << QStringLiteral("Residência JOÃO — AÇOUGUE Ção");
        QTest::newRow("dotted capital I") << QStringLiteral("İSTANBUL Kebab İi");
        QTest::newRow("greek and cyrillic") << QStringLiteral("ΣΟΦΙΑ ΟΔΟΣ Москва");
        QTest::newRow("beyond the BMP") << QStringLiteral("Café \U00010400\U00010401 Deseret");
    }
    void searchTextIsLowerCase() {
        QFETCH(QString, nome);
        ConexaoModel c;
        c.id = 3;
        c.codigo_conta_detectada = QStringLiteral("00AB");
        c.cliente_nome = nome;
        c.ip = QStringLiteral("10.0.0.3");
        c.mac_detectado = QStringLiteral("AA:BB:CC:00:11:22");
        c.fabricante = QStringLiteral("Intelbras");
        c.status = QStringLiteral("online");
        const QString esperado =
            QStringList{*c.codigo_conta_detectada, nome, c.ip, *c.mac_detectado, c.fabricante, c.status}
                .join(u' ')
                .toLower();
        QCOMPARE(conexoes::row(c).searchText, esperado);
    }

    // A reload reuses the cards it can: through each kind of reload the model shows exactly the
    // cards a fresh build gives, the records follow the newest list (keepalive included), cards that
    // left are forgotten, and the model signals one change per run of changed cards, nothing more.
    void reloadsKeepTheModelEqualToAFreshBuild() {
        const auto c = [](qint64 id, const char* status, const char* keepalive = "10:00") {
            ConexaoModel conexao;
            conexao.id = id;
            conexao.ip = QStringLiteral("10.0.0.%1").arg(id);
            conexao.fabricante = QStringLiteral("jfl");
            conexao.status = QString::fromLatin1(status);
            conexao.ultimo_keepalive = QString::fromLatin1(keepalive);
            return conexao;
        };
        struct Step {
            const char* what;
            QList<ConexaoModel> lista;
            int changes; // dataChanged signals; -1: rows come, go or move
        };
        // Each step is diffed against the one before it. Keepalive-only changes must signal
        // nothing. 2 and 3 changing side by side form one run (1 signal), while 1 and 4 changing
        // with unchanged cards between form two runs (2 signals).
        const QList<Step> steps = {
            {"first load", {c(1, "online"), c(2, "online"), c(3, "offline"), c(4, "online")}, -1},
            {"only keepalives moved",
             {c(1, "online", "10:01"), c(2, "online", "10:01"), c(3, "offline"), c(4, "online", "10:01")},
             0},
            {"two cards side by side",
             {c(1, "online"), c(2, "bloqueado"), c(3, "online"), c(4, "online")},
             1},
            {"two cards apart", {c(1, "sem_sinal"), c(2, "bloqueado"), c(3, "online"), c(4, "offline")}, 2},
            {"reordered, one gone, one new",
             {c(4, "online", "10:02"), c(2, "bloqueado"), c(5, "online")},
             -1},
            {"a record without id twice",
             {c(4, "online"), c(0, "online"), c(0, "offline"), c(5, "online")},
             -1},
        };
        // The model and the ConexaoRows are shared across all steps, so every update is measured
        // against the previous step's cards.
        CardListModel model;
        conexoes::ConexaoRows cards;
        for (const Step& step : steps) {
            // The spies are recreated per step, so each count covers that step only.
            QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
            QSignalSpy structure(&model, &QAbstractItemModel::layoutChanged);
            QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
            QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
            QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
            QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
            model.setRows(cards.update(step.lista));
            QVERIFY2(model.rowCount() == step.lista.size(), step.what);
            for (qsizetype i = 0; i < step.lista.size(); ++i)
                QVERIFY2(model.row(int(i)) == conexoes::row(step.lista.at(i)), step.what);
            // Steps marked -1 only check content and lookups, since their signal count is not
            // fixed.
            if (step.changes >= 0) {
                QVERIFY2(changed.size() == step.changes, step.what);
                QVERIFY2(structure.size() + inserted.size() + removed.size() + moved.size() + reset.size() ==
                             0,
                         step.what);
            }
            for (const ConexaoModel& conexao : step.lista)
                QVERIFY2(cards.conexao(conexoes::chave(conexao)), step.what);
        }
        // The last step listed 4 with the default keepalive, so its record follows the newest list
        // rather than the earlier "10:02". Ids 1 and 2 left the list in the reordering step and
        // must be gone.
        QCOMPARE(cards.conexao(4)->ultimo_keepalive, QStringLiteral("10:00"));
        QVERIFY(!cards.conexao(1));
        QVERIFY(!cards.conexao(2));
        // With a key repeated in the list, cards around it still change alone, and the same list
        // again signals nothing.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Compared with the last step, only positions 0 and 3 change, apart from each other,
        // giving 2 signals while the two id-0 records stay untouched. Repeating the identical list
        // leaves the count at 2.
        const QList<ConexaoModel> ambas = {c(4, "bloqueado"), c(0, "online"), c(0, "offline"),
                                           c(5, "sem_sinal")};
        model.setRows(cards.update(ambas));
        QCOMPARE(changed.size(), 2);
        model.setRows(cards.update(ambas));
        QCOMPARE(changed.size(), 2);
        for (qsizetype i = 0; i < ambas.size(); ++i)
            QCOMPARE(model.row(int(i)), conexoes::row(ambas.at(i)));
    }

    // The route status "offline" sets the title and the banner and limits the rows to the three
    // offline statuses. The "offline" chip narrows the rows to "offline" alone; "todas" shows
    // every connection and hides the banner.
    void routeStatusThenChip() {
        ShellFixture shell;
        shell.login(1);
        LiveConexoesPage* page = abrir(shell, QStringLiteral("offline"));
        QCOMPARE(page->topBar()->title(), QStringLiteral("Sem sinal / Offline"));
        QVERIFY(page->findChild<NoticeCard*>(QStringLiteral("conexoesBanner"))->isVisible());
        const QStringList todos = statusesShown(page);
        QVERIFY(!todos.isEmpty());
        for (const QString& status : todos)
            QVERIFY2(status == QLatin1String("sem_sinal") || status == QLatin1String("offline") ||
                         status == QLatin1String("bloqueado"),
                     qPrintable(status));

        page->findChild<QPushButton*>(QStringLiteral("chip_offline"))->click();
        QCOMPARE(page->topBar()->title(), QStringLiteral("Desconectados"));
        for (const QString& status : statusesShown(page))
            QCOMPARE(status, QStringLiteral("offline"));
        page->findChild<QPushButton*>(QStringLiteral("chip_todas"))->click();
        QCOMPARE(page->topBar()->title(), QStringLiteral("Conexões IP"));
        QCOMPARE(page->lista()->model()->rowCount(), int(shell.app().conexoes().size()));
        QVERIFY(!page->findChild<NoticeCard*>(QStringLiteral("conexoesBanner"))->isVisible());
    }

    // Uses the last connection whose MAC is longer than 8 characters and types a lower-cased
    // five-character slice from index 3. For "AA:BB:CC:00:11:22" that slice is "bb:cc", and every
    // remaining row's search text must contain it.
    void searchIgnoresCase() {
        ShellFixture shell;
        shell.login(1);
        LiveConexoesPage* page = abrir(shell);
        QString mac;
        for (const ConexaoModel& c : shell.app().conexoes()) {
            if (c.mac_detectado && c.mac_detectado->size() > 8)
                mac = *c.mac_detectado;
        }
        QVERIFY(!mac.isEmpty());
        QTest::keyClicks(page->busca(), mac.mid(3, 5).toLower());
        QVERIFY(page->lista()->model()->rowCount() > 0);
        for (int i = 0; i < page->lista()->model()->rowCount(); ++i)
            QVERIFY(page->lista()
                        ->model()
                        ->index(i, 0)
                        .data(CardListModel::SearchTextRole)
                        .toString()
                        .contains(mac.mid(3, 5).toLower()));
        // A search matching nothing, combined with the "online" filter, leaves zero rows. Clearing
        // the search brings back the filter's own empty message.
        page->busca()->setText(QStringLiteral("zzz-nada-zzz"));
        page->setFiltro(QStringLiteral("online"));
        QCOMPARE(page->lista()->model()->rowCount(), 0);
        // The search's text wins over the filter's.
        QCOMPARE(page->lista()->emptyText(), QStringLiteral("Nenhuma conexão encontrada para a busca."));
        page->busca()->clear();
        QCOMPARE(page->lista()->emptyText(), QStringLiteral("Nenhuma conexão online."));
    }

    // Takes the key of the last connection without a TCP record in the app's list.
    void connectionWithoutARecord() {
        ShellFixture shell;
        shell.login(1);
        LiveConexoesPage* page = abrir(shell);
        std::optional<qint64> semRegistro;
        for (const ConexaoModel& c : shell.app().conexoes()) {
            if (!c.temRegistroTcp())
                semRegistro = conexoes::chave(c);
        }
        QVERIFY(semRegistro);
        // Right-click is ignored; a click opens the sheet, without block, unblock or delete.
        // The click's sheet comes after anything the right-click could have opened: one sheet only.
        Q_EMIT page->lista()->contextRequested(*semRegistro, {});
        Q_EMIT page->lista()->activated(*semRegistro);
        QTRY_VERIFY(shell.window->findChild<BottomSheet*>());
        QCOMPARE(shell.window->findChildren<BottomSheet*>().size(), 1);
        BottomSheet* sheet = shell.window->findChild<BottomSheet*>();
        QVERIFY(!sheet->findChild<QPushButton*>(QStringLiteral("detalheBloquear")));
        QVERIFY(!sheet->findChild<QPushButton*>(QStringLiteral("detalheDesbloquear")));
        QVERIFY(!sheet->findChild<QPushButton*>(QStringLiteral("detalheExcluir")));
    }

    // The target is the last connection that has a record and is not blocked. Its sheet must offer
    // "detalheBloquear".
    void blockWithoutAReasonThenUnblock() {
        ShellFixture shell;
        shell.login(1);
        LiveConexoesPage* page = abrir(shell);
        std::optional<ConexaoModel> alvo;
        for (const ConexaoModel& c : shell.app().conexoes()) {
            if (c.temRegistroTcp() && !c.bloqueado())
                alvo = c;
        }
        QVERIFY(alvo);
        Q_EMIT page->lista()->activated(conexoes::chave(*alvo));
        QTRY_VERIFY(shell.window->findChild<BottomSheet*>());
        auto* bloquear = shell.window->findChild<BottomSheet*>()->findChild<QPushButton*>(
            QStringLiteral("detalheBloquear"));
        QVERIFY(bloquear);
        const int bloqueadosAntes = int(shell.app().ipsBloqueados().size());
        // The scripted reason is only blanks, so the body must carry "Bloqueado pelo operador"
        // instead. The asked list shows the form's title was "Bloquear IP/MAC".
        DialogAnswers::setNextForm(FormDialog::Values{{QStringLiteral("motivo"), QStringLiteral("  ")}});
        bloquear->click();
        QTRY_COMPARE(int(shell.app().ipsBloqueados().size()), bloqueadosAntes + 1);
        QCOMPARE(DialogAnswers::asked().last(), QStringLiteral("Bloquear IP/MAC"));
        const nlohmann::json corpo = ultimoCorpo(shell, QStringLiteral("/conexoes/bloquear"));
        QCOMPARE(corpo["motivo"], "Bloqueado pelo operador");
        QCOMPARE(corpo["ip"], alvo->ip.toStdString());
        // Both the blocked list and the second tab's "Bloqueados (n)" title must count the new
        // entry.
        QTRY_COMPARE(page->bloqueados()->model()->rowCount(), bloqueadosAntes + 1);
        QCOMPARE(page->abas()->tabText(1), QStringLiteral("Bloqueados (%1)").arg(bloqueadosAntes + 1));

        // Unblocked from its card, at once.
        qint64 chave = 0;
        // The blocked entry is found by IP to get the key its card action is emitted with.
        for (const IpBloqueadoModel& b : shell.app().ipsBloqueados()) {
            if (b.ip == alvo->ip)
                chave = conexoes::chave(b);
        }
        Q_EMIT page->bloqueados()->actionTriggered(chave);
        QTRY_COMPARE(int(shell.app().ipsBloqueados().size()), bloqueadosAntes);
        // The unblock body must name the same IP that was blocked.
        QCOMPARE(ultimoCorpo(shell, QStringLiteral("/conexoes/desbloquear"))["ip"], alvo->ip.toStdString());
    }
};

// QTEST_MAIN runs every slot, with init() before each one.
QTEST_MAIN(TestLiveConexoesPage)
#include "test_live_conexoes_page.moc"
