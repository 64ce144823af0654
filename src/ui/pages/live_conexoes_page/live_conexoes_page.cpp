/*
 * A screen with two tabs: connections, narrowed by status chips and a search field, and blocked
 * IP/MAC addresses with an unblock action on each card. The constructor builds every widget, then
 * applies the route's filter, draws, and starts a load. render() runs on each AppServices change
 * and rebuilds a model only when the shared list it reads has changed. renderTextos() then
 * refreshes the counts, the banner and the empty-list texts. Activating a card fetches the
 * client's password status and opens a bottom sheet whose buttons arm, disarm, open the client,
 * block, unblock or delete the TCP record, each through its own coroutine.
 */
#include "pages/live_conexoes_page/live_conexoes_page.h"

#include "app_state/app_services.h"
#include "components/bottom_sheet.h"
#include "components/card_list.h"
#include "components/comando_remoto.h"
#include "components/confirm_dialog.h"
#include "components/form_dialog.h"
#include "components/notice_card.h"
#include "components/snack_bar.h"
#include "components/text_field.h"
#include "components/top_bar.h"
#include "components/ui_helpers.h"
#include "config/route_paths.h"
#include "pages/live_conexoes_page/conexao_status.h"
#include "services/async.h"
#include "shell/icons.h"
#include "shell/router.h"
#include "shell/theme.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva {

namespace {
constexpr int kLiveConexoesMaxWidth = 960;
const QString kLiveConexoesTodas = QStringLiteral("todas");

struct Chip {
    const char* key;
    const char* label;
};
// setFiltro() and renderTextos() index kChips with the index of m_chips, which the constructor
// fills in this order; the two must stay aligned.
constexpr Chip kChips[] = {
    {"online", "Online"}, {"sem_sinal", "Sem sinal"}, {"offline", "Offline"}, {"bloqueado", "Bloqueado"}};

// A selected chip gets its status color at 20% opacity as the background; an unselected chip only
// keeps the shape.
QString chipStyle(const QColor& tint, bool selected) {
    QColor fill = tint;
    fill.setAlphaF(0.20f);
    return selected ? QStringLiteral("QPushButton { background: %1; border-radius: 8px; padding: 0 12px; }")
                          .arg(AppTheme::css(fill))
                    : QStringLiteral("QPushButton { border-radius: 8px; padding: 0 12px; }");
}

// Wraps a page whose content column is capped at kLiveConexoesMaxWidth. The column's layout is
// handed back through `layout` for the caller to fill.
QWidget* column(QWidget* parent, QVBoxLayout** layout) {
    auto* page = new QWidget(parent);
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget(page);
    inner->setMaximumWidth(kLiveConexoesMaxWidth);
    outer->addWidget(inner);
    *layout = new QVBoxLayout(inner);
    (*layout)->setContentsMargins(16, 12, 16, 0);
    (*layout)->setSpacing(10);
    return page;
}

// Both an absent and an empty value show as a dash.
QString ouTraco(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? *text : QStringLiteral("—");
}
} // namespace

