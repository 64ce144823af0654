#include "shell/main_window.h"

#include "app_state/app_services.h"
#include "components/snack_bar.h"
#include "services/async.h"
#include "shell/page.h"
#include "shell/router.h"
#include "shell/routes.h"
#include "shell/theme.h"

#include <QCloseEvent>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

namespace korva {

MainWindow::MainWindow(AppServices& services, Clock& clock, std::shared_ptr<UrlLauncher> urlLauncher,
                       std::shared_ptr<Clipboard> clipboard, QWidget* parent)
    : QWidget(parent)
    , m_router(new Router(services, appRoutes(), this))
    , m_snackBar(nullptr)
    , m_host(new QWidget(this))
    , m_hostLayout(new QVBoxLayout(m_host)) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("KORVA"));
    setMinimumSize(720, 520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_host);
    m_hostLayout->setContentsMargins(0, 0, 0, 0);
    m_hostLayout->setSpacing(0);
    m_snackBar = new SnackBar(clock, this);
    m_context.reset(new UiContext{services, *m_router, clock, *m_snackBar, *this, std::move(urlLauncher),
                                  std::move(clipboard)});
    m_router->setContext(m_context.get());
    connect(m_router, &Router::pageChanged, this, &MainWindow::showPage);

    // The router shows the login screen on its own (no token); this says why.
    connect(&services, &AppServices::sessionExpired, this,
            [this](const QString& message) { m_snackBar->showError(message, std::chrono::seconds(8)); });

    auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
    refresh->setContext(Qt::WindowShortcut);
    connect(refresh, &QShortcut::activated, this, [this] {
        if (Page* page = currentPage())
            page->refresh();
    });
}

MainWindow::~MainWindow() {
    // Screens go before the context they refer to.
    delete m_host;
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ThemeChange || !AppTheme::followSystem())
        return;
    // Style sheet and palette reach every widget at once; the screen shown redraws what it drew
    // in the old colours.
    if (Page* page = currentPage())
        page->themeChanged();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    AppServices& services = m_context->services;
    if (m_locksReleased || !services.hasHeldLocks()) {
        QWidget::closeEvent(event);
        return;
    }
    // Closed once the locks are back (or 2 s passed): nobody else finds them taken by a console
    // that is gone.
    event->ignore();
    m_locksReleased = true;
    setEnabled(false);
    detach(
        [](QPointer<MainWindow> window, AppServices* app) -> QCoro::Task<> {
            co_await app->releaseHeldLocks(std::chrono::seconds(2));
            if (window)
                window->close();
        }(QPointer<MainWindow>(this), &services),
        "window close: releasing locks");
}

Page* MainWindow::currentPage() const {
    return m_router->currentPage();
}

void MainWindow::showPage(Page* page) {
    page->setParent(m_host);
    m_hostLayout->addWidget(page);
    page->show();
    m_snackBar->raise();
    // Keyboard users land in the new screen (its own first field when it chose one).
    if (!page->focusWidget())
        page->setFocus();
}

} // namespace korva
