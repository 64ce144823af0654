/*
 * Shows one client, chosen by the route's id, as a stack of three faces: a loading ring, an
 * absent-client message and the tabs. The constructor builds the Dados tab and one ClienteItensTab
 * per kind, then connects every request signal to a coroutine that detach runs on its own. load
 * fetches the client and then each list in turn, and a generation counter makes an older load drop
 * its results once a newer one starts. render chooses the face from m_loading and m_cliente. A
 * save, creation or deletion that succeeds awaits load again, while deleting the client goes back
 * to the client list instead.
 */
#include "pages/live_cliente_detalhe_page/live_cliente_detalhe_page.h"

#include "app_state/app_services.h"
#include "components/confirm_dialog.h"
#include "components/form_dialog.h"
#include "components/progress_ring.h"
#include "components/snack_bar.h"
#include "components/top_bar.h"
#include "components/ui_helpers.h"
#include "config/route_paths.h"
#include "errors.h"
#include "models/payload_values.h"
#include "pages/live_cliente_detalhe_page/cliente_central_tab.h"
#include "pages/live_cliente_detalhe_page/cliente_dados_tab.h"
#include "pages/live_clientes_page/live_clientes_page.h"
#include "services/async.h"
#include "shell/router.h"
#include "shell/theme.h"

#include <QLabel>
#include <QStackedLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace korva {

namespace {
using cliente_itens::Tipo;

// This order sets both the tab order after "Dados" and the order in which load fetches the lists.
constexpr Tipo kTipos[] = {Tipo::Setores, Tipo::Zonas, Tipo::Usuarios, Tipo::Contatos, Tipo::Cameras};

// Anything that is not an array gives an empty list, and non-object entries are dropped: [{...},
// 3, null] keeps one item.
QList<nlohmann::json> objectsOfCliente(const nlohmann::json& list) {
    QList<nlohmann::json> objects;
    if (!list.is_array())
        return objects;
    for (const nlohmann::json& item : list) {
        if (item.is_object())
            objects.append(item);
    }
    return objects;
}

// Cameras arrive as models; this gives them the same JSON shape as the other kinds, so
// cliente_itens reads them by key. A missing address becomes JSON null, which fieldText treats as
// absent.
nlohmann::json cameraJson(const CameraModel& c) {
    const auto optional = [](const std::optional<QString>& text) {
        return text ? nlohmann::json(text->toStdString()) : nlohmann::json(nullptr);
    };
    return {{"id", c.id},
            {"local", c.local.toStdString()},
            {"equipamento", c.equipamento.toStdString()},
            {"endereco_ip", optional(c.endereco_ip)},
            {"stream_url", optional(c.stream_url)}};
}

// One list of the client, fetched as AppServices serves it.
QCoro::Task<QList<nlohmann::json>> fetchItens(AppServices& app, Tipo tipo, int clienteId) {
    QList<nlohmann::json> itens;
    switch (tipo) {
    case Tipo::Setores:
        itens = objectsOfCliente(co_await app.fetchSetores(clienteId));
        break;
    case Tipo::Zonas:
        itens = objectsOfCliente(co_await app.fetchSetoresZona(clienteId));
        break;
    case Tipo::Usuarios:
        itens = objectsOfCliente(co_await app.fetchUsuarios(clienteId));
        break;
    case Tipo::Contatos:
        itens = objectsOfCliente(co_await app.fetchContatosProvidencia(clienteId));
        break;
    case Tipo::Cameras:
        for (const CameraModel& camera : co_await app.fetchClienteCameras(clienteId))
            itens.append(cameraJson(camera));
        break;
    }
    co_return itens;
}

// Creates (no item id) or updates one item from the dialog's fields. One co_await per branch:
// g++ 12 destroys the temporary task of a co_await on a conditional expression too early.
QCoro::Task<> salvarItem(AppServices& app, Tipo tipo, int clienteId, std::optional<int> itemId,
                         nlohmann::json fields) {
    // An item id means an update; without one, the item is created.
    if (itemId) {
        const int id = *itemId;
        switch (tipo) {
        case Tipo::Setores:
            co_await app.updateSetor(clienteId, id, fields);
            break;
        case Tipo::Zonas:
            co_await app.updateSetorZona(clienteId, id, fields);
            break;
        case Tipo::Usuarios:
            co_await app.updateUsuario(clienteId, id, fields);
            break;
        case Tipo::Contatos:
            co_await app.updateContato(clienteId, id, fields);
            break;
        case Tipo::Cameras:
            co_await app.updateCamera(clienteId, id, fields);
            break;
        }
        // Returns here so that an update never also runs the create branch below.
        co_return;
    }
    switch (tipo) {
    case Tipo::Setores:
        co_await app.createSetor(clienteId, fields);
        break;
    case Tipo::Zonas:
        co_await app.createSetorZona(clienteId, fields);
        break;
    case Tipo::Usuarios:
        co_await app.createUsuario(clienteId, fields);
        break;
    case Tipo::Contatos:
        co_await app.createContato(clienteId, fields);
        break;
    case Tipo::Cameras:
        co_await app.createCamera(clienteId, fields);
        break;
    }
}

QCoro::Task<> apagarItem(AppServices& app, Tipo tipo, int clienteId, int itemId) {
    switch (tipo) {
    case Tipo::Setores:
        co_await app.deleteSetor(clienteId, itemId);
        break;
    case Tipo::Zonas:
        co_await app.deleteSetorZona(clienteId, itemId);
        break;
    case Tipo::Usuarios:
        co_await app.deleteUsuario(clienteId, itemId);
        break;
    case Tipo::Contatos:
        co_await app.deleteContato(clienteId, itemId);
        break;
    case Tipo::Cameras:
        co_await app.deleteCamera(clienteId, itemId);
        break;
    }
}
} // namespace

