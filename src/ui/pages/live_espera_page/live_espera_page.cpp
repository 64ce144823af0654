/*
 * Shows the on-hold occurrences that AppServices holds, or a centred empty message when there are
 * none. The page redraws from AppServices whenever it signals a change, and refresh only asks it
 * to fetch the list again, ignoring failures. Activating a row, or choosing Atender in its menu,
 * opens the occurrence's detail route, but only while this page is the one shown. Reabrir runs
 * asynchronously and reports only a failure, in the snack bar.
 */
#include "pages/live_espera_page/live_espera_page.h"
#include "config/route_paths.h"

#include "app_state/app_services.h"
#include "components/ocorrencia_list_view.h"
#include "components/snack_bar.h"
#include "components/top_bar.h"
#include "components/ui_helpers.h"
#include "errors.h"
#include "platform/clock.h"
#include "services/async.h"
#include "shell/router.h"
#include "shell/theme.h"

#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva {

LiveEsperaPage::LiveEsperaPage(UiContext& context, const RouteParams&, QWidget* parent)
    : Page(context, parent) {
    setObjectName(QStringLiteral("LiveEsperaPage"));
    setupFrame(tr("Em Espera"));
    addRefreshAction(QStringLiteral("esperaRefresh"));

    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    m_lista = new OcorrenciaListView(OcorrenciaListModel::Style::Espera, body());
    m_lista->setObjectName(QStringLiteral("esperaLista"));
    m_lista->setPadding(24, 12);
    m_lista->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_lista, &OcorrenciaListView::ocorrenciaActivated, this, [this](qint64 id) {
        if (isShownPage())
            router().go(routes::ocorrenciaDetalhe(id));
    });
    connect(m_lista, &OcorrenciaListView::menuRequested, this, &LiveEsperaPage::openMenu);
    // Right click, the menu key or Shift+F10 on a row open the same menu.
    connect(m_lista, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A click outside any row falls back to the current row, so the keyboard can open the menu
        // too; with neither, no menu appears.
        QModelIndex index = m_lista->indexAt(pos);
        if (!index.isValid())
            index = m_lista->currentIndex();
        if (!index.isValid())
            return;
        const QRect row = m_lista->visualRect(index);
        // The click point is used only when it hit a row; otherwise the menu opens at the centre
        // of the current row.
        const QPoint at = m_lista->indexAt(pos).isValid() ? pos : row.center();
        // The point is in viewport coordinates, so it is mapped through the viewport before popup
        // takes it as a screen position.
        openMenu(index.data(OcorrenciaListModel::IdRole).toLongLong(), m_lista->viewport()->mapToGlobal(at));
    });
    layout->addWidget(m_lista, 1);

    m_vazia = makeLabel(tr("Nenhuma ocorrência em espera."), AppTheme::font(TypeStyle::bodyLarge),
                        AppTheme::current().secondaryText, body());
    m_vazia->setObjectName(QStringLiteral("esperaVazia"));
    m_vazia->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_vazia, 1);

    connect(&services(), &AppServices::changed, this, &LiveEsperaPage::render);
    // Render first so the page shows what AppServices already holds; the fetch started by refresh
    // redraws through the changed signal.
    render();
    refresh();
    m_lista->setFocus();
}

LiveEsperaPage::~LiveEsperaPage() = default;

void LiveEsperaPage::refresh() {
    detach(ignoringErrors(services().fetchOcorrenciasEspera()), "hold list: reload");
}

void LiveEsperaPage::render() {
    const AppServices& app = services();
    // One reading of the clock is passed so every row's time is measured against the same moment.
    m_lista->setOcorrencias(app.ocorrenciasEspera(), {context().clock.now()});
    const bool vazia = app.ocorrenciasEspera().isEmpty();
    m_lista->setVisible(!vazia);
    m_vazia->setVisible(vazia);
}

void LiveEsperaPage::openMenu(qint64 id, const QPoint& globalPos) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("esperaMenu"));
    // The menu is parented to the page but is deleted once closed, so repeated right clicks do not
    // pile up menus.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* atender = menu->addAction(tr("Atender"));
    atender->setObjectName(QStringLiteral("esperaAtender"));
    atender->setData(QStringLiteral("atender"));
    connect(atender, &QAction::triggered, this, [this, id] {
        if (isShownPage())
            router().go(routes::ocorrenciaDetalhe(id));
    });
    QAction* reabrirAction = menu->addAction(tr("Reabrir"));
    reabrirAction->setObjectName(QStringLiteral("esperaReabrir"));
    reabrirAction->setData(QStringLiteral("reabrir"));
    connect(reabrirAction, &QAction::triggered, this,
            [this, id] { detach(reabrir(id), "hold list: reopen"); });
    menu->popup(globalPos);
}

QCoro::Task<> LiveEsperaPage::reabrir(qint64 id) {
    const ShownGuard shown(this);
    AppServices& app = services();
    QString erro;
    try {
        co_await app.reabrirOcorrencia(int(id));
    } catch (const std::exception& e) {
        erro = errorText(e);
    }
    // The card moves to the queue by itself (AppServices reloads both lists); only a failure is said.
    if (!erro.isEmpty() && shown)
        snackBar().showMessage(erro);
}

} // namespace korva
