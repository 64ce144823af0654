// korva-screenshots OUTPUT_DIR
//
// Renders every screen of the console offscreen to PNG files, in the light and the dark theme,
// logged out and logged in, against an in-process demo back end. For visual review.
#include "app_state/app_services.h"
#include "clientes_seed.h"
#include "components/app_drawer.h"
#include "components/bottom_sheet.h"
#include "components/card_list.h"
#include "components/confirm_dialog.h"
#include "components/form_dialog.h"
#include "components/map/base_map.h"
#include "components/map_view.h"
#include "components/record_list_view.h"
#include "components/select_field.h"
#include "components/snack_bar.h"
#include "config/route_paths.h"
#include "config/settings_store.h"
#include "dead_decoding.h"
#include "pages/centrais_armadas_page/centrais_armadas_page.h"
#include "pages/dashboard_page/dashboard_page.h"
#include "pages/live_cameras_page/live_cameras_page.h"
#include "pages/live_cliente_detalhe_page/cliente_central_tab.h"
#include "pages/live_cliente_detalhe_page/live_cliente_detalhe_page.h"
#include "pages/live_clientes_page/live_clientes_page.h"
#include "pages/live_conexoes_page/live_conexoes_page.h"
#include "pages/live_config_page/alert_sound_settings_card.h"
#include "pages/live_config_page/live_config_page.h"
#include "pages/live_estatisticas_page/live_estatisticas_page.h"
#include "pages/live_eventos_page/live_eventos_page.h"
#include "pages/live_logs_page/live_logs_page.h"
#include "pages/live_mapa_page/live_mapa_page.h"
#include "pages/live_ordem_detalhe_page/live_ordem_detalhe_page.h"
#include "pages/live_ordens_page/live_ordens_page.h"
#include "pages/operadores_page/operadores_page.h"
#include "pages/relatorios_page/relatorios_page.h"
#include "run_task.h"
#include "services/alert_service.h"
#include "services/api_client.h"
#include "services/async.h"
#include "services/sound_decode_guard.h"
#include "services/websocket_service.h"
#include "services_fixture.h"
#include "shell/main_window.h"
#include "shell/page.h"
#include "shell/router.h"
#include "shell/theme.h"
#include "shell/ui_assets.h"
#include "test_env.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>
#include <QVBoxLayout>

#include <functional>

using namespace korva;