// With no "id" parameter m_id stays empty and the page shows only the absent-client face.
LiveClienteDetalhePage::LiveClienteDetalhePage(UiContext& context, const RouteParams& params, QWidget* parent)
    : Page(context, parent)
    , m_id(params.intParam(QStringLiteral("id"))) {
    setObjectName(QStringLiteral("LiveClienteDetalhePage"));
    setupFrame(tr("Cliente"));
    // This refresh action stays hidden until a client has loaded; render controls it.
    m_atualizar = addRefreshAction(QStringLiteral("clienteAtualizar"));

    // The stack's order does not matter: render selects a face by widget, not by index.
    m_stack = new QStackedLayout(body());
    m_carregando = centred(new ProgressRing(40), body());
    m_carregando->setObjectName(QStringLiteral("clienteCarregando"));
    m_stack->addWidget(m_carregando);
    QLabel* vazio = makeLabel(tr("Selecione um cliente na lista."), AppTheme::font(TypeStyle::bodyLarge),
                              AppTheme::current().secondaryText, body());
    vazio->setAlignment(Qt::AlignCenter);
    m_ausente = centred(vazio, body());
    m_ausente->setObjectName(QStringLiteral("clienteAusente"));
    m_stack->addWidget(m_ausente);

    m_abas = new QTabWidget(body());
    m_abas->setObjectName(QStringLiteral("clienteAbas"));
    m_abas->setDocumentMode(true);
    // Seven tabs can be wider than the page, so the bar scrolls instead of squeezing them.
    m_abas->tabBar()->setUsesScrollButtons(true);
    m_abas->tabBar()->setExpanding(false);
    m_dados = new ClienteDadosTab(m_abas);
    connect(m_dados, &ClienteDadosTab::salvarPedido, this, [this] { detach(salvarDados(), "client: save"); });
    connect(m_dados, &ClienteDadosTab::excluirPedido, this,
            [this] { detach(excluirCliente(), "client: delete"); });
    m_abas->addTab(m_dados, tr("Dados"));
    // "Central" comes second, once the client (its manufacturer) is known.
    for (const Tipo tipo : kTipos) {
        auto* tab = new ClienteItensTab(tipo, m_abas);
        connect(tab, &ClienteItensTab::novoPedido, this,
                [this, tipo] { detach(editarItem(tipo, std::nullopt), "client: new item"); });
        connect(tab, &ClienteItensTab::editarPedido, this,
                [this, tipo](qint64 id) { detach(editarItem(tipo, id), "client: edit item"); });
        connect(tab, &ClienteItensTab::excluirPedido, this,
                [this, tipo](qint64 id) { detach(excluirItem(tipo, id), "client: delete item"); });
        m_abas->addTab(tab, cliente_itens::textos(tipo).aba);
        // load and the item lookups find each kind's tab through this map.
        m_itens.insert(tipo, tab);
    }
    m_stack->addWidget(m_abas);

    // m_loading starts true, so this first render shows the ring with the top bar hidden until
    // load ends.
    if (m_id) {
        render();
        detach(load(), "client: load");
    } else {
        // Nothing to load: the screen for an absent client rather than an endless ring.
        m_loading = false;
        render();
    }
}

