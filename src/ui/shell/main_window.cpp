#include "shell/main_window.h"

#include "components/snack_bar.h"
#include "shell/page.h"
#include "shell/router.h"
#include "shell/routes.h"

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