// m_filtro comes from the route before setupFrame(), because the title is derived from it.
LiveConexoesPage::LiveConexoesPage(UiContext& context, const RouteParams& params, QWidget* parent)
    : Page(context, parent)
    , m_filtro(conexoes::filtroDaRota(params.getParam(QStringLiteral("status")).toString())) {
    setObjectName(QStringLiteral("LiveConexoesPage"));
    const AppColors& colors = AppTheme::current();
    setupFrame(conexoes::titulo(m_filtro));
    addRefreshAction(QStringLiteral("conexoesAtualizar"));

    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    m_abas = new QTabWidget(body());
    m_abas->setObjectName(QStringLiteral("conexoesAbas"));
    m_abas->setDocumentMode(true);
    layout->addWidget(m_abas);

    // "Clientes": search, offline banner, chips, the list.
    QVBoxLayout* clientes = nullptr;
    // Tab titles start empty; renderTextos() writes them with their counts.
    m_abas->addTab(column(m_abas, &clientes), QString());
    auto* busca = new TextField(QString(), m_abas);
    m_busca = busca->lineEdit();
    m_busca->setObjectName(QStringLiteral("conexoesBusca"));
    m_busca->setPlaceholderText(tr("Buscar conta, cliente, IP ou MAC…"));
    m_busca->addAction(Icons::icon(QStringLiteral("search"), colors.secondaryText),
                       QLineEdit::LeadingPosition);
    m_busca->setClearButtonEnabled(true);
    clientes->addWidget(busca);

    // A light deep-orange band (Material deep orange 50), the same in both themes.
    m_banner =
        new NoticeCard(QStringLiteral("wifi_off"), QColor(0xFB, 0xE9, 0xE7), StateColors::deepOrange, m_abas);
    m_banner->setObjectName(QStringLiteral("conexoesBanner"));
    m_banner->setCompact(true);
    clientes->addWidget(m_banner);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    // Each button captures its own key. Clicking a chip that is already checked unchecks it, but
    // setFiltro() checks it again, so that chip stays selected.
    for (const Chip& chip : kChips) {
        auto* button = new QPushButton(m_abas);
        button->setObjectName(QStringLiteral("chip_") + QLatin1String(chip.key));
        button->setCheckable(true);
        button->setAutoDefault(false);
        const QString key = QLatin1String(chip.key);
        connect(button, &QPushButton::clicked, this, [this, key] { setFiltro(key); });
        chips->addWidget(button);
        m_chips.append(button);
    }
    // "Todas" is not checkable: only its style marks it as selected, when there is no filter.
    m_todas = new QPushButton(m_abas);
    m_todas->setObjectName(QStringLiteral("chip_todas"));
    m_todas->setAutoDefault(false);
    connect(m_todas, &QPushButton::clicked, this, [this] { setFiltro(std::nullopt); });
    chips->addWidget(m_todas);
    chips->addStretch(1);
    clientes->addLayout(chips);

    m_modelo = new CardListModel(this);
    m_filtradas = new CardFilterModel(this);
    m_filtradas->setSourceModel(m_modelo);
    m_lista = new CardListView(m_abas);
    m_lista->setObjectName(QStringLiteral("conexoesLista"));
    m_lista->setModel(m_filtradas);
    // Connection cards never have a third line: one height for all, so thousands of rows are laid
    // out without asking each its size.
    m_lista->setUniformItemSizes(true);
    // Activation opens the detail of any card, including one without a TCP record.
    connect(m_lista, &CardListView::activated, this,
            [this](qint64 chave) { detach(abrirDetalhe(chave), "connections: detail"); });
    // The long press (right-click, menu key) only for a connection with a TCP record.
    connect(m_lista, &CardListView::contextRequested, this, [this](qint64 chave) {
        const ConexaoModel* c = conexao(chave);
        if (c && c->temRegistroTcp())
            detach(abrirDetalhe(chave), "connections: detail");
    });
    clientes->addWidget(m_lista, 1);
    // The search goes straight to the filter model; renderTextos() follows so the empty text can
    // switch to the search message.
    connect(m_busca, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_filtradas->setSearch(text);
        renderTextos();
    });

    // "Bloqueados".
    QVBoxLayout* bloqueados = nullptr;
    m_abas->addTab(column(m_abas, &bloqueados), QString());
    m_modeloBloqueados = new CardListModel(this);
    m_bloqueados = new CardListView(m_abas);
    m_bloqueados->setObjectName(QStringLiteral("bloqueadosLista"));
    m_bloqueados->setModel(m_modeloBloqueados);
    // The key comes from the card; if the blocked list was rebuilt without it, the click does
    // nothing.
    const auto desbloquearItem = [this](qint64 chave) {
        const auto it = m_ipsBloqueados.constFind(chave);
        if (it != m_ipsBloqueados.cend())
            detach(desbloquear(it->fabricante, it->ip, it->mac.value_or(QString())), "connections: unblock");
    };
    connect(m_bloqueados, &CardListView::actionTriggered, this, desbloquearItem);
    bloqueados->addWidget(m_bloqueados, 1);

    // setFiltro() and render() must come after every widget exists, because they touch the filter
    // model, the chips, the banner, the tabs and both lists.
    connect(&services(), &AppServices::changed, this, &LiveConexoesPage::render);
    setFiltro(m_filtro);
    render();
    refresh();
    m_lista->setFocus();
}

LiveConexoesPage::~LiveConexoesPage() = default;

