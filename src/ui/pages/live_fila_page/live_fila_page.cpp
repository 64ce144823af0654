/*
 * Builds the service queue page. A red notice shows while the real-time channel is down, above the
 * open-occurrence list; an empty-queue label takes the list's place when there are none. render
 * draws everything from AppServices state. It runs on every AppServices::changed and every five
 * seconds from a clock timer, so SLA marks age without new data. refresh only asks AppServices to
 * reload open occurrences and the dashboard.
 */
#include "pages/live_fila_page/live_fila_page.h"
#include "config/route_paths.h"

#include "app_state/app_services.h"
#include "components/notice_card.h"
#include "components/ocorrencia_list_view.h"
#include "components/top_bar.h"
#include "components/ui_helpers.h"
#include "platform/clock.h"
#include "services/async.h"
#include "shell/router.h"
#include "shell/theme.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva {

LiveFilaPage::LiveFilaPage(UiContext& context, const RouteParams&, QWidget* parent)
    : Page(context, parent) {
    setObjectName(QStringLiteral("LiveFilaPage"));
    setupFrame(tr("Fila de Atendimento"));
    addRefreshAction(QStringLiteral("filaRefresh"));

    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_semSync = new NoticeCard(QStringLiteral("cloud_off"), StateColors::red, Qt::white, body());
    m_semSync->setObjectName(QStringLiteral("filaSemSync"));
    m_semSync->setCompact(true);
    m_semSync->setTitle(tr("Sem sync em tempo real — reconectando…"));
    layout->addWidget(m_semSync);

    m_lista = new OcorrenciaListView(OcorrenciaListModel::Style::Fila, body());
    m_lista->setObjectName(QStringLiteral("filaLista"));
    m_lista->setPadding(24, 12);
    connect(m_lista, &OcorrenciaListView::ocorrenciaActivated, this, [this](qint64 id) {
        // Activation is ignored unless this page is the one shown.
        if (isShownPage())
            router().go(routes::ocorrenciaDetalhe(id));
    });
    layout->addWidget(m_lista, 1);

    m_vazia = makeLabel(tr("Fila vazia."), AppTheme::font(TypeStyle::bodyLarge),
                        AppTheme::current().secondaryText, body());
    m_vazia->setObjectName(QStringLiteral("filaVazia"));
    m_vazia->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_vazia, 1);

    AppServices& app = services();
    connect(&app, &AppServices::changed, this, &LiveFilaPage::render);
    // Occurrences cross their SLA while nothing else changes: the marks are looked at again.
    m_marks = context.clock.createTimer();
    connect(m_marks.get(), &ClockTimer::timeout, this, &LiveFilaPage::render);
    m_marks->start(std::chrono::seconds(5), false);

    render();
    refresh();
    m_lista->setFocus();
}

LiveFilaPage::~LiveFilaPage() = default;

void LiveFilaPage::refresh() {
    // The list follows AppServices; nothing here waits for the answers.
    AppServices& app = services();
    // Both requests start at once and nothing waits for them. Failures are dropped, so the list
    // stays as it was.
    detach(ignoringErrors(app.fetchOcorrencias(QStringLiteral("aberta"))), "queue: open occurrences");
    detach(ignoringErrors(app.fetchDashboard()), "queue: dashboard");
}

void LiveFilaPage::render() {
    const AppServices& app = services();
    m_semSync->setVisible(!app.channelUp());
    const std::optional<DashboardModel>& dashboard = app.dashboard();
    const std::optional<OperadorModel>& me = app.me();
    // The marks use the clock's current time, the attention SLA from the dashboard or
    // DashboardModel's default when none is loaded, and the current operator's id when known.
    const OcorrenciaListModel::Context marks{context().clock.now(),
                                             dashboard ? dashboard->sla_segundos_atencao
                                                       : DashboardModel::kSlaPadraoSegundos,
                                             me ? std::optional<qint64>(me->id) : std::nullopt};
    m_lista->setOcorrencias(app.ocorrencias(), marks);
    // Exactly one of the list and the empty label is visible.
    const bool vazia = app.ocorrencias().isEmpty();
    m_lista->setVisible(!vazia);
    m_vazia->setVisible(vazia);
}

} // namespace korva