LiveClienteDetalhePage::~LiveClienteDetalhePage() = default;

void LiveClienteDetalhePage::refresh() {
    // Does nothing without a client id or while another page is shown.
    if (m_id && isShownPage())
        detach(load(), "client: reload");
}

void LiveClienteDetalhePage::render() {
    // While loading only the ring shows (no bar); the tabs keep their state underneath.
    topBar()->setVisible(!m_loading);
    m_atualizar->setVisible(m_cliente.has_value());
    topBar()->setTitle(m_cliente ? m_cliente->nome : tr("Cliente"));
    // Loading wins over everything, then the client, then the absent message. A reload that fails
    // after an earlier success keeps m_cliente, so the old tabs return along with the error.
    m_stack->setCurrentWidget(m_loading   ? m_carregando
                              : m_cliente ? static_cast<QWidget*>(m_abas)
                                          : m_ausente);
}

// Needs m_cliente to be set. The dynamic properties record the manufacturer and account this tab
// was built for, which the next call compares.
void LiveClienteDetalhePage::montarCentral() {
    // The tab depends on the manufacturer and account code: rebuilt only when they change, and
    // otherwise asked for the panel's status again, as every reload of the screen does.
    if (m_central && m_central->property("fabricante").toString() == m_cliente->fabricante &&
        m_central->property("conta").toString() == m_cliente->codigo_conta) {
        detach(m_central->load(), "client: panel status");
        return;
    }
    // Removing and reinserting at index 1 would move the selection, so the current index is saved
    // and restored; a user on "Central" lands on the new Central tab.
    const int atual = m_abas->currentIndex();
    if (m_central) {
        m_abas->removeTab(m_abas->indexOf(m_central));
        // removeTab has already taken the tab out; deleteLater leaves the destruction to the event
        // loop.
        m_central->deleteLater();
    }
    m_central = new ClienteCentralTab(context(), m_cliente->id, m_cliente->fabricante,
                                      m_cliente->codigo_conta, m_abas);
    m_central->setProperty("fabricante", m_cliente->fabricante);
    m_central->setProperty("conta", m_cliente->codigo_conta);
    m_abas->insertTab(1, m_central, tr("Central"));
    m_abas->setCurrentIndex(atual);
}

QCoro::Task<> LiveClienteDetalhePage::load() {
    if (!m_id)
        co_return;
    const ShownGuard shown(this);
    // Every call takes a new generation. current() turns false once a newer load has started or
    // the ShownGuard stops testing true, and from then on this load touches nothing.
    const quint64 geracao = ++m_loadGeneration;
    const auto current = [&shown, this, geracao] { return shown && geracao == m_loadGeneration; };
    AppServices& app = services();
    const int id = *m_id;
    // A reload also shows the ring and hides the bar until it ends.
    m_loading = true;
    render();
    std::exception_ptr falha;
    try {
        const ClienteModel cliente = co_await app.fetchCliente(id);
        // A stale result leaves m_loading alone, because the newer load will set it.
        if (!current())
            co_return;
        m_cliente = cliente;
        m_dados->preencher(cliente);
        // Runs after m_cliente is set, since montarCentral reads it.
        montarCentral();
        // One list after the other; a list replaces its tab's only when it arrived.
        for (const Tipo tipo : kTipos) {
            // The lists are fetched in kTipos order; an exception here skips the rest, while lists
            // already applied stay.
            const QList<nlohmann::json> itens = co_await fetchItens(app, tipo, id);
            if (!current())
                co_return;
            m_itens.value(tipo)->setItens(itens);
        }
    } catch (...) {
        // The error is kept and shown only after the page has rendered again, and only if this
        // load is still current.
        falha = std::current_exception();
    }
    if (!current())
        co_return;
    m_loading = false;
    render();
    if (falha)
        snackBar().showError(errorText(falha));
}