// A hidden page does not load; it draws from services() when AppServices changes.
void LiveConexoesPage::refresh() {
    if (isShownPage())
        detach(carregar(), "connections: load");
}

// Example: the route filter "offline_all" matches no chip key, so every chip is unchecked, and
// "Todas" is not highlighted either because a filter is set.
void LiveConexoesPage::setFiltro(const std::optional<QString>& filtro) {
    m_filtro = filtro;
    m_filtradas->setAcceptedKeys(conexoes::statusesOf(filtro));
    topBar()->setTitle(conexoes::titulo(filtro));
    for (qsizetype i = 0; i < m_chips.size(); ++i) {
        const bool selected = filtro == QLatin1String(kChips[i].key);
        m_chips.at(i)->setChecked(selected);
        m_chips.at(i)->setStyleSheet(
            chipStyle(conexoes::visualStatus(QLatin1String(kChips[i].key)).color, selected));
    }
    m_todas->setStyleSheet(chipStyle(StateColors::blue, !filtro));
    renderTextos();
}

const ConexaoModel* LiveConexoesPage::conexao(qint64 chave) const {
    return m_conexoes.conexao(chave);
}

// The QLists are implicitly shared, so the same data pointer and size mean the list AppServices
// holds is the one already shown, and the rows are kept. An empty shown list is always rebuilt.
void LiveConexoesPage::render() {
    const AppServices& app = services();
    const QList<ConexaoModel>& lista = app.conexoes();
    if (lista.constData() != m_shownConexoes.constData() || lista.size() != m_shownConexoes.size() ||
        m_shownConexoes.isEmpty()) {
        m_shownConexoes = lista;
        m_modelo->setRows(m_conexoes.update(lista));
    }
    const QList<IpBloqueadoModel>& bloqueados = app.ipsBloqueados();
    if (bloqueados.constData() != m_shownBloqueados.constData() ||
        bloqueados.size() != m_shownBloqueados.size() || m_shownBloqueados.isEmpty()) {
        m_shownBloqueados = bloqueados;
        // Blocked cards are all rebuilt. m_ipsBloqueados maps each card key to its record, and a
        // repeated key keeps the later record.
        QList<CardRow> rows;
        m_ipsBloqueados.clear();
        for (const IpBloqueadoModel& b : bloqueados) {
            rows.append(conexoes::row(b));
            m_ipsBloqueados.insert(rows.last().id, b);
        }
        m_modeloBloqueados->setRows(std::move(rows));
    }
    renderTextos();
}

// Counts come from every connection shown, not from the filtered rows, so the chip numbers do not
// depend on the search or the filter.
void LiveConexoesPage::renderTextos() {
    const QList<ConexaoModel>& todas = m_shownConexoes;
    QHash<QString, int> porStatus;
    for (const ConexaoModel& c : todas)
        ++porStatus[c.status];
    m_abas->setTabText(0, QStringLiteral("Clientes (%1)").arg(todas.size()));
    m_abas->setTabText(1, QStringLiteral("Bloqueados (%1)").arg(m_shownBloqueados.size()));
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips.at(i)->setText(QStringLiteral("%1 (%2)")
                                   .arg(QLatin1String(kChips[i].label))
                                   .arg(porStatus.value(QLatin1String(kChips[i].key))));
    m_todas->setText(QStringLiteral("Todas (%1)").arg(todas.size()));

    // Example: 3 offline and 2 sem_sinal give "Painel offline: 3 offline · 2 sem sinal". The
    // banner shows only under the offline and sem_sinal filters.
    const bool comBanner = m_filtro == QLatin1String("offline") || m_filtro == QLatin1String("offline_all") ||
                           m_filtro == QLatin1String("sem_sinal");
    m_banner->setVisible(comBanner);
    const int offline = porStatus.value(QStringLiteral("offline"));
    const int semSinal = porStatus.value(QStringLiteral("sem_sinal"));
    m_banner->setTitle(
        offline + semSinal == 0
            ? tr("Nenhuma central offline no momento")
            : QStringLiteral("Painel offline: %1 offline · %2 sem sinal").arg(offline).arg(semSinal));

    // The loading text wins only while nothing passes the filter; after that a search, then the
    // online filter, chooses the message.
    if (m_loading && m_filtradas->rowCount() == 0)
        m_lista->setEmptyText(tr("Carregando…"));
    else if (!m_busca->text().isEmpty())
        m_lista->setEmptyText(tr("Nenhuma conexão encontrada para a busca."));
    else if (m_filtro == QLatin1String("online"))
        m_lista->setEmptyText(tr("Nenhuma conexão online."));
    else
        m_lista->setEmptyText(tr("Nenhuma conexão registrada."));
    m_bloqueados->setEmptyText(m_loading && m_shownBloqueados.isEmpty() ? tr("Carregando…")
                                                                        : tr("Nenhum IP/MAC bloqueado."));
}

