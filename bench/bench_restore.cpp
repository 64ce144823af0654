// A restart with a stored session, as at 3 a.m. after an update: the console is built again on the
// tokens a previous run stored, shows the splash, waits the splash's deliberate 2 s (skipped here
// on a fake clock and reported apart), restores the session against the in-process demo back end
// and paints the dashboard with its data. Ten restarts; the medians are printed.
//
// The process start itself (library loading, fonts) is bench_startup's; this one starts at the
// construction of the services and the window.

#include "app_state/app_services.h"
#include "bench_support.h"
#include "bench_ui_app.h"
#include "config/credential_store.h"
#include "demo_server.h"
#include "pages/telas_splash_logo_page/telas_splash_logo_page.h"
#include "run_task.h"
#include "services_fixture.h"
#include "shell/main_window.h"
#include "shell/page.h"
#include "shell/router.h"
#include "shell/theme.h"
#include "shell/ui_assets.h"
#include "test_env.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <cstdio>
#include <vector>

using namespace korva;
using bench::waitUntil;

namespace {

const int kRuns = bench::iterations(10, 2);

// Counts the paints of one window's widgets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* window)
        : m_window(window) {}
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window)
            ++paints;
        return false;
    }

private:
    QWidget* m_window;
};

bool onDashboard(MainWindow& window, const AppServices& services) {
    const Page* page = window.router().currentPage();
    return page && page->objectName() == QStringLiteral("DashboardPage") && services.dashboard().has_value();
}

} // namespace

int main(int argc, char* argv[]) {
    bench::UiBenchApp ui(argc, argv);

    test::ServicesFixture f;
    qputenv("KORVA_BASE_URL", f.demo.server.baseUrl().toUtf8());
    f.signIn(1);

    std::vector<qint64> splashNs;
    std::vector<qint64> dashboardNs;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        AppServices::Dependencies same;
        same.settings = f.demo.settings;
        same.credentials = f.demo.credentials;
        same.network = f.demo.network;
        same.clock = &f.clock;
        same.alerts = f.alerts.get();
        std::unique_ptr<AppServices> services = test::runTask(AppServices::create(std::move(same)));
        services->api().setBaseUrl(f.demo.server.baseUrl());
        auto window = std::make_unique<MainWindow>(*services, f.clock);
        PaintCounter painted(window.get());
        ui.app().installEventFilter(&painted);
        window->resize(1280, 800);
        window->router().start();
        window->show();
        if (!waitUntil([&] { return painted.paints > 0; }))
            qFatal("the splash was never painted");
        splashNs.push_back(clock.nsecsElapsed());

        QElapsedTimer restore;
        restore.start();
        f.clock.advance(TelasSplashLogoPage::delay);
        if (!waitUntil([&] { return onDashboard(*window, *services); }))
            qFatal("the session was not restored");
        const int before = painted.paints;
        if (!waitUntil([&] { return painted.paints > before; }))
            qFatal("the dashboard was never painted");
        dashboardNs.push_back(restore.nsecsElapsed());
        ui.app().removeEventFilter(&painted);
        bench::settle(*services);
        window.reset();
        services.reset();
    }
    std::printf("Console: MainWindow 1280x800 (offscreen), demo back end in-process, %d restarts with a "
                "stored session\n",
                kRuns);
    bench::report("restart: services + window built -> splash painted", splashNs);
    bench::report("restart: splash's 2 s over -> dashboard painted with data", dashboardNs);
    return 0;
}
