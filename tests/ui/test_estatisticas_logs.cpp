// The statistics screen (counters, chart of events and occurrences per day) and the audit log,
// against the in-process demo back end.
#include "app_state/app_services.h"
#include "components/record_list_view.h"
#include "components/snack_bar.h"
#include "models/timestamp_text.h"
#include "pages/dashboard_page/counter_card.h"
#include "pages/live_estatisticas_page/live_estatisticas_page.h"
#include "pages/live_logs_page/live_logs_page.h"
#include "run_task.h"
#include "shell/theme.h"
#include "shell_fixture.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QLabel>
#include <QStackedWidget>
#include <QValueAxis>
#include <QtTest>

#include <algorithm>

using namespace korva;
using namespace korva::test;

namespace {

// These paths are used both to script failures with respondNext and to look up requests in the
// server log. kFalhaTexto is the message the statistics failure page must show.
const QString kEstatisticas = QStringLiteral("/dashboard/estatisticas");
const QString kDashboard = QStringLiteral("/dashboard");
const QString kAuditoria = QStringLiteral("/auditoria");
const QString kFalhaTexto = QStringLiteral("Falha ao carregar estatísticas.");

// Builds the page directly, not through the router, with empty route parameters and the shell
// window as parent. show() is needed so the isVisible checks on its children can succeed.
template <class P> P* abrir(ShellFixture& shell) {
    auto* page = new P(shell.window->context(), RouteParams(), shell.window.get());
    page->resize(1000, 900);
    page->show();
    return page;
}

// Polls for up to 10 s until the page stops loading. It returns false on timeout, so callers wrap
// it in QVERIFY.
template <class P> bool esperarCarga(P* page) {
    return QTest::qWaitFor([page] { return !page->isLoading(); }, 10000);
}

// The page switches one QStackedWidget between its content and its failure view. This returns
// whichever is current, or null if there is no stack.
QWidget* paginaVisivel(LiveEstatisticasPage* page) {
    auto* stack = page->findChild<QStackedWidget*>();
    return stack ? stack->currentWidget() : nullptr;
}

// Counter cards are found by object name, e.g. "estatisticasAbertas".
CounterCard* cartao(QWidget* root, const char* nome) {
    return root->findChild<CounterCard*>(QLatin1String(nome));
}

// Reads SubtitleRole of column 0 for every row of the list's model, in row order.
QStringList subtitulos(RecordListView* lista) {
    QStringList out;
    for (int i = 0; i < lista->model()->rowCount(); ++i)
        out.append(lista->model()->index(i, 0).data(RecordListModel::SubtitleRole).toString());
    return out;
}

// Same walk as subtitulos, reading DisplayRole, which holds each entry's title.
QStringList titulos(RecordListView* lista) {
    QStringList out;
    for (int i = 0; i < lista->model()->rowCount(); ++i)
        out.append(lista->model()->index(i, 0).data(Qt::DisplayRole).toString());
    return out;
}

// Serialises a JSON value into the byte body respondNext expects.
QByteArray corpo(const nlohmann::json& json) {
    return QByteArray::fromStdString(json.dump());
}

} // namespace

class TestEstatisticasLogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTestCase(); }

    // The expected values follow max(highest eventos or ocorrencias, 5) + 2. An empty list or only
    // small values give 7, a 40 gives 42 and an 11 gives 13. The text "90" and null are skipped,
    // so 6 gives 8, and 7.5 gives 9.5.
    void maxY_data() {
        QTest::addColumn<QByteArray>("dias");
        QTest::addColumn<double>("esperado");
        QTest::newRow("sem dias") << QByteArray("[]") << 7.0;
        QTest::newRow("baixos") << QByteArray(R"([{"eventos":3,"ocorrencias":4},{"eventos":1}])") << 7.0;
        QTest::newRow("exatamente 5") << QByteArray(R"([{"eventos":5,"ocorrencias":5}])") << 7.0;
        QTest::newRow("40 eventos") << QByteArray(R"([{"eventos":2},{"eventos":40,"ocorrencias":9}])")
                                    << 42.0;
        QTest::newRow("ocorrencias maiores") << QByteArray(R"([{"eventos":6,"ocorrencias":11}])") << 13.0;
        QTest::newRow("valores ausentes") << QByteArray(R"([{"dia":"2024-03-05"},{}])") << 7.0;
        QTest::newRow("texto ignorado")
            << QByteArray(R"([{"eventos":"90","ocorrencias":6},{"eventos":null}])") << 8.0;
        QTest::newRow("fracionario") << QByteArray(R"([{"eventos":7.5}])") << 9.5;
    }
    // _maxY is static and takes the parsed day array directly, with no page or chart involved.
    void maxY() {
        QFETCH(QByteArray, dias);
        QFETCH(double, esperado);
        QCOMPARE(EstatisticasConteudo::_maxY(nlohmann::json::parse(dias.toStdString())), esperado);
    }

    // The expected labels drop the first five characters: "2024-03-05" gives "03-05", "2024-3"
    // gives "3" and exactly five characters give an empty label. Strings shorter than five, such
    // as "abcd", stay whole, and an empty day stays empty.
    void rotuloDia_data() {
        QTest::addColumn<QString>("dia");
        QTest::addColumn<QString>("rotulo");
        QTest::newRow("data completa") << QStringLiteral("2024-03-05") << QStringLiteral("03-05");
        QTest::newRow("curto") << QStringLiteral("abcd") << QStringLiteral("abcd");
        QTest::newRow("cinco caracteres") << QStringLiteral("12345") << QString();
        QTest::newRow("seis caracteres") << QStringLiteral("2024-3") << QStringLiteral("3");
        QTest::newRow("vazio") << QString() << QString();
    }
    void rotuloDia() {
        QFETCH(QString, dia);
        QFETCH(QString, rotulo);
        QCOMPARE(EstatisticasConteudo::rotuloDia(dia), rotulo);
    }

    // Equal and empty labels still give one group each, in list order.
    void graficoComRotulosRepetidos() {
        // Two dates from different years both give "03-05", and "12345" and "67890" both give
        // empty labels. So only position tells the groups apart, and a missing "eventos" is read
        // as 0.
        EstatisticasModel e;
        e.eventos_por_dia = nlohmann::json::parse(
            R"([{"dia":"2024-03-05","eventos":1,"ocorrencias":2},{"dia":"12345","eventos":3},
                {"dia":"67890","ocorrencias":4},{"dia":"2023-03-05","eventos":5}])");
        EstatisticasConteudo conteudo;
        conteudo.setDados(e, std::nullopt);
        QCOMPARE(conteudo.rotulos(),
                 QStringList({QStringLiteral("03-05"), QString(), QString(), QStringLiteral("03-05")}));
        // The horizontal axis is a category axis, and its count must equal the number of days even
        // with repeated labels.
        auto* eixo = qobject_cast<QBarCategoryAxis*>(conteudo.chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(eixo);
        QCOMPARE(eixo->count(), 4);
        QCOMPARE(conteudo.eventos()->count(), 4);
        QCOMPARE(conteudo.eventos()->at(2), 0.0);
        QCOMPARE(conteudo.ocorrencias()->at(2), 4.0);
        QCOMPARE(conteudo.eventos()->at(3), 5.0);
    }

    // One content object is reused. Without a dashboard model (nullopt) the three connection cards
    // are hidden; a second setDados with one must show them again with its numbers.
    void cartoesDeConexaoSoComDashboard() {
        EstatisticasModel e;
        e.ocorrencias_abertas = 4;
        EstatisticasConteudo conteudo;
        const char* conexao[] = {"estatisticasOnline", "estatisticasOffline", "estatisticasArmadas"};

        conteudo.setDados(e, std::nullopt);
        QVERIFY(!cartao(&conteudo, "estatisticasAbertas")->isHidden());
        QCOMPARE(cartao(&conteudo, "estatisticasAbertas")->value(), QStringLiteral("4"));
        for (const char* nome : conexao)
            QVERIFY2(cartao(&conteudo, nome)->isHidden(), nome);

        DashboardModel d;
        d.online = 11;
        d.offline = 3;
        d.armadas = 8;
        conteudo.setDados(e, d);
        for (const char* nome : conexao)
            QVERIFY2(!cartao(&conteudo, nome)->isHidden(), nome);
        QCOMPARE(cartao(&conteudo, "estatisticasOnline")->value(), QStringLiteral("11"));
        QCOMPARE(cartao(&conteudo, "estatisticasOffline")->value(), QStringLiteral("3"));
        QCOMPARE(cartao(&conteudo, "estatisticasArmadas")->value(), QStringLiteral("8"));
    }

    // The screen shows what the back end summarised: counters, both connection counters, one group
    // of two bars per day and the value axis from 0 to 2 above the highest bar (at least 7).
    void carregaDoServidor() {
        // Login 1 is used again so the page's data and the second fetch through the app services
        // come from the same demo back end. That second fetch is the reference for every
        // comparison below.
        ShellFixture shell;
        shell.login(1);
        auto* page = abrir<LiveEstatisticasPage>(shell);
        QVERIFY(esperarCarga(page));
        QVERIFY(page->estatisticas());
        QVERIFY(page->dashboard());
        QCOMPARE(paginaVisivel(page)->objectName(), QStringLiteral("estatisticasScroll"));

        const EstatisticasModel esperado = runTask(shell.app().fetchEstatisticas());
        const DashboardModel dashboard = runTask(shell.app().fetchDashboard());
        QVERIFY(esperado.diaCount() > 0);
        QCOMPARE(cartao(page, "estatisticasAbertas")->value(), QString::number(esperado.ocorrencias_abertas));
        QCOMPARE(cartao(page, "estatisticasEmEspera")->value(), QString::number(esperado.ocorrencias_espera));
        QCOMPARE(cartao(page, "estatisticasResolvidasHoje")->value(),
                 QString::number(esperado.ocorrencias_resolvidas_hoje));
        QCOMPARE(cartao(page, "estatisticasOnline")->value(), QString::number(dashboard.online));
        QCOMPARE(cartao(page, "estatisticasArmadas")->value(), QString::number(dashboard.armadas));
        QVERIFY(cartao(page, "estatisticasOnline")->isVisible());

        EstatisticasConteudo* conteudo = page->conteudo();
        QCOMPARE(conteudo->eventos()->color(), StateColors::blue);
        QCOMPARE(conteudo->ocorrencias()->color(), StateColors::red);
        QCOMPARE(qsizetype(conteudo->eventos()->count()), qsizetype(esperado.diaCount()));
        double maior = 0;
        for (std::size_t i = 0; i < esperado.diaCount(); ++i) {
            const nlohmann::json& dia = esperado.dia(i);
            const QString texto = QString::fromStdString(dia.at("dia").get<std::string>());
            // Each label is the day text from index 5 on, the same cut rotuloDia makes.
            QCOMPARE(conteudo->rotulos().at(qsizetype(i)), texto.mid(5));
            QCOMPARE(conteudo->eventos()->at(int(i)), dia.at("eventos").get<double>());
            QCOMPARE(conteudo->ocorrencias()->at(int(i)), dia.at("ocorrencias").get<double>());
            // Tracks the tallest bar of either series, so the axis maximum can be checked with the
            // same "at least 5, plus 2" rule as maxY.
            maior = std::max({maior, dia.at("eventos").get<double>(), dia.at("ocorrencias").get<double>()});
        }
        QCOMPARE(conteudo->eixoY()->min(), 0.0);
        QCOMPARE(conteudo->eixoY()->max(), std::max(maior, 5.0) + 2);
    }

    // Either request failing clears the statistics and says so; the refresh icon tries again.
    void falhaDeCarga_data() {
        QTest::addColumn<QString>("caminho");
        QTest::newRow("estatisticas") << kEstatisticas;
        QTest::newRow("dashboard") << kDashboard;
    }
    // The first load must succeed so the failure shows up as a change. respondNext fails only the
    // next request on the chosen path, so the second refresh succeeds and brings back the content
    // view.
    void falhaDeCarga() {
        QFETCH(QString, caminho);
        ShellFixture shell;
        shell.login(1);
        auto* page = abrir<LiveEstatisticasPage>(shell);
        QVERIFY(esperarCarga(page));
        QVERIFY(page->estatisticas());

        shell.server().respondNext("GET", caminho, 1, 500, R"({"detail":"indisponível"})");
        page->refresh();
        QVERIFY(esperarCarga(page));
        // Failure of either request clears estatisticas(), not just the part that failed.
        QVERIFY(!page->estatisticas());
        QCOMPARE(paginaVisivel(page)->objectName(), QStringLiteral("estatisticasFalha"));
        auto* texto = page->findChild<QLabel*>(QStringLiteral("estatisticasFalhaTexto"));
        QVERIFY(texto && texto->isVisible());
        QCOMPARE(texto->text(), kFalhaTexto);

        page->refresh();
        QVERIFY(esperarCarga(page));
        QVERIFY(page->estatisticas());
        QCOMPARE(paginaVisivel(page)->objectName(), QStringLiteral("estatisticasScroll"));
    }

    // The screen asks for the 200 latest entries and shows every one it receives, in order.
    void logsPedeDuzentosEMostraTudo() {
        // 230 entries is more than the 200 asked for, yet the test expects all 230 shown in order.
        // The limit is only checked as the query that was sent.
        ShellFixture shell;
        shell.login(1);
        nlohmann::json registros = nlohmann::json::array();
        for (int i = 0; i < 230; ++i)
            registros.push_back({{"acao", "acao_" + std::to_string(i)},
                                 {"criado_em", "2024-03-05T10:00:00Z"},
                                 {"operador_nome", "Ana"},
                                 {"detalhe", "d"}});
        shell.server().clearRequestLog();
        shell.server().respondNext("GET", kAuditoria, 1, 200, corpo(registros));
        auto* page = abrir<LiveLogsPage>(shell);
        QVERIFY(esperarCarga(page));

        QCOMPARE(shell.server().requestCount(kAuditoria, "GET"), 1);
        const auto log = shell.server().requestLog();
        // Finds the first logged request to /auditoria. Together with the count of 1, this is the
        // page's only load.
        const auto it = std::find_if(log.begin(), log.end(),
                                     [](const demo::LoggedRequest& r) { return r.path == kAuditoria; });
        QVERIFY(it != log.end());
        QCOMPARE(it->query, QStringLiteral("limit=200"));
        const QStringList t = titulos(page->lista());
        QCOMPARE(t.size(), 230);
        QCOMPARE(t.first(), QStringLiteral("acao_0"));
        QCOMPARE(t.last(), QStringLiteral("acao_229"));
    }

    // The subtitle is two lines: the formatted "criado_em", " | " and the operator name, then a
    // newline and "detalhe". Missing or null fields become empty text, so "{}" gives " | " over an
    // empty second line.
    void logsLinhas_data() {
        QTest::addColumn<QByteArray>("registro");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("primeira");
        QTest::addColumn<QString>("segunda");
        const QString quando = QStringLiteral("2024-03-05T13:45:10Z");
        QTest::newRow("completo")
            << QByteArray(R"({"acao":"login","criado_em":"2024-03-05T13:45:10Z","operador_nome":"Ana",)"
                          R"("detalhe":"entrou no console"})")
            << QStringLiteral("login") << formatTimestamp(quando) + QStringLiteral(" | Ana")
            << QStringLiteral("entrou no console");
        QTest::newRow("sem operador")
            << QByteArray(
                   R"({"acao":"ocorrencia_resolvida","criado_em":"2024-03-05T13:45:10Z","detalhe":"x"})")
            << QStringLiteral("ocorrencia_resolvida") << formatTimestamp(quando) + QStringLiteral(" | ")
            << QStringLiteral("x");
        QTest::newRow("vazio") << QByteArray("{}") << QString() << QStringLiteral(" | ") << QString();
        QTest::newRow("nulos") << QByteArray(R"({"acao":null,"operador_nome":null,"detalhe":null})")
                               << QString() << QStringLiteral(" | ") << QString();
    }
    void logsLinhas() {
        QFETCH(QByteArray, registro);
        QFETCH(QString, titulo);
        QFETCH(QString, primeira);
        QFETCH(QString, segunda);
        ShellFixture shell;
        shell.login(1);
        // A single record is wrapped in a JSON array because the page reads a list.
        shell.server().respondNext("GET", kAuditoria, 1, 200, "[" + registro + "]");
        auto* page = abrir<LiveLogsPage>(shell);
        QVERIFY(esperarCarga(page));
        QCOMPARE(titulos(page->lista()), QStringList{titulo});
        QCOMPARE(subtitulos(page->lista()), QStringList{primeira + QLatin1Char('\n') + segunda});
    }

    // Compares the page with a separate fetchAuditoria call on the same demo back end: same row
    // count and same first title.
    void logsDoServidor() {
        ShellFixture shell;
        shell.login(1);
        auto* page = abrir<LiveLogsPage>(shell);
        QVERIFY(esperarCarga(page));
        const nlohmann::json esperado = runTask(shell.app().fetchAuditoria());
        QVERIFY(!esperado.empty());
        QCOMPARE(qsizetype(page->lista()->model()->rowCount()), qsizetype(esperado.size()));
        QCOMPARE(titulos(page->lista()).first(),
                 QString::fromStdString(esperado.at(0).at("acao").get<std::string>()));
    }

    // A failed load says why in red, stops the progress indicator and keeps the entries shown.
    void logsFalhaMantemConteudo() {
        // The first load must show entries, so there is something the failure could wrongly wipe.
        ShellFixture shell;
        shell.login(1);
        auto* page = abrir<LiveLogsPage>(shell);
        QVERIFY(esperarCarga(page));
        const QStringList antes = titulos(page->lista());
        QVERIFY(!antes.isEmpty());

        shell.server().respondNext("GET", kAuditoria, 1, 500, R"({"detail":"Auditoria indisponível"})");
        page->refresh();
        // Loading is already true right after refresh(), before the failing answer arrives.
        QVERIFY(page->isLoading());
        QVERIFY(esperarCarga(page));
        // Reads the newest snack bar history entry. While the history is empty it yields a null
        // string, so QTRY keeps polling instead of calling last() on an empty list.
        QTRY_COMPARE(shell.window->snackBar().history().isEmpty()
                         ? QString()
                         : shell.window->snackBar().history().last().text,
                     QStringLiteral("Auditoria indisponível"));
        QCOMPARE(shell.window->snackBar().history().last().kind, SnackBar::Kind::Error);
        QCOMPARE(titulos(page->lista()), antes);
        QVERIFY(page->lista()->isVisible());
    }
};

// QTEST_MAIN runs every private slot, with data-driven slots once per row of their _data function.
QTEST_MAIN(TestEstatisticasLogs)
#include "test_estatisticas_logs.moc"