// The fetched lists are not read here: the page redraws from services() in render() once both
// requests have ended.
QCoro::Task<> LiveConexoesPage::carregar() {
    const ShownGuard shown(this);
    AppServices& app = services();
    SnackBar& snack = snackBar();
    m_loading = true;
    renderTextos();
    // Both at once; each failure is kept and the first one is said.
    QCoro::Task<QList<ConexaoModel>> conexoesTask = app.fetchConexoes();
    QCoro::Task<QList<IpBloqueadoModel>> bloqueadosTask = app.fetchIpsBloqueados();
    std::exception_ptr falha;
    try {
        co_await std::move(conexoesTask);
    } catch (...) {
        falha = std::current_exception();
    }
    try {
        co_await std::move(bloqueadosTask);
    } catch (...) {
        if (!falha)
            falha = std::current_exception();
    }
    // The error is reported even when the page is no longer shown.
    if (falha)
        snack.showError(errorText(falha));
    if (!shown)
        co_return;
    m_loading = false;
    render();
}

// The record is copied before the first await: the pointer points into ConexaoRows' list, which a
// render() during the await can replace.
QCoro::Task<> LiveConexoesPage::abrirDetalhe(qint64 chave) {
    const ConexaoModel* found = conexao(chave);
    if (!found)
        co_return;
    const ConexaoModel c = *found;
    const ShownGuard shown(this);
    AppServices& app = services();
    std::optional<ClienteSenhasStatusModel> senhas;
    // The sheet needs a client id to ask for the password status; a failed request leaves senhas
    // empty.
    if (c.cliente_id) {
        // Without it the sheet only lacks the command buttons.
        try {
            senhas = co_await app.fetchClienteSenhasStatus(int(*c.cliente_id));
        } catch (...) {
            senhas.reset();
        }
    }
    if (!shown)
        co_return;

    const AppColors& colors = AppTheme::current();
    const conexoes::VisualStatus visual = conexoes::visualStatus(c.status);
    // The content has no parent until BottomSheet::open() takes it at the end.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("conexaoDetalhe"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 16, 24, 24);
    layout->setSpacing(10);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(12);
    auto* icone = plainLabel(content);
    icone->setPixmap(Icons::pixmap(visual.icon, visual.color, 32, devicePixelRatioF()));
    heading->addWidget(icone);
    // Title order: client name, else the account code, else the IP.
    const QString nome = c.cliente_nome && !c.cliente_nome->isEmpty() ? *c.cliente_nome
                         : c.codigo_conta_detectada && !c.codigo_conta_detectada->isEmpty()
                             ? *c.codigo_conta_detectada
                             : c.ip;
    QLabel* titulo = makeLabel(nome, AppTheme::font(TypeStyle::titleLarge), colors.primaryText, content);
    titulo->setObjectName(QStringLiteral("detalheTitulo"));
    heading->addWidget(titulo, 1);
    layout->addLayout(heading);
    layout->addWidget(makeLabel(QStringLiteral("Conta ") + ouTraco(c.codigo_conta_detectada) +
                                    QStringLiteral(" · ") + visual.label,
                                AppTheme::font(TypeStyle::bodyMedium), colors.secondaryText, content));
    layout->addWidget(makeDivider(content));
    auto* linhas = new QGridLayout;
    linhas->setHorizontalSpacing(8);
    linhas->setVerticalSpacing(6);
    linhas->setColumnMinimumWidth(0, 110);
    // A local port below 1 shows as a dash, like absent text fields.
    const QList<QPair<QString, QString>> detalhes = {
        {tr("IP"), c.ip.isEmpty() ? QStringLiteral("—") : c.ip},
        {tr("MAC"), ouTraco(c.mac_detectado)},
        {tr("Fabricante"), c.fabricante.toUpper()},
        {tr("Porta local"), c.porta_local < 1 ? QStringLiteral("—") : QString::number(c.porta_local)},
        {tr("Meio"), ouTraco(c.meio)},
        {tr("Conectado em"), ouTraco(c.conectado_em)},
        {tr("Último sinal"), ouTraco(c.ultimo_keepalive)},
    };
    for (int i = 0; i < detalhes.size(); ++i) {
        linhas->addWidget(makeLabel(detalhes.at(i).first, AppTheme::font(TypeStyle::bodyMedium, 700),
                                    colors.primaryText, content),
                          i, 0);
        QLabel* valor = makeLabel(detalhes.at(i).second, AppTheme::font(TypeStyle::bodyMedium),
                                  colors.primaryText, content);
        valor->setTextInteractionFlags(Qt::TextSelectableByMouse);
        linhas->addWidget(valor, i, 1);
    }
    linhas->setColumnStretch(1, 1);
    layout->addLayout(linhas);

    // The sheet is sized by its content when it opens: everything goes in first.
    auto aberta = std::make_shared<QPointer<BottomSheet>>();
    const auto fechar = [aberta] {
        if (*aberta)
            (*aberta)->close();
    };
    SnackBar& snack = snackBar();
    // Buttons are appended to the layout in call order, under the detail grid.
    const auto botao = [content, layout](const QString& icon, const QColor& tint, const QString& text,
                                         const QString& objectName) {
        auto* button = new QPushButton(Icons::icon(icon, tint), text, content);
        button->setObjectName(objectName);
        button->setAutoDefault(false);
        layout->addWidget(button);
        return button;
    };

    // Arm and disarm appear only with a password status that allows remote commands, an online
    // connection and a client id.
    if (senhas && senhas->comando_remoto_disponivel && c.online() && c.cliente_id) {
        auto* comandos = new QHBoxLayout;
        comandos->setSpacing(8);
        auto* armar =
            new QPushButton(Icons::icon(QStringLiteral("lock"), colors.onPrimary), tr("Armar"), content);
        armar->setObjectName(QStringLiteral("detalheArmar"));
        armar->setProperty("variant", QStringLiteral("filled"));
        auto* desarmar =
            new QPushButton(Icons::icon(QStringLiteral("lock_open"), colors.accent), tr("Desarmar"), content);
        desarmar->setObjectName(QStringLiteral("detalheDesarmar"));
        // Never the default: Enter must not disarm a site.
        armar->setAutoDefault(false);
        desarmar->setAutoDefault(false);
        comandos->addWidget(armar, 1);
        comandos->addWidget(desarmar, 1);
        layout->addLayout(comandos);
        const int clienteId = int(*c.cliente_id);
        // The QPointer is copied from the slot at click time, after the sheet has opened, so the
        // coroutine can tell whether the sheet still exists when the answer arrives.
        const auto comando = [aberta, &snack, &app, clienteId](bool arm) {
            detach(
                [](QPointer<BottomSheet> sheet, SnackBar& snack, AppServices& app, int id,
                   bool arm) -> QCoro::Task<> {
                    const nlohmann::json result = co_await app.comandoRemoto(id, arm);
                    // The sheet stays open; the answer is shown only while it is.
                    if (sheet)
                        showComandoRemotoSnackBar(snack, result);
                }(*aberta, snack, app, clienteId, arm),
                "connections: remote command");
        };
        connect(armar, &QPushButton::clicked, content, [comando] { comando(true); });
        connect(desarmar, &QPushButton::clicked, content, [comando] { comando(false); });
    }
    // The sheet closes first; navigation happens only if the page is still the one shown.
    if (c.cliente_id) {
        QPushButton* abrir = botao(QStringLiteral("person"), colors.accent, tr("Abrir cadastro do cliente"),
                                   QStringLiteral("detalheAbrirCliente"));
        const qint64 clienteId = *c.cliente_id;
        connect(abrir, &QPushButton::clicked, content, [this, fechar, clienteId] {
            fechar();
            if (isShownPage())
                router().go(routes::liveClienteDetalhe(clienteId));
        });
    }
    // Block and unblock exclude each other by the connection's blocked state; delete is offered
    // with either.
    if (c.temRegistroTcp()) {
        if (!c.bloqueado()) {
            QPushButton* bloquearBotao = botao(QStringLiteral("block"), StateColors::red,
                                               tr("Bloquear IP/MAC"), QStringLiteral("detalheBloquear"));
            // The connection is captured by value, so the action uses the record as it was when
            // the sheet opened.
            connect(bloquearBotao, &QPushButton::clicked, content, [this, fechar, c] {
                fechar();
                detach(bloquear(c), "connections: block");
            });
        } else {
            QPushButton* desbloquearBotao = botao(QStringLiteral("lock_open"), colors.accent,
                                                  tr("Desbloquear"), QStringLiteral("detalheDesbloquear"));
            connect(desbloquearBotao, &QPushButton::clicked, content, [this, fechar, c] {
                fechar();
                detach(desbloquear(c.fabricante, c.ip, c.mac_detectado.value_or(QString())),
                       "connections: unblock");
            });
        }
        QPushButton* excluir = botao(QStringLiteral("delete_forever"), StateColors::red700,
                                     tr("Excluir registro TCP"), QStringLiteral("detalheExcluir"));
        excluir->setProperty("variant", QStringLiteral("text"));
        excluir->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; }").arg(AppTheme::css(StateColors::red700)));
        connect(excluir, &QPushButton::clicked, content, [this, fechar, c] {
            fechar();
            detach(confirmarExcluir(c), "connections: delete");
        });
    }
    *aberta = BottomSheet::open(&context().window, content);
}

