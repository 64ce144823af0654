/*
 * Lists the work orders fetched from the server, filtered by one status key or by none, and lets
 * the operator open one or create a new one. The constructor builds the top bar actions, a
 * checkable filter menu, a stacked area that swaps a progress ring for the card list, a floating
 * button and a New shortcut, then renders and starts the first load. Each load bumps a generation
 * counter and shows the ring. When the fetch returns, its result is kept only if the page is still
 * shown and no newer load began, and render turns each order into a card row. Creating an order
 * fetches the clients, asks for a form, calls the service, reloads the list and opens the new
 * order.
 */
#include "pages/live_ordens_page/live_ordens_page.h"

#include "app_state/app_services.h"
#include "components/card_list.h"
#include "components/form_dialog.h"
#include "components/progress_ring.h"
#include "components/snack_bar.h"
#include "components/top_bar.h"
#include "components/ui_helpers.h"
#include "config/route_paths.h"
#include "errors.h"
#include "pages/live_ordens_page/ordem_status.h"
#include "services/async.h"
#include "shell/icons.h"
#include "shell/router.h"
#include "shell/theme.h"

#include <QActionGroup>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva {

LiveOrdensPage::LiveOrdensPage(UiContext& context, const RouteParams&, QWidget* parent)
    : Page(context, parent) {
    setObjectName(QStringLiteral("LiveOrdensPage"));
    TopBar* bar = setupFrame(tr("Ordens de Serviço"));
    QToolButton* novo =
        bar->addAction(QStringLiteral("add"), tr("Nova ordem de serviço"), QStringLiteral("ordensNova"));
    // The top bar button, the floating button and the New shortcut all start the same creation
    // task under the same label.
    connect(novo, &QToolButton::clicked, this, [this] { detach(_criarOrdem(), "orders: create"); });

    QToolButton* filtro = bar->addAction(QStringLiteral("filter_list"), tr("Filtrar por status"),
                                         QStringLiteral("ordensFiltro"));
    m_filtroMenu = new QMenu(filtro);
    m_filtroMenu->setObjectName(QStringLiteral("ordensFiltroMenu"));
    auto* grupo = new QActionGroup(m_filtroMenu);
    // Adds one checkable entry to the exclusive group. The entry without a status ("Todas") starts
    // checked, and its null QVariant data is how filtrar tells it apart from the status entries.
    const auto entrada = [this, grupo](const QString& texto, std::optional<QString> status) {
        QAction* action = m_filtroMenu->addAction(texto);
        action->setCheckable(true);
        action->setChecked(!status);
        action->setData(status ? QVariant(*status) : QVariant());
        grupo->addAction(action);
        connect(action, &QAction::triggered, this, [this, status] { filtrar(status); });
    };
    entrada(tr("Todas"), std::nullopt);
    entrada(tr("Abertas"), QStringLiteral("aberta"));
    entrada(tr("Em andamento"), QStringLiteral("em_andamento"));
    entrada(tr("Concluídas"), QStringLiteral("concluida"));
    entrada(tr("Canceladas"), QStringLiteral("cancelada"));
    filtro->setMenu(m_filtroMenu);
    filtro->setPopupMode(QToolButton::InstantPopup);
    addRefreshAction(QStringLiteral("ordensAtualizar"));

    QVBoxLayout* layout = centredColumn();
    QWidget* column = layout->parentWidget();
    auto* area = new QWidget(column);
    m_stack = new QStackedLayout(area);
    m_carregando = centred(new ProgressRing(40), area);
    m_carregando->setObjectName(QStringLiteral("ordensCarregando"));
    m_stack->addWidget(m_carregando);
    m_model = new CardListModel(this);
    m_lista = new CardListView(area);
    m_lista->setObjectName(QStringLiteral("ordensLista"));
    m_lista->setModel(m_model);
    m_lista->setEmptyText(tr("Nenhuma ordem de serviço."));
    // Navigates only while this page is the one shown, so an activation on a page being left opens
    // nothing.
    connect(m_lista, &CardListView::activated, this, [this](qint64 id) {
        if (isShownPage())
            router().go(routes::liveOrdemDetalhe(id));
    });
    m_stack->addWidget(m_lista);
    layout->addWidget(area, 1);

    m_fab =
        addFloatingButton(QStringLiteral("add"), tr("Nova ordem de serviço"), QStringLiteral("ordensFab"));
    connect(m_fab, &QPushButton::clicked, this, [this] { detach(_criarOrdem(), "orders: create"); });
    auto* create = new QShortcut(QKeySequence::New, this);
    connect(create, &QShortcut::activated, this, [this] { detach(_criarOrdem(), "orders: create"); });

    // render runs while m_loading is still true, so the ring shows until the first load finishes.
    render();
    refresh();
    m_lista->setFocus();
}

LiveOrdensPage::~LiveOrdensPage() = default;

void LiveOrdensPage::refresh() {
    detach(_load(), "orders: load");
}

void LiveOrdensPage::filtrar(std::optional<QString> status) {
    m_filtro = std::move(status);
    // Rechecks the menu so it also matches a filter set from code. An entry with data is checked
    // when its key equals the filter, and the entry without data is checked only when there is no
    // filter.
    for (QAction* action : m_filtroMenu->actions())
        action->setChecked(action->data().isValid() ? m_filtro && action->data().toString() == *m_filtro
                                                    : !m_filtro);
    // Starts a new load; an older load still in flight is discarded by the generation check.
    refresh();
}