QCoro::Task<> LiveClienteDetalhePage::salvarDados() {
    // A save already running blocks a second one, whether it was asked from Enter or from the
    // button.
    if (!m_id || m_dados->salvando())
        co_return;
    const ShownGuard shown(this);
    SnackBar& snack = snackBar();
    m_dados->setSalvando(true);
    // ok is false when the update failed; reportingFailure is given the snack bar for that case.
    const bool ok =
        co_await reportingFailure(snack, withoutResult(services().updateCliente(*m_id, m_dados->dados())));
    if (!shown)
        co_return;
    m_dados->setSalvando(false);
    // A failed save keeps the form as edited.
    if (!ok)
        co_return;
    // The success message waits until the reload has finished.
    co_await load();
    if (shown)
        snack.showMessage(tr("Cliente salvo."));
}

QCoro::Task<> LiveClienteDetalhePage::excluirCliente() {
    // The confirmation text needs a loaded client.
    if (!m_id || !m_cliente)
        co_return;
    const ShownGuard shown(this);
    // Copied because a reload during the dialog can replace m_cliente.
    const ClienteModel cliente = *m_cliente;
    SnackBar& snack = snackBar();
    AppServices& app = services();
    const bool sim = co_await ConfirmDialog::ask(&context().window, tr("Excluir cliente"),
                                                 LiveClientesPage::textoExclusao(cliente));
    if (!sim || !shown)
        co_return;
    const bool ok = co_await reportingFailure(snack, app.deleteCliente(int(cliente.id)));
    if (!ok || !shown)
        co_return;
    snack.showMessage(QStringLiteral("Cliente ") + cliente.nome + QStringLiteral(" excluído."));
    // The client no longer exists, so the page goes back to the client list.
    router().go(routes::liveClientes);
}

QCoro::Task<> LiveClienteDetalhePage::editarItem(Tipo tipo, std::optional<qint64> itemId) {
    if (!m_id)
        co_return;
    const ShownGuard shown(this);
    const int clienteId = *m_id;
    SnackBar& snack = snackBar();
    AppServices& app = services();
    std::optional<nlohmann::json> item;
    if (itemId) {
        const nlohmann::json* found = m_itens.value(tipo)->item(*itemId);
        if (!found)
            co_return;
        // Copied because the tab's pointer is invalidated when a reload calls setItens while the
        // dialog is open.
        item = *found;
    }
    const QList<FormDialog::Field> campos = cliente_itens::campos(tipo, item ? &*item : nullptr);
    const QString titulo =
        item ? cliente_itens::editarTitulo(tipo, *item) : cliente_itens::textos(tipo).novoTitulo;
    const std::optional<FormDialog::Values> values =
        co_await FormDialog::ask(&context().window, titulo, campos);
    if (!values || !shown)
        co_return;
    // The item id is narrowed to int for AppServices.
    const std::optional<int> alvo = itemId ? std::optional<int>(int(*itemId)) : std::nullopt;
    const bool ok = co_await reportingFailure(
        snack, salvarItem(app, tipo, clienteId, alvo, FormDialog::toFields(campos, *values)));
    // The reload runs only after a successful save and while the guard holds.
    if (ok && shown)
        co_await load();
}

QCoro::Task<> LiveClienteDetalhePage::excluirItem(Tipo tipo, qint64 itemId) {
    if (!m_id)
        co_return;
    // found is used only before the first co_await, to build the question, so a reload during the
    // dialog cannot leave it pointing at stale data.
    const nlohmann::json* found = m_itens.value(tipo)->item(itemId);
    if (!found)
        co_return;
    const ShownGuard shown(this);
    const int clienteId = *m_id;
    SnackBar& snack = snackBar();
    AppServices& app = services();
    const QString texto =
        QStringLiteral("Excluir \"") + cliente_itens::nome(tipo, *found) + QStringLiteral("\"?");
    const bool sim =
        co_await ConfirmDialog::ask(&context().window, cliente_itens::textos(tipo).excluirTitulo, texto);
    if (!sim || !shown)
        co_return;
    // The item id is narrowed to int here as in editarItem; success reloads the whole client.
    const bool ok = co_await reportingFailure(snack, apagarItem(app, tipo, clienteId, int(itemId)));
    if (ok && shown)
        co_await load();
}

} // namespace korva