// Example: a blank reason is sent as "Bloqueado pelo operador". A connection without an account
// code sends an empty string.
QCoro::Task<> LiveConexoesPage::bloquear(ConexaoModel c) {
    using Kind = FormDialog::Kind;
    const ShownGuard shown(this);
    SnackBar& snack = snackBar();
    AppServices& app = services();
    QList<FormDialog::Field> campos = {
        {QStringLiteral("ip"), QStringLiteral("IP: ") + c.ip, {}, {}, Kind::Heading}};
    const QString mac = c.mac_detectado.value_or(QString());
    if (!mac.isEmpty())
        campos.append({QStringLiteral("mac"), QStringLiteral("MAC: ") + mac, {}, {}, Kind::Heading});
    campos.append({QStringLiteral("motivo"), tr("Motivo")});
    const std::optional<FormDialog::Values> values =
        co_await FormDialog::ask(&context().window, tr("Bloquear IP/MAC"), campos, tr("Bloquear"));
    // A cancelled form, or a page that stopped being shown while the form was open, sends nothing.
    if (!values || !shown)
        co_return;
    QString motivo = values->value(QStringLiteral("motivo")).trimmed();
    if (motivo.isEmpty())
        motivo = QStringLiteral("Bloqueado pelo operador");
    co_await reportingFailure(snack, app.bloquearConexao(c.codigo_conta_detectada.value_or(QString()),
                                                         c.fabricante, c.ip, mac, motivo));
}

// The strings are taken by value so the coroutine frame keeps its own copies across the await.
QCoro::Task<> LiveConexoesPage::desbloquear(QString fabricante, QString ip, QString mac) {
    // At once, without confirmation: unblocking is harmless and easily undone.
    co_await reportingFailure(snackBar(), services().desbloquearConexao(fabricante, ip, mac));
}

// Nothing is sent unless the dialog is confirmed and the page is still shown; a failure goes to
// the snack bar.
QCoro::Task<> LiveConexoesPage::confirmarExcluir(ConexaoModel c) {
    const ShownGuard shown(this);
    SnackBar& snack = snackBar();
    AppServices& app = services();
    const bool sim =
        co_await ConfirmDialog::ask(&context().window, tr("Excluir conexão"),
                                    QStringLiteral("Remover registro TCP de ") + c.ip + QStringLiteral(" (") +
                                        c.fabricante.toUpper() + QStringLiteral(")?"),
                                    tr("Excluir"), ConfirmDialog::Tone::Normal);
    if (!sim || !shown)
        co_return;
    co_await reportingFailure(snack, app.deleteConexao(int(c.id)));
}

} // namespace korva