CardRow LiveOrdensPage::rowFor(const OrdemServicoModel& o) {
    CardRow row;
    row.id = o.id;
    const QString cliente =
        o.cliente_nome && !o.cliente_nome->isEmpty() ? *o.cliente_nome : tr("Sem cliente");
    // Order 7 with no client name, or an empty one, reads "#7 — Sem cliente".
    row.title = QStringLiteral("#") + QString::number(o.id) + QStringLiteral(" — ") + cliente;
    // The subtitle takes motivo, then problema, then a dash; an empty string counts as absent.
    if (o.motivo && !o.motivo->isEmpty())
        row.subtitle = *o.motivo;
    else if (o.problema && !o.problema->isEmpty())
        row.subtitle = *o.problema;
    else
        row.subtitle = QStringLiteral("—");
    // The priority key as stored, the status by its label.
    row.detail = tr("Prioridade: ") + o.prioridade + tr(" | Status: ") + ordem::statusLabel(o.status);
    row.badgeIcon = QStringLiteral("assignment");
    row.badgeColor = ordem::statusColor(o.status);
    row.chipText = ordem::statusLabel(o.status);
    row.chipColor = ordem::statusColor(o.status);
    return row;
}

QCoro::Task<> LiveOrdensPage::_load() {
    const ShownGuard shown(this);
    // Incremented before the await, so an earlier load that finishes later sees a different
    // number.
    const quint64 generation = ++m_generation;
    m_loading = true;
    render();
    QList<OrdemServicoModel> ordens;
    try {
        ordens = co_await services().fetchOrdens(m_filtro);
    } catch (const std::exception&) {
        // A failed list reads as an empty one.
        ordens.clear();
    }
    // Drops the result if the page was hidden meanwhile or a newer load started. m_loading is then
    // left as the newer load set it.
    if (!shown || generation != m_generation)
        co_return;
    m_ordens = std::move(ordens);
    m_loading = false;
    render();
}

void LiveOrdensPage::render() {
    // While loading, only the ring shows and the model keeps its previous rows.
    m_stack->setCurrentWidget(m_loading ? m_carregando : m_lista);
    if (m_loading)
        return;
    QList<CardRow> rows;
    rows.reserve(m_ordens.size());
    for (const OrdemServicoModel& o : std::as_const(m_ordens))
        rows.append(rowFor(o));
    m_model->setRows(std::move(rows));
}

QCoro::Task<> LiveOrdensPage::_criarOrdem() {
    using Kind = FormDialog::Kind;
    const ShownGuard shown(this);
    SnackBar& snack = snackBar();
    AppServices& app = services();
    // The clients first, for the drop-down.
    if (!co_await reportingFailure(snack, withoutResult(app.fetchClientes())) || !shown)
        co_return;
    // This option's key is empty, so choosing no client fails toInt below and sends a null
    // cliente_id.
    QList<FormDialog::Option> clientes = {{tr("— Sem cliente —"), QString()}};
    for (const ClienteModel& c : app.clientes())
        clientes.append({c.nome, QString::number(c.id)});
    const QList<FormDialog::Option> prioridades = ordem::prioridadeOptions();
    // The form shows these fields in this order; the priority select starts on "media".
    const QList<FormDialog::Field> fields = {
        {QStringLiteral("cliente_id"), tr("Cliente"), QString(), {}, Kind::Select, 0, clientes},
        {QStringLiteral("motivo"), tr("Motivo")},
        {QStringLiteral("problema"), tr("Problema"), {}, {}, Kind::MultiLine},
        {QStringLiteral("prioridade"),
         tr("Prioridade"),
         QStringLiteral("media"),
         {},
         Kind::Select,
         0,
         prioridades},
        {QStringLiteral("tecnico"), tr("Técnico")},
        {QStringLiteral("observacoes"), tr("Observações"), {}, {}, Kind::MultiLine},
    };
    const QString titulo = tr("Nova Ordem de Serviço");
    const QString criar = tr("Criar");
    const std::optional<FormDialog::Values> values =
        co_await FormDialog::ask(&context().window, titulo, fields, criar);
    if (!values || !shown)
        co_return;
    const auto value = [&values](const char* key) { return values->value(QLatin1String(key)).trimmed(); };
    bool numero = false;
    // "12" gives client 12, and the empty no-client key gives nullopt.
    const int clienteValor = value("cliente_id").toInt(&numero);
    const std::optional<int> clienteId = numero ? std::optional<int>(clienteValor) : std::nullopt;
    // An empty priority falls back to "media".
    const QString prioridade = value("prioridade").isEmpty() ? QStringLiteral("media") : value("prioridade");
    std::optional<OrdemServicoModel> criada;
    std::exception_ptr failure;
    try {
        criada = co_await app.createOrdem(clienteId, value("motivo"), value("observacoes"), prioridade,
                                          value("problema"), value("tecnico"));
    } catch (...) {
        failure = std::current_exception();
    }
    // The error is shown even if the page was left, because the snack bar reference was taken
    // before any await.
    if (failure) {
        snack.showError(errorText(failure));
        co_return;
    }
    if (!shown)
        co_return;
    // Reloads the list first, then opens the new order only if the page is still shown after the
    // reload.
    co_await _load();
    if (shown)
        router().go(routes::liveOrdemDetalhe(criada->id));
}

} // namespace korva