namespace {

// The output folder from the command line and the name of the current theme; save() builds every
// file name from both.
QString g_out;
QString g_theme;

// Runs the event loop until `done` holds or the time is up.
bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
    // Polls every few milliseconds. The final done() call means a condition met right at the
    // deadline still counts. Most callers ignore the result and shoot whatever the screen shows.
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

void settle(int ms = 300) {
    // Animations (menu, sheets) finish and layouts settle.
    QDeadlineTimer deadline(ms);
    // Always runs for the full time, whatever happens meanwhile.
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

void save(QWidget& widget, const QString& name) {
    settle();
    // For example OUTPUT_DIR/dark-07-dashboard.png. A failed write only prints a warning, and the
    // run goes on.
    const QString path = g_out + u'/' + g_theme + u'-' + name + QStringLiteral(".png");
    if (!widget.grab().save(path))
        qWarning("could not write %s", qPrintable(path));
    else
        QTextStream(stdout) << path << Qt::endl;
}

// A missing object name stops the whole run, so renaming a widget that the script uses breaks it
// here.
template <class T> T* find(QWidget& root, const QString& name) {
    T* widget = root.findChild<T*>(name);
    if (!widget)
        qFatal("widget %s not found", qPrintable(name));
    return widget;
}

// One fresh console per block. Members are built in declaration order, so the fixture and
// autostart exist before the window that takes them, and the window is destroyed first.
struct Session {
    test::ServicesFixture fixture;
    // Shows the "Iniciar com o computador" switch.
    std::shared_ptr<test::FakeAutostart> autostart = std::make_shared<test::FakeAutostart>();
    MainWindow window;

    Session()
        : window(*fixture.services, fixture.clock, nullptr, nullptr, autostart) {
        // login() points the client at the built-in default: here, this demo back end.
        qputenv("KORVA_BASE_URL", fixture.demo.server.baseUrl().toUtf8());
        // A fixed size gives every image the same dimensions.
        window.resize(1280, 800);
        window.show();
    }
    void login(int index) {
        // Which account each index names comes from the demo server's list; the call sites note
        // the role they rely on.
        const demo::DemoLogin who = fixture.demo.server.demoLogins().at(index);
        // runTask hands back the task's result, so the login has finished before the next step.
        test::runTask(fixture.services->login(who.login, who.senha, who.empresaSlug));
    }
    Page* go(const QString& location) {
        // Returns whatever page is showing after the short settle.
        window.router().go(location);
        settle(100);
        return window.currentPage();
    }
};

void renderTheme(bool dark) {
    // Applied before any Session of this pass exists.
    AppTheme::apply(dark);
    g_theme = dark ? QStringLiteral("dark") : QStringLiteral("light");

    {
        // Logged out: splash, login and signup.
        Session s;
        s.go(QStringLiteral("/"));
        save(s.window, QStringLiteral("01-splash"));

        Page* login = s.go(QStringLiteral("/loginUsuRioPage"));
        save(s.window, QStringLiteral("02-login"));
        find<QLineEdit>(*login, QStringLiteral("loginEmpresa"))->setText(QStringLiteral("central-sul"));
        find<QLineEdit>(*login, QStringLiteral("loginUsuario"))->setText(QStringLiteral("admin"));
        // A wrong password, so that the error label appears.
        find<QLineEdit>(*login, QStringLiteral("loginSenha"))->setText(QStringLiteral("errada"));
        find<QPushButton>(*login, QStringLiteral("loginEntrar"))->click();
        waitUntil([&] { return find<QLabel>(*login, QStringLiteral("loginErro"))->isVisible(); });
        save(s.window, QStringLiteral("03-login-erro"));

        Page* signup = s.go(QStringLiteral("/signup"));
        find<QLineEdit>(*signup, QStringLiteral("signupNomeEmpresa"))
            ->setText(QStringLiteral("Guardiã Alarmes"));
        find<QLineEdit>(*signup, QStringLiteral("signupSlug"))->setText(QStringLiteral("guardia-alarmes"));
        find<QLineEdit>(*signup, QStringLiteral("signupEmail"))
            ->setText(QStringLiteral("contato@guardia.com.br"));
        // Waits until the slug status action becomes visible.
        waitUntil(
            [&] { return signup->findChild<QAction*>(QStringLiteral("signupSlugStatus"))->isVisible(); });
        save(s.window, QStringLiteral("04-signup-empresa"));
        // This is the company slug typed on the login screen, so the check is expected to report
        // "taken".
        find<QLineEdit>(*signup, QStringLiteral("signupSlug"))->setText(QStringLiteral("central-sul"));
        waitUntil([&] {
            return signup->findChild<QAction*>(QStringLiteral("signupSlugStatus"))->data().toString() ==
                   QLatin1String("taken");
        });
        save(s.window, QStringLiteral("05-signup-slug-ocupado"));
        // Back to a free slug. Continuar is pressed only after "available" shows, so the
        // administrator step opens.
        find<QLineEdit>(*signup, QStringLiteral("signupSlug"))->setText(QStringLiteral("guardia-alarmes"));
        waitUntil([&] {
            return signup->findChild<QAction*>(QStringLiteral("signupSlugStatus"))->data().toString() ==
                   QLatin1String("available");
        });
        // Continuar leads to the administrator fields, which are filled next.
        find<QPushButton>(*signup, QStringLiteral("signupContinuar"))->click();
        find<QLineEdit>(*signup, QStringLiteral("signupNomeAdmin"))->setText(QStringLiteral("Ana Souza"));
        find<QLineEdit>(*signup, QStringLiteral("signupLogin"))->setText(QStringLiteral("ana"));
        save(s.window, QStringLiteral("06-signup-administrador"));
    }
    {
        Session s;
        s.login(0); // the platform super administrator
        // The dashboard and the super administrator's menu.
        Page* dashboard = s.go(QStringLiteral("/dashboard"));
        save(s.window, QStringLiteral("07-dashboard"));
        dashboard->drawer()->open();
        save(s.window, QStringLiteral("08-menu-super"));

        Page* empresas = s.go(QStringLiteral("/empresas"));
        // Waits for the loading indicator to hide before the company list is shot.
        waitUntil([&] {
            return !static_cast<QWidget*>(find<QWidget>(*empresas, QStringLiteral("empresasLoading")))
                        ->isVisible();
        });
        save(s.window, QStringLiteral("09-empresas"));
        const auto buttons = empresas->findChildren<QPushButton*>();
        // Enters the first company whose button name starts with empresaEntrar_; the wait below is
        // for the dashboard that follows.
        for (QPushButton* button : buttons) {
            if (button->objectName().startsWith(QLatin1String("empresaEntrar_"))) {
                button->click();
                break;
            }
        }
        waitUntil([&] { return s.window.router().location() == QLatin1String("/dashboard"); });
        s.window.currentPage()->drawer()->open();
        save(s.window, QStringLiteral("10-menu-outra-empresa"));
        s.window.currentPage()->drawer()->close();
        // Dismisses every queued message so that the next two shots show only the messages set
        // here.
        while (s.window.snackBar().current())
            s.window.snackBar().dismiss();

        s.window.snackBar().showMessage(
            QStringLiteral("Operando como Vigilância Norte Segurança Eletrônica"));
        save(s.window, QStringLiteral("11-snack-bar"));
        s.window.snackBar().dismiss();
        s.window.snackBar().showError(QStringLiteral("Sem permissão para acessar este módulo."));
        save(s.window, QStringLiteral("12-snack-bar-erro"));
        s.window.snackBar().dismiss();

        // Hand-built sheet content, used only to show the bottom sheet's look.
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        auto* title = new QLabel(QStringLiteral("Central 1042 — Mercado Bom Preço"));
        title->setFont(AppTheme::font(TypeStyle::titleMedium));
        layout->addWidget(title);
        layout->addWidget(new QLabel(QStringLiteral("Intelbras · 192.168.10.42 · online há 3 h")));
        auto* armar = new QPushButton(QStringLiteral("Armar"));
        armar->setProperty("variant", QStringLiteral("filled"));
        layout->addWidget(armar);
        BottomSheet::open(&s.window, content);
        save(s.window, QStringLiteral("13-bottom-sheet"));

        ConfirmDialog confirm(
            &s.window, QStringLiteral("Excluir contato"),
            QStringLiteral("Excluir o contato \"João Pereira\"? Esta ação não pode ser desfeita."),
            QStringLiteral("Excluir"), ConfirmDialog::Tone::Destructive);
        // Sized to its content and saved from the dialog itself rather than from the window.
        confirm.adjustSize();
        confirm.show();
        save(confirm, QStringLiteral("14-dialogo-exclusao"));
        confirm.hide();

        FormDialog form(
            &s.window, QStringLiteral("Novo setor"),
            {{QStringLiteral("nome"), QStringLiteral("Nome"), QString(), QStringLiteral("Ex.: Depósito")},
             {QStringLiteral("descricao"), QStringLiteral("Descrição"), QString(), QString()}},
            QStringLiteral("Criar"));
        // Sized and saved the same way as the confirmation dialog.
        form.adjustSize();
        form.show();
        save(form, QStringLiteral("15-dialogo-formulario"));
        form.hide();
    }
    {
        Session s;
        s.login(2); // restricted operator
        s.go(QStringLiteral("/dashboard"))->drawer()->open();
        save(s.window, QStringLiteral("16-menu-operador"));
        // No wait here: the page is shot as it opens for this operator.
        s.go(QStringLiteral("/empresas"));
        save(s.window, QStringLiteral("17-empresas-restrito"));
    }
    {
        // The operator's working day: prompt, dashboard, queue, hold list. The clock is brought to
        // the demo's present so the ages (and SLA marks) of its occurrences are real.
        Session s;
        // Moves the fake clock by the number of seconds between its own time and the wall clock.
        s.fixture.clock.advance(
            std::chrono::seconds(s.fixture.clock.now().secsTo(QDateTime::currentDateTime())));
        s.login(1);
        AppServices& app = *s.fixture.services;
        // The socket must open first. The up check runs only after upCheckDelay on the fake clock,
        // and then the wait for connected follows.
        waitUntil([&] { return app.ws().socketOpen(); });
        s.fixture.clock.advance(WebSocketService::upCheckDelay);
        waitUntil([&] { return app.ws().connected(); });
        // The last two open occurrences go on hold for 30, then the first one still unlocked is
        // locked by this operator.
        const QList<OcorrenciaModel> abertas = test::runTask(app.fetchOcorrencias(QStringLiteral("aberta")));
        // Two of them on hold, one taken by this operator.
        for (int i = 0; i < 2 && i + 1 < abertas.size(); ++i)
            test::runTask(app.esperaOcorrencia(int(abertas.at(abertas.size() - 1 - i).id), 30, QString()));
        for (const OcorrenciaModel& aberta : abertas) {
            if (!aberta.operador_travado_id) {
                test::runTask(app.travarOcorrencia(int(aberta.id)));
                break;
            }
        }
        auto* dashboard = qobject_cast<DashboardPage*>(s.go(QStringLiteral("/dashboard")));
        // The prompt may not arrive within the wait, hence the null checks before each use.
        waitUntil([&] { return dashboard->openPrompt() != nullptr; });
        if (dashboard->openPrompt())
            save(*dashboard->openPrompt(), QStringLiteral("18-ocorrencia-pendente"));
        if (dashboard->openPrompt())
            dashboard->openPrompt()->reject();
        save(s.window, QStringLiteral("19-dashboard"));
        // Where the keyboard is: a counter card and the refresh icon show the focus.
        s.window.activateWindow();
        // TabFocusReason makes the focus look as if it were reached by keyboard.
        find<QWidget>(s.window, QStringLiteral("contadorPendentes"))->setFocus(Qt::TabFocusReason);
        save(s.window, QStringLiteral("30-dashboard-foco-cartao"));
        find<QWidget>(s.window, QStringLiteral("dashboardRefresh"))->setFocus(Qt::TabFocusReason);
        save(s.window, QStringLiteral("31-dashboard-foco-icone"));
        s.go(QStringLiteral("/liveFila"));
        // The list pages get extra time to fill.
        settle(500);
        save(s.window, QStringLiteral("20-fila"));
        s.go(QStringLiteral("/liveEspera"));
        settle(500);
        save(s.window, QStringLiteral("21-espera"));

        // One occurrence worked by this operator: its four tabs; one held by a colleague: read-only.
        std::optional<qint64> livre;
        std::optional<qint64> deOutro;
        // Fetched again after the holds and the lock. livre is the first unlocked occurrence;
        // deOutro is the first one locked by someone other than me().
        for (const OcorrenciaModel& aberta : test::runTask(app.fetchOcorrencias(QStringLiteral("aberta")))) {
            if (!aberta.operador_travado_id && !livre)
                livre = aberta.id;
            else if (aberta.operador_travado_id && *aberta.operador_travado_id != app.me()->id && !deOutro)
                deOutro = aberta.id;
        }
        const QStringList tabs = {
            QStringLiteral("22-ocorrencia-cliente"), QStringLiteral("23-ocorrencia-eventos"),
            QStringLiteral("24-ocorrencia-historico"), QStringLiteral("25-ocorrencia-conclusao")};
        // Without a free occurrence, these images are not written.
        if (livre) {
            Page* detalhe = s.go(QStringLiteral("/ocorrenciaDetalhe?id=") + QString::number(*livre));
            auto* tabWidget = find<QTabWidget>(*detalhe, QStringLiteral("detalheTabs"));
            waitUntil([&] { return tabWidget->isVisible(); });
            // Tab i is saved under tabs[i], so that list must follow the tab order.
            for (int i = 0; i < tabs.size(); ++i) {
                tabWidget->setCurrentIndex(i);
                save(s.window, tabs.at(i));
            }
            s.window.activateWindow();
            find<QWidget>(*detalhe, QStringLiteral("detalheSalvarObservacao"))->setFocus(Qt::TabFocusReason);
            save(s.window, QStringLiteral("32-ocorrencia-foco-botao"));
        }
        if (deOutro) {
            Page* detalhe = s.go(QStringLiteral("/ocorrenciaDetalhe?id=") + QString::number(*deOutro));
            auto* tabWidget = find<QTabWidget>(*detalhe, QStringLiteral("detalheTabs"));
            waitUntil([&] { return tabWidget->isVisible(); });
            // Index 3 is the conclusion tab, as in the tabs list.
            tabWidget->setCurrentIndex(3);
            save(s.window, QStringLiteral("26-ocorrencia-somente-leitura"));
        }
        // The lock refused for another reason, and a part of the load that failed.
        if (livre) {
            // Leaves the detail page first, so that going back opens it anew.
            s.go(QStringLiteral("/liveFila"));
            const QString base = QStringLiteral("/ocorrencias/") + QString::number(*livre);
            // Each canned failure is used once, by the next matching request: the lock answers 503
            // and the history answers 500.
            s.fixture.demo.server.respondNext("POST", base + QStringLiteral("/travar"), 1, 503,
                                              "{\"detail\":\"Serviço temporariamente indisponível.\"}");
            s.fixture.demo.server.respondNext("GET", base + QStringLiteral("/logs"), 1, 500,
                                              "{\"detail\":\"Histórico indisponível.\"}");
            Page* detalhe = s.go(QStringLiteral("/ocorrenciaDetalhe?id=") + QString::number(*livre));
            auto* tabWidget = find<QTabWidget>(*detalhe, QStringLiteral("detalheTabs"));
            waitUntil([&] { return tabWidget->isVisible(); });
            save(s.window, QStringLiteral("27-ocorrencia-falhas"));
        }
        // The server out of reach for over a minute: the top bar of every screen says so.
        s.go(QStringLiteral("/liveFila"));
        // The API client is pointed at port 1 on loopback and the sockets are dropped. After the
        // disconnect, the fake clock moves 65 seconds, past the minute, before the shot. The
        // address is restored afterwards.
        const QString base = app.baseUrl();
        app.api().setBaseUrl(QStringLiteral("http://127.0.0.1:1"));
        s.fixture.demo.server.dropSockets();
        waitUntil([&] { return !app.ws().connected(); });
        s.fixture.clock.advance(std::chrono::seconds(65));
        save(s.window, QStringLiteral("28-fila-sem-conexao"));
        app.api().setBaseUrl(base);
    }
    {
        // Clients: the list, its actions sheet, the create dialog and the seven tabs of one client.
        Session s;
        s.login(1);
        auto* clientes = static_cast<LiveClientesPage*>(s.go(QStringLiteral("/liveClientes")));
        // Row 1 is selected for the highlight; row 0's id is the client used for the actions and
        // for the detail page.
        waitUntil([&] { return clientes->lista()->model()->rowCount() > 0; });
        clientes->lista()->setCurrentIndex(clientes->lista()->model()->index(1, 0));
        save(s.window, QStringLiteral("33-clientes"));
        const qint64 primeiro =
            clientes->lista()->model()->index(0, 0).data(RecordListModel::IdRole).toLongLong();
        // Emitted directly, as the list would emit it on a context request.
        Q_EMIT clientes->lista()->contextRequested(primeiro, QPoint());
        save(s.window, QStringLiteral("34-clientes-acoes"));
        // The sheet is closed and given time to finish before Novo is pressed.
        if (auto* sheet = s.window.findChild<BottomSheet*>())
            sheet->close();
        settle();
        find<QPushButton>(*clientes, QStringLiteral("clientesNovo"))->click();
        QWidget* dialog = nullptr;
        waitUntil([&] {
            // The dialog is found among the top-level widgets by its object name, counting visible
            // ones only.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == QLatin1String("formDialog") && w->isVisible())
                    dialog = w;
            }
            return dialog != nullptr;
        });
        if (dialog) {
            find<QLineEdit>(*dialog, QStringLiteral("formField_codigo_conta"))
                ->setText(QStringLiteral("1188"));
            find<QLineEdit>(*dialog, QStringLiteral("formField_nome"))
                ->setText(QStringLiteral("Padaria Trigo Bom"));
            QLineEdit* mac = find<QLineEdit>(*dialog, QStringLiteral("formField_mac"));
            mac->setFocus();
            // keyClicks types through key events, unlike setText.
            QTest::keyClicks(mac, QStringLiteral("a4bb6d12ef"));
            save(*dialog, QStringLiteral("35-cliente-novo"));
            // Rejected, so nothing is created.
            static_cast<QDialog*>(dialog)->reject();
        }
        auto* detalhe = static_cast<LiveClienteDetalhePage*>(
            s.go(QStringLiteral("/liveClienteDetalhe?id=") + QString::number(primeiro)));
        // Waits for the client to load before any tab is shot.
        waitUntil([&] { return !detalhe->isLoading(); });
        const QStringList abas = {
            QStringLiteral("36-cliente-dados"),    QStringLiteral("37-cliente-central"),
            QStringLiteral("38-cliente-setores"),  QStringLiteral("39-cliente-zonas"),
            QStringLiteral("40-cliente-usuarios"), QStringLiteral("41-cliente-contatos"),
            QStringLiteral("42-cliente-cameras")};
        for (int i = 0; i < abas.size(); ++i) {
            detalhe->abas()->setCurrentIndex(i);
            // The central tab loads on its own; the shot waits for it.
            if (i == 1)
                waitUntil([&] { return detalhe->centralTab() && !detalhe->centralTab()->isLoading(); });
            save(s.window, abas.at(i));
            if (i == 0) {
                // The flags and the buttons below the fields.
                auto* dados = static_cast<QScrollArea*>(detalhe->abas()->widget(0));
                dados->verticalScrollBar()->setValue(dados->verticalScrollBar()->maximum());
                save(s.window, QStringLiteral("36-cliente-dados-flags"));
            }
        }
    }
    {
        // Armed panels in two of their segments, the event list and the cameras of a client.
        Session s;
        s.login(1);
        auto* centrais = static_cast<CentraisArmadasPage*>(s.go(routes::centraisArmadas));
        waitUntil([&] { return !centrais->isLoading(); });
        save(s.window, QStringLiteral("43-centrais-armadas"));
        // Switches the segment, which makes the page load again.
        find<QPushButton>(*centrais, QStringLiteral("centraisSegmento_desarmado"))->click();
        waitUntil([&] { return !centrais->isLoading(); });
        save(s.window, QStringLiteral("44-centrais-desarmadas"));

        auto* eventos = static_cast<LiveEventosPage*>(s.go(routes::liveEventos));
        waitUntil([&] { return eventos->lista()->model()->rowCount() > 0; });
        save(s.window, QStringLiteral("45-eventos"));

        const QList<ClienteModel> clientes = test::runTask(s.fixture.services->fetchClientes());
        auto* cameras = static_cast<LiveCamerasPage*>(s.go(routes::liveCameras));
        QComboBox* combo = cameras->clientes()->comboBox();
        for (qsizetype i = 0; i < clientes.size(); ++i) {
            // The showcase client: a camera with a stream address and one with an IP only.
            if (clientes.at(i).codigo_conta == demo::ClientesSeed::conta(0)) {
                combo->setCurrentIndex(int(i));
                Q_EMIT combo->activated(int(i));
            }
        }
        waitUntil([&] { return cameras->lista()->model()->rowCount() > 0; });
        // No player here: the screen says where to open the stream.
        cameras->lista()->setCurrentIndex(cameras->lista()->model()->index(0, 0));
        Q_EMIT cameras->lista()->activated(
            cameras->lista()->model()->index(0, 0).data(RecordListModel::IdRole).toLongLong());
        save(s.window, QStringLiteral("46-cameras"));
        // A fresh visit to the page, saved as the empty state.
        s.go(routes::liveCameras);
        save(s.window, QStringLiteral("47-cameras-vazio"));
    }
    {
        // The client map as it opens, then every pin, on the offline base map (no tile server is
        // reachable here); then a company without coordinates.
        Session s;
        s.login(1);
        auto* mapa = static_cast<LiveMapaPage*>(s.go(routes::liveMapa));
        waitUntil([&] { return !mapa->isLoading(); });
        // Waits up to 15 s for the offline base map and its world data.
        waitUntil([&] { return mapa->mapa()->isOffline() && BaseMap::world(); }, 15000);
        save(s.window, QStringLiteral("48-mapa"));
        mapa->mapa()->showAllMarkers();
        save(s.window, QStringLiteral("48-mapa-todos"));
        // Serves an empty point list once, then refreshes to get the empty map.
        s.fixture.demo.server.respondNext("GET", QStringLiteral("/clientes/mapa/pontos"), 1, 200, "[]");
        mapa->refresh();
        waitUntil([&] { return !mapa->isLoading(); });
        save(s.window, QStringLiteral("49-mapa-vazio"));
    }
    {
        // Connections: from the dashboard's "Offline" counter, one connection's sheet, the blocked list.
        Session s;
        s.login(1);
        // The status=offline query opens the list already filtered.
        auto* conexoesPage =
            static_cast<LiveConexoesPage*>(s.go(QStringLiteral("/liveConexoes?status=offline")));
        waitUntil(
            [&] { return !conexoesPage->isLoading() && conexoesPage->lista()->model()->rowCount() > 0; });
        save(s.window, QStringLiteral("50-conexoes-offline"));
        // The filter is cleared before the first card's key is read.
        conexoesPage->setFiltro(std::nullopt);
        const qint64 chave =
            conexoesPage->lista()->model()->index(0, 0).data(CardListModel::IdRole).toLongLong();
        Q_EMIT conexoesPage->lista()->activated(chave);
        waitUntil([&] { return s.window.findChild<BottomSheet*>() != nullptr; });
        save(s.window, QStringLiteral("51-conexao-detalhe"));
        if (auto* sheet = s.window.findChild<BottomSheet*>())
            sheet->close();
        // Tab 1 holds the blocked list.
        conexoesPage->abas()->setCurrentIndex(1);
        save(s.window, QStringLiteral("52-conexoes-bloqueados"));
    }
    {
        // Statistics and the audit log.
        Session s;
        s.login(1);
        auto* estatisticas = static_cast<LiveEstatisticasPage*>(s.go(QStringLiteral("/liveEstatisticas")));
        waitUntil([&] { return !estatisticas->isLoading(); });
        settle(400);
        save(s.window, QStringLiteral("53-estatisticas"));
        auto* logs = static_cast<LiveLogsPage*>(s.go(QStringLiteral("/liveLogs")));
        waitUntil([&] { return !logs->isLoading(); });
        save(s.window, QStringLiteral("54-logs"));
    }
    {
        // The reports form with the TMA figures.
        Session s;
        s.login(1);
        auto* relatorios = static_cast<RelatoriosPage*>(s.go(QStringLiteral("/relatorios")));
        // Chooses TMA, asks for the preview, and waits until the preview exists.
        relatorios->chooseKind(QStringLiteral("tma"));
        relatorios->findChild<QPushButton*>(QStringLiteral("relatoriosVisualizarTma"))->click();
        waitUntil([&] { return relatorios->tmaPreview().has_value(); });
        settle(300);
        save(s.window, QStringLiteral("55-relatorios"));
    }
    {
        // Service orders: the list, an order with attachments, a download under way, the saved file.
        Session s;
        s.login(1);
        auto* ordens = static_cast<LiveOrdensPage*>(s.go(QStringLiteral("/liveOrdens")));
        waitUntil([&] { return !ordens->isLoading(); });
        save(s.window, QStringLiteral("56-ordens"));
        qint64 comAnexos = 0;
        // Picks the first concluded order that has attachments, asking the server for each order's
        // attachments. comAnexos stays 0 when none is found.
        for (const OrdemServicoModel& o : ordens->ordens()) {
            if (o.status == QLatin1String("concluida") &&
                !test::runTask(s.fixture.services->fetchOrdemAnexos(int(o.id))).empty()) {
                comAnexos = o.id;
                break;
            }
        }
        auto* ordem = static_cast<LiveOrdemDetalhePage*>(
            s.go(QStringLiteral("/liveOrdemDetalhe?id=") + QString::number(comAnexos)));
        waitUntil([&] { return !ordem->isLoading(); });
        save(s.window, QStringLiteral("57-ordem-detalhe"));
        // Uses the first attachment, so the chosen order must have at least one.
        const QString anexoPath = QStringLiteral("/ordens-servico/") + QString::number(comAnexos) +
                                  QStringLiteral("/anexos/") +
                                  QString::number(ordem->anexos().first().at("id").get<qint64>());
        // The download is held for 1.5 s so the transfer state lasts long enough to be shot.
        s.fixture.demo.server.delayNext("GET", anexoPath, 1, 1500);
        QTemporaryDir pasta;
        // The fake file dialog answers with a file inside a temporary folder, which is removed
        // when the block ends.
        s.fixture.fileDialogs->nextAnswer = pasta.filePath(QStringLiteral("laudo.pdf"));
        // Started without waiting, so the page can be shot mid-transfer.
        detach(ordem->_baixarAnexo(ordem->anexos().first()), "screenshots: download");
        waitUntil([&] { return ordem->isTransferring(); });
        QScrollBar* rolagem = find<QScrollArea>(*ordem, QStringLiteral("ordemConteudo"))->verticalScrollBar();
        rolagem->setValue(rolagem->maximum());
        settle(200);
        save(s.window, QStringLiteral("58-ordem-baixando"));
        // After the transfer ends, the page is shot again for the saved state.
        waitUntil([&] { return !ordem->isTransferring(); });
        settle(300);
        save(s.window, QStringLiteral("59-ordem-salvo-em"));
        // The attachments failed on their own: the form stays filled, the list offers a retry.
        s.fixture.demo.server.respondNext("GET",
                                          QStringLiteral("/ordens-servico/") + QString::number(comAnexos) +
                                              QStringLiteral("/anexos"),
                                          1, 500, R"({"detail":"Serviço indisponível."})");
        // The attachments request fails once, then a refresh runs. The wait covers both the order
        // and its attachments.
        ordem->refresh();
        waitUntil([&] { return !ordem->isLoading() && !ordem->isLoadingAnexos(); });
        rolagem->setValue(rolagem->maximum());
        settle(200);
        save(s.window, QStringLiteral("69-ordem-anexos-falha"));
    }
    {
        // Configuration for an administrator (top and the communication section), notifications.
        Session s;
        s.login(1);
        auto* config = static_cast<LiveConfigPage*>(s.go(QStringLiteral("/liveConfig")));
        // Both the server settings and the communication section must finish loading.
        waitUntil([&] { return !config->isLoadingServer() && !config->isLoadingComunicacao(); });
        settle(300);
        save(s.window, QStringLiteral("60-config-admin"));
        QScrollBar* rolagem =
            find<QScrollArea>(*config, QStringLiteral("configConteudo"))->verticalScrollBar();
        // Scrolls two thirds of the way down, for the communication shot.
        rolagem->setValue(rolagem->maximum() * 2 / 3);
        settle(100);
        save(s.window, QStringLiteral("61-config-comunicacao"));
        // The server's settings failed to load: no defaults in their place, a retry instead.
        s.fixture.demo.server.respondNext("GET", QStringLiteral("/config"), 1, 500,
                                          R"({"detail":"Serviço indisponível."})");
        // GET /config fails once, and the refresh then shows that failure.
        config->refresh();
        waitUntil([&] { return !config->isLoadingServer() && !config->isLoadingComunicacao(); });
        rolagem->setValue(0);
        settle(200);
        save(s.window, QStringLiteral("70-config-falha"));
        s.go(QStringLiteral("/liveNotificacoes"));
        settle(200);
        save(s.window, QStringLiteral("62-notificacoes"));
        auto* operadores = static_cast<OperadoresPage*>(s.go(QStringLiteral("/operadores")));
        waitUntil([&] { return !operadores->isLoading(); });
        save(s.window, QStringLiteral("64-operadores"));
        std::optional<OperadorModel> restrito;
        // Takes the last operator who is not an administrator; if there is none, the optional
        // stays empty.
        for (const OperadorModel& o : operadores->operadores()) {
            if (!o.admin)
                restrito = o;
        }
        auto* dialogo = new OperadorDialog(&s.window, restrito);
        // The dialog is freed when it closes.
        dialogo->setAttribute(Qt::WA_DeleteOnClose);
        dialogo->show();
        settle(200);
        save(*dialogo, QStringLiteral("65-operador-editar"));
        dialogo->close();
    }
    {
        // Configuration for an operator who is not an administrator.
        Session s;
        s.login(2);
        // No loading flag is waited on here, only a fixed settle.
        s.go(QStringLiteral("/liveConfig"));
        settle(400);
        save(s.window, QStringLiteral("63-config-operador"));
        auto* operadores = static_cast<OperadoresPage*>(s.go(QStringLiteral("/operadores")));
        waitUntil([&] { return !operadores->isLoading(); });
        save(s.window, QStringLiteral("66-operadores-operador"));
    }
    {
        // No sound output: "Sem som" beside the channel on every screen, and the sound card's
        // answer to "Testar som".
        Session s;
        s.login(1);
        // The fake audio reports no output, and the dashboard is shot with that state.
        s.fixture.fake.audio->setOutputProblem(QStringLiteral("Nenhuma saída de som encontrada."));
        s.go(QStringLiteral("/dashboard"));
        settle(200);
        save(s.window, QStringLiteral("67-sem-som-dashboard"));
        auto* config = static_cast<LiveConfigPage*>(s.go(QStringLiteral("/liveConfig")));
        waitUntil([&] { return !config->isLoadingServer() && !config->isLoadingComunicacao(); });
        s.fixture.fake.audio->silentOutput = true;
        find<QPushButton>(*config, QStringLiteral("sonsTestar"))->click();
        // silentOutput is set before the test click; the fake clock then passes
        // AlertService::testSoundLimit.
        s.fixture.clock.advance(AlertService::testSoundLimit);
        settle(300);
        auto* sons = find<QPushButton>(*config, QStringLiteral("sonsTestar"));
        // Scrolls so that the test button and its answer show.
        config->findChild<QScrollArea*>(QStringLiteral("configConteudo"))->ensureWidgetVisible(sons);
        settle(100);
        save(s.window, QStringLiteral("68-sem-som-testar"));
    }
    {
        // A muted output, then one turned down: told in the top bar like "Sem som".
        Session s;
        s.login(1);
        // Two states of the fake output level: the first is saved as muted, the second as turned
        // down.
        s.fixture.fake.outputLevel->set({true, true, 1.0});
        s.go(QStringLiteral("/dashboard"));
        settle(200);
        save(s.window, QStringLiteral("75-som-mudo"));
        s.fixture.fake.outputLevel->set({true, false, 0.05});
        s.go(QStringLiteral("/liveFila"));
        settle(200);
        save(s.window, QStringLiteral("76-volume-baixo"));
    }
    {
        // The console died while decoding the chosen sound: the sound card says why the built-in
        // siren plays instead.
        const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                   .filePath(QStringLiteral("KORVA/Sons"));
        // A three-byte file starting with ID3 in the Documents sound folder. A dead-decoding note
        // for it is left before the Session starts.
        QDir().mkpath(folder);
        const QString sound = QDir(folder).filePath(QStringLiteral("sirene_central.mp3"));
        {
            QFile file(sound);
            if (file.open(QIODevice::WriteOnly))
                file.write("ID3");
        }
        test::leaveDeadDecodingNote(sound);
        Session s;
        s.login(1);
        // The settings point the alert sound at that file.
        s.fixture.demo.settings->setText(SettingsKeys::alertSoundFile, sound);
        auto* config = static_cast<LiveConfigPage*>(s.go(QStringLiteral("/liveConfig")));
        waitUntil([&] {
            return !config->isLoadingServer() && !config->isLoadingComunicacao() &&
                   !config->soundCard()->isLoading();
        });
        auto* recusado = find<QLabel>(*config, QStringLiteral("somRecusado"));
        config->findChild<QScrollArea*>(QStringLiteral("configConteudo"))
            ->ensureWidgetVisible(recusado, 50, 200);
        settle(100);
        save(s.window, QStringLiteral("77-som-recusado"));
        // Both the sound file and the guard's file are removed, so later runs do not find them.
        QFile::remove(sound);
        QFile::remove(SoundDecodeGuard::defaultFile());
    }
    {
        // A restart while the server is away: the splash waits and says so.
        Session s;
        // Signed in through the fixture, then the API is pointed at port 1 before the splash
        // opens. Two seconds pass on the fake clock, then the script waits for the go-to-login
        // button.
        s.fixture.signIn(1);
        s.fixture.services->api().setBaseUrl(QStringLiteral("http://127.0.0.1:1"));
        Page* splash = s.go(QStringLiteral("/"));
        s.fixture.clock.advance(std::chrono::seconds(2));
        waitUntil(
            [&] { return find<QPushButton>(*splash, QStringLiteral("splashIrParaLogin"))->isVisible(); });
        save(s.window, QStringLiteral("29-splash-servidor-indisponivel"));
    }
    {
        // The console came back after a crash: the splash says when it failed.
        Session s;
        // A fixed crash time, so the image is the same on every run.
        s.window.context().restartedAfterCrash = QDateTime(QDate(2026, 3, 2), QTime(14, 7));
        s.go(QStringLiteral("/"));
        save(s.window, QStringLiteral("71-splash-reiniciado"));

        // closeQuestion(2) supplies the question text; the dialog offers Fechar and Minimizar.
        ConfirmDialog fechar(&s.window, QStringLiteral("Fechar o console"), MainWindow::closeQuestion(2),
                             QStringLiteral("Fechar"), ConfirmDialog::Tone::Destructive,
                             QStringLiteral("Minimizar"));
        fechar.adjustSize();
        fechar.show();
        save(fechar, QStringLiteral("72-dialogo-fechar-console"));
        fechar.hide();
    }
}

} // namespace

int main(int argc, char* argv[]) {
    // Offscreen is used only when the caller chose no platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: korva-screenshots OUTPUT_DIR" << Qt::endl;
        return 2;
    }
    // Decoded as local 8-bit, like file names from the command line.
    g_out = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(g_out)) {
        QTextStream(stderr) << "cannot create " << g_out << Qt::endl;
        return 1;
    }
    // test::isolateUserDirs runs before any Session is built.
    test::isolateUserDirs();
    registerUiAssets();
    // Light first, then dark; the theme prefix keeps their files apart.
    renderTheme(false);
    renderTheme(true);
    return 0;
}
