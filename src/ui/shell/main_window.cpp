#include "shell/main_window.h"

#include "app_state/app_services.h"
#include "components/confirm_dialog.h"
#include "components/snack_bar.h"
#include "services/async.h"
#include "shell/page.h"
#include "shell/router.h"
#include "shell/routes.h"
#include "shell/theme.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QShortcut>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif
#include <QVBoxLayout>

namespace korva {

MainWindow::MainWindow(AppServices& services, Clock& clock, std::shared_ptr<UrlLauncher> urlLauncher,
                       std::shared_ptr<Clipboard> clipboard, std::shared_ptr<Autostart> autostart,
                       QWidget* parent)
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
                                  std::move(clipboard), std::move(autostart), std::nullopt});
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
    // Ctrl+Q on every system (QKeySequence::Quit has none on Windows): the close button.
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    quit->setContext(Qt::WindowShortcut);
    connect(quit, &QShortcut::activated, this, &QWidget::close);

    // The desktop session ends: nobody is there to answer a question.
#if QT_CONFIG(sessionmanager)
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { closeWithoutAsking(); });
#endif
    connect(qGuiApp, &QCoreApplication::aboutToQuit, this, [this] { m_closeApproved = true; });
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

QString MainWindow::closeQuestion(int waiting) {
    if (waiting <= 0)
        return tr("Fechar o console? Novas ocorrências deixarão de tocar neste computador.");
    if (waiting == 1)
        return tr("Fechar o console? 1 ocorrência aguarda atendimento. Novas ocorrências deixarão de tocar "
                  "neste computador.");
    return tr("Fechar o console? %1 ocorrências aguardam atendimento. Novas ocorrências deixarão de tocar "
              "neste computador.")
        .arg(waiting);
}

void MainWindow::closeWithoutAsking() {
    m_closeApproved = true;
    close();
}

QCoro::Task<> MainWindow::askToClose() {
    const QPointer<MainWindow> self(this);
    m_askingToClose = true;
    const QString text = closeQuestion(m_context->services.ocorrenciasAguardandoAtendimento());
    const bool fechar = co_await ConfirmDialog::ask(this, tr("Fechar o console"), text, tr("Fechar"),
                                                    ConfirmDialog::Tone::Destructive, tr("Minimizar"));
    if (!self)
        co_return;
    m_askingToClose = false;
    // From the event loop: an answer ready at once (the tests' prepared one) would otherwise close
    // inside the close event that asked, where Qt ignores a second close.
    if (fechar)
        QMetaObject::invokeMethod(this, &MainWindow::closeWithoutAsking, Qt::QueuedConnection);
    else
        showMinimized();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    AppServices& services = m_context->services;
    if (!m_closeApproved && services.isLoggedIn()) {
        // Closing ends the alarms on this computer: asked first, minimising being the safe answer.
        event->ignore();
        if (!m_askingToClose)
            detach(askToClose(), "window close: question");
        return;
    }
    if (m_locksReleased || !services.hasHeldLocks()) {
        QWidget::closeEvent(event);
        return;
    }
    // Closed once the locks are back (or 2 s passed): nobody else finds them taken by a console
    // that is gone.
    event->ignore();
    if (m_releasingLocks)
        return;
    m_releasingLocks = true;
    setEnabled(false);
    detach(
        [](QPointer<MainWindow> window, AppServices* app) -> QCoro::Task<> {
            co_await app->releaseHeldLocks(std::chrono::seconds(2));
            if (!window)
                co_return;
            window->m_locksReleased = true;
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
